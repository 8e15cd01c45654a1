/*
 * Keeps the frame's lights and draws them. The add methods append records that init fills by
 * value, LimitLights cuts and fades that list in place, and SortLights puts a directional light
 * first, so both belong after collecting and before drawing, once a frame. Drawing a light copies
 * it to CurrentLight, uploads its constants in camera space, draws its shadow and then picks a
 * technique from how that shadow came out. The static glow methods take no light and read
 * CurrentLight instead. Shadow drawing moves the view, which RestoreView puts back from the saved
 * display view.
 */
#include "engine/render/lights.h"

#include <cstring>

#include "engine/app/display.h"
#include "engine/core/frame_clock.h"
#include "engine/core/sort.h"
#include "engine/graphics/image.h"
#include "engine/graphics/material.h"
#include "engine/graphics/shader_effects.h"
#include "engine/graphics/shader_main.h"
#include "engine/math/box.h"
#include "engine/math/scalar.h"
#include "engine/mesh/world.h"
#include "engine/render/camera.h"
#include "engine/render/instances.h"
#include "engine/render/renderer.h"
#include "engine/render/shadows.h"
#include "engine/render/view.h"
#include "engine/render/water.h"

namespace OE {

_Memc<Light> Lights;
// Survives from frame to frame, unlike the light records: LimitLights looks up the last fade by
// user here and then replaces the whole table.
LightFade LightFades[LIGHTS_MAX];
Int LightFadeCount = 0;
Light CurrentLight;

namespace {

// A light's place while the list is limited.
struct LightPriority {
  float priority;
  UInt index;
};
static_assert(sizeof(LightPriority) == 8);

_Memc<LightPriority> LightPriorities;

// How a light's shadow was drawn.
enum : Byte { SHADOW_NONE = 0, SHADOW_MAPS = 1, SHADOW_VOLUMES = 2 };

// Forward light-technique slots (byte offsets into a part's forward set).
enum : UInt { SLOT_DIR = 8, SLOT_POINT = 36, SLOT_SQR = 44, SLOT_CONE = 52 };

float Largest(const Vec& c) { return Max(c.x, Max(c.y, c.z)); }

// Ascending, so the smallest priority value comes first and is kept.
Int ComparePriority(const void* a, const void* b) {
  return Compare(static_cast<const LightPriority*>(a)->priority, static_cast<const LightPriority*>(b)->priority);
}

// A parameter that is null or has no data is skipped, so callers need no check of their own.
void SetParam(ShaderParam* p, const void* data, Int size) {
  if (p && p->data) p->setData(data, size);
}

// A direction or a position in camera space.
Vec DirToCam(Vec v, const Matrix& cam) { return v.div(static_cast<const Matrix3&>(cam), true); }
Vec PosToCam(Vec v, const Matrix& cam) { return v.div(cam, true); }

// The shadow of the current light; how it was drawn (the split count of directional maps
// out). collect: into the screen-space shadow image too, with the blur and the glow.
Byte DrawShadow(const Light& l, Bool collect, Int& splits) {
  // Only the directional case writes a split count; the other types report 0.
  splits = 0;
  Bool volumes = false;
  switch (l.type) {
    case LIGHT_DIR: volumes = l.dir().draw(splits, collect); break;
    case LIGHT_POINT: volumes = LightPoint::draw(l.point().pos, l.point().range(), collect); break;
    case LIGHT_SQR: volumes = LightPoint::draw(l.sqr().pos, l.sqr().range(), collect); break;
    case LIGHT_CONE: volumes = l.cone().draw(collect); break;
    default: return SHADOW_NONE;
  }
  return volumes ? SHADOW_VOLUMES : SHADOW_MAPS;
}

void SetMode(Byte mode) { TheRenderer.setMode(mode); }

void ResolveDepth() { TheRenderer.resolveDepth(); }

Bool WaterDeferredDrawn() { return TheWater.deferredDrawn; }
Bool WaterSeparateDepth() { return D.waterSeparateDepth; }

// The renderer's images the lights draw with.
Image* LightBufferImage() { return &TheRenderer.lightBuffer(); }
Image* DepthStencilImage() { return &TheRenderer.depth; }
Image* BackBufferDepthImage() { return &TheRenderer.backDepth(); }
Image* NormalImage() { return &TheRenderer.colB(); }
Image* LinearDepthImage() { return &TheRenderer.linearDepth(); }
Image* ShadowTermImage() { return &TheRenderer.shadowTerm(); }
Image* PerSampleSourceImage() { return &TheRenderer.sampleSource(); }
Image* AmbientCopyImage() { return &TheRenderer.aoCopy(); }
Image* VolumetricImage() { return &TheRenderer.volumetric(); }
Image* WaterLightImage() { return &TheRenderer.paletteImage(); }
Image* WaterNormalImage() { return &TheRenderer.waterNrm(); }
Image* WaterPosImage() { return &TheRenderer.waterPos(); }

// The member of a "Light"[S][M][W] family; the cone's has I after S.
ShaderTech* LightTech(UInt type, Bool s, Bool i, Bool m, Bool w) {
  // A true flag adds nothing, so the variant with all flags set is at index 0. With s alone the
  // index is 0 + 2 + 1 = 3; a cone with s and w has 0 + 4 + 2 + 0 = 6.
  const Int smw = (s ? 0 : 4) + (m ? 0 : 2) + (w ? 0 : 1);
  switch (type) {
    case LIGHT_DIR: return MainShader.LightDir[smw];
    case LIGHT_POINT: return MainShader.LightPnt[smw];
    case LIGHT_SQR: return MainShader.LightSqr[smw];
    case LIGHT_CONE: return MainShader.LightCone[(s ? 0 : 8) + (i ? 0 : 4) + (m ? 0 : 2) + (w ? 0 : 1)];
  }
  return nullptr;
}

void DrawTech(ShaderTech* tech, const Image* source, const Rect* rect) {
  if (tech) tech->draw(source, rect);
}

// Shared part of the init overloads.
void InitLight(Light& l, UInt type, const void* data, Int size, Bool shadow, UInt user) {
  // Zeroing first leaves the image fields empty and clears the tail of data: the cone fills all 72
  // bytes, the other records only 36.
  std::memset(static_cast<void*>(&l), 0, sizeof(Light));
  l.type = type;
  std::memcpy(l.data, data, size_t(size));
  l.rect = CurView.screenRect;
  l.user = user;
  const Renderer& r = TheRenderer;
  const Int mode = D.shadowMode();
  // A shadow needs the caller's wish, a shadow mode other than 0, a render type other than
  // RT_SIMPLE and a perspective view. Shader model 2 also rules out mode 1 unless the render type
  // is deferred.
  l.shadow = shadow && mode != 0 && !(D.shaderModel == 2 && r.curType != RT_DEFERRED && mode == 1) &&
             r.curType != RT_SIMPLE && CurView.perspective();
}

// Appends a light unless it is dark or the forward pass draws its additive lights.
template <typename T>
void AddLight(const T& data, const Vec& color, Bool shadow, UInt user) {
  // drawForward runs the collecting callback again for additive lights; without the second test,
  // lights added there would grow the list during drawing. Darkness is judged by colour alone, not
  // by power or range.
  if (Largest(color) <= LIGHT_DARK || TheRenderer.additiveLight) return;
  Light& l = *Lights.addNew();
  l.init(data, shadow, user);
}

// Volumetric glow of the current light into the renderer's volumetric image: the technique
// over the light's rectangle (directional lights over the whole screen).
void DrawVolumetric(ShaderTech* tech, Bool whole) {
  const Light& l = CurrentLight;
  // The negated comparison also turns away a NaN strength.
  if (!D.volLight() || D.shaderModel == 2 || !(l.vol() > LIGHT_DARK)) return;
  VolLightsShader.load();
  Renderer& r = TheRenderer;
  D.alpha(ALPHA_ADD);
  r.setRT(VolumetricImage(), nullptr, nullptr, nullptr, nullptr, true);
  // The first glow clears the image and later ones add to it. The flag is set even when the
  // technique is null, since the clear has been done by then.
  if (!r.volumetricCleared) D.clearCol(Color(0, 0, 0, 0));
  DrawTech(tech, nullptr, whole ? nullptr : &l.rect);
  r.volumetricCleared = true;
}

}  // namespace

// ---------------------------------------------------------------- records

float LightPoint::range() const { return Sqrt(power * 31.874998f); }

void LightDir::add(Bool shadow, UInt user) const { AddLight(*this, color, shadow, user); }
void LightPoint::add(Bool shadow, UInt user) const { AddLight(*this, color, shadow, user); }
void LightSqr::add(Bool shadow, UInt user) const { AddLight(*this, color, shadow, user); }
void LightCone::add(Bool shadow, UInt user) const { AddLight(*this, color, shadow, user); }

void Light::init(const LightDir& d, Bool s, UInt u) { InitLight(*this, LIGHT_DIR, &d, sizeof d, s, u); }
void Light::init(const LightPoint& d, Bool s, UInt u) { InitLight(*this, LIGHT_POINT, &d, sizeof d, s, u); }
void Light::init(const LightSqr& d, Bool s, UInt u) { InitLight(*this, LIGHT_SQR, &d, sizeof d, s, u); }
void Light::init(const LightCone& d, Bool s, UInt u) { InitLight(*this, LIGHT_CONE, &d, sizeof d, s, u); }

float Light::vol() const {
  switch (type) {
    case LIGHT_DIR: return dir().vol;
    case LIGHT_POINT: return point().vol;
    case LIGHT_SQR: return sqr().vol;
    case LIGHT_CONE: return cone().vol;
  }
  return 0;
}

Vec Light::pos() const {
  switch (type) {
    case LIGHT_POINT: return point().pos;
    case LIGHT_SQR: return sqr().pos;
    case LIGHT_CONE: return cone().orn.pos;
  }
  return Vec(0, 0, 0);
}

// ---------------------------------------------------------------- constants

void LightDir::set(const Matrix& cam) const {
  // Works on a copy, so the record stays in world space and can be set again with another matrix.
  // The negated direction points towards the light.
  LightDir c = *this;
  c.dir = DirToCam(-dir, cam);
  SetParam(MainShader.Light_dir, &c, sizeof c);
}

void LightDir::set() const { set(ViewMatrix); }

void LightPoint::set(const Matrix& cam) const {
  LightPoint c = *this;
  c.pos = PosToCam(pos, cam);
  SetParam(MainShader.Light_point, &c, sizeof c);
}

void LightSqr::set(const Matrix& cam) const {
  LightSqr c = *this;
  c.pos = PosToCam(pos, cam);
  SetParam(MainShader.Light_sqr, &c, sizeof c);
}

LightConeConst LightCone::constant(const Matrix& cam) const {
  LightConeConst c;
  // Dividing by the tangent scales the side axes so that the cone's edge measures as much sideways
  // as along the axis: with angle 0.5, a point 10 deep and 5 off the axis gives 5 / 0.5 = 10. The
  // angle must not be 0.
  c.x = DirToCam(-Cross(orn.perp, orn.dir) / angle, cam);
  c.y = DirToCam(-orn.perp / angle, cam);
  c.z = DirToCam(-orn.dir, cam);
  c.range = range;
  c.angle = angle;
  c.params[0] = params[0];
  c.params[1] = params[1];
  c.vol = vol;
  c.volParam = volParam;
  c.pos = PosToCam(orn.pos, cam);
  c.color = color;
  return c;
}

void LightCone::set(const Matrix& cam) const {
  const LightConeConst c = constant(cam);
  SetParam(MainShader.Light_cone, &c, sizeof c);
}

void Light::setConst(const Matrix& cam) const {
  switch (type) {
    case LIGHT_DIR: dir().set(cam); break;
    case LIGHT_POINT: point().set(cam); break;
    case LIGHT_SQR: sqr().set(cam); break;
    case LIGHT_CONE: cone().set(cam); break;
  }
}

// ---------------------------------------------------------------- the list

void LimitLights() {
  // A maximum of 0 means no limit, and it turns the fading off too. On this early return the fade
  // table stays as it was.
  if (!Lights.count || !D.maxLights_) return;
  // The lowered value is written back to the display setting. The fixed arrays below rely on it,
  // as they hold LIGHTS_MAX entries.
  if (D.maxLights_ > LIGHTS_MAX) D.maxLights_ = LIGHTS_MAX;
  const Int max = D.maxLights_;

  if (Lights.count > max) {
    const Vec at = ActiveCamera.at;
    LightPriorities.setCount(Lights.count);
    for (Int i = 0; i < Lights.count; i++) {
      const Light& l = Lights[i];
      LightPriority& p = LightPriorities[i];
      p.index = UInt(i);
      // Directional lights get a value below 1, brighter ones first, and the others 1 or more,
      // nearer ones first, so directional lights are dropped last. A directional light of 0.8 gets
      // 0.2; a point light 3 units from the camera's target gets 10.
      p.priority = l.type == LIGHT_DIR ? 1 - Largest(l.dir().color) : Dist2(at, l.pos()) + 1;
    }
    Sort(LightPriorities.data, LightPriorities.count, Int(sizeof(LightPriority)), ComparePriority);
    Light kept[LIGHTS_MAX];
    // Goes through a second array because copying within the list could overwrite a light that is
    // still to be moved.
    for (Int i = 0; i < max; i++) kept[i] = Lights[Int(LightPriorities[i].index)];
    Lights.setCount(max);
    for (Int i = 0; i < max; i++) Lights[i] = kept[i];
    LightPriorities.clear();
  }

  // Fading by user: a third of a second from 0 to full strength.
  LightFade next[LIGHTS_MAX];
  Int count = 0;
  // At 60 frames a second the step is 0.05, so full strength takes 20 frames.
  const float step = Clock.delta * 3;
  for (Int i = Lights.count - 1; i >= 0; i--) {
    Light& l = Lights[i];
    // Lights without a user stay at full strength and take no place in the table.
    if (!l.user) continue;
    float fade = step;
    // Reads only the previous table while the new one is built apart, so two lights sharing a user
    // advance by one step each, not by two. A user not found starts at one step.
    for (Int j = LightFadeCount - 1; j >= 0; j--)
      if (LightFades[j].user == l.user) {
        fade = LightFades[j].fade + step;
        break;
      }
    fade = Sat(fade);
    // Scales what the type uses as strength: colour, power or length. A faded point, square or
    // cone light therefore also reaches less far. The change is made to the record itself, so
    // fading the same records twice would compound.
    switch (l.type) {
      case LIGHT_DIR: l.dir().color *= fade; break;
      case LIGHT_POINT: l.point().power *= fade; break;
      case LIGHT_SQR: l.sqr().power *= fade; break;
      case LIGHT_CONE: l.cone().range *= fade; break;
    }
    if (count < LIGHTS_MAX) next[count++] = LightFade{fade, l.user};
  }
  // Users without a light this frame drop out of the table and start from the first step when they
  // return.
  std::memcpy(LightFades, next, sizeof(LightFade) * size_t(count));
  LightFadeCount = count;
}

void SortLights() {
  if (Lights.count < 2) return;
  for (Int i = Lights.count - 1; i >= 0; i--)
    if (Lights[i].type == LIGHT_DIR) {
      // A swap, not a shift: the light that was first takes the vacated place and the rest keep
      // theirs. DrawLightsDeferred runs backwards, so index 0 is drawn last.
      if (i > 0) {
        const Light first = Lights[0];
        Lights[0] = Lights[i];
        Lights[i] = first;
      }
      return;
    }
}

void ClearLights() {
  Lights.del();
  LightPriorities.del();
}

void InitLights() {
  InitShadowAtlas();
  // The elements are plain data: init zeroes a whole light and LimitLights writes both fields of a
  // priority, so neither list needs a function per element.
  Lights.construct = Lights.destruct = nullptr;
  LightPriorities.construct = LightPriorities.destruct = nullptr;
}

void RestoreView() {
  // The copy comes first because the projection is then set from CurView.
  CurView = DisplayView;
  CurView.setProjection(false);
  SetViewMatrix(CamMatrix, false);
  FrustumMain = FrustumCam;
}

// ---------------------------------------------------------------- volumetric glow

void LightDir::drawVol() {
  const VolLightsShaderClass& v = VolLightsShader;
  // "VolDir"{6..1}[C]: the split count picks the pair, the plain member of it.
  const Int splits = Int(Clamp(float(D.shadowMapSplits()), 1, 6));
  // The pairs run from six splits down to one, with the plain member second: 6 splits give index
  // 1, 4 give 5 and 1 gives 11.
  DrawVolumetric(v.shader ? v.VolDir[(6 - splits) * 2 + 1] : nullptr, true);
}

void LightPoint::drawVol() {
  // The point light's constant carries power, not reach, so the range is passed separately. A
  // square light's power already is its range.
  if (VolLightsShader.Light_point_range) VolLightsShader.Light_point_range->set(CurrentLight.point().range());
  DrawVolumetric(VolLightsShader.VolPnt, false);
}

void LightSqr::drawVol() { DrawVolumetric(VolLightsShader.VolSqr, false); }
void LightCone::drawVol() { DrawVolumetric(VolLightsShader.VolCone, false); }

// ---------------------------------------------------------------- forward

void Light::drawForward(Image* target) const {
  UInt slot;
  switch (type) {
    case LIGHT_DIR: slot = SLOT_DIR; break;
    case LIGHT_POINT: slot = SLOT_POINT; break;
    case LIGHT_SQR: slot = SLOT_SQR; break;
    case LIGHT_CONE: slot = SLOT_CONE; break;
    default: return;
  }
  Renderer& r = TheRenderer;
  // Must precede the glow calls below, which read the light from here.
  CurrentLight = *this;
  setConst(CamMatrix);

  // 3. The technique slot; the shadow.
  Int splits = 0;
  Byte drawn = shadow ? DrawShadow(*this, false, splits) : Byte(SHADOW_NONE);
  // Shadow maps select a neighbouring slot: a directional light with 4 splits uses 8 + 16 = 24, a
  // point light 36 + 4 = 40. The clamp to 6 keeps directional slots at 32 or less, below the point
  // light's. Shadow volumes keep the plain slot.
  if (drawn == SHADOW_MAPS) slot = type == LIGHT_DIR ? SLOT_DIR + 4 * UInt(Clamp(float(splits), 1, 6)) : slot + 4;
  if (drawn != SHADOW_NONE) RestoreView();
  // Set before the instances are drawn, since a forward technique key is a part's set and the
  // entry at this slot is the technique.
  r.lightTechSlot = slot;
  // The additive passes add only lit parts and draw no early depth.
  const Bool litOnly = r.litOnly;
  r.litOnly = r.additiveLight;
  // Shadow volumes leave the lit pixels at 16 in the stencil: the instances test against it.
  const Byte instanceStencil = r.instanceStencil;
  if (drawn == SHADOW_VOLUMES) r.instanceStencil = 16;

  // 4. Targets and states.
  r.setRT(target, nullptr, nullptr, nullptr, DepthStencilImage(), true);
  if (r.mirror) D.clipPlane(Byte(1));
  D.wire(r.wireframe);
  D.samplerDefault();

  // 5. The additive lights collect again inside the light's volume.
  if (r.additiveLight) {
    SetMode(RENDER_COLLECT);
    // Narrows the main frustum to the light's reach so that collecting can pass over what it
    // cannot touch. A directional light has no such bounds.
    const Vec p = pos();
    switch (type) {
      case LIGHT_DIR: FrustumMain.update(); break;
      case LIGHT_POINT: {
        const float reach = point().range();
        FrustumMain.set(Box(p - Vec(reach, reach, reach), p + Vec(reach, reach, reach)));
      } break;
      case LIGHT_SQR: {
        const float reach = sqr().range();
        FrustumMain.set(Box(p - Vec(reach, reach, reach), p + Vec(reach, reach, reach)));
      } break;
      case LIGHT_CONE: FrustumMain.set(cone().orn, cone().angle, cone().range); break;
    }
    if (type == LIGHT_DIR) {
      if (r.callback) r.callback();
    } else {
      Game::World& world = Game::TheWorld;
      // The light's smaller frustum needs its own visible areas. They are found in the swapped
      // lists, and the second swap brings the main view's lists back, so the two calls must stay
      // paired.
      world.swapVisibleLists();
      world.updateVisibleAreas();
      if (r.callback) r.callback();
      world.swapVisibleLists();
    }
  }

  // 6. The geometry lit by this light.
  SetMode(RENDER_SOLID);
  DrawInstances();
  if (r.callback) r.callback();

  // 7.
  D.clipPlane(Byte(0));
  D.wire(false);
  D.samplerLinearClamp();
  if (!r.additiveLight) ResolveDepth();

  // 8.
  if (drawn == SHADOW_MAPS) {
    switch (type) {
      case LIGHT_DIR: LightDir::drawVol(); break;
      case LIGHT_POINT: LightPoint::drawVol(); break;
      case LIGHT_SQR: LightSqr::drawVol(); break;
      case LIGHT_CONE: LightCone::drawVol(); break;
    }
  } else if (drawn == SHADOW_VOLUMES) {
    D.stencil(STENCIL_NONE);
  }
  r.litOnly = litOnly;
  r.instanceStencil = instanceStencil;
}

// ---------------------------------------------------------------- deferred

void Light::drawDeferred() const {
  // Leaves before CurrentLight or any render state is touched.
  if (type < LIGHT_DIR || type > LIGHT_CONE) return;
  Renderer& r = TheRenderer;
  MainShaderClass& sh = MainShader;
  CurrentLight = *this;
  setConst(CamMatrix);

  // 2. The shadow, collected in screen space.
  Int splits = 0;
  // With collect set, the glow is drawn along with the shadow, which is why no drawVol call
  // follows here, unlike in the forward pass.
  const Byte drawn = shadow ? DrawShadow(*this, true, splits) : Byte(SHADOW_NONE);
  const Bool stencilShadow = drawn == SHADOW_VOLUMES;
  const Bool multi = D.multiSample() != 0;
  // Whether the technique reads a shadow term. Outside mode 1 that takes soft shadows without
  // multisampling; otherwise the plain technique is used even though a shadow was drawn.
  const Bool s = drawn != SHADOW_NONE && (D.shadowMode() == 1 || (D.shadowSoft() && !multi));

  // 3.
  D.depthLock(true);
  // The light's rectangle must not alter the scene depth that later lights still test against.
  D.depthWrite(false);
  if (sh.Nrm) sh.Nrm->image = NormalImage();

  // 4. The light's pass over its rectangle.
  const Rect* rect = type == LIGHT_DIR ? nullptr : &this->rect;
  const Bool img = type == LIGHT_CONE && image;
  if (img) {
    if (sh.LightMapScale) sh.LightMapScale->set(imageScale);
    if (sh.LightMapColAdd)
      sh.LightMapColAdd->set(Vec(imageColAdd.r / 255.0f, imageColAdd.g / 255.0f, imageColAdd.b / 255.0f));
    if (sh.LightMapSpecular) sh.LightMapSpecular->set(imageSpecular);
    if (sh.Col1) sh.Col1->image = image;
  }
  // Without multisampling, or with shadow volumes, one pass into the light buffer is enough.
  // Otherwise the stencil divides the work: reference 0 draws the plain technique into the ambient
  // copy image, reference 64 the multisample one into the light buffer.
  if (!multi) {
    r.setRT(LightBufferImage(), nullptr, nullptr, nullptr, DepthStencilImage(), true);
    DrawTech(LightTech(type, s, img, false, false), ShadowTermImage(), rect);
  } else if (stencilShadow) {
    r.setRT(LightBufferImage(), nullptr, nullptr, nullptr, DepthStencilImage(), true);
    DrawTech(LightTech(type, s, img, true, false), PerSampleSourceImage(), rect);
  } else {
    D.stencil(STENCIL_ON_4);
    D.stencilRef(0);
    r.setRT(AmbientCopyImage(), nullptr, nullptr, nullptr, BackBufferDepthImage(), true);
    DrawTech(LightTech(type, s, img, false, false), ShadowTermImage(), rect);
    D.stencilRef(64);
    r.setRT(LightBufferImage(), nullptr, nullptr, nullptr, DepthStencilImage(), true);
    DrawTech(LightTech(type, s, img, true, false), PerSampleSourceImage(), rect);
    D.stencil(STENCIL_NONE);
  }

  // 5. The water surface's light.
  if (WaterDeferredDrawn() && !r.mirror) {
    // The water pass needs its own state, so the depth settings made above end here already.
    D.depthDefault();
    const Byte alpha = D.alpha(ALPHA_ADD);
    r.setRT(WaterLightImage(), nullptr, nullptr, nullptr,
            WaterSeparateDepth() ? DepthStencilImage() : BackBufferDepthImage(), true);
    D.stencil(STENCIL_TEST_BIT5);
    // 32 is bit 5 alone (1 << 5), the bit the stencil mode tests.
    D.stencilRef(32);
    if (sh.Nrm) sh.Nrm->image = WaterNormalImage();
    if (sh.Pos) sh.Pos->image = WaterPosImage();
    DrawTech(LightTech(type, s, img, false, true), ShadowTermImage(), rect);
    // Put back for the next light, whose main pass sets the normal image again but not this one.
    if (sh.Pos) sh.Pos->image = LinearDepthImage();
    D.alpha(alpha);
    D.stencil(STENCIL_NONE);
  }

  // 6.
  D.depthDefault();
  if (stencilShadow) D.stencil(STENCIL_NONE);
}

void DrawLightsDeferred() {
  for (Int i = Lights.count - 1; i >= 0; i--) Lights[i].drawDeferred();
  // The frame's view, camera and frustum.
  DisplayView.setCurrent();
  RestoreView();
  MaterialClear();
}

}  // namespace OE
