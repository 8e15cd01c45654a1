// World objects: placement in the areas and moves, the selection and the store list, the
// Object chunk, visibility, the terrain test and the box and scale helpers.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

#include "editor/world/heightmap.h"
#include "editor/world/object_mode.h"
#include "engine/app/display.h"
#include "world_files_fixture.h"

using namespace OE;
using namespace OE::Edit;

namespace {

// An object placed in its area, loaded first (unselected objects live in loaded areas).
WorldObject& Placed(const Vec& pos) {
  // The area is created if needed and loaded before the object exists, so pos must lie where an
  // area can be.
  WorldEdit.areaGet(ObjectAreaXY(pos))->load();
  WorldObject& o = *static_cast<WorldObject*>(WorldEdit.worldObjects.addNew());
  o.matrix.pos = pos;
  // The position has to be set by now, since attach() picks the area from it. Passing false leaves
  // the area unmodified and without an undo copy.
  o.attach(false);
  return o;
}

// Only for placed objects: areaCell is null until attach() succeeds and again after detach().
Area& AreaOf(const WorldObject& o) { return *static_cast<Area*>(o.areaCell->data); }

// Counts instead of stopping at the first match, so an object listed twice shows up as 2.
Int Listed(const Area& a, const WorldObject& o) {
  Int n = 0;
  for (Int i = 0; i < a.objects.count; i++) n += a.objects[i] == &o;
  return n;
}

Bool InList(const Memb<WorldObject*>& list, const WorldObject& o) {
  for (Int i = 0; i < list.count; i++)
    if (list[i] == &o) return true;
  return false;
}

// The object records of an area file's "Object" chunk: their count, -1 without the chunk.
Int ObjectCount(const std::string& file) {
  // A missing or empty file fails in start() and gives -1 too, so -1 can also mean that the area
  // was never written.
  std::vector<Byte> b = ReadBytes(file);
  File f;
  f.openMemory(b.data(), Int(b.size()));
  ChunkReader r;
  if (!r.start(f)) return -1;
  while (File* c = r.next())
    if (r.name == "Object") return c->getInt();
  return -1;
}

// Compared as text, so a failed check prints the coordinates; to_string keeps six decimals, and
// smaller differences do not count.
std::string S(const Vec& v) {
  return std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z);
}
std::string S(const RectI& r) {
  return std::to_string(r.min.x) + ", " + std::to_string(r.min.y) + " .. " + std::to_string(r.max.x) + ", " +
         std::to_string(r.max.y);
}

}  // namespace

class WorldObjectTest : public WorldFilesTest {
 protected:
  // The world of the fixture with areas of 64.
  void open() {
    // Opening may set the settings, so the area size is fixed after it. This open() hides the
    // fixture's, which is not virtual; calls in the tests below get this one.
    WorldFilesTest::open();
    WorldEdit.settings.areaSize = 64;
  }
  void TearDown() override {
    // These two globals are not part of WorldEdit, and the fixture's TearDown does not restore
    // them.
    ObjPos.pendingMove = Vec(0, 0, 0);
    D.grassRange = 50;
    WorldFilesTest::TearDown();
  }
};

TEST_F(WorldObjectTest, AreaCoordinatesPutBordersInTheHigherArea) {
  const struct {
    float x, z;
    VecI2 area;
  } cases[] = {{64.0f, 0, {1, 0}}, {63.99f, 63.99f, {0, 0}}, {-0.01f, 128.0f, {-1, 2}}, {-64.0f, -64.01f, {-1, -2}}};
  // Coordinates are divided by 64 and rounded down, not towards zero: -0.01 gives -1, -64 gives
  // exactly -1 and -64.01 gives -2.
  for (const auto& c : cases) {
    WorldObject& o = Placed(Vec(c.x, 0, c.z));
    ASSERT_NE(o.areaCell, nullptr);
    EXPECT_EQ(AreaOf(o).xy(), c.area) << c.x << "," << c.z;
    EXPECT_EQ(Listed(AreaOf(o), o), 1);
    EXPECT_FALSE(o.attach(false)) << "listed once";
    EXPECT_EQ(Listed(AreaOf(o), o), 1);
    EXPECT_FALSE(AreaOf(o).modified) << "placed without an undo copy or change";
  }
  // Both ends name areas that belong to the range. In x, -0.5 gives -1 and 127.9 gives 1; in z, 64
  // gives 1 and 128, right on a border, already gives 2.
  EXPECT_EQ(S(WorldEdit.areaRect(Rect(-0.5f, 64.0f, 127.9f, 128.0f))), S(RectI(-1, 1, 1, 2)));

  // A position far outside any world, or not a number, has no area: the object stays unplaced.
  for (const Vec& p : {Vec(3e38f, 0, 0), Vec(0, 0, -1e12f), Vec(std::nanf(""), 0, 0)}) {
    // Placed() is no use here, because it would first load an area for a position that has none.
    WorldObject& o = *static_cast<WorldObject*>(WorldEdit.worldObjects.addNew());
    o.matrix.pos = p;
    EXPECT_FALSE(o.attach(false)) << p.x << "," << p.z;
    EXPECT_EQ(o.areaCell, nullptr);
    // A later change must not place the object either.
    o.changed(true);
    EXPECT_EQ(o.areaCell, nullptr);
  }
}

TEST_F(WorldObjectTest, MovesWithinAndAcrossAreas) {
  open();
  WorldObject& o = Placed(Vec(10, 0, 10));
  Area& first = AreaOf(o);

  o.setPosition(Vec(20, 1, 30));
  EXPECT_EQ(WorldEdit.areaCopies.count, 1);
  EXPECT_EQ(WorldEdit.areaCopies[0].xy, VecI2(0, 0));
  EXPECT_TRUE(first.modified);
  EXPECT_EQ(o.areaCell->data, &first);
  EXPECT_EQ(Listed(first, o), 1);

  // Clears what the first move left behind, so that the copies and flags checked below come from
  // the second move alone.
  WorldEdit.clearUndo();
  first.modified = false;
  o.setPosition(Vec(70, 0, 10));
  // The test never asked for area (1, 0) itself; moving the object there has to create it, or this
  // pointer would be null.
  Area& second = *WorldEdit.areaFind(VecI2(1, 0));
  EXPECT_EQ(o.areaCell->data, &second);
  EXPECT_EQ(Listed(first, o), 0) << "out of the old area's list";
  EXPECT_EQ(Listed(second, o), 1);
  EXPECT_TRUE(first.modified);
  EXPECT_TRUE(second.modified);
  EXPECT_EQ(WorldEdit.areaCopies.count, 2) << "one copy of each area";

  // Detach takes it out; destruction of a detached object touches no area.
  o.detach(false);
  EXPECT_EQ(o.areaCell, nullptr);
  EXPECT_EQ(Listed(second, o), 0);
  WorldEdit.worldObjects.removeData(&o, false);
  EXPECT_EQ(WorldEdit.worldObjects.count(), 0);
}

TEST_F(WorldObjectTest, SelectingTwiceOrDeselectingAnUnselectedObjectChangesNothing) {
  WorldObject& a = Placed(Vec(1, 0, 1));
  WorldObject& b = Placed(Vec(2, 0, 2));
  // The pending move serves as a probe: a real selection change applies and clears it, so finding
  // it untouched proves that nothing changed.
  ObjPos.pendingMove = Vec(5, 0, 0);
  WorldEdit.setSelected(&a, false);
  WorldEdit.setSelected(nullptr, true);
  EXPECT_EQ(S(ObjPos.pendingMove), S(Vec(5, 0, 0))) << "no selection change: no move applied";
  EXPECT_EQ(WorldEdit.selection.count, 0);

  // A real change applies the pending move to the selection as it was: empty, so it is dropped.
  WorldEdit.setSelected(&a, true);
  // a was not yet selected when the move was applied, so it stays where it was.
  EXPECT_EQ(S(a.matrix.pos), S(Vec(1, 0, 1)));
  EXPECT_EQ(S(ObjPos.pendingMove), S(Vec(0, 0, 0)));
  WorldEdit.setSelected(&a, true);
  WorldEdit.setSelected(&b, true);
  ASSERT_EQ(WorldEdit.selection.count, 2);

  // Now the move reaches the selected objects, before the change.
  ObjPos.pendingMove = Vec(0, 0, 3);
  WorldEdit.setSelected(&a, false);
  // a moves from z = 1 to 4 although this call deselects it, since the move is applied while it is
  // still selected.
  EXPECT_EQ(S(a.matrix.pos), S(Vec(1, 0, 4)));
  EXPECT_EQ(S(b.matrix.pos), S(Vec(2, 0, 5)));
  ASSERT_EQ(WorldEdit.selection.count, 1);
  EXPECT_EQ(WorldEdit.selection[0], &b);
}

TEST_F(WorldObjectTest, StoreListAndTheEndOfASelectionChange) {
  open();
  // Rectangle edges are inside.
  WorldEdit.loadedRect = RectI(0, 0, 1, 1);
  // 100 / 64 rounds down to 1 on both axes, the far corner of the loaded rectangle.
  WorldObject& inside = Placed(Vec(100, 0, 100));  // (1, 1)
  WorldObject* out[2] = {&Placed(Vec(130, 0, 10)), &Placed(Vec(140, 0, 20))};  // both (2, 0)
  WorldObject& unplaced = *static_cast<WorldObject*>(WorldEdit.worldObjects.addNew());
  for (WorldObject* o : {&inside, out[0], out[1], &unplaced}) WorldEdit.setSelected(o, true);
  // Taken while out[0] still exists; the end of the selection change frees that object, but the
  // area stays.
  Area& far = AreaOf(*out[0]);

  // Raising the depth by hand holds back the storing, so the store list can be looked at before
  // endSelectionChange() empties it.
  WorldEdit.selectionChangeDepth++;
  for (WorldObject* o : {&inside, out[0], out[1], &unplaced}) WorldEdit.setSelected(o, false);
  EXPECT_FALSE(InList(WorldEdit.storeList, inside));
  EXPECT_TRUE(InList(WorldEdit.storeList, *out[0]));
  EXPECT_TRUE(InList(WorldEdit.storeList, *out[1]));
  EXPECT_TRUE(InList(WorldEdit.storeList, unplaced)) << "no area cell: outside";
  // Selected again before the end: out of the store list.
  WorldEdit.setSelected(out[1], true);
  EXPECT_FALSE(InList(WorldEdit.storeList, *out[1]));
  WorldEdit.setSelected(out[1], false);

  const Int before = WorldEdit.worldObjects.count();
  WorldEdit.endSelectionChange();
  EXPECT_EQ(WorldEdit.storeList.count, 0);
  EXPECT_FALSE(far.loaded);
  EXPECT_EQ(far.objects.count, 0);
  // Of the four objects, the one inside and the unplaced one remain. The unplaced one was on the
  // store list too, but has no area to be written to. The pointers in out are dead from here on.
  EXPECT_EQ(WorldEdit.worldObjects.count(), before - 2) << "the stored objects were written and freed";
  EXPECT_EQ(ObjectCount(areaFile(temp, "2, 0")), 2);

  // Loading the area brings them back, placed.
  ASSERT_TRUE(far.load());
  ASSERT_EQ(far.objects.count, 2);
  for (Int i = 0; i < 2; i++) {
    EXPECT_EQ(far.objects[i]->areaCell->data, &far);
    // These are new objects read from the file, not the ones that were selected before.
    EXPECT_FALSE(far.objects[i]->selected);
  }
  EXPECT_FALSE(far.modified);

  // All zeros: only the area at (0, 0) counts as inside.
  WorldEdit.loadedRect = RectI(0, 0, 0, 0);
  // 63 stays in area (0, 0), while z = 64 below falls in area (0, 1), outside the rectangle.
  WorldObject& origin = Placed(Vec(63, 0, 63));
  WorldObject& above = Placed(Vec(10, 0, 64));
  WorldEdit.setSelected(&origin, true);
  WorldEdit.setSelected(&above, true);
  WorldEdit.deselectAll();
  EXPECT_EQ(WorldEdit.selectionChangeDepth, 0);
  EXPECT_EQ(ObjectCount(areaFile(temp, "0, 1")), 1);
  EXPECT_EQ(ObjectCount(areaFile(temp, "0, 0")), -1) << "inside: not stored";
  EXPECT_FALSE(origin.selected);
}

TEST_F(WorldObjectTest, BeginObjectEditCopiesEachSelectedObjectsArea) {
  open();
  WorldObject& a = Placed(Vec(1, 0, 1));
  WorldObject& b = Placed(Vec(70, 0, 1));
  WorldObject& c = Placed(Vec(2, 0, 2));
  Placed(Vec(1, 0, 200));  // not selected: no copy
  // Leaves a copy from an earlier step, which beginObjectEdit() has to drop together with the
  // area's undoCopied flag.
  WorldEdit.areaGet(VecI2(5, 5))->saveUndo();  // the old step
  for (WorldObject* o : {&a, &b, &c}) WorldEdit.setSelected(o, true);
  WorldEdit.beginObjectEdit();
  // Three objects are selected, but a and c share area (0, 0), which is copied once.
  ASSERT_EQ(WorldEdit.areaCopies.count, 2);
  EXPECT_EQ(WorldEdit.areaCopies[0].xy, VecI2(0, 0)) << "from the last selected to the first";
  EXPECT_EQ(WorldEdit.areaCopies[1].xy, VecI2(1, 0));
  EXPECT_FALSE(WorldEdit.areaFind(VecI2(5, 5))->undoCopied);
}

TEST_F(WorldObjectTest, ObjectChunkRoundTripLeavesSelectedObjectsOut) {
  open();
  Area& a = *WorldEdit.areaGet(VecI2(0, 0));
  a.load();
  WorldObject& kept = Placed(Vec(3, 4, 5));
  kept.setType(true, NarrowStr("OBJ_ITEM"));
  kept.setAccess(true, OBJ_ACCESS_TERRAIN);
  WorldObject& chosen = Placed(Vec(6, 0, 7));
  WorldEdit.setSelected(&chosen, true);
  ASSERT_TRUE(a.saveTemp());
  // The flag must stay set: the file lacks the selected object, so the area still has something to
  // save.
  EXPECT_TRUE(a.modified) << "a selected object was left out";
  EXPECT_EQ(ObjectCount(areaFile(temp, "0, 0")), 1);

  // Frees kept, so its reference must not be used below; the values are compared with literals
  // instead.
  a.unload();
  EXPECT_EQ(WorldEdit.worldObjects.count(), 1) << "the selected one stays in memory";
  ASSERT_TRUE(a.load());
  ASSERT_EQ(a.objects.count, 2);
  // Told apart by address, because the order of the list after loading is not part of the check.
  const WorldObject* read = a.objects[0] == &chosen ? a.objects[1] : a.objects[0];
  EXPECT_EQ(S(read->matrix.pos), S(Vec(3, 4, 5)));
  EXPECT_TRUE(read->type == "OBJ_ITEM");
  EXPECT_EQ(read->access, OBJ_ACCESS_TERRAIN);
  EXPECT_EQ(read->areaCell->data, &a);
}

TEST_F(WorldObjectTest, GrassAndViewMenuVisibility) {
  WorldObject& grass = Placed(Vec(1, 0, 1));
  grass.access = OBJ_ACCESS_GRASS;
  const struct {
    float range;
    Bool visible;
  } cases[] = {{0.0002f, false}, {0.0f, false}, {0.0003f, true}, {50.0f, true}};
  // The limit for drawing grass lies between 0.0002 and 0.0003, so a tiny range above zero still
  // hides it.
  for (const auto& c : cases) {
    D.grassRange = c.range;
    grass.updateVisible();
    EXPECT_EQ(grass.visible, c.visible) << c.range;
  }
  // A type with no "WE View/Objects/" item is visible.
  WorldObject& other = Placed(Vec(1, 0, 1));
  other.setType(true, NarrowStr("OBJ_NO_SUCH_TYPE"));
  // Set to false first, so that true can only come from updateVisible().
  other.visible = false;
  other.updateVisible();
  EXPECT_TRUE(other.visible);
}

TEST_F(WorldObjectTest, OnTerrainWithinATenth) {
  open();
  Area& a = *WorldEdit.areaGet(VecI2(0, 0));
  a.load();
  a.heightmap = new Heightmap;
  a.heightmap->heights.createSoft(3, 3, IMAGE_F32);
  for (UInt y = 0; y < 3; y++)
    for (UInt x = 0; x < 3; x++) a.heightmap->heights.setPixelF(x, y, 0.125f);  // 8 at size 64
  const struct {
    float y;
    Bool on;
  } cases[] = {{8.0f, true}, {8.099f, true}, {7.901f, true}, {8.2f, false}, {7.5f, false}};
  for (const auto& c : cases) {
    // The point (10, 10) lies in area (0, 0), where the flat heights give 0.125 * 64 = 8. A y of
    // 8.099 is 0.099 off and passes; 8.2 is 0.2 off and fails.
    WorldObject& o = Placed(Vec(10, c.y, 10));
    EXPECT_EQ(o.onTerrain(), c.on) << c.y;
  }
  WorldObject& unplaced = *static_cast<WorldObject*>(WorldEdit.worldObjects.addNew());
  // Exactly at terrain height, yet without an area there is no heightmap to measure against.
  unplaced.matrix.pos = Vec(10, 8, 10);
  EXPECT_FALSE(unplaced.onTerrain());
}

TEST_F(WorldObjectTest, UniformScaleAndObjectBoxes) {
  const struct {
    Vec scale;
    Bool uniform;
  } cases[] = {{{1, 1, 1.001f}, false}, {{2, 2, 2}, true}, {{1, 1, 1}, true}, {{1, 3, 1}, false}};
  for (const auto& c : cases) {
    // Scaling the three axes of an identity matrix makes their lengths the scale; a difference of
    // 0.001 already counts as not uniform.
    Matrix m;
    m.identity();
    m.x *= c.scale.x;
    m.y *= c.scale.y;
    m.z *= c.scale.z;
    EXPECT_EQ(HasUniformScale(m), c.uniform) << c.scale.x << "," << c.scale.y << "," << c.scale.z;
  }

  Mesh mesh;
  mesh.box = Box(Vec(-1, 0, -1), Vec(1, 2, 1));
  PhysBody body;
  body.addPart().create(Box(Vec(0, -1, 0), Vec(3, 1, 3)), 1);
  MeshPtr meshRef;
  PhysBodyPtr bodyRef;
  Box out;
  // With neither a mesh nor a body there is no box to report.
  EXPECT_FALSE(ObjectBox(meshRef, bodyRef, out));
  meshRef.mesh = &mesh;  // not cache elements
  ASSERT_TRUE(ObjectBox(meshRef, bodyRef, out));
  EXPECT_EQ(S(out.min), S(Vec(-1, 0, -1)));
  EXPECT_EQ(S(out.max), S(Vec(1, 2, 1)));
  bodyRef.body = &body;
  ASSERT_TRUE(ObjectBox(meshRef, bodyRef, out));
  // The union of both boxes: the mesh gives the low x and z and the top at 2, the body the bottom
  // at -1 and the high x and z of 3.
  EXPECT_EQ(S(out.min), S(Vec(-1, -1, -1)));
  EXPECT_EQ(S(out.max), S(Vec(3, 2, 3)));
  meshRef.mesh = nullptr;
  ASSERT_TRUE(ObjectBox(meshRef, bodyRef, out));
  EXPECT_EQ(S(out.min), S(Vec(0, -1, 0)));
  // Cleared before bodyRef is destroyed, as meshRef was above, because body is a local object and
  // not one from the cache.
  bodyRef.body = nullptr;
}
