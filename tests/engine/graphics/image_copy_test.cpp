#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "device_fixture.h"
#include "engine/app/display.h"
#include "engine/app/draw_batch.h"
#include "engine/core/pak.h"
#include "engine/graphics/shader_main.h"
#include "engine/render/renderer.h"
#include "engine/graphics/image.h"
#include "engine/math/scalar.h"
#include "platform/d3dx/d3dx9.h"

using namespace OE;

namespace {

// A software image whose pixel (x, y) has red 8x, green 32y, blue x + y, alpha 255 - x.
void MakeGrid(Image& img, Int w, Int h, ImageType type = IMAGE_R8G8B8A8) {
  img.createSoft(w, h, type);
  for (Int y = 0; y < h; y++)
    for (Int x = 0; x < w; x++) img.setColor(x, y, Color(Byte(8 * x), Byte(32 * y), Byte(x + y), Byte(255 - x)));
}

// Smooth colours and alpha over a w by h software image.
void MakeGradient(Image& img, Int w, Int h) {
  img.createSoft(w, h, IMAGE_B8G8R8A8);
  for (Int y = 0; y < h; y++)
    for (Int x = 0; x < w; x++)
      img.setColor(x, y, Color(Byte(x * 255 / (w - 1)), Byte(y * 255 / (h - 1)), Byte((x + y) * 127 / (w - 1)),
                               Byte(255 - y * 200 / (h - 1))));
}

Int MaxChannelError(Color a, Color b) {
  Int e = std::abs(a.r - b.r);
  e = Max(e, std::abs(a.g - b.g));
  e = Max(e, std::abs(a.b - b.b));
  return Max(e, std::abs(a.a - b.a));
}

// Reads level 0 (face 0) through a lock.
Color PixelOf(Image& img, Int x, Int y) {
  if (!img.lock(LOCK_READ)) return Color(1, 2, 3, 4);
  Color c = img.color(x, y);
  img.unlock();
  return c;
}

}  // namespace

using ImageCopy = DeviceTest;

TEST_F(ImageCopy, ResampleSamplePositions) {
  // Halving with nearest samples the odd columns and rows (2x + 0.5 rounds away from zero),
  // in both the colour path and the one-channel path.
  for (ImageType type : {IMAGE_R8G8B8A8, IMAGE_L8}) {
    Image src, half;
    MakeGrid(src, 4, 4, type);
    ASSERT_TRUE(src.copy(half, 2, 2, ImageType(-1), ImageMode(-1), -1, 0));
    EXPECT_EQ(half.w, 2);
    for (Int y = 0; y < 2; y++)
      for (Int x = 0; x < 2; x++) EXPECT_EQ(half.pixel(x, y), src.pixel(2 * x + 1, 2 * y + 1)) << type;
  }

  // Bilinear halving averages each 2x2 block: the sample lies at its centre.
  Image src, half;
  MakeGrid(src, 4, 4);
  ASSERT_TRUE(src.copy(half, 2, 2, ImageType(-1), ImageMode(-1), -1, 1));
  for (Int y = 0; y < 2; y++)
    for (Int x = 0; x < 2; x++) {
      Color c = half.color(x, y);
      EXPECT_EQ(c.r, 16 * x + 4);
      EXPECT_EQ(c.g, 64 * y + 16);
      EXPECT_NEAR(c.a, 254.5 - 2 * x, 0.5);
    }

  // Doubling with nearest repeats every pixel twice (samples at x / 2 - 0.25).
  Image doubled;
  ASSERT_TRUE(src.copy(doubled, 8, 8, ImageType(-1), ImageMode(-1), -1, 0));
  for (Int x = 0; x < 8; x++) EXPECT_EQ(doubled.color(x, 5).r, 8 * (x / 2)) << x;

  // A ramp sampled between its pixels: bilinear and bicubic both give the ramp.
  Image ramp;
  ramp.createSoft(8, 1, IMAGE_F32);
  for (Int x = 0; x < 8; x++) ramp.setPixelF(x, 0, float(x));
  for (Int filter : {1, 2}) {
    Image up;
    ASSERT_TRUE(ramp.copy(up, 16, 1, ImageType(-1), ImageMode(-1), -1, filter));
    for (Int x = 3; x < 13; x++) EXPECT_NEAR(up.pixelF(x, 0), x * 0.5f - 0.25f, 1e-4f) << filter << " " << x;
  }
}

TEST_F(ImageCopy, TypesModesAndMips) {
  Image src, dest;
  MakeGrid(src, 16, 8);

  // A type without a Direct3D format becomes B8G8R8A8 on the card.
  ASSERT_TRUE(src.copy(dest, -1, -1, IMAGE_I24, IMAGE_MODE_TEXTURE, 1, 1));
  EXPECT_EQ(dest.type, IMAGE_B8G8R8A8);
  EXPECT_EQ(dest.mode, IMAGE_MODE_TEXTURE);
  Color c = PixelOf(dest, 3, 2);
  EXPECT_EQ(c.r, 24);
  EXPECT_EQ(c.g, 64);
  EXPECT_EQ(c.a, 252);

  // Type 0 means B8G8R8A8; mips 0 a full chain; a new size with mips -1 a full chain too.
  ASSERT_TRUE(src.copy(dest, -1, -1, IMAGE_NONE, IMAGE_MODE_TEXTURE, 0, 1));
  EXPECT_EQ(dest.type, IMAGE_B8G8R8A8);
  EXPECT_EQ(dest.mips, 5);
  Image smaller;
  ASSERT_TRUE(dest.copy(smaller, 8, 4, ImageType(-1), ImageMode(-1), -1, 1));
  EXPECT_EQ(smaller.mips, 4);
  ASSERT_TRUE(dest.copy(smaller, -1, -1, ImageType(-1), ImageMode(-1), -1, 1));
  EXPECT_EQ(smaller.mips, 5);

  // Texture to plain surfaces and back to software pixels keeps every pixel.
  for (ImageMode mode : {IMAGE_MODE_SURF_SCRATCH, IMAGE_MODE_SURF_SYSTEM, IMAGE_MODE_SURF}) {
    Image surf, back;
    ASSERT_TRUE(dest.copy(surf, -1, -1, ImageType(-1), mode, -1, 1)) << mode;
    ASSERT_TRUE(surf.copy(back, -1, -1, IMAGE_R8G8B8A8, IMAGE_MODE_SOFT, -1, 1)) << mode;
    for (Int y = 0; y < 8; y++)
      for (Int x = 0; x < 16; x++) ASSERT_EQ(back.pixel(x, y), src.pixel(x, y)) << mode;
  }

  // Between high-precision types the values go through floats, not bytes.
  Image wide, f32;
  wide.createSoft(2, 1, IMAGE_I16);
  wide.setPixel(0, 0, 1000);
  wide.setPixel(1, 0, 65535);
  ASSERT_TRUE(wide.copy(f32, -1, -1, IMAGE_F32, IMAGE_MODE_SOFT, -1, 1));
  EXPECT_FLOAT_EQ(f32.pixelF(0, 0), 1000 * 1.5259022e-5f);
  EXPECT_FLOAT_EQ(f32.pixelF(1, 0), 1.0f);

  // Unchanged arguments on the same image change nothing.
  Byte* before = src.data;
  EXPECT_TRUE(src.copy(src, -1, -1, ImageType(-1), ImageMode(-1), -1, 1));
  EXPECT_EQ(src.data, before);
  // In place with a new type.
  ASSERT_TRUE(src.copy(src, -1, -1, IMAGE_L8, ImageMode(-1), -1, 1));
  EXPECT_EQ(src.type, IMAGE_L8);
  EXPECT_EQ(src.pixel(3, 2), 64u);  // the largest of the channels

  // Modes that cannot be converted, and an empty source that empties dest.
  Image volume(4, 4, 2, IMAGE_B8G8R8A8, IMAGE_MODE_VOLUME, 1);
  EXPECT_FALSE(volume.copy(dest, -1, -1, ImageType(-1), IMAGE_MODE_SOFT, -1, 1));
  EXPECT_EQ(dest.type, IMAGE_B8G8R8A8);  // dest unchanged
  EXPECT_FALSE(src.copy(dest, -1, -1, ImageType(-1), IMAGE_MODE_RT, -1, 1));
  EXPECT_FALSE(src.copy(dest, -1, -1, ImageType(-1), IMAGE_MODE_CUBE, -1, 1));  // only cubes become cubes
  Image empty;
  EXPECT_TRUE(empty.copy(dest));
  EXPECT_EQ(dest.type, IMAGE_NONE);
}

TEST_F(ImageCopy, BlockCompressionRoundTrip) {
  Image src, dxt, back;
  MakeGradient(src, 64, 64);
  ASSERT_TRUE(src.copy(dxt, -1, -1, IMAGE_DXT5, IMAGE_MODE_TEXTURE, 0, 1));
  EXPECT_EQ(dxt.type, IMAGE_DXT5);
  EXPECT_EQ(dxt.mips, 7);
  // A block-compressed type cannot be a software copy: it expands to B8G8R8A8.
  ASSERT_TRUE(dxt.copy(back, -1, -1, ImageType(-1), IMAGE_MODE_SOFT, -1, 1));
  EXPECT_EQ(back.type, IMAGE_B8G8R8A8);
  EXPECT_EQ(back.mode, IMAGE_MODE_SOFT);
  ASSERT_EQ(back.w, 64);
  // DXT5 of a smooth gradient: 5-6-5 end points with 4-step colour and 8-step alpha ramps
  // keep every channel within 12 of the source (10 on this gradient).
  Int worst = 0;
  for (Int y = 0; y < 64; y++)
    for (Int x = 0; x < 64; x++) worst = Max(worst, MaxChannelError(back.color(x, y), src.color(x, y)));
  EXPECT_LE(worst, 12);
  EXPECT_GT(worst, 0);  // it really went through the block format

  // Expanding and compressing again at another size and as DXT3 on a plain surface.
  Image dxt3;
  ASSERT_TRUE(dxt.copy(dxt3, 32, 32, IMAGE_DXT3, IMAGE_MODE_SURF_SCRATCH, 1, 1));
  EXPECT_EQ(dxt3.type, IMAGE_DXT3);
  Color c = PixelOf(dxt3, 16, 16);
  EXPECT_NEAR(c.r, src.color(33, 33).r, 12);
  EXPECT_NEAR(c.a, src.color(33, 33).a, 12);

  // Sizes that are not whole blocks, on a device that pads textures to powers of two.
  D3D9GlForcePow2(true);
  D.getCaps();
  Image odd, padded, odd_back;
  odd.createSoft(10, 6, IMAGE_B8G8R8A8);  // one colour per block: only 5-6-5 rounding is lost
  for (Int y = 0; y < 6; y++)
    for (Int x = 0; x < 10; x++) odd.setColor(x, y, Color(Byte(x / 4 * 100), Byte(y / 4 * 100), 50, 200));
  ASSERT_TRUE(odd.copy(padded, -1, -1, IMAGE_DXT5, IMAGE_MODE_TEXTURE, 1, 1));
  EXPECT_EQ(padded.hw_w, 16);
  EXPECT_EQ(padded.hw_h, 8);
  ASSERT_TRUE(padded.copy(odd_back, -1, -1, IMAGE_B8G8R8A8, IMAGE_MODE_SOFT, 1, 1));
  ASSERT_EQ(odd_back.w, 10);
  for (Int y = 0; y < 6; y++)
    for (Int x = 0; x < 10; x++) EXPECT_LE(MaxChannelError(odd_back.color(x, y), odd.color(x, y)), 4) << x << "," << y;

  // A software DXT image has no surface to expand from.
  Image soft_dxt;
  soft_dxt.mustCreate(8, 8, 1, IMAGE_DXT5, IMAGE_MODE_SOFT, 1);
  EXPECT_FALSE(soft_dxt.copy(back, -1, -1, IMAGE_B8G8R8A8, IMAGE_MODE_SOFT, -1, 1));
}

TEST_F(ImageCopy, BlockCompressionGivesTheBlocksOfD3DX) {
  // copy compresses 8-bit pixels block row by block row on every core; the blocks must equal
  // those D3DX writes from a plain B8G8R8A8 surface of the same pixels, padding included.
  std::mt19937 gen(5);
  struct Case {
    Int w, h;           // source size
    ImageType src;      // source type
    Int dw, dh;         // copy size
    ImageType type;     // block type
    ImageMode mode;
    Bool pow2;          // textures padded to powers of two
  } cases[] = {
      {37, 21, IMAGE_B8G8R8A8, 37, 21, IMAGE_DXT5, IMAGE_MODE_SURF_SCRATCH, false},  // partial blocks
      {64, 32, IMAGE_R8G8B8A8, 64, 32, IMAGE_DXT3, IMAGE_MODE_SURF_SCRATCH, false},  // red first
      {10, 6, IMAGE_B8G8R8A8, 10, 6, IMAGE_DXT5, IMAGE_MODE_TEXTURE, true},         // zero padding to 16x8
      {40, 24, IMAGE_L8, 40, 24, IMAGE_DXT5, IMAGE_MODE_SURF_SCRATCH, false},       // through plain pixels
      {50, 30, IMAGE_B8G8R8A8, 23, 17, IMAGE_DXT3, IMAGE_MODE_TEXTURE, false},      // resampled first
  };
  for (const Case& c : cases) {
    D3D9GlForcePow2(c.pow2);
    D.getCaps();
    Image src;
    src.createSoft(c.w, c.h, c.src);
    for (Int y = 0; y < c.h; y++)
      for (Int x = 0; x < c.w; x++) {
        UInt r = gen();
        src.setColor(x, y, Color(Byte(r), Byte(r >> 8), Byte(r >> 16), Byte(r >> 24 | (x & 1 ? 0 : 0xC0))));
      }
    Image fast;
    ASSERT_TRUE(src.copy(fast, c.dw, c.dh, c.type, c.mode, 1, 1)) << c.w;

    Image plain, expect;
    ASSERT_TRUE(plain.create(c.dw, c.dh, 1, IMAGE_B8G8R8A8, IMAGE_MODE_SURF_SCRATCH, 1));
    ASSERT_TRUE(src.copySoft(plain, 1));
    ASSERT_TRUE(expect.create(c.dw, c.dh, 1, c.type, c.mode, 1));
    ASSERT_TRUE(SUCCEEDED(D3DXLoadSurfaceFromSurface(expect.surface, nullptr, nullptr, plain.surface, nullptr,
                                                     nullptr, D3DX_FILTER_NONE, 0)));
    ASSERT_EQ(fast.hw_w, expect.hw_w);
    ASSERT_EQ(fast.hw_h, expect.hw_h);
    ASSERT_TRUE(fast.lock(LOCK_READ));
    ASSERT_TRUE(expect.lock(LOCK_READ));
    UInt row = UInt(expect.hw_w / 4) * 16;
    for (Int by = 0; by < expect.hw_h / 4; by++)
      EXPECT_EQ(std::memcmp(fast.data + by * fast.pitch, expect.data + by * expect.pitch, row), 0)
          << c.w << "x" << c.h << " block row " << by;
    fast.unlock();
    expect.unlock();
  }
}

TEST_F(ImageCopy, CubeStripRoundTrip) {
  // Six faces of a strip, each its own colours.
  Image strip;
  strip.createSoft(600, 100, IMAGE_B8G8R8A8);
  for (Int y = 0; y < 100; y++)
    for (Int x = 0; x < 600; x++) strip.setColor(x, y, Color(Byte(x / 100 * 40), Byte(x % 100), Byte(y), 255));
  Image cube;
  ASSERT_TRUE(cube.toCube(strip));
  EXPECT_EQ(cube.mode, IMAGE_MODE_CUBE);
  EXPECT_EQ(cube.w, 100);
  EXPECT_EQ(cube.mips, 1);
  // Strip position 2 is the positive x face.
  ASSERT_TRUE(cube.lock(LOCK_READ, 0, D3DCUBEMAP_FACE_POSITIVE_X));
  EXPECT_EQ(cube.color(7, 9).r, 80);
  EXPECT_EQ(cube.color(7, 9).g, 7);
  cube.unlock();

  Image back;
  ASSERT_TRUE(back.fromCube(cube));
  EXPECT_EQ(back.mode, IMAGE_MODE_SOFT);
  ASSERT_EQ(back.w, 600);
  ASSERT_EQ(back.h, 100);
  for (Int y = 0; y < 100; y += 3)
    for (Int x = 0; x < 600; x += 7) ASSERT_EQ(back.pixel(x, y), strip.pixel(x, y)) << x << "," << y;

  // A cube copied to a cube of another type keeps its faces and ends with one level.
  Image full;
  ASSERT_TRUE(full.create(100, 100, 1, IMAGE_B8G8R8A8, IMAGE_MODE_CUBE, 0));
  ASSERT_TRUE(cube.copy(full, 32, 32, IMAGE_R8G8B8A8, IMAGE_MODE_CUBE, 0, 1));
  EXPECT_EQ(full.type, IMAGE_R8G8B8A8);
  EXPECT_EQ(full.w, 100);
  EXPECT_EQ(full.mips, 1);
  ASSERT_TRUE(full.lock(LOCK_READ, 0, D3DCUBEMAP_FACE_NEGATIVE_Y));
  EXPECT_EQ(full.color(50, 60).r, 160);
  EXPECT_EQ(full.color(50, 60).b, 60);
  full.unlock();

  // A picture less than 3.5 times as wide as high goes, scaled to the edge, onto every face.
  Image picture, same;
  picture.createSoft(300, 100, IMAGE_B8G8R8A8);
  for (Int y = 0; y < 100; y++)
    for (Int x = 0; x < 300; x++) picture.setColor(x, y, Color(Byte(x < 150 ? 200 : 20), Byte(y), 0, 255));
  ASSERT_TRUE(cube.toCube(picture));
  EXPECT_EQ(cube.w, 100);
  ASSERT_TRUE(same.fromCube(cube));
  for (Int face = 0; face < 6; face++) {
    EXPECT_EQ(same.color(face * 100 + 10, 40).r, 200) << face;
    EXPECT_EQ(same.color(face * 100 + 90, 40).r, 20) << face;
    EXPECT_EQ(same.color(face * 100 + 90, 40).g, 40) << face;
  }
  EXPECT_FALSE(back.toCube(cube));  // a cube is not a source
  EXPECT_FALSE(back.fromCube(strip));
}

TEST_F(ImageCopy, ResizeSamplePositions) {
  struct Case {
    Bool keep_edges;
    Int xs[2];
  } cases[] = {{false, {1, 3}}, {true, {0, 3}}};
  for (const Case& k : cases) {
    Image img, src;
    MakeGrid(img, 4, 4);
    MakeGrid(src, 4, 4);
    img.resize(2, 2, 0, k.keep_edges);
    ASSERT_EQ(img.w, 2);
    for (Int y = 0; y < 2; y++)
      for (Int x = 0; x < 2; x++) EXPECT_EQ(img.pixel(x, y), src.pixel(k.xs[x], k.xs[y])) << k.keep_edges;
  }
  // With kept edges a bilinear stretch ends exactly on the old last pixel.
  Image img;
  MakeGrid(img, 4, 1);
  img.resize(7, 1, 1, true);
  EXPECT_EQ(img.color(6, 0).r, 24);
  EXPECT_EQ(img.color(1, 0).r, 4);
  // One pixel with kept edges takes the middle of the row.
  Image row;
  MakeGrid(row, 5, 1);
  row.resize(1, 1, 0, true);
  EXPECT_EQ(row.color(0, 0).r, 16);

  // The current size does nothing; an empty image is left alone.
  Byte* before = row.data;
  row.resize(1, 1, 1, false);
  EXPECT_EQ(row.data, before);
  Image empty;
  empty.resize(4, 4);
  EXPECT_EQ(empty.type, IMAGE_NONE);
}

TEST_F(ImageCopy, ResizeKeepsBlockTypeModeAndChain) {
  Image src, dxt;
  MakeGradient(src, 64, 64);
  ASSERT_TRUE(src.copy(dxt, -1, -1, IMAGE_DXT5, IMAGE_MODE_TEXTURE, 0, 1));
  IDirect3DTexture9* before = dxt.texture;
  dxt.resize(64, 64);
  EXPECT_EQ(dxt.texture, before);
  dxt.resize(32, 16, 1);
  EXPECT_EQ(dxt.type, IMAGE_DXT5);
  EXPECT_EQ(dxt.mode, IMAGE_MODE_TEXTURE);
  EXPECT_EQ(dxt.w, 32);
  EXPECT_EQ(dxt.h, 16);
  EXPECT_EQ(dxt.mips, 6);
  Color c = PixelOf(dxt, 16, 8);  // samples (33.5, 33.5) of the gradient
  EXPECT_NEAR(c.r, 131, 10);
  EXPECT_NEAR(c.g, 135, 10);

  // A texture with a chain keeps a full chain at its new size.
  Image tex;
  ASSERT_TRUE(src.copy(tex, -1, -1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 0, 1));
  tex.resize(16, 16, 2);
  EXPECT_EQ(tex.mips, 5);
  EXPECT_EQ(tex.mode, IMAGE_MODE_TEXTURE);
}

TEST_F(ImageCopy, HeightMapToNormalMap) {
  // Flat: straight up, with the height as alpha.
  Image flat, normals;
  flat.createSoft(4, 4, IMAGE_L8);
  for (Int y = 0; y < 4; y++)
    for (Int x = 0; x < 4; x++) flat.setPixel(x, y, 77);
  flat.bumpToNormal(normals, 3);
  EXPECT_EQ(normals.type, IMAGE_B8G8R8A8);
  EXPECT_EQ(normals.mode, IMAGE_MODE_SOFT);
  Color c = normals.color(1, 2);
  EXPECT_EQ(c.r, 128);
  EXPECT_EQ(c.g, 128);
  EXPECT_EQ(c.b, 255);
  EXPECT_EQ(c.a, 77);

  // A slope rising along x, with a scale that tilts the normal by 45 degrees: x is
  // (left - right) * scale / 255 = -2 against z = 2.
  Image slope;
  slope.createSoft(8, 2, IMAGE_L8);
  for (Int y = 0; y < 2; y++)
    for (Int x = 0; x < 8; x++) slope.setPixel(x, y, UInt(20 * x));
  slope.bumpToNormal(normals, 255.0f / 20);
  c = normals.color(3, 1);
  EXPECT_EQ(c.r, 38);  // round(-0.7071 * 127) + 128
  EXPECT_EQ(c.g, 128);
  EXPECT_EQ(c.b, 218);
  EXPECT_EQ(c.a, 60);
  // Neighbours wrap: at x = 0 the left neighbour is the last column (height 140).
  EXPECT_GT(normals.color(0, 0).r, 128);

  // Colour sources use red for the height, and the result may replace the source.
  Image colour;
  MakeGrid(colour, 4, 4);
  colour.bumpToNormal(colour, 0);
  EXPECT_EQ(colour.color(2, 1).b, 255);
  EXPECT_EQ(colour.color(2, 1).a, 16);
  // A 16-bit height map scales by the largest raw value.
  Image wide;
  wide.createSoft(2, 2, IMAGE_I16);
  for (Int i = 0; i < 4; i++) wide.setPixel(i & 1, i >> 1, 65535);
  wide.bumpToNormal(normals, 1);
  EXPECT_EQ(normals.color(0, 0).a, 255);
}

// Copies on the card: a texture drawn as a quad into a render target, and the back buffer
// stretched by the device.
TEST_F(ImageCopy, HardwareCopiesDrawOrStretch) {
  if (!MainShader.Draw) {
    ASSERT_TRUE(LoadedPaks.add(Str(OE_BINARY_DIR "/Data/Engine.pak")));
    D.shaderModel = 3;
    MainShader.load();
  }
  ASSERT_NE(MainShader.Draw, nullptr);
  if (!TheDrawBatch.vb.buffer) TheDrawBatch.create();
  auto pixels = [](Image& img) {
    std::vector<uint32_t> px(size_t(img.hw_w) * img.hw_h);
    EXPECT_EQ(D3D9GlReadSurface(img.surface, px.data(), px.size() * 4), px.size() * 4);
    return px;
  };
  auto point = [] {
    D3DDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    D3DDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  };
  const uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u, blue = 0x800000FFu, white = 0xFFFFFFFFu;
  Image src, dest, other;
  ASSERT_TRUE(src.create(2, 2, 1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 1));
  ASSERT_TRUE(src.lock(LOCK_WRITE));
  src.setColor(0, 0, Color(255, 0, 0, 255));
  src.setColor(1, 0, Color(0, 255, 0, 255));
  src.setColor(0, 1, Color(0, 0, 255, 128));
  src.setColor(1, 1, Color(255, 255, 255, 255));
  src.unlock();
  ASSERT_TRUE(dest.create(8, 8, 1, IMAGE_B8G8R8A8, IMAGE_MODE_RT, 1));
  ASSERT_TRUE(other.create(8, 8, 1, IMAGE_B8G8R8A8, IMAGE_MODE_RT, 1));
  ASSERT_EQ(D3DDevice->BeginScene(), D3D_OK);
  Renderer& r = TheRenderer;
  r.setRT(&other, nullptr, nullptr, nullptr, nullptr, false);
  D.alpha(ALPHA_ADD);

  // The whole texture over the whole target, without blending (the half alpha of blue
  // arrives as it is); the targets, the viewport and the blending of before come back when
  // asked.
  point();
  const D3DVIEWPORT9 part{2, 1, 4, 5, 0, 1};
  ASSERT_EQ(D3DDevice->SetViewport(&part), D3D_OK);
  src.copyHw(dest, true);
  D3DVIEWPORT9 after{};
  ASSERT_EQ(D3DDevice->GetViewport(&after), D3D_OK);
  EXPECT_EQ(after.X, 2u);
  EXPECT_EQ(after.Y, 1u);
  EXPECT_EQ(after.Width, 4u);
  EXPECT_EQ(after.Height, 5u);
  std::vector<uint32_t> px = pixels(dest);
  EXPECT_EQ(px[1 * 8 + 1], red);
  EXPECT_EQ(px[1 * 8 + 6], green);
  EXPECT_EQ(px[6 * 8 + 1], blue);
  EXPECT_EQ(px[6 * 8 + 6], white);
  EXPECT_EQ(r.boundCol[0], &other);
  EXPECT_EQ(D.alphaMode, ALPHA_ADD);

  // Texel (0, 1) into the top-right quarter only; dest stays bound without restoring.
  point();
  const RectI from(0, 1, 1, 2), to(4, 0, 8, 4);
  src.copyHw(dest, false, &from, &to);
  px = pixels(dest);
  EXPECT_EQ(px[1 * 8 + 5], blue);
  EXPECT_EQ(px[3 * 8 + 7], blue);
  EXPECT_EQ(px[1 * 8 + 3], red);
  EXPECT_EQ(px[5 * 8 + 5], white);
  EXPECT_EQ(r.boundCol[0], &dest);

  // An image is not copied onto itself.
  D3D9GlResetStats(D3DDevice);
  dest.copyHw(dest, true);
  EXPECT_EQ(D3D9GlGetStats(D3DDevice)->draws, 0u);

  // The back buffer goes through StretchRect: 16 x 16 of one colour onto 8 x 8; a
  // rectangle is clamped to the image, and one with nothing left copies nothing.
  ASSERT_TRUE(r.backBuffer.setFromBackBuffer());
  r.setRT(&r.backBuffer, nullptr, nullptr, nullptr, nullptr, false);
  D.clearCol(Color(10, 20, 30, 255));
  r.backBuffer.copyHw(dest, false);
  px = pixels(dest);
  for (uint32_t p : px) ASSERT_EQ(p, 0xFF0A141Eu);
  D.clearCol(Color(200, 100, 50, 255));
  const RectI wide(-5, -5, 100, 100), corner(0, 0, 2, 2), empty(3, 3, 3, 6), outside(20, 20, 30, 30);
  r.backBuffer.copyHw(dest, false, &wide, &corner);
  px = pixels(dest);
  EXPECT_EQ(px[0], 0xFFC86432u);
  EXPECT_EQ(px[1 * 8 + 1], 0xFFC86432u);
  EXPECT_EQ(px[2 * 8 + 2], 0xFF0A141Eu);
  D.clearCol(Color(0, 0, 0, 255));
  r.backBuffer.copyHw(dest, false, nullptr, &empty);
  r.backBuffer.copyHw(dest, false, &outside, nullptr);
  EXPECT_EQ(pixels(dest), px);
  D3DDevice->EndScene();
  r.setRT(nullptr, nullptr, nullptr, nullptr, nullptr, false);
  r.backBufferRelease();
  D.alpha(ALPHA_BLEND);
}

TEST(ImageCopyDeath, MustCopyEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Image a;
        Image b;
        a.createSoft(4, 4, IMAGE_B8G8R8A8);
        a.mustCopy(b, 2, 2, ImageType(-1), IMAGE_MODE_DS, -1, 1);
      },
      testing::ExitedWithCode(255), "Can't copy texture");
}
