// The screen-space effects of the frame: ambient occlusion inside the deferred light pass,
// edge softening, the under-water view, and the chain at the frame's end (HDR with eye
// adaptation, bloom, motion blur, depth of field, combine, the final copy). Effects that
// would read and write one image draw into a spare image of the set instead and the frame
// continues there (or copy first when they blend over it).

#include "engine/app/display.h"
#include "engine/core/frame_clock.h"
#include "engine/graphics/material.h"
#include "engine/graphics/shader_effects.h"
#include "engine/graphics/shader_main.h"
#include "engine/graphics/shader_param.h"
#include "engine/graphics/shader_tech.h"
#include "engine/math/scalar.h"
#include "engine/render/camera.h"
#include "engine/render/frame_effects.h"
#include "engine/render/object_matrices.h"
#include "engine/render/renderer.h"
#include "engine/render/view.h"
#include "engine/render/water.h"

namespace OE {

namespace {

Renderer& R() { return TheRenderer; }

template <typename T>
void SetParam(const char* name, const T& v) {
  if (ShaderParam* p = FindShaderParam(name)) p->set(v);
}

void Bind(ShaderImage* slot, const Image* image) {
  if (slot) slot->image = image;
}

Bool Exists(const Image& i) { return i.texture || i.surface; }

// Images drawn into as a whole, without the display's view.
Bool WholeImage(const Image* d) {
  Renderer& r = R();
  if (d == &r.half[0] || d == &r.half[1] || d == &r.quarter[0] || d == &r.quarter[1] || d == &r.volumetric() ||
      d == &r.adapt[0] || d == &r.adapt[1])
    return true;
  for (Int i = 0; i < r.lumChain.count; i++)
    if (d == &r.lumChain[i]) return true;
  return false;
}

// Technique t drawn from s into d alone.
void DrawFx(ShaderTech* t, const Image* s, Image* d) {
  R().setRT(d, nullptr, nullptr, nullptr, nullptr, !WholeImage(d));
  if (t) t->draw(s);
}

// The part of a whole image (a fraction of the screen's size) that a partial view reads back:
// the view's rectangle in that image's pixels grown by `margin`, clamped to the image. False
// for a view that covers the screen.
Bool ViewPart(const Image& image, Int margin, RECT& part) {
  if (!CurView.partial || D.resW <= 0 || D.resH <= 0) return false;
  const RectI& v = CurView.rect;
  const Int w = image.w, h = image.h;
  part.left = Max(0, Int(Long(v.min.x) * w / D.resW) - margin);
  part.top = Max(0, Int(Long(v.min.y) * h / D.resH) - margin);
  part.right = Min(w, Int((Long(v.max.x) * w + D.resW - 1) / D.resW) + margin);
  part.bottom = Min(h, Int((Long(v.max.y) * h + D.resH - 1) / D.resH) + margin);
  return part.right > part.left && part.bottom > part.top;
}

// Technique t drawn from s into the part of d (a whole image) only; the display's scissor state
// is put back afterwards.
void DrawFxPart(ShaderTech* t, const Image* s, Image* d, const RECT* part) {
  if (!part) return DrawFx(t, s, d);
  R().setRT(d, nullptr, nullptr, nullptr, nullptr, !WholeImage(d));
  RECT saved{};
  D3DDevice->GetScissorRect(&saved);
  D3DDevice->SetScissorRect(part);
  D3DDevice->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
  if (t) t->draw(s);
  D3DDevice->SetRenderState(D3DRS_SCISSORTESTENABLE, D.scissorOn);
  D3DDevice->SetScissorRect(&saved);
}

// The dithered choice: a high-precision source into an 8-bit destination.
Bool Dithered(const Image* s, const Image* d) {
  if (!DitherOn() || !s || !d) return false;
  return s->highPrecision() && !d->highPrecision();
}

// A spare full-size colour image of the colour type that is not cur.
Image* Spare(const Image* cur) { return cur == &R().colA() ? &R().colB() : &R().colA(); }

void ResetColor() {
  SetParam("Color[0]", Vec4(1, 1, 1, 1));
  SetParam("Color[1]", Vec4(0, 0, 0, 0));
}

}  // namespace

// ---------------------------------------------------------------- ambient occlusion

Bool AmbientOcclusion(Image*& ao) {
  Renderer& r = R();
  ao = nullptr;
  AOShader.load();
  if (!AOShader.shader) return false;
  const Int mode = Clamp(D.ambientMode(), 1, 4);
  ShaderTech* tech = AOShader.AO[(4 - mode) * 4 + (D.ambientJitter() ? 0 : 2) + (D.ambientNormal() ? 0 : 1)];
  const Int soft = D.ambientSoft();
  ShaderTech* blur = soft >= 1 && soft <= 3 ? AOShader.AOBlur[3 - soft] : nullptr;
  const Bool ss = D.renderScale != 0, ms = MultiSampled(), half = D.ambientHalfRes();
  const RectI view = CurView.rect;

  // 1.
  D.alpha(ALPHA_NONE);
  Image* nrm = &r.colB();
  if (ss) {
    if (half && Exists(r.depthCopy())) {
      const RectI halved = view >> 1;
      r.linearDepth().copyHw(r.depthCopy(), false, &view, &halved);
    }
    if (D.ambientNormal()) r.colB().copyHw(r.nrmCopy(), false, &view, &view);
    nrm = &r.nrmCopy();
  }
  Bind(MainShader.Nrm, nrm);
  if (AOShader.NrmSize) AOShader.NrmSize->set(Vec2(1.0f / float(Max(nrm->hw_w, 1)), 1.0f / float(Max(nrm->hw_h, 1))));

  // 2.
  Vec2 pixMul(1, 1);
  if (ss && (mode == 3 || mode == 4) && !half)
    pixMul = Vec2(float(D.resW) / float(Max(r.boundW, 1)), float(D.resH) / float(Max(r.boundH, 1)));
  if (AOShader.PixMul) AOShader.PixMul->set(pixMul);

  if (half) {
    // 3.
    const RectI rect(view.min.x >> 1, view.min.y >> 1, (view.max.x + 1) >> 1, (view.max.y + 1) >> 1);
    Image* pos = &r.linearDepth();
    if (ss && Exists(r.depthCopy())) pos = &r.depthCopy();
    Bind(MainShader.Pos, pos);
    Image* first = blur ? &r.half[0] : &r.half[1];
    r.setRT(first, nullptr, nullptr, nullptr, nullptr, false);
    CurView.clamp(rect);
    CurView.setCurrent();
    if (tech) tech->draw(pos);
    if (blur) {
      r.setRT(&r.half[1], nullptr, nullptr, nullptr, nullptr, false);
      CurView.setCurrent();
      blur->draw(&r.half[0]);
    }
    ao = &r.half[1];
    if (!ms) {
      r.setRTColDepth(&r.lightBuffer(), &r.depth);
      D.depthOnWriteOff(true);
      ResetColor();  // the occlusion image holds the ambient light itself
      if (MainShader.DrawC) MainShader.DrawC->draw(ao);
      D.depthDefault();
    }
    Bind(MainShader.Pos, &r.linearDepth());
  } else {
    // 4.
    D.depthOnWriteOff(true);
    Bind(MainShader.Pos, &r.linearDepth());
    if (ms) {
      ao = &r.nrmCopy();
      if (blur) {
        r.setRTColDepth(&r.paletteImage(), &r.backDepth());
        if (tech) tech->draw(&r.linearDepth());
        r.setRTColDepth(ao, &r.backDepth());
        blur->draw(&r.paletteImage());
      } else {
        r.setRTColDepth(ao, &r.backDepth());
        if (tech) tech->draw(&r.linearDepth());
      }
    } else if (blur) {
      r.setRTColDepth(&r.paletteImage(), &r.depth);
      if (tech) tech->draw(&r.linearDepth());
      r.setRTColDepth(&r.lightBuffer(), &r.depth);
      blur->draw(&r.paletteImage());
    } else {
      r.setRTColDepth(&r.lightBuffer(), &r.depth);
      if (tech) tech->draw(&r.linearDepth());
    }
    D.depthDefault();
  }
  Bind(MainShader.Nrm, nullptr);
  return true;
}

// ---------------------------------------------------------------- edge softening

Image* EdgeSoften(Image* s) {
  Renderer& r = R();
  if (!r.edgeSoftenOn()) return s;
  Image* o = s == &r.colA() ? &r.colB() : &r.colA();
  D.alpha(ALPHA_NONE);
  const Byte mode = D.edgeSoftenMode;
  if (mode == 1 || mode == 2) {
    SetParam("Step", D.edgeSoftenStrength);
    DrawFx(mode == 1 ? MainShader.EdgeSoften : MainShader.EdgeSoftenF, s, o);
    return o;
  }
  DrawFx(MainShader.EdgeSoftenEdgeDetect, s, &r.paletteImage());
  Bind(MainShader.Col1, &r.paletteImage());
  Image* dist = r.lightBuffer().byte_pp >= r.copyImage().byte_pp ? &r.copyImage() : &r.lightBuffer();
  DrawFx(MainShader.EdgeSoftenCalcDist, &r.paletteImage(), dist);
  Bind(MainShader.Col2, dist);
  DrawFx(MainShader.EdgeSoftenApply, s, o);
  MaterialClear();
  Bind(MainShader.Col1, nullptr);
  Bind(MainShader.Col2, nullptr);
  return o;
}

// ---------------------------------------------------------------- under water

Image* UnderWater(Image* t) {
  Renderer& r = R();
  Water& w = TheWater;
  if (!w.underMaterial || !r.depthAvailable()) return t;
  WaterShader.load();
  if (!WaterShader.shader) return t;
  const WaterMaterial& m = *w.underMaterial;
  const Bool refract = m.underRefr > 0.0002f, ss = D.renderScale != 0;

  // 1.
  Image* d = t;
  Image* src = t;
  if (refract && t == &r.backBuffer) {
    // The back buffer cannot be read: the effect reads its copy and draws back into it.
    t->copyHw(r.copyImage(), false);
    src = &r.copyImage();
  } else if (refract) {
    if (Exists(r.nrmCopy()) && t != &r.nrmCopy())
      d = &r.nrmCopy();
    else if (t == &r.copyImage())
      d = ss ? t : &r.colA();
    else
      d = &r.copyImage();
    if (d == t) d = Spare(t);  // the in-place case reads a copy instead
  }

  // 2.
  r.setRT(d, nullptr, nullptr, nullptr, nullptr, true);
  D.alpha(refract ? ALPHA_NONE : ALPHA_BLEND_DEC);
  SetParam("Step", Clock.gameTime);

  // 3.
  const float under = Clamp(w.under, 0.0f, 1.0f);
  SetParam("WaterPlnPos", Vec(w.underPlane.pos).div(ViewMatrix, true));
  SetParam("WaterPlnNrm", Vec(w.underPlane.normal).div(static_cast<const Matrix3&>(ViewMatrix), true));
  SetParam("WaterUnder", under);
  SetParam("WaterUnderRfr", m.underRefr * under);
  SetParam("WaterDns", Vec2(Clamp(m.underDensity, 0.0f, 0.9999f), m.underDensityAdd));
  SetParam("WaterUnderCol0", m.underSurfaceColor);
  SetParam("WaterUnderCol1", m.underDepthsColor);
  CurrentWaterMaterial = nullptr;  // "WaterDns" no longer holds the material's

  // 4.
  Bind(MainShader.Pos, &r.linearDepth());
  if (ShaderTech* tech = WaterShader.Under[refract ? 0 : 1]) tech->draw(src);
  return d;
}

// ---------------------------------------------------------------- the chain

void Renderer::hdr(Image* s, Image* d) {
  HdrShader.load();
  const Bool partial = CurView.partial;
  // 1.
  for (Int i = 0; i < lumChain.count; i++) {
    if (i == 0)
      DrawFx(HdrShader.HdrDS0[(partial ? 0 : 2) + (D.hdrWeightColor() ? 0 : 1)], s, &lumChain[0]);
    else
      DrawFx(HdrShader.HdrDS1, &lumChain[i - 1], &lumChain[i]);
  }
  // 2.
  const float k = Clamp(1 / D.hdrSpeed(), 3.5e-5f, 0.999965f);
  SetParam("Step", Pow(k, Clock.gameDelta));
  // 3.
  Bind(MainShader.Lum, &adapt[hdrPingPong & 1]);
  hdrPingPong ^= 1;
  DrawFx(HdrShader.HdrUpdate, lumChain.count ? &lumChain[lumChain.count - 1] : nullptr, &adapt[hdrPingPong & 1]);
  // 4.
  Bind(MainShader.Lum, &adapt[hdrPingPong & 1]);
  DrawFx(HdrShader.Hdr, s, d);
  Bind(MainShader.Lum, nullptr);
}

void Renderer::bloom(Image* s, Image* d, Bool dither) {
  Image* a = D.bloomHalfRes() ? &half[0] : &quarter[0];
  Image* b = D.bloomHalfRes() ? &half[1] : &quarter[1];
  const Int blurs = Clamp(Int(D.bloomBlurs()), 1, 4);
  // A partial view (one of several on the screen) reads back only its own part of the blurred
  // image: the passes keep to that part grown by what the later passes reach (four pixels a
  // blur, two an overbright pass, one the last pass's filtering), which gives the view the
  // same pixels as passes over the whole image, drawn once for the screen instead of per view.
  RECT partRect;
  const RECT* part = ViewPart(*a, 4 * blurs + (D.bloomOverbright() ? 2 : 0) + 2, partRect) ? &partRect : nullptr;
  // 1.
  DrawFxPart(MainShader.BloomDS[(glow ? 0 : 4) + (CurView.partial ? 0 : 2) + (D.bloomHalfRes() ? 0 : 1)], s, a, part);
  // 2.
  if (D.bloomOverbright()) {
    DrawFxPart(MainShader.MaxX, a, b, part);
    DrawFxPart(MainShader.MaxY, b, a, part);
  }
  // 3.
  for (Int i = 0; i < blurs; i++) {
    DrawFxPart(MainShader.BlurX, a, b, part);
    DrawFxPart(MainShader.BlurY, b, a, part);
  }
  // 4.
  Bind(MainShader.Col1, a);
  DrawFx(dither ? MainShader.BloomD : MainShader.Bloom, s, d);
  MaterialClear();
  Bind(MainShader.Col1, nullptr);
}

void Renderer::motionBlur(Image* s, Image* d, Bool dither) {
  MotionBlurShader.load();
  MotionBlurShaderClass& m = MotionBlurShader;
  const Bool partial = CurView.partial;
  // 1.
  const Int q = D.shaderModel == 2 ? 0 : Clamp(Int(D.motionQuality), 0, 3);
  // 2.
  Image* tiles = &volumetric();
  if (D.motionMode() == 2 && CurView.perspective() && depthAvailable() && curType == RT_DEFERRED) {
    DrawFx(partial ? m.MBlurConvertHC : m.MBlurConvertH, &velocity(), tiles);
  } else {
    SetVel(Vec(0, 0, 0));
    DrawFx(partial ? m.MBlurConvertC : m.MBlurConvert, &velocity(), tiles);
  }
  // 3.
  DrawFx(q > 0 ? m.OverlapXH : m.OverlapX, tiles, &quarter[1]);
  DrawFx(q > 0 ? m.OverlapYH : m.OverlapY, &quarter[1], &quarter[0]);
  // 4.
  if (q >= 2) {
    ShaderTech* leak = q == 3 ? (partial ? m.LeakRemoveHC : m.LeakRemoveH) : (partial ? m.LeakRemoveC : m.LeakRemove);
    DrawFx(leak, &quarter[0], &quarter[1]);
    Bind(MainShader.Col1, &quarter[1]);
  } else {
    Bind(MainShader.Col1, &quarter[0]);
  }
  // 5.
  DrawFx(m.MBlur[(D.motionHighQuality ? 0 : 4) + (partial ? 0 : 2) + (dither ? 0 : 1)], s, d);
  MaterialClear();
  Bind(MainShader.Col1, nullptr);
}

void Renderer::depthOfField(Image* s, Image* d, Bool dither) {
  DofShader.load();
  DofShaderClass& f = DofShader;
  const Bool partial = CurView.partial;
  Image* a = D.dofHalfRes ? &half[0] : &quarter[0];
  Image* b = D.dofHalfRes ? &half[1] : &quarter[1];
  const Int blurs = Clamp(Int(D.dofBlurs), 1, 4);
  Bind(MainShader.Pos, &linearDepth());
  if (D.dofMode() == 2 && D.shaderModel >= 3) {
    DrawFx(partial ? f.DofDSHC : f.DofDSH, s, &volumetric());
    DrawFx(f.DofCopy, &volumetric(), a);
    Bind(MainShader.Col1, &volumetric());
    for (Int i = 0; i < blurs; i++) {
      DrawFx(f.DofBXH, a, b);
      DrawFx(f.DofBYH, b, a);
    }
  } else {
    DrawFx(partial ? f.DofDSC : f.DofDS, s, a);
    for (Int i = 0; i < blurs; i++) {
      DrawFx(f.DofBX, a, b);
      DrawFx(f.DofBY, b, a);
    }
  }
  Bind(MainShader.Col1, a);
  DrawFx(dither ? f.DofD : f.Dof, s, d);
  MaterialClear();
  Bind(MainShader.Col1, nullptr);
}

void Renderer::combine(Image* s, Image* d) {
  const Bool ss = D.renderScale != 0;
  if (ss) {
    D.alpha(ALPHA_NONE);
    Bind(MainShader.Pos, &linearDepth());
    DrawFx(MainShader.CombineSSAlpha, &linearDepth(), &shadowTerm());
    Bind(MainShader.Col1, &shadowTerm());
  }
  setRT(d, nullptr, nullptr, nullptr, nullptr, true);
  D.alpha(ALPHA_BLEND);
  Bind(MainShader.Pos, &linearDepth());
  ShaderTech* t = MultiSampled() ? MainShader.CombineMS : ss ? MainShader.CombineSS : MainShader.Combine;
  if (t) t->draw(s);
  D.alpha(ALPHA_NONE);
  MaterialClear();
  Bind(MainShader.Col1, nullptr);
}

void Renderer::postProcess(Image* s, Bool final) {
  if (!s) return;
  // 1. The third type's colours carry the materials' alpha, not glow (meshes drawn outside a
  // frame blend with it): its bloom would take every opaque surface as glowing.
  if (!ImageTypes[UInt(s->type) < UInt(IMAGE_TYPES) ? s->type : IMAGE_NONE].a || !allowGlow || curType == RT_SIMPLE)
    glow = false;

  // 2.
  const Bool doHdr = hdrOn();
  const Bool doBloom = BloomNeeded() || glow;
  const Bool doMotion = motionBlurOn();
  const Bool doDof = dofOn();
  const Bool doCombine = alphaOutput && depthAvailable() && final;
  Image* f = finalTarget ? finalTarget : &backBuffer;
  const Bool toBack = !finalTarget;

  // 3.
  D.alpha(ALPHA_NONE);
  Image* cur = s;
  if (s == &backBuffer) {
    if (doHdr || doBloom || doMotion || doDof || doCombine) {
      backBuffer.copyHw(copyImage(), false);
      cur = &copyImage();
    } else {
      cur = nullptr;  // step 9: nothing to draw
    }
  }
  if (cur) {
    // 4.
    if (doHdr) {
      Image* d = !(doBloom || doMotion || doDof || doCombine) && toBack ? &backBuffer : Spare(cur);
      hdr(cur, d);
      cur = d;
    }
    // 5.
    if (doBloom) {
      Image* d = !(doMotion || doDof || doCombine) && toBack ? &backBuffer : Spare(cur);
      bloom(cur, d, Dithered(cur, d));
      cur = d;
    }
    // 6.
    if (doMotion) {
      Image* d;
      if (!(doDof || doCombine) && toBack)
        d = &backBuffer;
      else if (Exists(nrmCopy()) && cur != &nrmCopy() && nrmCopy().type == cur->type)
        d = &nrmCopy();
      else
        d = cur == &copyImage() ? &colA() : &copyImage();
      motionBlur(cur, d, Dithered(cur, d));
      cur = d;
    }
    // 7.
    if (doDof) {
      Image* d = !doCombine && toBack ? &backBuffer : Spare(cur);
      depthOfField(cur, d, Dithered(cur, d));
      cur = d;
    }
    // 8.
    if (doCombine) {
      Image* d = &backBuffer;
      if (!toBack) {
        d = Spare(cur);
        cur->copyHw(*d, false);
      }
      combine(cur, d);
      cur = d;
    }
  }

  // 9.
  if (!cur || cur == f) return;
  D.alpha(ALPHA_NONE);
  if (finalTarget) {
    RectI rect = CurView.rect;
    cur->copyHw(*finalTarget, false, &rect, nullptr);
    return;
  }
  setRT(&backBuffer, nullptr, nullptr, nullptr, nullptr, true);
  ResetColor();
  ShaderTech* t = DitherOn() && cur->highPrecision() && MainShader.Dither ? MainShader.Dither : MainShader.DrawC;
  if (t) t->draw(cur);
}

}  // namespace OE
