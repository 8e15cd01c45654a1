#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "engine/core/file.h"
#include "engine/graphics/image.h"
#include "engine/graphics/image_import.h"
#include "engine/graphics/psd.h"
#include "tests/support/temp_folder.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

using namespace OE;

namespace {

using Bytes = std::vector<Byte>;

void Le16(Bytes& b, UInt v) { b.push_back(Byte(v)), b.push_back(Byte(v >> 8)); }
void Le32(Bytes& b, UInt v) { Le16(b, v & 0xFFFF), Le16(b, v >> 16); }
void Be16(Bytes& b, UInt v) { b.push_back(Byte(v >> 8)), b.push_back(Byte(v)); }
void Be32(Bytes& b, UInt v) { Be16(b, v >> 16), Be16(b, v & 0xFFFF); }
void Add(Bytes& b, std::initializer_list<Int> v) {
  for (Int x : v) b.push_back(Byte(x));
}

// The program's own folder for the files the tests write, removed when it ends.
std::string TempDir() {
  static const TempFolder dir;
  return dir.path;
}

// Writes the bytes under a new file name in the temporary folder and returns that name.
Str WriteFile(const std::string& name, const Bytes& b) {
  std::string path = TempDir() + "/" + name;
  FILE* f = fopen(path.c_str(), "wb");
  if (f) {
    if (!b.empty()) fwrite(b.data(), 1, b.size(), f);  // an empty list has no data pointer
    fclose(f);
  }
  return Str(path.c_str());
}

// A BMP of width by |height| (negative: rows top first); pixel(x, y) gives the file bytes of
// the pixel of the picture's row y (top first). palette: 8-bit colour table (BGRA entries).
Bytes Bmp(Int width, Int height, Int bits, const std::function<Bytes(Int, Int)>& pixel,
          const Bytes& palette = {}, Int gap = 0) {
  Int rows = height < 0 ? -height : height;
  Int row_bytes = (width * bits + 31) / 32 * 4;
  UInt offset = 14 + 40 + UInt(palette.size()) + UInt(gap);
  Bytes b = {'B', 'M'};
  Le32(b, offset + UInt(row_bytes * rows));
  Le32(b, 0);
  Le32(b, offset);
  Le32(b, 40), Le32(b, UInt(width)), Le32(b, UInt(height));
  Le16(b, 1), Le16(b, UInt(bits));
  Le32(b, 0), Le32(b, UInt(row_bytes * rows)), Le32(b, 2835), Le32(b, 2835);
  Le32(b, UInt(palette.size() / 4)), Le32(b, 0);
  b.insert(b.end(), palette.begin(), palette.end());
  b.insert(b.end(), size_t(gap), 0xEE);
  for (Int r = 0; r < rows; r++) {
    Int y = height < 0 ? r : rows - 1 - r;
    Bytes row;
    for (Int x = 0; x < width; x++) {
      Bytes p = pixel(x, y);
      row.insert(row.end(), p.begin(), p.end());
    }
    row.resize(size_t(row_bytes), 0);
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

Bytes TgaHeader(Int image_type, Int width, Int height, Int depth, Int descriptor, Int map_type = 0, Int map_first = 0,
                Int map_length = 0, Int map_entry = 0) {
  Bytes b = {3, Byte(map_type), Byte(image_type)};  // with a 3-byte identification field
  Le16(b, UInt(map_first)), Le16(b, UInt(map_length));
  b.push_back(Byte(map_entry));
  Le16(b, 0), Le16(b, 0), Le16(b, UInt(width)), Le16(b, UInt(height));
  b.push_back(Byte(depth)), b.push_back(Byte(descriptor));
  Add(b, {'i', 'd', '!'});
  return b;
}

// A layered document: header, empty colour data and sections, then the image data.
Bytes Psd(Int channels, Int w, Int h, Int depth, Int mode, Int compression, const Bytes& data) {
  Bytes b = {'8', 'B', 'P', 'S'};
  Be16(b, 1);
  b.insert(b.end(), 6, 0);
  Be16(b, UInt(channels)), Be32(b, UInt(h)), Be32(b, UInt(w)), Be16(b, UInt(depth)), Be16(b, UInt(mode));
  Be32(b, 0);  // colour-mode data
  Be32(b, 4), Add(b, {1, 2, 3, 4});  // image resources, skipped
  Be32(b, 2), Add(b, {9, 9});        // layers and masks, skipped
  Be16(b, UInt(compression));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// Raw planes: sample(c, i) gives the bytes of channel c at pixel i.
Bytes Planes(Int channels, Int pixels, const std::function<Bytes(Int, Int)>& sample) {
  Bytes b;
  for (Int c = 0; c < channels; c++)
    for (Int i = 0; i < pixels; i++) {
      Bytes s = sample(c, i);
      b.insert(b.end(), s.begin(), s.end());
    }
  return b;
}

Bytes Png(Int w, Int h, const std::function<Color(Int, Int)>& pixel) {
  std::vector<Byte> rgba;
  for (Int y = 0; y < h; y++)
    for (Int x = 0; x < w; x++) {
      Color c = pixel(x, y);
      rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
    }
  Bytes out;
  stbi_write_png_to_func([](void* ctx, void* data, int size) {
    Bytes* o = static_cast<Bytes*>(ctx);
    o->insert(o->end(), static_cast<Byte*>(data), static_cast<Byte*>(data) + size);
  }, &out, w, h, 4, rgba.data(), w * 4);
  return out;
}

void ExpectColor(const Image& img, Int x, Int y, Color c) {
  Color got = img.color(x, y);
  EXPECT_EQ(got.r, c.r) << x << "," << y;
  EXPECT_EQ(got.g, c.g) << x << "," << y;
  EXPECT_EQ(got.b, c.b) << x << "," << y;
  EXPECT_EQ(got.a, c.a) << x << "," << y;
}

}  // namespace

using ImageImport = DeviceTest;

TEST_F(ImageImport, BmpRowsPalettesAndOffsets) {
  auto bgr = [](Int x, Int y) { return Bytes{Byte(x), Byte(y * 10), Byte(100 + x)}; };
  Image img;
  // Bottom-up and top-down 24-bit rows of width 3 (9 bytes padded to 12).
  for (Int height : {2, -2}) {
    ASSERT_TRUE(img.importBMP(WriteFile("rows.bmp", Bmp(3, height, 24, bgr)))) << height;
    EXPECT_EQ(img.type, IMAGE_R8G8B8);
    EXPECT_EQ(img.mode, IMAGE_MODE_SOFT);
    EXPECT_EQ(img.w, 3);
    EXPECT_EQ(img.h, 2);
    ExpectColor(img, 0, 0, Color(100, 0, 0, 255));
    ExpectColor(img, 2, 1, Color(102, 10, 2, 255));
  }
  // 32 bits keep their alpha.
  ASSERT_TRUE(img.importBMP(WriteFile("alpha.bmp", Bmp(2, 2, 32, [](Int x, Int y) {
    return Bytes{1, 2, 3, Byte(50 * (x + 2 * y))};
  }))));
  EXPECT_EQ(img.type, IMAGE_B8G8R8A8);
  ExpectColor(img, 1, 1, Color(3, 2, 1, 150));

  // 8 bits: width 5 rows are 8 bytes; a palette of two colours; pixel data behind a gap.
  Bytes palette = {30, 20, 10, 0, 3, 2, 1, 0};
  ASSERT_TRUE(img.importBMP(WriteFile("pal.bmp", Bmp(5, 3, 8, [](Int x, Int y) {
    return Bytes{Byte((x + y) & 1)};
  }, palette, 7))));
  EXPECT_EQ(img.type, IMAGE_R8G8B8);
  ExpectColor(img, 0, 0, Color(10, 20, 30, 255));
  ExpectColor(img, 4, 2, Color(10, 20, 30, 255));
  ExpectColor(img, 3, 2, Color(1, 2, 3, 255));

  // Not taken: another signature, 16 bits, run-length compression.
  Bytes other = Bmp(2, 2, 24, bgr);
  other[0] = 'X';
  EXPECT_FALSE(img.importBMP(WriteFile("sig.bmp", other)));
  EXPECT_EQ(img.type, IMAGE_NONE);
  EXPECT_FALSE(img.importBMP(WriteFile("16.bmp", Bmp(2, 2, 16, [](Int, Int) { return Bytes{0, 0}; }))));
  Bytes rle = Bmp(2, 2, 8, [](Int, Int) { return Bytes{0}; }, palette);
  rle[30] = 1;
  EXPECT_FALSE(img.importBMP(WriteFile("rle.bmp", rle)));
  EXPECT_FALSE(img.importBMP(WriteFile("none.bmp", {})));
  EXPECT_FALSE(img.importBMP(Str(TempDir().c_str()) + "/missing.bmp"));
}

TEST_F(ImageImport, TgaRowsDepthsAndRuns) {
  Image img;
  // 24-bit raw, bottom row first, then the same picture stored top row first.
  for (Int descriptor : {0, 0x20}) {
    Bytes b = TgaHeader(2, 2, 2, 24, descriptor);
    Bytes top = {1, 2, 3, 4, 5, 6}, bottom = {7, 8, 9, 10, 11, 12};
    const Bytes& first = descriptor ? top : bottom;
    const Bytes& second = descriptor ? bottom : top;
    b.insert(b.end(), first.begin(), first.end());
    b.insert(b.end(), second.begin(), second.end());
    ASSERT_TRUE(img.importTGA(WriteFile("raw.tga", b))) << descriptor;
    EXPECT_EQ(img.type, IMAGE_R8G8B8);
    ExpectColor(img, 1, 0, Color(6, 5, 4, 255));
    ExpectColor(img, 0, 1, Color(9, 8, 7, 255));
  }

  // 16 bits: 0x7FFF is (248, 248, 248); bit 15 is not alpha.
  Bytes b16 = TgaHeader(2, 2, 1, 16, 0);
  Le16(b16, 0x7FFF), Le16(b16, 0x8000 | (31 << 10));
  ASSERT_TRUE(img.importTGA(WriteFile("16.tga", b16)));
  ExpectColor(img, 0, 0, Color(248, 248, 248, 255));
  ExpectColor(img, 1, 0, Color(248, 0, 0, 255));

  // 8-bit grey keeps its bytes; a colour-mapped file gets its colours from the map
  // (24-bit entries starting at index 10).
  Bytes grey = TgaHeader(3, 2, 1, 8, 0x20);
  Add(grey, {17, 200});
  ASSERT_TRUE(img.importTGA(WriteFile("grey.tga", grey)));
  EXPECT_EQ(img.type, IMAGE_L8);
  EXPECT_EQ(img.pixel(1, 0), 200u);
  Bytes mapped = TgaHeader(1, 3, 1, 8, 0x20, 1, 10, 2, 24);
  Add(mapped, {30, 20, 10, 6, 5, 4});  // BGR entries 10 and 11
  Add(mapped, {11, 10, 99});
  ASSERT_TRUE(img.importTGA(WriteFile("mapped.tga", mapped)));
  EXPECT_EQ(img.type, IMAGE_R8G8B8);
  ExpectColor(img, 0, 0, Color(4, 5, 6, 255));
  ExpectColor(img, 1, 0, Color(10, 20, 30, 255));
  ExpectColor(img, 2, 0, Color(0, 0, 0, 255));  // outside the map

  // Run-length packets across rows, width 3, top row first: a run of 4 (3 + 1 on the
  // next row, value read again), a raw packet of 3 (2 + 1 more), then a run of 3.
  Bytes rle = TgaHeader(10, 3, 3, 32, 0x20);
  Add(rle, {128 + 3, 1, 2, 3, 4});
  Add(rle, {2, 10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33});
  Add(rle, {128 + 2, 40, 41, 42, 43});
  ASSERT_TRUE(img.importTGA(WriteFile("rle.tga", rle)));
  EXPECT_EQ(img.type, IMAGE_B8G8R8A8);
  for (Int x = 0; x < 3; x++) ExpectColor(img, x, 0, Color(3, 2, 1, 4));
  ExpectColor(img, 0, 1, Color(3, 2, 1, 4));
  ExpectColor(img, 1, 1, Color(12, 11, 10, 13));
  ExpectColor(img, 2, 1, Color(22, 21, 20, 23));
  ExpectColor(img, 0, 2, Color(32, 31, 30, 33));
  ExpectColor(img, 2, 2, Color(42, 41, 40, 43));

  // Refused headers.
  for (Bytes bad : {TgaHeader(4, 2, 2, 24, 0), TgaHeader(2, 0, 2, 24, 0), TgaHeader(2, 2, 2, 12, 0),
                    TgaHeader(1, 2, 2, 8, 0, 1, 0, 257, 24)}) {
    bad.resize(bad.size() + 64, 0);
    EXPECT_FALSE(img.importTGA(WriteFile("bad.tga", bad)));
  }
  // Rows past the end of the file: false, with the rows read so far kept.
  Bytes cut = TgaHeader(3, 2, 3, 8, 0x20);
  Add(cut, {1, 2, 3, 4});
  EXPECT_FALSE(img.importTGA(WriteFile("cut.tga", cut)));
  EXPECT_EQ(img.pixel(1, 1), 4u);
}

TEST_F(ImageImport, PsdColourModesDepthsAndPackBits) {
  Image img;
  // 8-bit RGB, 3 channels and with alpha.
  auto rgb = [](Int c, Int i) { return Bytes{Byte(c * 50 + i)}; };
  ASSERT_TRUE(img.importPSD(WriteFile("rgb.psd", Psd(3, 2, 1, 8, 3, 0, Planes(3, 2, rgb)))));
  EXPECT_EQ(img.type, IMAGE_R8G8B8);
  ExpectColor(img, 1, 0, Color(1, 51, 101, 255));
  ASSERT_TRUE(img.importPSD(WriteFile("rgba.psd", Psd(4, 2, 1, 8, 3, 0, Planes(4, 2, rgb)))));
  EXPECT_EQ(img.type, IMAGE_B8G8R8A8);
  ExpectColor(img, 0, 0, Color(0, 50, 100, 150));

  // 16-bit RGB keeps each sample's high byte, raw or run-length encoded (with a no-op
  // header 128 and a run 0xFE of three).
  ASSERT_TRUE(img.importPSD(WriteFile("rgb16.psd", Psd(3, 3, 1, 16, 3, 0, Planes(3, 3, [](Int c, Int i) {
    return Bytes{Byte(0xA0 + c), Byte(0xCD + i)};
  })))));
  ExpectColor(img, 2, 0, Color(0xA0, 0xA1, 0xA2, 255));
  Bytes packed;
  for (Int i = 0; i < 3; i++) Be16(packed, 0);  // row lengths, skipped
  Add(packed, {128, 5, 0xAB, 0xCD, 0xAB, 0xCD, 0xAB, 0xCD});  // channel 0: literal of 6
  Add(packed, {0xFB, 0x12});                                  // channel 1: run of 6
  Add(packed, {0xFE, 0x34, 128, 0xFE, 0x56});                 // channel 2: two runs of 3
  ASSERT_TRUE(img.importPSD(WriteFile("rle16.psd", Psd(3, 3, 1, 16, 3, 1, packed))));
  ExpectColor(img, 0, 0, Color(0xAB, 0x12, 0x34, 255));
  ExpectColor(img, 1, 0, Color(0xAB, 0x12, 0x34, 255));  // the sample 0x3456: high byte 0x34
  ExpectColor(img, 2, 0, Color(0xAB, 0x12, 0x56, 255));

  // CMYK, stored inverted: no ink is white, K = 0 is black.
  ASSERT_TRUE(img.importPSD(WriteFile("cmyk.psd", Psd(4, 3, 1, 8, 4, 0, Planes(4, 3, [](Int c, Int i) {
    return Bytes{Byte(i == 0 ? 255 : i == 1 ? (c == 3 ? 0 : 255) : (c == 0 ? 51 : 255))};
  })))));
  EXPECT_EQ(img.type, IMAGE_R8G8B8);
  ExpectColor(img, 0, 0, Color(255, 255, 255, 255));
  ExpectColor(img, 1, 0, Color(0, 0, 0, 255));
  ExpectColor(img, 2, 0, Color(51, 255, 255, 255));
  EXPECT_FALSE(img.importPSD(WriteFile("cmy.psd", Psd(3, 1, 1, 8, 4, 0, Bytes{1, 2, 3}))));

  // Lab: full L with neutral a and b is nearly white; L = 0 black; a fourth channel is alpha.
  ASSERT_TRUE(img.importPSD(WriteFile("lab.psd", Psd(4, 2, 1, 8, 9, 0, Planes(4, 2, [](Int c, Int i) {
    return Bytes{Byte(c == 0 ? (i ? 0 : 255) : c == 3 ? 77 : 128)};
  })))));
  EXPECT_EQ(img.type, IMAGE_B8G8R8A8);
  Color white = img.color(0, 0);
  EXPECT_GE(white.r, 253);
  EXPECT_GE(white.g, 253);
  EXPECT_GE(white.b, 252);
  EXPECT_EQ(white.a, 77);
  EXPECT_LE(img.color(1, 0).g, 2);

  // Grey: 16 bits raw; 32-bit floats 0 and 1 give the ends of the range.
  ASSERT_TRUE(img.importPSD(WriteFile("grey16.psd", Psd(1, 2, 1, 16, 1, 0, Bytes{0x12, 0x34, 0xFF, 0xFE}))));
  EXPECT_EQ(img.type, IMAGE_I16);
  EXPECT_EQ(img.pixel(0, 0), 0x1234u);
  Bytes floats;
  Be32(floats, 0), Be32(floats, 0x3F800000), Be32(floats, 0x3E800000);  // 0, 1, 0.25
  ASSERT_TRUE(img.importPSD(WriteFile("grey32.psd", Psd(1, 3, 1, 32, 1, 0, floats))));
  EXPECT_EQ(img.type, IMAGE_I32);
  EXPECT_EQ(img.pixel(0, 0), 0u);
  EXPECT_EQ(img.pixel(1, 0), 0xFFFFFFFFu);
  EXPECT_NEAR(img.pixel(2, 0) / 4294967296.0, 0.4529, 1e-3);  // 0.25 ^ (4/7)
  // 32-bit RGB samples that are NaN give 0.
  Bytes nan;
  Be32(nan, 0x7FC00000), Be32(nan, 0x3F800000), Be32(nan, 0xFFFFFFFF);
  ASSERT_TRUE(img.importPSD(WriteFile("nan.psd", Psd(3, 1, 1, 32, 3, 0, nan))));
  ExpectColor(img, 0, 0, Color(0, 255, 0, 255));

  // Refused: indexed colour, bitmap, RGB of two channels, another compression, bad version.
  EXPECT_FALSE(img.importPSD(WriteFile("idx.psd", Psd(1, 2, 1, 8, 2, 0, Bytes{0, 1}))));
  EXPECT_FALSE(img.importPSD(WriteFile("bit.psd", Psd(1, 8, 1, 1, 0, 0, Bytes{0x55}))));
  EXPECT_FALSE(img.importPSD(WriteFile("rg.psd", Psd(2, 1, 1, 8, 3, 0, Bytes{1, 2}))));
  EXPECT_FALSE(img.importPSD(WriteFile("zip.psd", Psd(3, 1, 1, 8, 3, 2, Bytes{1, 2, 3}))));
  Bytes version = Psd(3, 1, 1, 8, 3, 0, Bytes{1, 2, 3});
  version[5] = 2;
  EXPECT_FALSE(img.importPSD(WriteFile("ver.psd", version)));
  EXPECT_EQ(img.type, IMAGE_NONE);

  // The conversions on their own.
  double r, g, b;
  PsdLabToRgb(53.2408, 80.0925, 67.2032, r, g, b);  // sRGB red
  EXPECT_NEAR(r, 1, 2e-3);
  EXPECT_NEAR(g, 0, 2e-3);
  EXPECT_NEAR(b, 0, 2e-3);
  Byte be[4] = {0x12, 0x34, 0x56, 0x78};
  EXPECT_EQ(PsdBigEndian(be, 3), 0x123456u);
}

TEST_F(ImageImport, ImportChoosesReaderAndConverts) {
  auto pattern = [](Int x, Int y) { return Color(Byte(x * 40), Byte(y * 40), 7, Byte(255 - x)); };
  Str png = WriteFile("pic.png", Png(6, 4, pattern));
  Image img;
  // Other formats go through D3DX: 8-bit files arrive as B8G8R8A8 software images.
  ASSERT_TRUE(img.import(png));
  EXPECT_EQ(img.type, IMAGE_B8G8R8A8);
  EXPECT_EQ(img.mode, IMAGE_MODE_SOFT);
  EXPECT_EQ(img.w, 6);
  ExpectColor(img, 5, 3, pattern(5, 3));
  // As a texture with a full chain, as a scratch surface of another type, as a cube.
  ASSERT_TRUE(img.import(png, -1, IMAGE_MODE_TEXTURE, 0));
  EXPECT_EQ(img.mode, IMAGE_MODE_TEXTURE);
  EXPECT_EQ(img.mips, 3);
  ASSERT_TRUE(img.lock(LOCK_READ));
  ExpectColor(img, 2, 1, pattern(2, 1));
  img.unlock();
  ASSERT_TRUE(img.import(png, IMAGE_R8G8B8A8, IMAGE_MODE_SURF_SCRATCH, -1));
  EXPECT_EQ(img.type, IMAGE_R8G8B8A8);
  // A type the card cannot hold is loaded as the file's and converted afterwards.
  ASSERT_TRUE(img.import(png, IMAGE_R8G8B8, IMAGE_MODE_SOFT, -1));
  EXPECT_EQ(img.type, IMAGE_R8G8B8);
  ExpectColor(img, 5, 1, Color(200, 40, 7, 255));
  ASSERT_TRUE(img.import(png, IMAGE_DXT5, IMAGE_MODE_CUBE, -1));
  EXPECT_EQ(img.mode, IMAGE_MODE_CUBE);
  EXPECT_EQ(img.type, IMAGE_DXT5);
  EXPECT_EQ(img.w, 4);
  EXPECT_FALSE(img.import(png, -1, IMAGE_MODE_VOLUME, -1));
  EXPECT_EQ(img.type, IMAGE_NONE);

  // BMP and layered documents are known by their signature whatever the name; TGA only
  // by its extension (elsewhere D3DX reads it, into B8G8R8A8).
  Bytes bmp = Bmp(2, 2, 24, [](Int x, Int) { return Bytes{Byte(x), 0, 0}; });
  ASSERT_TRUE(img.import(WriteFile("bmp.tga", bmp)));
  EXPECT_EQ(img.type, IMAGE_R8G8B8);
  Bytes psd = Psd(3, 1, 1, 8, 3, 0, Bytes{1, 2, 3});
  ASSERT_TRUE(img.import(WriteFile("doc.dat", psd), -1, IMAGE_MODE_TEXTURE, 1));
  EXPECT_EQ(img.type, IMAGE_B8G8R8A8);  // R8G8B8 cannot live on the card
  Bytes tga = TgaHeader(2, 1, 1, 24, 0);
  Add(tga, {3, 2, 1});
  ASSERT_TRUE(img.import(WriteFile("pic.TGA", tga)));
  EXPECT_EQ(img.type, IMAGE_R8G8B8);
  ASSERT_TRUE(img.import(WriteFile("pic.img", tga)));
  EXPECT_EQ(img.type, IMAGE_B8G8R8A8);
  ExpectColor(img, 0, 0, Color(1, 2, 3, 255));

  // GFX by extension in any case; a GFX file under another name is not read as one.
  Image l8a8;
  l8a8.createSoft(3, 3, IMAGE_L8A8);
  l8a8.clear();
  Str gfx = Str(TempDir().c_str()) + "/pic.GFX";
  ASSERT_TRUE(l8a8.save(gfx));
  ASSERT_TRUE(img.import(gfx));
  EXPECT_EQ(img.type, IMAGE_L8A8);
  Str other = Str(TempDir().c_str()) + "/gfx.bin";
  ASSERT_TRUE(l8a8.save(other));
  EXPECT_FALSE(img.import(other));
}

TEST_F(ImageImport, DamagedAndTruncatedFilesFailCleanly) {
  struct Sample {
    const char* name;
    Bytes bytes;
    std::function<Bool(Image&, Str)> read;
  };
  auto bmp = [](Image& i, Str n) { return i.importBMP(n); };
  auto tga = [](Image& i, Str n) { return i.importTGA(n); };
  auto psd = [](Image& i, Str n) { return i.importPSD(n); };
  Bytes rle_tga = TgaHeader(10, 4, 4, 24, 0);
  for (Int i = 0; i < 4; i++) Add(rle_tga, {128 + 3, 1, 2, 3});
  Bytes packed;
  for (Int i = 0; i < 3 * 4; i++) Be16(packed, 2);
  for (Int i = 0; i < 3 * 4; i++) Add(packed, {0xFD, Byte(i)});
  std::vector<Sample> samples = {
      {"a.bmp", Bmp(5, 4, 8, [](Int x, Int) { return Bytes{Byte(x)}; }, Bytes(1024, 9)), bmp},
      {"b.bmp", Bmp(5, -4, 24, [](Int x, Int y) { return Bytes{Byte(x), Byte(y), 0}; }), bmp},
      {"a.tga", [] {
         Bytes b = TgaHeader(2, 4, 4, 32, 0);
         b.resize(b.size() + 64, 5);
         return b;
       }(), tga},
      {"b.tga", rle_tga, tga},
      {"a.psd", Psd(3, 4, 4, 8, 3, 0, Bytes(48, 7)), psd},
      {"b.psd", Psd(3, 4, 4, 8, 9, 1, packed), psd},
  };
  Image img;
  for (const Sample& s : samples) {
    ASSERT_TRUE(s.read(img, WriteFile(s.name, s.bytes))) << s.name;
    // Every cut fails: each byte of the headers, then a stride through the pixels.
    for (size_t n = 0; n < s.bytes.size(); n += n < 64 ? 1 : 29) {
      Bytes cut(s.bytes.begin(), s.bytes.begin() + long(n));
      EXPECT_FALSE(s.read(img, WriteFile(s.name, cut))) << s.name << " cut at " << n;
    }
    Bytes last(s.bytes.begin(), s.bytes.end() - 1);
    EXPECT_FALSE(s.read(img, WriteFile(s.name, last))) << s.name;
    // Damaged bytes: whatever the reader makes of them, no crash, and import (which falls
    // through to D3DX) answers too.
    UInt seed = 12345;
    for (Int round = 0; round < 80; round++) {
      Bytes bad = s.bytes;
      for (Int k = 0; k < 3; k++) {
        seed = seed * 1103515245 + 12345;
        bad[(seed >> 8) % bad.size()] = Byte(seed >> 20);
      }
      Str name = WriteFile(s.name, bad);
      if (s.read(img, name)) {
        EXPECT_GT(img.w, 0);
      }
      img.import(name);
    }
  }

  // The formats that D3DX reads: a cut or damaged PNG fails in every mode and leaves the
  // image empty.
  Bytes png = Png(8, 8, [](Int x, Int y) { return Color(Byte(x * 30), Byte(y * 30), 9, 255); });
  Bytes damaged = png;
  for (size_t i = 40; i < damaged.size(); i += 7) damaged[i] ^= 0x5A;
  for (const Bytes& bad : {Bytes(png.begin(), png.begin() + long(png.size() / 2)), Bytes(png.begin(), png.begin() + 30),
                           damaged}) {
    Str name = WriteFile("bad.png", bad);
    for (Int mode : {-1, Int(IMAGE_MODE_TEXTURE), Int(IMAGE_MODE_CUBE), Int(IMAGE_MODE_SURF_SCRATCH)}) {
      EXPECT_FALSE(img.import(name, -1, mode, -1)) << mode;
      EXPECT_EQ(img.type, IMAGE_NONE);
    }
  }

  // Sizes the file cannot hold are refused without making the image.
  Bytes huge_bmp = Bmp(1, 1, 24, [](Int, Int) { return Bytes{0, 0, 0}; });
  huge_bmp[18] = 0xFF, huge_bmp[19] = 0xFF, huge_bmp[20] = 0xFF, huge_bmp[21] = 0x7F;
  EXPECT_FALSE(img.importBMP(WriteFile("huge.bmp", huge_bmp)));
  Bytes huge_tga = TgaHeader(10, 65535, 65535, 32, 0);
  Add(huge_tga, {255, 1, 2, 3, 4});
  EXPECT_FALSE(img.importTGA(WriteFile("huge.tga", huge_tga)));
  EXPECT_FALSE(img.importPSD(WriteFile("huge.psd", Psd(3, 30000, 30000, 8, 3, 1, Bytes(100, 0x81)))));
  EXPECT_FALSE(img.importPSD(WriteFile("wide.psd", Psd(0xFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 32, 3, 0, Bytes(4)))));
  EXPECT_EQ(img.type, IMAGE_NONE);
}

TEST(ImageImportDeath, MustImportNamesTheFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Image img;
        img.mustImport("no/such/picture.png");
      },
      testing::ExitedWithCode(255), "Can't import image \"no/such/picture.png\"");
}
