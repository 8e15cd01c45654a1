// The render-state cache on the device: values are sent only when they change, modes send
// their rows in order, and a reset sends everything again.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "engine/app/display.h"
#include "engine/app/gpu_buffer.h"
#include "engine/math/plane.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "tests/engine/app/display_fixture.h"

using namespace OE;

namespace {

using States = std::vector<std::pair<DWORD, DWORD>>;

// Render states travel as DWORDs, so float-valued ones carry the float's raw bits. A numeric cast
// would turn -0.0036f into 0, while the copy keeps every bit; 2.0f gives 0x40000000.
DWORD Bits(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

class RenderStates : public DisplayTest {
 protected:
  // The counters sit on the device beneath the watcher, so they count what was passed down to it.
  // The same device must be given to D3D9GlResetStats.
  const D3D9GlStats* stats() { return D3D9GlGetStats(watch->real); }
};

}  // namespace

// Each row calls its setter twice with one value and expects a single send. The value must differ
// from the one in force when the row runs, or the count would be 0 and not 1.
TEST_F(RenderStates, SetTwiceSentOnce) {
  struct Case {
    const char* what;
    std::function<void()> set;
    // The one state whose counter is read. A setter may send several, as alpha does, and the
    // others are not checked here.
    DWORD state;
  };
  IDirect3DVertexDeclaration9* decl = GetVtxDecl(VTX_POSITION, false);
  ASSERT_NE(decl, nullptr);
  const Rect clip(-0.5f, -0.5f, 0.5f, 0.5f);
  // The rows run in order on one display. The colour row passes mask 7 for target 2, which is why
  // its counter is that of D3DRS_COLORWRITEENABLE2. The clip row has to stay last, because the
  // scissor count is read after the loop.
  const Case cases[] = {
      {"depth", [] { D.depth(true); }, D3DRS_ZENABLE},
      {"depth writes", [] { D.depthWrite(false); }, D3DRS_ZWRITEENABLE},
      {"depth function", [] { D.depthFunc(D3DCMP_GREATER); }, D3DRS_ZFUNC},
      {"wireframe", [] { D.wire(true); }, D3DRS_FILLMODE},
      {"culling", [] { D.cull(true); }, D3DRS_CULLMODE},
      {"stencil reference", [] { D.stencilRef(3); }, D3DRS_STENCILREF},
      {"blend factor", [] { D.blendFactor(Color(1, 2, 3, 4)); }, D3DRS_BLENDFACTOR},
      {"colour writes", [] { D.colWrite(7, 2); }, D3DRS_COLORWRITEENABLE2},
      {"depth bias", [] { D.depthBias(BIAS_NEAR); }, D3DRS_DEPTHBIAS},
      {"alpha", [] { D.alpha(ALPHA_ADD); }, D3DRS_SRCBLEND},
      {"stencil", [] { D.stencil(STENCIL_SET); }, D3DRS_STENCILFUNC},
      {"clip", [&] { D.clip(&clip); }, D3DRS_SCISSORTESTENABLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Zeroed for each row, so the two calls below are counted alone. Nothing zeroes the counters
    // after the last row, which leaves the clip's scissor count for the check that follows.
    D3D9GlResetStats(watch->real);
    c.set();
    c.set();
    EXPECT_EQ(stats()->renderStateCalls[c.state], 1u);
  }
  EXPECT_EQ(stats()->scissorSets, 1u) << "the same clip rectangle is sent once";

  D3D9GlResetStats(watch->real);
  D.vtxDecl(decl);
  D.vtxDecl(decl);
  EXPECT_EQ(stats()->declarationSets, 1u);
  D.resetStates();
  // Zeroed again after the reset, so that only the declaration set below is counted. The same
  // pointer goes out once more because the reset dropped the remembered one.
  D3D9GlResetStats(watch->real);
  D.vtxDecl(decl);
  EXPECT_EQ(stats()->declarationSets, 1u) << "a reset forgets the declaration";

  // The sampler setters always send: 16 samplers, 6 or 7 states each.
  D3D9GlResetStats(watch->real);
  D.samplerLinearClamp();
  D.samplerLinearClamp();
  // Two calls over 16 samplers with 6 states each make 192 sends; a cached setter would stop at
  // 96.
  EXPECT_EQ(stats()->samplerStateTotal, 2u * 16 * 6);
  D3D9GlResetStats(watch->real);
  D.samplerDefault();
  EXPECT_EQ(stats()->samplerStateTotal, 16u * 7);
}

TEST_F(RenderStates, ResetStatesSendsEverythingInOrder) {
  // The defaults of a new display, plus a locked depth test and a clip.
  D.depthLock(true);
  const Rect clip(-0.5f, -0.5f, 0.5f, 0.5f);
  D.clip(&clip);
  // A mode other than the two the reset passes through on its way, so the last stencil block
  // below, with mask 0x1F, shows that the kept mode is applied at the end.
  D.stencil(STENCIL_TEST_LOW5);
  // Drops what the set-up calls recorded. From here the watcher holds just what resetStates sends.
  watch->forget();
  D.resetStates();

  // The comparison covers the whole sequence, so a missing, extra or swapped send fails. States
  // that repeat, such as the stencil masks, must appear once for each mode applied.
  const States want = {
      {D3DRS_DITHERENABLE, TRUE},
      {D3DRS_TWOSIDEDSTENCILMODE, TRUE},
      {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
      {D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP},
      // no depth test: it is locked
      {D3DRS_ZWRITEENABLE, TRUE},
      {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
      {D3DRS_FILLMODE, D3DFILL_SOLID},
      {D3DRS_CULLMODE, D3DCULL_NONE},
      {D3DRS_DEPTHBIAS, 0},
      {D3DRS_SLOPESCALEDEPTHBIAS, 0},
      {D3DRS_ALPHABLENDENABLE, TRUE},
      {D3DRS_SEPARATEALPHABLENDENABLE, FALSE},
      {D3DRS_BLENDOP, D3DBLENDOP_ADD},
      {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
      {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
      {D3DRS_BLENDFACTOR, 0},
      {D3DRS_SCISSORTESTENABLE, TRUE},
      {D3DRS_COLORWRITEENABLE, 15},
      {D3DRS_COLORWRITEENABLE1, 15},
      {D3DRS_COLORWRITEENABLE2, 15},
      {D3DRS_COLORWRITEENABLE3, 15},
      // stencil 1, 2, then the kept mode
      {D3DRS_STENCILENABLE, TRUE},
      {D3DRS_STENCILMASK, 0xFFFFFFFF},
      {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF},
      {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
      {D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS},
      {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
      {D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP},
      {D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE},
      {D3DRS_CCW_STENCILPASS, D3DSTENCILOP_REPLACE},
      {D3DRS_STENCILENABLE, TRUE},
      {D3DRS_STENCILMASK, 0x80},
      {D3DRS_STENCILWRITEMASK, 0},
      {D3DRS_STENCILFUNC, D3DCMP_EQUAL},
      {D3DRS_CCW_STENCILFUNC, D3DCMP_EQUAL},
      {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
      {D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP},
      {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
      {D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP},
      {D3DRS_STENCILENABLE, TRUE},
      {D3DRS_STENCILMASK, 0x1F},
      {D3DRS_STENCILWRITEMASK, 0x1F},
      {D3DRS_STENCILFUNC, D3DCMP_EQUAL},
      {D3DRS_CCW_STENCILFUNC, D3DCMP_EQUAL},
      {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
      {D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP},
      {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
      {D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP},
      {D3DRS_STENCILREF, 0},
  };
  EXPECT_EQ(watch->states, want);
  // The clip set before the reset is kept and its rectangle goes out again, once.
  EXPECT_EQ(watch->scissors.size(), 1u);

  // Vertex-texture samplers 3 to 0 (5 states each), then the 16 pixel samplers from 15 down.
  ASSERT_EQ(watch->samplers.size(), 4u * 5 + 16 * 6);
  // The watcher records a sampler index for each state sent. Entries 0 to 19 are the
  // vertex-texture samplers, and the pixel samplers fill 20 to 115, 96 entries.
  EXPECT_EQ(watch->samplers[0], D3DVERTEXTEXTURESAMPLER3);
  EXPECT_EQ(watch->samplers[19], D3DVERTEXTEXTURESAMPLER0);
  EXPECT_EQ(watch->samplers[20], 15u);
  EXPECT_EQ(watch->samplers.back(), 0u);
  DWORD v = 0;
  watch->GetSamplerState(0, D3DSAMP_ADDRESSU, &v);
  EXPECT_EQ(v, DWORD(D3DTADDRESS_CLAMP));
}

// Checks the exact list of states behind a mode, in order. A mode number past the table sends
// nothing, yet it is still stored as the current mode.
TEST_F(RenderStates, ModesSendTheirRows) {
  struct Case {
    Byte mode;
    States sent;
  };
  const Case alphas[] = {
      {ALPHA_NONE, {{D3DRS_ALPHABLENDENABLE, FALSE}, {D3DRS_SEPARATEALPHABLENDENABLE, FALSE}}},
      {ALPHA_BLEND_MAX,
       {{D3DRS_ALPHABLENDENABLE, TRUE},
        {D3DRS_SEPARATEALPHABLENDENABLE, TRUE},
        {D3DRS_BLENDOP, D3DBLENDOP_ADD},
        {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
        {D3DRS_BLENDOPALPHA, D3DBLENDOP_MAX},
        {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
        {D3DRS_DESTBLENDALPHA, D3DBLEND_ONE}}},
      {ALPHA_SCREEN_FACTOR,
       {{D3DRS_ALPHABLENDENABLE, TRUE},
        {D3DRS_SEPARATEALPHABLENDENABLE, FALSE},
        {D3DRS_BLENDOP, D3DBLENDOP_ADD},
        {D3DRS_SRCBLEND, D3DBLEND_BLENDFACTOR},
        {D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR}}},
      {12, {}},
  };
  // alpha returns the mode it replaces, so the expected value is carried from row to row, starting
  // with the one the display has now.
  Byte previous = D.alphaMode;
  for (const Case& c : alphas) {
    SCOPED_TRACE(int(c.mode));
    watch->forget();
    EXPECT_EQ(D.alpha(c.mode), previous);
    EXPECT_EQ(watch->states, c.sent);
    // Here the replaced mode is the one just set. After the row for 12 this shows that a number
    // without a row is remembered too.
    EXPECT_EQ(D.alpha(c.mode), c.mode) << "the current mode: nothing sent";
    previous = c.mode;
  }

  // Both bias states are floats and are compared by their bits. Mode 5 has no row: it sends
  // nothing on the first call or the repeat, but depthBiasMode still becomes 5.
  const Case biases[] = {
      {BIAS_SHADOW, {{D3DRS_DEPTHBIAS, Bits(0)}, {D3DRS_SLOPESCALEDEPTHBIAS, Bits(2.0f)}}},
      {BIAS_NEAR_SLOPE, {{D3DRS_DEPTHBIAS, Bits(-1.4e-7f)}, {D3DRS_SLOPESCALEDEPTHBIAS, Bits(-0.0036f)}}},
      {5, {}},
      {5, {}},
  };
  for (const Case& c : biases) {
    watch->forget();
    D.depthBias(c.mode);
    EXPECT_EQ(watch->states, c.sent);
    EXPECT_EQ(D.depthBiasMode, c.mode);
  }

  // Counting in the stencil: increments and decrements by face.
  watch->forget();
  D.stencil(STENCIL_COUNT_ZFAIL);
  // An applied stencil mode sends nine states: enable, two masks, two functions, two depth-fail
  // and two pass operations. That puts the depth-fail pair at 5 and 6, and the size must hold
  // before they are indexed.
  ASSERT_EQ(watch->states.size(), 9u);
  EXPECT_EQ(watch->states[5], (std::pair<DWORD, DWORD>(D3DRS_STENCILZFAIL, D3DSTENCILOP_INCRSAT)));
  EXPECT_EQ(watch->states[6], (std::pair<DWORD, DWORD>(D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_DECRSAT)));
}

// The display keeps the last mode whose rows were sent apart from the current one. Turning the
// stencil off sends the enable flag alone, and the masks and functions stay on the device, so
// going back to the same mode needs just the flag.
TEST_F(RenderStates, StencilRemembersTheModeLastApplied) {
  D.stencil(STENCIL_TEST_LOW5);
  watch->forget();
  D.stencil(STENCIL_NONE);
  D.stencil(STENCIL_TEST_LOW5);
  EXPECT_EQ(watch->states, (States{{D3DRS_STENCILENABLE, FALSE}, {D3DRS_STENCILENABLE, TRUE}}));

  watch->forget();
  // This mode enables the stencil without rows of its own, so it works with whatever the last
  // applied mode left on the device.
  D.stencil(STENCIL_ON_3);
  EXPECT_EQ(watch->states, (States{{D3DRS_STENCILENABLE, TRUE}}));
  DWORD v = 0;
  watch->GetRenderState(D3DRS_STENCILMASK, &v);
  EXPECT_EQ(v, 0x1Fu) << "mode 8's masks stay in force";
  watch->GetRenderState(D3DRS_STENCILFUNC, &v);
  EXPECT_EQ(v, DWORD(D3DCMP_EQUAL));

  watch->forget();
  D.stencil(11);
  EXPECT_EQ(watch->states, (States{{D3DRS_STENCILENABLE, TRUE}})) << "beyond the table: the enable flag only";
}

TEST_F(RenderStates, DepthLocking) {
  // Locks the depth test in the off state. Until the unlock, depth(true) neither sends anything
  // nor changes depthOn.
  D.depthLock(false);
  watch->forget();
  D.depth(true);
  EXPECT_TRUE(watch->states.empty());
  EXPECT_EQ(D.depthOn, 0);
  D.depthUnlock();
  D.depth(true);
  EXPECT_EQ(watch->states, (States{{D3DRS_ZENABLE, D3DZB_TRUE}}));

  // Switched off first, so that depthOn being 1 afterwards can come only from depthOnWriteOff.
  // That call also takes the lock, stops depth writes and, given false, compares with
  // D3DCMP_GREATER.
  D.depth(false);
  D.depthOnWriteOff(false);
  EXPECT_EQ(D.depthOn, 1);
  EXPECT_EQ(D.depthLocked, 1);
  EXPECT_EQ(D.depthWriteOn, 0);
  EXPECT_EQ(D.depthFuncValue, UInt(D3DCMP_GREATER));
  D.depthDefault();
  EXPECT_EQ(D.depthLocked, 0);
  EXPECT_EQ(D.depthWriteOn, 1);
  EXPECT_EQ(D.depthFuncValue, UInt(D3DCMP_LESSEQUAL));
  EXPECT_EQ(D.depthOn, 1) << "the depth test itself stays";

  watch->forget();
  // Targets are numbered 0 to 3, and index 4 is ignored.
  D.colWrite(3, 4);
  EXPECT_TRUE(watch->states.empty()) << "no fifth target";
}

TEST_F(RenderStates, ClipRectanglesAndTheScissor) {
  // Screen units of a 320 x 240 back buffer: w = 4/3, h = 1.
  const Rect inside(-D.w, 0, 0, D.h);  // the top-left quarter
  watch->forget();
  D.clip(nullptr);
  EXPECT_TRUE(watch->states.empty()) << "no clip to remove";

  D.clip(&inside);
  ASSERT_EQ(watch->scissors.size(), 1u);
  EXPECT_EQ(watch->scissors[0].left, 0);
  EXPECT_EQ(watch->scissors[0].top, 0);
  EXPECT_EQ(watch->scissors[0].right, 160);
  EXPECT_EQ(watch->scissors[0].bottom, 120);
  EXPECT_EQ(watch->states, (States{{D3DRS_SCISSORTESTENABLE, TRUE}}));

  // A rectangle that holds no whole pixel: nothing passes.
  const Rect sliver(0.001f, 0.001f, 0.002f, 0.002f);
  // In pixels the sliver runs from about 160.12 to 160.24 across. The scissor is put outside the
  // 320 x 240 target, from 321 on, so that the test stays on and rejects every pixel.
  D.clip(&sliver);
  EXPECT_EQ(watch->scissors.back().left, 321);
  EXPECT_EQ(watch->scissors.back().bottom, 241);

  // Disallowed clipping keeps the rectangle; allowing it again sends no new one.
  watch->forget();
  // Permission is kept apart from the clip itself: clipOn stays 1 and only the scissor test is
  // switched. The rectangle is still on the device when permission returns.
  D.clipAllow(false);
  EXPECT_EQ(D.clipOn, 1);
  D.clipAllow(true);
  EXPECT_EQ(watch->states, (States{{D3DRS_SCISSORTESTENABLE, FALSE}, {D3DRS_SCISSORTESTENABLE, TRUE}}));
  EXPECT_TRUE(watch->scissors.empty());

  D.clip(nullptr);
  EXPECT_EQ(watch->states.back(), (std::pair<DWORD, DWORD>(D3DRS_SCISSORTESTENABLE, FALSE)));

  // A target of its own allows no scissor clip.
  TheRenderer.setRT(&TheRenderer.col[0], nullptr, nullptr, nullptr, nullptr, false);
  EXPECT_EQ(D.clipAllowed, 0);
  // Going back to the back buffer gives the permission back, with no call to clipAllow.
  TheRenderer.backBufferSet();
  EXPECT_EQ(D.clipAllowed, 1);
}

TEST_F(RenderStates, SamplerDefaultsFollowTheFilteringLevel) {
  struct Case {
    Byte level;
    Bool mip;
    DWORD min, mag, mip_, aniso;
  };
  const Case cases[] = {
      {0, true, D3DTEXF_LINEAR, D3DTEXF_POINT, D3DTEXF_LINEAR, 1},
      {1, false, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_POINT, 1},
      {8, true, D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR, D3DTEXF_LINEAR, 8},
  };
  for (const Case& c : cases) {
    // The fields are set directly and take effect at the next samplerDefault. Levels 0 and 1
    // differ in the magnification filter; 8 turns on anisotropic minification with 8 as its limit,
    // while the others keep 1.
    D.texFilter = c.level;
    D.texMipFilter = c.mip;
    D.samplerDefault();
    // The first and last of the 16 pixel samplers stand for the whole range.
    for (DWORD s : {0u, 15u}) {
      DWORD v = 0;
      watch->GetSamplerState(s, D3DSAMP_MINFILTER, &v);
      EXPECT_EQ(v, c.min);
      watch->GetSamplerState(s, D3DSAMP_MAGFILTER, &v);
      EXPECT_EQ(v, c.mag);
      watch->GetSamplerState(s, D3DSAMP_MIPFILTER, &v);
      EXPECT_EQ(v, c.mip_);
      watch->GetSamplerState(s, D3DSAMP_MAXANISOTROPY, &v);
      EXPECT_EQ(v, c.aniso);
      watch->GetSamplerState(s, D3DSAMP_ADDRESSW, &v);
      EXPECT_EQ(v, DWORD(D3DTADDRESS_WRAP));
    }
  }
}

TEST_F(RenderStates, ClipPlaneInClipSpace) {
  // View: identity; projection: scale x by 2. The plane x = 1 (normal +x) becomes
  // 0.5 x' - 1 = 0 in clip space.
  ViewMatrixInv.identity();
  ProjMatrix = Matrix4(ViewMatrixInv);
  // With x' = 2x the plane x - 1 = 0 becomes 0.5 x' - 1 = 0: planes go through the inverse of the
  // matrix that moves points. The point x = 1 lands on x' = 2, and 0.5 * 2 - 1 is 0.
  ProjMatrix.x.x = 2;
  D.clipPlane(Plane(Vec(1, 0, 0), Vec(1, 0, 0)));
  float q[4] = {};
  watch->GetClipPlane(0, q);
  EXPECT_FLOAT_EQ(q[0], 0.5f);
  EXPECT_FLOAT_EQ(q[1], 0);
  EXPECT_FLOAT_EQ(q[2], 0);
  EXPECT_FLOAT_EQ(q[3], -1);
  watch->forget();
  // The cast picks the overload that takes the enable bits and not a Plane. The same value twice
  // is sent twice, unlike the cached states above.
  D.clipPlane(Byte(1));
  D.clipPlane(Byte(1));
  EXPECT_EQ(watch->count(D3DRS_CLIPPLANEENABLE), 2) << "not cached";
}
