#pragma once

// World files made for tests and fuzz seeds: area files from a list of chunks, kind paks from
// a list of entries, a small global-object kind, and a fixture that opens a world in a
// temporary folder with its "Edit" folder beside the session's temp folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/world/world_editor.h"
#include "engine/core/chunk.h"
#include "engine/core/file.h"
#include "engine/core/file_system.h"
#include "engine/mesh/area_objects.h"
#include "tests/engine/core/file_test_helpers.h"
#include "tests/engine/core/pak_test_helpers.h"

struct ChunkSpec {
  std::u16string name;
  OE::UInt version;
  std::string body;
};

// An area file: "CHNK" and the chunks in order, closed by the end byte.
inline std::vector<OE::Byte> AreaFileBytes(const std::vector<ChunkSpec>& chunks) {
  OE::File f;
  f.openGrowingMemory(4096);
  {
    OE::ChunkWriter w(f);
    for (const ChunkSpec& c : chunks) {
      OE::File* b = w.beginChunk(OE::Str(c.name.c_str()), c.version);
      b->put(c.body.data(), OE::Int(c.body.size()));
    }
  }
  return Contents(f);
}

// The body of an area path chunk of res x res cells.
inline std::string AreaPathBody(OE::Int res) {
  OE::Game::AreaPath path;
  path.create(res);
  OE::File f;
  f.openGrowingMemory(4096);
  path.save(f);
  std::vector<OE::Byte> b = Contents(f);
  return std::string(b.begin(), b.end());
}

// The chunks of an area file: name and version in order (empty for no chunk file).
inline std::vector<std::pair<std::u16string, OE::UInt>> ChunkList(const std::vector<OE::Byte>& bytes) {
  std::vector<std::pair<std::u16string, OE::UInt>> out;
  OE::File f;
  f.openMemory(bytes.data(), OE::Int(bytes.size()));
  OE::ChunkReader r;
  if (!r.start(f)) return out;
  while (r.next()) out.emplace_back(std::u16string(r.name.data ? r.name.data : u""), r.version);
  return out;
}

// A global object of the tests' kind: the base record and one number.
struct TestGlobal : OE::Edit::ObjGlobal {
  OE::UInt value = 0;

  OE::Bool valid() override { return true; }
  void setBounds() override { areaRange = OE::Edit::WorldEdit.areaRect(bounds); }
  OE::Bool save(OE::File& f) override { return ObjGlobal::save(f) && f.put(&value, 4); }
  OE::Bool load(OE::File& f, const OE::UID& id, const OE::DateTime& time) override {
    return ObjGlobal::load(f, id, time) && f.get(&value, 4);
  }
  static void Copy(void* dest, const void* src) {
    TestGlobal& d = *static_cast<TestGlobal*>(dest);
    const TestGlobal& s = *static_cast<const TestGlobal*>(src);
    d.bounds = s.bounds;
    d.areaRange = s.areaRange;
    d.uid = s.uid;
    d.modTime = s.modTime;
    d.value = s.value;
  }
};

// The record of the tests' kind, registered with the main object while it lives.
struct TestKind {
  OE::MemPool pool{OE::Int(sizeof(TestGlobal)), 16, OE::ElementConstructor<TestGlobal>(),
                   OE::ElementDestructor<TestGlobal>()};
  OE::Memb<OE::Edit::ObjGlobal*> list{16};
  OE::Edit::ObjGlobalKind* kind;

  explicit TestKind(const char16_t* name) {
    kind = OE::Edit::WorldEdit.kinds.addNew();
    kind->name = name;
    kind->pool = &pool;
    kind->list = &list;
    kind->setElement(OE::Int(sizeof(TestGlobal)), OE::ElementConstructor<TestGlobal>(),
                     OE::ElementDestructor<TestGlobal>(), TestGlobal::Copy);
  }
  ~TestKind() {
    list.clear();
    pool.clear();
    kind->undo.clear();
    OE::Edit::WorldEdit.kinds.setCount(OE::Edit::WorldEdit.kinds.count - 1);
  }
  TestGlobal& at(OE::Int i) const { return *static_cast<TestGlobal*>(pool[i]); }
};

// The bytes of a test object's pak entry: the base record of a version, four bounds or range
// numbers, and the value.
inline std::string GlobalEntry(OE::UInt version, const float (&four)[4], OE::UInt value) {
  std::string s(1, char(version));
  s.append(reinterpret_cast<const char*>(four), 16);
  s.append(reinterpret_cast<const char*>(&value), 4);
  return s;
}

// A world folder (with "Edit") in a temporary folder, opened with the session folder
// "Temp Session" inside it; the test kind "Tests" registered.
class WorldFilesTest : public ::testing::Test {
 protected:
  TempFolder dir;
  std::string world, edit, temp;
  TestKind* tests = nullptr;

  void SetUp() override {
    world = dir / "World";
    edit = world + "/Edit";
    temp = world + "/Temp Session";
    OE::FolderCreateTree(EngineName(edit + "/Area"));
    OE::FolderCreate(EngineName(edit + "/Global"));
    tests = new TestKind(u"Tests");
  }
  void open() { OE::Edit::WorldEdit.openWorld(EngineName(world), EngineName(temp)); }
  void TearDown() override {
    OE::Edit::WorldEdit.reset();
    OE::Edit::WorldEdit.setFolders(OE::Str(), OE::Str());
    OE::Edit::WorldEdit.settings.reset();
    OE::Edit::WorldEdit.settings.areaSize = 64;
    delete tests;
  }
  std::string areaFile(const std::string& folder, const char* name) const { return folder + "/Area/" + name; }
};

// Entries of the "Lakes", "Rivers" and "Waypoints" paks built field by field (the base record
// of version 1 with zero bounds first), well-formed or hostile.
struct WaterEntryBytes {
  std::string b;
  WaterEntryBytes& var(OE::UInt v) {
    b.push_back(char(v));  // versions and counts below 128
    return *this;
  }
  WaterEntryBytes& i32(OE::Int v) {
    b.append(reinterpret_cast<const char*>(&v), 4);
    return *this;
  }
  WaterEntryBytes& f32(float v) {
    b.append(reinterpret_cast<const char*>(&v), 4);
    return *this;
  }
  WaterEntryBytes& frame() {
    var(1);
    b.append(16, '\0');
    return *this;
  }
  WaterEntryBytes& cut(size_t n) {
    b.resize(b.size() > n ? b.size() - n : 0);
    return *this;
  }
};

// One hostile entry: the kind ("Lakes", "Rivers", "Waypoints") and its bytes.
struct HostileWaterEntry {
  const char* what;
  const char16_t* kind;
  std::string bytes;
};

inline std::vector<HostileWaterEntry> HostileWaterEntries() {
  using E = WaterEntryBytes;
  std::vector<HostileWaterEntry> out;
  out.push_back({"river edge index beyond its points", u"Rivers",
                 E().frame().var(0).f32(1).i32(2).f32(1).f32(0).f32(0).f32(0).f32(1).f32(4).f32(0).f32(0).i32(1).i32(0).i32(2).i32(0).b});
  out.push_back({"river edge index negative", u"Rivers",
                 E().frame().var(0).f32(1).i32(1).f32(1).f32(0).f32(0).f32(0).i32(1).i32(-1).i32(0).i32(0).b});
  out.push_back({"river point count negative", u"Rivers", E().frame().var(0).f32(1).i32(-5).i32(0).i32(0).b});
  out.push_back({"river point count huge", u"Rivers", E().frame().var(0).f32(1).i32(0x7FFFFFFF).b});
  out.push_back({"river edge count huge", u"Rivers", E().frame().var(0).f32(1).i32(0).i32(0x10000000).b});
  out.push_back({"river body truncated", u"Rivers",
                 E().frame().var(0).f32(1).i32(1).f32(1).f32(0).f32(0).f32(0).i32(0).i32(0).cut(6).b});
  out.push_back({"lake outline count huge", u"Lakes", E().frame().var(0).f32(1).i32(-1).b});
  out.push_back({"lake point count negative", u"Lakes", E().frame().var(0).f32(1).i32(1).i32(-3).i32(0).b});
  out.push_back({"lake point count huge", u"Lakes", E().frame().var(0).f32(1).i32(1).i32(0x20000000).b});
  out.push_back({"lake body truncated", u"Lakes",
                 E().frame().var(0).f32(1).i32(1).i32(3).f32(0).f32(0).f32(0).f32(1).f32(0).f32(0).f32(1).b});
  out.push_back({"lake material name longer than the entry", u"Lakes", E().frame().var(0).f32(1).i32(0).i32(40).b});
  out.push_back({"waypoint point count huge", u"Waypoints", E().var(1).frame().i32(0).var(0).i32(0x40000000).b});
  out.push_back({"waypoint body truncated", u"Waypoints", E().var(1).frame().i32(0).var(0).i32(2).f32(0).f32(0).b});
  out.push_back({"waypoint version 0 range truncated", u"Waypoints", E().var(0).i32(1).i32(2).b});
  return out;
}
