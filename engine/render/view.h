#pragma once

// Where and how the scene is projected: the viewport rectangle with its range, field of view
// and projection mode, the projection matrix and the view-derived shader constants; and the
// view frustum the scene is culled with.

#include "engine/core/types.h"
#include "engine/math/box.h"
#include "engine/math/matrix.h"
#include "engine/math/plane.h"
#include "engine/math/rect.h"
#include "engine/math/vec.h"

namespace OE {

struct PosOrientation;

// Projection modes; below VIEW_ORTHO_Y the view is perspective.
enum : Int {
  VIEW_FOV_Y = 0,     // vertical field of view given
  VIEW_FOV_X = 1,     // horizontal field of view given
  VIEW_FOV_XY = 2,    // both given
  VIEW_ORTHO_Y = 3,   // orthographic, height given
  VIEW_ORTHO_X = 4,   // orthographic, width given
  VIEW_ORTHO_XY = 5,  // orthographic, both given
};

struct View {
  Bool partial = false;  // the rectangle does not cover the whole render target
  float from = 0;        // near distance
  float range = 0;       // far distance
  // Perspective: full angles and the sines, cosines and tangents of their halves;
  // orthographic: fov and tan hold the half width and half height.
  Vec2 fov{0, 0}, fovSin{0, 0}, fovCos{0, 0}, fovTan{0, 0};
  Vec2 center{0, 0};  // of the screen rectangle, screen units
  RectI rect{0, 0, 0, 0};  // pixels, max exclusive
  Rect screenRect{0, 0, 0, 0};
  Int mode = 0;
  // Derived by the display's view setter: world units at distance 1 per screen unit and per
  // mouse unit (orthographic: world units).
  Vec2 screenScale{0, 0}, mouseScale{0, 0};

  Bool perspective() const { return mode < VIEW_ORTHO_Y; }

  void set(const RectI& rect, float from, float range, const Vec2& fov, Int mode);
  // Stores the rectangle clamped to the render size.
  void clamp(const RectI& rect);
  // Applies the view: the current view, the device viewport, "PixelOffset".
  void setCurrent();
  // The projection matrix and "MatrixProj"; the frustum when asked.
  void setProjection(Bool updateFrustum = true);
  // "Viewport".
  void setShader() const;
};

// The display's view, and the view last applied to the device.
extern View DisplayView;
extern View CurView;
// (-1 / viewport width, 1 / viewport height) of the applied viewport.
extern Vec2 PixelOffset;
// The partial flag of the last viewport set (cleared by a render-target change).
extern Bool ViewPartial;
extern Matrix4 ProjMatrix;

struct Frustum {
  Vec points[8];
  Int pointCount = 0;
  VecI2 edges[12];
  Int edgeCount = 0;
  Bool perspective = false;
  Bool mirror = false;  // clipped by mirrorPlane
  float range = 0;
  float tanX = 0, tanY = 0, cosX = 0, cosY = 0;
  float sizeX = 0, sizeY = 0, halfDepth = 0;
  Vec absNormals[6];
  Vec mirrorAbsNormal{0, 0, 0};
  Plane planes[6];  // right, left, top, bottom, far, near; outward normals
  Plane mirrorPlane{Vec(0, 0, 0), Vec(0, 1, 0)};
  Matrix matrix;

  // From the applied view and the view matrix (with the reflection plane in the mirror pass).
  Frustum& set(float range);
  // The applied view's range; outside the shadow pass also the camera and grass copies.
  Frustum& update();
  // Over an axis-aligned box.
  Frustum& set(const Box& box);
  // A cone from the position along its direction: tangent of the half opening and range.
  Frustum& set(const PosOrientation& cone, float tan, float range);

  Bool contains(const Vec& point) const;
  // False only when the box placed by the matrix lies wholly outside.
  Bool intersects(const Box& box, const Matrix& matrix) const;
  Bool intersects(const OrientedBox& box) const;
  Bool intersects(const Frustum& other) const;

 private:
  void finish();
  void boxEdges();
  void pyramidEdges();
};

extern Frustum FrustumMain;   // the frustum the scene is culled with
extern Frustum FrustumCam;    // its copy taken outside shadow passes
extern Frustum FrustumGrass;  // limited to the display's grass range

}  // namespace OE
