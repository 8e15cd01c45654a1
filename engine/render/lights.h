#pragma once

// The frame's lights: the per-frame list of light records that the collecting pass fills,
// its limiting, fading and ordering, the light constants, and the forward and deferred
// drawing of each light.

#include "engine/core/array.h"
#include "engine/core/types.h"
#include "engine/math/color.h"
#include "engine/math/orientation.h"
#include "engine/math/rect.h"
#include "engine/math/vec.h"

namespace OE {

struct Image;
struct Matrix;

// Light types.
enum : UInt {
  LIGHT_DIR = 1,     // directional
  LIGHT_POINT = 2,   // point, quadratic falloff
  LIGHT_SQR = 3,     // point, square falloff over a range
  LIGHT_CONE = 4,    // cone
};

// The most lights a frame draws; a larger maximum is lowered to it.
constexpr Int LIGHTS_MAX = 32;
// A colour component at most this is dark.
constexpr float LIGHT_DARK = 0.0002f;

// A directional light; also the layout of "Light_dir".
struct LightDir {
  float vol;           // volumetric glow strength (0 none)
  float volParams[2];  // passed unchanged
  Vec dir;             // the direction the light shines in (world space)
  Vec color;

  // Appended to the frame's list when its largest colour component is above LIGHT_DARK and
  // the forward pass is not drawing its additive lights.
  void add(Bool shadow = true, UInt user = 0) const;
  // "Light_dir" with -dir in camera space; without a matrix from the view matrix.
  void set(const Matrix& cam) const;
  void set() const;
  // The light's shadow for the current light (the split count out); true when it was drawn
  // as shadow volumes. collect: also into the screen-space shadow image, with the glow.
  Bool draw(Int& splits, Bool collect) const;
  // The volumetric glow of the current light.
  static void drawVol();
};
static_assert(sizeof(LightDir) == 36);

// A point light (quadratic falloff); also the layout of "Light_point".
struct LightPoint {
  float power;     // strength
  float vol;       // volumetric glow strength
  float volParam;  // passed unchanged
  Vec pos;
  Vec color;

  // How far the light reaches: Sqrt(power x 31.874998).
  float range() const;
  void add(Bool shadow = true, UInt user = 0) const;
  // "Light_point" with pos in camera space.
  void set(const Matrix& cam) const;
  // The shadow of a point or square light at pos reaching reach, as LightDir::draw.
  static Bool draw(const Vec& pos, float reach, Bool collect);
  static void drawVol();
};
static_assert(sizeof(LightPoint) == 36);

// A point light whose falloff ends at its range; also the layout of "Light_sqr".
struct LightSqr {
  float power;  // the range
  float vol;
  float volParam;
  Vec pos;
  Vec color;

  float range() const { return power; }
  void add(Bool shadow = true, UInt user = 0) const;
  void set(const Matrix& cam) const;
  static void drawVol();
};
static_assert(sizeof(LightSqr) == 36);

// The bytes of "Light_cone".
struct LightConeConst {
  Vec x, y, z;  // -Cross(perp, dir) / angle, -perp / angle, -dir
  float range, angle;
  float params[2];
  float vol, volParam;
  Vec pos;
  Vec color;
};
static_assert(sizeof(LightConeConst) == 84);

// A cone light. Its constant "Light_cone" (84 bytes) is laid out by set.
struct LightCone {
  float params[2];  // passed unchanged
  float vol;
  float volParam;   // passed unchanged
  Vec color;
  PosOrientation orn;  // dir: the axis, perp, pos: the apex
  float angle;         // tangent of the half opening
  float range;         // length

  void add(Bool shadow = true, UInt user = 0) const;
  // "Light_cone" (the bytes of constant).
  void set(const Matrix& cam) const;
  // The cone's shadow, as LightDir::draw.
  Bool draw(Bool collect) const;
  static void drawVol();
  // -Cross(perp, dir) / angle, -perp / angle and -dir in camera space, range, angle, params,
  // vol, volParam, the apex in camera space, colour.
  LightConeConst constant(const Matrix& cam) const;
};
static_assert(sizeof(LightCone) == 72);

// One record of the light list (plain data, copied by value).
struct Light {
  UInt type;
  Byte shadow;             // casts a shadow this frame
  Color imageColAdd;       // cone: "LightMapColAdd"
  float imageSpecular;     // cone: "LightMapSpecular"
  float imageScale;        // cone: "LightMapScale"
  Rect rect;               // screen rectangle of the view current when added
  UInt user;               // the caller's identifier for fading (0 none)
  Image* image;            // cone: the projected image (null none)
  union {
    LightDir dirData;
    LightPoint pointData;
    LightSqr sqrData;
    LightCone coneData;
    Byte data[72];
  };

  // The data as the record of its type.
  LightDir& dir() { return dirData; }
  const LightDir& dir() const { return dirData; }
  LightPoint& point() { return pointData; }
  const LightPoint& point() const { return pointData; }
  LightSqr& sqr() { return sqrData; }
  const LightSqr& sqr() const { return sqrData; }
  LightCone& cone() { return coneData; }
  const LightCone& cone() const { return coneData; }

  // Zeroes the record, sets the type and the data, the current view's rectangle and user;
  // the shadow only when asked and the display, shader model, render type and view allow it.
  void init(const LightDir& d, Bool shadow, UInt user);
  void init(const LightPoint& d, Bool shadow, UInt user);
  void init(const LightSqr& d, Bool shadow, UInt user);
  void init(const LightCone& d, Bool shadow, UInt user);

  // Volumetric strength of the data (0 for other types).
  float vol() const;
  // Position: point and square lights their pos, cones their apex, else (0, 0, 0).
  Vec pos() const;
  // Its light constant from the camera matrix.
  void setConst(const Matrix& cam) const;

  // One forward pass of the light into target (with the depth-stencil image).
  void drawForward(Image* target) const;
  // One screen-space pass into the light-accumulation image.
  void drawDeferred() const;
};

// Previous frame's fade of a light by its user.
struct LightFade {
  float fade;
  UInt user;
};

// The frame's light list; the priority pairs of LimitLights; the fade table; the light
// being drawn.
extern _Memc<Light> Lights;
extern LightFade LightFades[LIGHTS_MAX];
extern Int LightFadeCount;
extern Light CurrentLight;

// Limits the list to the display's maximum (above LIGHTS_MAX lowered to it) by priority and
// fades lights with a user in over a third of a second.
void LimitLights();
// Moves the last directional light to index 0.
void SortLights();
// Every light deferred, last to first; then the frame's view, camera and frustum again.
void DrawLightsDeferred();
// Empties the lists (renderer deletion).
void ClearLights();
// The renderer's create step.
void InitLights();
// After a shadow or light pass changed the view: the saved view's projection, the camera
// matrix as view matrix, FrustumCam as the main frustum.
void RestoreView();

}  // namespace OE
