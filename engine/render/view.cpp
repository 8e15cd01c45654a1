/*
 * Turns a pixel rectangle, a depth range and a field of view into the device viewport, the
 * projection matrix, the view's shader constants and the culling volumes. View::set fills only the
 * view's own fields; setCurrent copies them to CurView and the device, and setProjection and
 * setShader then publish the matrix and the constants. The order matters: setProjection reads the
 * PixelOffset that setCurrent wrote, and the frustum update reads CurView and ViewMatrix, not the
 * view it was called through. A frustum is held in two forms, as outward planes with corner points
 * and edges, and as a matrix with tangents or half sizes; the point and box tests work mainly from
 * the second form.
 */
#include "engine/render/view.h"

#include <cmath>

#include "engine/app/display.h"
#include "engine/graphics/shader_main.h"
#include "engine/math/edge.h"
#include "engine/math/orientation.h"
#include "engine/math/scalar.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"

namespace OE {

View DisplayView;
View CurView;
Vec2 PixelOffset{0, 0};
Bool ViewPartial = false;
Matrix4 ProjMatrix = Matrix4(Matrix(Vec(0, 0, 0), Matrix3().identity()));

Frustum FrustumMain;
Frustum FrustumCam;
Frustum FrustumGrass;

namespace {

// The size view rectangles refer to; the screen before any target was bound.
VecI2 RenderSize() {
  const Renderer& r = TheRenderer;
  if (r.targetW > 0 && r.targetH > 0) return VecI2(r.targetW, r.targetH);
  return VecI2(D.resW, D.resH);
}

// The viewport of a rectangle: scaled to the render resolution on screen-sized targets.
RectI ToRenderRes(const RectI& rect) {
  RectI r = rect;
  if (TheRenderer.followsRenderScale) ScaleToRenderRes(r, D.renderScale);
  return r;
}

// Binding to the base Matrix3 leaves out the position, so a normal multiplied by the result is
// turned but not moved.
const Matrix3& Orn(const Matrix& m) { return m; }

}  // namespace

// ---------------------------------------------------------------- view

void View::clamp(const RectI& r) {
  const VecI2 size = RenderSize();
  // The minimum is held on a pixel of the target and the maximum never drops below it, so the
  // result can be empty but not inverted. With a width of 800, the span 900..1000 becomes 799..800
  // and the span -50..-10 becomes 0..0.
  rect.min.x = Max(0, Min(r.min.x, size.x - 1));
  rect.max.x = Max(rect.min.x, Min(r.max.x, size.x));
  rect.min.y = Max(0, Min(r.min.y, size.y - 1));
  rect.max.y = Max(rect.min.y, Min(r.max.y, size.y));
}

void View::set(const RectI& r, float nearZ, float farZ, const Vec2& fieldOfView, Int m) {
  // Comes first because the partial flag, the screen rectangle and the aspect below are all taken
  // from the clamped rectangle, not from the one passed in.
  clamp(r);
  const VecI2 size = RenderSize();
  partial = rect.min.x != 0 || rect.min.y != 0 || rect.max.x != size.x || rect.max.y != size.y;
  from = nearZ;
  range = farZ;
  mode = m;
  screenRect = D.pixelToScreen(rect, size.x, size.y);
  center = Vec2((screenRect.min.x + screenRect.max.x) / 2, (screenRect.min.y + screenRect.max.y) / 2);

  // A display without a pixel aspect yet counts as square pixels.
  const float p = D.squarePixel || !(D.pixelAspect > 0) ? 1.0f : D.pixelAspect;
  const Int rw = rect.max.x - rect.min.x, rh = rect.max.y - rect.min.y;
  // Width over height in physical proportions; an empty rectangle counts as 1 to avoid dividing by
  // zero.
  const float a = rh > 0 ? float(rw) * p / float(rh) : 1.0f;
  if (perspective()) {
    switch (mode) {
      case VIEW_FOV_X:
        fov.x = fieldOfView.x;
        // The aspect relates the tangents of the half angles, not the angles themselves. At
        // 1600x900 with square pixels a is 1.778, so a horizontal 90 degrees gives tan 45 / 1.778
        // = 0.5625 and a vertical angle of about 58.7 degrees.
        fov.y = 2 * std::atan(std::tan(fov.x / 2) / a);
        break;
      case VIEW_FOV_XY:
        fov = fieldOfView;
        break;
      default:
        fov.y = fieldOfView.y;
        fov.x = 2 * std::atan(std::tan(fov.y / 2) * a);
        break;
    }
    SinCos(fovSin.x, fovCos.x, fov.x / 2);
    SinCos(fovSin.y, fovCos.y, fov.y / 2);
    fovTan = Vec2(fovSin.x / fovCos.x, fovSin.y / fovCos.y);
  } else {
    switch (mode) {
      case VIEW_ORTHO_X:
        fov.x = fieldOfView.x;
        fov.y = fieldOfView.x / a;
        break;
      case VIEW_ORTHO_XY:
        fov = fieldOfView;
        break;
      default:
        fov.y = fieldOfView.y;
        fov.x = a * fieldOfView.y;
        break;
    }
    fovSin = fovCos = Vec2(0, 0);
    // Storing the half extents as the tangents lets setProjection scale by 1 / fovTan in both
    // kinds of projection.
    fovTan = fov;
  }
}

void View::setCurrent() {
  // The view may be CurView itself, which then just applies its fields again.
  if (this != &CurView) CurView = *this;
  ViewPartial = partial;
  const RectI r = ToRenderRes(rect);
  const Int w = r.max.x - r.min.x, h = r.max.y - r.min.y;
  if (w > 0 && h > 0) {
    // Clip space spans 2 units over the viewport, so 1 / w is half a pixel: at 800 pixels a pixel
    // is 0.0025 and the offset 0.00125. An empty viewport keeps the previous offset.
    PixelOffset = Vec2(-1.0f / float(w), 1.0f / float(h));
    if (MainShader.PixelOffset) MainShader.PixelOffset->set(PixelOffset);
  }
  // Everything above is still brought up to date when there is no device yet.
  if (!D3DDevice) return;
  D3DVIEWPORT9 vp;
  // The fields are unsigned, so a negative value would wrap to a huge one.
  vp.X = DWORD(Max(r.min.x, 0));
  vp.Y = DWORD(Max(r.min.y, 0));
  vp.Width = DWORD(Max(w, 0));
  vp.Height = DWORD(Max(h, 0));
  vp.MinZ = 0;
  vp.MaxZ = 1;
  D3DDevice->SetViewport(&vp);
}

void View::setProjection(Bool updateFrustum) {
  // Shadow mode 2 moves only the matrix's far plane, for example from 100 to 1600. The frustum
  // takes CurView.range and so keeps the plain range.
  const float f = D.shadowMode() == 2 ? range * 16 : range, n = from;
  Matrix4& m = ProjMatrix;
  m.x = Vec4(1 / fovTan.x, 0, 0, 0);
  m.y = Vec4(0, 1 / fovTan.y, 0, 0);
  if (perspective()) {
    // Depth runs from 0 at n to 1 at f after the division by w, which is the view z. With n = 1
    // and f = 101 the factor is 1.01: z = 1 gives 1.01 - 1.01 = 0, and z = 101 gives 101 / 101 =
    // 1.
    m.z = Vec4(0, 0, f / (f - n), 1);
    m.w = Vec4(0, 0, -n * f / (f - n), 0);
  } else {
    // Orthographic depth is z / f, counted from the camera; the near distance plays no part.
    m.z = Vec4(0, 0, 1 / f, 0);
    m.w = Vec4(0, 0, 0, 1);
  }
  if (MainShader.MatrixProj) {
    Matrix4 shader = m;
    // Here w stays 1, so a translation shifts the image by exactly half a pixel at every depth; in
    // perspective the same term would be divided by z. Only the shader's copy is shifted,
    // ProjMatrix is not.
    if (!perspective()) shader.w.x = PixelOffset.x, shader.w.y = PixelOffset.y;
    MainShader.MatrixProj->set(shader);
  }
  if (updateFrustum) FrustumMain.update();
}

void View::setShader() const {
  ShaderParam* p = MainShader.Viewport;
  if (!p) return;
  const RectI r = ToRenderRes(rect);
  const float W = float(TheRenderer.boundW), H = float(TheRenderer.boundH);
  if (!(W > 0) || !(H > 0)) return;
  const float x0 = float(r.min.x), y0 = float(r.min.y), x1 = float(r.max.x), y1 = float(r.max.y);
  const float sx = (x1 - x0) / W, sy = (y1 - y0) / H;
  const float tx = fovTan.x, ty = fovTan.y;
  // In order: the range; the view's texture rectangle inset by half a pixel, its centre and its
  // size; then scale and offset pairs. 2 * tx with -tx takes 0..1 across the view to view space at
  // distance 1, and 2 * tx / sx with its offset does so from target coordinates: u = x0 / W gives
  // -tx, u = x1 / W gives tx. The last four take clip space to texture coordinates. The y scales
  // are negative because texture rows run downwards.
  const float v[24] = {from,
                       range,
                       (x0 + 0.5f) / W,
                       (y0 + 0.5f) / H,
                       (x1 - 0.5f) / W,
                       (y1 - 0.5f) / H,
                       (x0 + x1) / 2 / W,
                       (y0 + y1) / 2 / H,
                       sx,
                       sy,
                       sx / tx,
                       sy / ty,
                       2 * tx,
                       -2 * ty,
                       -tx,
                       ty,
                       2 * tx / sx,
                       -2 * ty / sy,
                       -(x0 / W / sx + 0.5f) * 2 * tx,
                       (y0 / H / sy + 0.5f) * 2 * ty,
                       sx / 2,
                       -sy / 2,
                       0.5f / W + sx / 2 + x0 / W,
                       0.5f / H + sy / 2 + y0 / H};
  p->setData(v, Int(sizeof(v)));
}

// ---------------------------------------------------------------- frustum

// Absolute normals and the edges and points that depend on the shape.
void Frustum::finish() {
  // Has to run after the planes reached world space; taken earlier, these would belong to the
  // unrotated normals.
  for (Int i = 0; i < 6; i++) {
    absNormals[i] = planes[i].normal;
    absNormals[i].abs();
  }
}

void Frustum::boxEdges() {
  // Corner i: x from bit 0, y from bit 1, z from bit 2.
  static const VecI2 edges12[12] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                    {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (Int i = 0; i < 12; i++) edges[i] = edges12[i];
  edgeCount = 12;
  pointCount = 8;
}

// The apex (point 0) to each far corner, and the far rectangle.
void Frustum::pyramidEdges() {
  static const VecI2 edges8[8] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2}, {2, 3}, {3, 4}, {4, 1}};
  for (Int i = 0; i < 8; i++) edges[i] = edges8[i];
  edgeCount = 8;
  pointCount = 5;
}

Frustum& Frustum::set(float farRange) {
  const View& v = CurView;
  const Matrix& vm = ViewMatrix;
  perspective = v.perspective();
  range = farRange;
  if (perspective) {
    // The side planes pass through the eye, with normals built from the half angle. At 90 degrees
    // the right one is (0.707, 0, -0.707), so the view-space point (2, 0, 1) lies 0.707 outside.
    const float sx = v.fovSin.x, cx = v.fovCos.x, sy = v.fovSin.y, cy = v.fovCos.y;
    planes[0] = Plane(Vec(0, 0, 0), Vec(cx, 0, -sx));
    planes[1] = Plane(Vec(0, 0, 0), Vec(-cx, 0, -sx));
    planes[2] = Plane(Vec(0, 0, 0), Vec(0, cy, -sy));
    planes[3] = Plane(Vec(0, 0, 0), Vec(0, -cy, -sy));
  } else {
    planes[0] = Plane(Vec(v.fov.x, 0, 0), Vec(1, 0, 0));
    planes[1] = Plane(Vec(-v.fov.x, 0, 0), Vec(-1, 0, 0));
    planes[2] = Plane(Vec(0, v.fov.y, 0), Vec(0, 1, 0));
    planes[3] = Plane(Vec(0, -v.fov.y, 0), Vec(0, -1, 0));
  }
  planes[4] = Plane(Vec(0, 0, range), Vec(0, 0, 1));
  planes[5] = Plane(Vec(0, 0, v.from), Vec(0, 0, -1));
  // The planes were built in view space; points take the whole matrix, normals only its rotation.
  for (Plane& p : planes) {
    p.pos = p.pos * vm;
    p.normal = p.normal * Orn(vm);
  }

  mirror = TheRenderer.mirror;
  if (mirror) {
    mirrorPlane = TheRenderer.reflectionPlane;
    mirrorAbsNormal = mirrorPlane.normal;
    mirrorAbsNormal.abs();
  }

  if (perspective) {
    tanX = v.fovTan.x, tanY = v.fovTan.y, cosX = v.fovCos.x, cosY = v.fovCos.y;
    matrix = vm;
  } else {
    sizeX = v.fov.x, sizeY = v.fov.y, halfDepth = range / 2;
    matrix = vm;
    // The matrix moves to the middle of the volume, so that depth can be tested as |z| <=
    // halfDepth like the other two axes.
    matrix.pos += vm.z * halfDepth;
  }
  finish();

  if (perspective) {
    const float x = tanX * range, y = tanY * range;
    points[0] = vm.pos;
    points[1] = Vec(-x, y, range) * vm;
    points[2] = Vec(x, y, range) * vm;
    points[3] = Vec(x, -y, range) * vm;
    points[4] = Vec(-x, -y, range) * vm;
    pyramidEdges();
  } else {
    for (Int i = 0; i < 8; i++)
      points[i] = Vec(i & 1 ? sizeX : -sizeX, i & 2 ? sizeY : -sizeY, i & 4 ? range : 0) * vm;
    boxEdges();
  }
  return *this;
}

Frustum& Frustum::update() {
  set(CurView.range);
  // A shadow pass leaves both copies as they were, so they keep describing the camera while this
  // frustum serves the shadow view.
  if (TheRenderer.pass != RENDER_PASS_SHADOW) {
    FrustumCam = *this;
    FrustumGrass = *this;
    FrustumGrass.set(Min(D.grassRange, CurView.range));
  }
  return *this;
}

Frustum& Frustum::set(const Box& box) {
  perspective = false;
  mirror = false;
  const Vec size = box.size(), c = box.center();
  sizeX = size.x / 2, sizeY = size.y / 2, halfDepth = size.z / 2;
  range = size.z;
  // With identity axes at the box's centre, the orthographic branches of contains and intersects
  // work unchanged.
  matrix.identity();
  matrix.pos = c;
  planes[0] = Plane(Vec(box.max.x, c.y, c.z), Vec(1, 0, 0));
  planes[1] = Plane(Vec(box.min.x, c.y, c.z), Vec(-1, 0, 0));
  planes[2] = Plane(Vec(c.x, box.max.y, c.z), Vec(0, 1, 0));
  planes[3] = Plane(Vec(c.x, box.min.y, c.z), Vec(0, -1, 0));
  planes[4] = Plane(Vec(c.x, c.y, box.max.z), Vec(0, 0, 1));
  planes[5] = Plane(Vec(c.x, c.y, box.min.z), Vec(0, 0, -1));
  finish();
  for (Int i = 0; i < 8; i++)
    points[i] = Vec(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y, i & 4 ? box.max.z : box.min.z);
  boxEdges();
  return *this;
}

Frustum& Frustum::set(const PosOrientation& cone, float tan, float farRange) {
  perspective = true;
  mirror = false;
  range = farRange;
  const Matrix m(cone);
  // Sine and cosine follow from the tangent without trigonometry: 0.75 gives len 1.25, s 0.6 and c
  // 0.8. The four planes form a square pyramid around the round cone, so points near its corners
  // count as inside though they are outside the cone.
  const float len = Sqrt(tan * tan + 1), s = tan / len, c = 1 / len;
  tanX = tanY = tan;
  cosX = cosY = c;
  matrix = m;
  const Vec normals[4] = {Vec(c, 0, -s), Vec(-c, 0, -s), Vec(0, c, -s), Vec(0, -c, -s)};
  for (Int i = 0; i < 4; i++) planes[i] = Plane(m.pos, normals[i] * Orn(m));
  planes[4] = Plane(m.pos + m.z * range, m.z);
  planes[5] = Plane(m.pos, -m.z);
  finish();
  const float x = tan * range;
  points[0] = m.pos;
  points[1] = Vec(-x, x, range) * m;
  points[2] = Vec(x, x, range) * m;
  points[3] = Vec(x, -x, range) * m;
  points[4] = Vec(-x, -x, range) * m;
  pyramidEdges();
  return *this;
}

Bool Frustum::contains(const Vec& p) const {
  // The point is measured along the frustum's own axes. In perspective the allowed width grows
  // with z, and depth starts at the apex, not at the near distance.
  const Vec q = p - matrix.pos;
  const float x = Dot(q, matrix.x), y = Dot(q, matrix.y), z = Dot(q, matrix.z);
  if (perspective) {
    if (z < 0 || z > range) return false;
    if (std::fabs(x) > tanX * z || std::fabs(y) > tanY * z) return false;
    if (mirror && Dist(p, mirrorPlane) > 0) return false;
    return true;
  }
  return !(std::fabs(y) > sizeY || std::fabs(x) > sizeX || std::fabs(z) > halfDepth);
}

namespace {

// Half the box's extent along n: the box axes e1, e2, e3 scaled by half its sizes.
float Radius(const Vec& e1, const Vec& e2, const Vec& e3, const Vec& n) {
  return std::fabs(Dot(e1, n)) + std::fabs(Dot(e2, n)) + std::fabs(Dot(e3, n));
}

}  // namespace

Bool Frustum::intersects(const Box& box, const Matrix& m) const {
  const Vec half = box.size() * 0.5f;
  const Vec world = box.center() * m;
  const Vec c = world - matrix.pos;
  // The box's half axes in world space; Radius turns them into its reach along a given normal.
  const Vec e1 = m.x * half.x, e2 = m.y * half.y, e3 = m.z * half.z;
  if (perspective) {
    const float z = Dot(c, matrix.z);
    if (z < 0 || z > range) {
      const float r = Radius(e1, e2, e3, planes[4].normal);
      if (z + r < 0 || z - r > range) return false;
    }
    const float x = Dot(c, matrix.x);
    if (std::fabs(x) > z * tanX) {
      // Radius is measured along the plane's normal, and dividing by the cosine converts it to a
      // distance along x. With a tangent of 1, a cosine of 0.707 and a radius of 1, a box centred
      // at z = 10 is dropped only beyond x = 11.41.
      if (x > z * tanX + Radius(e1, e2, e3, planes[0].normal) / cosX) return false;
      if (x < -z * tanX - Radius(e1, e2, e3, planes[1].normal) / cosX) return false;
    }
    const float y = Dot(c, matrix.y);
    if (std::fabs(y) > z * tanY) {
      if (y > z * tanY + Radius(e1, e2, e3, planes[2].normal) / cosY) return false;
      if (y < -z * tanY - Radius(e1, e2, e3, planes[3].normal) / cosY) return false;
    }
    if (mirror) {
      const float d = float(Dist(world, mirrorPlane));
      // The positive side of the mirror plane is cut away, so a box goes only when its centre is
      // further out than its reach.
      if (d > 0 && d > Radius(e1, e2, e3, mirrorPlane.normal)) return false;
    }
    return true;
  }
  if (std::fabs(Dot(c, matrix.x)) > sizeX + Radius(e1, e2, e3, matrix.x)) return false;
  if (std::fabs(Dot(c, matrix.y)) > sizeY + Radius(e1, e2, e3, matrix.y)) return false;
  if (std::fabs(Dot(c, matrix.z)) > halfDepth + Radius(e1, e2, e3, matrix.z)) return false;
  return true;
}

Bool Frustum::intersects(const OrientedBox& b) const { return intersects(b.box, b.matrix); }

Bool Frustum::intersects(const Frustum& other) const {
  const Frustum* pair[2] = {this, &other};
  // Both directions are tried, since one volume's edges can pierce the other's faces while none of
  // its own faces are pierced.
  for (Int k = 0; k < 2; k++) {
    const Frustum& a = *pair[k];
    const Frustum& b = *pair[1 - k];
    for (Int e = 0; e < a.edgeCount; e++) {
      const Edge edge(a.points[a.edges[e].x], a.points[a.edges[e].y]);
      for (const Plane& plane : b.planes) {
        Vec hit;
        if (!Intersect(edge, plane, &hit)) continue;
        // The hit lies exactly on a face, where rounding could put it outside, so it is moved
        // slightly inwards before the test.
        if (b.contains(hit - plane.normal * 0.0002f)) return true;
      }
    }
  }
  return false;
}

}  // namespace OE
