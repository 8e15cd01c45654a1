/*
 * Checks the life of an Image on a Direct3D 9 device: creation in each mode, size rules, locking,
 * mip maps, sharing, swapping and release. Most tests run on the device fixture and follow one
 * path: create, lock a level or face, touch pixels through data and pitch, unlock, then lock again
 * or read the surface back. An image carries one lock at a time, so each lock is paired with an
 * unlock before the next. The last two tests use no fixture and cover the fatal constructor and
 * the release of images held in an array.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "device_fixture.h"
#include "engine/app/app.h"
#include "engine/core/array.h"
#include "engine/core/memory.h"
#include "engine/graphics/image.h"

using namespace OE;

namespace {

// Looks at the object byte by byte, so a member left behind by del or by a failed create is found
// without naming it. It holds only if the whole object is zeroed as raw memory, padding included.
bool AllZero(const Image& img) {
  const Byte* p = reinterpret_cast<const Byte*>(&img);
  for (size_t i = 0; i < sizeof(Image); i++)
    if (p[i]) return false;
  return true;
}

// A byte that tells level, face, slice, row and column apart.
Byte Mark(Int level, Int face, Int z, Int y, Int x) { return Byte(level * 61 + face * 37 + z * 23 + y * 7 + x); }

}  // namespace

using ImageDevice = DeviceTest;

TEST_F(ImageDevice, SizeRules) {
  Image img;
  // All sizes zero is a request for an empty image and succeeds; one zero beside other sizes, as
  // in the 0x5 case below, is an error.
  EXPECT_TRUE(img.create(0, 0, 0, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 1));
  EXPECT_TRUE(AllZero(img));
  EXPECT_FALSE(img.create(0, 5, 1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 1));
  EXPECT_FALSE(img.create(8, 8, 2, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 1));  // depth without a depth mode
  EXPECT_FALSE(img.create(8, 8, 1, ImageType(34), IMAGE_MODE_SOFT, 1));
  EXPECT_FALSE(img.create(8, 8, 1, IMAGE_I24, IMAGE_MODE_TEXTURE, 1));  // no Direct3D format
  EXPECT_FALSE(img.create(8, 8, 1, IMAGE_DXT5, IMAGE_MODE_VOLUME, 1));  // the adapter has no DXT volumes
  EXPECT_TRUE(AllZero(img));

  ASSERT_TRUE(img.create(8, 8, 1, ImageType(-1), IMAGE_MODE_TEXTURE, 0));
  EXPECT_EQ(img.type, IMAGE_B8G8R8A8);
  EXPECT_EQ(img.mips, 4);

  // Soft DXT: 12x12 blocks, 48 bytes per block row, 3 rows.
  ASSERT_TRUE(img.create(10, 10, 1, IMAGE_DXT5, IMAGE_MODE_SOFT, 0));
  EXPECT_EQ(img.hw_w, 12);
  EXPECT_EQ(img.hw_h, 12);
  EXPECT_EQ(img.pitch, 48u);
  EXPECT_EQ(img.slice_pitch, 144u);
  // A full chain was asked for with 0, but a memory image has a single level.
  EXPECT_EQ(img.mips, 1);
  EXPECT_EQ(img.lw, 10);
  EXPECT_NE(img.data, nullptr);
  EXPECT_EQ(img.lock_mode, 0);

  // PVRTC: plain colour in memory, a square power-of-two texture with a full chain.
  ASSERT_TRUE(img.create(5, 5, 1, IMAGE_PVRTC4, IMAGE_MODE_SOFT, 1));
  EXPECT_EQ(img.type, IMAGE_B8G8R8A8);
  // The longer side 20 is raised to 32 and used for both directions. The chain then runs from 32
  // down to 1, which is 6 levels, although 2 were asked for.
  ASSERT_TRUE(img.create(20, 10, 1, IMAGE_PVRTC4, IMAGE_MODE_TEXTURE, 2));
  EXPECT_EQ(img.type, IMAGE_PVRTC4);
  EXPECT_EQ(img.hw_w, 32);
  EXPECT_EQ(img.hw_h, 32);
  EXPECT_EQ(img.mips, 6);
  EXPECT_EQ(img.w, 20);
}

TEST_F(ImageDevice, PowerOfTwoPadding) {
  Image img;
  ASSERT_TRUE(img.create(100, 60, 1, IMAGE_DXT5, IMAGE_MODE_TEXTURE, 0));
  EXPECT_EQ(img.hw_w, 100);
  EXPECT_EQ(img.hw_h, 60);
  EXPECT_EQ(img.mips, 7);

  D3D9GlForcePow2(true);
  // The capabilities are read again after the switch, so that the flags in D show the new limits.
  D.getCaps();
  ASSERT_TRUE(D.texPow2 && D.volumePow2 && D.cubePow2);
  ASSERT_TRUE(img.create(100, 60, 1, IMAGE_DXT5, IMAGE_MODE_TEXTURE, 0));
  EXPECT_EQ(img.hw_w, 128);
  EXPECT_EQ(img.hw_h, 64);
  EXPECT_EQ(img.w, 100);
  EXPECT_EQ(img.h, 60);
  // The level count follows the used size, not the padded one: 100 halves down to 1 in 7 levels,
  // while 128 would take 8.
  EXPECT_EQ(img.mips, 7);

  // The lock exposes the used part of a level only, with the padded pitch.
  ASSERT_TRUE(img.lock(LOCK_READ, 2, 0));
  EXPECT_EQ(img.lw, 25);
  EXPECT_EQ(img.lh, 15);
  EXPECT_EQ(img.pitch, 16u * 8);  // 32 pixels wide: 8 blocks
  EXPECT_EQ(img.slice_pitch, 4u * img.pitch);
  img.unlock();

  ASSERT_TRUE(img.create(5, 6, 3, IMAGE_B8G8R8A8, IMAGE_MODE_VOLUME, 1));
  EXPECT_EQ(img.hw_w, 8);
  EXPECT_EQ(img.hw_d, 4);
  EXPECT_EQ(img.d, 3);
  ASSERT_TRUE(img.create(5, 5, 1, IMAGE_B8G8R8A8, IMAGE_MODE_SOFT, 1));
  EXPECT_EQ(img.hw_w, 5);  // software images are never padded
}

TEST_F(ImageDevice, EveryModeIsMadeOnTheDevice) {
  struct Case {
    ImageMode mode;
    ImageType type;
    bool lockable, hasSurface, hasBase;
    Int mips;
  };
  // The images are 8 wide and ask for a full chain, so textures, volumes and cubes get the 4
  // levels 8, 4, 2 and 1. Render and depth textures stay at one level, and plain surfaces report
  // 0. Render targets and depth images cannot be locked.
  const Case cases[] = {
      {IMAGE_MODE_TEXTURE, IMAGE_B8G8R8A8, true, true, true, 4},
      {IMAGE_MODE_VOLUME, IMAGE_F16, true, false, true, 4},
      {IMAGE_MODE_CUBE, IMAGE_DXT3, true, false, true, 4},
      {IMAGE_MODE_SOFT, IMAGE_R8G8B8, true, false, false, 1},
      {IMAGE_MODE_RT, IMAGE_F32, false, true, true, 1},
      {IMAGE_MODE_SURF_SCRATCH, IMAGE_L8A8, true, true, false, 0},
      {IMAGE_MODE_SURF_SYSTEM, IMAGE_R8G8B8A8, true, true, false, 0},
      {IMAGE_MODE_SURF, IMAGE_B8G8R8A8, true, true, false, 0},
      {IMAGE_MODE_SURF_RT, IMAGE_B8G8R8A8, false, true, false, 0},
      {IMAGE_MODE_RT_CUBE, IMAGE_F16_4, false, false, true, 1},
      {IMAGE_MODE_DS, IMAGE_D24S8, false, true, false, 0},
      {IMAGE_MODE_DS_MS, IMAGE_D24X8, false, true, false, 0},
      {IMAGE_MODE_DS_TEXTURE, IMAGE_INTZ, false, true, true, 1},
      {IMAGE_MODE_DS_TEXTURE2, IMAGE_D24S8, false, true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    Image img;
    Int d = c.mode == IMAGE_MODE_VOLUME ? 8 : 1;
    ASSERT_TRUE(img.create(8, 8, d, c.type, c.mode, 0));
    EXPECT_EQ(img.type, c.type);
    EXPECT_EQ(img.mode, c.mode);
    EXPECT_EQ(img.mips, c.mips);
    EXPECT_EQ(img.byte_pp, ImageTypes[c.type].byte_pp);
    EXPECT_EQ(img.surface != nullptr, c.hasSurface);
    EXPECT_EQ(img.base != nullptr, c.hasBase);
    EXPECT_EQ(img.hw_w, 8);
    EXPECT_EQ(img.hw_d, d);
    EXPECT_EQ(img.multiSample(), c.mode == IMAGE_MODE_SURF_RT || c.mode == IMAGE_MODE_DS_MS);
    EXPECT_EQ(img.lock(LOCK_READ, 0, 0), c.lockable);
    // Also runs after a refused lock, where it must do nothing.
    img.unlock();
    img.del();
    EXPECT_TRUE(AllZero(img));
  }
}

TEST_F(ImageDevice, RenderTargetsStartTransparentAndTakeAFill) {
  Image rt;
  ASSERT_TRUE(rt.create(4, 4, 1, IMAGE_B8G8R8A8, IMAGE_MODE_RT, 1));
  uint32_t px[16];
  // The pattern keeps a read that wrote nothing from passing as a cleared target.
  memset(px, 0xAB, sizeof(px));
  ASSERT_EQ(D3D9GlReadSurface(rt.surface, px, sizeof(px)), sizeof(px));
  for (uint32_t p : px) EXPECT_EQ(p, 0u);
  rt.clearHw(Vec4(1, 0.5f, 0, 1));
  ASSERT_EQ(D3D9GlReadSurface(rt.surface, px, sizeof(px)), sizeof(px));
  for (uint32_t p : px) EXPECT_EQ(p, 0xFFFF8000u);  // ARGB, 0.5 rounds to 128
}

TEST_F(ImageDevice, LocksRefuseWhatTheyCannotDo) {
  Image img;
  ASSERT_TRUE(img.create(8, 8, 1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 3));
  EXPECT_FALSE(img.lock(LOCK_READ, 3, 0));
  EXPECT_FALSE(img.lock(LOCK_READ, -1, 0));
  ASSERT_TRUE(img.lock(LOCK_READ, 2, 0));
  // The refused lock must leave the first one as it was, so lock_level is still 2 and one unlock
  // is enough.
  EXPECT_FALSE(img.lock(LOCK_READ, 0, 0));  // second lock
  EXPECT_EQ(img.lock_level, 2);
  img.unlock();
  img.unlock();  // not locked: nothing
  EXPECT_EQ(img.data, nullptr);

  Image cube;
  ASSERT_TRUE(cube.create(4, 4, 1, IMAGE_B8G8R8A8, IMAGE_MODE_CUBE, 1));
  EXPECT_FALSE(cube.lock(LOCK_READ, 0, 6));
  ASSERT_TRUE(cube.lock(LOCK_READ, 0, 5));
  EXPECT_EQ(cube.lock_face, 5);
  EXPECT_EQ(cube.ld, 0);  // a cube face reports no depth
  cube.unlock();
}

// Every level and face holds its own bytes, at the pitch the lock reports, and they
// reach the device: a second lock and the device's own read-back see them.
TEST_F(ImageDevice, CubeLevelsAndFacesRoundTrip) {
  Image cube;
  ASSERT_TRUE(cube.create(8, 8, 1, IMAGE_L8A8, IMAGE_MODE_CUBE, 0));
  ASSERT_EQ(cube.mips, 4);
  for (Int level = 0; level < cube.mips; level++)
    for (Int face = 0; face < 6; face++) {
      ASSERT_TRUE(cube.lock(LOCK_WRITE, level, face));
      EXPECT_EQ(cube.lw, Int(8 >> level));
      EXPECT_GE(cube.pitch, UInt(cube.lw * 2));
      // The slice argument of Mark is used here to get two different bytes per pixel, 0 for the
      // low and 1 for the high byte, so swapped bytes are noticed.
      for (Int y = 0; y < cube.lh; y++)
        for (Int x = 0; x < cube.lw; x++)
          cube.setPixel(x, y, UInt(Mark(level, face, 0, y, x)) | UInt(Mark(level, face, 1, y, x)) << 8);
      cube.unlock();
    }
  // Reading starts only after all levels and faces are written, so a write that landed in another
  // face or level would show up as a wrong mark.
  for (Int level = 0; level < cube.mips; level++)
    for (Int face = 0; face < 6; face++) {
      SCOPED_TRACE(testing::Message() << "level " << level << " face " << face);
      ASSERT_TRUE(cube.lock(LOCK_READ, level, face));
      Int n = cube.lw;
      for (Int y = 0; y < n; y++)
        for (Int x = 0; x < n; x++) ASSERT_EQ(cube.data[y * cube.pitch + x * 2], Mark(level, face, 0, y, x));
      cube.unlock();
      IDirect3DSurface9* s = nullptr;
      // GetCubeMapSurface adds a reference, which the Release below gives back. The read-back has
      // tight rows of n * 2 bytes, so it is indexed without the pitch of the lock.
      ASSERT_EQ(cube.cube->GetCubeMapSurface(D3DCUBEMAP_FACES(face), level, &s), D3D_OK);
      std::vector<Byte> back(n * n * 2);
      ASSERT_EQ(D3D9GlReadSurface(s, back.data(), back.size()), back.size());
      s->Release();
      for (Int y = 0; y < n; y++)
        for (Int x = 0; x < n; x++) {
          ASSERT_EQ(back[(y * n + x) * 2], Mark(level, face, 0, y, x));
          ASSERT_EQ(back[(y * n + x) * 2 + 1], Mark(level, face, 1, y, x));
        }
    }
}

TEST_F(ImageDevice, VolumeLevelsRoundTrip) {
  Image vol;
  ASSERT_TRUE(vol.create(4, 8, 6, IMAGE_R8G8B8A8, IMAGE_MODE_VOLUME, 0));
  ASSERT_EQ(vol.mips, 4);
  for (Int level = 0; level < vol.mips; level++) {
    ASSERT_TRUE(vol.lock(LOCK_WRITE, level, 0));
    // Depth halves with the level but stops at 1: 6, 3, 1, 1. The chain has 4 levels because of
    // the height 8.
    EXPECT_EQ(vol.ld, std::max(1, 6 >> level));
    EXPECT_GE(vol.slice_pitch, vol.pitch * UInt(vol.lh));
    // The multiplication repeats the mark in all four bytes, so the check below can look at the
    // last one alone.
    for (Int z = 0; z < vol.ld; z++)
      for (Int y = 0; y < vol.lh; y++)
        for (Int x = 0; x < vol.lw; x++) vol.setPixel(x, y, z, Mark(level, 0, z, y, x) * 0x01010101u);
    vol.unlock();
  }
  for (Int level = vol.mips - 1; level >= 0; level--) {
    ASSERT_TRUE(vol.lock(LOCK_READ, level, 0));
    for (Int z = 0; z < vol.ld; z++)
      for (Int y = 0; y < vol.lh; y++)
        for (Int x = 0; x < vol.lw; x++)
          ASSERT_EQ(vol.data[z * vol.slice_pitch + y * vol.pitch + x * 4 + 3], Mark(level, 0, z, y, x));
    EXPECT_EQ(vol.pixel(0, 0, vol.ld), 0u);  // past the last slice
    vol.unlock();
  }
}

TEST_F(ImageDevice, MipMapsAreRebuiltFromLevelZero) {
  Image img;
  ASSERT_TRUE(img.create(4, 4, 1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 0));
  ASSERT_TRUE(img.lock(LOCK_WRITE, 0, 0));
  // The left half is white and the right half black. Level 1 has one column of each, still
  // unmixed, and level 2 averages them to 127.5, hence the tolerance of 1 around 128.
  for (Int y = 0; y < 4; y++)
    for (Int x = 0; x < 4; x++) img.setPixel(x, y, x < 2 ? 0xFFFFFFFFu : 0xFF000000u);
  img.unlock();
  img.updateMipMaps();
  ASSERT_TRUE(img.lock(LOCK_READ, 1, 0));
  EXPECT_EQ(img.pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(img.pixel(0, 1), 0xFFFFFFFFu);
  EXPECT_EQ(img.pixel(1, 0), 0xFF000000u);
  img.unlock();
  ASSERT_TRUE(img.lock(LOCK_READ, 2, 0));
  Color c = img.color(0, 0);
  EXPECT_NEAR(c.r, 128, 1);
  EXPECT_EQ(c.a, 255);
  img.unlock();

  // Clearing zeroes level 0 and the chain follows.
  img.clear();
  ASSERT_TRUE(img.lock(LOCK_READ, 2, 0));
  EXPECT_EQ(img.pixel(0, 0), 0u);
  img.unlock();

  // A cube is left alone by clear.
  Image cube;
  ASSERT_TRUE(cube.create(4, 4, 1, IMAGE_A8, IMAGE_MODE_CUBE, 1));
  ASSERT_TRUE(cube.lock(LOCK_WRITE, 0, 3));
  cube.setPixel(1, 1, 77);
  cube.unlock();
  cube.clear();
  ASSERT_TRUE(cube.lock(LOCK_READ, 0, 3));
  EXPECT_EQ(cube.pixel(1, 1), 77u);
  cube.unlock();
}

TEST_F(ImageDevice, WorkerThreadsCreateLockAndRelease) {
  Image img[4];
  std::vector<std::thread> workers;
  for (Int i = 0; i < 4; i++)
    workers.emplace_back([&img, i] {
      Image& m = img[i];
      // A worker that fails just returns; its image then cannot be locked at level 4, and the main
      // thread reports the index. Each worker touches only its own image, and the join must come
      // before the array is read.
      if (!m.create(16, 16, 1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 0)) return;
      if (!m.lock(LOCK_WRITE, 0, 0)) return;
      for (Int y = 0; y < 16; y++)
        for (Int x = 0; x < 16; x++) m.setPixel(x, y, 0xFF000000u | UInt(i * 40));
      m.unlock();
      m.updateMipMaps();
    });
  for (auto& t : workers) t.join();
  for (Int i = 0; i < 4; i++) {
    // Level 4 is the single pixel at the end of the chain of 16. Averaging one flat colour must
    // not change it, so image 2 still has blue 80.
    ASSERT_TRUE(img[i].lock(LOCK_READ, 4, 0)) << i;
    EXPECT_EQ(img[i].pixel(0, 0), 0xFF000000u | UInt(i * 40));
    img[i].unlock();
  }
  std::thread releaser([&img] {
    for (Image& m : img) m.del();
  });
  releaser.join();
  for (Image& m : img) EXPECT_TRUE(AllZero(m));
}

TEST_F(ImageDevice, SharingAndTheBackBuffer) {
  Image a, b;
  ASSERT_TRUE(a.create(4, 4, 1, IMAGE_A8, IMAGE_MODE_TEXTURE, 1));
  a.scale_mode = 2;
  ASSERT_TRUE(a.lock(LOCK_WRITE, 0, 0));
  a.setPixel(3, 3, 200);
  a.unlock();
  // Sharing takes over the texture pointer and settings such as scale_mode, not only the size.
  EXPECT_TRUE(b.share(a));
  EXPECT_EQ(b.texture, a.texture);
  EXPECT_EQ(b.scale_mode, 2);
  a.del();  // b keeps its own reference
  ASSERT_TRUE(b.lock(LOCK_READ, 0, 0));
  EXPECT_EQ(b.pixel(3, 3), 200u);
  b.unlock();

  Image soft, view;
  soft.createSoft(3, 2, IMAGE_R8);
  EXPECT_TRUE(view.share(soft));
  EXPECT_EQ(view.w, 3);
  EXPECT_EQ(view.data, nullptr);  // pixels are not shared

  Image back;
  ASSERT_TRUE(back.setFromBackBuffer());
  EXPECT_EQ(back.mode, IMAGE_MODE_SURF);
  EXPECT_EQ(back.type, IMAGE_B8G8R8A8);
  EXPECT_EQ(back.w, 16);
  EXPECT_EQ(back.h, 16);
}

TEST_F(ImageDevice, SwapExchangesOwnership) {
  Image a, b;
  ASSERT_TRUE(a.create(4, 2, 1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 1));
  b.createSoft(3, 3, IMAGE_L8);
  IDirect3DTexture9* t = a.texture;
  Byte* pixels = b.data;
  // The pointers noted before must turn up on the other side, which shows that nothing was copied
  // or made anew.
  Swap(a, b);
  EXPECT_EQ(b.texture, t);
  EXPECT_EQ(a.data, pixels);
  EXPECT_EQ(a.mode, IMAGE_MODE_SOFT);
  EXPECT_EQ(b.w, 4);
}

TEST_F(ImageDevice, NothingOnTheCardWithoutADevice) {
  IDirect3D9* d3d = D3D;
  IDirect3DDevice9* dev = D3DDevice;
  // With both globals null even a scratch surface fails, while a memory image still works. The
  // checks up to the restoring lines are EXPECT, as an ASSERT would return early and leave the
  // globals null.
  D3D = nullptr;
  D3DDevice = nullptr;
  Image img;
  EXPECT_FALSE(img.create(4, 4, 1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 1));
  EXPECT_FALSE(img.create(4, 4, 1, IMAGE_B8G8R8A8, IMAGE_MODE_SURF_SCRATCH, 1));
  EXPECT_TRUE(img.create(4, 4, 1, IMAGE_B8G8R8A8, IMAGE_MODE_SOFT, 1));
  EXPECT_FALSE(img.setFromBackBuffer());
  D3D = d3d;
  D3DDevice = dev;
}

TEST(ImageDeath, MustCreateNamesSizeTypeAndMode) {
  // The threadsafe style starts the test program afresh for the child process, which matters when
  // threads may already be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // This constructor ends the process when create fails. I24 has no texture format, so it fails
  // with or without a device. The mode is printed as its number, and the final dot is escaped
  // because the text is a regular expression.
  EXPECT_EXIT(
      {
        Image img(64, 64, 1, IMAGE_I24, IMAGE_MODE_TEXTURE, 1);
      },
      testing::ExitedWithCode(255), "Can't create texture 64x64x1, type I24, mode 0\\.");
}

TEST(ImageArray, DelReleasesEveryImage) {
  Int before = LiveAllocations();
  {
    Mems<Image> images;
    images.setCount(3);
    // The elements must be zero before use, since an all-zero Image is an empty one that owns
    // nothing.
    ZeroMem(images.data, 3 * Int(sizeof(Image)));
    images[0].createSoft(4, 4, IMAGE_L8);
    images[2].createSoft(2, 2, IMAGE_F32_4);
    // One allocation is the array itself and two are pixel buffers; images[1] stays empty and del
    // has to cope with it.
    EXPECT_EQ(LiveAllocations(), before + 3);
    images.del();
    EXPECT_EQ(images.count, 0);
    EXPECT_EQ(LiveAllocations(), before);
    images.setCount(1);
    ZeroMem(images.data, Int(sizeof(Image)));
    images[0].createSoft(1, 1, IMAGE_A8);
  }  // the destructor deletes too
  EXPECT_EQ(LiveAllocations(), before);
}
