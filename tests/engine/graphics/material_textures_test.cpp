// Packed material textures built from source images on the device: which channels carry what,
// when base1 exists, the values fitted to them, and the reflection cube and light map sizes.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "device_fixture.h"
#include "engine/core/file_system.h"
#include "engine/graphics/image_cache.h"
#include "engine/graphics/material.h"
#include "tests/support/temp_folder.h"

using namespace OE;

namespace {

class MaterialTextures : public DeviceTest {
 protected:
  const TempFolder folder;
  const std::string dir = folder.path;

  void SetUp() override {
    DeviceTest::SetUp();
    LoadMaterialEnums();
  }
  void TearDown() override {
    MaterialCache.del();
    Images.del();
    DeviceTest::TearDown();
  }

  Str path(const std::string& n) const { return Str((dir + "/" + n).c_str()); }
  // A w x h source image of one colour.
  Str source(const std::string& n, ImageType type, Int w, Int h, Color c) const {
    Image img;
    img.createSoft(w, h, type);
    for (Int y = 0; y < h; y++)
      for (Int x = 0; x < w; x++) img.setColor(UInt(x), UInt(y), c);
    EXPECT_TRUE(img.save(path(n)));
    return path(n);
  }
  // Pixel (0, 0) of a written texture.
  static Color Texel(const Image* img) {
    Image soft;
    EXPECT_TRUE(img && const_cast<Image*>(img)->copy(soft, -1, -1, IMAGE_B8G8R8A8, IMAGE_MODE_SOFT, 1, 0));
    return soft.color(0, 0);
  }
  Bool exists(const std::string& n) const { return access((dir + "/" + n).c_str(), F_OK) == 0; }
};

}  // namespace

TEST_F(MaterialTextures, OpaqueColourAloneMakesNoBase1) {
  Str col = source("wood.col.gfx", IMAGE_B8G8R8A8, 4, 4, Color(10, 20, 30, 255));
  source("wood.n.gfx", IMAGE_L8, 1, 1, Color(0, 0, 0, 255));  // a stale one
  Material m;
  m.reset();
  m.technique = MTECH_ALPHA_TEST;
  ASSERT_TRUE(m.createBaseTextures(col, u"", u"", u"", u"", u"", Str(dir.c_str()), false, false));
  EXPECT_FALSE(exists("wood.n.gfx"));
  EXPECT_EQ(m.base1.image, nullptr);
  ASSERT_NE(m.base0.image, nullptr);
  EXPECT_EQ(m.base0->mode, IMAGE_MODE_TEXTURE);
  EXPECT_GT(m.base0->mips, 1);
  Color c = Texel(m.base0);
  EXPECT_EQ(c.r, 10);
  EXPECT_EQ(c.b, 30);
  EXPECT_EQ(c.a, 255);
  EXPECT_EQ(m.technique, UInt(MTECH_DEFAULT));
  EXPECT_EQ(m.bump, 0.0f);

  EXPECT_FALSE(m.createBaseTextures(u"", u"", u"", u"", u"", u"", Str(dir.c_str()), false, false));
  EXPECT_FALSE(m.createBaseTextures(path("missing.gfx"), u"", u"", u"", u"", u"", Str(dir.c_str()), false, false));
}

TEST_F(MaterialTextures, ChannelsOfBothTextures) {
  Str col = source("c.gfx", IMAGE_B8G8R8A8, 4, 4, Color(200, 100, 50, 255));
  Str specular = source("s.gfx", IMAGE_L8, 4, 4, Color(77, 77, 77, 255));
  Str alpha = source("a.gfx", IMAGE_L8, 4, 4, Color(90, 90, 90, 255));
  Str glow = source("g.gfx", IMAGE_L8, 4, 4, Color(33, 33, 33, 255));
  Str folder(dir.c_str());

  // Colour and specular: a flat normal in g and a, specular in r, 255 in b; bump 128 in base0.
  Material m;
  m.reset();
  ASSERT_TRUE(m.createBaseTextures(col, u"", u"", u"", specular, u"", folder, false, false));
  ASSERT_NE(m.base1.image, nullptr);
  Color b1 = Texel(m.base1), b0 = Texel(m.base0);
  EXPECT_EQ(b1.r, 77);
  EXPECT_EQ(b1.g, 128);
  EXPECT_EQ(b1.b, 255);
  EXPECT_EQ(b1.a, 128);
  EXPECT_EQ(b0.a, 128);
  EXPECT_EQ(m.specular, 1.0f) << "unset specular becomes 1";
  EXPECT_EQ(m.bump, 0.0f);

  // Colour, alpha and glow: the glow goes, no base1, the alpha in base0.
  m.reset();
  ASSERT_TRUE(m.createBaseTextures(col, alpha, u"", u"", u"", glow, folder, false, false));
  EXPECT_EQ(m.base1.image, nullptr);
  EXPECT_EQ(Texel(m.base0).a, 90);
  EXPECT_EQ(m.glow, 0.0f);
  EXPECT_EQ(m.technique, UInt(MTECH_ALPHA_TEST));
  EXPECT_FLOAT_EQ(m.color.w, 0.9f);

  // With a specular image as well, base1's third channel holds the alpha.
  m.reset();
  ASSERT_TRUE(m.createBaseTextures(col, alpha, u"", u"", specular, glow, folder, false, false));
  ASSERT_NE(m.base1.image, nullptr);
  EXPECT_EQ(Texel(m.base1).b, 90);
}

TEST_F(MaterialTextures, ReflectionCubesAndLightMaps) {
  Str folder(dir.c_str());
  Material m;
  m.reset();
  // 300 x 100 is not a strip: a square of the nearest power of two of 200.
  ASSERT_TRUE(m.createReflection(source("sky.gfx", IMAGE_B8G8R8A8, 300, 100, Color(0, 0, 255, 255)), folder,
                                 false, true));
  ASSERT_NE(m.reflectionMap.image, nullptr);
  EXPECT_EQ(m.reflectionMap->mode, IMAGE_MODE_CUBE);
  EXPECT_EQ(m.reflectionMap->w, 256);
  // 700 x 100 is: faces of the nearest power of two of 100.
  ASSERT_TRUE(m.createReflection(source("strip.gfx", IMAGE_B8G8R8A8, 700, 100, Color(0, 255, 0, 255)), folder,
                                 false, true));
  EXPECT_EQ(m.reflectionMap->w, 128);

  ASSERT_TRUE(m.createLightMap(source("light.gfx", IMAGE_B8G8R8A8, 100, 60, Color(9, 9, 9, 255)), folder,
                               true, true));
  ASSERT_NE(m.lightMap.image, nullptr);
  EXPECT_EQ(m.lightMap->type, IMAGE_DXT5);
  EXPECT_EQ(m.lightMap->w, 128);
  EXPECT_EQ(m.lightMap->h, 64);
  EXPECT_EQ(m.lightMapColor.x, 1.0f);
  EXPECT_FALSE(m.createLightMap(path("none.gfx"), folder, false, false));
}
