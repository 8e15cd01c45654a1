#include "engine/render/renderer.h"

#include "engine/app/display.h"
#include "engine/math/scalar.h"

namespace OE {

constinit Renderer TheRenderer;
Byte WaterReflectionType = RT_DEFERRED;
View ActiveView;
Matrix ObjMatrix = Matrix().identity();
Matrix ViewMatrixInv = Matrix().identity();

float GetLodFactor(const Vec& pos, const Matrix& matrix) {
  const float x2 = Dot(matrix.x, matrix.x);
  float f = x2 > 0 ? D.lodPass / x2 : D.lodPass;
  if (ActiveView.mode >= 3) return f;  // orthographic
  Matrix camera;
  ViewMatrixInv.inverse(camera, false);
  return f * Dist2(pos * matrix, camera.pos);
}

Bool Renderer::usesDeferred() const { return mainType == RT_DEFERRED || WaterReflectionType == RT_DEFERRED; }
Bool Renderer::usesForward() const { return mainType == RT_FORWARD || WaterReflectionType == RT_FORWARD; }

void Renderer::type(Int t) {
  const Byte v = Byte(UInt(t) > UInt(RT_SIMPLE) ? UInt(RT_SIMPLE) : UInt(t));
  mainType = curType = v;
}

void View::set(const RectI& r, float n, float f, const Vec2& fieldOfView, Int m) {
  rect = r;
  nearZ = n;
  farZ = f;
  fov = fieldOfView;
  mode = m;
  partial = r.min.x != 0 || r.min.y != 0 || r.max.x != TheRenderer.targetW || r.max.y != TheRenderer.targetH;
  Rect s = D.pixelToScreen(r);
  center = Vec2((s.min.x + s.max.x) / 2, (s.min.y + s.max.y) / 2);
}

// Stand-in: the scene renderer's view also keeps its frustum and camera constants.
void View::setCurrent() {
  if (!D3DDevice) return;
  RectI r = rect;
  if (TheRenderer.followsRenderScale) ScaleToRenderRes(r, D.renderScale);
  D3DVIEWPORT9 vp;
  vp.X = DWORD(Max(r.min.x, 0));
  vp.Y = DWORD(Max(r.min.y, 0));
  vp.Width = DWORD(Max(r.max.x - r.min.x, 0));
  vp.Height = DWORD(Max(r.max.y - r.min.y, 0));
  vp.MinZ = 0;
  vp.MaxZ = 1;
  D3DDevice->SetViewport(&vp);
}

// Stand-in: the view's shader constants belong to the scene renderer's shaders.
void View::setShader() {}

Vec2 View::perspectiveExtents() const { return Vec2(Tan(fov.x / 2), Tan(fov.y / 2)); }

// Stand-in: the scene renderer builds the projection with its own depth conventions; this
// one is the plain left-handed projection onto Direct3D clip space (z from 0 to 1).
void View::setProjection() {
  float depth = farZ - nearZ;
  if (!(depth > 0)) depth = 1;
  projection = Matrix4();
  if (mode < 3) {
    Vec2 e = perspectiveExtents();
    projection.x = Vec4(e.x > 0 ? 1 / e.x : 1, 0, 0, 0);
    projection.y = Vec4(0, e.y > 0 ? 1 / e.y : 1, 0, 0);
    projection.z = Vec4(0, 0, farZ / depth, 1);
    projection.w = Vec4(0, 0, -nearZ * farZ / depth, 0);
  } else {
    projection.x = Vec4(fov.x > 0 ? 1 / fov.x : 1, 0, 0, 0);
    projection.y = Vec4(0, fov.y > 0 ? 1 / fov.y : 1, 0, 0);
    projection.z = Vec4(0, 0, 1 / depth, 0);
    projection.w = Vec4(0, 0, -nearZ / depth, 1);
  }
}

Bool PosToScreen(const Vec& position, Vec2& screen) {
  const Vec v = position * ObjMatrix * ViewMatrixInv;
  const View& view = ActiveView;
  const Rect r = D.pixelToScreen(view.rect);
  const Vec2 half((r.max.x - r.min.x) / 2, (r.max.y - r.min.y) / 2);
  if (view.mode < 3) {
    const Vec2 e = view.perspectiveExtents();
    screen.x = v.x / (e.x * v.z) * half.x;
    screen.y = v.y / (e.y * v.z) * half.y;
  } else {
    screen.x = v.x / view.fov.x * half.x;
    screen.y = v.y / view.fov.y * half.y;
  }
  screen += view.center;
  return v.z > view.nearZ;
}

}  // namespace OE
