// The render-state cache: every render and sampler state of the engine goes through here,
// and is sent to the device only when it differs from the value last sent.

#include <cstring>

#include "engine/app/display.h"
#include "engine/math/matrix.h"
#include "engine/math/plane.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"

namespace OE {

// The last mode other than STENCIL_NONE given to stencil(). It survives switching the test off, so
// going from mode 5 to STENCIL_NONE and back to 5 sends the enable flag alone.
UInt StencilApplied = 0;

namespace {

void Send(D3DRENDERSTATETYPE state, DWORD value) { D3DDevice->SetRenderState(state, value); }

DWORD FloatBits(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

constexpr DWORD NONE = 0;  // a state the mode does not send

struct AlphaRow {
  DWORD blend, separate, op, src, dest, opAlpha, srcAlpha, destAlpha;
};

// alpha() indexes this by mode, so the row order must match the mode values. In row 2 colour is
// src * a + dest * (1 - a), while alpha has its own factors, ZERO and INVSRCALPHA: source alpha
// 0.25 over a target alpha of 1 leaves 0.75.
const AlphaRow AlphaModes[12] = {
    {FALSE, FALSE, NONE, NONE, NONE, NONE, NONE, NONE},
    {TRUE, FALSE, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, NONE, NONE, NONE},
    {TRUE, TRUE, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, D3DBLEND_ZERO,
     D3DBLEND_INVSRCALPHA},
    {TRUE, FALSE, D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_ONE, NONE, NONE, NONE},
    {TRUE, FALSE, D3DBLENDOP_ADD, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, NONE, NONE, NONE},
    {TRUE, TRUE, D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, D3DBLEND_ZERO, D3DBLEND_ONE},
    {TRUE, TRUE, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_MAX, D3DBLEND_ONE,
     D3DBLEND_ONE},
    {TRUE, TRUE, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, D3DBLEND_BLENDFACTOR,
     D3DBLEND_INVSRCALPHA},
    {TRUE, TRUE, D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, D3DBLEND_BLENDFACTOR, D3DBLEND_ONE},
    {TRUE, TRUE, D3DBLENDOP_ADD, D3DBLEND_BLENDFACTOR, D3DBLEND_INVBLENDFACTOR, D3DBLENDOP_ADD, D3DBLEND_ZERO,
     D3DBLEND_INVBLENDFACTOR},
    {TRUE, FALSE, D3DBLENDOP_ADD, D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, NONE, NONE, NONE},
    {TRUE, FALSE, D3DBLENDOP_ADD, D3DBLEND_BLENDFACTOR, D3DBLEND_INVSRCCOLOR, NONE, NONE, NONE},
};

struct StencilRow {
  Bool states;  // the mode sends masks, functions and operations
  DWORD mask, writeMask, func, zfail, zfailCcw, pass, passCcw;
};

// stencil() indexes this by mode. Modes 5 and 6 use bit 0x20 and modes 7 to 10 the low five bits,
// so one group leaves the other's bits alone; mode 1 writes all bits. Mode 2 has a write mask of 0
// and therefore tests without changing the buffer.
const StencilRow StencilModes[11] = {
    {false, 0, 0, 0, 0, 0, 0, 0},
    {true, 0xFFFFFFFF, 0xFFFFFFFF, D3DCMP_ALWAYS, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_REPLACE,
     D3DSTENCILOP_REPLACE},
    {true, 0x80, 0, D3DCMP_EQUAL, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP},
    {false, 0, 0, 0, 0, 0, 0, 0},
    {false, 0, 0, 0, 0, 0, 0, 0},
    {true, 0x20, 0x20, D3DCMP_ALWAYS, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_REPLACE,
     D3DSTENCILOP_REPLACE},
    {true, 0x20, 0, D3DCMP_EQUAL, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP},
    {true, 0x1F, 0x1F, D3DCMP_ALWAYS, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_REPLACE,
     D3DSTENCILOP_REPLACE},
    {true, 0x1F, 0x1F, D3DCMP_EQUAL, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP},
    {true, 0x1F, 0x1F, D3DCMP_ALWAYS, D3DSTENCILOP_INCRSAT, D3DSTENCILOP_DECRSAT, D3DSTENCILOP_KEEP,
     D3DSTENCILOP_KEEP},
    {true, 0x1F, 0x1F, D3DCMP_ALWAYS, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_DECRSAT,
     D3DSTENCILOP_INCRSAT},
};

const float DepthBiases[4][2] = {{0, 0}, {0, 2.0f}, {-7e-8f, -1.0f}, {-1.4e-7f, -0.0036f}};

// The four states are not consecutive numbers in Direct3D 9, so a target index needs this table.
const D3DRENDERSTATETYPE ColWriteStates[4] = {D3DRS_COLORWRITEENABLE, D3DRS_COLORWRITEENABLE1,
                                              D3DRS_COLORWRITEENABLE2, D3DRS_COLORWRITEENABLE3};

void SendSamplers(const Display& d, Bool anisotropy, DWORD maxAnisotropy) {
  for (Int s = 15; s >= 0; s--) {
    D3DDevice->SetSamplerState(DWORD(s), D3DSAMP_MINFILTER, d.samplerMin);
    D3DDevice->SetSamplerState(DWORD(s), D3DSAMP_MAGFILTER, d.samplerMag);
    D3DDevice->SetSamplerState(DWORD(s), D3DSAMP_MIPFILTER, d.samplerMip);
    if (anisotropy) D3DDevice->SetSamplerState(DWORD(s), D3DSAMP_MAXANISOTROPY, maxAnisotropy);
    D3DDevice->SetSamplerState(DWORD(s), D3DSAMP_ADDRESSU, d.samplerAddress);
    D3DDevice->SetSamplerState(DWORD(s), D3DSAMP_ADDRESSV, d.samplerAddress);
    D3DDevice->SetSamplerState(DWORD(s), D3DSAMP_ADDRESSW, d.samplerAddress);
  }
}

}  // namespace

void Display::depth(Bool on) {
  // While locked, a request is dropped and not remembered, so unlocking does not bring it into
  // effect.
  if (depthLocked || Byte(on) == depthOn) return;
  depthOn = on;
  Send(D3DRS_ZENABLE, on ? D3DZB_TRUE : D3DZB_FALSE);
}

void Display::depthLock(Bool on) {
  // The value goes first because depth() ignores calls once the lock is set. For the same reason a
  // second depthLock() cannot change the value held by the first.
  depth(on);
  depthLocked = true;
}

void Display::depthUnlock() { depthLocked = false; }

void Display::depthWrite(Bool on) {
  if (Byte(on) == depthWriteOn) return;
  depthWriteOn = on;
  Send(D3DRS_ZWRITEENABLE, on);
}

void Display::depthFunc(UInt func) {
  if (func == depthFuncValue) return;
  depthFuncValue = func;
  Send(D3DRS_ZFUNC, func);
}

void Display::depthDefault() {
  depthWrite(true);
  depthLocked = false;
  depthFunc(D3DCMP_LESSEQUAL);
}

void Display::depthOnWriteOff(Bool lessEqual) {
  depth(true);
  depthLocked = true;
  depthWrite(false);
  depthFunc(lessEqual ? D3DCMP_LESSEQUAL : D3DCMP_GREATER);
}

void Display::stencil(Byte mode) {
  if (mode == stencilMode) return;
  stencilMode = mode;
  if (mode == STENCIL_NONE) {
    Send(D3DRS_STENCILENABLE, FALSE);
    return;
  }
  Send(D3DRS_STENCILENABLE, TRUE);
  // The device still holds this mode's settings from before the test was switched off, so enabling
  // it was enough.
  if (mode == StencilApplied) return;
  StencilApplied = mode;
  // Modes without settings of their own run the test with whatever masks and operations the device
  // already has.
  if (mode > STENCIL_COUNT_ZPASS || !StencilModes[mode].states) return;
  const StencilRow& s = StencilModes[mode];
  Send(D3DRS_STENCILMASK, s.mask);
  Send(D3DRS_STENCILWRITEMASK, s.writeMask);
  Send(D3DRS_STENCILFUNC, s.func);
  Send(D3DRS_CCW_STENCILFUNC, s.func);
  Send(D3DRS_STENCILZFAIL, s.zfail);
  Send(D3DRS_CCW_STENCILZFAIL, s.zfailCcw);
  Send(D3DRS_STENCILPASS, s.pass);
  Send(D3DRS_CCW_STENCILPASS, s.passCcw);
}

void Display::stencilRef(Byte ref) {
  if (ref == stencilRefValue) return;
  stencilRefValue = ref;
  Send(D3DRS_STENCILREF, ref);
}

void Display::wire(Bool on) {
  if (Byte(on) == wireOn) return;
  wireOn = on;
  Send(D3DRS_FILLMODE, on ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
}

void Display::cull(Bool on) {
  if (Byte(on) == cullOn) return;
  cullOn = on;
  // The renderer's table is read at the moment the flag flips; changing the table later does not
  // reach the device by itself.
  Send(D3DRS_CULLMODE, TheRenderer.cullMode[on ? 1 : 0]);
}

void Display::depthBias(Byte mode) {
  if (mode == depthBiasMode) return;
  depthBiasMode = mode;
  if (mode > BIAS_NEAR_SLOPE) return;
  Send(D3DRS_DEPTHBIAS, FloatBits(DepthBiases[mode][0]));
  Send(D3DRS_SLOPESCALEDEPTHBIAS, FloatBits(DepthBiases[mode][1]));
}

Byte Display::alpha(Byte mode) {
  // The previous mode is returned on each path, so a caller can restore it with a second alpha()
  // call.
  const Byte previous = alphaMode;
  if (mode == alphaMode) return previous;
  alphaMode = mode;
  if (mode > ALPHA_SCREEN_FACTOR) return previous;
  const AlphaRow& a = AlphaModes[mode];
  Send(D3DRS_ALPHABLENDENABLE, a.blend);
  Send(D3DRS_SEPARATEALPHABLENDENABLE, a.separate);
  if (!a.blend) return previous;
  Send(D3DRS_BLENDOP, a.op);
  Send(D3DRS_SRCBLEND, a.src);
  Send(D3DRS_DESTBLEND, a.dest);
  if (a.separate) {
    Send(D3DRS_BLENDOPALPHA, a.opAlpha);
    Send(D3DRS_SRCBLENDALPHA, a.srcAlpha);
    Send(D3DRS_DESTBLENDALPHA, a.destAlpha);
  }
  return previous;
}

void Display::blendFactor(Color c) {
  if (c.r == blendFactorColor.r && c.g == blendFactorColor.g && c.b == blendFactorColor.b &&
      c.a == blendFactorColor.a)
    return;
  blendFactorColor = c;
  Send(D3DRS_BLENDFACTOR, D3DCOLOR_ARGB(c.a, c.r, c.g, c.b));
}

void Display::colWrite(Byte mask, Byte target) {
  if (target > 3 || mask == colWriteMask[target]) return;
  colWriteMask[target] = mask;
  Send(ColWriteStates[target], mask);
}

void Display::clip(const Rect* rect) {
  if (rect) {
    const Bool same = clipOn && std::memcmp(&clipRect, rect, sizeof(Rect)) == 0;
    if (same) return;
    clipRect = *rect;
    RectI p = TheRenderer.screenToRTPixelInner(*rect);
    if (p.max.x > p.min.x && p.max.y > p.min.y) {
      if (TheRenderer.followsRenderScale) ScaleToRenderRes(p, renderScale);
    } else {
      // A rectangle that covers no pixel becomes an empty one past the target's bounds, so that
      // drawing is clipped away entirely rather than left unclipped.
      p = RectI(TheRenderer.boundW + 1, TheRenderer.boundH + 1, TheRenderer.boundW + 1, TheRenderer.boundH + 1);
    }
    RECT r{p.min.x, p.min.y, p.max.x, p.max.y};
    D3DDevice->SetScissorRect(&r);
  }
  const Byte on = rect != nullptr;
  if (on != clipOn) {
    clipOn = on;
    scissorOn = clipOn && clipAllowed;
    Send(D3DRS_SCISSORTESTENABLE, scissorOn);
  }
}

void Display::clipAllow(Bool allow) {
  if (Byte(allow) == clipAllowed) return;
  clipAllowed = allow;
  scissorOn = clipOn && clipAllowed;
  Send(D3DRS_SCISSORTESTENABLE, scissorOn);
}

void Display::clipPlane(Byte mask) { Send(D3DRS_CLIPPLANEENABLE, mask); }

void Display::clipPlane(const Plane& plane) {
  const Vec& n = plane.normal;
  // This is the plane equation. For normal (0, 1, 0) and pos (0, 2, 0) p is (0, 1, 0, -2), and the
  // point (0, 3, 0) gives 3 - 2 = 1, on the kept, positive side.
  const float p[4] = {n.x, n.y, n.z, -Dot(n, plane.pos)};
  Matrix4 m;
  // With vertex shaders Direct3D 9 tests user clip planes in clip space. A plane transforms by the
  // inverse transpose of the point matrix, which is why m is inverted and its rows are multiplied
  // by p as a column.
  ViewMatrixInv.mul(ProjMatrix, m);
  m.inverse();
  const Vec4* rows[4] = {&m.x, &m.y, &m.z, &m.w};
  float q[4];
  for (Int i = 0; i < 4; i++) q[i] = rows[i]->x * p[0] + rows[i]->y * p[1] + rows[i]->z * p[2] + rows[i]->w * p[3];
  D3DDevice->SetClipPlane(0, q);
}

void Display::vtxDecl(IDirect3DVertexDeclaration9* decl) {
  if (decl == curVtxDecl) return;
  curVtxDecl = decl;
  D3DDevice->SetVertexDeclaration(decl);
}

void Display::samplerLinearClamp() {
  samplerMin = samplerMag = samplerMip = D3DTEXF_LINEAR;
  samplerAddress = D3DTADDRESS_CLAMP;
  SendSamplers(*this, false, 0);
}

void Display::samplerDefault() {
  // texFilter 0 magnifies with point sampling, 1 is linear, and from 2 up it is also the maximum
  // anisotropy: 8 gives anisotropic minification, linear magnification and a maximum of 8.
  samplerMin = texFilter <= 1 ? D3DTEXF_LINEAR : D3DTEXF_ANISOTROPIC;
  samplerMag = texFilter == 0 ? D3DTEXF_POINT : D3DTEXF_LINEAR;
  samplerMip = texMipFilter ? D3DTEXF_LINEAR : D3DTEXF_POINT;
  samplerAddress = D3DTADDRESS_WRAP;
  SendSamplers(*this, true, texFilter < 2 ? 1 : texFilter);
}

void Display::defaultStates() {
  // Sets cached values without sending them; resetStates() has to run afterwards for the device to
  // match. Mask 15 enables all four colour channels.
  depthWriteOn = 1;
  depthFuncValue = D3DCMP_LESSEQUAL;
  alphaMode = ALPHA_BLEND;
  for (Byte& m : colWriteMask) m = 15;
  clipAllowed = 1;
}

void Display::resetStates() {
  // These states have no cached copy, so they are sent outright. Two-sided mode makes the CCW
  // states used by stencil() effective, and the fail operation is set here because StencilModes
  // has no column for it.
  Send(D3DRS_DITHERENABLE, TRUE);
  Send(D3DRS_TWOSIDEDSTENCILMODE, TRUE);
  Send(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
  Send(D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP);
  for (Int s = 3; s >= 0; s--) {
    const DWORD sampler = D3DVERTEXTEXTURESAMPLER0 + DWORD(s);
    D3DDevice->SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    D3DDevice->SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    D3DDevice->SetSamplerState(sampler, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    D3DDevice->SetSamplerState(sampler, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    D3DDevice->SetSamplerState(sampler, D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP);
  }
  samplerLinearClamp();

  // The setters skip a value equal to the cached one. Each state is therefore copied, its cached
  // value changed and the setter called with the copy, which forces a send: depthWriteOn 1 becomes
  // 0, then depthWrite(1) sends.
  const Byte depthCopy = depthOn, writeCopy = depthWriteOn, wireCopy = wireOn, cullCopy = cullOn;
  const UInt funcCopy = depthFuncValue;
  const Byte biasCopy = depthBiasMode, alphaCopy = alphaMode, stencilCopy = stencilMode,
             refCopy = stencilRefValue, clipCopy = clipOn;
  const Color factorCopy = blendFactorColor;
  const Rect rectCopy = clipRect;
  Byte masksCopy[4];
  std::memcpy(masksCopy, colWriteMask, 4);
  curVtxDecl = nullptr;

  // Under a lock depth() would return at once and leave depthOn holding the flipped value.
  if (!depthLocked) {
    depthOn = depthCopy ^ 1;
    depth(depthCopy);
  }
  depthWriteOn = writeCopy ^ 1;
  depthWrite(writeCopy);
  depthFuncValue = funcCopy ^ 1;
  depthFunc(funcCopy);
  wireOn = wireCopy ^ 1;
  wire(wireCopy);
  cullOn = cullCopy ^ 1;
  cull(cullCopy);
  depthBiasMode = biasCopy ^ 1;
  depthBias(biasCopy);
  alphaMode = alphaCopy ^ 1;
  alpha(alphaCopy);
  blendFactorColor = factorCopy;
  blendFactorColor.r ^= 1;
  blendFactor(factorCopy);
  // With clipOn 0 a held rectangle fails the equality test in clip(), so its scissor rectangle and
  // the enable state are sent again.
  clipOn = 0;
  clip(clipCopy ? &rectCopy : nullptr);
  for (Byte t = 0; t < 4; t++) {
    colWriteMask[t] = masksCopy[t] ^ 1;
    colWrite(masksCopy[t], t);
  }
  // Passing through 1 and 2 makes StencilApplied change whatever it held. If it was 1, stencil(1)
  // sends just the enable flag, stencil(2) sends its settings, and a final stencil(1) sends those
  // of mode 1 in full.
  stencilMode = STENCIL_NONE;
  stencil(1);
  stencil(2);
  stencil(stencilCopy);
  stencilRefValue = refCopy ^ 1;
  stencilRef(refCopy);
}

}  // namespace OE
