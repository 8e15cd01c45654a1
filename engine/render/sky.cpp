// The sky dome, the sky bodies with the sun's rays, and the distance fog.

#include "engine/render/sky.h"

#include <cmath>
#include <cstring>

#include "engine/app/display.h"
#include "engine/graphics/material.h"
#include "engine/graphics/shader_main.h"
#include "engine/graphics/shader_param.h"
#include "engine/graphics/shader_tech.h"
#include "engine/math/ball.h"
#include "engine/math/scalar.h"
#include "engine/mesh/mesh_part.h"
#include "engine/render/camera.h"
#include "engine/render/clouds.h"
#include "engine/render/frame_effects.h"
#include "engine/render/instances.h"
#include "engine/render/lights.h"
#include "engine/render/object_matrices.h"
#include "engine/render/renderer.h"
#include "engine/render/view.h"

namespace OE {

SkyClass Sky;
SunClass Sun;
FogClass Fog;
// Master switch for the sky bodies: when false, their lights, their images, the sun's highlight on
// the sky and its rays are all left out.
Bool AstrosDraw = true;
_Memc<Astro> Astros;

namespace {

// Keeps 1 - f at 0.0002 or more, so the scales in setFracParams and draw never divide by zero.
constexpr float FRAC_MAX = 0.9998f;

// Compares bits, not values: a NaN equals itself, while 0 and -0 count as different.
Bool SameBits(const Vec4& a, const Vec4& b) { return std::memcmp(&a, &b, sizeof(Vec4)) == 0; }

void Set(ShaderParam* p, float v) {
  if (p) p->set(v);
}
void Set(ShaderParam* p, const Vec2& v) {
  if (p) p->set(v);
}
void Set(ShaderParam* p, const Vec& v) {
  if (p) p->set(v);
}
void Set(ShaderParam* p, const Vec4& v) {
  if (p) p->set(v);
}

float ViewRange() { return D.viewFar; }

// 0 without multisampling, else 1 in the deferred type and 2 in the others.
Int MultiSampleIndex() {
  if (!MultiSampled()) return 0;
  return TheRenderer.curType == RT_DEFERRED ? 1 : 2;
}

// "MatrixOC" = identity.
void SetIdentityMatrix() {
  Matrix identity;
  identity.identity();
  if (MainShader.MatrixOC) MainShader.MatrixOC->set(identity);
}

Bool SkyHidden() { return !Sky.enabled || !CurView.perspective() || TheRenderer.solidOnly; }

}  // namespace

// ---------------------------------------------------------------- sky

SkyClass& SkyClass::horizonColor(const Vec4& c) {
  // The shader parameter is written only when the stored colour changes, so the two must stay in
  // step; the other caching setters work the same way.
  if (!SameBits(c, horizonColor_)) {
    horizonColor_ = c;
    Set(MainShader.SkyHorCol, c);
  }
  return *this;
}

SkyClass& SkyClass::skyColor(const Vec4& c) {
  if (!SameBits(c, skyColor_)) {
    skyColor_ = c;
    Set(MainShader.SkySkyCol, c);
  }
  return *this;
}

SkyClass& SkyClass::colors(const Vec4& horizon, const Vec4& sky) { return horizonColor(horizon).skyColor(sky); }

SkyClass& SkyClass::frac(float f) {
  // Nothing is uploaded here, because setFracParams and draw derive their constants from frac_ on
  // each call.
  f = Clamp(f, 0.0002f, 1.0f);
  if (f != frac_) frac_ = f;
  return *this;
}

SkyClass& SkyClass::density(float d) {
  d = Clamp(d, 1.1754944e-38f, 1.0f);
  if (d != density_) {
    density_ = d;
    Set(MainShader.SkyDnsExp, d);
    // As scale and offset the pair gives r * (1 - x): for d = 0.75, r is 4 and the result falls
    // from 1 at x = 0.75 to 0 at x = 1. A density of 1 would divide by zero, so it gets the pair
    // (0, 0).
    const float r = d == 1 ? 0.0f : 1 / (1 - d);
    Set(MainShader.SkyDnsMad, Vec2(-r, r));
  }
  return *this;
}

SkyClass& SkyClass::horExp(float e) {
  if (e != horExp_) {
    horExp_ = e;
    Set(MainShader.SkyHorExp, e);
  }
  return *this;
}

SkyClass& SkyClass::boxBlend(float b) {
  if (b != boxBlend_) {
    boxBlend_ = b;
    Set(MainShader.SkyBoxBlend, b);
  }
  return *this;
}

void SkyClass::setFracParams() const {
  if (SkyHidden()) {
    // Scale 0 and offset 1 give 1 at any depth, so nothing fades towards a sky that is not drawn.
    Set(MainShader.SkyFracMad, Vec2(0, 1));
    return;
  }
  const float f = TheRenderer.depthAvailable() ? Min(frac_, FRAC_MAX) : FRAC_MAX;
  // A line through 1 at depth f * range and 0 at the full range. With f = 0.8 and range 1000 the
  // pair is (-0.005, 5): depth 800 gives 1, depth 1000 gives 0.
  Set(MainShader.SkyFracMad, Vec2(1 / ((f - 1) * ViewRange()), f / (1 - f) + 1));
}

SkyClass& SkyClass::atmospheric() {
  enabled = 1;
  skyboxImage[0].clear();
  skyboxImage[1].clear();
  return *this;
}

SkyClass& SkyClass::skybox(const ImagePtr& image) {
  enabled = 1;
  skyboxImage[0] = image;
  // A second image left from an earlier call would make draw count two boxes and keep blending.
  skyboxImage[1].clear();
  return *this;
}

SkyClass& SkyClass::skybox(const ImagePtr& image1, const ImagePtr& image2) {
  enabled = 1;
  skyboxImage[0] = image1;
  skyboxImage[1] = image2;
  return *this;
}

SkyClass& SkyClass::stars(const ImagePtr& image) {
  starsImage = image;
  return *this;
}

void SkyClass::reset() {
  frac_ = 0.8f;
  density(1.0f);
  horExp(4.0f);
  boxBlend(0.5f);
  colors(Vec4(0.4f, 0.48f, 0.64f, 1.0f), Vec4(0.27f, 0.34f, 0.49f, 0.9f));
  starOrn.identity();
  if (MainShader.SkyStarOrn) MainShader.SkyStarOrn->set(starOrn);
  plain = 1;
  // Freeing the old dome first lets reset run repeatedly, also after del, which leaves a null
  // pointer. The new ball has radius 1, since draw scales it through the object matrix.
  delete mesh;
  mesh = new MeshPart;
  mesh->base.createBall(Ball(1, Vec(0, 0, 0)), 0, 20, 9).reverse();  // seen from inside
  mesh->setRender(false);
}

void SkyClass::del() {
  delete mesh;
  // With a null mesh draw returns early until reset builds the dome again.
  mesh = nullptr;
  skyboxImage[0].clear();
  skyboxImage[1].clear();
  starsImage.clear();
}

// Picks from tables in which the variant with a feature comes before the one without it, hence the
// reversed indexes. A skybox takes precedence: plain, stars and dens are then ignored. Clouds
// count only in the flat tables, ms only in the others.
ShaderTech* SkyClass::technique(Int boxes, Bool flat, Bool plain, Bool stars, Bool clouds, Bool dens, Int ms) {
  MainShaderClass& m = MainShader;
  ms = ms < 0 ? 0 : ms > 2 ? 2 : ms;
  if (boxes > 0) {
    const Int b = Min(boxes, 2);
    if (flat) return m.SkyTF[(2 - b) * 2 + (clouds ? 0 : 1)];
    return m.SkyT[(2 - b) * 3 + (2 - ms)];
  }
  const Int v = plain ? 4 : 0, s = stars ? 0 : 2;
  if (flat) return m.SkyAF[v + s + (clouds ? 0 : 1)];
  // Example: not plain, no stars, no density and ms 0 give (0 + 2 + 1) * 3 + 2 = 11, the last
  // entry of the first half.
  return m.SkyA[(v + s + (dens ? 0 : 1)) * 3 + (2 - ms)];
}

void SkyClass::draw() {
  if (SkyHidden() || !mesh) return;
  Renderer& r = TheRenderer;
  // 1.
  Image* output = r.boundCol[0];
  Image* depth = r.boundDepth;
  const float range = ViewRange();
  // Flat means no fade into the scene: the dome is drawn unblended at the full view range.
  const Bool flat = !r.depthAvailable() || frac_ >= FRAC_MAX;
  const Bool dens = std::fabs(density_ - 1) > 0.0002f;
  // One colour with w below 0.992 is enough; the defaults of reset qualify through the sky
  // colour's 0.9.
  const Bool withStars = starsImage.image && (horizonColor_.w < 0.992f || skyColor_.w < 0.992f);
  const LayeredClouds& c = Clouds;
  const Bool withClouds = c.withSky && c.count > 0 && c.layers[0].image.image && c.layers[0].color.a > 0;
  const Int boxes = skyboxImage[1].image ? 2 : skyboxImage[0].image ? 1 : 0;
  const Int ms = MultiSampleIndex();
  // 2.
  ShaderTech* tech = technique(boxes, flat, plain, withStars, withClouds, dens, ms);
  // No state has been changed yet, so nothing needs restoring here.
  if (!tech) return;
  // 3.
  if (boxes) {
    if (MainShader.Rfl) MainShader.Rfl->image = skyboxImage[0].image;
    if (MainShader.Cub) MainShader.Cub->image = skyboxImage[1].image;
  } else if (withStars && MainShader.Rfl) {
    // The stars share this slot with the first skybox image, so they are bound only when there is
    // no skybox.
    MainShader.Rfl->image = starsImage.image;
  }
  // 4. The fraction stays below 1 here: at 1 the fade's scale would divide by zero.
  const float f = Min(frac_, FRAC_MAX);
  // Overwrites the pair from setFracParams with its complement: for f = 0.8 and range 1000 it is
  // (0.005, -4), giving 0 at depth 800 and 1 at depth 1000.
  Set(MainShader.SkyFracMad, Vec2(1 / ((1 - f) * range), -f / (1 - f)));
  const Bool sunLit = AstrosDraw && Sun.draw_ && Sun.image.image;
  Set(MainShader.SkySunHighlight, sunLit ? Vec2(Sun.highlight[0], Sun.highlight[1]) : Vec2(0, 0));
  Set(MainShader.SkySunPos, Sun.dir);
  // 5.
  float radius;
  if (flat) {
    if (withClouds) Clouds.setConstants();
    radius = range;
  } else {
    radius = frac_ * range;
    // Falls back to a full-range dome without a depth buffer when the near plane would reach the
    // dome, in the multisampled deferred case, or when the range exceeds 200000 times the near
    // distance (10000 for a near plane at 0.05).
    if (radius <= CurView.from + 1 || ms == 1 || CurView.range > 200000 * CurView.from) {
      radius = range;
      r.setRT(output, nullptr, nullptr, nullptr, nullptr, true);
    }
  }
  // 6.
  Matrix m;
  // Centred on the camera, so the dome moves with it and its edge is never approached.
  m.setScalePos(radius, CamMatrix.pos);
  SetOneMatrix(m);
  D.alpha(flat ? ALPHA_NONE : ALPHA_BLEND_DEC);
  D.depthWrite(false);
  D.depth(true);
  D.cull(true);
  D.samplerDefault();
  tech->begin();
  DrawPartRender(*mesh);
  RestoreSamplerStates();
  D.samplerLinearClamp();
  D.depthWrite(true);
  // Binds the depth buffer again, which the fallback above may have taken off.
  r.setRT(output, nullptr, nullptr, nullptr, depth, true);
  MaterialClear();
}

// ---------------------------------------------------------------- sky bodies

void Astro::addLight() const {
  if (!draw_ || !image.image) return;
  LightDir l;
  l.vol = lightVol;
  l.volParams[0] = lightVol2;
  l.volParams[1] = lightVol3;
  // dir points from the camera to the body, and the light travels the opposite way.
  l.dir = Vec(-dir.x, -dir.y, -dir.z);
  l.color = lightColor;
  l.add(true, UInt(uintptr_t(this)));
}

void Astro::draw() const {
  if (!draw_ || !image.image) return;
  const float range = ViewRange();
  // Slightly inside the view range, so the far plane does not cut the body off.
  const Vec pos = CamMatrix.pos + dir * (range - 0.01f);
  // Only ever switched on here, so one glowing body is enough and a later one without glow does
  // not undo it.
  TheRenderer.glow |= glow != 0;
  D.blendFactor(Color(0, 0, 0, glow));
  // Scaling with the distance keeps the body's apparent size the same for any view range.
  const float s = size * range;
  image->drawBillboard(color, s, s, pos, blend ? ALPHA_BLEND_FACTOR : ALPHA_ADD_FACTOR);
  MaterialClear();
}

void AddAstroLights() {
  if (!AstrosDraw) return;
  Sun.addLight();
  for (Int i = 0; i < Astros.count; i++) Astros[i].addLight();
}

void DrawAstros() {
  if (!AstrosDraw) return;
  SetIdentityMatrix();
  D.depthWrite(false);
  // Depth writes are off, so order decides: the sun comes first and the listed bodies blend over
  // it.
  Sun.draw();
  for (Int i = 0; i < Astros.count; i++) Astros[i].draw();
  D.depthWrite(true);
}

// ---------------------------------------------------------------- the sun

SunClass::SunClass() {
  glow = 128;
  lightColor = Vec(0.7f, 0.7f, 0.7f);
}

// Sets visible (0 none, 1 normal, 2 high quality) and screenPos. Both are read by the ray passes,
// so this must run before drawRays in a frame.
void SunClass::updateVisibility() {
  visible = 0;
  if (!AstrosDraw || !draw_ || !image.image || !raysMode || !TheRenderer.depthAvailable()) return;
  const Bool front = PosToScreen(CamMatrix.pos + dir * ViewRange(), screenPos);
  if (front && CurView.perspective()) visible = raysMode == 2 && D.sunRaysHq && D.sunRaysQuality >= 2 ? 2 : 1;
}

Bool SunClass::drawRaysPass(Image* source) {
  if (!draw_ || !image.image || !visible) return false;
  // 1, 2.
  Matrix3 o = ViewMatrixInv;
  const Vec camDir = dir * o;
  const Vec2 uv = D.screenToUV(screenPos);
  // Reaches 1 at camDir.z = 0.18 and is 0.5 at 0.09, so the rays fade out smoothly as the sun
  // nears a right angle to the view instead of vanishing at once.
  const float fade = Clamp(camDir.z * 5.5555553f, 0.0f, 1.0f);
  Vec col = raysColor * fade;
  // 3.
  if (Fog.enabled && Fog.affectSky) col *= std::pow(1 - Fog.density, ViewRange());
  // 4.
  if (MainShader.Sun) {
    // The order and size of these eight floats must match the shader's Sun constants.
    const float data[8] = {uv.x, uv.y, camDir.x, camDir.y, camDir.z, col.x, col.y, col.z};
    MainShader.Sun->setData(data, sizeof(data));
  }
  if (visible == 2) {
    if (MainShader.SunRaysH) MainShader.SunRaysH->draw(source);
  } else if (MainShader.SunRays) {
    MainShader.SunRays->draw(&TheRenderer.linearDepth());
  }
  return true;
}

void SunClass::drawRays(Image* output, Image* raysMask) {
  if (!visible || !output) return;
  Renderer& r = TheRenderer;
  // 1.
  if (Fog.enabled && Fog.affectSky && std::pow(1 - Fog.density, ViewRange()) <= 0.01f) return;
  // 2.
  Image* rays = raysRes == 0 ? &r.quarter[0] : raysRes == 1 ? &r.half[0] : output;
  // At full size the rays are added straight onto the output, so it must not be cleared and needs
  // no second copy.
  const Bool full = rays == output;
  r.setRT(rays, nullptr, nullptr, nullptr, nullptr, true);
  SetIdentityMatrix();
  if (!full) D.clearCol(Color(0, 0, 0, 0));
  D.alpha(ALPHA_ADD);
  // 3.
  if (drawRaysPass(raysMask) && !full) {
    if (raysSoft && raysRes == 0) {
      // The blur has to replace what its targets hold, not add to it. It goes through quarter[1]
      // because an image cannot be read while it is written.
      D.alpha(ALPHA_NONE);
      r.setRT(&r.quarter[1], nullptr, nullptr, nullptr, nullptr, true);
      if (MainShader.BlurX) MainShader.BlurX->draw(rays);
      r.setRT(rays, nullptr, nullptr, nullptr, nullptr, true);
      if (MainShader.BlurY) MainShader.BlurY->draw(&r.quarter[1]);
    }
    r.setRT(output, nullptr, nullptr, nullptr, nullptr, true);
    // Additive again, since the blur may have switched blending off.
    D.alpha(ALPHA_ADD);
    if (raysSoft && raysRes == 1) {
      if (ShaderTech* t = MainShader.shader.findTech("SunRaysSoft")) t->draw(rays);
    } else {
      rays->drawC();
    }
  }
}

// ---------------------------------------------------------------- fog

void FogClass::draw(Bool order) const {
  // Of the two possible calls, only the one whose order matches affectSky does anything, so fog is
  // not applied twice.
  if (Bool(affectSky) != order) return;
  if (enabled && TheRenderer.depthAvailable()) {
    if (!affectSky) {
      D.depthLock(true);
      D.depthWrite(false);
    }
    D.alpha(ALPHA_BLEND_DEC);
    // The upper limit keeps 1 - density at 0.0001 or more.
    Set(MainShader.FogColor_Density, Vec4(color.x, color.y, color.z, Clamp(density, 0.0f, 0.9999f)));
    ShaderTech* tech = MultiSampled() ? MainShader.Fog1 : MainShader.Fog;
    if (tech) tech->draw(&TheRenderer.linearDepth());
    if (!affectSky) {
      D.depthDefault();
    }
  } else {
    // Zero density clears the last fog values for any shader that still reads this parameter.
    Set(MainShader.FogColor_Density, Vec4(0, 0, 0, 0));
  }
}

// ---------------------------------------------------------------- the frame's calls

Bool SkyEnabled() { return Sky.enabled; }
void SkyReset() { Sky.reset(); }
void SkyDel() { Sky.del(); }
void SkyDraw() { Sky.draw(); }
void SkySetFracParams() { Sky.setFracParams(); }
void SunUpdateVisibility() { Sun.updateVisibility(); }
// The sun's image goes too: the image cache is emptied with the display.
void SunListDel() {
  Astros.del();
  Sun.image.clear();
}
// The second image is read only when visible is 2; otherwise the rays are drawn from the linear
// depth.
void SunDrawRays(Image* t, Image* clouds) { Sun.drawRays(t, clouds); }
void FogDraw(Bool afterSky) { Fog.draw(afterSky); }

}  // namespace OE
