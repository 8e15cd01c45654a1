// One frame of the renderer: the shadow and fog constants, the water reflection, the target
// set-up with the collecting pass, the solid pass of each render type, the depth resolve and
// the passes after it, and the end-of-frame state.

#include "engine/app/display.h"
#include "engine/graphics/material.h"
#include "engine/graphics/shader_main.h"
#include "engine/graphics/shader_param.h"
#include "engine/graphics/shader_tech.h"
#include "engine/math/scalar.h"
#include "engine/render/camera.h"
#include "engine/render/frame_effects.h"
#include "engine/render/instances.h"
#include "engine/render/lights.h"
#include "engine/render/renderer.h"
#include "engine/render/water.h"
#include "engine/render/view.h"

namespace OE {

namespace {

void SetParam(const char* name, float v) {
  // A parameter the loaded shaders don't have is skipped without an error.
  if (ShaderParam* p = FindShaderParam(name)) p->set(v);
}
void SetParam(const char* name, const Vec2& v) {
  if (ShaderParam* p = FindShaderParam(name)) p->set(v);
}
void SetParam(const char* name, const Vec& v) {
  if (ShaderParam* p = FindShaderParam(name)) p->set(v);
}

// The technique of the main shader file by name (null when it has none).
ShaderTech* MainTech(const char* name) { return MainShader.shader.findTech(name); }

void ClipPlaneOn(const Renderer& r) {
  if (r.mirror) D.clipPlane(Byte(1));
}

}  // namespace

// Gives the simple render type a black light pointing down when no directional light leads the
// list, so the constants of an earlier light don't stay in force.
void SetDefaultLightDir() {
  LightDir def;
  def.vol = 0;
  def.volParams[0] = 1;
  def.volParams[1] = 0.5f;
  def.dir = Vec(0, -1, 0);
  def.color = Vec(0, 0, 0);
  def.set();
}

// ---------------------------------------------------------------- the frame

Renderer& Renderer::operator()(void (*render)()) {
  // 1.
  callback = render;

  // 2. Shadow distance.
  const float range = D.viewFar;
  const float r = range * D.shadowRangeFrac;
  shadowFadeRange = r;
  SetParam("ShdRange", r);
  // The two constants form a line that is 0 at the fade start and 1 at the shadow range. With a
  // range of 1000, a fraction of 0.5 and a fade start of 0.8, s is 400 and e is 500, giving a
  // factor of 0.01 and an offset of -4. When the start reaches the view range both are 0, which
  // turns the fade off.
  const float s = r * D.shadowFadeStart;
  if (s >= range - 0.0002f) {
    SetParam("ShdRangeMul", 0.0f);
    SetParam("ShdRangeAdd", 0.0f);
  } else {
    // Max keeps e at least 0.0002 beyond s, so the division has a nonzero divisor even with a fade
    // start of 1.
    const float e = Max(r, s + 0.0002f), m = 1 / (e - s);
    SetParam("ShdRangeMul", m);
    SetParam("ShdRangeAdd", -m * s);
  }

  // 3. Vertex fog.
  const float a = vertexFogStart * range;
  float b = vertexFogEnd * range;
  // Keeps the end beyond the start, so the difference of squares below doesn't become zero when
  // both fractions are equal.
  if (b < a + 3.5e-5f) b = a + 3.5e-5f;
  const float k = 1 / (b * b - a * a);
  // Applied to a squared distance, this gives 1 at the fog's start and 0 at its end. For 10 and
  // 20, k is 1/300: 100 gives -1/3 + 4/3 = 1, and 400 gives -4/3 + 4/3 = 0.
  SetParam("VertexFogMad", Vec2(-k, 1 + k * a * a));
  SetParam("VertexFogColor", vertexFogColor);

  // 4, 5.
  SunUpdateVisibility();
  // These flags describe a single frame. A reflection request has to arrive after this reset and
  // before the test that follows the water's preparation, or it is lost.
  glow = volumetricCleared = blendPartsAdded = outlineDrawn = reflectionDrawn = reflectionRequested = false;

  // 6, 7.
  FurFrame();
  WorldUpdateVisibleAreas();
  WaterPrepare();
  SetSamplersMaxMipLevel(D.texMipSkip);

  // 8 to 11.
  if (reflectionRequested) reflectionPass();
  // The reflection comes first because it uses the same targets, lights and instances as the main
  // view and empties the two lists when it ends.
  Image* t = setupTargets();
  solidPass(t);
  overlayPass(t);

  // 12.
  Image* ao = nullptr;
  Image* clouds = nullptr;
  if (!solidOnly) {
    if (WaterDeferred()) WaterDraw();
    // A pass may return a different image from the one it was given, so t must be carried from
    // pass to pass. The ambient image comes back through ao for the blend pass.
    t = lightPass(t, ao);
    t = waterPass(t);
    SetSamplersMaxMipLevel(0);
    edgeDetect(t);
    clouds = skyPass(t);
  }

  // 13.
  blendPass(t, ao);
  palettePass(t, 0);
  palettePass(t, 1);
  behindPass(t);

  // 14.
  if (!solidOnly) {
    t = outlinePass(t);
    SunDrawRays(t, clouds);
    DrawVolumetricLights(t);
    t = UnderWater(t);
    postProcess(t, true);
  }

  // The screen's picture is opaque: the glow the solid and water passes kept in alpha for the
  // bloom is not left in the back buffer, whose copy the screen fade blends by its alpha.
  if (!alphaOutput && !finalTarget) {
    setRT(&backBuffer, nullptr, nullptr, nullptr, nullptr, true);
    D.alpha(ALPHA_NONE);
    // With only alpha writable, the rectangle sets alpha to 1 and leaves the picture's colours
    // untouched.
    D.colWrite(D3DCOLORWRITEENABLE_ALPHA, 0);
    DrawColorRect(Vec4(0, 0, 0, 1));
    D.colWrite(15, 0);
  }

  // 15.
  D.alpha(ALPHA_BLEND);
  setMode(RENDER_NONE);
  setRT(&backBuffer, nullptr, nullptr, nullptr, &backDepth(), true);
  // The next collecting pass adds its lights and instances anew; entries left here would be drawn
  // again.
  Lights.clear();
  ClearInstances();
  return *this;
}

RectI ReflectionRect(const RectI& view, UInt shift) {
  if (shift == 0) return view;
  // The minimum is rounded down and the maximum up, so the smaller rectangle still covers the
  // whole view. With shift 1, a maximum of 1001 becomes (1001 + 1) >> 1 = 501. Masking with 31
  // keeps the shift count valid for an Int.
  const Int n = Int(shift & 31), add = Int((1u << n) - 1);
  return RectI(view.min.x >> n, view.min.y >> n, (view.max.x + add) >> n, (view.max.y + add) >> n);
}

void Renderer::requestReflection(const Plane& plane, Int priority, Bool shadows, UInt shift) {
  // One reflection is drawn per frame: a higher priority replaces the stored request, and among
  // equals the first one stays.
  if (reflectionRequested && reflectionPriority >= priority) return;
  reflectionRequested = true;
  reflectionPriority = priority;
  reflectionPlane = plane;
  reflectionShadows = shadows;
  reflectionShift = shift;
}

// ---------------------------------------------------------------- targets and collecting

Image* Renderer::setupTargets() {
  // 1, 2, 3.
  const Bool alphaOut = alphaOutput && depthAvailable();
  Image* t;
  if (curType == RT_DEFERRED) {
    t = &colA();
  } else {
    // The scene goes straight to the back buffer unless a later step needs it in an image of its
    // own. With multisampling the back buffer is kept here whichever of those effects are on.
    t = &backBuffer;
    if (!MultiSampled() && (D.renderScale || edgeSoftenOn() || hdrOn() || BloomNeeded() || motionBlurOn() ||
                            dofOn() || DitherOn() || alphaOut || mirror || finalTarget))
      t = &colA();
  }
  // When the copy image has the same format and size, the reflection is rendered directly into it,
  // which lets reflectionPass skip its final copy if the later passes keep that image.
  if (mirror && t == &colA() && copyImage().mode == colA().mode && copyImage().w == colA().w &&
      copyImage().h == colA().h)
    t = &copyImage();

  // 4, 5.
  D.alpha(ALPHA_NONE);
  // The sky will overwrite the uncovered pixels, so clearing the colour can be skipped. Without
  // the sky pass, as with solidOnly, the clear is still needed.
  const Bool skyCovers = SkyEnabled() && CurView.perspective() && !solidOnly;

  if (curType != RT_DEFERRED) {
    // 6.
    setRTColDepth(t, &depth);
    if (!skyCovers)
      D.clearCol(alphaOut ? Color(0, 0, 0, 0) : Color(clearColor[0], clearColor[1], clearColor[2], 0));
    D.clearDS(0);
  } else {
    // 7.
    if (!depthIsTexture) {
      // Without a readable depth texture the solid pass writes linear depth itself, so pixels that
      // no object covers must already hold the far distance.
      setRT(&linearDepth(), nullptr, nullptr, nullptr, nullptr, true);
      DrawColorRect(Vec4(D.viewFar, D.viewFar, D.viewFar, D.viewFar));
    }
    // With skyVelocity on, the uncovered pixels are filled after the solids by ClearSkyVel in
    // solidPass instead.
    if (velocityNeeded() && !D.skyVelocity) {
      setRT(&velocity(), nullptr, nullptr, nullptr, nullptr, true);
      D.clearCol(Color(128, 128, 128, 0));
    }
    setRT(&colB(), nullptr, nullptr, nullptr, nullptr, true);
    D.clearCol(Color(128, 128, 128, 0));
    setRTColDepth(t, &depth);
    if (!skyCovers) D.clearCol(Color(0, 0, 0, 0));
    D.clearDS(0);
    setRTColDepth(t, &depth);
  }

  // 8. Collecting.
  ClipPlaneOn(*this);
  // The collecting call gathers what the later passes draw, so colour writes are off for its whole
  // length and restored at the end.
  D.colWrite(0, 0);
  D.wire(wireframe);
  D.samplerDefault();
  setMode(RENDER_COLLECT);
  AddAstroLights();
  const Bool early = curType == RT_FORWARD || curType == RT_DEFERRED;
  // The early depth bracket has to surround the callback, and the simple type goes without it.
  if (early) BeginEarlyDepth();
  if (callback) callback();
  if (early) EndEarlyDepth();
  D.clipPlane(Byte(0));
  D.wire(false);
  D.samplerLinearClamp();
  D.colWrite(15, 0);
  return t;
}

// ---------------------------------------------------------------- solid pass

// The solid mode's draw: clip plane, wireframe and default samplers around the instances and
// the callback.
void Renderer::drawSolid() {
  ClipPlaneOn(*this);
  D.wire(wireframe);
  D.samplerDefault();
  setMode(RENDER_SOLID);
  DrawInstances();
  if (callback) callback();
  D.clipPlane(Byte(0));
  D.wire(false);
  D.samplerLinearClamp();
}

void Renderer::solidPass(Image* t) {
  if (curType == RT_SIMPLE) {
    // The simple type uses one light at most: whichever sorting leaves at index 0, and only if it
    // is directional.
    SortLights();
    if (Lights.count && Lights[0].type == LIGHT_DIR)
      Lights[0].dir().set();
    else
      SetDefaultLightDir();
    D.stencil(STENCIL_SET);
    D.stencilRef(0);
    drawSolid();
    D.stencil(STENCIL_NONE);
    resolveDepth();
    return;
  }

  if (curType == RT_FORWARD) {
    LimitLights();
    SortLights();
    // The main light, scanning from the end.
    Int main = -1;
    const Int n = Lights.count;
    // Picks the light drawn together with the base pass; -1 means none. In shadow mode 2 it is the
    // last directional light without a shadow. Otherwise, if light 0 is a shadowed directional
    // one, it is the last other such light, or light 0 itself when no other kind of light casts a
    // shadow. A shadowed directional light followed by a shadowed light of another type thus
    // leaves -1. In the remaining case the last directional light is taken.
    if (D.shadowMode() == 2) {
      for (Int i = n - 1; i >= 0 && main < 0; i--)
        if (Lights[i].type == LIGHT_DIR && !Lights[i].shadow) main = i;
    } else if (n && Lights[0].type == LIGHT_DIR && Lights[0].shadow) {
      for (Int i = n - 1; i >= 1 && main < 0; i--)
        if (Lights[i].type == LIGHT_DIR && Lights[i].shadow) main = i;
      if (main < 0) {
        Bool otherShadowed = false;
        for (Int i = 1; i < n; i++)
          if (Lights[i].type != LIGHT_DIR && Lights[i].shadow) otherShadowed = true;
        if (!otherShadowed) main = 0;
      }
    } else {
      for (Int i = n - 1; i >= 0 && main < 0; i--)
        if (Lights[i].type == LIGHT_DIR) main = i;
    }

    setRTColDepth(t, &depth);
    D.alpha(ALPHA_NONE);
    D.stencil(STENCIL_SET);
    D.stencilRef(0);
    if (main >= 0) {
      Lights[main].drawForward(t);
    } else {
      // Without a main light the solids still need one base draw, which fills the depth and colour
      // that the additive lights build on.
      lightTechSlot = 4;
      drawSolid();
      resolveDepth();
    }
    D.stencil(STENCIL_NONE);
    // Each further light draws the solids again and adds to the image, so ambient light is set to
    // zero to be counted once, in the base draw. The saved value is put back after the loop.
    const Vec ambient = D.ambientColor_;
    additiveLight = true;
    D.alpha(ALPHA_ADD_KEEP);
    D.ambientPower(0);
    for (Int i = Lights.count - 1; i >= 0; i--)
      if (i != main) Lights[i].drawForward(t);
    additiveLight = false;
    D.ambientColor(ambient);
    FrustumMain.update();
    return;
  }

  // Deferred.
  D.alpha(ALPHA_NONE);
  // The deferred type fills its images in one draw: colour, colB, velocity if needed, and linear
  // depth if the depth buffer can't be read.
  setRT(t, &colB(), velocityNeeded() ? &velocity() : nullptr, depthIsTexture ? nullptr : &linearDepth(), &depth,
        true);
  D.stencil(STENCIL_SET);
  D.stencilRef(0);
  drawSolid();
  D.stencil(STENCIL_NONE);
  if (velocityNeeded() && D.skyVelocity) {
    // Drawn after the solids with depth writing off, so the finished depth decides which pixels
    // receive the sky's velocity.
    D.depthOnWriteOff(true);
    setRTColDepth(&velocity(), &depth);
    if (MainShader.ClearSkyVel) MainShader.ClearSkyVel->draw();
    D.depthDefault();
  }
  resolveDepth();
}

// ---------------------------------------------------------------- depth

void Renderer::resolveDepth() {
  const Bool ms = MultiSampled();
  if (curType == RT_DEFERRED) {
    // Must run first: it fills the single-sample depth and the stencil marks that the steps below
    // use.
    resolveMsDepth();
    if (ms) {
      D.stencil(STENCIL_ON_4);
      D.stencilRef(64);
      linearizeDepth(&linearDepthMS(), &depth, true);
      D.stencil(STENCIL_NONE);
    }
    // With multisampling the source is the back depth, which resolveMsDepth has just filled.
    linearizeDepth(&linearDepth(), ms ? &backDepth() : &depth, false);
  } else {
    if (ms) linearizeDepth(&linearDepthMS(), &depth, true);
    linearizeDepth(&linearDepth(), ms ? &backDepth() : &depth, false);
  }
}

void Renderer::resolveMsDepth() {
  if (!MultiSampled()) return;
  // Marks edges, found from colB, in the stencil of the multisampled depth, then copies that depth
  // into the back depth and marks the same edges there. The comparison is set to pass at each
  // pixel during the copy, because the old contents would otherwise reject some of the new depths.
  D.stencil(STENCIL_ON_3);
  D.alpha(ALPHA_NONE);
  setRT(nullptr, nullptr, nullptr, nullptr, &depth, true);
  D.stencilRef(64);
  if (MainShader.EdgeMask) MainShader.EdgeMask->draw(&colB());
  setRT(nullptr, nullptr, nullptr, nullptr, &backDepth(), true);
  D.stencilRef(0);
  D.depthFunc(D3DCMP_ALWAYS);
  D.depthLock(true);
  if (MainShader.DownSampleDepth) MainShader.DownSampleDepth->draw(&depth);
  D.depthUnlock();
  D.depthFunc(D3DCMP_LESSEQUAL);
  D.stencilRef(64);
  if (MainShader.EdgeMask) MainShader.EdgeMask->draw(&colB());
  D.stencil(STENCIL_NONE);
}

void Renderer::linearizeDepth(Image* dest, Image* depthImage, Bool multiSample) {
  if (!depthIsTexture || !dest || !(dest->texture || dest->surface) || !depthImage) return;
  D.alpha(ALPHA_NONE);
  setRT(dest, nullptr, nullptr, nullptr, multiSample && depthImage->surface ? depthImage : nullptr, true);
  const Bool perspective = CurView.perspective();
  NarrowStr name;
  if (depthImage->type == IMAGE_RAWZ) {
    name = perspective ? "LinearizeDepthRAWZP" : "LinearizeDepthRAWZ";
  } else {
    const auto surfaceOnly = [](const Image* i) {
      return i->mode == IMAGE_MODE_SURF_RT || i->mode == IMAGE_MODE_DS_MS;
    };
    // The digit tells the shader which kinds of image it handles: 0 for a depth that can be
    // sampled as a texture, 1 for a surface-only depth going to a texture, 2 when both are
    // surface-only. A perspective view with a texture depth uses "LinearizeDepthP0".
    const char* digit = !surfaceOnly(depthImage) ? "0" : surfaceOnly(dest) ? "2" : "1";
    name = perspective ? "LinearizeDepthP" : "LinearizeDepth";
    name += digit;
  }
  if (ShaderTech* tech = MainTech(name.data)) tech->draw(depthImage);
  // Unbound so the depth image isn't still set as a shader input when it is next used as a target.
  if (MainShader.Col) MainShader.Col->image = nullptr;
  if (MainShader.ColMS) MainShader.ColMS->image = nullptr;
}

void Renderer::rebuildDepth() {
  ShaderTech* tech = MainTech(CurView.perspective() ? "RebuildDepthP" : "RebuildDepth");
  if (!tech) return;
  // The reverse of linearizeDepth: it writes the depth buffer from the linear depth, with all four
  // colour targets masked. The masks go back to 15 rather than to earlier values, so a caller with
  // a narrower mask must set it again.
  for (Byte i = 0; i < 4; i++) D.colWrite(0, i);
  D.depthFunc(D3DCMP_ALWAYS);
  D.depthLock(true);
  tech->draw(&linearDepth());
  D.depthUnlock();
  D.depthFunc(D3DCMP_LESSEQUAL);
  for (Byte i = 0; i < 4; i++) D.colWrite(15, i);
}

// ---------------------------------------------------------------- water reflection

void Renderer::reflectionPass() {
  // 1.
  reflectionDrawn = true;
  // The mirrored view is drawn with cheaper settings through the same passes as the frame. Each
  // setting changed here has to be put back in the last step, or the main view would inherit it.
  const Byte savedType = curType;
  const Bool savedHdr = allowHdr;
  const Bool savedVol = D.volLight_;
  const Int savedAo = D.ambientMode_, savedMotion = D.motionMode_, savedShadow = D.shadowMode_;
  const Byte savedSoft = D.shadowSoft_;
  const Bool savedJitter = D.shadowJitter_;
  // Types beyond RT_SIMPLE are capped to it.
  curType = Byte(TheWater.reflectType > UInt(RT_SIMPLE) ? UInt(RT_SIMPLE) : TheWater.reflectType);
  allowHdr = false;
  D.volLight_ = false;
  D.ambientMode_ = 0;
  D.motionMode_ = 0;
  D.shadowSoft_ = 0;
  D.shadowJitter_ = false;
  if (!reflectionShadows) D.shadowMode_ = 0;

  // 2.
  const RectI savedRect = D.viewRectI;
  // A full copy, since set() on it later brings back the active camera, the view matrices and the
  // frustum together.
  const Camera savedCamera = ActiveCamera;
  reflectionRect = ReflectionRect(savedRect, reflectionShift);

  // 3.
  mirror = true;
  // A copy, because scaling changes it while reflectionRect must keep its own units for the image
  // copy at the end.
  RectI viewRect = reflectionRect;
  if (D.renderScale) ScaleFromRenderRes(viewRect, D.renderScale);
  D.viewRect(&viewRect);
  Matrix mirrored = CamMatrix;
  mirrored.mirror(reflectionPlane);
  // The view matrix and frustum are mirrored, while CamMatrix stays at the real camera. This has
  // to precede the visible-area update below, which selects by the frustum.
  SetViewMatrix(mirrored, true);
  D.clipPlane(reflectionPlane);
  SetParam("AllowBackFlip", 1.0f);

  // 4.
  WorldSwapVisibleAreas();
  WorldUpdateVisibleAreas();

  // 5.
  Image* t = setupTargets();
  solidPass(t);
  Image* ao = nullptr;
  t = lightPass(t, ao);
  skyPass(t);

  // 6.
  WorldSwapVisibleAreas();
  SetParam("AllowBackFlip", -1.0f);
  mirror = false;
  D.viewRect(&savedRect);
  savedCamera.set();

  // 7.
  if (t != &copyImage()) t->copyHw(copyImage(), false, &reflectionRect, &reflectionRect);

  // 8.
  curType = savedType;
  allowHdr = savedHdr;
  D.volLight_ = savedVol;
  D.ambientMode_ = savedAo;
  D.motionMode_ = savedMotion;
  D.shadowMode_ = savedShadow;
  D.shadowSoft_ = savedSoft;
  D.shadowJitter_ = savedJitter;
  // The mirrored view collected its own lights and instances; the main view's collecting pass must
  // start from empty lists.
  Lights.clear();
  ClearInstances();
}

}  // namespace OE
