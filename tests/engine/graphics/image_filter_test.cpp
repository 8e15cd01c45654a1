#include <gtest/gtest.h>

#include "device_fixture.h"
#include "engine/graphics/image.h"

using namespace OE;

namespace {

// A software image of one row (or column, or stack of slices) of raw values.
void MakeLine(Image& img, std::initializer_list<UInt> values, Int axis, ImageType type = IMAGE_L8) {
  Int n = Int(values.size());
  img.mustCreate(axis == 0 ? n : 1, axis == 1 ? n : 1, axis == 2 ? n : 1, type, IMAGE_MODE_SOFT, 1);
  Int i = 0;
  for (UInt v : values) {
    img.setPixel(axis == 0 ? i : 0, axis == 1 ? i : 0, axis == 2 ? i : 0, v);
    i++;
  }
}

UInt At(const Image& img, Int i, Int axis) { return img.pixel(axis == 0 ? i : 0, axis == 1 ? i : 0, axis == 2 ? i : 0); }

}  // namespace

using ImageFilter = DeviceTest;

TEST_F(ImageFilter, BlurWeightsEdgesAndAxes) {
  // Range 1: weights 128, 255, 128 (the falloff at 1/2 is 1/2). Near the left edge clamping
  // leaves the outside tap out; wrapping takes the last pixel instead.
  struct Case {
    Int axis;
    Bool clamp;
    UInt first, second;
  } cases[] = {
      {0, true, 7, 53},    // (10*255 + 0*128 + 191) / 383; (10*128 + 0 + 200*128 + 255) / 511
      {0, false, 55, 53},  // (200*128 + 10*255 + 255) / 511
      {1, true, 7, 53},
      {1, false, 55, 53},
      {2, true, 7, 53},
      {2, false, 55, 53},
  };
  for (const Case& k : cases) {
    Image img;
    MakeLine(img, {10, 0, 200, 0, 200}, k.axis);
    if (k.axis == 0) img.blurX(1, k.clamp);
    else if (k.axis == 1) img.blurY(1, k.clamp);
    else img.blurZ(1, k.clamp);
    EXPECT_EQ(At(img, 0, k.axis), k.first) << k.axis << k.clamp;
    EXPECT_EQ(At(img, 1, k.axis), k.second) << k.axis << k.clamp;
    EXPECT_EQ(img.type, IMAGE_L8);
  }

  // Types above 8 bits per channel blur in floats.
  Image f;
  f.createSoft(4, 1, IMAGE_F32);
  for (Int x = 0; x < 4; x++) f.setPixelF(x, 0, x == 1 ? 1.0f : 0.0f);
  f.blurX(1, true);
  EXPECT_NEAR(f.pixelF(0, 0), 1.0f / 3, 1e-4f);
  EXPECT_NEAR(f.pixelF(1, 0), 0.5f, 1e-4f);
  f.blurX(1, false);  // wrapping: (1/4 * 0.5 + 0 + 1/3 * 0.5) / 2 at the last pixel
  EXPECT_NEAR(f.pixelF(3, 0), 0.1458333f, 1e-4f);

  // Nothing to do: range 0, or one pixel along the pass.
  Image thin;
  MakeLine(thin, {5, 90, 7}, 1);
  Byte* before = thin.data;
  thin.blurX(1, true);
  thin.blur(0, true);
  EXPECT_EQ(thin.data, before);
  EXPECT_EQ(At(thin, 1, 1), 90u);

  // blur runs all three passes: a single bright pixel spreads both ways.
  Image img;
  img.createSoft(5, 5, IMAGE_B8G8R8A8);
  for (Int y = 0; y < 5; y++)
    for (Int x = 0; x < 5; x++) img.setColor(x, y, Color(x == 2 && y == 2 ? 255 : 0, 0, 0, 255));
  img.blur(1, true);
  EXPECT_EQ(img.color(2, 1).r, img.color(1, 2).r);
  EXPECT_GT(img.color(1, 1).r, 0);
  EXPECT_EQ(img.color(0, 2).r, 0);
  EXPECT_EQ(img.color(0, 0).a, 255);
}

TEST_F(ImageFilter, LevelsMinMaxMulAddNormalize) {
  Image img;
  img.createSoft(3, 2, IMAGE_R8G8B8A8);
  for (Int y = 0; y < 2; y++)
    for (Int x = 0; x < 3; x++) img.setColor(x, y, Color(Byte(50 + 20 * x + 40 * y), 77, Byte(10 * x), 200));
  Vec4 lo, hi;
  ASSERT_TRUE(img.minMax(lo, hi));
  EXPECT_NEAR(lo.x * 255, 50, 1e-3);
  EXPECT_NEAR(hi.x * 255, 130, 1e-3);
  EXPECT_NEAR(lo.y * 255, 77, 1e-3);
  EXPECT_NEAR(hi.z * 255, 20, 1e-3);

  // Chosen channels stretch to 0..1; an equal channel and unchosen ones stay.
  img.normalize(true, true, false, true);
  EXPECT_EQ(img.color(0, 0).r, 0);
  EXPECT_EQ(img.color(2, 1).r, 255);
  EXPECT_EQ(img.color(1, 0).r, 64);  // (70 - 50) / 80 of 255, rounded
  EXPECT_EQ(img.color(1, 1).g, 77);
  EXPECT_EQ(img.color(2, 1).b, 20);
  EXPECT_EQ(img.color(2, 1).a, 200);

  img.mulAdd(Vec4(0.5f, 1, 1, 0), Vec4(0.25f, 0, 0, 1));
  EXPECT_EQ(img.color(2, 1).r, 191);  // (1 * 0.5 + 0.25) * 255
  EXPECT_EQ(img.color(0, 0).r, 64);
  EXPECT_EQ(img.color(0, 0).a, 255);

  Image empty;
  EXPECT_FALSE(empty.minMax(lo, hi));
  EXPECT_EQ(hi.x, 0);

  // On a texture the work is on level 0 and the chain is rebuilt.
  Image tex;
  ASSERT_TRUE(tex.create(4, 4, 1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 0));
  ASSERT_TRUE(tex.lock(LOCK_WRITE));
  for (Int y = 0; y < 4; y++)
    for (Int x = 0; x < 4; x++) tex.setColor(x, y, Color(100, 100, 100, 255));
  tex.unlock();
  tex.mulAdd(Vec4(2, 1, 1, 1), Vec4(0, 0, 0, 0));
  ASSERT_TRUE(tex.lock(LOCK_READ, 1));
  EXPECT_EQ(tex.color(0, 0).r, 200);
  tex.unlock();
}

TEST_F(ImageFilter, BlockTypesAndCubesKeepTheirForm) {
  Image src, dxt;
  src.createSoft(16, 16, IMAGE_B8G8R8A8);
  for (Int y = 0; y < 16; y++)
    for (Int x = 0; x < 16; x++) src.setColor(x, y, Color(Byte(x * 16), Byte(y * 16), 64, Byte(100 + x)));
  ASSERT_TRUE(src.copy(dxt, -1, -1, IMAGE_DXT5, IMAGE_MODE_TEXTURE, 0, 1));
  for (Int step = 0; step < 3; step++) {
    if (step == 0) dxt.blur(2, true);
    else if (step == 1) dxt.normalize(true, true, true, true);
    else dxt.blurX(1, false);
    EXPECT_EQ(dxt.type, IMAGE_DXT5) << step;
    EXPECT_EQ(dxt.mode, IMAGE_MODE_TEXTURE) << step;
    EXPECT_EQ(dxt.mips, 5) << step;
    if (step == 1) {  // the stretched levels survive compression
      Vec4 lo, hi;
      ASSERT_TRUE(dxt.minMax(lo, hi));
      EXPECT_LT(lo.x, 0.05f);
      EXPECT_GT(hi.x, 0.95f);
    }
  }

  // Every face of a cube is filtered, none is lost.
  Image cube;
  ASSERT_TRUE(cube.create(8, 8, 1, IMAGE_B8G8R8A8, IMAGE_MODE_CUBE, 1));
  for (Int face = 0; face < 6; face++) {
    ASSERT_TRUE(cube.lock(LOCK_WRITE, 0, face));
    for (Int y = 0; y < 8; y++)
      for (Int x = 0; x < 8; x++) cube.setColor(x, y, Color(Byte(40 * face), Byte(x < 4 ? 0 : 250), 9, 255));
    cube.unlock();
  }
  cube.blur(1, true);
  for (Int face = 0; face < 6; face++) {
    ASSERT_TRUE(cube.lock(LOCK_READ, 0, face));
    EXPECT_EQ(cube.color(0, 5).r, 40 * face) << face;
    EXPECT_EQ(cube.color(0, 5).g, 0) << face;
    EXPECT_GT(cube.color(3, 5).g, 0) << face;
    cube.unlock();
  }
}
