/*
 * Checks byte colours against hand-worked values: conversion to and from float vectors,
 * per-channel arithmetic, and the hue, saturation and brightness conversions. Tables pair a
 * computed colour with the channels it must give, and ExpectColor reports a mismatch by channel
 * and row. Fractions of a byte are expected rounded to the nearest, and results out of range
 * clamped to 0 or 255.
 */
#include "engine/math/color.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace OE;

namespace {

struct Rgba {
  Int r, g, b, a;
};

void ExpectColor(Color c, Rgba e, const char* what) {
  EXPECT_EQ(c.r, e.r) << what;
  EXPECT_EQ(c.g, e.g) << what;
  EXPECT_EQ(c.b, e.b) << what;
  EXPECT_EQ(c.a, e.a) << what;
}

}  // namespace

TEST(Color, LayoutAndFloatConversions) {
  static_assert(sizeof(Color) == 4);
  Color c(1, 2, 3, 4);
  // Copying the four bytes into a word shows their order in memory; the expected value holds on a
  // little-endian machine.
  UInt word;
  std::memcpy(&word, &c, 4);
  EXPECT_EQ(word, 0x04030201u);  // r is the low byte

  ExpectColor(Color(Vec(0.5f, 1.2f, -0.3f)), {128, 255, 0, 255}, "Vec clamps before scaling");
  // Half of 255 is 127.5 and must give 128, so the conversion rounds instead of cutting off.
  ExpectColor(Color(Vec4(0.2f, 1, 0, 0.5f)), {51, 255, 0, 128}, "Vec4");
  Vec v = Color(255, 0, 128, 9).asVec();
  EXPECT_EQ(v.x, 1);
  EXPECT_EQ(v.y, 0);
  EXPECT_FLOAT_EQ(v.z, 128 / 255.0f);
  EXPECT_FLOAT_EQ(Color(0, 0, 0, 51).asVec4().w, 0.2f);
  for (Int i = 0; i < 256; i++) {  // every byte survives the round trip through floats
    Color b(Byte(i), Byte(255 - i), Byte(i), Byte(i ^ 0x55));
    Color back(b.asVec4());
    EXPECT_EQ(std::memcmp(&b, &back, 4), 0) << i;
  }
  Color copied;
  copied.copy(c);
  EXPECT_EQ(std::memcmp(&copied, &c, 4), 0);
}

TEST(Color, ChannelOperations) {
  // The alpha of 77 shows which operations leave alpha alone: inverse and ColorMul keep it, while
  // ColorMulRGBA doubles it to 154.
  const Color grey(200, 100, 50, 77), black(0, 0, 0, 0), white(255, 255, 255, 255);
  // Extrapolation clamps per channel: ColorLerp from grey to white at -1 gives 200 - 55 = 145 for
  // r, but 100 - 155 = -55 for g, which becomes 0.
  struct Case {
    const char* what;
    Color got;
    Rgba want;
  } cases[] = {
      {"inverse", ColorInverse(grey), {55, 155, 205, 77}},
      {"alpha 1.5", ColorAlpha(1.5f), {255, 255, 255, 255}},
      {"alpha -0.2", ColorAlpha(-0.2f), {255, 255, 255, 0}},
      {"alpha of colour", ColorAlpha(grey, 0.5f), {200, 100, 50, 39}},
      {"alpha of colour over", ColorAlpha(grey, 4), {200, 100, 50, 255}},
      {"brightness", ColorBrightness(0.5f), {128, 128, 128, 255}},
      {"brightness over", ColorBrightness(3), {255, 255, 255, 255}},
      {"mul", ColorMul(grey, 2), {255, 200, 100, 77}},
      {"mul negative", ColorMul(grey, -1), {0, 0, 0, 77}},
      {"mul rgba", ColorMulRGBA(grey, 2), {255, 200, 100, 154}},
      {"lerp half", Lerp(black, white, 0.5f), {128, 128, 128, 128}},
      {"lerp ends", Lerp(grey, white, 0), {200, 100, 50, 77}},
      {"colour lerp half", ColorLerp(black, white, 0.5f), {128, 128, 128, 128}},
      {"colour lerp down", ColorLerp(white, grey, 0.5f), {228, 178, 153, 166}},
      {"colour lerp beyond", ColorLerp(grey, white, 2), {255, 255, 255, 255}},
      {"colour lerp before", ColorLerp(grey, white, -1), {145, 0, 0, 0}},
      {"three-way", Lerp(Color(255, 0, 0, 255), Color(0, 255, 0, 0), Color(0, 0, 255, 0), Vec(0.5f, 0.25f, 0.25f)),
       {128, 64, 64, 128}},
      {"three-way clamps", Lerp(white, white, white, Vec(1, 1, -0.5f)), {255, 255, 255, 255}},
  };
  for (const Case& c : cases) ExpectColor(c.got, c.want, c.what);
}

TEST(Color, HueSaturationBrightness) {
  struct Case {
    Vec rgb, hsb;
  } cases[] = {
      {Vec(1, 0, 0), Vec(0, 1, 1)},
      {Vec(1, 1, 0), Vec(1 / 6.0f, 1, 1)},
      {Vec(0, 1, 0), Vec(2 / 6.0f, 1, 1)},
      {Vec(0, 1, 1), Vec(3 / 6.0f, 1, 1)},
      {Vec(0, 0, 1), Vec(4 / 6.0f, 1, 1)},
      {Vec(1, 0, 1), Vec(5 / 6.0f, 1, 1)},
      {Vec(1, 0, 0.5f), Vec(11 / 12.0f, 1, 1)},  // g < b wraps the red sector
      {Vec(0.5f, 1, 0), Vec(0.25f, 1, 1)},
      {Vec(0.4f, 0.2f, 0.1f), Vec(1 / 18.0f, 0.75f, 0.4f)},
      {Vec(0.5f, 0.5f, 0.5f), Vec(0, 0, 0.5f)},
  };
  // Each row is checked both ways and again as bytes. For (1, 0, 0.5) the red sector gives (0 -
  // 0.5) / 6 = -1/12, which wraps to 11/12.
  for (const Case& c : cases) {
    Vec hsb = RgbToHsb(c.rgb);
    EXPECT_TRUE(Equal(hsb, c.hsb, 1e-6f)) << c.rgb.x << " " << c.rgb.y << " " << c.rgb.z;
    EXPECT_TRUE(Equal(HsbToRgb(c.hsb), c.rgb, 1e-6f)) << c.hsb.x;
    Color k = ColorHSB(c.hsb.x, c.hsb.y, c.hsb.z);
    Color expect(c.rgb);
    EXPECT_EQ(std::memcmp(&k, &expect, 4), 0) << c.hsb.x;
  }
  // Black is expected with saturation 1, unlike mid grey, which gives 0.
  EXPECT_TRUE(Equal(RgbToHsb(Vec(0, 0, 0)), Vec(0, 1, 0), 0));
  // The hue wraps: any whole number of turns, negative hues from the top.
  EXPECT_TRUE(Equal(HsbToRgb(Vec(1.25f, 1, 1)), Vec(0.5f, 1, 0), 1e-6f));
  EXPECT_TRUE(Equal(HsbToRgb(Vec(-0.25f, 1, 1)), HsbToRgb(Vec(0.75f, 1, 1)), 1e-6f));
  EXPECT_TRUE(Equal(HsbToRgb(Vec(0.3f, 0, 0.7f)), Vec(0.7f, 0.7f, 0.7f), 1e-6f));

  // Halfway through a sector a rising channel reads 128 and a falling one 127, as at 1/12 and
  // 3/12; -1/12 wraps to the same colour as 11/12.
  struct Hue {
    float h;
    Rgba c;
  } hues[] = {
      {0, {255, 0, 0, 255}},         {1 / 6.0f, {255, 255, 0, 255}}, {1 / 12.0f, {255, 128, 0, 255}},
      {3 / 12.0f, {127, 255, 0, 255}}, {5 / 12.0f, {0, 255, 128, 255}}, {7 / 12.0f, {0, 127, 255, 255}},
      {9 / 12.0f, {128, 0, 255, 255}}, {11 / 12.0f, {255, 0, 127, 255}}, {-1 / 12.0f, {255, 0, 127, 255}},
  };
  for (const Hue& c : hues) ExpectColor(ColorHue(c.h), c.c, "hue");
}
