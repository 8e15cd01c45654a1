// The Direct3D object and the device as a whole: adapter, caps, formats, reset,
// targets, copies between surfaces and the back buffer.
#include "gpu_fixture.h"

namespace {

// Runs without a device: everything is asked of the Direct3D object itself. The later tests rely
// on answers checked here, such as four simultaneous targets and at least four non-maskable
// quality levels.
TEST(Direct3D, AdapterModesAndCapabilities) {
  // A version that differs from D3D_SDK_VERSION must give null rather than an object that half
  // matches the caller's headers.
  EXPECT_EQ(Direct3DCreate9(31), nullptr);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DADAPTER_IDENTIFIER9 id;
  ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
  EXPECT_NE(std::string(id.Description), "");
  UINT n = d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
  ASSERT_GE(n, 1u);
  D3DDISPLAYMODE prev{}, m;
  for (UINT i = 0; i < n; i++) {
    ASSERT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &m), D3D_OK);
    EXPECT_GT(m.Width, 0u);
    // Modes must come sorted by width, then height. Equal sizes pass because two modes may differ
    // in refresh rate alone: 800x600 twice is fine, 1024x768 followed by 800x600 fails. The zeroed
    // prev lets the first mode through.
    EXPECT_TRUE(m.Width > prev.Width || (m.Width == prev.Width && m.Height >= prev.Height));
    prev = m;
  }
  // Valid indices run from 0 to n - 1, so n is the first one that must be refused.
  EXPECT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, n, &m), D3DERR_INVALIDCALL);
  D3DCAPS9 caps;
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_EQ(D3DSHADER_VERSION_MAJOR(caps.PixelShaderVersion), 3u);
  EXPECT_EQ(D3DSHADER_VERSION_MAJOR(caps.VertexShaderVersion), 3u);
  EXPECT_EQ(caps.NumSimultaneousRTs, 4u);
  EXPECT_GE(caps.MaxAnisotropy, 1u);
  // With all three bits clear, textures, cube maps and volumes may have sizes that are not powers
  // of two.
  EXPECT_EQ(caps.TextureCaps & (D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_CUBEMAP_POW2 | D3DPTEXTURECAPS_VOLUMEMAP_POW2),
            0u);
  EXPECT_TRUE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_MRTPOSTPIXELSHADERBLENDING);
  EXPECT_TRUE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_MRTINDEPENDENTBITDEPTHS);
  EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  // The switch takes no object or device, so it is global state. It is read when the caps are
  // queried, even by an object that already exists, and must be turned off again before other
  // tests run.
  D3D9GlForcePow2(true);
  d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps);
  D3D9GlForcePow2(false);
  EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_POW2);

  // One row is one CheckDeviceFormat question and its answer. The same format can appear with
  // different answers, because support depends on usage and resource type too: D3DFMT_NULL is
  // accepted as a render target but not as an ordinary texture.
  struct Check {
    DWORD usage;
    D3DRESOURCETYPE type;
    D3DFORMAT format;
    HRESULT want;
  };
  const Check checks[] = {
      {0, D3DRTYPE_TEXTURE, D3DFMT_DXT5, D3D_OK},
      {0, D3DRTYPE_VOLUMETEXTURE, D3DFMT_DXT5, D3DERR_NOTAVAILABLE},
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A16B16G16R16F, D3D_OK},
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_NULL, D3D_OK},
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_L8, D3DERR_NOTAVAILABLE},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_INTZ, D3D_OK},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24X8, D3D_OK},
      {0, D3DRTYPE_TEXTURE, D3DFMT_D24S8, D3DERR_NOTAVAILABLE},
      {0, D3DRTYPE_TEXTURE, D3DFMT_NULL, D3DERR_NOTAVAILABLE},
      {D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_TEXTURE, D3DFMT_R32F, D3D_OK},
      {D3DUSAGE_QUERY_VERTEXTEXTURE, D3DRTYPE_TEXTURE, D3DFMT_R32F, D3D_OK},
      {0, D3DRTYPE_TEXTURE, D3DFMT_R8G8B8, D3DERR_NOTAVAILABLE},
      {0, D3DRTYPE_TEXTURE, (D3DFORMAT)0, D3DERR_NOTAVAILABLE},
  };
  // The loop uses EXPECT, so one wrong row does not hide the others; the message names the format
  // and usage of the row that failed.
  for (const Check& c : checks)
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage, c.type, c.format), c.want)
        << c.format << " usage " << c.usage;
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, TRUE), D3D_OK);
  // Multisampling: the non-maskable type has one quality level per sample count.
  DWORD q = 0;
  EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, TRUE, D3DMULTISAMPLE_NONMASKABLE, &q),
            D3D_OK);
  // Quality values count from 0, so four levels make 3 a valid MultiSampleQuality. The
  // Multisampling tests below use exactly that value.
  EXPECT_GE(q, 4u);
  EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, TRUE, D3DMULTISAMPLE_4_SAMPLES, &q),
            D3D_OK);
  // A type that names its sample count has a single level, which leaves 0 as its one valid
  // quality. The earlier answer in q must be overwritten.
  EXPECT_EQ(q, 1u);
  // The arguments are those that succeeded above except for the adapter index, so the refusal
  // comes from adapter 1 alone.
  EXPECT_EQ(d3d->CheckDeviceMultiSampleType(1, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, TRUE, D3DMULTISAMPLE_NONMASKABLE, &q),
            D3DERR_NOTAVAILABLE);
  d3d->Release();
}

class Targets : public Gpu {};

TEST_F(Targets, ResetResizesTheBackBufferAndRestoresDefaults) {
  // A value other than the default is set first; otherwise the check after Reset would pass even
  // if Reset left render states alone.
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  D3DPRESENT_PARAMETERS p = Params();
  p.BackBufferWidth = 48;
  p.BackBufferHeight = 20;
  ASSERT_EQ(dev->Reset(&p), D3D_OK);
  IDirect3DSurface9* bb = nullptr;
  ASSERT_EQ(dev->GetBackBuffer(0, 0, 0, &bb), D3D_OK);
  D3DSURFACE_DESC d;
  bb->GetDesc(&d);
  EXPECT_EQ(d.Width, 48u);
  EXPECT_EQ(d.Height, 20u);
  IDirect3DSurface9* rt0 = nullptr;
  ASSERT_EQ(dev->GetRenderTarget(0, &rt0), D3D_OK);
  // The pointers are compared, not just the sizes: after Reset, slot 0 must hold the back buffer
  // surface itself. Both getters add a reference, hence the two releases.
  EXPECT_EQ(rt0, bb);
  rt0->Release();
  bb->Release();
  DWORD v;
  dev->GetRenderState(D3DRS_CULLMODE, &v);
  // Counter-clockwise culling is the Direct3D default, so the value set before Reset is gone.
  EXPECT_EQ(v, (DWORD)D3DCULL_CCW);
  D3DVIEWPORT9 vp;
  dev->GetViewport(&vp);
  // The viewport must follow the new back buffer size; a stale one would clip or misplace later
  // draws.
  EXPECT_EQ(vp.Width, 48u);
  IDirect3DSurface9* none = nullptr;
  EXPECT_EQ(dev->GetRenderTarget(1, &none), D3DERR_NOTFOUND);
  EXPECT_EQ(dev->BeginScene(), D3D_OK);
  // Scenes do not nest. The refused call must leave the first scene open, so that the EndScene
  // below still succeeds.
  EXPECT_EQ(dev->BeginScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->EndScene(), D3D_OK);
  D3DGAMMARAMP ramp, back;
  // The largest entry is 255 * 200 = 51000, which fits a WORD. Entry 10 is 2000, the value checked
  // below.
  for (int i = 0; i < 256; i++) ramp.red[i] = ramp.green[i] = ramp.blue[i] = (WORD)(i * 200);
  dev->SetGammaRamp(0, D3DSGR_CALIBRATE, &ramp);  // a display may refuse it; the device keeps it
  dev->GetGammaRamp(0, &back);
  EXPECT_EQ(back.green[10], 2000);
}

TEST_F(Targets, FourTargetsTakeTheirOwnOutputs) {
  // The formats differ in size per pixel (32 and 64 bits), which relies on the independent bit
  // depths capability checked in the first test.
  IDirect3DSurface9* rts[4] = {renderTarget(D3DFMT_A8R8G8B8), renderTarget(D3DFMT_A16B16G16R16F),
                               renderTarget(D3DFMT_R32F), renderTarget(D3DFMT_A8R8G8B8)};
  for (DWORD i = 0; i < 4; i++) ASSERT_EQ(dev->SetRenderTarget(i, rts[i]), D3D_OK);
  dev->SetDepthStencilSurface(nullptr);
  // The pixel shader writes a different constant to each output, so a swapped or shared target
  // shows at once. It ignores the vertex colour, which is why the quad is drawn with colour 0.
  shaders(kColorVS,
          "layout(location = 0) out vec4 oC0;\nlayout(location = 1) out vec4 oC1;\n"
          "layout(location = 2) out vec4 oC2;\nlayout(location = 3) out vec4 oC3;\n"
          "void main() { oC0 = vec4(1,0,0,1); oC1 = vec4(2.5,0,0,1); oC2 = vec4(-7.0); oC3 = vec4(0,0,1,1); }\n");
  colorDecl();
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev->SetRenderState(D3DRS_COLORWRITEENABLE3, D3DCOLORWRITEENABLE_RED);  // target 3 keeps its blue
  ASSERT_EQ(drawQuad(-1, 1, 1, -1, 0.5f, 0), D3D_OK);
  EXPECT_EQ(pixels(rts[0])[5], kRed);
  std::vector<uint16_t> h = raw<uint16_t>(rts[1], W * H * 4);
  // There are four halves per pixel, so index 20 is the red of pixel 5. 2.5 is 1.25 * 2^1:
  // exponent 1 + 15 = 16 gives 0x4000, fraction 0.25 * 1024 = 256 gives 0x100, together 0x4100.
  EXPECT_EQ(h[20], 0x4100u);  // 2.5 as a half
  // A float target must keep values outside 0 to 1; -7 would come back as 0 if the output were
  // clamped.
  EXPECT_EQ(raw<float>(rts[2], W * H)[5], -7.0f);
  // The shader sends (0,0,1,1), but the mask lets just red through, and that is 0. Blue and alpha
  // keep their initial 0, so the whole pixel is 0.
  EXPECT_EQ(pixels(rts[3])[5], 0u);
  // Slot 0 must hold a target, unlike the higher slots, which may be empty.
  EXPECT_EQ(dev->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
  IDirect3DTexture9* plain = nullptr;
  // Size and format would suit a target; what is lacking is D3DUSAGE_RENDERTARGET, so the refusal
  // below must come from the usage.
  dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &plain, nullptr);
  IDirect3DSurface9* level = nullptr;
  plain->GetSurfaceLevel(0, &level);
  EXPECT_EQ(dev->SetRenderTarget(1, level), D3DERR_INVALIDCALL) << "not a render target";
  level->Release();
  plain->Release();
}

TEST_F(Targets, NullColourTargetDrawsDepthOnly) {
  IDirect3DTexture9* nul = nullptr;
  ASSERT_EQ(dev->CreateTexture(16, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_NULL, D3DPOOL_DEFAULT, &nul, nullptr), D3D_OK);
  keep(nul);
  IDirect3DSurface9* s = nullptr;
  nul->GetSurfaceLevel(0, &s);
  keep(s);
  dev->SetRenderTarget(0, s);
  // The depth surface has the same 16x8 size as the colour target it is paired with.
  IDirect3DSurface9* ds = depthSurface(D3DFMT_D24X8, 16, 8);
  dev->SetDepthStencilSurface(ds);
  // Depth is cleared to the far value 1 so that the quad at 0.75 passes the depth test and
  // replaces it. No colour clear is asked for, as there are no pixels to clear.
  dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1, 0);
  colorPipeline();
  dev->SetRenderState(D3DRS_ZENABLE, TRUE);
  ASSERT_EQ(drawQuad(-1, 1, 1, -1, 0.75f, kRed), D3D_OK);
  std::vector<uint32_t> d = raw<uint32_t>(ds, 16 * 8);
  // D24X8 keeps depth in the upper 24 bits, so the shift drops the unused byte and 16777215 (2^24
  // - 1) scales it back to 0..1. Texel 20 is row 1, column 4 of the 16-wide surface.
  EXPECT_NEAR((d[20] >> 8) / 16777215.0, 0.75, 1e-5);
  D3DLOCKED_RECT lr;
  EXPECT_EQ(s->LockRect(&lr, nullptr, 0), D3DERR_INVALIDCALL) << "no pixels to lock";
}

// The device does not hold its targets: a texture released while its levels are bound
// unbinds them, and the draw that follows goes to the targets that are left.
TEST_F(Targets, ReleasedTexturesLeaveTheTargets) {
  IDirect3DTexture9 *colour = nullptr, *depth = nullptr;
  ASSERT_EQ(dev->CreateTexture(W, H, 2, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &colour, nullptr),
            D3D_OK);
  ASSERT_EQ(dev->CreateTexture(W, H, 1, D3DUSAGE_DEPTHSTENCIL, (D3DFORMAT)MAKEFOURCC('I', 'N', 'T', 'Z'),
                               D3DPOOL_DEFAULT, &depth, nullptr),
            D3D_OK);
  IDirect3DSurface9 *c = nullptr, *d = nullptr;
  colour->GetSurfaceLevel(0, &c);
  depth->GetSurfaceLevel(0, &d);
  IDirect3DSurface9* rt = renderTarget();
  ASSERT_EQ(dev->SetRenderTarget(0, rt), D3D_OK);
  ASSERT_EQ(dev->SetRenderTarget(1, c), D3D_OK);
  ASSERT_EQ(dev->SetDepthStencilSurface(d), D3D_OK);
  // The level references must go first, so that the texture's own reference is the last one. A
  // result of 0 while the level is still bound then proves that binding adds no reference.
  c->Release();
  d->Release();
  EXPECT_EQ(colour->Release(), 0u);
  EXPECT_EQ(depth->Release(), 0u);
  IDirect3DSurface9* none = nullptr;
  // Both bindings must be gone, not left pointing at freed surfaces.
  EXPECT_EQ(dev->GetRenderTarget(1, &none), D3DERR_NOTFOUND);
  EXPECT_EQ(dev->GetDepthStencilSurface(&none), D3DERR_NOTFOUND);
  IDirect3DSurface9* first = nullptr;
  ASSERT_EQ(dev->GetRenderTarget(0, &first), D3D_OK);
  // Unbinding slot 1 must leave slot 0 as it was.
  EXPECT_EQ(first, rt);
  first->Release();
  colorPipeline();
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  ASSERT_EQ(drawQuad(-1, 1, 1, -1, 0.5f, kRed), D3D_OK);
  EXPECT_EQ(pixels(rt)[5], kRed);
}

// Targets and textures get their GL storage at their first use, which may come in the middle
// of a draw (a target never drawn into, sampled): the draw still lands in its own target with
// its own state, and what was never drawn reads as cleared (colour 0, or the colour filled in).
TEST_F(Targets, StorageMadeAtFirstUseKeepsTheDrawAndReadsCleared) {
  IDirect3DTexture9* unused = nullptr;
  ASSERT_EQ(dev->CreateTexture(W, H, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &unused, nullptr),
            D3D_OK);
  keep(unused);
  IDirect3DSurface9* unusedLevel = nullptr;
  unused->GetSurfaceLevel(0, &unusedLevel);
  keep(unusedLevel);
  ASSERT_EQ(dev->ColorFill(unusedLevel, nullptr, 0), D3D_OK);  // as a renderer clears what it makes
  // Filling a whole target that has no storage yet is remembered instead of carried out, so the
  // counter stays at 0.
  EXPECT_EQ(D3D9GlGetStats(dev)->storagesMade, 0u) << "a target was made before its first use";
  IDirect3DSurface9* filled = renderTarget();
  ASSERT_EQ(dev->ColorFill(filled, nullptr, kRed), D3D_OK);
  // Reading is a first use: the storage is made here and must show the remembered red.
  EXPECT_EQ(pixels(filled)[W * H / 2], kRed);

  IDirect3DSurface9* rt = renderTarget();
  ASSERT_EQ(dev->ColorFill(rt, nullptr, kBlue), D3D_OK);
  ASSERT_EQ(dev->SetRenderTarget(0, rt), D3D_OK);
  colorPipeline();
  // The sampled texel is added to opaque green. A cleared texture contributes 0 and gives exactly
  // kGreen; leftover contents would shift the colour.
  shaders(kColorVS,
          "uniform sampler2D S0;\nin vec4 vCol;\nlayout(location = 0) out vec4 oC0;\n"
          "void main() { oC0 = texture(S0, vec2(0.5)) + vec4(0.0, 1.0, 0.0, 1.0); }\n");
  dev->SetTexture(0, unused);
  // The scissor covers the left half. If making the texture's storage mid-draw disturbed the
  // scissor state, the green would spill over the blue on the right.
  const RECT left = {0, 0, (LONG)W / 2, (LONG)H};
  dev->SetScissorRect(&left);
  dev->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
  ASSERT_EQ(drawQuad(-1, 1, 1, -1, 0.5f, kBlack), D3D_OK);
  dev->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
  dev->SetTexture(0, nullptr);
  const std::vector<uint32_t> px = pixels(rt);
  EXPECT_EQ(px[H / 2 * W + 2], kGreen) << "the sampled target was not cleared, or the draw missed its target";
  EXPECT_EQ(px[H / 2 * W + W - 3], kBlue) << "the draw lost its scissor rectangle";
  EXPECT_EQ(pixels(unusedLevel)[0], 0u);
  // One storage each for filled, rt and unused. Drawing, sampling and reading them again must not
  // make more.
  EXPECT_EQ(D3D9GlGetStats(dev)->storagesMade, 3u);
}

TEST_F(Targets, StretchRectColorFillAndTheBackBuffer) {
  IDirect3DSurface9* src = renderTarget(D3DFMT_A8R8G8B8, 8, 4);
  RECT left = {0, 0, 4, 4}, right = {4, 0, 8, 4};
  ASSERT_EQ(dev->ColorFill(src, &left, kRed), D3D_OK);
  ASSERT_EQ(dev->ColorFill(src, &right, kGreen), D3D_OK);
  std::vector<uint32_t> px = pixels(src);
  EXPECT_EQ(px[0], kRed);
  EXPECT_EQ(px[7], kGreen);
  IDirect3DSurface9* dst = renderTarget(D3DFMT_A8R8G8B8, 4, 2);
  // Halving 8x4 to 4x2 maps two source columns to one: destination columns 0 and 1 come from the
  // red columns 0 to 3, columns 2 and 3 from the green ones.
  ASSERT_EQ(dev->StretchRect(src, nullptr, dst, nullptr, D3DTEXF_POINT), D3D_OK);
  px = pixels(dst);
  EXPECT_EQ(px[0], kRed);
  EXPECT_EQ(px[1], kRed);
  EXPECT_EQ(px[2], kGreen);
  EXPECT_EQ(px[7], kGreen);
  // A rectangle into a rectangle, with linear filtering across the colour edge.
  IDirect3DSurface9* wide = renderTarget(D3DFMT_A8R8G8B8, 16, 1);
  // The band is columns 2 to 5 of row 1, two red and two green, stretched four times. Pixel 8 has
  // its centre at 2 + 8.5 / 4 = 4.125, between the red centre 3.5 and the green centre 4.5, so it
  // must mix both.
  RECT band = {2, 1, 6, 2}, into = {0, 0, 16, 1};
  ASSERT_EQ(dev->StretchRect(src, &band, wide, &into, D3DTEXF_LINEAR), D3D_OK);
  px = pixels(wide);
  EXPECT_EQ(px[0], kRed);
  EXPECT_EQ(px[15], kGreen);
  uint32_t mid = px[8];
  EXPECT_GT((mid >> 8) & 0xFF, 0u);
  EXPECT_GT((mid >> 16) & 0xFF, 0u);
  // The right edge of 9 is one past the 8-wide source. Such a rectangle is refused, not clipped.
  RECT outside = {0, 0, 9, 4};
  EXPECT_EQ(dev->StretchRect(src, &outside, dst, nullptr, D3DTEXF_POINT), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->StretchRect(src, nullptr, src, nullptr, D3DTEXF_POINT), D3DERR_INVALIDCALL);
  // The back buffer is a target like the others: copy into it, read it and present it.
  IDirect3DSurface9* bb = nullptr;
  dev->GetBackBuffer(0, 0, 0, &bb);
  keep(bb);
  ASSERT_EQ(dev->StretchRect(src, nullptr, bb, nullptr, D3DTEXF_POINT), D3D_OK);
  px = pixels(bb);
  EXPECT_EQ(px[0], kRed);
  EXPECT_EQ(px[W - 1], kGreen);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(bb->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(((uint8_t*)lr.pBits)[2], 0xFF) << "BGRA bytes: red third";
  bb->UnlockRect();
  // The pointer is fetched before Present yet shows its effect afterwards, so it must refer to the
  // live counters and not to a snapshot.
  const D3D9GlStats* s = D3D9GlGetStats(dev);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(s->presents, 1u);
  EXPECT_EQ(s->colorFills, 2u);
  // Three copies succeeded and two were refused; refused calls are not counted.
  EXPECT_EQ(s->stretchRects, 3u);
}

class Multisampling : public Gpu {
 protected:
  // A triangle whose long side runs diagonally across the target, drawn over black.
  void drawEdge() {
    colorPipeline();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1, 0);
    Vtx v[3] = {{-1, 1, 0.5f, kGreen}, {1, 0.8f, 0.5f, kGreen}, {-1, -1, 0.5f, kGreen}};
    // In a helper, a failed ASSERT returns from the helper alone; the calling test carries on and
    // fails at its own pixel checks.
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(Vtx)), D3D_OK);
  }
  // Pixels whose green is neither off nor full.
  static int between(const std::vector<uint32_t>& px) {
    int n = 0;
    // Each comparison adds 0 or 1. The margins at both ends ignore small rounding errors: a
    // half-covered pixel near 128 counts, while 3 or 250 does not.
    for (uint32_t p : px) n += ((p >> 8) & 0xFF) > 8 && ((p >> 8) & 0xFF) < 247;
    return n;
  }
  static D3DPRESENT_PARAMETERS MsParams(DWORD quality) {
    D3DPRESENT_PARAMETERS p = Params();
    p.MultiSampleType = D3DMULTISAMPLE_NONMASKABLE;
    p.MultiSampleQuality = quality;
    return p;
  }
};

TEST_F(Multisampling, BackBufferAndDepthAntialiasEdgesAndResolveWhenRead) {
  // Without multisampling the edge has only full and empty pixels.
  drawEdge();
  IDirect3DSurface9* bb = nullptr;
  dev->GetBackBuffer(0, 0, 0, &bb);
  EXPECT_EQ(between(pixels(bb)), 0);
  // Direct3D 9 requires references to the back buffer to be released before Reset.
  bb->Release();

  D3DPRESENT_PARAMETERS p = MsParams(3);
  ASSERT_EQ(dev->Reset(&p), D3D_OK);
  ASSERT_EQ(dev->GetBackBuffer(0, 0, 0, &bb), D3D_OK);
  keep(bb);
  D3DSURFACE_DESC d;
  bb->GetDesc(&d);
  EXPECT_EQ(d.MultiSampleType, D3DMULTISAMPLE_NONMASKABLE);
  EXPECT_EQ(d.MultiSampleQuality, 3u);
  IDirect3DSurface9* depth = nullptr;
  ASSERT_EQ(dev->GetDepthStencilSurface(&depth), D3D_OK);
  keep(depth);
  depth->GetDesc(&d);
  EXPECT_EQ(d.MultiSampleQuality, 3u) << "the automatic depth has the back buffer's samples";
  drawEdge();
  std::vector<uint32_t> px = pixels(bb);
  EXPECT_GE(between(px), 20) << "intermediate values along the edge";
  // One pixel well inside the triangle and one well outside it must stay pure, so the blending is
  // confined to the edges.
  EXPECT_EQ(px[2 * W + 1], kGreen);
  EXPECT_EQ(px[(H - 2) * W + W - 2], kBlack);
  // The render state turns it off.
  dev->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, FALSE);
  drawEdge();
  EXPECT_EQ(between(pixels(bb)), 0);
  dev->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
  // Multisampled surfaces are not locked nor read by GetRenderTargetData; presenting resolves.
  D3DLOCKED_RECT lr;
  EXPECT_EQ(bb->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3DERR_INVALIDCALL);
  IDirect3DSurface9* sys = nullptr;
  ASSERT_EQ(dev->CreateOffscreenPlainSurface(W, H, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &sys, nullptr), D3D_OK);
  keep(sys);
  // The system memory surface matches the back buffer in size and format, so the samples are what
  // makes the copy fail.
  EXPECT_EQ(dev->GetRenderTargetData(bb, sys), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // A level the adapter lacks is refused.
  p = MsParams(99);
  // Reset reports an invalid call for an unsupported quality, whereas the create calls in the next
  // test report it as not available.
  EXPECT_EQ(dev->Reset(&p), D3DERR_INVALIDCALL);
}

TEST_F(Multisampling, TargetsOfTheirOwnAndStretchRectResolves) {
  IDirect3DSurface9 *ms = nullptr, *msDepth = nullptr, *ms2 = nullptr;
  // Non-maskable quality 3 and the named type with 4 samples are two ways to ask for the same
  // sample count; the direct copy from ms to ms2 below depends on that.
  ASSERT_EQ(dev->CreateRenderTarget(W, H, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONMASKABLE, 3, FALSE, &ms, nullptr),
            D3D_OK);
  keep(ms);
  ASSERT_EQ(dev->CreateDepthStencilSurface(W, H, D3DFMT_D24S8, D3DMULTISAMPLE_NONMASKABLE, 3, FALSE, &msDepth,
                                           nullptr),
            D3D_OK);
  keep(msDepth);
  ASSERT_EQ(dev->CreateRenderTarget(W, H, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_4_SAMPLES, 0, FALSE, &ms2, nullptr),
            D3D_OK);
  keep(ms2);
  IDirect3DSurface9* none = nullptr;
  EXPECT_EQ(dev->CreateRenderTarget(W, H, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONMASKABLE, 99, FALSE, &none, nullptr),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(dev->CreateDepthStencilSurface(W, H, D3DFMT_D24S8, D3DMULTISAMPLE_NONMASKABLE, 99, FALSE, &none, nullptr),
            D3DERR_NOTAVAILABLE);
  dev->SetRenderTarget(0, ms);
  // Colour and depth bound together need the same samples, so the depth surface is created with
  // the same type and quality.
  dev->SetDepthStencilSurface(msDepth);
  dev->SetRenderState(D3DRS_ZENABLE, TRUE);
  // drawEdge clears colour but not depth, so the new depth surface is cleared here for the
  // triangle at 0.5 to pass.
  dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1, 0);
  drawEdge();
  // Resolved into a plain target, pixel for pixel and stretched.
  IDirect3DSurface9* plain = renderTarget();
  ASSERT_EQ(dev->StretchRect(ms, nullptr, plain, nullptr, D3DTEXF_NONE), D3D_OK);
  std::vector<uint32_t> resolved = pixels(plain);
  EXPECT_GE(between(resolved), 20);
  EXPECT_EQ(resolved, pixels(ms)) << "reading a multisampled surface resolves it the same way";
  IDirect3DSurface9* half = renderTarget(D3DFMT_A8R8G8B8, W / 2, H / 2);
  EXPECT_EQ(dev->StretchRect(ms, nullptr, half, nullptr, D3DTEXF_LINEAR), D3D_OK);
  // Index W / 2 + 1 is row 1, column 1 of the half-size target. It stems from rows and columns 2
  // and 3 of the source, which lie inside the triangle.
  EXPECT_EQ(pixels(half)[W / 2 + 1], kGreen);
  // Into a multisampled surface only from one with the same samples, pixel for pixel.
  EXPECT_EQ(dev->StretchRect(plain, nullptr, ms2, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
  RECT part = {0, 0, 16, 16};
  // The sample counts agree here, so the partial rectangle is the reason for the refusal.
  EXPECT_EQ(dev->StretchRect(ms, &part, ms2, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
  ASSERT_EQ(dev->StretchRect(ms, nullptr, ms2, nullptr, D3DTEXF_NONE), D3D_OK);
  // Equality over the whole image shows that the samples were copied as they were; a copy of
  // already resolved colours into other samples could lose the edge.
  EXPECT_EQ(pixels(ms2), resolved);
  EXPECT_GE(D3D9GlGetStats(dev)->resolves, 3u);
}

}  // namespace
