// Physical bodies made from the current object's mesh through the "Quick create PhysBody"
// list: the box and the capsule, the file beside the mesh's name, the error of each kind of
// failure with the object left as it was, and the hulls' vertex limits.

#include <gtest/gtest.h>

#include <random>

#include "engine/math/shape.h"
#include "engine/mesh/mesh_base.h"
#include "engine/mesh/physics.h"
#include "tests/editor/world/object_properties_fixture.h"

using namespace OE;
using namespace OE::Edit;

namespace {

// Index in ObjProps.lists of the list that choose() works. Its items as used below: 0 box, 1
// capsule, 2 and 3 convex, 4 mesh.
constexpr Int QUICK_CREATE = 7;

}  // namespace

class PhysFromMeshTest : public ObjectPropertiesTest {
 protected:
  MeshPtr mesh;

  // A mesh held by the cache under name, one box part from (-1, 0, -1) to (1, 4, 1).
  void holdMesh(const Char* name) {
    // No mesh file exists under the name, so the cache's mode is switched for this one lookup and
    // put back at once, before anything else can use the cache.
    const Int mode = MeshCache.mode;
    MeshCache.mode = CACHE_NO_LOAD;
    mesh.mesh = MeshCache.get(name, nullptr, true);
    MeshCache.mode = mode;
    ASSERT_NE(mesh.mesh, nullptr);
    mesh->create(1);
    // The box is 2 wide, 4 high and 2 deep, standing on y = 0. The capsule's expected numbers
    // below follow from these bounds.
    mesh->parts[0].base.createBox(OE::Box(Vec(-1, 0, -1), Vec(1, 4, 1)));
    ASSERT_TRUE(mesh->setBox());
    ObjProps.templ.setMesh(true, mesh);
    ObjProps.refresh();
  }
  void choose(Int item) {
    ObjProps.lists[QUICK_CREATE].set(item);
    GuiFrame();
    EXPECT_EQ(ObjProps.lists[QUICK_CREATE].selection, -1) << "the list keeps no choice";
  }
  void TearDown() override {
    // holdMesh() gave the mesh to the template too, so the template is emptied before the test's
    // own handle is cleared, and both before the base fixture goes down.
    ObjProps.templ.del();
    mesh.clear();
    ObjectPropertiesTest::TearDown();
  }
};

TEST_F(PhysFromMeshTest, WithoutMeshOneErrorAndNothingChanged) {
  ObjProps.refresh();
  choose(0);
  // Comparing the whole list of boxes also proves that no second error came up.
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"Error / Can't create Physical Body from object without Mesh"});
  EXPECT_EQ(ObjProps.templ.physBody.body, nullptr);
  EXPECT_FALSE(ObjProps.templ.overrides & OBJ_OVR_PHYS);
}

TEST_F(PhysFromMeshTest, BoxThenCapsuleSavedBesideTheMeshAndSetAsOverridingBody) {
  ASSERT_TRUE(FolderCreate(EngineName(dir / "Trees")));
  holdMesh(u"Trees/oak.mesh");
  choose(0);
  EXPECT_TRUE(Boxes().empty());
  const std::string file = dir / "Trees/oak.phys";
  // Kept to show later that the capsule really replaced the file's content.
  const std::vector<Byte> boxBytes = ReadBytes(file);
  ASSERT_FALSE(boxBytes.empty());
  Object& t = ObjProps.templ;
  ASSERT_NE(t.physBody.body, nullptr);
  EXPECT_TRUE(t.overrides & OBJ_OVR_PHYS);
  // The body takes the mesh's folder and name with only the extension changed: Trees/oak.mesh
  // gives Trees/oak.phys.
  EXPECT_EQ(U(PhysBodyCache.name(t.physBody.body)), u"Trees/oak.phys");
  EXPECT_EQ(U(ObjProps.fileFields[3].text), u"Trees/oak.phys");
  ASSERT_EQ(t.physBody->parts.count, 1);
  EXPECT_EQ(t.physBody->parts[0].shape.type, UInt(SHAPE_BOX));
  EXPECT_FLOAT_EQ(t.physBody->parts[0].density, 1);

  // The same file replaced, the cached body updated in place.
  PhysBody* held = t.physBody.body;
  choose(1);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_NE(ReadBytes(file), boxBytes);
  // The pointer must stay the same, as whoever already holds the cached body then gets the new
  // shape without being set again.
  EXPECT_EQ(t.physBody.body, held);
  ASSERT_EQ(held->parts.count, 1);
  const Shape& s = held->parts[0].shape;
  ASSERT_EQ(s.type, UInt(SHAPE_CAPSULE));
  // From the box of 2 x 4 x 2: h is the full height 4, r is half the width, 1, and the centre lies
  // at y = (0 + 4) / 2 = 2.
  EXPECT_FLOAT_EQ(s.capsule.h, 4);
  EXPECT_FLOAT_EQ(s.capsule.r, 1);
  EXPECT_FLOAT_EQ(s.capsule.pos.x, 0);
  EXPECT_FLOAT_EQ(s.capsule.pos.y, 2);
  EXPECT_FLOAT_EQ(s.capsule.pos.z, 0);
  // Loaded into a separate body straight from the file, so the check does not depend on the cached
  // one.
  PhysBody loaded;
  ASSERT_TRUE(loaded.load(EngineName(file)));
  EXPECT_EQ(loaded.parts[0].shape.type, UInt(SHAPE_CAPSULE));
}

TEST_F(PhysFromMeshTest, ConvexAndMeshWithoutCookingShowTheirErrorAndWriteNothing) {
  ASSERT_EQ(Physics.cooking, nullptr) << "this program never has a cooking interface";
  ASSERT_TRUE(FolderCreate(EngineName(dir / "Trees")));
  holdMesh(u"Trees/oak.mesh");
  for (Int item : {2, 3, 4}) {
    SCOPED_TRACE(item);
    choose(item);
    // The list must hold this pass's error alone, which is why the boxes are removed at the end of
    // the check; otherwise the second item would find two.
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{item == 4 ? u"Error / Error while creating Mesh Physical Body"
                                                              : u"Error / Error while creating Convex Physical Body"});
    while (TheGui.msgBoxes()) TheGui.removeMsgBox(TheGui.msgBoxAt(0));
    EXPECT_FALSE(FileExists(EngineName(dir / "Trees/oak.phys")));
    EXPECT_EQ(ObjProps.templ.physBody.body, nullptr);
    EXPECT_FALSE(ObjProps.templ.overrides & OBJ_OVR_PHYS);
  }
}

TEST_F(PhysFromMeshTest, FailedSaveReportsItsPath) {
  // The mesh lives only in the cache, so the body can still be made from it and the failure comes
  // from the save. The object must not get a body whose file was not written.
  holdMesh(u"Missing/oak.mesh");  // no such folder
  choose(0);
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"Error / Error while saving to path: " +
                                                 U(InDataFolder(u"Missing/oak.phys"))});
  EXPECT_EQ(ObjProps.templ.physBody.body, nullptr);
}

// Points on a sphere are all corners of their hull, so 500 of them would far exceed either limit
// if it were ignored. The fixed seed repeats the same points on each run.
TEST(ConvexHullLimit, HullsKeepAtMostTheAskedVertices) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> r(-1.f, 1.f);
  std::vector<Vec> sphere;
  for (Int i = 0; i < 500; i++) {
    Vec v(r(rng), r(rng), r(rng));
    v.normalize();
    sphere.push_back(v);
  }
  for (Int limit : {16, 32}) {
    MeshBase m;
    m.createConvex(sphere.data(), Int(sphere.size()), limit);
    // More than 8 vertices rules out a result as crude as a box, which would meet the upper limit
    // too.
    EXPECT_GT(m.vtxs, 8) << limit;
    EXPECT_LE(m.vtxs, limit);
  }
}
