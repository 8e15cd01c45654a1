/*
 * Loads a built scene pack through the engine's global caches and checks what arrives, first the
 * materials and skeleton by themselves, then the meshes that refer to them. Each test attaches a
 * device before it adds the pack and asks for resources, and ends by clearing the caches it
 * filled. The mesh test also wipes the chosen shader techniques and expects a display call to
 * restore exactly the same pointers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/app/bare_device.h"
#include "engine/core/pak.h"
#include "engine/graphics/image.h"
#include "engine/graphics/material.h"
#include "engine/app/display.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/skeleton.h"
#include "tests/engine/mesh/mesh_shaders.h"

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
  // The lookup uses a lower-case name, while the tube mesh in the next test reports bone 1 as
  // "Tip".
  EXPECT_EQ(s->findBoneI("tip"), 1);
  EXPECT_EQ(s->bones[1].parent, 0);
  EXPECT_FLOAT_EQ(s->bones[0].length, 1);
  EXPECT_FLOAT_EQ(s->bones[1].length, 1);
  ClearMaterialCache();
  ClearSkeletonCache();
}

// Every mesh of the pack loads through the mesh cache with its materials (from the pack's
// material folder, named relative to the mesh) and the tube its skeleton; a display reset
// re-selects the techniques of every cached mesh.
TEST(TestScene, MeshesLoadThroughTheCache) {
  AttachShaderDevice();
  ASSERT_TRUE(LoadedPaks.add(Str(OE_BINARY_DIR "/Data/TestScene.pak")));
  const struct {
    const Char* name;
    Int parts, lods;
    const Char* material;
  } meshes[] = {
      {u"Mesh/Ground.mesh", 1, 1, u"Material/Ground.mtrl"},   {u"Mesh/Boxes.mesh", 3, 1, u"Material/Box.mtrl"},
      {u"Mesh/RingSphere.mesh", 1, 1, u"Material/Sphere.mtrl"}, {u"Mesh/CubeSphere.mesh", 1, 1, u"Material/Sphere.mtrl"},
      {u"Mesh/Lod.mesh", 1, 2, u"Material/Sphere.mtrl"},      {u"Mesh/Tube.mesh", 1, 1, u"Material/Tube.mtrl"},
  };
  // Filled in table order, so the fixed indices further down depend on the rows: 4 is Lod and 5 is
  // Tube.
  std::vector<MeshPtr> held;
  std::vector<ShaderTech*> chosen;
  for (const auto& m : meshes) {
    // The trace shows the length of the name, not its text: 13 for Mesh/Lod.mesh.
    SCOPED_TRACE(std::u16string(m.name).size());
    MeshPtr p;
    p.require(m.name);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->lodCount(), m.lods);
    ASSERT_EQ(p->parts.count, m.parts);
    for (Int l = 0; l < p->lodCount(); l++)
      for (Int i = 0; i < p->lod(l).parts.count; i++) {
        MeshPart& part = p->lod(l).parts[i];
        ASSERT_TRUE(part.materials[0]);
        // Comparing pointers proves that the part shares the cached material instead of owning a
        // second copy.
        EXPECT_EQ(part.materials[0].material, MaterialCache.find(m.material));
        EXPECT_GT(part.render.vtxs(), 0);
        EXPECT_TRUE(part.render.packed());
        EXPECT_GT(part.base.vtxs, 0);
        // Null techniques are recorded too, so each entry keeps its place for the comparison after
        // the reset.
        for (ShaderTech* t : part.tech) chosen.push_back(t);
      }
    held.push_back(p);
  }
  // If every technique were null, the comparison after the reset would pass without proving
  // anything.
  EXPECT_GT(std::count_if(chosen.begin(), chosen.end(), [](ShaderTech* t) { return t != nullptr; }), 0);
  Mesh& tube = *held[5];
  ASSERT_NE(tube.skeleton, nullptr);
  EXPECT_EQ(tube.skeleton, SkeletonCache.find(u"Skel/Tube.skel"));
  ASSERT_EQ(tube.boneMapCount, 2);
  EXPECT_STREQ(tube.boneName(1), "Tip");
  EXPECT_GT(held[4]->lod(1).dist, 0);
  EXPECT_LT(held[4]->lod(1).vtxs(), held[4]->vtxs());

  // A display reset selects the same techniques again.
  for (MeshPtr& p : held)
    for (Int l = 0; l < p->lodCount(); l++)
      for (Int i = 0; i < p->lod(l).parts.count; i++)
        for (ShaderTech*& t : p->lod(l).parts[i].tech) t = nullptr;
  // All technique pointers are null by now, so any non-null value read below was set during this
  // call.
  D.setShaders(0);
  std::vector<ShaderTech*> again;
  for (MeshPtr& p : held)
    for (Int l = 0; l < p->lodCount(); l++)
      for (Int i = 0; i < p->lod(l).parts.count; i++)
        for (ShaderTech* t : p->lod(l).parts[i].tech) again.push_back(t);
  EXPECT_EQ(again, chosen);
  // The test's own references go first, then the meshes, and last the materials and skeletons they
  // point to.
  held.clear();
  ClearMeshCache();
  ClearMaterialCache();
  ClearSkeletonCache();
}
