// Drawing the water surfaces of lakes and rivers from the render callback's water mode: the
// under-water test, a lake's reflection request and the draw with the water shader.

#include <cmath>

#include "engine/app/display.h"
#include "engine/graphics/shader_effects.h"
#include "engine/graphics/shader_tech.h"
#include "engine/math/scalar.h"
#include "engine/render/camera.h"
#include "engine/render/object_matrices.h"
#include "engine/render/renderer.h"
#include "engine/render/view.h"
#include "engine/render/water.h"

namespace OE {

namespace {

constexpr float EPS = 1e-6f;

// The height of the triangle a, b, c over the point (x, z), when the point lies inside the
// triangle's ground plan.
Bool HeightOver(const Vec& a, const Vec& b, const Vec& c, float x, float z, float& y) {
  const float d = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
  if (std::abs(d) < EPS) return false;  // seen edge-on from above
  const float u = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / d;
  const float v = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / d;
  const float w = 1 - u - v;
  if (u < -EPS || v < -EPS || w < -EPS) return false;
  y = a.y * u + b.y * v + c.y * w;
  return true;
}

// The plane of the triangle facing up.
Plane UpPlane(const Vec& a, const Vec& b, const Vec& c) {
  Vec n = Cross(b - a, c - a);
  if (n.y < 0) n = -n;
  n.normalize();
  return Plane(a, n);
}

// The plane of the surface's highest face over the point (x, z); false when none lies over it.
Bool SurfaceOver(const MeshBase& m, float x, float z, Plane& plane) {
  float best = 0;
  Bool found = false;
  auto tri = [&](Int i0, Int i1, Int i2) {
    if (UInt(i0) >= UInt(m.vtxs) || UInt(i1) >= UInt(m.vtxs) || UInt(i2) >= UInt(m.vtxs)) return;
    const Vec &a = m.vtxPos[i0], &b = m.vtxPos[i1], &c = m.vtxPos[i2];
    float y = 0;
    if (!HeightOver(a, b, c, x, z, y) || (found && y <= best)) return;
    best = y, found = true;
    plane = UpPlane(a, b, c);
  };
  if (!m.vtxPos) return false;
  for (Int i = 0; i < m.tris; i++) tri(m.triInd[i].x, m.triInd[i].y, m.triInd[i].z);
  for (Int i = 0; i < m.quads; i++) {
    const VecI4& q = m.quadInd[i];
    tri(q.x, q.y, q.z);
    tri(q.x, q.z, q.w);
  }
  return found;
}

}  // namespace

ShaderTech* WaterMesh::Tech(Byte kind) {
  WaterShader.load();
  const Water& w = TheWater;
  const Bool lake = kind == WATER_LAKE;
  if (w.deferred) return lake ? WaterShader.Lake : WaterShader.River;
  const Int s = Clamp(Int(w.shadowSplits), 0, 6), d = w.depthOk ? 1 : 0;
  return lake ? WaterShader.LakeL[s][d] : WaterShader.RiverL[s][d];
}

void WaterMesh::draw() const {
  Renderer& r = TheRenderer;
  Water& w = TheWater;
  if (r.pass != RENDER_WATER_SURFACES || !base.vtxs) return;
  const Vec cam = ActiveCamera.matrix.pos;
  switch (w.callbackPhase) {
    case 2: {  // the camera under this surface
      if (cam.x < box.min.x || cam.x > box.max.x || cam.z < box.min.z || cam.z > box.max.z) return;
      Plane plane;
      if (SurfaceOver(base, cam.x, cam.z, plane)) w.testUnder(plane, *material);
      return;
    }
    case 1: {  // a flat lake above which the camera looks may mirror the scene
      if (kind != WATER_LAKE || r.reflectionRequested || !w.reflect || material->refl <= 0.0002f) return;
      if (cam.y <= box.max.y || !FrustumMain.intersects(box, Matrix().identity())) return;
      r.requestReflection(Plane(Vec(0, box.max.y, 0), Vec(0, 1, 0)), 0, w.reflectShadows, w.reflectShift);
      return;
    }
    default: break;
  }
  if (!render.render.tris || !FrustumMain.intersects(box, Matrix().identity())) return;
  ShaderTech* t = Tech(kind);
  if (!t) return;
  w.begin();
  material->set();
  SetOneMatrix(Matrix().identity());
  // Both sides: an outline runs either way round, and from under water the surface is seen
  // from below.
  D.cull(false);
  t->begin();
  const_cast<MeshRender&>(render.render).set();
  const_cast<MeshRender&>(render.render).draw();
  RestoreSamplerStates();
  D.cull(true);
}

}  // namespace OE
