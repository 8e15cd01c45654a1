/*
 * Checks how pixels of an Image are written, read and sampled, by comparing stored bytes and
 * returned values with constants worked out by hand. The images live in plain memory, so no
 * graphics device is needed. Table-driven tests make a small image per format, touch one pixel and
 * look at the result through img.data or a second routine. Later tests build DXT blocks by hand
 * and then sample float images between pixels, with coordinates beyond the edge clamped or
 * wrapped.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/graphics/image.h"
#include "engine/math/scalar.h"

using namespace OE;

namespace {

// Rows are stepped by pitch, since a row may be longer than its pixels. The pixel must be inside
// the image, and the format must not be a DXT one, where a pixel has no byte address of its own.
std::vector<Byte> Bytes(const Image& img, UInt x, UInt y) {
  const Byte* p = img.data + y * img.pitch + x * img.byte_pp;
  return std::vector<Byte>(p, p + img.byte_pp);
}

void ExpectVec4(const Vec4& v, float x, float y, float z, float w, float eps = 1e-6f) {
  EXPECT_NEAR(v.x, x, eps);
  EXPECT_NEAR(v.y, y, eps);
  EXPECT_NEAR(v.z, z, eps);
  EXPECT_NEAR(v.w, w, eps);
}

// A DXT block: alpha part (8 bytes), then c0, c1 and the index word.
void PutColorPart(Byte* block, uint16_t c0, uint16_t c1, uint32_t indexes) {
  // memcpy keeps host byte order, which fits the block layout on a little-endian machine. The
  // index word has two bits per pixel, pixel 0 in the lowest; bytes 0 to 7 are left to the caller.
  memcpy(block + 8, &c0, 2);
  memcpy(block + 10, &c1, 2);
  memcpy(block + 12, &indexes, 4);
}

}  // namespace

TEST(ImagePixel, SetColorFWritesEachType) {
  struct Case {
    ImageType type;
    Vec4 c;
    std::vector<Byte> bytes;
  };
  auto f32 = [](float a) {
    std::vector<Byte> v(4);
    memcpy(v.data(), &a, 4);
    return v;
  };
  std::vector<Byte> f32x3 = f32(2.5f), g = f32(-1.0f), b = f32(0.25f);
  f32x3.insert(f32x3.end(), g.begin(), g.end());
  f32x3.insert(f32x3.end(), b.begin(), b.end());
  // Integer types clamp to 0..1, scale and round: in the first row 1.2 becomes 255, -0.3 becomes 0
  // and 0.5 gives 127.5, stored as 128. L8 keeps the largest colour, 0.6 * 255 = 153. Float types
  // keep values outside 0..1, such as -2. A PVRTC2 request is stored in memory in the byte order
  // of B8G8R8A8.
  const Case cases[] = {
      {IMAGE_B8G8R8A8, Vec4(1.2f, -0.3f, 0.5f, 1), {128, 0, 255, 255}},
      {IMAGE_PVRTC2, Vec4(0.2f, 0.4f, 0.6f, 0.8f), {153, 102, 51, 204}},
      {IMAGE_R8G8B8A8, Vec4(0.2f, 0.4f, 0.6f, 0.8f), {51, 102, 153, 204}},
      {IMAGE_R8G8B8, Vec4(1, 0, 0.5f, 0), {255, 0, 128}},
      {IMAGE_R8G8, Vec4(0.1f, 2, 0, 0), {26, 255}},
      {IMAGE_R8, Vec4(0.5f, 0, 0, 0), {128}},
      {IMAGE_A8, Vec4(1, 1, 1, 1.5f), {255}},
      {IMAGE_L8, Vec4(0.2f, 0.6f, 0.4f, 0), {153}},
      {IMAGE_L8A8, Vec4(0.2f, 0.6f, 0.4f, 0.5f), {153, 128}},
      {IMAGE_I8, Vec4(-1, 1, 1, 1), {0}},
      {IMAGE_I16, Vec4(0.5f, 0, 0, 0), {0x00, 0x80}},  // 32767.5 rounds up
      {IMAGE_I24, Vec4(1, 0, 0, 0), {0xFF, 0xFF, 0xFF}},  // not wrapped to 0 by float rounding
      {IMAGE_I32, Vec4(0.25f, 0, 0, 0), {0, 0, 0, 0x40}},
      {IMAGE_I32, Vec4(0.5f, 0, 0, 0), {0, 0, 0, 0x80}},        // past the signed range
      {IMAGE_I32, Vec4(2.0f, 0, 0, 0), {0xFF, 0xFF, 0xFF, 0xFF}},  // full scale is clamped
      {IMAGE_F16, Vec4(2.5f, 9, 9, 9), {0x00, 0x41}},
      {IMAGE_F16_2, Vec4(1, -2, 9, 9), {0x00, 0x3C, 0x00, 0xC0}},
      {IMAGE_F32_3, Vec4(2.5f, -1, 0.25f, 9), f32x3},
      {IMAGE_D24S8, Vec4(1, 1, 1, 1), {0xAA, 0xAA, 0xAA, 0xAA}},       // no colour meaning
      {IMAGE_R10G10B10A2, Vec4(1, 1, 1, 1), {0xAA, 0xAA, 0xAA, 0xAA}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type);
    Image img;
    img.createSoft(2, 2, c.type);
    // The fill makes both a missing and a stray write visible: the last two cases expect the
    // pattern to survive, and so does the neighbour check.
    memset(img.data, 0xAA, img.slice_pitch);
    img.setColorF(1, 1, c.c);
    EXPECT_EQ(Bytes(img, 1, 1), c.bytes);
    EXPECT_EQ(Bytes(img, 0, 1), std::vector<Byte>(img.byte_pp, 0xAA));  // the neighbour is untouched
  }
}

TEST(ImagePixel, ColorFReadsEachType) {
  struct Case {
    ImageType type;
    std::vector<Byte> bytes;
    Vec4 c;
  };
  const float k = 0.003921569f;
  const Case cases[] = {
      {IMAGE_B8G8R8A8, {10, 20, 30, 40}, Vec4(30 * k, 20 * k, 10 * k, 40 * k)},
      {IMAGE_R8G8B8A8, {10, 20, 30, 40}, Vec4(10 * k, 20 * k, 30 * k, 40 * k)},
      {IMAGE_R8G8B8, {10, 20, 30}, Vec4(10 * k, 20 * k, 30 * k, 1)},
      {IMAGE_R8G8, {10, 20}, Vec4(10 * k, 20 * k, 0, 1)},
      {IMAGE_R8, {10}, Vec4(10 * k, 0, 0, 1)},
      {IMAGE_A8, {10}, Vec4(0, 0, 0, 10 * k)},
      {IMAGE_L8, {10}, Vec4(10 * k, 10 * k, 10 * k, 1)},
      {IMAGE_L8A8, {10, 20}, Vec4(10 * k, 10 * k, 10 * k, 20 * k)},
      {IMAGE_I8, {255}, Vec4(255 * k, 255 * k, 255 * k, 1)},
      {IMAGE_I16, {0xFF, 0xFF}, Vec4(1, 1, 1, 1)},
      {IMAGE_I24, {0, 0, 0x80}, Vec4(0.5f, 0.5f, 0.5f, 1)},
      {IMAGE_I32, {0, 0, 0, 0xC0}, Vec4(0.75f, 0.75f, 0.75f, 1)},
      {IMAGE_F16, {0x00, 0x41}, Vec4(2.5f, 0, 0, 1)},
      {IMAGE_F16_4, {0x00, 0x3C, 0x00, 0xC0, 0x00, 0x38, 0x00, 0x00}, Vec4(1, -2, 0.5f, 0)},
      {IMAGE_F32, {0, 0, 0x20, 0x40}, Vec4(2.5f, 0, 0, 1)},
      {IMAGE_INTZ, {1, 2, 3, 4}, Vec4(0, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type);
    Image img;
    img.createSoft(3, 1, c.type);
    // Pixel 2 is the last column, so x = 3 below is the first one outside. That read gives alpha
    // 0, unlike a format without alpha, which gives 1.
    memcpy(img.data + 2 * img.byte_pp, c.bytes.data(), c.bytes.size());
    ExpectVec4(img.colorF(2, 0), c.c.x, c.c.y, c.c.z, c.c.w, 1e-5f);
    ExpectVec4(img.colorF(3, 0), 0, 0, 0, 0);  // outside
  }
}

TEST(ImagePixel, OneChannelReadsAndWrites) {
  struct Case {
    ImageType type;
    float v;
    std::vector<Byte> bytes;
    float back;
  };
  // setPixelF stores the value in each channel, so 0.2 in R8G8 gives 51 twice. The last column
  // holds what pixelF returns, including the loss of the format: 0.5 comes back from B8G8R8A8 as
  // 128/255, about 0.502.
  const Case cases[] = {
      {IMAGE_B8G8R8A8, 0.5f, {128, 128, 128, 128}, 128 * 0.003921569f},
      {IMAGE_R8G8B8, 2.0f, {255, 255, 255}, 1.0f},
      {IMAGE_R8G8, 0.2f, {51, 51}, 51 * 0.003921569f},
      {IMAGE_L8A8, 0.2f, {51, 51}, 51 * 0.003921569f},
      {IMAGE_A8, 1.0f, {255}, 1.0f},
      {IMAGE_I16, 1.0f, {0xFF, 0xFF}, 1.0f},
      {IMAGE_I24, 0.5f, {0, 0, 0x80}, float(double(0x800000) * 5.960464832810452e-8)},
      {IMAGE_I32, 1.0f, {0xFF, 0xFF, 0xFF, 0xFF}, 1.0f},
      {IMAGE_I32, 0.75f, {0, 0, 0, 0xC0}, float(double(0xC0000000u) * 2.3283064370807974e-10)},
      {IMAGE_F16_3, -0.5f, {0x00, 0xB8, 0x00, 0xB8, 0x00, 0xB8}, -0.5f},
      {IMAGE_F32_2, 3.0f, {0, 0, 0x40, 0x40, 0, 0, 0x40, 0x40}, 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type);
    Image img;
    img.createSoft(1, 2, c.type);
    img.setPixelF(0, 1, c.v);
    EXPECT_EQ(Bytes(img, 0, 1), c.bytes);
    EXPECT_FLOAT_EQ(img.pixelF(0, 1), c.back);
    EXPECT_EQ(img.pixelF(0, 2), 0.0f);
  }
}

TEST(ImagePixel, RawValuesAndColours) {
  struct Case {
    ImageType type;
    UInt raw;
    Color c;
    UInt back;  // ColorToRaw of c
  };
  // The first stored byte is the low byte of the raw value, so 0x11 is blue in B8G8R8A8 but red in
  // R8G8B8A8. The way back loses what a Color cannot hold: I16 keeps its high byte only, so 0x2211
  // becomes 0x22 and returns as 0x2200. R8G8B8 gains 0xFF on top from the opaque alpha.
  const Case cases[] = {
      {IMAGE_B8G8R8A8, 0x44332211, Color(0x33, 0x22, 0x11, 0x44), 0x44332211},
      {IMAGE_R8G8B8A8, 0x44332211, Color(0x11, 0x22, 0x33, 0x44), 0x44332211},
      {IMAGE_DXT5, 0x44332211, Color(0x11, 0x22, 0x33, 0x44), 0x44332211},
      {IMAGE_R8G8B8, 0x332211, Color(0x11, 0x22, 0x33, 255), 0xFF332211},
      {IMAGE_R8G8, 0x2211, Color(0x11, 0x22, 0, 255), 0x2211},
      {IMAGE_R8, 0x11, Color(0x11, 0, 0, 255), 0x11},
      {IMAGE_A8, 0x11, Color(0, 0, 0, 0x11), 0x11},
      {IMAGE_L8, 0x11, Color(0x11, 0x11, 0x11, 255), 0x11},
      {IMAGE_L8A8, 0x2211, Color(0x11, 0x11, 0x11, 0x22), 0x2211},
      {IMAGE_I8, 0x11, Color(0x11, 0x11, 0x11, 255), 0x11},
      {IMAGE_I16, 0x2211, Color(0x22, 0x22, 0x22, 255), 0x2200},
      {IMAGE_I24, 0x332211, Color(0x33, 0x33, 0x33, 255), 0x330000},
      {IMAGE_I32, 0x44332211, Color(0x44, 0x44, 0x44, 255), 0x44000000},
      {IMAGE_F32, 0x40200000, Color(0, 0, 0, 0), 0},
      {IMAGE_D24S8, 0x12345678, Color(0, 0, 0, 0), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type);
    Color got = RawToColor(c.raw, c.type);
    EXPECT_EQ(memcmp(&got, &c.c, 4), 0) << int(got.r) << " " << int(got.g) << " " << int(got.b) << " " << int(got.a);
    EXPECT_EQ(ColorToRaw(c.type, c.c), c.back);
  }
  // L8 and L8A8 store the largest of red, green and blue.
  EXPECT_EQ(ColorToRaw(IMAGE_L8, Color(10, 90, 40, 0)), 90u);
  EXPECT_EQ(ColorToRaw(IMAGE_L8A8, Color(10, 90, 40, 7)), 0x075Au);

  // Raw access per pixel size, the 24-bit one as its low 16 bits and then its high byte.
  Image img;
  img.createSoft(2, 1, IMAGE_I24);
  img.setPixel(1, 0, 0xAB123456);
  EXPECT_EQ(Bytes(img, 1, 0), (std::vector<Byte>{0x56, 0x34, 0x12}));
  EXPECT_EQ(img.pixel(1, 0), 0x123456u);
  img.setPixel(2, 0, 1);  // outside: nothing
  EXPECT_EQ(img.pixel(2, 0), 0u);
  img.createSoft(1, 1, IMAGE_F32_4);
  // The pattern proves that the 0 returned by pixel is a refusal, not stored data, and that
  // setPixel wrote nothing.
  memset(img.data, 0xCD, 16);
  img.setPixel(0, 0, 5);  // too wide for a raw value
  EXPECT_EQ(img.pixel(0, 0), 0u);
  EXPECT_EQ(Bytes(img, 0, 0), std::vector<Byte>(16, 0xCD));

  // Depth types: only the raw routines see their bytes.
  img.createSoft(1, 1, IMAGE_D24S8);
  img.setPixel(0, 0, 0x11223344);
  img.setColor(0, 0, Color(1, 2, 3, 4));
  EXPECT_EQ(img.pixel(0, 0), 0x11223344u);
  Color none = img.color(0, 0);
  // The sum is formed in int from two unsigned channels, so it is 0 only if both are.
  EXPECT_EQ(none.a + none.r, 0);
}

TEST(ImagePixel, EightBitColours) {
  Image img;
  img.createSoft(2, 1, IMAGE_L8A8);
  img.setColor(0, 0, Color(10, 200, 30, 99));
  EXPECT_EQ(Bytes(img, 0, 0), (std::vector<Byte>{200, 99}));
  Color c = img.color(0, 0);
  EXPECT_EQ(c.r, 200);
  EXPECT_EQ(c.a, 99);
  c = img.color(2, 0);  // outside: all zero, not the alpha of the type
  EXPECT_EQ(c.a, 0);

  // Wide and float types convert through float colours.
  img.createSoft(1, 1, IMAGE_F32_4);
  img.setColor(0, 0, Color(255, 0, 51, 128));
  c = img.color(0, 0);
  EXPECT_EQ(c.r, 255);
  EXPECT_EQ(c.b, 51);
  EXPECT_EQ(c.a, 128);
  img.createSoft(1, 1, IMAGE_F16);
  img.setColor(0, 0, Color(255, 9, 9, 9));
  EXPECT_FLOAT_EQ(img.pixelF(0, 0), 1.0f);
  EXPECT_EQ(img.color(0, 0).r, 255);

  // A volume slice is addressed by z; a slice past the depth is outside.
  img.create(2, 2, 3, IMAGE_R8G8B8A8, IMAGE_MODE_SOFT, 1);
  img.setColor(1, 1, 2, Color(1, 2, 3, 4));
  // Two slices, one row and one 4-byte pixel lead to the red byte.
  EXPECT_EQ(img.data[2 * img.slice_pitch + img.pitch + 4], 1);
  EXPECT_EQ(img.color(1, 1, 2).a, 4);
  img.setColor(1, 1, 3, Color(9, 9, 9, 9));
  EXPECT_EQ(img.color(1, 1, 3).a, 0);
  ExpectVec4(img.colorF(1, 1, 2), 1 * 0.003921569f, 2 * 0.003921569f, 3 * 0.003921569f, 4 * 0.003921569f);
}

TEST(ImagePixel, DXT3Blocks) {
  Image img;
  img.createSoft(6, 4, IMAGE_DXT3);  // two blocks in a row, the second half used
  memset(img.data, 0, img.slice_pitch);
  Byte* b = img.data + 16;  // the second block: pixels x 4..7
  // Alpha nibbles: pixel 0 = 15, pixel 1 = 1, pixel 5 (x 1, y 1) = 8.
  b[0] = 0x1F;
  b[2] = 0x80;
  // c0 pure red, c1 pure blue; pixel 0 index 0, pixel 1 index 1, pixel 4 index 2, pixel 5 index 3.
  PutColorPart(b, 0xF800, 0x001F, 0u | 1u << 2 | 2u << 8 | 3u << 10);
  Color c = img.color(4, 0);
  // Five-bit red 31 is shifted up to 248 and its low three bits stay 0, so full red is not 255.
  EXPECT_EQ(c.r, 248);
  EXPECT_EQ(c.b, 0);
  EXPECT_EQ(c.a, 255);
  EXPECT_EQ(img.pixel(4, 0), 0xFF0000F8u);  // red in the low byte
  c = img.color(5, 0);
  EXPECT_EQ(c.b, 248);
  EXPECT_EQ(c.a, 17);
  c = img.color(4, 1);  // 2/3 c0 + 1/3 c1, each truncated
  EXPECT_EQ(c.r, 165);
  EXPECT_EQ(c.b, 82);
  EXPECT_EQ(c.a, 0);
  c = img.color(5, 1);
  EXPECT_EQ(c.r, 82);
  EXPECT_EQ(c.b, 165);
  EXPECT_EQ(c.a, 136);
  ExpectVec4(img.colorF(5, 1), 82 * 0.003921569f, 0, 165 * 0.003921569f, 136 * 0.003921569f);
  EXPECT_FLOAT_EQ(img.pixelF(4, 0), 248 * 0.003921569f);
  // Column 5 is the last one; the padding column 7 is outside.
  EXPECT_EQ(img.pixel(7, 0), 0u);
  // Colours are not written into blocks.
  img.setColor(4, 0, Color(0, 0, 0, 0));
  img.setColorF(4, 0, Vec4(0, 0, 0, 0));
  img.setPixel(4, 0, 0);
  EXPECT_EQ(img.color(4, 0).r, 248);
}

TEST(ImagePixel, DXT5AlphaAndColourMixes) {
  Image img;
  img.createSoft(4, 4, IMAGE_DXT5);
  Byte* b = img.data;
  memset(b, 0, 16);
  // Green and white ends: green 6 bits, so full green is 252.
  PutColorPart(b, 0x07E0, 0xFFFF, 0x0);
  // Rewrites both alpha ends and the 48-bit index field, then reads one pixel. Each pixel has
  // three bits, lowest first, so pixel 6 sits at bit 18; the other pixels get index 0.
  auto alpha = [&](Byte a0, Byte a1, int index) {
    b[0] = a0, b[1] = a1;
    uint64_t bits = uint64_t(index) << (3 * 6);  // pixel 6: x 2, y 1
    for (int i = 0; i < 6; i++) b[2 + i] = Byte(bits >> (8 * i));
    return img.color(2, 1).a;
  };
  EXPECT_EQ(alpha(100, 200, 0), 100);
  EXPECT_EQ(alpha(100, 200, 1), 200);
  // With a0 not above a1 there are only four mixes, and indexes 6 and 7 mean 0 and 255.
  EXPECT_EQ(alpha(100, 200, 6), 0);
  EXPECT_EQ(alpha(100, 200, 7), 255);
  EXPECT_EQ(alpha(100, 200, 3), 3 * 100 / 5 + 2 * 200 / 5);
  // With a0 above a1 the mixes are in sevenths and each term is truncated on its own: 800 / 7 =
  // 114 and 300 / 7 = 42 make 156, where one division of 1100 by 7 would give 157.
  EXPECT_EQ(alpha(200, 100, 4), 156);
  EXPECT_EQ(alpha(200, 100, 7), 200 / 7 + 6 * 100 / 7);
  Color c = img.color(2, 1);
  EXPECT_EQ(c.r, 0);
  EXPECT_EQ(c.g, 252);
  EXPECT_EQ(img.decodeBlock(2, 1).g, 252);
  EXPECT_EQ(img.decodeBlock(2, 1, 0).g, 252);
  EXPECT_EQ(img.decodeBlock(2, 1, 1).g, 0);  // one slice only
  EXPECT_EQ(img.decodeBlock(4, 0).g, 0);
}

TEST(ImagePixel, BilinearSampling) {
  Image img;
  img.createSoft(4, 1, IMAGE_F32);
  const float v[4] = {1, 2, 4, 8};
  for (int x = 0; x < 4; x++) img.setPixelF(x, 0, v[x]);
  // Whole coordinates fall on pixels and the fraction weighs the next one: 1.25 gives 2 + 0.25 *
  // (4 - 2) = 2.5. The last argument picks clamping (true) or wrapping (false).
  EXPECT_FLOAT_EQ(img.pixelFLinear(-0.5f, 0, true), 1);
  EXPECT_FLOAT_EQ(img.pixelFLinear(-0.5f, 0, false), 4.5f);  // pixels 3 and 0, half and half
  EXPECT_FLOAT_EQ(img.pixelFLinear(1.25f, 0, true), 2.5f);
  EXPECT_FLOAT_EQ(img.pixelFLinear(3.5f, 0, true), 8);
  EXPECT_FLOAT_EQ(img.pixelFLinear(3.5f, 0, false), 4.5f);
  // The coordinate is floored, not cut towards zero: the fraction is 0.25, so the result is 2 *
  // 0.75 + 4 * 0.25 = 2.5.
  EXPECT_FLOAT_EQ(img.pixelFLinear(-6.75f, 0, false), 2.5f);  // -7 wraps to column 1
  ExpectVec4(img.colorFLinear(2.5f, 0, true), 6, 0, 0, 1);

  Image grid;
  grid.createSoft(2, 2, IMAGE_R8G8B8A8);
  grid.setColor(0, 0, Color(0, 0, 0, 255));
  grid.setColor(1, 0, Color(255, 0, 0, 255));
  grid.setColor(0, 1, Color(0, 255, 0, 255));
  grid.setColor(1, 1, Color(255, 255, 0, 255));
  // Red grows only with x and green only with y, so swapped axes would show.
  ExpectVec4(grid.colorFLinear(0.5f, 0.25f, true), 0.5f, 0.25f, 0, 1, 1e-5f);
  EXPECT_NEAR(grid.pixelFLinear(0.75f, 0.5f, true), 0.75f, 1e-5f);

  Image empty;
  EXPECT_EQ(empty.pixelFLinear(0, 0, true), 0);
  EXPECT_EQ(empty.getPixelF(0, 0, true), 0);
}

TEST(ImagePixel, BicubicSampling) {
  Image img;
  img.createSoft(6, 1, IMAGE_F32);
  // Squares tell the cubic from a straight line: at 2.5 it must give 6.25, where the line between
  // 4 and 9 gives 6.5.
  for (int x = 0; x < 6; x++) img.setPixelF(x, 0, float(x * x));
  // Catmull-Rom passes through the samples and follows a quadratic between them.
  EXPECT_FLOAT_EQ(img.getPixelF(2, 0, true), 4);
  EXPECT_FLOAT_EQ(img.getPixelF(2.5f, 0, true), Lerp4(1, 4, 9, 16, 0.5f));
  EXPECT_FLOAT_EQ(img.getPixelF(2.5f, 0, true), 6.25f);
  // Clamped at the left edge: columns -1 and 0 are both column 0.
  EXPECT_FLOAT_EQ(img.getPixelF(0.5f, 0, true), Lerp4(0, 0, 1, 4, 0.5f));
  // Wrapped: the neighbourhood of 5.5 is columns 4, 5, 0, 1.
  EXPECT_FLOAT_EQ(img.getPixelF(5.5f, 0, false), Lerp4(16, 25, 0, 1, 0.5f));
  // -0.5 floors to -1 with fraction 0.5, so its columns -2, -1, 0 and 1 wrap to 4, 5, 0 and 1.
  EXPECT_FLOAT_EQ(img.getPixelF(-0.5f, 0, false), Lerp4(16, 25, 0, 1, 0.5f));
  Vec4 c = img.colorFCubic(5.5f, 0, false);
  EXPECT_FLOAT_EQ(c.x, Lerp4(16, 25, 0, 1, 0.5f));
  EXPECT_FLOAT_EQ(c.w, 1);

  // Rows interpolate too.
  Image col;
  col.createSoft(1, 4, IMAGE_F32);
  for (int y = 0; y < 4; y++) col.setPixelF(0, y, float(y));
  // The single column clamps to itself, so only rows count: 0, 1, 2, 3 at the middle give (0 + 9 +
  // 18 - 3) / 16 = 1.5.
  EXPECT_FLOAT_EQ(col.getPixelF(0, 1.5f, true), 1.5f);
}
