/*
 * Checks the image type table: the mapping between a type and its Direct3D format in both
 * directions, the names and pixel sizes held in its rows, and two results computed from types or
 * dimensions, the precision test and the mip count. Each test works on the table or on plain
 * values, so none depends on another or on a device.
 */
#include <gtest/gtest.h>

#include "engine/graphics/image.h"

using namespace OE;

TEST(ImageType, TableRowsKeepTheirFormats) {
  // Every type with its own format is found again from it; the PVRTC rows share
  // the 32-bit colour format and give B8G8R8A8.
  for (Int t = 0; t < IMAGE_TYPES; t++) {
    D3DFORMAT f = ImageTypeFormat(ImageType(t));
    // D3DFMT_UNKNOWN is 0, so rows without a format are skipped; they could not be told apart on
    // the way back.
    if (!f) continue;
    ImageType back = ImageTypeFromFormat(f);
    if (t == IMAGE_PVRTC2 || t == IMAGE_PVRTC4) {
      EXPECT_EQ(back, IMAGE_B8G8R8A8);
    } else {
      EXPECT_EQ(back, t) << t;
    }
  }
  EXPECT_EQ(ImageTypeFromFormat(D3DFMT_X8R8G8B8), IMAGE_B8G8R8A8);
  EXPECT_EQ(ImageTypeFromFormat(D3DFMT_A8R8G8B8), IMAGE_B8G8R8A8);
  EXPECT_EQ(ImageTypeFromFormat(D3DFMT_UNKNOWN), IMAGE_NONE);
  EXPECT_EQ(ImageTypeFromFormat(D3DFMT_DXT1), IMAGE_NONE);  // the table has no DXT1 row
  EXPECT_EQ(ImageTypeFromFormat(D3DFMT_INTZ), IMAGE_INTZ);
  EXPECT_EQ(ImageTypeFormat(ImageType(34)), D3DFMT_UNKNOWN);
  // -1 lies before the first row, so the lookup has to check its range before it indexes the
  // table.
  EXPECT_EQ(ImageTypeFormat(ImageType(-1)), D3DFMT_UNKNOWN);
  EXPECT_EQ(ImageTypeFormat(IMAGE_RAWZ), MAKEFOURCC('R', 'A', 'W', 'Z'));
}

TEST(ImageType, RowsDescribeTheirPixels) {
  struct Row {
    ImageType type;
    const char16_t* name;
    int compressed, byte_pp, bit_pp, channels;
  };
  const Row rows[] = {
      {IMAGE_DXT3, u"DXT3", 1, 1, 8, 4},      {IMAGE_DXT5, u"DXT5", 1, 1, 8, 4},
      {IMAGE_R8G8B8, u"R8G8B8", 0, 3, 24, 3}, {IMAGE_F32_3, u"F32_3", 0, 12, 96, 3},
      {IMAGE_F16_4, u"F16_4", 0, 8, 64, 4},   {IMAGE_I24, u"I24", 0, 3, 24, 1},
      {IMAGE_D24S8, u"D24S8", 0, 4, 32, 2},   {IMAGE_RAWZ, u"RAWZ", 0, 4, 32, 2},
      {IMAGE_INTZ, u"INTZ", 0, 4, 32, 2},     {IMAGE_D24X8, u"D24X8", 0, 4, 32, 1},
      {IMAGE_D32, u"D32", 0, 4, 32, 1},       {IMAGE_DF24, u"DF24", 0, 4, 32, 1},
      {IMAGE_NULL, u"NULL", 0, 0, 0, 0},      {IMAGE_NONE, u"Unknown", 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    const ImageTypeInfo& t = ImageTypes[r.type];
    EXPECT_EQ(std::u16string(t.name), std::u16string(r.name));
    EXPECT_EQ(t.compressed, r.compressed) << r.type;
    EXPECT_EQ(t.byte_pp, r.byte_pp) << r.type;
    EXPECT_EQ(t.bit_pp, r.bit_pp) << r.type;
    EXPECT_EQ(t.channels, r.channels) << r.type;
  }
  // A row can have a null name, so code that prints names must allow for it.
  EXPECT_EQ(ImageTypes[25].name, nullptr);
  // bit_pp agrees with byte_pp everywhere but the block rows.
  for (Int t = 0; t < IMAGE_TYPES; t++) {
    if (!ImageTypes[t].compressed) {
      EXPECT_EQ(ImageTypes[t].bit_pp, ImageTypes[t].byte_pp * 8) << t;
    }
  }
}

TEST(ImageType, HighPrecision) {
  Image img;
  for (Int t = 0; t < IMAGE_TYPES; t++) {
    img.type = ImageType(t);
    // The range test counts on the F16 to F32_4 types being consecutive in the enum.
    Bool expected = t == IMAGE_I16 || t == IMAGE_I24 || t == IMAGE_I32 || (t >= IMAGE_F16 && t <= IMAGE_F32_4) ||
                    t == IMAGE_R10G10B10A2;
    EXPECT_EQ(img.highPrecision(), expected) << t;
  }
  img.type = IMAGE_NONE;
}

TEST(ImageType, MipCount) {
  // Width, height, depth and the expected count: the largest side is halved, rounding down, until
  // it is 1. 300 goes 300, 150, 75, 37, 18, 9, 4, 2, 1, so 9 levels; with no positive side the
  // count is 0.
  const Int cases[][4] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 1, 1, 2}, {3, 1, 1, 2}, {256, 1, 1, 9},
                          {300, 2, 1, 9}, {1, 300, 1, 9}, {4, 4, 64, 7}, {-5, 0, 0, 0}};
  for (auto& c : cases) EXPECT_EQ(MipCount(c[0], c[1], c[2]), c[3]) << c[0] << " " << c[1] << " " << c[2];
}
