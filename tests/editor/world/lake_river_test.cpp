// Lakes, rivers and waypoints as global objects: their pak entries, water surfaces, undo copies,
// destruction, hostile entries, and the menus' creation and removal through the kind paks and
// undo.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor/world/global_commands.h"
#include "engine/core/pak.h"
#include "tests/editor/suite/editor_display_fixture.h"
#include "world_files_fixture.h"

using namespace OE;
using namespace OE::Edit;

namespace {

// Returns the bytes the object saves as its pak entry. The string keeps embedded zero bytes, so
// tests can patch single bytes or look at the end.
std::string EntryOf(ObjGlobal& o) {
  File f;
  f.openGrowingMemory(1024);
  EXPECT_TRUE(o.save(f));
  const std::vector<Byte> b = Contents(f);
  return std::string(b.begin(), b.end());
}

// The id and the time are arguments of load, so a fresh id is made for each call and the loaded
// object is not tied to the saved one's. Failure is returned, since several tests expect it.
Bool LoadEntry(ObjGlobal& o, const std::string& bytes) {
  File f;
  f.openMemory(bytes.data(), Int(bytes.size()));
  UID id;
  id.generate();
  DateTime t;
  t.setNowUTC();
  return o.load(f, id, t);
}

// Exact comparison without a tolerance: it is meant for coordinates that are stored and read back,
// not computed.
Bool Same(const Vec& a, const Vec& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

// Fixture with a world session in the test's own folder and areas of 32 units. WorldEdit is shared
// between tests, so TearDown clears its folders and sets the area size back to 64.
class LakeRiverTest : public EditorDisplayTest {
 protected:
  void SetUp() override {
    EditorDisplayTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so this one has to stop
    // by itself.
    if (HasFatalFailure()) return;
    WorldEdit.openWorld(Str(), EngineName(dir / "Session"));
    WorldEdit.settings.areaSize = 32;
  }
  void TearDown() override {
    WorldEdit.setFolders(Str(), Str());
    WorldEdit.settings.areaSize = 64;
    EditorDisplayTest::TearDown();
  }
  // These helpers add an object to its pool but not to the matching list. A test that needs the
  // object listed, as for undo, adds it itself.
  Lake& lake() { return *static_cast<Lake*>(WorldEdit.lakes.addNew()); }
  River& river() { return *static_cast<River*>(WorldEdit.rivers.addNew()); }
  // A saved water material in the data folder, held by the cache (counted).
  WaterMaterial* savedMaterial(const char* name) {
    // The local material exists to write the file; the one returned comes from the cache. Its
    // count belongs to the caller, who has to give it back with decRef.
    WaterMaterial m;
    m.rough = 0.25f;
    EXPECT_TRUE(m.save(EngineName(dir / name)));
    return WaterMaterials.get(EngineName(name), nullptr, true);
  }
};

TEST_F(LakeRiverTest, EntriesKeepDepthPointsEdgesAndMaterialAndLoadWithoutMesh) {
  WaterMaterial* named = savedMaterial("Pond.wmtl");
  ASSERT_NE(named, nullptr);
  Lake& a = lake();
  a.depth = 2.5f;
  // An outline of one point makes no surface but must still be saved, so two outlines are expected
  // after loading.
  a.outlines.addNew()->add(Vec(1, 2, 3));
  _Memc<Vec>& o = *a.outlines.addNew();
  for (const Vec& p : {Vec(0, 1, 0), Vec(10, 1, 0), Vec(10, 1.5f, 10)}) o.add(p);
  a.setMaterial(named);
  a.changed();
  // The original gets a surface before it is saved, so the missing mesh in the loaded lake shows
  // that the entry doesn't bring one along.
  a.buildMesh();
  River& r = river();
  r.depth = 0.5f;
  // Widths 1, 2, 3 and x positions 0, 5, 10 differ per point, so points loaded in the wrong order
  // would be noticed. The edges below refer to points by index.
  for (Int i = 0; i < 3; i++) r.points.add(River::Point{1.0f + float(i), Vec(float(i) * 5, 2, 1)});
  r.edges.add(VecI2(0, 1));
  r.edges.add(VecI2(1, 2));
  r.changed();

  Lake& la = lake();
  ASSERT_TRUE(LoadEntry(la, EntryOf(a)));
  EXPECT_EQ(la.mesh, nullptr) << "load builds no mesh";
  EXPECT_FLOAT_EQ(la.depth, 2.5f);
  ASSERT_EQ(la.outlines.count, 2);
  ASSERT_EQ(la.outlines[1].count, 3);
  EXPECT_TRUE(Same(la.outlines[0][0], Vec(1, 2, 3)));
  EXPECT_TRUE(Same(la.outlines[1][2], Vec(10, 1.5f, 10)));
  // The same pointer is expected, not an equal material: the loaded name leads back to the object
  // the cache already holds.
  EXPECT_EQ(la.material, named);
  EXPECT_EQ(U(WaterMaterialName(la.material)), u"Pond.wmtl");
  // load also works out the bounds, here from the outline corner at x = 10.
  EXPECT_EQ(la.bounds.max.x, 10);

  River& ra = river();
  ASSERT_TRUE(LoadEntry(ra, EntryOf(r)));
  EXPECT_EQ(ra.mesh, nullptr);
  EXPECT_FLOAT_EQ(ra.depth, 0.5f);
  ASSERT_EQ(ra.points.count, 3);
  EXPECT_FLOAT_EQ(ra.points[2].width, 3);
  EXPECT_TRUE(Same(ra.points[2].pos, Vec(10, 2, 1)));
  ASSERT_EQ(ra.edges.count, 2);
  EXPECT_EQ(ra.edges[1], VecI2(1, 2));
  EXPECT_EQ(ra.material, nullptr);

  // The default material is an empty name at the entry's end; version 1 of the body fails.
  const std::string river = EntryOf(r);
  // The four zero bytes are the length of the empty name, with no characters after it.
  EXPECT_EQ(river.substr(river.size() - 4), std::string(4, '\0'));
  const std::string bodies[2] = {EntryOf(a), river};
  // Fresh objects take the failing loads, so the ones checked above stay as they are. The local
  // string named river hides the helper, hence this->.
  ObjGlobal* targets[2] = {&lake(), &this->river()};
  for (Int i = 0; i < 2; i++) {
    std::string body = bodies[i];
    // The base record fills bytes 0 to 16, which puts the version of the lake's or river's own
    // body at offset 17.
    body[17] = 1;  // the byte after the base record
    EXPECT_FALSE(LoadEntry(*targets[i], body)) << i;
  }
  // Gives back the count taken in savedMaterial.
  WaterMaterials.decRef(named);
}

TEST_F(LakeRiverTest, SurfacesOfLakesAndRivers) {
  // Outlines of fewer than 3 points take no part: an empty surface, but a mesh object.
  Lake& thin = lake();
  thin.outlines.addNew()->add(Vec(0, 0, 0));
  _Memc<Vec>& two = *thin.outlines.addNew();
  two.add(Vec(1, 0, 0));
  two.add(Vec(2, 0, 0));
  thin.changed();
  EXPECT_EQ(thin.mesh, nullptr) << "changed builds nothing before the first build";
  thin.buildMesh();
  ASSERT_NE(thin.mesh, nullptr);
  // Callers can thus rely on a mesh object after buildMesh even when there is nothing to draw,
  // with zero vertices and triangles.
  EXPECT_EQ(thin.mesh->base.vtxs, 0);
  EXPECT_EQ(thin.mesh->base.tris, 0);

  // A square lake (clockwise over x and z) fills its ground plan at its own height; changed
  // keeps a built surface current.
  Lake& l = lake();
  _Memc<Vec>& sq = *l.outlines.addNew();
  for (const Vec& p : {Vec(0, 3, 0), Vec(0, 3, 8), Vec(8, 3, 8), Vec(8, 3, 0)}) sq.add(p);
  l.depth = 1.5f;
  l.buildMesh();
  ASSERT_NE(l.mesh, nullptr);
  EXPECT_EQ(l.mesh->kind, WATER_LAKE);
  EXPECT_FLOAT_EQ(l.mesh->depth, 1.5f);
  EXPECT_EQ(l.mesh->base.tris, 2);
  // The surface is flat at the outline's height. The depth of 1.5 is passed on to the mesh but
  // does not lower its box.
  EXPECT_FLOAT_EQ(l.mesh->box.min.y, 3);
  EXPECT_FLOAT_EQ(l.mesh->box.max.y, 3);
  EXPECT_FLOAT_EQ(l.mesh->box.max.z, 8);
  // Kept to show that changed refills the existing mesh object, so pointers to it stay valid after
  // an edit.
  const WaterMesh* built = l.mesh;
  // Moves the two corners at x = 8 out to x = 20; the box must follow once changed has run.
  sq[2].x = 20;
  sq[3].x = 20;
  l.changed();
  EXPECT_EQ(l.mesh, built) << "rebuilt in place";
  EXPECT_FLOAT_EQ(l.mesh->box.max.x, 20);

  // A river lays a ribbon of its widths along its edges.
  River& r = river();
  r.points.add(River::Point{2, Vec(0, 1, 0)});
  r.points.add(River::Point{2, Vec(10, 1, 0)});
  r.edges.add(VecI2(0, 1));
  r.buildMesh();
  ASSERT_NE(r.mesh, nullptr);
  EXPECT_EQ(r.mesh->kind, WATER_RIVER);
  // Triangles and quads are added together because the ribbon may be built from either.
  EXPECT_GT(r.mesh->base.tris + r.mesh->base.quads, 0);
  EXPECT_FLOAT_EQ(r.mesh->box.min.y, 1);
  // A point's width counts from the centre line to one side: width 2 around z = 0 covers -2 to 2,
  // which is 4 across.
  EXPECT_NEAR(r.mesh->box.max.z - r.mesh->box.min.z, 4, 1e-4f) << "the width on either side";
}

TEST_F(LakeRiverTest, UndoCopiesCarryNoMeshAndDestroyedObjectsLeaveNoPointers) {
  Lake& l = lake();
  *WorldEdit.lakeList.addNew() = &l;
  _Memc<Vec>& sq = *l.outlines.addNew();
  for (const Vec& p : {Vec(0, 0, 0), Vec(4, 0, 0), Vec(4, 0, 4)}) sq.add(p);
  l.buildMesh();
  // The copy has to be taken before the edit below, as it holds the state that undo returns to.
  l.saveUndo();
  ObjGlobalKind* k = l.kind();
  ASSERT_NE(k, nullptr);
  ASSERT_EQ(k->undo.count, 1);
  EXPECT_EQ(static_cast<Lake&>(k->undoCopy(0)).mesh, nullptr);
  EXPECT_EQ(static_cast<Lake&>(k->undoCopy(0)).outlines[0].count, 3);
  EXPECT_NE(l.mesh, nullptr) << "the original keeps its own";

  // Undo puts the copy back and rebuilds the surface the object had.
  sq[1].x = 9;
  l.changed();
  WorldEdit.undo();
  // Undo writes into the same lake object, so the reference l is still good here. The corner is
  // back at 4 from 9, which also shows that the copy had outlines of its own.
  EXPECT_FLOAT_EQ(l.outlines[0][1].x, 4);
  ASSERT_NE(l.mesh, nullptr);
  EXPECT_FLOAT_EQ(l.mesh->box.max.x, 4);

  // Destroying the hovered or selected object of each kind clears the pointer and the list.
  WorldEditor& w = WorldEdit;
  w.lakeSel = &l;
  w.lakeHover = &l;
  // From here on l and sq refer to a destroyed object and must not be used. The river and the
  // waypoint below were not put into their lists, so for them just the two pointers are checked.
  w.lakes.removeData(&l, true);
  EXPECT_EQ(w.lakeSel, nullptr);
  EXPECT_EQ(w.lakeHover, nullptr);
  EXPECT_EQ(w.lakeList.count, 0);
  River& r = river();
  w.riverSel = &r;
  w.riverHover = &r;
  w.rivers.removeData(&r, true);
  EXPECT_EQ(w.riverSel, nullptr);
  EXPECT_EQ(w.riverHover, nullptr);
  Waypoint& p = *static_cast<Waypoint*>(w.waypoints.addNew());
  w.waypointSel = &p;
  w.waypointHover = &p;
  w.waypoints.removeData(&p, true);
  EXPECT_EQ(w.waypointSel, nullptr);
  EXPECT_EQ(w.waypointHover, nullptr);
}

TEST_F(LakeRiverTest, WaypointNamesBoundsAndDistances) {
  Waypoint& p = *static_cast<Waypoint*>(WorldEdit.waypoints.addNew());
  // A new waypoint is named after its id: 16 bytes written as 32 hexadecimal digits.
  EXPECT_EQ(U(p.name), U(p.uid.toHex()));
  EXPECT_EQ(p.name.length, 32);
  p.setCount(3);
  p.points[0].pos = Vec(0, 0, 0);
  p.points[1].pos = Vec(3, 4, 0);
  p.points[2].pos = Vec(3, 4, 12);
  p.changed();
  // dist is the length of the path up to the point, not the straight distance from the start: 0,
  // then 5 for the step (3, 4, 0), then 5 + 12 = 17.
  EXPECT_FLOAT_EQ(p.points[0].dist, 0);
  EXPECT_FLOAT_EQ(p.points[1].dist, 5);
  EXPECT_FLOAT_EQ(p.points[2].dist, 17);
  // The bounds are flat, with their y holding the world's z. That is why max.y is 12 and the
  // height of 4 appears nowhere.
  EXPECT_TRUE(p.bounds.min.x == 0 && p.bounds.min.y == 0 && p.bounds.max.x == 3 && p.bounds.max.y == 12);
  p.name = u"Gate Path";
  p.loopMode = 2;

  Waypoint& q = *static_cast<Waypoint*>(WorldEdit.waypoints.addNew());
  ASSERT_TRUE(LoadEntry(q, EntryOf(p)));
  EXPECT_EQ(U(q.name), u"Gate Path");
  EXPECT_EQ(q.loopMode, 2);
  ASSERT_EQ(q.points.count, 3);
  EXPECT_FLOAT_EQ(q.points[2].dist, 17);

  // Version 0: the area range instead of the base record.
  WaterEntryBytes v0;
  // Version 0, then the area range from (2, 3) to (4, 5).
  v0.var(0).i32(2).i32(3).i32(4).i32(5);
  // The length is given explicitly because the literal contains zero bytes, which would end it
  // early. It holds the 4-byte name length 2 and the two letters.
  v0.b += std::string("\x02\0\0\0AB", 6);
  // The last byte is the loop mode, expected as 1 below.
  v0.var(0).i32(0).b.push_back(1);
  Waypoint& old = *static_cast<Waypoint*>(WorldEdit.waypoints.addNew());
  ASSERT_TRUE(LoadEntry(old, v0.b));
  // The range becomes bounds drawn in by 8 on each side, with the last area included: 2 * 32 + 8 =
  // 72 and 3 * 32 + 8 = 104, then (4 + 1) * 32 - 8 = 152 and (5 + 1) * 32 - 8 = 184.
  EXPECT_TRUE(old.bounds.min.x == 72 && old.bounds.min.y == 104 && old.bounds.max.x == 152 && old.bounds.max.y == 184)
      << old.bounds.min.x << " " << old.bounds.min.y << " " << old.bounds.max.x << " " << old.bounds.max.y;
  EXPECT_EQ(old.areaRange.max, VecI2(4, 5));
  EXPECT_EQ(U(old.name), u"AB");
  EXPECT_EQ(old.loopMode, 1);
  v0.b[0] = 2;
  EXPECT_FALSE(LoadEntry(old, v0.b)) << "version 2";
}

TEST_F(LakeRiverTest, HostileEntriesFailCleanly) {
  for (const HostileWaterEntry& e : HostileWaterEntries()) {
    // The entry's kind name picks the pool, so that load runs for the right type; a name other
    // than Lakes or Rivers is taken as a waypoint.
    MemPool& pool = std::u16string(e.kind) == u"Lakes"    ? WorldEdit.lakes
                    : std::u16string(e.kind) == u"Rivers" ? WorldEdit.rivers
                                                          : WorldEdit.waypoints;
    ObjGlobal& o = *static_cast<ObjGlobal*>(pool.addNew());
    EXPECT_FALSE(LoadEntry(o, e.bytes)) << e.what;
    // A failed load may leave a partly filled object in the pool. Edges it kept must still index
    // existing points, since buildMesh follows them.
    if (River* r = dynamic_cast<River*>(&o)) {
      for (Int i = 0; i < r->edges.count; i++)
        EXPECT_TRUE(r->edges[i].x < r->points.count && r->edges[i].y < r->points.count) << e.what;
      r->buildMesh();  // reads only what it holds
    }
    if (Lake* l = dynamic_cast<Lake*>(&o)) l->buildMesh();
  }
}

TEST_F(LakeRiverTest, CreatedRemovedAndEditedObjectsGoThroughThePaksAndUndo) {
  WorldEditor& w = WorldEdit;
  // A world with one river and one waypoint.
  River* oldRiver = NewRiver();
  Waypoint* path = NewWaypoint();
  ASSERT_TRUE(oldRiver && path);
  const UID riverId = oldRiver->uid;
  // Forgets the steps that created the river and the waypoint, so the first undo below concerns
  // the lake.
  w.clearUndo();

  Lake* l = NewLake();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(w.lakeSel, l);
  EXPECT_EQ(w.lakeList.count, 1);
  ASSERT_EQ(l->outlines[0].count, 4);
  ASSERT_NE(l->mesh, nullptr);
  EXPECT_EQ(l->mesh->base.tris, 2) << "the new square is filled";
  // Copied by value, because the undo destroys the lake. The copy later shows that the saved lake
  // is the second one.
  const UID lakeId = l->uid;
  w.undo();
  EXPECT_EQ(w.lakes.count(), 0) << "a created object's undo removes it";
  EXPECT_EQ(w.lakeList.count, 0);
  EXPECT_EQ(w.lakeSel, nullptr);
  l = NewLake();

  // NewLake left the new lake selected, and DeleteWater works on the selection. Clearing lakeSel
  // makes the river the one object to delete.
  w.riverSel = oldRiver;
  w.lakeSel = nullptr;
  DeleteWater();
  EXPECT_EQ(w.rivers.count(), 0);
  EXPECT_EQ(w.riverSel, nullptr);
  ObjGlobalKind& rivers = *KindOfPool(w.rivers);
  ASSERT_EQ(rivers.removed.count, 1);
  EXPECT_EQ(std::memcmp(&rivers.removed[0].uid, &riverId, 16), 0);
  w.undo();
  ASSERT_EQ(w.rivers.count(), 1) << "a removed object's undo brings it back";
  // The river returns with its old id but is looked up through the pool again, because oldRiver
  // pointed to the destroyed object.
  EXPECT_EQ(std::memcmp(&static_cast<River*>(w.rivers[0])->uid, &riverId, 16), 0);
  EXPECT_NE(static_cast<River*>(w.rivers[0])->mesh, nullptr) << "with its water surface";
  EXPECT_EQ(w.riverList.count, 1);
  EXPECT_EQ(rivers.removed.count, 0);
  w.riverSel = static_cast<River*>(w.rivers[0]);
  // Deleted a second time, now without undo, so that saving has a removal to write.
  DeleteWater();

  w.waypointSel = path;
  // The new point is placed at the cursor on the selected waypoint, so the test sets both by hand.
  // A new waypoint already has one point, which makes this the second.
  w.cursorValid = true;
  w.cursorPos = Vec(5, 1, 7);
  ASSERT_TRUE(AddWaypointPoint());
  ASSERT_EQ(path->points.count, 2);
  EXPECT_TRUE(Same(path->points[1].pos, Vec(5, 1, 7)));
  w.undo();
  EXPECT_EQ(path->points.count, 1) << "the added point taken back";
  // Added again after the undo, so that the saved waypoint has two points to compare.
  ASSERT_TRUE(AddWaypointPoint());
  w.cursorValid = false;

  // Through the kind paks and back.
  w.saveTemp();
  Pak pak;
  ASSERT_TRUE(pak.load(w.tempFolder + u"/Global/Rivers.pak"));
  ASSERT_EQ(pak.rootCount, 1u);
  // A removal is stored as an entry without data, named by the object's id in hexadecimal.
  EXPECT_EQ(pak.files[0].size, 0u) << "the removal as an empty entry";
  EXPECT_EQ(std::u16string(pak.files[0].name), U(riverId.toHex()));

  // Separate pools receive the saved objects, so the live ones stay untouched for comparison. A
  // pool holds untyped memory and has to be given the element size, constructor and destructor.
  MemPool lakes(Int(sizeof(Lake)), 4, ElementConstructor<Lake>(), ElementDestructor<Lake>());
  MemPool waypoints(Int(sizeof(Waypoint)), 4, ElementConstructor<Waypoint>(), ElementDestructor<Waypoint>());
  Memb<ObjGlobalRemoved> removed(4);
  // Both reads add to the same removed list, so the single removal expected at the end counts for
  // the two paks together.
  ASSERT_TRUE(WorldEditor::ReadKindPak(lakes, removed, w.tempFolder, u"Lakes"));
  ASSERT_TRUE(WorldEditor::ReadKindPak(waypoints, removed, w.tempFolder, u"Waypoints"));
  ASSERT_EQ(lakes.count(), 1);
  const Lake& back = *static_cast<Lake*>(lakes[0]);
  EXPECT_EQ(std::memcmp(&back.uid, &l->uid, 16), 0);
  EXPECT_NE(std::memcmp(&back.uid, &lakeId, 16), 0);
  ASSERT_EQ(back.outlines.count, 1);
  for (Int i = 0; i < 4; i++) EXPECT_TRUE(Same(back.outlines[0][i], l->outlines[0][i])) << i;
  ASSERT_EQ(waypoints.count(), 1);
  const Waypoint& wp = *static_cast<Waypoint*>(waypoints[0]);
  ASSERT_EQ(wp.points.count, 2);
  EXPECT_TRUE(Same(wp.points[1].pos, path->points[1].pos));
  ASSERT_EQ(removed.count, 1) << "the undone lake's removal went into the lakes' pak";
}
