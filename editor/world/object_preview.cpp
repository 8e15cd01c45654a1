// The object properties window's preview: the current object's mesh scaled to unit size at
// the origin under one directional light, and the physical body's wireframe when asked, with
// the scene's heavier effects switched off while it draws.

#include "editor/world/object_properties.h"
#include "engine/app/display.h"
#include "engine/math/box.h"
#include "engine/render/clouds.h"
#include "engine/render/lights.h"
#include "engine/render/mesh_draw.h"
#include "engine/render/object_matrices.h"
#include "engine/render/renderer.h"

namespace OE {
namespace Edit {

namespace {

// Moves the box centre to the origin and scales the largest dimension to 1.
Matrix NormalisingMatrix(const Box& box) {
  const Vec s = box.size();
  float largest = s.x > s.y ? s.x : s.y;
  if (s.z > largest) largest = s.z;
  const float k = largest > 0 ? 1.0f / largest : 1.0f;
  Matrix m;
  m.identity();
  m.x = Vec(k, 0, 0);
  m.y = Vec(0, k, 0);
  m.z = Vec(0, 0, k);
  m.pos = box.center() * -k;
  return m;
}

Matrix PreviewMatrix(const Object& o) {
  if (o.mesh.mesh) return NormalisingMatrix(o.mesh->box);
  Matrix m;
  m.identity();
  return m;
}

}  // namespace

void ObjectProperties::renderPreview() {
  if (TheRenderer.pass != RENDER_COLLECT) return;
  const ObjectProperties& w = ObjProps;
  if (!w.cur || !w.cur->mesh.mesh) return;
  w.cur->mesh->draw(PreviewMatrix(*w.cur), Vec(0, 0, 0), Vec(0, 0, 0), !TheRenderer.additiveLight);
  const Matrix& cam = ActiveCamera.matrix;
  LightDir light;
  light.vol = 0;
  light.volParams[0] = light.volParams[1] = 0;
  light.dir = cam.x + cam.z - cam.y;
  light.dir.normalize();
  light.color = Vec(1, 1, 1);
  light.add(false, 0);
}

void ObjectProperties::drawPreview(Viewport&) {
  ObjectProperties& w = ObjProps;
  // Saved and switched off for the preview.
  const Byte clouds = Clouds.count;
  const Int motion = D.motionMode_, ambient = D.ambientMode_, dof = D.dofMode_;
  const Bool hdr = TheRenderer.allowHdr, glow = TheRenderer.allowGlow, wire = TheRenderer.wireframe;
  const Camera camera = ActiveCamera;
  const Byte type = TheRenderer.mainType;
  Clouds.count = 0;
  D.motionMode_ = 0;
  D.ambientMode_ = 0;
  D.dofMode_ = 0;
  TheRenderer.allowHdr = false;
  TheRenderer.allowGlow = false;
  w.previewCamera.set();

  DrawMaterialOverride = w.cur ? w.cur->material.material : nullptr;
  TheRenderer.wireframe = false;
  TheRenderer.type(RT_FORWARD);
  TheRenderer(renderPreview);
  TheRenderer.type(type);
  TheRenderer.wireframe = wire;
  DrawMaterialOverride = nullptr;

  if (w.bodyPreview.on && w.cur && w.cur->physBody.body) {
    SetOneMatrix(PreviewMatrix(*w.cur));
    w.cur->physBody->draw(Color(255, 255, 255, 255));
  }

  camera.set();
  Clouds.count = clouds;
  D.motionMode_ = motion;
  D.ambientMode_ = ambient;
  D.dofMode_ = dof;
  TheRenderer.allowHdr = hdr;
  TheRenderer.allowGlow = glow;
}

}  // namespace Edit
}  // namespace OE
