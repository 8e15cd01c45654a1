/*
 * Builds image files byte by byte in memory, loads them through Image::load and checks the
 * resulting fields and pixels; saving is tested in the other direction by comparing the bytes
 * written. The header builders cover versions 0 to 3, Append supplies predictable pixel data, and
 * Load and Save wrap a memory File around the byte lists. Pixels of images on the device are read
 * between lock and unlock, while software images are read straight from their data pointer. Later
 * tests feed in shortened, oversized and inconsistent files, which must fail and leave the image
 * all zero. PVRTC runs through two global codec hooks that have to be set before such an image is
 * saved or loaded.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "engine/core/file.h"
#include "engine/graphics/image.h"
#include "tests/support/temp_folder.h"

using namespace OE;

namespace {

using Bytes = std::vector<Byte>;

// Least significant byte first, whatever the host's byte order. Negative sizes arrive here
// converted to unsigned, so -2 is stored as FE FF FF FF.
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; i++) b.push_back(Byte(v >> (8 * i)));
}

// Version 3 header.
Bytes Header3(int w, int h, int d, int type, int mode, int mips) {
  // Four signature bytes and the version, then three 32-bit sizes and three single bytes: 5 + 12 +
  // 3 = 20 bytes, the offset at which the tests expect pixel data to begin.
  Bytes b = {0x47, 0x46, 0x58, 0x00, 3};
  Put32(b, w), Put32(b, h), Put32(b, d);
  b.push_back(Byte(type)), b.push_back(Byte(mode)), b.push_back(Byte(mips));
  return b;
}

// Version 1 or 2 header: old type code.
Bytes Header12(int version, int w, int h, int d, int old_type, int mode, int mips) {
  // The 0xEE bytes are filler whose value the loader must not depend on. They make this header 22
  // bytes long, against 20 in version 3.
  Bytes b = {0x47, 0x46, 0x58, 0x00, Byte(version), 0xEE};
  Put32(b, w), Put32(b, h), Put32(b, d);
  b.push_back(0xEE), b.push_back(Byte(old_type)), b.push_back(Byte(mode)), b.push_back(Byte(mips));
  return b;
}

// Version 0 header: 18 bytes, with no depth and with the mip count before the mode, the reverse of
// later versions. Old mode 0 loads as a texture and 1 as a software image.
Bytes Header0(int w, int h, int old_type, int mips, int old_mode) {
  Bytes b = {0x47, 0x46, 0x58, 0x00, 0, 0xEE};
  Put32(b, w), Put32(b, h);
  b.push_back(0xEE), b.push_back(Byte(old_type)), b.push_back(Byte(mips)), b.push_back(Byte(old_mode));
  return b;
}

// Appends n bytes counting up from first and wrapping after 255, so a pixel's expected value
// follows from its offset.
void Append(Bytes& b, Int n, Byte first) {
  for (Int i = 0; i < n; i++) b.push_back(Byte(first + i));
}

// The File is given a pointer to the vector's bytes, so b has to stay alive and unchanged until
// load returns.
Bool Load(Image& img, const Bytes& b) {
  File f;
  f.openMemory(b.data(), Int(b.size()));
  return img.load(f);
}

// Returns whatever save wrote, even when it failed; pass ok to learn the result. The seek is
// needed because writing leaves the position at the end of the data.
Bytes Save(Image& img, Bool* ok = nullptr) {
  File f;
  f.openGrowingMemory(256);
  Bool saved = img.save(f);
  if (ok) *ok = saved;
  Bytes out(f.size);
  f.seek(0);
  f.get(out.data(), Int(out.size()));
  return out;
}

// Compares the raw object, padding included, with zero. It therefore holds only while an empty
// Image is represented by zero bytes throughout; a member with a nonzero default would break it.
bool IsEmpty(const Image& img) {
  const Byte* p = reinterpret_cast<const Byte*>(&img);
  for (size_t i = 0; i < sizeof(Image); i++)
    if (p[i]) return false;
  return true;
}

// The rows of a locked level, tightly packed.
Bytes LevelBytes(Image& img, Int level, Int face, Int rowBytes, Int rows) {
  // Copies row by row because pitch may be larger than rowBytes. For block-compressed types, rows
  // would have to count block rows. EXPECT is used since ASSERT can't be used in a function that
  // returns a value.
  Bytes out;
  EXPECT_TRUE(img.lock(LOCK_READ, level, face));
  for (Int y = 0; y < rows; y++) out.insert(out.end(), img.data + y * img.pitch, img.data + y * img.pitch + rowBytes);
  img.unlock();
  return out;
}

}  // namespace

using Gfx = DeviceTest;

TEST_F(Gfx, EmptyImageIsTwentyBytes) {
  Image img;
  Bytes b = Save(img);
  Bytes want = Header3(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(b, want);
  // The image is given pixels first, so the load has to clear existing contents and not merely
  // leave an empty image alone.
  img.createSoft(2, 2, IMAGE_L8);
  EXPECT_TRUE(Load(img, b));
  EXPECT_TRUE(IsEmpty(img));
}

TEST_F(Gfx, TwoByTwoTextureWithTwoLevels) {
  Bytes file = Header3(2, 2, 1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 2);
  // Offset 17 is where the sizes end (5 + 12), so this pins the stored numbers of the type and
  // mode as well as their order.
  EXPECT_EQ(Bytes(file.begin() + 17, file.end()), (Bytes{0x01, 0x00, 0x02}));
  Append(file, 16, 0x10);  // level 0: two rows of 8 bytes
  Append(file, 4, 0xA0);   // level 1: one row of 4 bytes
  ASSERT_EQ(file.size(), 40u);

  Image img;
  ASSERT_TRUE(Load(img, file));
  EXPECT_EQ(img.mode, IMAGE_MODE_TEXTURE);
  EXPECT_EQ(img.type, IMAGE_B8G8R8A8);
  EXPECT_EQ(img.mips, 2);
  ASSERT_TRUE(img.lock(LOCK_READ, 0, 0));
  // Pixel (1, 1) starts at 1 * 8 + 1 * 4 = 12 in the level, so its bytes are 1C 1D 1E 1F, read as
  // a little-endian number.
  EXPECT_EQ(img.pixel(1, 1), 0x1F1E1D1Cu);
  img.unlock();
  ASSERT_TRUE(img.lock(LOCK_READ, 1, 0));
  EXPECT_EQ(img.pixel(0, 0), 0xA3A2A1A0u);
  img.unlock();
  EXPECT_EQ(Save(img), file);
}

TEST_F(Gfx, DXT5TextureOfFiveByThree) {
  Bytes file = Header3(5, 3, 1, IMAGE_DXT5, IMAGE_MODE_TEXTURE, 3);
  // Level 0: one row of two blocks; levels 1 and 2: one block each.
  Bytes block = {255, 0, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00};  // red, alpha 255
  // The size 5 x 3 is padded to 8 x 4. That takes two 4 x 4 blocks at level 0, then one each for 4
  // x 2 and 2 x 1, four in all.
  for (int i = 0; i < 4; i++) file.insert(file.end(), block.begin(), block.end());
  // Bytes 8 and 9 of a block hold its first 5:6:5 colour, and the zero index bits select that
  // colour for each pixel. 0x001F is full blue.
  file[20 + 16 + 8] = 0x1F, file[20 + 16 + 9] = 0x00;  // second block: blue
  ASSERT_EQ(file.size(), 20u + 32 + 16 + 16);

  Image img;
  ASSERT_TRUE(Load(img, file));
  EXPECT_EQ(img.hw_w, 8);
  EXPECT_EQ(img.hw_h, 4);
  EXPECT_EQ(img.mips, 3);
  ASSERT_TRUE(img.lock(LOCK_READ, 0, 0));
  // A full 5-bit channel is expected as 31 * 8 = 248, not stretched to 255.
  EXPECT_EQ(img.color(0, 0).r, 248);
  EXPECT_EQ(img.color(4, 2).b, 248);
  EXPECT_EQ(img.color(4, 2).a, 255);
  img.unlock();
  EXPECT_EQ(Save(img), file);
}

TEST_F(Gfx, CubesStoreEveryLevelInVersionThreeAndOnlyLevelZeroBefore) {
  Image cube;
  ASSERT_TRUE(cube.create(8, 8, 1, IMAGE_A8, IMAGE_MODE_CUBE, 4));
  for (Int level = 0; level < 4; level++)
    for (Int face = 0; face < 6; face++) {
      ASSERT_TRUE(cube.lock(LOCK_WRITE, level, face));
      // lw and lh are the sizes of the locked level. The largest value written is 3 * 50 + 5 * 7 =
      // 185, so nothing wraps in the 8-bit type.
      for (Int y = 0; y < cube.lh; y++)
        for (Int x = 0; x < cube.lw; x++) cube.setPixel(x, y, UInt(level * 50 + face * 7 + y + x));
      cube.unlock();
    }
  Bytes file = Save(cube);
  // Each face takes 64 + 16 + 4 + 1 = 85 bytes. Blocks are ordered by level first and by face
  // within a level.
  ASSERT_EQ(file.size(), 20u + 6 * (64 + 16 + 4 + 1));  // 24 level blocks
  // Level 1 of face 2 follows level 0 of every face and level 1 of faces 0 and 1.
  EXPECT_EQ(file[20 + 6 * 64 + 2 * 16 + 5], Byte(50 + 14 + 1 + 1));
  Image back;
  ASSERT_TRUE(Load(back, file));
  for (Int level = 0; level < 4; level++)
    for (Int face = 0; face < 6; face++) {
      Int n = 8 >> level;
      EXPECT_EQ(LevelBytes(back, level, face, n, n), LevelBytes(cube, level, face, n, n));
    }

  // Version 2 with the same header: six level-0 blocks only.
  Bytes v2 = Header12(2, 8, 8, 1, 7, IMAGE_MODE_CUBE, 4);
  for (Int face = 0; face < 6; face++) Append(v2, 64, Byte(face * 10));
  ASSERT_TRUE(Load(back, v2));
  // The header's level count is kept even though the file has pixels for level 0 only.
  EXPECT_EQ(back.mips, 4);
  ASSERT_TRUE(back.lock(LOCK_READ, 0, 5));
  // Face 5 was filled from 5 * 10 = 50 upwards, so its second pixel is 51.
  EXPECT_EQ(back.pixel(1, 0), 51u);
  back.unlock();
}

TEST_F(Gfx, VersionOneCompressedRowsAreNotRoundedUp) {
  // A DXT3 texture 6 pixels wide: 24-byte block rows in version 1, 32 in versions 2 and 3.
  Bytes v1 = Header12(1, 6, 4, 1, 13, IMAGE_MODE_TEXTURE, 1);
  // Eight bytes of 4-bit alpha, all opaque, then two equal 5:6:5 colours 0xF800 (red) and zero
  // indices.
  Bytes block = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
  v1.insert(v1.end(), block.begin(), block.end());
  // A DXT3 block row takes 4 bytes per pixel of width: 6 * 4 = 24 unrounded, 8 * 4 = 32 once the
  // width is rounded up to whole blocks. The file thus ends 8 bytes into the second block.
  Append(v1, 8, 0x11);  // the first half of the second block: its alpha
  Image img;
  ASSERT_TRUE(Load(img, v1));
  EXPECT_EQ(img.type, IMAGE_DXT3);
  ASSERT_TRUE(img.lock(LOCK_READ, 0, 0));
  EXPECT_EQ(img.color(0, 0).r, 248);
  EXPECT_EQ(img.color(0, 0).a, 255);
  EXPECT_EQ(img.color(4, 0).a, 1 * 17);   // low nibble of 0x11
  EXPECT_EQ(img.color(4, 0).r, 0);        // colour half not stored
  img.unlock();
  Bytes v3 = Save(img);
  // Saving writes version 3, so the row grows to two whole blocks.
  EXPECT_EQ(v3.size(), 20u + 32);

  Bytes v2 = Header12(2, 6, 4, 1, 13, IMAGE_MODE_TEXTURE, 1);
  Append(v2, 24, 0);
  EXPECT_FALSE(Load(img, v2));  // 24 bytes are too few for version 2
  Append(v2, 8, 0);
  EXPECT_TRUE(Load(img, v2));
}

TEST_F(Gfx, VersionZeroSoftwareR8G8B8IsSwapped) {
  Bytes v0 = Header0(1, 1, 3, 1, 1);
  ASSERT_EQ(v0.size(), 18u);
  // One pixel of old type 3. Only this version has the first and third bytes exchanged on loading.
  v0.insert(v0.end(), {0x10, 0x20, 0x30});
  Image img;
  ASSERT_TRUE(Load(img, v0));
  EXPECT_EQ(img.mode, IMAGE_MODE_SOFT);
  EXPECT_EQ(img.type, IMAGE_R8G8B8);
  EXPECT_EQ(Bytes(img.data, img.data + 3), (Bytes{0x30, 0x20, 0x10}));
  // Version 3 keeps the bytes as they are.
  Bytes v3 = Header3(1, 1, 1, IMAGE_R8G8B8, IMAGE_MODE_SOFT, 1);
  v3.insert(v3.end(), {0x10, 0x20, 0x30});
  ASSERT_TRUE(Load(img, v3));
  EXPECT_EQ(Bytes(img.data, img.data + 3), (Bytes{0x10, 0x20, 0x30}));

  // A version-0 texture: one slice per level with the version-1 row rule.
  Bytes tex = Header0(2, 1, 9, 2, 0);
  // Old type 9 is L8: 5 and 6 are the two pixels of level 0, and 7 is the single pixel of level 1.
  tex.insert(tex.end(), {5, 6, 7});
  ASSERT_TRUE(Load(img, tex));
  EXPECT_EQ(img.type, IMAGE_L8);
  EXPECT_EQ(img.mode, IMAGE_MODE_TEXTURE);
  ASSERT_TRUE(img.lock(LOCK_READ, 1, 0));
  EXPECT_EQ(img.pixel(0, 0), 7u);
  img.unlock();
}

TEST_F(Gfx, OldTypeCodes) {
  // Pairs of old code and expected current type. Several old codes share one type, such as 7 and
  // 8, and codes without a counterpart give 0.
  const int codes[][2] = {{0, 0},   {1, 1},   {2, 1},   {3, 3},   {4, 0},   {5, 0},   {6, 0},   {7, 6},
                          {8, 6},   {9, 7},   {10, 12}, {11, 0},  {12, 8},  {13, 9},  {14, 10}, {15, 11},
                          {16, 12}, {17, 13}, {18, 14}, {19, 15}, {20, 16}, {21, 17}, {22, 18}, {23, 19},
                          {24, 20}, {25, 21}, {26, 22}, {27, 0},  {255, 0}};
  for (auto& c : codes) EXPECT_EQ(ImageTypeFromOld(Byte(c[0])), c[1]) << c[0];
  // An unknown old type loads as 32-bit colour.
  Bytes v2 = Header12(2, 1, 1, 1, 4, IMAGE_MODE_TEXTURE, 1);
  Append(v2, 4, 1);
  Image img;
  ASSERT_TRUE(Load(img, v2));
  // ImageTypeFromOld gives 0 for code 4, so load itself has to put B8G8R8A8 in its place, reading
  // 4 bytes per pixel.
  EXPECT_EQ(img.type, IMAGE_B8G8R8A8);
}

TEST_F(Gfx, TypesTheDeviceCannotHoldAreConverted) {
  Bytes file = Header3(2, 2, 1, IMAGE_R8G8B8, IMAGE_MODE_TEXTURE, 2);
  file.insert(file.end(), {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120});  // level 0
  file.insert(file.end(), {1, 2, 3});                                          // level 1
  Image img;
  ASSERT_TRUE(Load(img, file));
  EXPECT_EQ(img.type, IMAGE_B8G8R8A8);
  EXPECT_EQ(img.mode, IMAGE_MODE_TEXTURE);
  EXPECT_EQ(img.w, 2);
  EXPECT_EQ(img.mips, 2);
  ASSERT_TRUE(img.lock(LOCK_READ, 0, 0));
  // The last stored triple, 100 110 120, is 64 6E 78 in hex. The source has no alpha, so the
  // conversion fills in FF.
  EXPECT_EQ(img.pixel(1, 1), 0xFF646E78u);  // red 100, green 110, blue 120
  img.unlock();
  ASSERT_TRUE(img.lock(LOCK_READ, 1, 0));
  EXPECT_EQ(img.pixel(0, 0), 0xFF010203u);
  img.unlock();

  // Volumes convert slice by slice.
  Bytes vol = Header3(1, 1, 2, IMAGE_I24, IMAGE_MODE_VOLUME, 1);
  // Two slices of one 24-bit pixel each, least significant byte first. The top byte C0 of the
  // second slice becomes its red, green and blue.
  vol.insert(vol.end(), {0, 0, 0x40, 0, 0, 0xC0});
  ASSERT_TRUE(Load(img, vol));
  ASSERT_TRUE(img.lock(LOCK_READ, 0, 0));
  EXPECT_EQ(img.pixel(0, 0, 1), 0xFFC0C0C0u);
  img.unlock();
  // Five of the six bytes remain, so the second slice is incomplete and the converting path must
  // report it.
  vol.pop_back();
  EXPECT_FALSE(Load(img, vol));
}

TEST_F(Gfx, VolumeAndSoftwareRoundTrips) {
  Image vol;
  // A mip count of 0 asks for the full chain, here 4 x 2 x 3, 2 x 1 x 1 and 1 x 1 x 1.
  ASSERT_TRUE(vol.create(4, 2, 3, IMAGE_F16_2, IMAGE_MODE_VOLUME, 0));
  for (Int level = 0; level < vol.mips; level++) {
    ASSERT_TRUE(vol.lock(LOCK_WRITE, level, 0));
    for (Int z = 0; z < vol.ld; z++)
      for (Int y = 0; y < vol.lh; y++)
        for (Int x = 0; x < vol.lw; x++) vol.setColorF(x, y, z, Vec4(float(level), float(x + y + z), 0, 0));
    vol.unlock();
  }
  Bytes file = Save(vol);
  // Two 16-bit floats make 4 bytes per pixel, and the levels hold 24 + 2 + 1 pixels: 20 + 108 =
  // 128 bytes.
  EXPECT_EQ(file.size(), 20u + 4 * (4 * 2 * 3 + 2 * 1 * 1 + 1 * 1 * 1));
  Image back;
  ASSERT_TRUE(Load(back, file));
  EXPECT_EQ(Save(back), file);
  ASSERT_TRUE(back.lock(LOCK_READ, 0, 0));
  // The second channel was set to x + y + z = 3 + 1 + 2. Small whole numbers are exact in 16-bit
  // floats, so nothing is lost on the way.
  EXPECT_FLOAT_EQ(back.colorF(3, 1, 2).y, 6);
  back.unlock();

  Image soft;
  soft.create(3, 2, 2, IMAGE_I24, IMAGE_MODE_SOFT, 1);
  for (UInt i = 0; i < soft.slice_pitch * 2; i++) soft.data[i] = Byte(i * 3);
  file = Save(soft);
  // 3 * 2 * 2 pixels of 3 bytes are 36 bytes.
  EXPECT_EQ(file.size(), 20u + 36);
  ASSERT_TRUE(Load(back, file));
  EXPECT_EQ(back.mode, IMAGE_MODE_SOFT);
  EXPECT_EQ(back.d, 2);
  EXPECT_EQ(Bytes(back.data, back.data + 36), Bytes(soft.data, soft.data + 36));
}

TEST_F(Gfx, NamedFiles) {
  const TempFolder dir;
  std::string path = dir / "a.gfx";
  Image img;
  img.createSoft(2, 1, IMAGE_L8A8);
  img.setPixel(1, 0, 0x1234);
  ASSERT_TRUE(img.save(Str(path.c_str())));
  Image back;
  ASSERT_TRUE(back.load(Str(path.c_str())));
  EXPECT_EQ(back.pixel(1, 0), 0x1234u);
  // Loading a name that doesn't exist must also drop the picture that back held from the load
  // before.
  EXPECT_FALSE(back.load(Str((path + "x").c_str())));
  EXPECT_TRUE(IsEmpty(back));

  // Images that are no texture, volume, cube or software image are not saved.
  Image rt;
  ASSERT_TRUE(rt.create(4, 4, 1, IMAGE_B8G8R8A8, IMAGE_MODE_RT, 1));
  // The mode has to be refused before the target file is opened for writing, or the file saved
  // above would be lost.
  EXPECT_FALSE(rt.save(Str(path.c_str())));
  ASSERT_TRUE(back.load(Str(path.c_str())));  // the old file is kept
  Bool ok = true;
  // The refusal also comes before the header, so not a single byte is written.
  EXPECT_TRUE(Save(rt, &ok).empty());
  EXPECT_FALSE(ok);
}

// Every shortened copy of a valid file, and files with damaged fields, fail
// cleanly and leave the image empty.
TEST_F(Gfx, TruncatedAndDamagedFilesFail) {
  std::vector<Bytes> files;
  Bytes t = Header3(2, 2, 1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 2);
  Append(t, 20, 1);
  files.push_back(t);
  Bytes c = Header3(4, 4, 1, IMAGE_DXT5, IMAGE_MODE_CUBE, 1);
  Append(c, 96, 0);
  files.push_back(c);
  Bytes s = Header3(3, 1, 2, IMAGE_R8G8, IMAGE_MODE_SOFT, 1);
  Append(s, 12, 0);
  files.push_back(s);
  Bytes v0 = Header0(1, 2, 3, 1, 1);
  Append(v0, 6, 0);
  files.push_back(v0);
  Bytes conv = Header3(2, 2, 1, IMAGE_F32_3, IMAGE_MODE_TEXTURE, 1);
  Append(conv, 48, 0);
  files.push_back(conv);
  for (const Bytes& full : files) {
    Image img;
    // The whole file must load first; otherwise the failures below could have a cause other than
    // the missing bytes.
    ASSERT_TRUE(Load(img, full));
    // Starts with an empty file and ends one byte short of the full one, so cuts fall inside the
    // header as well as the pixels.
    for (size_t n = 0; n < full.size(); n++) {
      Bytes part(full.begin(), full.begin() + n);
      ASSERT_FALSE(Load(img, part)) << n << " of " << full.size();
      ASSERT_TRUE(IsEmpty(img));
    }
  }

  Image img;
  // About 2^31 * 2^31 * 16 = 2^66 bytes, which doesn't fit even in 64 bits, so a plain product
  // could wrap to a small size.
  Bytes bad = Header3(0x7FFFFFFF, 0x7FFFFFFF, 1, IMAGE_F32_4, IMAGE_MODE_SOFT, 1);  // no huge block
  Append(bad, 64, 0);
  EXPECT_FALSE(Load(img, bad));
  // Rounding this height up to a multiple of 4 goes past the largest signed 32-bit number.
  bad = Header3(4, 0x7FFFFFFF, 1, IMAGE_DXT3, IMAGE_MODE_TEXTURE, 1);  // block rows of the largest height
  Append(bad, 64, 0);
  EXPECT_FALSE(Load(img, bad));
  bad = Header3(0x7FFFFFFF, 4, 1, IMAGE_DXT5, IMAGE_MODE_TEXTURE, 1);
  Append(bad, 64, 0);
  EXPECT_FALSE(Load(img, bad));
  // 3.6 billion pixels exceed a signed 32-bit count, and the file has no pixel data at all.
  bad = Header3(60000, 60000, 1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 0);
  EXPECT_FALSE(Load(img, bad));
  bad = Header3(100000, 100000, 100000, IMAGE_B8G8R8A8, IMAGE_MODE_VOLUME, 0);
  EXPECT_FALSE(Load(img, bad));
  bad = Header3(2, 2, 1, 40, IMAGE_MODE_SOFT, 1);  // no such type
  Append(bad, 64, 0);
  EXPECT_FALSE(Load(img, bad));
  bad = Header3(2, 2, 1, IMAGE_B8G8R8A8, IMAGE_MODE_SURF, 1);  // mode without pixels
  Append(bad, 64, 0);
  EXPECT_FALSE(Load(img, bad));
  bad = Header3(-2, 2, 1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 1);
  EXPECT_FALSE(Load(img, bad));
  bad = Header3(2, 2, 1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 1);
  bad[4] = 4;  // version
  EXPECT_FALSE(Load(img, bad));
  bad[0] = 'X';
  // The version is made valid again so that the signature alone is wrong.
  bad[4] = 3;
  EXPECT_FALSE(Load(img, bad));
  EXPECT_TRUE(IsEmpty(img));
}

// Cube faces are square: a cube whose sides differ fails before anything is made,
// on the direct path and on the converting one.
TEST_F(Gfx, CubesWithUnequalSidesFail) {
  struct {
    Int w, h, type, bytes;
  } cases[] = {{1, 8, IMAGE_B8G8R8A8, 6 * 8 * 4}, {8, 1, IMAGE_B8G8R8A8, 6 * 8 * 4}, {1, 8, IMAGE_R8G8B8, 6 * 8 * 3}};
  for (auto& c : cases) {
    Bytes file = Header3(c.w, c.h, 1, c.type, IMAGE_MODE_CUBE, 1);
    // The file holds all the bytes its header calls for, so the load can't fail for lack of data,
    // only because of the shape.
    Append(file, c.bytes, 1);
    Image img;
    EXPECT_FALSE(Load(img, file)) << c.w << "x" << c.h << " type " << c.type;
    EXPECT_TRUE(IsEmpty(img));
  }
}

// The size guard counts what is made: six faces of a cube, every level, and a type
// without bytes as the B8G8R8A8 image it is loaded as; a file that holds it all loads.
TEST_F(Gfx, HeadersClaimingMoreThanTheFileHoldsFail) {
  Image img;
  // Counted as B8G8R8A8 this is 6 * 64 * 64 * 4 = 98304 bytes, while the file is a bare header.
  Bytes null_cube = Header3(64, 64, 1, IMAGE_NULL, IMAGE_MODE_CUBE, 1);
  EXPECT_FALSE(Load(img, null_cube));
  Bytes null_tex = Header3(10753, 3, 1, IMAGE_NULL, IMAGE_MODE_TEXTURE, 0);
  EXPECT_FALSE(Load(img, null_tex));
  Bytes one_face = Header3(16, 16, 1, IMAGE_B8G8R8A8, IMAGE_MODE_CUBE, 1);
  // One face is 1024 bytes of the 6144 that the cube needs.
  Append(one_face, 16 * 16 * 4, 0);
  EXPECT_FALSE(Load(img, one_face));
  EXPECT_TRUE(IsEmpty(img));

  Bytes full = Header3(16, 16, 1, IMAGE_B8G8R8A8, IMAGE_MODE_CUBE, 2);
  // Both levels of the six faces: 6 * (256 + 64) * 4 = 7680 bytes. This exact amount must pass,
  // and one byte less must not.
  Append(full, 6 * (16 * 16 + 8 * 8) * 4, 0);
  EXPECT_TRUE(Load(img, full));
  full.pop_back();
  EXPECT_FALSE(Load(img, full));
}

namespace {

// A test codec: one byte per two pixels (4-bit) or per four pixels (2-bit), the
// red of the first of them.
Bool TestCompress(Int w, Int h, const void* pixels, Bool two_bit, void*& out, Int& size) {
  // Pixels are 4 bytes with red first. For 8 x 8 pixels in the 4-bit form the output is 64 / 2 =
  // 32 bytes, and byte 2 is the red of pixel 4. The malloc buffer is handed over through out and
  // not freed here.
  Int step = two_bit ? 4 : 2;
  size = w * h / step;
  Byte* o = static_cast<Byte*>(malloc(size));
  const Byte* p = static_cast<const Byte*>(pixels);
  for (Int i = 0; i < size; i++) o[i] = p[i * step * 4];
  out = o;
  return true;
}

// Spreads each stored byte over its 2 or 4 pixels as an opaque grey, so only the first red of a
// group survives a round trip.
Bool TestDecompress(Int w, Int h, const void* data, Bool two_bit, void*& out, Int& size) {
  Int step = two_bit ? 4 : 2;
  size = w * h * 4;
  Byte* o = static_cast<Byte*>(malloc(size));
  const Byte* d = static_cast<const Byte*>(data);
  for (Int i = 0; i < w * h; i++) o[i * 4] = o[i * 4 + 1] = o[i * 4 + 2] = d[i / step], o[i * 4 + 3] = 255;
  out = o;
  return true;
}

}  // namespace

TEST_F(Gfx, PVRTCLevelsGoThroughTheCodecHooks) {
  // The hooks are global pointers; both are needed here, one for saving and one for loading.
  PVRTCCompress = TestCompress;
  PVRTCDecompress = TestDecompress;
  Image img;
  ASSERT_TRUE(img.create(5, 3, 1, IMAGE_PVRTC4, IMAGE_MODE_TEXTURE, 0));
  ASSERT_EQ(img.hw_w, 8);
  ASSERT_EQ(img.mips, 4);
  ASSERT_TRUE(img.lock(LOCK_WRITE, 0, 0));
  for (Int x = 0; x < 5; x++) img.setColor(x, 0, Color(Byte(x * 10), 0, 0, 255));
  img.unlock();
  Bytes file = Save(img);
  // Levels of 8x8 pixels at least: 32 bytes each for the 4-bit variant.
  EXPECT_EQ(file.size(), 20u + 4 * 32);
  // Byte 2 stands for pixels 4 and 5, and pixel 4 was set to 4 * 10.
  EXPECT_EQ(file[20 + 2], 40);  // pixel 4 of row 0
  EXPECT_EQ(file[20 + 3], 40);  // columns past the level repeat its last one
  Image back;
  ASSERT_TRUE(Load(back, file));
  ASSERT_TRUE(back.lock(LOCK_READ, 0, 0));
  EXPECT_EQ(back.color(4, 0).r, 40);
  // Pixel 1 was written as 10 but shares a codec byte with pixel 0, whose red is 0.
  EXPECT_EQ(back.color(1, 0).r, 0);
  back.unlock();
  file.resize(file.size() - 1);
  EXPECT_FALSE(Load(back, file));
  // Cleared so that tests running later in this process find no codec installed.
  PVRTCCompress = nullptr;
  PVRTCDecompress = nullptr;
}

TEST(GfxDeath, PVRTCWithoutTheCodecEndsTheProgram) {
  // In this style the child process starts the test program afresh instead of continuing from a
  // fork, which suits a parent that may have threads running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* message = "Can't process IMAGE_PVRTC Image.\n\"SUPPORT_PVRTC\" must be used inside \"InitPre\".\n"
                        "This is available only for Windows 32-bit.";
  EXPECT_EXIT(
      {
        Image img;
        img.type = IMAGE_PVRTC2;
        File f;
        f.openGrowingMemory(64);
        img.save(f);
      },
      testing::ExitedWithCode(255), testing::HasSubstr(message));
  // The header has no pixel data behind it, so the codec check must come before any size check
  // that would simply return false.
  EXPECT_EXIT(
      {
        Bytes b = Header3(8, 8, 1, IMAGE_PVRTC4, IMAGE_MODE_TEXTURE, 1);
        Image img;
        Load(img, b);
      },
      testing::ExitedWithCode(255), testing::HasSubstr(message));
}
