#include "engine/graphics/image_cache.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/app/app.h"
#include "tests/support/temp_folder.h"

using namespace OE;

namespace {

// A folder with two small software images and a file that is no image.
struct ImageFiles : testing::Test {
  const TempFolder folder;
  const std::string dir = folder.path;

  void SetUp() override {
    for (const char* n : {"a.gfx", "b.gfx"}) {
      Image img;
      img.createSoft(2, 2, IMAGE_L8);
      img.setPixel(1, 1, n[0]);
      ASSERT_TRUE(img.save(path(n)));
    }
    FILE* f = std::fopen((dir + "/text.gfx").c_str(), "wb");
    std::fputs("not an image", f);
    std::fclose(f);
  }
  void TearDown() override { Images.del(); }

  Str path(const char* name) const { return Str((dir + "/" + name).c_str()); }

  // The reference count of an image of the cache; -2 when the cache does not hold it.
  static Int Refs(const Image* image) {
    for (Int i = 0; i < Images.elms(); i++) {
      if (&Images[i] == image) return Images.elm(i).refs;
    }
    return -2;
  }
};

}  // namespace

TEST_F(ImageFiles, HandlesCountTheirReferences) {
  ImagePtr a(path("a.gfx"));
  ASSERT_NE(a.image, nullptr);
  EXPECT_EQ(a->pixel(1, 1), UInt('a'));
  {
    ImagePtr same(path("a.gfx"));
    EXPECT_EQ(same.image, a.image) << "two handles of one name share the image";
    ImagePtr copy(same);
    EXPECT_EQ(Refs(a), 3);
  }
  EXPECT_EQ(Refs(a), 1);

  // Assigning the held image, or the handle itself, changes no count.
  ImagePtr& self = a;
  a = self;
  a = a.image;
  EXPECT_EQ(Refs(a), 1);

  // Assignment moves a reference from one image to the other.
  ImagePtr b(path("b.gfx"));
  Image* imageA = a.image;
  b = a;
  EXPECT_EQ(Refs(imageA), 2);
  EXPECT_EQ(Images.elms(), 1) << "b.gfx lost its last reference";

  b.get(path("b.gfx"));
  EXPECT_EQ(Refs(imageA), 1);
  a.clear();
  EXPECT_EQ(a.image, nullptr);
  EXPECT_EQ(Refs(imageA), -2) << "the last reference released the image";
  EXPECT_EQ(Images.elms(), 1);
}

TEST_F(ImageFiles, LookUpsWithoutCountingKeepTheImage) {
  Image* a = GetImageByName(path("a.gfx"));
  ASSERT_NE(a, nullptr);
  {
    ImagePtr p(path("a.gfx"));
    EXPECT_EQ(p.image, a);
  }
  EXPECT_EQ(Refs(a), CACHE_PERMANENT);
  EXPECT_EQ(Images.elms(), 1);

  // The additional path is tried with the name.
  std::string folder = dir;
  EXPECT_EQ(GetImageByName(Str(u"b.gfx"), Str(folder.c_str()).data), ImagePtr(path("b.gfx")).image);
}

TEST_F(ImageFiles, MissingAndDamagedFilesGiveNull) {
  Int before = Images.elms();
  EXPECT_EQ(GetImageByName(Str()), nullptr);
  EXPECT_EQ(GetImageByName(path("none.gfx")), nullptr);
  EXPECT_EQ(ImagePtr(path("text.gfx")).image, nullptr);
  ImagePtr p(path("a.gfx"));
  p.get(path("none.gfx"));
  EXPECT_EQ(p.image, nullptr);
  EXPECT_EQ(Images.elms(), before) << "nothing of a failed load stays";

  ImagePtr r;
  EXPECT_EQ(r.require(path("a.gfx")).image->pixel(1, 1), UInt('a'));
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TheApp.language = 9;
        r.require(path("none.gfx"), u"Gui");
      },
      testing::ExitedWithCode(255), "Can't load \".*/none.gfx\"\nAdditional path \"Gui\"");
}
