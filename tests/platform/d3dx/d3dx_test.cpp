// Image files, surface conversion, mip filtering and mesh optimisation.
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>
#include <string>

#include "platform/d3dx/d3dx9.h"
#include "tests/platform/d3d9/gpu_fixture.h"
#include "tests/support/temp_folder.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

using namespace std::string_literals;

std::vector<uint8_t> Encoded(int kind, int w, int h, const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> out;
  auto sink = [](void* ctx, void* data, int n) {
    auto* v = (std::vector<uint8_t>*)ctx;
    v->insert(v->end(), (uint8_t*)data, (uint8_t*)data + n);
  };
  if (kind == D3DXIFF_PNG) stbi_write_png_to_func(sink, &out, w, h, 4, rgba.data(), w * 4);
  if (kind == D3DXIFF_BMP) stbi_write_bmp_to_func(sink, &out, w, h, 4, rgba.data());
  if (kind == D3DXIFF_TGA) stbi_write_tga_to_func(sink, &out, w, h, 4, rgba.data());
  if (kind == D3DXIFF_JPG) stbi_write_jpg_to_func(sink, &out, w, h, 4, rgba.data(), 100);
  return out;
}

std::vector<uint8_t> Pattern(int w, int h) {
  std::vector<uint8_t> p((size_t)w * h * 4);
  for (size_t i = 0; i < p.size(); i += 4) {
    size_t k = i / 4;
    p[i] = (uint8_t)(k * 40), p[i + 1] = (uint8_t)(200 - k * 10), p[i + 2] = (uint8_t)(k * 7), p[i + 3] = 255;
  }
  return p;
}

// A DDS file: header, then the given payload.
std::vector<uint8_t> Dds(uint32_t w, uint32_t h, uint32_t depth, uint32_t mips, uint32_t caps2, uint32_t pfFlags,
                         uint32_t fourcc, uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a,
                         size_t payload) {
  std::vector<uint8_t> f(128 + payload, 0);
  auto put = [&](size_t at, uint32_t v) { memcpy(&f[at], &v, 4); };
  memcpy(f.data(), "DDS ", 4);
  put(4, 124);
  put(8, 0x1007 | (mips > 1 ? 0x20000 : 0) | (depth > 1 ? 0x800000 : 0));
  put(12, h), put(16, w), put(24, depth), put(28, mips);
  put(76, 32), put(80, pfFlags), put(84, fourcc), put(88, bits), put(92, r), put(96, g), put(100, b), put(104, a);
  put(108, 0x1000), put(112, caps2);
  for (size_t i = 128; i < f.size(); i++) f[i] = (uint8_t)(i * 13);
  return f;
}

// A BMP file with a 40-byte header: palette entries (0x00RRGGBB), then the pixel bytes.
std::vector<uint8_t> Bmp(int32_t w, int32_t h, uint16_t bits, uint32_t compression,
                         const std::vector<uint32_t>& palette, const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> f(54 + 4 * palette.size(), 0);
  auto put = [&](size_t at, uint32_t v, size_t n) { memcpy(&f[at], &v, n); };
  f[0] = 'B', f[1] = 'M';
  put(2, (uint32_t)(f.size() + pixels.size()), 4), put(10, (uint32_t)f.size(), 4);
  put(14, 40, 4), put(18, (uint32_t)w, 4), put(22, (uint32_t)h, 4), put(26, 1, 2), put(28, bits, 2);
  put(30, compression, 4), put(34, (uint32_t)pixels.size(), 4), put(46, (uint32_t)palette.size(), 4);
  for (size_t i = 0; i < palette.size(); i++) put(54 + 4 * i, palette[i], 4);
  f.insert(f.end(), pixels.begin(), pixels.end());
  return f;
}

class D3dx : public Gpu {
 protected:
  IDirect3DSurface9* surface(UINT w, UINT h, D3DFORMAT f) {
    IDirect3DSurface9* s = nullptr;
    EXPECT_EQ(dev->CreateOffscreenPlainSurface(w, h, f, D3DPOOL_SCRATCH, &s, nullptr), D3D_OK);
    return keep(s);
  }
  // Level 0 of a file loaded as an A8R8G8B8 texture, as ARGB words (empty when refused).
  std::vector<uint32_t> decoded(const std::vector<uint8_t>& file, UINT& w, UINT& h) {
    IDirect3DTexture9* t = nullptr;
    if (FAILED(D3DXCreateTextureFromFileInMemoryEx(dev, file.data(), (UINT)file.size(), D3DX_DEFAULT_NONPOW2,
                                                   D3DX_DEFAULT_NONPOW2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                   D3DX_FILTER_NONE, D3DX_DEFAULT, 0, nullptr, nullptr, &t)))
      return {};
    keep(t);
    D3DSURFACE_DESC d;
    t->GetLevelDesc(0, &d);
    w = d.Width, h = d.Height;
    std::vector<uint32_t> out(w * h);
    D3DLOCKED_RECT lr;
    t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY);
    for (UINT y = 0; y < h; y++) memcpy(&out[y * w], (uint8_t*)lr.pBits + y * lr.Pitch, w * 4);
    t->UnlockRect(0);
    return out;
  }
  void fill(IDirect3DSurface9* s, const std::vector<uint32_t>& argb) {
    D3DLOCKED_RECT lr;
    ASSERT_EQ(s->LockRect(&lr, nullptr, 0), D3D_OK);
    D3DSURFACE_DESC d;
    s->GetDesc(&d);
    for (UINT y = 0; y < d.Height; y++) memcpy((uint8_t*)lr.pBits + y * lr.Pitch, &argb[y * d.Width], d.Width * 4);
    s->UnlockRect();
  }
};

TEST_F(D3dx, ImageFilesLoadAsBgraTextures) {
  const int w = 5, h = 3;
  std::vector<uint8_t> rgba = Pattern(w, h);
  const int kinds[] = {D3DXIFF_PNG, D3DXIFF_BMP, D3DXIFF_TGA, D3DXIFF_JPG};
  for (int kind : kinds) {
    SCOPED_TRACE(kind);
    std::vector<uint8_t> file = Encoded(kind, w, h, rgba);
    D3DXIMAGE_INFO info;
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), (UINT)file.size(), &info), D3D_OK);
    EXPECT_EQ(info.Width, (UINT)w);
    EXPECT_EQ(info.Height, (UINT)h);
    EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(info.ImageFileFormat, (D3DXIMAGE_FILEFORMAT)kind);
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev, file.data(), (UINT)file.size(), D3DX_DEFAULT_NONPOW2,
                                                  D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                                  D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, 0, &info, nullptr,
                                                  &t),
              D3D_OK);
    keep(t);
    EXPECT_EQ(t->GetLevelCount(), 3u);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    int tol = kind == D3DXIFF_JPG ? 40 : 0;
    for (int i = 0; i < w * h; i++) {
      const uint8_t* p = (const uint8_t*)lr.pBits + (i / w) * lr.Pitch + (i % w) * 4;
      EXPECT_NEAR(p[0], rgba[i * 4 + 2], tol) << i;  // blue first
      EXPECT_NEAR(p[2], rgba[i * 4], tol) << i;
    }
    t->UnlockRect(0);
  }
}

// Files whose pixels are far more than their bytes still load where the format allows it: a
// uniform PNG many times smaller than its pixels, a 1-bit BMP with every row present.
TEST_F(D3dx, DenseFilesLoadWhole) {
  std::vector<uint8_t> png = Encoded(D3DXIFF_PNG, 1024, 1024, std::vector<uint8_t>(1024 * 1024 * 4, 0x80));
  ASSERT_LT(png.size() * 50, 1024u * 1024 * 4);
  std::vector<uint8_t> bmp = Bmp(64, 64, 1, 0, {0xFF0000, 0x0000FF}, std::vector<uint8_t>(64 * 8, 0xFF));
  for (const auto& [file, size] : {std::pair{png, 1024u}, std::pair{bmp, 64u}}) {
    UINT w = 0, h = 0;
    std::vector<uint32_t> px = decoded(file, w, h);
    ASSERT_EQ(px.size(), size * size);
    EXPECT_EQ(w, size);
    EXPECT_EQ(px.back(), size == 64 ? 0xFF0000FFu : 0x80808080u);
  }
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Binary PGM and PPM files: 8-bit samples as they are, other maximum values scaled to 8 bits,
// 16-bit samples (high byte first) as a 16-bit PNG's, comments in the header.
TEST_F(D3dx, PnmFilesOfEveryDepth) {
  // A 33 x 33 16-bit height map: a slope with every sample's low byte set.
  std::vector<uint8_t> pgm16 = Bytes("P5\n33 33\n65535\n");
  for (int i = 0; i < 33 * 33; i++) {
    const uint16_t v = (uint16_t)(i * 60 + 0x7F);
    pgm16.push_back(v >> 8), pgm16.push_back(v & 0xFF);
  }
  UINT w = 0, h = 0;
  std::vector<uint32_t> px = decoded(pgm16, w, h);
  ASSERT_EQ(px.size(), 33u * 33);
  EXPECT_EQ(w, 33u);
  for (int i = 0; i < 33 * 33; i++) {
    const uint32_t g = (uint32_t)((i * 60 + 0x7F) >> 8);
    ASSERT_EQ(px[i], 0xFF000000u | g << 16 | g << 8 | g) << i;
  }
  D3DXIMAGE_INFO info;
  ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(pgm16.data(), (UINT)pgm16.size(), &info), D3D_OK);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PPM);
  EXPECT_EQ(info.Height, 33u);
  struct Case {
    std::vector<uint8_t> file;
    std::vector<uint32_t> argb;
  };
  const Case cases[] = {
      {Bytes("P6 2 1 255\n\x10\x20\x30\xF0\xE0\xD0"), {0xFF102030, 0xFFF0E0D0}},
      {Bytes("P5\n# made by hand\n3 1 # width, height\n15\n\x00\x07\x0F"s), {0xFF000000, 0xFF777777, 0xFFFFFFFF}},
      {Bytes("P6 1 1 1000\n\x03\xE8\x01\xF4\x00\x00"s), {0xFFFF8000}},
      {Bytes("P5 2 1 100\n\x64\xC8"), {0xFFFFFFFF, 0xFFFFFFFF}},  // a sample above the maximum is the maximum
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file.begin(), c.file.begin() + 12));
    EXPECT_EQ(decoded(c.file, w, h), c.argb);
  }
}

TEST_F(D3dx, DdsKeepsFormatLevelsFacesAndSlices) {
  // DXT5 8x8 with 2 levels: 64 + 16 bytes.
  std::vector<uint8_t> dxt = Dds(8, 8, 0, 2, 0, 0x4, D3DFMT_DXT5, 0, 0, 0, 0, 0, 80);
  D3DXIMAGE_INFO info;
  ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(dxt.data(), (UINT)dxt.size(), &info), D3D_OK);
  EXPECT_EQ(info.Format, D3DFMT_DXT5);
  EXPECT_EQ(info.MipLevels, 2u);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DDS);
  IDirect3DTexture9* t = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev, dxt.data(), (UINT)dxt.size(), D3DX_DEFAULT_NONPOW2,
                                                D3DX_DEFAULT_NONPOW2, D3DX_FROM_FILE, 0, D3DFMT_UNKNOWN,
                                                D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, 0, nullptr, nullptr,
                                                &t),
            D3D_OK);
  keep(t);
  EXPECT_EQ(t->GetLevelCount(), 2u);
  D3DLOCKED_RECT lr;
  t->LockRect(1, &lr, nullptr, D3DLOCK_READONLY);
  EXPECT_EQ(memcmp(lr.pBits, dxt.data() + 128 + 64, 16), 0) << "level 1 copied as stored";
  t->UnlockRect(1);

  std::vector<uint8_t> cube = Dds(4, 4, 0, 1, 0xFE00, 0x20000, 0, 8, 0xFF, 0, 0, 0, 6 * 16);
  ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(cube.data(), (UINT)cube.size(), &info), D3D_OK);
  EXPECT_EQ(info.ResourceType, D3DRTYPE_CUBETEXTURE);
  EXPECT_EQ(info.Format, D3DFMT_L8);

  std::vector<uint8_t> vol = Dds(4, 2, 3, 1, 0x200000, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 4 * 2 * 3 * 4);
  ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(vol.data(), (UINT)vol.size(), &info), D3D_OK);
  EXPECT_EQ(info.ResourceType, D3DRTYPE_VOLUMETEXTURE);
  EXPECT_EQ(info.Depth, 3u);
  EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
  IDirect3DSurface9* s = surface(4, 2, D3DFMT_A8R8G8B8);
  ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(s, nullptr, nullptr, vol.data(), (UINT)vol.size(), nullptr,
                                            D3DX_FILTER_NONE, 0, nullptr),
            D3D_OK);
  s->LockRect(&lr, nullptr, D3DLOCK_READONLY);
  EXPECT_EQ(memcmp(lr.pBits, vol.data() + 128, 32), 0) << "first slice";
  s->UnlockRect();
}

// BMP files stored top row first, of every depth, load with their rows top first.
TEST_F(D3dx, TopDownBmpFilesOfEveryDepth) {
  const uint32_t A = 0xFF000000u, red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, white = 0xFFFFFF;
  struct Case {
    uint16_t bits;
    std::vector<uint32_t> palette;
    std::vector<uint8_t> rows;  // 2x2 pixels, top row first, rows padded to 4 bytes
    uint32_t want[4];
  } cases[] = {
      {1, {red, blue}, {0x40, 0, 0, 0, 0x80, 0, 0, 0}, {red, blue, blue, red}},
      {4, {red, green, blue}, {0x12, 0, 0, 0, 0x00, 0, 0, 0}, {green, blue, red, red}},
      {8, {red, green, blue}, {2, 1, 0, 0, 0, 2, 0, 0}, {blue, green, red, blue}},
      {16, {}, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F}, {red, green, blue, white}},  // 5-5-5
      {24, {}, {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0}, {red, green, blue, white}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    std::vector<uint8_t> file = Bmp(2, -2, c.bits, 0, c.palette, c.rows);
    D3DXIMAGE_INFO info;
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), (UINT)file.size(), &info), D3D_OK);
    EXPECT_EQ(info.Height, 2u);
    UINT w = 0, h = 0;
    std::vector<uint32_t> px = decoded(file, w, h);
    ASSERT_EQ(px.size(), 4u);
    for (int i = 0; i < 4; i++) EXPECT_EQ(px[i], A | c.want[i]) << "pixel " << i;
  }
}

// Run-length BMP files: runs, absolute runs (odd lengths padded to 16 bits), end of line,
// delta and end of bitmap; pixels no run reaches take palette entry 0; runs are cut at
// the end of their row and at the end of the file.
TEST_F(D3dx, RunLengthBmpFiles) {
  const std::vector<uint32_t> pal = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  const uint32_t k = 0xFF000000u, r = k | 0xFF0000, g = k | 0x00FF00, b = k | 0x0000FF;
  struct Case {
    const char* what;
    uint16_t bits;
    int32_t h;
    std::vector<uint8_t> data;
    std::vector<uint32_t> want;  // 4x3, top row first
  } cases[] = {
      // Bottom row: 2 red, absolute green, blue, green (odd: one pad byte), then delta to
      // (1, 2) and one blue; end of bitmap.
      {"rle8", 8, 3, {2, 1, 0, 3, 2, 3, 2, 0, 0, 0, 0, 2, 1, 1, 1, 3, 0, 1},
       {k, b, k, k, k, k, k, k, r, r, g, b}},
      // A run longer than the row is cut there; the file ends without end of bitmap.
      {"rle8 cut", 8, 3, {9, 2, 0, 0, 2, 3}, {k, k, k, k, b, b, k, k, g, g, g, g}},
      // RLE4: a run of alternating 1 and 2, absolute 3 3 1 (two bytes, no pad needed), end of line.
      {"rle4", 4, 2, {4, 0x12, 0, 0, 0, 3, 0x33, 0x10, 0, 1}, {b, b, r, k, r, g, r, g}},
      // Top-down, with an absolute run of 3 in two bytes.
      {"rle4 top down", 4, -1, {0, 3, 0x12, 0x30, 0, 1}, {r, g, b, k}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> file = Bmp(4, c.h, c.bits, c.bits == 8 ? 1 : 2, pal, c.data);
    D3DXIMAGE_INFO info;
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), (UINT)file.size(), &info), D3D_OK);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_BMP);
    UINT w = 0, h = 0;
    std::vector<uint32_t> px = decoded(file, w, h);
    ASSERT_EQ(w, 4u);
    ASSERT_EQ(h, (UINT)std::abs(c.h));
    EXPECT_EQ(px, c.want);
  }
  // Damaged headers: no width, a palette past the end, pixels past the end.
  std::vector<uint8_t> bad = Bmp(0, 2, 8, 1, pal, {0, 1});
  UINT w, h;
  EXPECT_TRUE(decoded(bad, w, h).empty());
  bad = Bmp(2, 2, 8, 1, pal, {});
  bad.resize(60);
  EXPECT_TRUE(decoded(bad, w, h).empty());
  bad = Bmp(2, 2, 8, 1, pal, {0, 1});
  bad[10] = 0xFF, bad[11] = 0xFF;
  EXPECT_TRUE(decoded(bad, w, h).empty());
}

// A DDS file's own levels are loaded when the texture's format differs (DXT1 asked as
// DXT5 or as 32-bit colour): level 1 here is blue, not the red its level 0 would filter to.
TEST_F(D3dx, DdsLevelsComeFromTheFileInAnyFormat) {
  std::vector<uint8_t> dds = Dds(8, 8, 0, 2, 0, 0x4, D3DFMT_DXT1, 0, 0, 0, 0, 0, 5 * 8);
  const uint8_t red[8] = {0x00, 0xF8, 0, 0, 0, 0, 0, 0}, blue[8] = {0x1F, 0x00, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 4; i++) memcpy(&dds[128 + 8 * i], red, 8);
  memcpy(&dds[128 + 32], blue, 8);
  for (D3DFORMAT f : {D3DFMT_DXT5, D3DFMT_A8R8G8B8, D3DFMT_DXT1}) {
    SCOPED_TRACE(f);
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev, dds.data(), (UINT)dds.size(), D3DX_DEFAULT_NONPOW2,
                                                  D3DX_DEFAULT_NONPOW2, D3DX_FROM_FILE, 0, f, D3DPOOL_MANAGED,
                                                  D3DX_FILTER_NONE, D3DX_DEFAULT, 0, nullptr, nullptr, &t),
              D3D_OK);
    keep(t);
    ASSERT_EQ(t->GetLevelCount(), 2u);
    IDirect3DSurface9* level = nullptr;
    t->GetSurfaceLevel(1, &level);
    IDirect3DSurface9* out = surface(4, 4, D3DFMT_A8R8G8B8);
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(out, nullptr, nullptr, level, nullptr, nullptr, D3DX_FILTER_NONE, 0), D3D_OK);
    level->Release();
    EXPECT_EQ(pixels(out)[5], 0xFF0000FFu);
  }
}

TEST_F(D3dx, DamagedAndTruncatedFilesFailCleanly) {
  std::vector<uint8_t> png = Encoded(D3DXIFF_PNG, 16, 16, Pattern(16, 16));
  std::vector<uint8_t> dds = Dds(8, 8, 0, 2, 0, 0x4, D3DFMT_DXT5, 0, 0, 0, 0, 0, 80);
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"noise", std::vector<uint8_t>(300, 0x5A)},
      {"png cut in half", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2)},
      {"png header only", std::vector<uint8_t>(png.begin(), png.begin() + 24)},
      {"dds cut", std::vector<uint8_t>(dds.begin(), dds.end() - 1)},
      {"dds header cut", std::vector<uint8_t>(dds.begin(), dds.begin() + 100)},
      {"dds huge", Dds(0x7FFFFFFF, 0x7FFFFFFF, 0, 1, 0, 0x4, D3DFMT_DXT1, 0, 0, 0, 0, 0, 64)},
      {"dds many levels", Dds(8, 8, 0, 0xFFFFFFFF, 0, 0x4, D3DFMT_DXT1, 0, 0, 0, 0, 0, 8)},
      {"dds volume too deep", Dds(4, 4, 100000, 1, 0x200000, 0x20000, 0, 8, 0xFF, 0, 0, 0, 16)},
      {"dds partial cube", Dds(4, 4, 0, 1, 0x0600, 0x20000, 0, 8, 0xFF, 0, 0, 0, 96)},
      {"dds unknown format", Dds(4, 4, 0, 1, 0, 0x4, MAKEFOURCC('D', 'X', '1', '0'), 0, 0, 0, 0, 0, 64)},
  };
  std::vector<uint8_t> badSize = dds;
  badSize[4] = 100;
  cases.push_back({"dds wrong header size", badSize});
  // A JPEG Huffman table of more than 256 symbols (16 lengths of 255 codes each) ahead of
  // the tables of a valid file: the decoder's table arrays hold 257 entries.
  std::vector<uint8_t> jpg = Encoded(D3DXIFF_JPG, 4, 4, Pattern(4, 4));
  std::vector<uint8_t> dht = {0xFF, 0xC4, (4099 >> 8) & 0xFF, 4099 & 0xFF, 0x00};
  dht.insert(dht.end(), 16, 255);
  dht.insert(dht.end(), 16 * 255, 0);
  jpg.insert(jpg.begin() + 2, dht.begin(), dht.end());
  cases.push_back({"jpeg huffman table too large", jpg});
  // The same in a table that the end of the file cuts after nine of its sixteen lengths.
  std::vector<uint8_t> cut = {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x13, 0x00};
  cut.insert(cut.end(), 9, 255);
  cases.push_back({"jpeg huffman table cut short", cut});
  // The decoder skips fill bytes FF before the start of image: the tables are checked there too.
  cases.push_back({"jpeg with a fill byte, huffman table too large", {0xFF, 0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x13, 0x00, 0xFF, 0xFF}});
  // A scan naming Huffman tables the file never defines (id 3): the decoder would read its
  // unset table memory.
  std::vector<uint8_t> undefinedTable = Encoded(D3DXIFF_JPG, 4, 4, Pattern(4, 4));
  for (size_t i = 2; i + 6 < undefinedTable.size(); i++)
    if (undefinedTable[i] == 0xFF && undefinedTable[i + 1] == 0xDA) {
      undefinedTable[i + 6] = 0x33;
      break;
    }
  cases.push_back({"jpeg scan with an undefined huffman table", undefinedTable});
  // A run-length TGA header cut at 17 bytes claiming 2576 x 4112 pixels (the decoder reads the
  // missing byte and every pixel as zeros).
  cases.push_back({"tga header cut short", {0, 0, 0x0A, 0, 0x03, 0, 0, 0, 0, 0x01, 0, 0x10, 0x10, 0x0A, 0x10, 0x10, 0x0F}});
  // TGA headers claiming more pixels than the bytes behind them hold (the decoder would fill
  // the rest with zeros): 8192 x 1544 run-length and 64 x 64 raw, 32-bit.
  std::vector<uint8_t> tga = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x20, 0x08, 0x06, 32, 8};
  tga.insert(tga.end(), 50, 0x81);
  cases.push_back({"tga run-length too short", tga});
  std::vector<uint8_t> raw = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 64, 0, 32, 8};
  raw.insert(raw.end(), 64 * 64 * 4 - 1, 0x40);
  cases.push_back({"tga raw one byte short", raw});
  // A PNG chunk claiming more bytes than the file holds: the decoder reserved the claimed
  // gigabyte on every attempt before finding the data missing.
  std::vector<uint8_t> longChunk = Encoded(D3DXIFF_PNG, 7, 5, Pattern(7, 5));
  size_t idat = std::string(longChunk.begin(), longChunk.end()).find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  longChunk[idat - 4] = 0x3F, longChunk[idat - 3] = 0, longChunk[idat - 2] = 0, longChunk[idat - 1] = 0;
  cases.push_back({"png chunk longer than the file", longChunk});
  // A PNG header of 16384 x 4096 over the compressed bytes of 16 x 16 pixels: more than
  // deflate can inflate them to.
  std::vector<uint8_t> tooBig = png;
  tooBig[16] = 0x40, tooBig[17] = 0, tooBig[22] = 0x10, tooBig[23] = 0;
  cases.push_back({"png header beyond its compressed bytes", tooBig});
  // An uncompressed 4-bit BMP of 4612 x 2562 pixels with one row of 8 bytes behind its header.
  // PGM and PPM headers: a 16-bit 8192 x 8192 header with no pixels, an 8-bit one, a number of
  // more than ten digits, pixels one byte short, maximum values out of range, no whitespace
  // before the pixels, and the plain text and bitmap kinds.
  for (const char* pnm : {"P5 8192 8192 65535\n", "P6 4096 4096 255\n", "P5 99999999999 1 255\n",
                          "P5 2 2 65535\n\x01\x02\x03\x04\x05\x06\x07", "P5 1 1 0\n\x01",
                          "P5 1 1 65536\n\x01\x01", "P5 1 1 255", "P5 1 1 255x\x01", "P5 0 1 255\n",
                          "P5 -1 1 255\n\x01", "P2 1 1 255\n7\n", "P4 8 1\n\xFF"})
    cases.push_back({pnm, Bytes(pnm)});
  cases.push_back({"bmp rows missing", Bmp(4612, 2562, 4, 0, {0xFF0000, 0x00FF00}, std::vector<uint8_t>(8, 0x12))});
  IDirect3DSurface9* s = surface(16, 16, D3DFMT_A8R8G8B8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    D3DXIMAGE_INFO info;
    const void* p = c.data.empty() ? (const void*)"" : c.data.data();
    // The header of a PNG cut after it still describes the image; loading it fails.
    if (std::string(c.what) != "png cut in half") {
      EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(p, (UINT)c.data.size(), &info), D3DXERR_INVALIDDATA);
    }
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev, p, (UINT)c.data.size(), D3DX_DEFAULT_NONPOW2,
                                                  D3DX_DEFAULT_NONPOW2, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                  D3DX_FILTER_NONE, D3DX_DEFAULT, 0, nullptr, nullptr, &t),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(D3DXLoadSurfaceFromFileInMemory(s, nullptr, nullptr, p, (UINT)c.data.size(), nullptr,
                                              D3DX_FILTER_NONE, 0, nullptr),
              D3DXERR_INVALIDDATA);
  }
  D3DXIMAGE_INFO info;
  EXPECT_EQ(D3DXGetImageInfoFromFileW(u"/nonexistent\\image.png", &info), D3DERR_NOTFOUND);
}

TEST_F(D3dx, FilesAreFoundThroughBackslashPaths) {
  const TempFolder folder;
  const std::string dir = folder.path;
  std::vector<uint8_t> png = Encoded(D3DXIFF_PNG, 3, 2, Pattern(3, 2));
  FILE* f = fopen((dir + "/pic.png").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(png.data(), 1, png.size(), f);
  fclose(f);
  std::u16string path;
  for (char c : dir + "\\pic.png") path += (char16_t)c;
  D3DXIMAGE_INFO info;
  ASSERT_EQ(D3DXGetImageInfoFromFileW(path.c_str(), &info), D3D_OK);
  EXPECT_EQ(info.Width, 3u);
  IDirect3DSurface9* s = surface(3, 2, D3DFMT_A8R8G8B8);
  EXPECT_EQ(D3DXLoadSurfaceFromFileW(s, nullptr, nullptr, path.c_str(), nullptr, D3DX_FILTER_NONE, 0, nullptr), D3D_OK);
}

TEST_F(D3dx, SurfaceCopiesConvertCompressAndResample) {
  IDirect3DSurface9* src = surface(8, 8, D3DFMT_A8R8G8B8);
  std::vector<uint32_t> px(64);
  for (int i = 0; i < 64; i++) px[i] = (i % 8) < 4 ? 0xFFFF0000 : 0x800000FF;  // left red, right half-alpha blue
  fill(src, px);
  // DXT5 and back through libsquish.
  IDirect3DSurface9* dxt = surface(8, 8, D3DFMT_DXT5);
  ASSERT_EQ(D3DXLoadSurfaceFromSurface(dxt, nullptr, nullptr, src, nullptr, nullptr, D3DX_FILTER_NONE, 0), D3D_OK);
  IDirect3DSurface9* back = surface(8, 8, D3DFMT_A8R8G8B8);
  ASSERT_EQ(D3DXLoadSurfaceFromSurface(back, nullptr, nullptr, dxt, nullptr, nullptr, D3DX_FILTER_NONE, 0), D3D_OK);
  std::vector<uint32_t> got = pixels(back);
  for (int i = 0; i < 64; i += 9)
    for (int sh = 0; sh < 32; sh += 8) EXPECT_NEAR((double)((got[i] >> sh) & 0xFF), (double)((px[i] >> sh) & 0xFF), 4);
  // Into float and luminance formats.
  IDirect3DSurface9* f4 = surface(8, 8, D3DFMT_A32B32G32R32F);
  ASSERT_EQ(D3DXLoadSurfaceFromSurface(f4, nullptr, nullptr, src, nullptr, nullptr, D3DX_FILTER_NONE, 0), D3D_OK);
  std::vector<float> fl = raw<float>(f4, 64 * 4);
  EXPECT_FLOAT_EQ(fl[7 * 4 + 2], 1.0f);
  EXPECT_NEAR(fl[7 * 4 + 3], 128 / 255.0f, 1e-6);
  // Point and linear resampling, into a rectangle.
  IDirect3DSurface9* half = surface(4, 2, D3DFMT_A8R8G8B8);
  ASSERT_EQ(D3DXLoadSurfaceFromSurface(half, nullptr, nullptr, src, nullptr, nullptr, D3DX_FILTER_POINT, 0), D3D_OK);
  got = pixels(half);
  EXPECT_EQ(got[1], 0xFFFF0000u);
  EXPECT_EQ(got[2], 0x800000FFu);
  IDirect3DSurface9* mid = surface(2, 1, D3DFMT_A8R8G8B8);
  RECT band = {2, 0, 6, 1};
  ASSERT_EQ(D3DXLoadSurfaceFromSurface(mid, nullptr, nullptr, src, nullptr, &band, D3DX_FILTER_LINEAR, 0), D3D_OK);
  got = pixels(mid);
  EXPECT_EQ(got[0], 0xFFFF0000u);
  EXPECT_EQ(got[1], 0x800000FFu);
  IDirect3DSurface9* big = surface(4, 4, D3DFMT_A8R8G8B8);
  fill(big, std::vector<uint32_t>(16, 0xFF00FF00));
  RECT corner = {2, 2, 4, 4};
  ASSERT_EQ(D3DXLoadSurfaceFromSurface(big, nullptr, &corner, src, nullptr, &band, D3DX_FILTER_NONE, 0), D3D_OK);
  got = pixels(big);
  EXPECT_EQ(got[0], 0xFF00FF00u);
  EXPECT_EQ(got[2 * 4 + 2], 0xFFFF0000u);
  EXPECT_EQ(got[2 * 4 + 3], 0xFFFF0000u);
  RECT unaligned = {1, 0, 5, 4};
  EXPECT_EQ(D3DXLoadSurfaceFromSurface(dxt, nullptr, &unaligned, src, nullptr, nullptr, D3DX_FILTER_NONE, 0),
            D3DERR_INVALIDCALL);
}

TEST_F(D3dx, FilterTextureAveragesEveryLevelFaceAndSlice) {
  IDirect3DTexture9* t = nullptr;
  ASSERT_EQ(dev->CreateTexture(4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
  keep(t);
  D3DLOCKED_RECT lr;
  t->LockRect(0, &lr, nullptr, 0);
  for (int i = 0; i < 16; i++) ((uint32_t*)lr.pBits)[i] = 0xFF000000u | (uint32_t)(i * 16) << 16;
  t->UnlockRect(0);
  ASSERT_EQ(D3DXFilterTexture(t, nullptr, 0, D3DX_DEFAULT), D3D_OK);
  t->LockRect(1, &lr, nullptr, D3DLOCK_READONLY);
  // Red of level 1 pixel (0,0): mean of 0, 16, 64, 80 = 40.
  EXPECT_EQ((((uint32_t*)lr.pBits)[0] >> 16) & 0xFF, 40u);
  EXPECT_EQ((((uint32_t*)lr.pBits)[3] >> 16) & 0xFF, 200u);
  t->UnlockRect(1);
  t->LockRect(2, &lr, nullptr, D3DLOCK_READONLY);
  EXPECT_EQ((((uint32_t*)lr.pBits)[0] >> 16) & 0xFF, 120u);
  t->UnlockRect(2);

  IDirect3DCubeTexture9* cube = nullptr;
  ASSERT_EQ(dev->CreateCubeTexture(2, 0, 0, D3DFMT_L8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
  keep(cube);
  for (UINT f = 0; f < 6; f++) {
    cube->LockRect((D3DCUBEMAP_FACES)f, 0, &lr, nullptr, 0);
    uint8_t* p = (uint8_t*)lr.pBits;
    p[0] = p[1] = (uint8_t)(f * 10), p[lr.Pitch] = p[lr.Pitch + 1] = (uint8_t)(f * 10 + 20);
    cube->UnlockRect((D3DCUBEMAP_FACES)f, 0);
  }
  ASSERT_EQ(D3DXFilterTexture(cube, nullptr, 0, D3DX_DEFAULT), D3D_OK);
  for (UINT f = 0; f < 6; f++) {
    cube->LockRect((D3DCUBEMAP_FACES)f, 1, &lr, nullptr, D3DLOCK_READONLY);
    EXPECT_EQ(((uint8_t*)lr.pBits)[0], f * 10 + 10) << "face " << f;
    cube->UnlockRect((D3DCUBEMAP_FACES)f, 1);
  }

  IDirect3DVolumeTexture9* vol = nullptr;
  ASSERT_EQ(dev->CreateVolumeTexture(2, 2, 2, 0, 0, D3DFMT_L8, D3DPOOL_MANAGED, &vol, nullptr), D3D_OK);
  keep(vol);
  D3DLOCKED_BOX lb;
  vol->LockBox(0, &lb, nullptr, 0);
  memset(lb.pBits, 10, 4);
  memset((uint8_t*)lb.pBits + lb.SlicePitch, 50, 4);
  vol->UnlockBox(0);
  ASSERT_EQ(D3DXFilterTexture(vol, nullptr, 0, D3DX_DEFAULT), D3D_OK);
  vol->LockBox(1, &lb, nullptr, D3DLOCK_READONLY);
  EXPECT_EQ(((uint8_t*)lb.pBits)[0], 30);
  vol->UnlockBox(1);

  IDirect3DTexture9* dxt = nullptr;
  ASSERT_EQ(dev->CreateTexture(8, 8, 0, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &dxt, nullptr), D3D_OK);
  keep(dxt);
  IDirect3DSurface9* top = nullptr;
  dxt->GetSurfaceLevel(0, &top);
  IDirect3DSurface9* src = surface(8, 8, D3DFMT_A8R8G8B8);
  fill(src, std::vector<uint32_t>(64, 0xFF30C060));
  D3DXLoadSurfaceFromSurface(top, nullptr, nullptr, src, nullptr, nullptr, D3DX_FILTER_NONE, 0);
  top->Release();
  ASSERT_EQ(D3DXFilterTexture(dxt, nullptr, 0, D3DX_DEFAULT), D3D_OK);
  IDirect3DSurface9* last = nullptr;
  dxt->GetSurfaceLevel(3, &last);
  IDirect3DSurface9* out = surface(1, 1, D3DFMT_A8R8G8B8);
  D3DXLoadSurfaceFromSurface(out, nullptr, nullptr, last, nullptr, nullptr, D3DX_FILTER_NONE, 0);
  last->Release();
  uint32_t c = pixels(out)[0];
  EXPECT_NEAR((double)((c >> 8) & 0xFF), 0xC0, 4);
}

TEST_F(D3dx, MeshOptimisationGroupsAttributesAndKeepsTriangles) {
  // A 3x3 grid of vertices (8 triangles) plus one unused vertex; attributes alternate.
  const D3DVERTEXELEMENT9 decl[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                    {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0}, D3DDECL_END()};
  ID3DXMesh* m = nullptr;
  ASSERT_EQ(D3DXCreateMesh(8, 10, D3DXMESH_32BIT | D3DXMESH_SYSTEMMEM, decl, dev, &m), D3D_OK);
  EXPECT_EQ(m->GetNumBytesPerVertex(), 20u);
  float* v = nullptr;
  ASSERT_EQ(m->LockVertexBuffer(0, (void**)&v), D3D_OK);
  for (int i = 0; i < 10; i++) v[i * 5] = (float)(i % 3), v[i * 5 + 1] = (float)(i / 3), v[i * 5 + 2] = 0;
  v[9 * 5 + 2] = 5;
  m->UnlockVertexBuffer();
  uint32_t* idx = nullptr;
  ASSERT_EQ(m->LockIndexBuffer(0, (void**)&idx), D3D_OK);
  int k = 0;
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 2; x++) {
      uint32_t a = y * 3 + x, b = a + 1, c = a + 3, d = a + 4;
      uint32_t tris[6] = {a, b, c, c, b, d};
      for (uint32_t t : tris) idx[k++] = t;
    }
  m->UnlockIndexBuffer();
  DWORD* attr = nullptr;
  m->LockAttributeBuffer(0, &attr);
  for (int f = 0; f < 8; f++) attr[f] = f & 1;
  m->UnlockAttributeBuffer();
  std::vector<DWORD> adj(24);
  ASSERT_EQ(m->GenerateAdjacency(3.5e-5f, adj.data()), D3D_OK);
  EXPECT_EQ(adj[0 * 3 + 1], 1u) << "face 0's edge b-c is shared with face 1";
  EXPECT_EQ(adj[0 * 3 + 0], 0xFFFFFFFFu) << "the grid's outer edge";
  auto triangles = [&] {
    std::multiset<std::vector<float>> out;
    float* vv;
    uint32_t* ii;
    m->LockVertexBuffer(D3DLOCK_READONLY, (void**)&vv);
    m->LockIndexBuffer(D3DLOCK_READONLY, (void**)&ii);
    for (DWORD f = 0; f < m->GetNumFaces(); f++) {
      std::vector<float> t;
      for (int e = 0; e < 3; e++) t.insert(t.end(), vv + ii[f * 3 + e] * 5, vv + ii[f * 3 + e] * 5 + 3);
      out.insert(t);
    }
    m->UnlockIndexBuffer();
    m->UnlockVertexBuffer();
    return out;
  };
  auto was = triangles();
  std::vector<DWORD> remap(8);
  ASSERT_EQ(m->OptimizeInplace(D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_DEVICEINDEPENDENT | D3DXMESHOPT_ATTRSORT |
                                   D3DXMESHOPT_DONOTSPLIT,
                               adj.data(), nullptr, remap.data(), nullptr),
            D3D_OK);
  EXPECT_EQ(m->GetNumVertices(), 9u) << "the unused vertex is dropped";
  EXPECT_EQ(triangles(), was);
  m->LockAttributeBuffer(0, &attr);
  for (int f = 0; f < 8; f++) {
    EXPECT_EQ(attr[f], f < 4 ? 0u : 1u);
    EXPECT_EQ(remap[f] & 1, attr[f]) << "the face remap follows the faces";
  }
  m->UnlockAttributeBuffer();
  DWORD n = 0;
  m->GetAttributeTable(nullptr, &n);
  ASSERT_EQ(n, 2u);
  D3DXATTRIBUTERANGE table[2];
  m->GetAttributeTable(table, &n);
  EXPECT_EQ(table[1].AttribId, 1u);
  EXPECT_EQ(table[1].FaceStart, 4u);
  EXPECT_EQ(table[1].FaceCount, 4u);
  EXPECT_LE(table[0].VertexStart + table[0].VertexCount, 9u);
  m->Release();
  ID3DXMesh* bad = nullptr;
  EXPECT_EQ(D3DXCreateMesh(1, 70000, 0, decl, dev, &bad), D3DERR_INVALIDCALL) << "16-bit indexes";
}

}  // namespace
