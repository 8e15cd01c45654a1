// Every colour format: lock layout, upload and sampling on the GPU, target read-back;
// depth formats, cube faces and volume slices.
#include <cmath>
#include <functional>
#include <thread>

#include "gpu_fixture.h"

namespace {

// Checks that texture, depth, cube and volume formats keep Direct3D's memory layout and give the
// right values when the GPU samples them. Tests write known bytes through locks or clears, then
// draw a quad whose shader copies texels into a float target, and compare the read-back with
// values computed on the CPU. For the colour formats, one helper makes the bytes of a texel and
// another decodes them independently of the device, with small half-float conversions under both.
// A final test creates textures on a worker thread and draws from the device thread.
uint16_t Half(float f) {  // exact for the small fractions used here
  if (f == 0) return 0;
  int e;
  float m = std::frexp(f, &e);  // f = m * 2^e, m in [0.5, 1)
  // frexp yields a mantissa in [0.5, 1) where the format wants 1.x, so the exponent drops by one
  // and the bias of 15 becomes 14. For 0.75, m is 0.75 and e is 0, giving 14 << 10 | 512 = 0x3A00.
  // The sign is not encoded, so inputs must not be negative.
  uint16_t bits = (uint16_t)((e + 14) << 10) | (uint16_t)((m * 2 - 1) * 1024);
  return bits;
}

float FromHalf(uint16_t h) {
  int e = (h >> 10) & 31, m = h & 1023;
  // A zero exponent field has no implicit leading 1, so the mantissa counts in steps of 2^-24 and
  // the bits 0x0000 decode to 0.
  if (e == 0) return std::ldexp((float)m, -24);
  // The reverse of Half: 0x3A00 has e = 14 and m = 512, so the result is 1.5 * 2^-1 = 0.75.
  return std::ldexp(1.0f + m / 1024.0f, e - 15) * ((h & 0x8000) ? -1.0f : 1.0f);
}

// Four packed floats in r, g, b, a order. fetch reads A32B32G32R32F surfaces straight into this
// type, so the order and size of its fields must match that format.
struct Rgba {
  float r, g, b, a;
};

// Reference decoding of one texel of a Direct3D format (not block formats).
Rgba Decode(D3DFORMAT f, const uint8_t* p) {
  auto u8 = [&](int i) { return p[i] / 255.0f; };
  // Copied with memcpy because p is a byte pointer that need not be aligned for wider types.
  auto u16 = [&](int i) { uint16_t v; memcpy(&v, p + 2 * i, 2); return v; };
  auto f32 = [&](int i) { float v; memcpy(&v, p + 4 * i, 4); return v; };
  auto word = [&] { uint32_t v; memcpy(&v, p, 4); return v; };  // read only by 32-bit formats
  switch (f) {
    // Direct3D names the channels from the high bits down, so in little-endian memory the bytes
    // run blue, green, red, alpha and red is byte 2.
    case D3DFMT_A8R8G8B8: return {u8(2), u8(1), u8(0), u8(3)};
    // The fourth byte is ignored and alpha reads as 1, whatever the pattern wrote there.
    case D3DFMT_X8R8G8B8: return {u8(2), u8(1), u8(0), 1};
    case D3DFMT_A8B8G8R8: return {u8(0), u8(1), u8(2), u8(3)};
    case D3DFMT_A2B10G10R10: {
      uint32_t w = word();
      // Red is in the lowest ten bits; alpha has only the top two, hence the division by 3.
      return {(w & 1023) / 1023.0f, ((w >> 10) & 1023) / 1023.0f, ((w >> 20) & 1023) / 1023.0f, (w >> 30) / 3.0f};
    }
    // Signed bytes are divided by 127, so -128 would fall slightly below -1 and is clamped.
    case D3DFMT_V8U8: return {std::max((int8_t)p[0] / 127.0f, -1.0f), std::max((int8_t)p[1] / 127.0f, -1.0f), 1, 1};
    case D3DFMT_A8: return {0, 0, 0, u8(0)};
    case D3DFMT_L8: return {u8(0), u8(0), u8(0), 1};
    case D3DFMT_A8L8: return {u8(0), u8(0), u8(0), u8(1)};
    case D3DFMT_L16: return {u16(0) / 65535.0f, u16(0) / 65535.0f, u16(0) / 65535.0f, 1};
    // Channels that the float formats do not store read as 1, not 0.
    case D3DFMT_R16F: return {FromHalf(u16(0)), 1, 1, 1};
    case D3DFMT_G16R16F: return {FromHalf(u16(0)), FromHalf(u16(1)), 1, 1};
    case D3DFMT_A16B16G16R16F: return {FromHalf(u16(0)), FromHalf(u16(1)), FromHalf(u16(2)), FromHalf(u16(3))};
    case D3DFMT_R32F: return {f32(0), 1, 1, 1};
    case D3DFMT_G32R32F: return {f32(0), f32(1), 1, 1};
    case D3DFMT_A32B32G32R32F: return {f32(0), f32(1), f32(2), f32(3)};
    // A format without a case gives -9 in each channel, far from any value sampled here, so the
    // comparison fails visibly.
    default: return {-9, -9, -9, -9};
  }
}

// Bytes of texel i of a 4x4 pattern.
void Texel(D3DFORMAT f, UINT bytes, int i, uint8_t* p) {
  // Runs from 1/32 to 16/32 over the 16 texels, fractions a half float stores exactly.
  float v = (i + 1) / 32.0f;
  switch (f) {
    case D3DFMT_R16F:
    case D3DFMT_G16R16F:
    case D3DFMT_A16B16G16R16F:
      for (UINT c = 0; c < bytes / 2; c++) {
        uint16_t h = Half(v + c / 4.0f);
        memcpy(p + 2 * c, &h, 2);
      }
      return;
    case D3DFMT_R32F:
    case D3DFMT_G32R32F:
    case D3DFMT_A32B32G32R32F:
      for (UINT c = 0; c < bytes / 4; c++) {
        // Later channels go below zero: texel 0 has 3/32 in the first and -29/32 in the second.
        // This also covers negative values in the 32-bit float formats.
        float x = v * 3 - c;
        memcpy(p + 4 * c, &x, 4);
      }
      return;
    default:
      // Wraps at 256: texel 4, byte 2 is 148 + 142 + 5 = 295, stored as 39. As 37 is odd, a given
      // byte position differs in all 16 texels, so a misplaced texel shows.
      for (UINT c = 0; c < bytes; c++) p[c] = (uint8_t)(i * 37 + c * 71 + 5);
  }
}

// A format added here needs a case in Decode, and one in Texel too if its channels are floats.
const D3DFORMAT kColorFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A8B8G8R8, D3DFMT_A2B10G10R10,
                                   D3DFMT_V8U8,     D3DFMT_A8,       D3DFMT_L8,       D3DFMT_A8L8,
                                   D3DFMT_L16,      D3DFMT_R16F,     D3DFMT_G16R16F,  D3DFMT_A16B16G16R16F,
                                   D3DFMT_R32F,     D3DFMT_G32R32F,  D3DFMT_A32B32G32R32F};

// Depth is fixed at 0.5, so the z that fetch passes to drawQuad has no effect.
const char* kFetchVS =
    "layout(location = OE_ATTR_POSITION0) in vec4 aPos;\n"
    "void main() { gl_Position = vec4(aPos.xy, 0.5, 1.0); }\n";
// texelFetch takes whole texel coordinates, so no filtering or addressing mode interferes, and
// target pixel (x, y) receives texel (x, y). PC[0].x picks the mip level.
const char* kFetch2D =
    "uniform sampler2D S0;\nlayout(location = 0) out vec4 oC0;\n"
    "void main() { oC0 = texelFetch(S0, ivec2(gl_FragCoord.xy), int(PC[0].x)); }\n";

class Formats : public Gpu {
 protected:
  // Draws a full quad whose pixel shader writes what it fetches into a 4x4 float target.
  std::vector<Rgba> fetch(IDirect3DBaseTexture9* tex, const char* ps, float level = 0, UINT w = 4, UINT h = 4) {
    IDirect3DSurface9* rt = renderTarget(D3DFMT_A32B32G32R32F, w, h);
    dev->SetRenderTarget(0, rt);
    // A depth texture under test must not stay attached while it is being sampled, and the small
    // colour target has no depth surface of its own.
    dev->SetDepthStencilSurface(nullptr);
    shaders(kFetchVS, ps);
    colorDecl();
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->SetTexture(0, tex);
    float c[4] = {level, 0, 0, 0};
    dev->SetPixelShaderConstantF(0, c, 1);
    // A fatal assertion cannot be used in a function that returns a value, so a failed draw is
    // recorded and the read-back still happens.
    EXPECT_EQ(drawQuad(-1, 1, 1, -1, 0, 0), D3D_OK);
    return raw<Rgba>(rt, w * h);
  }
};

TEST_F(Formats, LocksUseDirect3DPitchesAndKeepWhatWasWritten) {
  struct Case {
    D3DFORMAT f;
    UINT w, h, pitch0, pitch1;
  };
  // Rows carry no padding: 5 texels of 4 bytes give 20, and level 1, 2 texels wide, gives 8. Block
  // formats count blocks of 4 texels: DXT1 at 12 wide is 3 * 8 = 24, and DXT3 at 10 wide rounds up
  // to 3 blocks of 16 = 48.
  const Case cases[] = {{D3DFMT_A8R8G8B8, 5, 3, 20, 8},  {D3DFMT_L8, 5, 3, 5, 2},
                        {D3DFMT_A8L8, 5, 3, 10, 4},      {D3DFMT_A32B32G32R32F, 5, 3, 80, 32},
                        {D3DFMT_DXT1, 12, 8, 24, 16},    {D3DFMT_DXT5, 12, 8, 48, 32},
                        {D3DFMT_DXT3, 10, 10, 48, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f);
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(c.w, c.h, 0, 0, c.f, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    keep(t);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    EXPECT_EQ((UINT)lr.Pitch, c.pitch0);
    // The refused lock is given the same lr that the fill loop then writes through, so a failure
    // must leave lr as it was.
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL) << "second lock";
    UINT rows = D3D9GlRowCount(c.f, c.h);
    for (UINT i = 0; i < lr.Pitch * rows; i++) ((uint8_t*)lr.pBits)[i] = (uint8_t)(i * 7 + 1);
    ASSERT_EQ(t->UnlockRect(0), D3D_OK);
    EXPECT_EQ(t->UnlockRect(0), D3DERR_INVALIDCALL);
    // Level 1 is locked between writing and checking level 0, so the check also shows that the
    // levels do not share memory.
    ASSERT_EQ(t->LockRect(1, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ((UINT)lr.Pitch, c.pitch1);
    t->UnlockRect(1);
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    bool same = true;
    for (UINT i = 0; i < lr.Pitch * rows; i++) same &= ((uint8_t*)lr.pBits)[i] == (uint8_t)(i * 7 + 1);
    EXPECT_TRUE(same);
    t->UnlockRect(0);
    // A rectangle lock points into the level; for DXT at a block.
    const uint8_t* base = nullptr;
    // The start address is taken under an earlier lock and compared with a later one, so the level
    // has to stay at the same address between locks.
    t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), base = (const uint8_t*)lr.pBits, t->UnlockRect(0);
    bool block = c.f == D3DFMT_DXT1 || c.f == D3DFMT_DXT3 || c.f == D3DFMT_DXT5;
    // Block formats can only be addressed in whole 4x4 blocks, so their rectangle starts and ends
    // on multiples of 4.
    RECT r = block ? RECT{4, 4, 8, 8} : RECT{2, 1, 4, 3};
    ASSERT_EQ(t->LockRect(0, &lr, &r, D3DLOCK_READONLY), D3D_OK);
    // For A8R8G8B8 this is 1 row of 20 bytes plus 2 texels of 4, or 28. For DXT1 it is one row of
    // blocks, 24, plus one block of 8, or 32.
    size_t expect = D3D9GlRowCount(c.f, r.top) * c.pitch0 + D3D9GlRowPitch(c.f, r.left);
    EXPECT_EQ((size_t)((const uint8_t*)lr.pBits - base), expect);
    t->UnlockRect(0);
    // Levels count from 0, so the level count itself is the first invalid index.
    EXPECT_EQ(t->LockRect(t->GetLevelCount(), &lr, nullptr, 0), D3DERR_INVALIDCALL);
  }
}

TEST_F(Formats, EveryColourFormatSamplesAsDirect3DReadsIt) {
  for (D3DFORMAT f : kColorFormats) {
    SCOPED_TRACE(f);
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, f, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    keep(t);
    UINT bytes = D3D9GlRowPitch(f, 1);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (int i = 0; i < 16; i++) Texel(f, bytes, i, (uint8_t*)lr.pBits + (i / 4) * lr.Pitch + (i % 4) * bytes);
    // The bytes are copied while the lock is held, because pBits must not be read after
    // UnlockRect.
    std::vector<uint8_t> written((uint8_t*)lr.pBits, (uint8_t*)lr.pBits + 4 * lr.Pitch);
    t->UnlockRect(0);
    std::vector<Rgba> got = fetch(t, kFetch2D);
    // Float formats may be off by 1e-3; the others by just over half an 8-bit step, which allows
    // for rounding but not for a neighbouring value.
    float tol = bytes >= 8 || f == D3DFMT_R32F || f == D3DFMT_R16F || f == D3DFMT_G16R16F ? 1e-3f : 0.6f / 255;
    if (f == D3DFMT_A2B10G10R10) tol = 0.6f / 1023;
    for (int i = 0; i < 16; i++) {
      Rgba e = Decode(f, written.data() + (i / 4) * lr.Pitch + (i % 4) * bytes);
      EXPECT_NEAR(got[i].r, e.r, tol) << "texel " << i;
      EXPECT_NEAR(got[i].g, e.g, tol) << "texel " << i;
      EXPECT_NEAR(got[i].b, e.b, tol) << "texel " << i;
      EXPECT_NEAR(got[i].a, e.a, tol) << "texel " << i;
    }
  }
}

TEST_F(Formats, DxtBlocksDecodeOnTheGpu) {
  // One block: end colours pure red and pure blue, indexes 0..3 along each row;
  // alpha 0 / 255 stripes for DXT3 and DXT5.
  uint8_t colour[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
  struct Case {
    D3DFORMAT f;
    std::vector<uint8_t> block;
  };
  std::vector<uint8_t> dxt3(16), dxt5(16);
  for (int i = 0; i < 8; i++) dxt3[i] = 0xF0;  // odd columns alpha 15, even 0
  dxt5[0] = 255, dxt5[1] = 0;                  // index 0 -> 255, 1 -> 0; all indexes 0
  // In DXT3 and DXT5 the 8 alpha bytes come first and the colour block follows at offset 8.
  memcpy(dxt3.data() + 8, colour, 8);
  memcpy(dxt5.data() + 8, colour, 8);
  const Case cases[] = {{D3DFMT_DXT1, std::vector<uint8_t>(colour, colour + 8)}, {D3DFMT_DXT3, dxt3},
                        {D3DFMT_DXT5, dxt5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f);
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, c.f, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    keep(t);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    memcpy(lr.pBits, c.block.data(), c.block.size());
    t->UnlockRect(0);
    std::vector<Rgba> got = fetch(t, kFetch2D);
    for (int x = 0; x < 4; x++) {
      // Index 2 is two thirds red and one third blue, index 3 the reverse, so the order along the
      // row is not a steady ramp.
      float k = x == 0 ? 0 : x == 1 ? 1 : x == 2 ? 1 / 3.0f : 2 / 3.0f;  // share of colour 1
      EXPECT_NEAR(got[4 + x].r, 1 - k, 0.02) << x;
      EXPECT_NEAR(got[4 + x].b, k, 0.02) << x;
      // Only DXT3 has striped alpha. The DXT5 block uses index 0 throughout, which is 255, and
      // DXT1 is opaque in this mode.
      float a = c.f == D3DFMT_DXT3 ? (x & 1 ? 1.0f : 0.0f) : 1.0f;
      EXPECT_NEAR(got[4 + x].a, a, 0.02) << x;
    }
  }
}

TEST_F(Formats, RenderTargetsReadBackInTheirOwnLayout) {
  const D3DFORMAT targets[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A8B8G8R8, D3DFMT_A2B10G10R10,
                               D3DFMT_R16F,     D3DFMT_G16R16F,  D3DFMT_A16B16G16R16F, D3DFMT_R32F,
                               D3DFMT_G32R32F,  D3DFMT_A32B32G32R32F};
  // The four channels all differ, so any swap between them changes the result.
  const D3DCOLOR colour = 0x80402010;
  const Rgba want = {0x40 / 255.0f, 0x20 / 255.0f, 0x10 / 255.0f, 0x80 / 255.0f};
  for (D3DFORMAT f : targets) {
    SCOPED_TRACE(f);
    IDirect3DSurface9* rt = renderTarget(f, 8, 4);
    dev->SetRenderTarget(0, rt);
    dev->SetDepthStencilSurface(nullptr);
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1, 0), D3D_OK);
    IDirect3DSurface9* sys = nullptr;
    // GetRenderTargetData needs a system-memory surface with the same size and format as the
    // target.
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(8, 4, f, D3DPOOL_SYSTEMMEM, &sys, nullptr), D3D_OK);
    keep(sys);
    ASSERT_EQ(dev->GetRenderTargetData(rt, sys), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(sys->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ((UINT)lr.Pitch, D3D9GlRowPitch(f, 8));
    // Decodes the last pixel, row 3 and column 7, so a wrong pitch or a missing last row would be
    // noticed.
    Rgba got = Decode(f, (const uint8_t*)lr.pBits + 3 * lr.Pitch + 7 * D3D9GlRowPitch(f, 1));
    sys->UnlockRect();
    float tol = f == D3DFMT_A2B10G10R10 ? 0.4f : 1.0f / 255;
    EXPECT_NEAR(got.r, want.r, tol);
    // Decode fills channels the format lacks with 1, so only stored channels are compared with the
    // clear colour.
    if (f != D3DFMT_R16F && f != D3DFMT_R32F) {
      EXPECT_NEAR(got.g, want.g, tol);
    }
    bool hasB = f != D3DFMT_R16F && f != D3DFMT_R32F && f != D3DFMT_G16R16F && f != D3DFMT_G32R32F;
    if (hasB) {
      EXPECT_NEAR(got.b, want.b, tol);
    }
    if (hasB && f != D3DFMT_X8R8G8B8 && f != D3DFMT_A2B10G10R10) {
      EXPECT_NEAR(got.a, want.a, tol);
    }
  }
}

TEST_F(Formats, DepthFormatsClearReadBackAndSample) {
  struct Case {
    D3DFORMAT f;
    bool stencil;
  };
  const Case cases[] = {{D3DFMT_INTZ, true}, {D3DFMT_RAWZ, true},  {D3DFMT_DF24, false},
                        {D3DFMT_D24S8, true}, {D3DFMT_D24X8, false}, {D3DFMT_D32, false}};
  D3DCAPS9 caps;
  dev->GetDeviceCaps(&caps);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, c.f),
              D3D_OK);
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, D3DUSAGE_DEPTHSTENCIL, c.f, D3DPOOL_DEFAULT, &t, nullptr), D3D_OK);
    keep(t);
    IDirect3DSurface9* s = nullptr;
    ASSERT_EQ(t->GetSurfaceLevel(0, &s), D3D_OK);
    keep(s);
    dev->SetRenderTarget(0, renderTarget(D3DFMT_A8R8G8B8, 4, 4));
    ASSERT_EQ(dev->SetDepthStencilSurface(s), D3D_OK);
    // Stencil may be cleared only where the format has it; without the flag the 0x5A argument is
    // ignored.
    DWORD flags = D3DCLEAR_ZBUFFER | (c.stencil ? D3DCLEAR_STENCIL : 0);
    ASSERT_EQ(dev->Clear(0, nullptr, flags, 0, 0.25f, 0x5A), D3D_OK);
    std::vector<uint32_t> v = raw<uint32_t>(s, 16);
    // 0.25 * (2^24 - 1) is about 4194303.75, and two steps of slack cover the rounding.
    EXPECT_NEAR((double)(v[5] >> 8), 0.25 * 16777215, 2.0);
    if (c.stencil) {
      EXPECT_EQ(v[5] & 0xFF, 0x5Au);
    }
    dev->SetDepthStencilSurface(nullptr);
    std::vector<Rgba> got = fetch(t, kFetch2D);
    EXPECT_NEAR(got[5].r, 0.25, 1e-4);
  }
  IDirect3DTexture9* t = nullptr;
  EXPECT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_INTZ, D3DPOOL_MANAGED, &t, nullptr), D3DERR_INVALIDCALL)
      << "depth without the depth usage";
}

TEST_F(Formats, CubeFacesAndVolumeSlicesKeepTheirOwnPixels) {
  IDirect3DCubeTexture9* cube = nullptr;
  ASSERT_EQ(dev->CreateCubeTexture(4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
  keep(cube);
  EXPECT_EQ(cube->GetLevelCount(), 3u);
  for (UINT f = 0; f < 6; f++) {
    D3DLOCKED_RECT lr;
    ASSERT_EQ(cube->LockRect((D3DCUBEMAP_FACES)f, 0, &lr, nullptr, 0), D3D_OK);
    // Red encodes the face, 40 for face 0 up to 240 for face 5, and the low bits number the texel,
    // so a mix-up of either is visible. Writing 16 values in a row relies on a pitch of exactly
    // four texels.
    for (int i = 0; i < 16; i++) ((uint32_t*)lr.pBits)[i] = 0xFF000000u | (f + 1) * 40 << 16 | i;
    cube->UnlockRect((D3DCUBEMAP_FACES)f, 0);
  }
  for (UINT f = 0; f < 6; f++) {
    IDirect3DSurface9* s = nullptr;
    ASSERT_EQ(cube->GetCubeMapSurface((D3DCUBEMAP_FACES)f, 0, &s), D3D_OK);
    std::vector<uint32_t> px = pixels(s);
    s->Release();
    EXPECT_EQ(px[7], 0xFF000000u | (f + 1) * 40 << 16 | 7);
  }
  // The sampler finds face +X along +x, -Y along -y, +Z along +z.
  const char* ps =
      "uniform samplerCube S0;\nlayout(location = 0) out vec4 oC0;\n"
      "void main() { int i = int(gl_FragCoord.x);\n"
      "  vec3 d = i == 0 ? vec3(1,0,0) : i == 1 ? vec3(-1,0,0) : i == 2 ? vec3(0,1,0) : i == 3 ? vec3(0,-1,0)\n"
      "        : i == 4 ? vec3(0,0,1) : vec3(0,0,-1);\n"
      "  oC0 = textureLod(S0, d, 0.0); }\n";
  // A target of 6 by 1 pixels gives one pixel for each face; the shader turns its x into the
  // direction in the order of D3DCUBEMAP_FACES.
  std::vector<Rgba> got = fetch(cube, ps, 0, 6, 1);
  for (UINT f = 0; f < 6; f++) EXPECT_NEAR(got[f].r * 255, (f + 1) * 40, 0.6) << "face " << f;

  IDirect3DVolumeTexture9* vol = nullptr;
  ASSERT_EQ(dev->CreateVolumeTexture(4, 4, 4, 0, 0, D3DFMT_L8, D3DPOOL_MANAGED, &vol, nullptr), D3D_OK);
  keep(vol);
  D3DLOCKED_BOX lb;
  ASSERT_EQ(vol->LockBox(0, &lb, nullptr, 0), D3D_OK);
  EXPECT_EQ(lb.RowPitch, 4);
  EXPECT_EQ(lb.SlicePitch, 16);
  // Slices are filled with 50, 100, 150 and 200, and each starts SlicePitch bytes after the one
  // before.
  for (int z = 0; z < 4; z++) memset((uint8_t*)lb.pBits + z * lb.SlicePitch, 50 * (z + 1), 16);
  vol->UnlockBox(0);
  ASSERT_EQ(vol->LockBox(1, &lb, nullptr, 0), D3D_OK);
  // Level 1 is halved in all three dimensions, so a row is 2 bytes and a slice 2 * 2 = 4.
  EXPECT_EQ(lb.RowPitch, 2);
  EXPECT_EQ(lb.SlicePitch, 4);
  vol->UnlockBox(1);
  const char* ps3 =
      "uniform sampler3D S0;\nlayout(location = 0) out vec4 oC0;\n"
      "void main() { oC0 = texelFetch(S0, ivec3(0, 0, int(gl_FragCoord.x)), 0); }\n";
  got = fetch(vol, ps3, 0, 4, 1);
  for (int z = 0; z < 4; z++) EXPECT_NEAR(got[z].r * 255, 50 * (z + 1), 0.6) << "slice " << z;
}

TEST_F(Formats, TextureMadeOnAWorkerThreadIsDrawnOnTheDeviceThread) {
  IDirect3DTexture9* t = nullptr;
  IDirect3DTexture9* dropped = nullptr;
  // A failed ASSERT in the lambda leaves only the lambda, which is why t is tested again after the
  // join.
  std::thread worker([&] {
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (int i = 0; i < 16; i++) ((uint32_t*)lr.pBits)[i] = 0xFF102030u + i;
    ASSERT_EQ(t->UnlockRect(0), D3D_OK);
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_L8, D3DPOOL_MANAGED, &dropped, nullptr), D3D_OK);
    // Released on the worker before anything was drawn with it, so giving up a texture must also
    // work away from the device thread.
    dropped->Release();
    EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0), D3DERR_INVALIDCALL) << "no GPU work here";
  });
  // Joining first ensures that the worker's writes to t and its texels are complete before this
  // thread uses them.
  worker.join();
  ASSERT_NE(t, nullptr);
  keep(t);
  std::vector<Rgba> got = fetch(t, kFetch2D);
  EXPECT_NEAR(got[9].r * 255, 0x10, 0.6);
  // Texel 9 is 0xFF102030 + 9, which changes only the low byte, blue, to 0x39; adding up to 15
  // never carries into green.
  EXPECT_NEAR(got[9].b * 255, 0x30 + 9, 0.6);
  // Reference counting must also work from another thread after the texture has been used for
  // drawing.
  std::thread([&] { t->AddRef(), t->Release(); }).join();
}

}  // namespace
