// The passes after the solid pass: overlay, deferred lights, water composite, edge detection,
// sky, blend, the two palette passes, behind and outline. Each takes the colour target the
// frame is in and returns the one it continues in. A pass that would read and write one image
// draws through a spare image instead.

#include "engine/app/display.h"
#include "engine/graphics/material.h"
#include "engine/graphics/shader_main.h"
#include "engine/graphics/shader_tech.h"
#include "engine/math/scalar.h"
#include "engine/render/frame_effects.h"
#include "engine/render/instances.h"
#include "engine/core/memory.h"
#include "engine/render/lights.h"
#include "engine/render/object_matrices.h"
#include "engine/render/renderer.h"
#include "engine/render/view.h"

namespace OE {

namespace {

// A null slot is skipped, but a null image is stored, which unbinds what the slot held before.
void BindImage(ShaderImage* slot, Image* image) {
  if (slot) slot->image = image;
}

}  // namespace

void Renderer::overlayPass(Image* t) {
  if (!depthAvailable()) return;
  D.wire(wireframe);
  D.stencilRef(128);
  // Normals are written along with colour only in deferred rendering and when both overlay normal
  // maps are set. Otherwise the normal image stays unbound and keeps its contents.
  const Bool normals = curType == RT_DEFERRED && D.overlayNormal[0] && D.overlayNormal[1];
  if (normals) {
    setRT(t, &colB(), nullptr, nullptr, &depth, true);
    D.colWrite(7, 1);
  } else {
    setRTColDepth(t, &depth);
  }
  D.alpha(ALPHA_BLEND_FACTOR);
  D.depthWrite(false);
  D.depthBias(BIAS_NEAR);
  D.samplerDefault();
  setMode(RENDER_OVERLAY);
  DrawOverlayLists();
  if (callback) callback();
  // The state changed for overlays is put back here, including the full write mask on the second
  // target, so later passes don't inherit it.
  D.depthWrite(true);
  D.depthBias(BIAS_NONE);
  D.samplerLinearClamp();
  D.colWrite(15, 1);
  D.stencil(STENCIL_NONE);
  D.wire(false);
}

// Builds up ambient, self-lit geometry and lights in the light buffer, then multiplies the scene
// colour by it. The result goes to whichever of colA and colB is not t, so the caller must
// continue with the returned image. With t in colA that overwrites the normals in colB, which is
// why the lights have to be finished first.
Image* Renderer::lightPass(Image* t, Image*& ao) {
  ao = nullptr;
  if (curType != RT_DEFERRED) return t;

  // 1, 2. Ambient: occluded, or the light buffer cleared to it.
  const Vec& amb = D.ambientColor_;
  // Ambient counts as black up to 3.5 of 255 in its brightest channel: 0.013 gives 3.3 and skips
  // occlusion, 0.014 gives 3.57 and allows it.
  const Bool black = Max(Max(amb.x, amb.y), amb.z) * 255 <= 3.5f;
  const Bool ms = MultiSampled();
  Bool occluded = false;
  if (D.ambientMode() != 0 && !black && (ms || D.shaderModel != 2)) occluded = AmbientOcclusion(ao);
  if (!occluded && !ms) {
    const Vec4 c(amb.x, amb.y, amb.z, 0);
    if (CurView.partial) {
      setRTColDepth(&lightBuffer(), &depth);
      D.clearCol(Color(c));
    } else {
      lightBuffer().clearHw(c);
    }
  }

  // 3.
  if (WaterDeferred() && !mirror) WaterClearLightImage();

  // 4. Geometry with light of its own.
  setRTColDepth(&lightBuffer(), &depth);
  // Additive blending keeps the ambient term already in the buffer and puts the geometry's own
  // light on top.
  D.alpha(ALPHA_ADD);
  D.wire(wireframe);
  if (mirror) D.clipPlane(Byte(1));
  D.samplerDefault();
  setMode(RENDER_LIGHT_BUFFER);
  DrawLightBufferLists();
  if (callback) callback();
  D.wire(false);
  D.clipPlane(Byte(0));
  D.samplerLinearClamp();

  // 5. The lights.
  LimitLights();
  // The blend pass looks for its directional light in Lights[0] alone, so the order of this list
  // matters beyond this pass.
  SortLights();
  DrawLightsDeferred();

  // 6. The cel-shade remap, from a copy of the light buffer.
  BindImage(MainShader.Det1, celShade.image);
  D.depthOnWriteOff(true);
  if (celShade.image && MainShader.CelShade && aoCopy().texture) {
    // The remap reads and writes the light buffer, so it samples a copy. Whatever aoCopy held
    // before is lost.
    lightBuffer().copyHw(aoCopy(), false);
    setRTColDepth(&lightBuffer(), &depth);
    D.alpha(ALPHA_NONE);
    MainShader.CelShade->draw(&aoCopy());
  }

  // 7. Colour times light, into the other colour image.
  Image* o = t == &colA() ? &colB() : &colA();
  setRTColDepth(o, &depth);
  D.alpha(ALPHA_NONE);
  BindImage(MainShader.Lum, &lightBuffer());
  if (ShaderTech* tech = MainShader.shader.findTech("ColLight0")) tech->draw(t);
  D.depthDefault();
  MaterialClear();
  return o;
}

// Forward water draws straight onto t. Deferred water, if some was drawn, is composited into the
// other colour image, which becomes the frame. Both multisampling and the normal path then try to
// leave linear depth that includes the water.
Image* Renderer::waterPass(Image* t) {
  if (!WaterDeferred()) {
    setRTColDepth(t, &depth);
    WaterDraw();
    return t;
  }
  if (!WaterDeferredDrawn()) return t;
  Image* o = t == &colA() ? &colB() : &colA();
  const Bool ms = MultiSampled();
  SetStaticMatrix(Matrix().identity());
  setRTColDepth(o, &depth);
  D.alpha(ALPHA_NONE);
  WaterApply(t);
  BindImage(MainShader.Det, &waterPos());
  BindImage(MainShader.Col3, &waterCol());
  BindImage(MainShader.Nrm, &waterNrm());
  BindImage(MainShader.Lum, &paletteImage());
  if (ms) {
    if (depthCopy().texture) BindImage(MainShader.Pos, &depthCopy());
    D.depthFunc(D3DCMP_LESS);
    D.depthLock(true);
  }
  NarrowStr name("Apply");
  // The suffixes pick the technique: refracting water with multisampling gives "ApplyRM", neither
  // gives plain "Apply".
  if (WaterRefracts()) name += "R";
  if (ms) name += "M";
  if (ShaderTech* tech = WaterTech(name.data)) tech->draw(t);
  WaterClearApply();
  BindImage(MainShader.Pos, &linearDepth());
  if (ms) {
    D.depthUnlock();
    D.depthFunc(D3DCMP_LESSEQUAL);
    linearizeDepth(&linearDepth(), &backDepth(), false);
  } else if (!WaterUnderSurface()) {
    // Exchanges the two Image objects byte for byte, so the water's position image becomes the
    // linear depth without a texture copy. The Pos slot bound above holds the address of
    // linearDepth() and therefore sees the new contents. Under the surface the scene depth stays
    // as it was.
    Swap(&waterPos(), &linearDepth(), Int(sizeof(Image)));
  }
  return o;
}

// Darkens edges found in the linear depth by multiplying them into t. Mode 1 does this in one
// draw; mode 2 first writes a mask to a scratch image and multiplies that in with a second
// technique.
void Renderer::edgeDetect(Image* t) {
  if (mirror || !depthAvailable()) return;
  ShaderTech* detect = MainShader.EdgeDetect;
  switch (D.edgeDetectMode) {
    case 1:
      D.depthOnWriteOff(false);
      D.depthFunc(D3DCMP_LESS);
      D.alpha(ALPHA_MUL);
      setRTColDepth(t, &depth);
      if (detect) detect->draw(&linearDepth());
      break;
    case 2: {
      D.depthOnWriteOff(false);
      D.depthFunc(D3DCMP_LESS);
      D.alpha(ALPHA_NONE);
      // The mask replaces the contents of the image it borrows: the screen-space shadows, or the
      // spare colour image when a render scale is set.
      Image* mask = D.renderScale ? &copyImage() : &shadowTerm();
      if (D.renderScale)
        setRT(mask, nullptr, nullptr, nullptr, nullptr, true);
      else
        setRTColDepth(mask, &backDepth());
      if (detect) detect->draw(&linearDepth());
      D.alpha(ALPHA_MUL);
      setRTColDepth(t, &depth);
      if (MainShader.EdgeDetectA) MainShader.EdgeDetectA->draw(mask);
      break;
    }
    // Leaves before the depth reset, since no state has been changed yet.
    default: return;
  }
  D.depthDefault();
}

// The returned image is the one from the cloud pass, or null in the reflection; the frame itself
// stays in t. One fog step comes before the sky and the other after the clouds.
Image* Renderer::skyPass(Image* t) {
  setRTColDepth(t, &depth);
  FogDraw(false);
  SkyDraw();
  Image* clouds = nullptr;
  if (!mirror) {
    DrawAstros();
    clouds = CloudsDrawPass();
  }
  FogDraw(true);
  return clouds;
}

void Renderer::blendPass(Image* t, Image* ao) {
  SkySetFracParams();
  // The count is tested first because the list may be empty. A directional light further down the
  // list is not considered.
  if (Lights.count && Lights[0].type == LIGHT_DIR) {
    Lights[0].dir().set();
    // The slot is a byte offset that blendSlot() divides by 4: three splits give 12 and so slot 3,
    // while an unshadowed light uses slot 0.
    blendTechSlot = D.shadowMode() == 1 && Lights[0].shadow ? UInt(4 * D.shadowMapSplits()) : 0;
  } else {
    SetDefaultLightDir();
    blendTechSlot = 0;
  }
  if (blendPartsAdded && MultiSampled() && ao) {
    // Has to happen before the blend targets are set, because it binds aoCopy as the target.
    setRT(&aoCopy(), nullptr, nullptr, nullptr, nullptr, true);
    D.alpha(ALPHA_ADD);
    DrawImage(ao);
  }
  D.stencilRef(128);
  setRTColDepth(t, &depth);
  D.alpha(ALPHA_BLEND_FACTOR);
  D.wire(wireframe);
  D.depthWrite(false);
  D.samplerDefault();
  setMode(RENDER_BLEND);
  if (callback) callback();
  DrawBlendList();
  D.wire(false);
  D.depthWrite(true);
  D.samplerLinearClamp();
  D.stencil(STENCIL_NONE);
}

void Renderer::palettePass(Image* t, Int n) {
  // Masking with 1 keeps the index inside the two palettes, and the same bit picks the mode: n = 1
  // gives RENDER_PALETTE1. When the pass can't run, the object lists are emptied so that their
  // entries don't carry over.
  ImagePtr p = palette[n & 1];  // a reference held during the pass
  if (!MultiSampled() && p.image) {
    SkySetFracParams();
    D.stencilRef(128);
    setRTColDepth(&paletteImage(), D.renderScale ? &depth : &backDepth());
    D.clearCol(Color(0, 0, 0, 0));
    D.alpha(ALPHA_ADD);
    D.wire(wireframe);
    D.depthWrite(false);
    D.samplerDefault();
    setMode(RENDER_PALETTE + (n & 1));
    // Whatever draws into the palette image begins a technique: with none begun the image stays
    // empty, and its composite, which discards pixels of no weight, would change nothing.
    const ULong begins = ShaderTechBegins;
    if (callback) callback();
    DrawPaletteList(n & 1);
    const Bool drawn = ShaderTechBegins != begins;
    D.wire(false);
    D.depthWrite(true);
    D.samplerLinearClamp();
    // The palette image must stop being the target before it can be sampled. The draw then turns
    // its accumulated values into colours through the palette bound to Col1.
    setRT(t, nullptr, nullptr, nullptr, nullptr, true);
    D.alpha(ALPHA_BLEND_DEC);
    BindImage(MainShader.Col1, p.image);
    if (MainShader.ParticleDraw && drawn) MainShader.ParticleDraw->draw(&paletteImage());
    D.stencil(STENCIL_NONE);
    MaterialClear();
  } else {
    (n & 1 ? Palette1Objects : Palette0Objects).clear();
    (n & 1 ? Palette1Objects2 : Palette0Objects2).clear();
  }
}

void Renderer::behindPass(Image* t) {
  if (!depthAvailable()) return;
  SkySetFracParams();
  setRTColDepth(t, &depth);
  D.alpha(ALPHA_BLEND_DEC);
  D.depthWrite(false);
  D.samplerDefault();
  // Reverses the depth test so that hidden parts show: against a stored depth of 0.4, a pixel at
  // 0.6 is drawn and one at 0.3 is rejected. Depth writes are off, so the stored scene depth
  // survives.
  D.depthFunc(D3DCMP_GREATER);
  D.depth(true);
  setMode(RENDER_BEHIND);
  if (callback) callback();
  DrawBehindList();
  D.depthWrite(true);
  D.samplerLinearClamp();
  D.depthFunc(D3DCMP_LESSEQUAL);
}

// Edge softening runs first and may move the frame to another image, so everything below works on
// o rather than t.
Image* Renderer::outlinePass(Image* t) {
  Image* o = EdgeSoften(t);
  setMode(RENDER_OUTLINE);
  DrawOutlineList();
  if (callback) callback();
  // With a render scale the frame always ends up in copyImage(), whether or not an outline
  // follows; the copy covers the view's rectangle.
  if (D.renderScale && o != &copyImage()) {
    RectI rect = CurView.rect;
    o->copyHw(copyImage(), false, &rect, &rect);
    o = &copyImage();
  }
  if (outlineDrawn) {
    SetHighlight(Color(0, 0, 0, 0));
    // The outline reads the frame: it draws from a copy.
    Image* spare = o == &copyImage() ? &colB() : &copyImage();
    o->copyHw(*spare, false);
    setRT(o, nullptr, nullptr, nullptr, nullptr, true);
    D.depthBias(BIAS_NONE);
    D.samplerLinearClamp();
    D.alpha(ALPHA_BLEND_DEC);
    BindImage(MainShader.Col1, &paletteImage());
    // The supersampling variant needs both a render scale and usable depth; otherwise the plain
    // outline is drawn.
    ShaderTech* tech = D.renderScale && depthAvailable() ? MainShader.OutlineSS : MainShader.Outline;
    if (tech) tech->draw(spare);
    MaterialClear();
  }
  return o;
}

}  // namespace OE
