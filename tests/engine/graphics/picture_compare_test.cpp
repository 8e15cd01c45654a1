// The comparison of the picture tests (tests/support/picture.h) on small synthetic pictures:
// scattered differences within the budget pass, the same number of differing pixels packed
// into one place fails and is located.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/picture.h"

namespace {

constexpr int W = 640, H = 400;

struct Canvas {
  std::vector<uint8_t> rgba = std::vector<uint8_t>(size_t(W) * H * 4, 0);

  // Moves the colour channels of the pixel by `by`, up where it fits, else down.
  void shift(int x, int y, int by) {
    for (int c = 0; c < 3; c++) {
      uint8_t& v = rgba[(size_t(y) * W + x) * 4 + c];
      v = uint8_t(v + by <= 255 ? v + by : v - by);
    }
  }
};

// A grey picture with some structure, so that differences are not all on one colour.
Canvas Reference() {
  Canvas c;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      uint8_t* p = &c.rgba[(size_t(y) * W + x) * 4];
      p[0] = uint8_t(60 + x % 64), p[1] = uint8_t(90 + y % 32), p[2] = 120, p[3] = 255;
    }
  return c;
}

// Fixed pseudo-random positions.
struct Lcg {
  uint32_t s = 12345;
  int next(int n) {
    s = s * 1664525u + 1013904223u;
    return int((s >> 8) % uint32_t(n));
  }
};

TEST(PictureCompare, ScatteredDifferencesPassAndClusteredOnesFail) {
  struct Case {
    const char* name;
    void (*change)(Canvas&);
    bool matches;
    int x0, y0, x1, y1;  // where the densest block must lie when it fails
  };
  const Case cases[] = {
      {"small differences everywhere",
       [](Canvas& c) {
         for (int y = 0; y < H; y++)
           for (int x = 0; x < W; x++) c.shift(x, y, 3);
       },
       true, 0, 0, 0, 0},
      {"1200 far pixels scattered",
       [](Canvas& c) {
         Lcg r;
         for (int i = 0; i < 1200; i++) c.shift(r.next(W), r.next(H), 100);
       },
       true, 0, 0, 0, 0},
      {"an edge rounded differently along its whole length",
       [](Canvas& c) {
         for (int y = 0; y < H; y++) c.shift(100 + y, y, 80);
         for (int x = 20; x < 620; x++) c.shift(x, 300, 40);
       },
       true, 0, 0, 0, 0},
      {"a frame drawn one pixel further right and down",
       [](Canvas& c) {
         for (int x = 100; x <= 301; x++)
           for (int y : {100, 101, 200, 201}) c.shift(x, y, 90);
         for (int y = 102; y < 200; y++)
           for (int x : {100, 101, 300, 301}) c.shift(x, y, 90);
       },
       true, 0, 0, 0, 0},
      {"1400 far pixels scattered (over the budget)",
       [](Canvas& c) {
         Lcg r;
         for (int i = 0; i < 1400; i++) c.shift(r.next(W), r.next(H), 100);
       },
       false, 0, 0, W - 1, H - 1},
      {"a 34 x 35 blob of 1190 pixels",
       [](Canvas& c) {
         for (int y = 200; y < 235; y++)
           for (int x = 400; x < 434; x++) c.shift(x, y, 60);
       },
       false, 400, 200, 433, 234},
      {"a missing text line: two pixels of three in a 107 x 10 strip",
       [](Canvas& c) {
         for (int y = 13; y < 23; y++)
           for (int x = 530; x < 637; x++)
             if ((x + y) % 3) c.shift(x, y, 200);
       },
       false, 530, 13, 636, 22},
      {"three recoloured 12 x 12 icons",
       [](Canvas& c) {
         for (int i = 0; i < 3; i++)
           for (int y = 170; y < 182; y++)
             for (int x = 270 + 90 * i; x < 282 + 90 * i; x++) c.shift(x, y, 30);
       },
       false, 270, 170, 461, 181},
  };
  const Canvas ref = Reference();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Canvas got = ref;
    k.change(got);
    const TestSupport::PictureDifference d = TestSupport::ComparePictures(got.rgba, ref.rgba, W, H);
    EXPECT_EQ(d.matches(), k.matches) << d.describe();
    if (k.matches) continue;
    // The densest block overlaps the change.
    EXPECT_LE(d.blockX, k.x1) << d.describe();
    EXPECT_LE(d.blockY, k.y1) << d.describe();
    EXPECT_GE(d.blockX + d.blockW - 1, k.x0) << d.describe();
    EXPECT_GE(d.blockY + d.blockH - 1, k.y0) << d.describe();
  }
}

TEST(PictureCompare, BlobWithinTheBudgetIsFoundAndNamed) {
  const Canvas ref = Reference();
  Canvas got = ref;
  for (int y = 40; y < 50; y++)
    for (int x = 600; x < 610; x++) got.shift(x, y, 9);
  const TestSupport::PictureDifference d = TestSupport::ComparePictures(got.rgba, ref.rgba, W, H);
  EXPECT_EQ(d.far, 100u);
  EXPECT_LT(d.far * 1000, d.pixels * 5) << "within the budget of scattered pixels";
  EXPECT_FALSE(d.matches());
  EXPECT_EQ(d.blockFar, 100);
  EXPECT_EQ(d.largest, 9);
  // The first block in reading order holding all of it.
  EXPECT_EQ(d.blockX, 594);
  EXPECT_EQ(d.blockY, 34);
  EXPECT_EQ(d.describe(),
            "100 of 256000 pixels differ by more than 3/255 (largest 9); the most in one 16x16 block: 100 at (594, "
            "34)-(609, 49)");
}

TEST(PictureCompare, SmallAndMismatchedPictures) {
  // A picture smaller than a block is searched as one block.
  std::vector<uint8_t> a(8 * 4 * 4, 10), b = a;
  b[0] = 200;
  TestSupport::PictureDifference d = TestSupport::ComparePictures(a, b, 8, 4);
  EXPECT_EQ(d.blockW, 8);
  EXPECT_EQ(d.blockH, 4);
  EXPECT_EQ(d.blockFar, 1);
  EXPECT_FALSE(d.matches()) << "one pixel of 32 is over the budget";
  EXPECT_TRUE(TestSupport::ComparePictures(a, a, 8, 4).matches());
  // Sizes that do not agree with the pictures never match.
  EXPECT_FALSE(TestSupport::ComparePictures(a, a, 4, 4).matches());
  b.pop_back();
  d = TestSupport::ComparePictures(a, b, 8, 4);
  EXPECT_FALSE(d.matches());
  EXPECT_EQ(d.describe(), "the pictures differ in size");
}

}  // namespace
