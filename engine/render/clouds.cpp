// The cloud layers, the volumetric clouds and the clouds' pass of the sky step.

#include "engine/render/clouds.h"

#include <cstring>

#include "engine/app/display.h"
#include "engine/graphics/image.h"
#include "engine/graphics/material.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/shader_effects.h"
#include "engine/graphics/shader_main.h"
#include "engine/graphics/shader_param.h"
#include "engine/graphics/shader_tech.h"
#include "engine/math/ball.h"
#include "engine/math/scalar.h"
#include "engine/mesh/mesh_part.h"
#include "engine/render/camera.h"
#include "engine/render/frame_effects.h"
#include "engine/render/instances.h"
#include "engine/render/object_matrices.h"
#include "engine/render/renderer.h"
#include "engine/render/sky.h"

namespace OE {

LayeredClouds Clouds;
// Set by the shadow pass while it draws the volumetric clouds' shadow into its cloud-shadow
// tile.
Bool CloudShadowMap = false;

namespace {

constexpr float LAYER_SCALE[4] = {0.35714287f, 0.41666666f, 0.5f, 0.625f};
constexpr Vec2 LAYER_OFFSET[4] = {Vec2(0, 0), Vec2(0.25f, 0.2f), Vec2(0.5f, 0.1f), Vec2(0.75f, 0.8f)};
constexpr Vec2 LAYER_SPEED[4] = {Vec2(0.01f, 0.01f), Vec2(0.008f, 0.008f), Vec2(0.006f, 0.006f),
                                 Vec2(0.004f, 0.004f)};

// Writes a float constant when it exists and its value differs.
void SetChanged(const char* name, float v) {
  // Skips the set when the stored value already matches. The size check guards the copy below,
  // which reads a whole float from the parameter's data.
  ShaderParam* p = FindShaderParam(name);
  if (!p || !p->data || p->size < sizeof(float)) return;
  float old;
  std::memcpy(&old, p->data, sizeof(float));
  if (old != v) p->set(v);
}

// A technique of the volumetric clouds' file (loaded on first use), null when missing.
ShaderTech* VolTech(const char* name) {
  VolCloudsShader.load();
  return VolCloudsShader.shader ? VolCloudsShader.shader->findTech(name) : nullptr;
}

void BindVolume(ShaderImage* slot, Image* image) {
  if (slot) slot->image = image;
}

}  // namespace

// ---------------------------------------------------------------- volumetric clouds

VolClouds& VolClouds::set(const ImagePtr& volume, const ImagePtr& detail) {
  image = volume;
  detailImage = detail;
  return *this;
}

Bool VolClouds::created() const { return image.image && image->volume; }

void VolClouds::setConstant() const {
  ShaderParam* p = FindShaderParam("Cloud");
  if (!p) return;
  // The layer height is a fraction of the view range, so the camera's height is divided by the
  // range before it is subtracted. With height 0.77, range 1000 and the camera at y 100, 0.67 is
  // sent. A range of 0 skips the division.
  const float range = D.viewFar;
  const float data[18] = {shape[0], shape[1], shape[2], Max(shape[3], 0.0002f),
                          shape[4] - (range > 0 ? CamMatrix.pos.y / range : 0), -offset[0], -0.0f, -offset[1],
                          color.x, color.y, color.z, lightColor.x, lightColor.y, lightColor.z, 0, 0, 0, 0};
  p->setData(data, Int(14 * sizeof(float)));
}

void VolClouds::draw() {
  if (!created() || D.shaderModel == 2) return;
  Renderer& r = TheRenderer;
  // 1.
  VolCloudsShader.load();
  // The bound targets are remembered before setRT replaces them, because the composite at the end
  // goes back to them.
  Image* output = r.boundCol[0];
  Image* depth = r.boundDepth;
  Image* low = halfRes ? &r.half[0] : &r.quarter[0];
  r.setRT(low, nullptr, nullptr, nullptr, nullptr, true);
  D.alpha(ALPHA_NONE);
  // 2.
  setConstant();
  BindVolume(MainShader.Vol, image.image);
  BindVolume(MainShader.Vol1, detailImage.image);
  // The detail volume selects a different technique, so an unset detail image is not sampled by
  // the plain one. A missing technique skips the draw, but the targets are still restored below.
  if (ShaderTech* t = VolTech(detailImage.image ? "CloudsD" : "Clouds")) t->draw();
  // The slots hold plain pointers, so they are cleared rather than left pointing at volumes that
  // may be released later.
  BindVolume(MainShader.Vol, nullptr);
  BindVolume(MainShader.Vol1, nullptr);
  // 3.
  r.setRT(output, nullptr, nullptr, nullptr, depth, true);
  // The low-resolution result is blended over the scene that is already in the output.
  D.alpha(ALPHA_BLEND_DEC);
  if (ShaderTech* t = VolTech("CloudsDraw")) t->draw(low);
}

void VolClouds::drawShadow() {
  // CloudShadowMap is raised by the shadow code around its cloud tile; at other times the call
  // draws nothing, so it cannot spill into another target.
  if (!created() || !CloudShadowMap || D.shaderModel == 2) return;
  VolCloudsShader.load();
  setConstant();
  BindVolume(MainShader.Vol, image.image);
  if (ShaderTech* t = VolTech("CloudsMap")) t->draw();
  BindVolume(MainShader.Vol, nullptr);
  if (MainShader.Col) MainShader.Col->image = nullptr;
}

// ---------------------------------------------------------------- cloud layers

LayeredClouds::LayeredClouds() = default;

LayeredClouds::~LayeredClouds() {
  // del() releases the layers and the mesh but not the volumetric images, so these are cleared
  // separately, as CloudsDel does.
  vol.image.clear();
  vol.detailImage.clear();
  del();
}

void LayeredClouds::reset() {
  // Restores the look of all four layers but leaves their images and count alone.
  for (Int i = 0; i < 4; i++) {
    CloudLayer& l = layers[i];
    l.color = Color(255, 255, 255, 255);
    l.scale = LAYER_SCALE[i];
    l.offset = LAYER_OFFSET[i];
    l.speed = LAYER_SPEED[i];
  }
  depthTest = 1;
  scaleY = 1.05f;
  maskContrast = 4.0f;
  SetChanged("LCScaleY", scaleY);
  SetChanged("LCMaskContrast", maskContrast);
  // The old dome is deleted first, so reset() can be called repeatedly.
  delete mesh;
  mesh = new MeshPart;
  // The camera sits inside the dome and draw() has culling on, so without the reversal the faces
  // would be culled.
  mesh->base.createBoxBall(Ball(1, Vec(0, 0, 0)), 0, 7).reverse();  // seen from inside
  mesh->setRender(false);
}

void LayeredClouds::del() {
  delete mesh;
  mesh = nullptr;
  for (CloudLayer& l : layers) l.image.clear();
}

LayeredClouds& LayeredClouds::set(Int n, const ImagePtr& image) {
  // Clamped to the four layers: -1 becomes 0 and 7 becomes 4. Images of layers beyond the count
  // are kept, not released.
  count = Byte(n < 0 ? 0 : n > 4 ? 4 : n);
  for (Int i = 0; i < count; i++) layers[i].image = image;
  return *this;
}

void LayeredClouds::setConstants() {
  CloudsShader.load();
  for (Int i = count - 1; i >= 0; i--) {
    const CloudLayer& l = layers[i];
    if (!CloudsShader.CL[i]) continue;
    // Colour bytes become 0 to 1, and the single scale is sent twice, once for each texture axis.
    const float data[8] = {l.color.r / 255.0f, l.color.g / 255.0f, l.color.b / 255.0f, l.color.a / 255.0f,
                           l.scale,           l.scale,           l.offset.x,        l.offset.y};
    CloudsShader.CL[i]->setData(data, Int(sizeof(data)));
  }
  ShaderImage* slots[4] = {MainShader.Col, MainShader.Col1, MainShader.Col2, MainShader.Col3};
  // All four slots are written, whatever the count, so an image left by an earlier draw does not
  // stay bound.
  for (Int i = 0; i < 4; i++)
    if (slots[i]) slots[i]->image = layers[i].image.image;
  MaterialClear();
}

void LayeredClouds::draw() {
  // The technique index below relies on count being at least 1; a count of 0 would give a negative
  // index.
  if (count == 0 || withSky || !mesh) return;
  Renderer& r = TheRenderer;
  // 1.
  setConstants();
  // 2.
  const Bool depth = r.depthAvailable();
  Matrix m;
  // The dome is centred on the camera, so moving never brings the viewer closer to it. With a view
  // range of 1000 its radius is 900 when depth is available and 1000 otherwise.
  m.setScalePos(D.viewFar * (depth ? 0.9f : 1.0f), CamMatrix.pos);
  SetOneMatrix(m);
  // 3.
  D.alpha(ALPHA_BLEND_DEC);
  D.depthWrite(false);
  D.depth(true);
  D.cull(true);
  D.samplerDefault();
  ShaderTech* techs[8] = {CloudsShader.Clouds1, CloudsShader.Clouds1F, CloudsShader.Clouds2, CloudsShader.Clouds2F,
                          CloudsShader.Clouds3, CloudsShader.Clouds3F, CloudsShader.Clouds4, CloudsShader.Clouds4F};
  // Each layer count has a pair of techniques, and the F one is taken when depth is unavailable or
  // depthTest is off. Three layers without depth give 2 * 2 + 1 = 5, Clouds3F.
  ShaderTech* tech = techs[(count - 1) * 2 + (depth && depthTest ? 0 : 1)];
  if (tech) {
    tech->begin();
    DrawPartRender(*mesh);
  }
  RestoreSamplerStates();
  D.samplerLinearClamp();
  D.depthWrite(true);
}

Image* LayeredClouds::drawPass() {
  Renderer& r = TheRenderer;
  // Remembered because both the volumetric clouds and the mask below change the bound target.
  Image* output = r.boundCol[0];
  Image* mask = nullptr;
  const Bool depth = r.depthAvailable();
  // 1.
  if (depth) {
    vol.draw();
    if (Sun.visible == 2) {
      D.alpha(ALPHA_NONE);
      mask = MultiSampled() ? &r.sampleSource() : &r.shadowTerm();
      r.setRT(mask, nullptr, nullptr, nullptr, nullptr, true);
      // The mask shares an image with other uses, so its preparation writes the red channel alone.
      D.colWrite(D3DCOLORWRITEENABLE_RED, 0);
      if (MainShader.SunRaysPre) MainShader.SunRaysPre->draw(&r.linearDepth());
      // The mask becomes the second target beside the output, so the layers and sky objects drawn
      // next can write to it as well. The first target gets its full colour mask back, while the
      // second stays limited to red.
      r.setRT(output, mask, nullptr, nullptr, &r.depth, true);
      D.colWrite(D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE |
                     D3DCOLORWRITEENABLE_ALPHA,
                 0);
      D.colWrite(D3DCOLORWRITEENABLE_RED, 1);
    }
  }
  // 2.
  draw();
  // 3.
  if (depth) {
    Sky.setFracParams();
    D.alpha(ALPHA_BLEND_DEC);
    D.depthWrite(false);
    // The callback runs again in this mode to add its sky objects, blended over the clouds and
    // without writing depth.
    r.setMode(RENDER_SKY_OBJECTS);
    if (r.callback) r.callback();
    D.depthWrite(true);
    // The second target's write mask was narrowed only when a sun-ray mask was made, so it is
    // widened again only then.
    if (mask)
      D.colWrite(D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE |
                     D3DCOLORWRITEENABLE_ALPHA,
                 1);
  }
  // 4.
  return mask;
}

// ---------------------------------------------------------------- the frame's calls

void CloudsReset() { Clouds.reset(); }
// The volumetric images go too: the image cache is emptied with the display.
void CloudsDel() {
  Clouds.del();
  Clouds.vol.image.clear();
  Clouds.vol.detailImage.clear();
}
Image* CloudsDrawPass() { return Clouds.drawPass(); }

}  // namespace OE
