#include <gtest/gtest.h>

#include "engine/app/bare_device.h"
#include "engine/core/pak.h"
#include "engine/graphics/image.h"
#include "engine/graphics/material.h"
#include "engine/mesh/skeleton.h"

using namespace OE;

// The built scene pack holds materials whose textures load with them, and the tube's
// skeleton, all through the caches.
TEST(TestScene, PackLoadsThroughTheCaches) {
  ASSERT_TRUE(AttachBareDevice());
  ASSERT_TRUE(LoadedPaks.add(Str(OE_BINARY_DIR "/Data/TestScene.pak")));
  for (const Char* name : {u"Material/Ground.mtrl", u"Material/Box.mtrl", u"Material/Sphere.mtrl", u"Material/Tube.mtrl"}) {
    Material* m = MaterialCache.get(name);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->technique, MTECH_DEFAULT);
    ASSERT_NE(m->base0.image, nullptr);
    ASSERT_NE(m->base1.image, nullptr);
    EXPECT_EQ(m->base0->w, 128);
    EXPECT_GT(m->base0->mips, 1);
  }
  Skeleton* s = SkeletonCache.get(u"Skel/Tube.skel");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->bones.count, 2);
  EXPECT_EQ(s->findBoneI("tip"), 1);
  EXPECT_EQ(s->bones[1].parent, 0);
  EXPECT_FLOAT_EQ(s->bones[0].length, 1);
  EXPECT_FLOAT_EQ(s->bones[1].length, 1);
  ClearMaterialCache();
  ClearSkeletonCache();
}
