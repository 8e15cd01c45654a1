// The world build over the fixture world on the offscreen device: every output area file read
// back chunk by chunk, a second build into the same folder, the run's rectangles, a stop after
// the first terrain block, a folder that cannot be written, and the split of oversized meshes.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "editor/frame/editor_state.h"
#include "editor/world/heightmap.h"
#include "editor/world/lake_river.h"
#include "editor/world/waypoint.h"
#include "editor/world/world_build.h"
#include "engine/app/keyboard.h"
#include "engine/core/chars.h"
#include "engine/core/chunk.h"
#include "engine/core/frame_clock.h"
#include "engine/core/file_system.h"
#include "engine/graphics/image.h"
#include "engine/math/random.h"
#include "engine/mesh/mesh_overlay.h"
#include "engine/mesh/world_settings.h"
#include "engine/render/water.h"
#include "platform/os/key_codes.h"
#include "tests/editor/suite/editor_display_fixture.h"

using namespace OE;
using namespace OE::Edit;

namespace {

struct Chunk {
  std::u16string name;
  UInt version;
  std::vector<Byte> body;
};

std::vector<Chunk> Chunks(const std::string& path, Bool* signature = nullptr) {
  std::vector<Chunk> out;
  const std::vector<Byte> bytes = ReadBytes(path);
  File f;
  f.openMemory(bytes.data(), Int(bytes.size()));
  ChunkReader r;
  const Bool ok = r.start(f);
  if (signature) *signature = ok;
  if (!ok) return out;
  while (File* c = r.next()) {
    Chunk ch{std::u16string(r.name.data ? r.name.data : u""), r.version, {}};
    ch.body.resize(size_t(c->left()));
    c->get(ch.body.data(), Int(ch.body.size()));
    out.push_back(std::move(ch));
  }
  return out;
}

std::vector<std::u16string> Names(const std::vector<Chunk>& chunks) {
  std::vector<std::u16string> n;
  for (const Chunk& c : chunks) n.push_back(c.name);
  return n;
}

const Chunk* Find(const std::vector<Chunk>& chunks, const char16_t* name, Int nth = 0) {
  for (const Chunk& c : chunks)
    if (c.name == name && nth-- == 0) return &c;
  return nullptr;
}

struct Reader {
  File f;
  explicit Reader(const Chunk& c) { f.openMemory(c.body.data(), Int(c.body.size())); }
  UInt u32() {
    UInt v = 0;
    f.get(&v, 4);
    return v;
  }
};

// Object records in a chunk body, read until it ends.
Int ObjectCount(const Chunk* c) {
  if (!c) return 0;
  Reader r(*c);
  Int n = 0;
  for (Object o; !r.f.atEnd() && o.load(r.f, nullptr);) n++;
  return r.f.atEnd() ? n : -1;
}

// Vertices of LOD 0 as saved (render data only).
Int RenderVtxs(const Mesh& m) {
  Int n = 0;
  for (Int i = 0; i < m.parts.count; i++) n += m.parts[i].render.vtxs();
  return n;
}

std::map<std::string, std::vector<Byte>> Folder(const std::string& path) {
  std::map<std::string, std::vector<Byte>> files;
  for (FolderIterator it(EngineName(path), Str()); it.next();)
    if (it.stat.type == FSTAT_FILE) {
      const std::string name(NarrowStr(it.name).data);
      files[name] = ReadBytes(path + "/" + name);
    }
  return files;
}

}  // namespace

class WorldBuild : public EditorDisplayTest {
 protected:
  std::string out;

  void SetUp() override {
    EditorDisplayTest::SetUp();
    if (HasFatalFailure()) return;
    // The object types from the compiled enum, for the overlay objects' companion.
    SetDataFolder(Str(OE_BINARY_DIR "/Data/"));
    WorldEdit.objTypeEnum = nullptr;
    ASSERT_GE(WorldEdit.objTypeIndex(u"OBJ_MESH_OVERLAY"), 0);
    AddBuildCreators();
    const Str fixtures(reinterpret_cast<const Char8*>(OE_EDITOR_FIXTURES));
    SetDataFolder(fixtures + u"/");
    WorldEdit.openWorld(fixtures + u"/World/Savanna", EngineName(dir / "Session"));
    ASSERT_EQ(WorldEdit.settings.areaSize, 32);
    out = dir / "Out";
    BuildOutput = EngineName(out) + u"/";
    BuildAll = true;
    BuildWorkers = 0;
    BuildRect = BuildLimit = RectI(0, 0, 0, 0);
  }
  void TearDown() override {
    BuildStateShut();
    BuildAfterBlock = nullptr;
    BuildThreadObj.stopRequest = false;
    BuildWorkers = 0;
    WorldEdit.creators.clear();
    WorldEdit.objTypeEnum = nullptr;
    WorldEdit.del();
    EditorDisplayTest::TearDown();
  }

  Area& loaded(const VecI2& xy) {
    Area& a = *WorldEdit.areaGet(xy);
    a.load();
    return a;
  }
  WorldObject& add(const VecI2& xy, const Vec& pos, Byte access, Str mesh, const Vec& scale,
                   const char16_t* material = u"Material/Rock.mtrl") {
    Area& a = loaded(xy);
    WorldObject& o = *static_cast<WorldObject*>(WorldEdit.worldObjects.addNew());
    if (mesh.length) o.setMesh(true, MeshPtr().require(mesh));
    o.setMaterial(true, MaterialPtr().require(Str(material)));
    o.setAccess(true, access);
    o.matrix.setScale(scale);
    o.matrix.pos = Vec(pos.x, a.height(pos.x, pos.z), pos.z);
    o.attach(false);
    a.modified = true;
    return o;
  }
  // Two grass objects sharing everything in area 0, 0; a dense grid (62,500 vertices, 60 units
  // wide) across the border of areas 1, 1 and 2, 1, so that each area's piece is split; the huge
  // box with the box body across every area from the middle; a mesh overlay over the middle
  // area's ground; an empty area file at 3, 1. Every run then reads the world from its files.
  void populate() {
    for (float x : {6.0f, 20.0f}) add(VecI2(0, 0), Vec(x, 0, 6), 3, Str(u"Mesh/Box.mesh"), Vec(1, 1, 1), u"Material/Grass.mtrl");
    {
      Mesh wide;
      wide.create(1);
      MeshBase& b = wide.parts[0].base;
      b.createGrid(250, 250, MESH_VTX_NORMAL | MESH_VTX_UV0);
      for (Int i = 0; i < b.vtxs; i++) {
        b.vtxPos[i] = Vec(b.vtxPos[i].x * 60 - 30, 0, b.vtxPos[i].y * 60 - 30);
        b.vtxNrm[i] = Vec(0, 1, 0);
      }
      wide.setBox();
      wide.setRender();
      ASSERT_TRUE(wide.save(EngineName(dir / "Wide.mesh")));
    }
    add(VecI2(2, 1), Vec(64, 0, 48), 2, EngineName(dir / "Wide.mesh"), Vec(1, 1, 1));
    WorldObject& huge = add(VecI2(1, 1), Vec(48, 0, 48), 2, u"Mesh/Huge.mesh", Vec(1, 1, 1));
    huge.setPhysBody(true, PhysBodyPtr().require(Str(u"Phys/Box.phys")));
    WorldObject& overlay = add(VecI2(1, 1), Vec(40, 0, 40), 0, Str(), Vec(4, 4, 4));
    overlay.setType(true, NarrowStr("OBJ_MESH_OVERLAY"));
    overlay.changed(false);
    ASSERT_NE(dynamic_cast<ObjDecal*>(overlay.instance), nullptr);
    FolderCreateTree(WorldEdit.tempFolder + u"/Area");
    WriteBytes(NarrowStr(WorldEdit.tempFolder).data + std::string("/Area/3, 1"), {'C', 'H', 'N', 'K'});
    WorldEdit.flushAndUnload();
  }
  std::string area(Int x, Int y) const { return out + "/Area/" + std::to_string(x) + ", " + std::to_string(y); }
};

TEST_F(WorldBuild, EveryAreaFileReadsBackChunkByChunk) {
  populate();
  ASSERT_TRUE(BuildRun());
  EXPECT_TRUE(BuildFinished);
  EXPECT_EQ(BuildRect.min, VecI2(0, 0));
  EXPECT_EQ(BuildRect.max, VecI2(3, 2));

  // "Settings": the world settings' record.
  {
    File f;
    f.openGrowingMemory(64);
    WorldEdit.settings.save(f);
    EXPECT_EQ(ReadBytes(out + "/Settings"), Contents(f));
  }

  // The stage order of the table; "Mesh" and "Phys" come from the terrain and the embedding.
  const std::vector<std::u16string> order = {u"Heightmap", u"Mesh", u"Phys", u"Object", u"Const Object",
                                             u"Embed Object", u"Grass Object", u"Decal", u"AreaPath",
                                             u"Mesh", u"Phys", u"Mesh Overlay", u"Water"};
  const Int n = ((33 - 1) >> WorldEdit.detail()) + 1;
  for (Int y = 0; y <= 2; y++)
    for (Int x = 0; x <= 2; x++) {
      SCOPED_TRACE(area(x, y));
      const std::vector<Chunk> chunks = Chunks(area(x, y));
      size_t at = 0;
      for (const Chunk& c : chunks) {
        EXPECT_EQ(c.version, 0u);
        while (at < order.size() && order[at] != c.name) at++;
        EXPECT_LT(at, order.size()) << "out of order";
        at++;
      }
      // Terrain first, then the huge box clipped into every area as the second "Mesh" and "Phys".
      ASSERT_GE(chunks.size(), 5u);
      EXPECT_EQ(chunks[0].name, u"Heightmap");
      EXPECT_EQ(chunks[1].name, u"Mesh");
      EXPECT_EQ(chunks[2].name, u"Phys");
      ASSERT_NE(Find(chunks, u"Mesh", 1), nullptr);
      ASSERT_NE(Find(chunks, u"Phys", 1), nullptr);

      Reader h(chunks[0]);
      Image heights, slots;
      ASSERT_TRUE(heights.load(h.f));
      ASSERT_TRUE(slots.load(h.f));
      EXPECT_EQ(heights.w, n);
      EXPECT_EQ(heights.h, n);
      EXPECT_EQ(heights.type, IMAGE_F32);
      EXPECT_EQ(slots.w, n);
      EXPECT_EQ(slots.type, IMAGE_I8);
      const UInt count = h.u32();
      ASSERT_GE(count, 2u);
      std::vector<std::u16string> names;
      for (UInt i = 0; i < count; i++) {
        const Str s = h.f.getString();
        names.push_back(s.data ? s.data : u"");
      }
      EXPECT_TRUE(h.f.atEnd());
      EXPECT_EQ(names.back(), u"") << "slot 0, the null material, comes last";
      EXPECT_EQ(names[count - 2], u"Material/Sand.mtrl");

      // The terrain mesh in the area's square, its physics a triangle mesh with its source.
      {
        Reader m(chunks[1]);
        MeshGroup g;
        ASSERT_TRUE(g.load(m.f, nullptr));
        ASSERT_EQ(g.meshes.count, 1);
        EXPECT_NEAR(g.meshes[0].box.min.x, float(x * 32), 0.01f);
        EXPECT_NEAR(g.meshes[0].box.max.z, float(y * 32 + 32), 0.01f);
        Reader p(chunks[2]);
        PhysBody b;
        ASSERT_TRUE(b.load(p.f));
        ASSERT_EQ(b.parts.count, 1);
        EXPECT_EQ(b.parts[0].kind, PHYS_MESH);
        ASSERT_NE(b.parts[0].source, nullptr);
        EXPECT_GT(b.parts[0].source->tris + b.parts[0].source->quads, 0);
      }
      // The embedding: the huge box's piece cut at the area's edges, the box body's two shapes.
      {
        Reader m(*Find(chunks, u"Mesh", 1));
        MeshGroup g;
        ASSERT_TRUE(g.load(m.f, nullptr));
        ASSERT_GE(g.meshes.count, 1);
        EXPECT_GE(g.box.min.x, float(x * 32) - 1e-3f);
        EXPECT_LE(g.box.max.x, float(x * 32 + 32) + 1e-3f);
        EXPECT_GE(g.box.min.z, float(y * 32) - 1e-3f);
        EXPECT_LE(g.box.max.z, float(y * 32 + 32) + 1e-3f);
        Reader p(*Find(chunks, u"Phys", 1));
        PhysBody b;
        ASSERT_TRUE(b.load(p.f));
        Int shapes = 0;
        for (Int i = 0; i < b.parts.count; i++) shapes += b.parts[i].kind == PHYS_SHAPE;
        EXPECT_EQ(shapes, 2);
      }
    }

  // The middle area: one object of each access mode, the huge box in no "Embed Object" chunk.
  const std::vector<Chunk> middle = Chunks(area(1, 1));
  EXPECT_EQ(ObjectCount(Find(middle, u"Object")), 1);
  EXPECT_EQ(ObjectCount(Find(middle, u"Const Object")), 1);
  ASSERT_NE(Find(middle, u"Embed Object"), nullptr);
  EXPECT_EQ(Reader(*Find(middle, u"Embed Object")).u32(), 1u);
  EXPECT_EQ(Find(middle, u"Decal"), nullptr) << "no object type makes decals";
  // The overlay lies on the middle area's ground only.
  ASSERT_NE(Find(middle, u"Mesh Overlay"), nullptr);
  {
    Reader r(*Find(middle, u"Mesh Overlay"));
    const UInt count = r.u32();
    EXPECT_GE(count, 1u);
    for (UInt i = 0; i < count; i++) {
      MeshOverlay o;
      EXPECT_TRUE(o.load(r.f));
    }
    EXPECT_TRUE(r.f.atEnd());
  }
  EXPECT_EQ(Find(Chunks(area(0, 0)), u"Mesh Overlay"), nullptr);

  // Two grass objects with the same mesh, material and body: one record, two matrices.
  {
    const std::vector<Chunk> corner = Chunks(area(0, 0));
    ASSERT_NE(Find(corner, u"Grass Object"), nullptr);
    Reader r(*Find(corner, u"Grass Object"));
    EXPECT_EQ(r.u32(), 1u);
    Byte flag = 2;
    r.f.get(&flag, 1);
    EXPECT_EQ(flag, 0) << "the grass material";
    for (Int i = 0; i < 3; i++) r.f.getString();
    EXPECT_EQ(r.u32(), 2u);
  }

  // The dense grid's pieces split: each mesh of the group is small or short.
  for (Int x : {1, 2}) {
    const std::vector<Chunk> row = Chunks(area(x, 1));
    Reader m(*Find(row, u"Mesh", 1));
    MeshGroup g;
    ASSERT_TRUE(g.load(m.f, nullptr));
    EXPECT_GE(g.meshes.count, 2);
    Int vtxs = 0;
    for (Int i = 0; i < g.meshes.count; i++) {
      const Vec s = g.meshes[i].box.size();
      EXPECT_TRUE(RenderVtxs(g.meshes[i]) <= 12000 || (s.x < 4 && s.y < 4 && s.z < 4)) << i;
      vtxs += RenderVtxs(g.meshes[i]);
    }
    EXPECT_GT(vtxs, 12000);
  }

  // An area with nothing: the signature alone.
  Bool signature = false;
  EXPECT_TRUE(Chunks(area(3, 1), &signature).empty());
  EXPECT_TRUE(signature);
  EXPECT_EQ(ReadBytes(area(3, 1)).size(), 4u);
  EXPECT_FALSE(FileExistsOS(EngineName(area(3, 0))));
}

TEST_F(WorldBuild, ASecondBuildReplacesTheFirstByteForByte) {
  populate();
  BuildWorkers = 1;
  SharedRandom.s0 = 11, SharedRandom.s1 = 22, SharedRandom.s2 = 33;
  ASSERT_TRUE(BuildRun());
  const auto first = Folder(out + "/Area");
  ASSERT_EQ(first.size(), 10u);
  std::map<std::string, std::vector<std::u16string>> lists;
  for (const auto& [name, bytes] : first) lists[name] = Names(Chunks(out + "/Area/" + name));
  BuildStateShut();
  SharedRandom.s0 = 11, SharedRandom.s1 = 22, SharedRandom.s2 = 33;
  ASSERT_TRUE(BuildRun());
  const auto second = Folder(out + "/Area");
  ASSERT_EQ(second.size(), first.size());
  for (const auto& [name, bytes] : first) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Names(Chunks(out + "/Area/" + name)), lists[name]) << "no chunk twice";
    EXPECT_TRUE(second.at(name) == bytes);
  }
}

TEST_F(WorldBuild, RectanglesAndTheAreaFilesFound) {
  // Build-all off with both rectangles at zero: area 0, 0 alone.
  BuildAll = false;
  ASSERT_TRUE(BuildRun());
  const auto files = Folder(out + "/Area");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files.begin()->first, "0, 0");
  BuildStateShut();

  // A modified area is in the session folder and the edit folder: it counts once.
  loaded(VecI2(1, 1)).modified = true;
  BuildAll = true;
  BuildRect = BuildLimit = RectI(5, 5, 6, 6);  // replaced by the bounds found
  UInt terrainTotal = 0;
  static UInt* seen;
  seen = &terrainTotal;
  BuildAfterBlock = [] { *seen = BuildTotal; };
  ASSERT_TRUE(BuildRun());
  EXPECT_EQ(terrainTotal, 9u);
  EXPECT_EQ(BuildRect.min, VecI2(0, 0));
  EXPECT_EQ(BuildLimit.max, VecI2(2, 2));
  EXPECT_EQ(Folder(out + "/Area").size(), 9u);
}

TEST_F(WorldBuild, AStopAfterTheFirstBlockEndsTheRunBeforeEmbedding) {
  // An empty area at 9, 0 makes a second block of the row.
  FolderCreateTree(WorldEdit.tempFolder + u"/Area");
  WriteBytes(NarrowStr(WorldEdit.tempFolder).data + std::string("/Area/9, 0"), {'C', 'H', 'N', 'K'});
  populate();
  static Int blocks;
  blocks = 0;
  BuildAfterBlock = [] {
    if (blocks++ == 0) BuildThreadObj.stopRequest = true;
  };
  EXPECT_FALSE(BuildRun());
  EXPECT_FALSE(BuildFinished);
  EXPECT_EQ(blocks, 2) << "the stage walks its remaining blocks";
  EXPECT_FALSE(FileExistsOS(EngineName(area(9, 0)))) << "its builder skipped it";
  const std::vector<Chunk> middle = Chunks(area(1, 1));
  EXPECT_EQ(Find(middle, u"Mesh", 1), nullptr) << "no embedding";
  EXPECT_EQ(Find(middle, u"Mesh Overlay"), nullptr);
  // The last window stays loaded until the shut.
  EXPECT_TRUE(WorldEdit.areaFind(VecI2(9, 0))->loaded);
  EXPECT_FALSE(WorldEdit.areaFind(VecI2(1, 1))->loaded);
  // The shut unloads it; the views, near area 0, 0, load only what is around them.
  for (Viewport4::View& v : WorldEdit.views.views) {
    v.viewport.farZ = 20;
    v.camera.setSpherical(Vec(16, 0, 16), 0.3f, -0.7f, 0, 15);
  }
  BuildStateShut();
  EXPECT_FALSE(WorldEdit.areaFind(VecI2(9, 0))->loaded);
  EXPECT_TRUE(WorldEdit.areaFind(VecI2(0, 0))->loaded);
}

TEST_F(WorldBuild, AnOutputFolderThatCannotBeWrittenStopsTheRunWithOneBox) {
  // A plain file where the output folder should be: nothing can be created in it.
  WriteBytes(out, {1});
  EXPECT_FALSE(BuildRun());
  EXPECT_FALSE(BuildFinished);
  EXPECT_EQ(std::string(NarrowStr(BuildFailure).data), out + "/Settings");
  BuildReturn = nullptr;
  BuildStateUpdate();
  EXPECT_EQ(TheGui.msgBoxes(), 1);
  BuildStateUpdate();
  EXPECT_EQ(TheGui.msgBoxes(), 1) << "one box per run";
  // The program goes on: a build into a good folder afterwards reaches "Done".
  out = dir / "Out2";
  BuildOutput = EngineName(out) + u"/";
  EXPECT_TRUE(BuildRun());
}

TEST(WorldBuildSplit, OversizedMeshesSplitInUpToThreePasses) {
  struct Case {
    Int w, h;      // grid vertices
    float length;  // along x
    Int meshes;
  } cases[] = {
      {111, 111, 4.0f, 2},   // 12,321 vertices, 4.0 long
      {111, 111, 3.9f, 1},   // too short
      {120, 100, 40.0f, 1},  // exactly 12,000 vertices
      {250, 250, 40.0f, 8},  // three passes halve it thrice
      {320, 320, 40.0f, 8},  // and no more than three
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w * c.h);
    Memb<Mesh> list(32);
    Mesh& m = *list.addNew();
    m.create(1);
    MeshBase& b = m.parts[0].base;
    b.createGrid(c.w, c.h, MESH_VTX_NORMAL);
    for (Int i = 0; i < b.vtxs; i++) b.vtxPos[i] = Vec(b.vtxPos[i].x * c.length, 0, b.vtxPos[i].y * 3.5f);
    m.setBox();
    BuildSplitMeshes(list);
    EXPECT_EQ(list.count, c.meshes);
    Int tris = 0;
    for (Int i = 0; i < list.count; i++) tris += list[i].trisTotal();
    EXPECT_GE(tris, 2 * (c.w - 1) * (c.h - 1));
  }
}

TEST_F(WorldBuild, WaterInEachAreaItTouchesAndWaypointFiles) {
  // A lake across the border of areas 0, 0 and 1, 0; a branching river in area 2, 2; a lake far
  // outside the limit rectangle; three waypoints, two of them with names no file may have.
  // Outlines run in the winding the lake's fill takes. The fixture world's own water goes first.
  WorldEdit.lakes.clear();
  WorldEdit.rivers.clear();
  Lake& lake = *static_cast<Lake*>(WorldEdit.lakes.addNew());
  *lake.outlines.addNew() = _Memc<Vec>();
  for (const Vec& p : {Vec(20, 1, 24), Vec(44, 1, 24), Vec(44, 1, 8), Vec(20, 1, 8)}) lake.outlines[0].add(p);
  lake.setBounds();
  Lake& far = *static_cast<Lake*>(WorldEdit.lakes.addNew());
  *far.outlines.addNew() = _Memc<Vec>();
  for (const Vec& p : {Vec(330, 1, 330), Vec(340, 1, 330), Vec(340, 1, 340)}) far.outlines[0].add(p);
  far.setBounds();
  River& river = *static_cast<River*>(WorldEdit.rivers.addNew());
  for (const Vec& p : {Vec(70, 1, 70), Vec(80, 1, 80), Vec(90, 1, 70), Vec(80, 1, 92)}) river.points.add(River::Point{3, p});
  for (const VecI2& e : {VecI2(0, 1), VecI2(1, 2), VecI2(1, 3)}) river.edges.add(e);
  river.setBounds();
  const char16_t* names[] = {u"Gate Path", u"..\\..\\x", u".."};
  for (const char16_t* n : names) {
    Waypoint& p = *static_cast<Waypoint*>(WorldEdit.waypoints.addNew());
    p.name = n;
    p.points.setCount(2);
    p.points[0] = WaypointPoint{Vec(10, 0, 10), 0};
    p.points[1] = WaypointPoint{Vec(20, 0, 10), 10};
  }
  BuildAll = false;
  BuildRect = BuildLimit = RectI(0, 0, 2, 2);
  ASSERT_TRUE(BuildRun());
  EXPECT_EQ(far.mesh, nullptr) << "outside the limit: not rebuilt";
  EXPECT_FALSE(FileExistsOS(EngineName(area(10, 10))));

  struct Expect {
    Int x, y;
    Int surfaces;
  } expect[] = {{0, 0, 1}, {1, 0, 1}, {2, 2, 1}, {1, 1, 0}, {2, 0, 0}};
  for (const Expect& e : expect) {
    SCOPED_TRACE(area(e.x, e.y));
    const std::vector<Chunk> chunks = Chunks(area(e.x, e.y));
    const Chunk* water = Find(chunks, u"Water");
    if (!e.surfaces) {
      EXPECT_EQ(water, nullptr);
      continue;
    }
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(&chunks.back(), water) << "the last stage's chunk";
    Reader r(*water);
    ASSERT_EQ(r.u32(), UInt(e.surfaces));
    WaterMesh s;
    ASSERT_TRUE(s.load(r.f));
    EXPECT_TRUE(r.f.atEnd());
    EXPECT_GE(s.box.min.x, float(e.x * 32) - 1e-3f);
    EXPECT_LE(s.box.max.x, float(e.x * 32 + 32) + 1e-3f);
    EXPECT_GE(s.box.min.z, float(e.y * 32) - 1e-3f);
    EXPECT_LE(s.box.max.z, float(e.y * 32 + 32) + 1e-3f);
    EXPECT_EQ(s.kind, e.x == 2 ? river.mesh->kind : lake.mesh->kind);
  }

  // Waypoint files: "WPNT" records; the name with separators kept inside "Waypoint/", ".." refused.
  const auto files = Folder(out + "/Waypoint");
  ASSERT_EQ(files.size(), 2u);
  ASSERT_TRUE(files.count("Gate Path"));
  ASSERT_TRUE(files.count("....x"));
  for (const auto& [name, bytes] : files) {
    File f;
    f.openMemory(bytes.data(), Int(bytes.size()));
    Game::Waypoint back;
    EXPECT_TRUE(back.loadFile(f)) << name;
    EXPECT_EQ(back.points.count, 2);
  }
  EXPECT_FALSE(FileExistsOS(EngineName(dir / "x")));
  EXPECT_FALSE(FileExistsOS(EngineName(out + "/x")));
  EXPECT_NE(std::string(NarrowStr(BuildRefused).data).find("\"..\""), std::string::npos);
  BuildReturn = nullptr;
  BuildStateUpdate();
  EXPECT_EQ(TheGui.msgBoxes(), 1);
  WorldEdit.lakes.clear();
  WorldEdit.rivers.clear();
  WorldEdit.waypoints.clear();
}

TEST_F(WorldBuild, TheStateRunsTheBuildOnItsThreadAndGoesBack) {
  State back(nullptr, nullptr);
  State* const previous = RequestedState;
  BuildReturn = &back;
  ASSERT_TRUE(BuildStateInit());
  EXPECT_FALSE(WorldEdit.progressWindow.hidden);
  for (Int i = 0; i < 2000 && RequestedState != &back; i++) BuildStateUpdate();
  EXPECT_EQ(RequestedState, &back);
  EXPECT_TRUE(BuildFinished);
  RequestedState = previous;
  EXPECT_TRUE(FileExistsOS(EngineName(out + "/Settings")));
  BuildStateShut();
  // The outcome stays shown in front for a few seconds of frames, then the window goes.
  EXPECT_FALSE(WorldEdit.progressWindow.hidden) << "the run's last text is seen";
  EXPECT_TRUE(Equal(WorldEdit.progressText.text.data, u"Done"));
  Clock.delta = 1;
  TheGui.update();
  EXPECT_FALSE(WorldEdit.progressWindow.hidden);
  for (Int i = 0; i < 3; i++) TheGui.update();
  Clock.delta = 0;
  EXPECT_TRUE(WorldEdit.progressWindow.hidden);

  // Escape during the terrain stage asks the thread to stop: the run ends without "Done".
  const State* requested = RequestedState;
  BuildAfterBlock = [] {
    while (!BuildThreadObj.stopRequest) SleepMs(1);
  };
  ASSERT_TRUE(BuildStateInit());
  EXPECT_FALSE(BuildFinished) << "the first run's outcome is gone once the next one starts";
  TheKeyboard.states[OS::DIK_ESCAPE] = KEY_PUSHED;
  BuildStateUpdate();
  TheKeyboard.states[OS::DIK_ESCAPE] = 0;
  BuildThreadObj.waitEnd(-1);
  EXPECT_FALSE(BuildFinished);
  EXPECT_EQ(Find(Chunks(area(1, 1)), u"Mesh", 1), nullptr) << "no embedding";
  EXPECT_EQ(RequestedState, requested);
  BuildStateShut();
}

TEST_F(WorldBuild, TheMenuCommandsSetTheRunUp) {
  State* const previous = RequestedState;
  WorldEdit.loadedRect = RectI(1, 0, 2, 1);
  BuildAll = false;
  StartBuild(false);
  EXPECT_TRUE(BuildAll);
  EXPECT_EQ(RequestedState, &BuildState);
  EXPECT_EQ(BuildReturn, &EditorState);
  EXPECT_TRUE(Equal(BuildOutput.data, (WorldEdit.worldFolder + u"/Build/").data, true));
  StartBuild(true);
  EXPECT_FALSE(BuildAll);
  EXPECT_EQ(BuildRect.min, VecI2(1, 0));
  EXPECT_EQ(BuildLimit.max, VecI2(2, 1));
  // A world without a folder builds into its session folder.
  const Str world = WorldEdit.worldFolder;
  WorldEdit.worldFolder = Str();
  StartBuild(true);
  EXPECT_TRUE(Equal(BuildOutput.data, (WorldEdit.tempFolder + u"/Build/").data, true));
  WorldEdit.worldFolder = world;
  RequestedState = previous;
  for (const char* path : {"World/Build", "World/Build Loaded Areas"})
    EXPECT_TRUE(MainMenu.exists(Str(reinterpret_cast<const Char8*>(path)))) << path;
}

TEST_F(WorldBuild, AnObjectOutsideTheLimitStillReachesIntoIt) {
  // The huge box stands in area 1, 1; only area 0, 0 gets a file, with the box's piece.
  WorldObject& huge = add(VecI2(1, 1), Vec(48, 0, 48), 2, Str(u"Mesh/Huge.mesh"), Vec(1, 1, 1));
  huge.setPhysBody(true, PhysBodyPtr().require(Str(u"Phys/Box.phys")));
  WorldEdit.flushAndUnload();
  BuildAll = false;
  BuildRect = RectI(0, 0, 2, 2);
  BuildLimit = RectI(0, 0, 0, 0);
  ASSERT_TRUE(BuildRun());
  const auto files = Folder(out + "/Area");
  ASSERT_EQ(files.size(), 1u);
  const std::vector<Chunk> chunks = Chunks(area(0, 0));
  ASSERT_NE(Find(chunks, u"Mesh", 1), nullptr);
  Reader m(*Find(chunks, u"Mesh", 1));
  MeshGroup g;
  ASSERT_TRUE(g.load(m.f, nullptr));
  EXPECT_NEAR(g.box.max.x, 32, 1e-3f);
  EXPECT_NEAR(g.box.min.x, 8, 1e-3f);
}

// After a build the views show the world as before it: the shut unloads every area, then
// reads back those around the cameras from the files the run flushed them to; the objects
// selected before the build are selected again.
TEST_F(WorldBuild, TheViewsShowTheWorldAgainAfterTheBuild) {
  for (Viewport4::View& v : WorldEdit.views.views) {
    v.viewport.farZ = 20;
    v.camera.setSpherical(Vec(40, 0, 40), 0.3f, -0.7f, 0, 15);
  }
  WorldEdit.updateLoadedRect();
  const RectI shown = WorldEdit.viewsRect();
  struct Seen {
    Bool loaded, terrain;
    Int objects;
  };
  auto look = [&] {
    std::map<std::pair<Int, Int>, Seen> out;
    for (Int y = shown.min.y - 1; y <= shown.max.y + 1; y++)
      for (Int x = shown.min.x - 1; x <= shown.max.x + 1; x++)
        if (const Area* a = WorldEdit.areaFind(VecI2(x, y)))
          out[{x, y}] = {a->loaded, a->heightmap && a->heightmap->mesh.parts.count > 0, a->objects.count};
    return out;
  };
  const auto before = look();
  Int terrains = 0, objects = 0;
  for (const auto& [xy, seen] : before) terrains += seen.terrain, objects += seen.objects;
  ASSERT_GT(terrains, 0);
  ASSERT_GT(objects, 0);
  std::vector<Vec> selected;
  for (const auto& [xy, seen] : before) {
    Area* a = WorldEdit.areaFind(VecI2(xy.first, xy.second));
    for (Int i = 0; a && a->loaded && i < a->objects.count && selected.size() < 2; i++) {
      WorldEdit.setSelected(a->objects[i], true);
      selected.push_back(a->objects[i]->matrix.pos);
    }
  }
  ASSERT_EQ(selected.size(), 2u);

  State back(nullptr, nullptr);
  State* const previous = RequestedState;
  BuildReturn = &back;
  ASSERT_TRUE(BuildStateInit());
  for (Int i = 0; i < 2000 && RequestedState != &back; i++) BuildStateUpdate();
  ASSERT_TRUE(BuildFinished);
  RequestedState = previous;
  BuildStateShut();
  const auto after = look();
  for (const auto& [xy, seen] : before) {
    SCOPED_TRACE(testing::Message() << xy.first << ", " << xy.second);
    ASSERT_TRUE(after.count(xy));
    const Seen& now = after.at(xy);
    EXPECT_EQ(now.loaded, seen.loaded);
    EXPECT_EQ(now.terrain, seen.terrain);
    EXPECT_EQ(now.objects, seen.objects);
  }
  ASSERT_EQ(WorldEdit.selection.count, 2) << "the selection is kept";
  for (Int i = 0; i < 2; i++) {
    const Vec& p = WorldEdit.selection[i]->matrix.pos;
    EXPECT_TRUE(std::any_of(selected.begin(), selected.end(), [&](const Vec& q) { return (p - q).length() == 0; }));
  }
  const RectI far(shown.max.x + 1, shown.min.y, shown.max.x + 1, shown.max.y);
  for (Int y = far.min.y; y <= far.max.y; y++)
    if (const Area* a = WorldEdit.areaFind(VecI2(far.min.x, y))) {
      EXPECT_FALSE(a->loaded) << "outside the views";
    }
}
