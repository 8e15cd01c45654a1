// Saving a world in place into its "Edit" folder.

#include <gtest/gtest.h>

#include "editor/frame/editor_mode.h"
#include "editor/world/lake_river.h"
#include "editor/world/world_editor.h"
#include "engine/core/file_system.h"
#include "engine/core/pak.h"
#include "engine/gui/gui.h"
#include "tests/editor/suite/editor_fixture.h"
#include "world_files_fixture.h"

using namespace OE;
using namespace OE::Edit;

namespace {

// Every file under a folder: its path below the folder and its bytes.
std::map<std::string, std::vector<Byte>> Tree(const std::string& folder) {
  std::map<std::string, std::vector<Byte>> out;
  struct Walk {
    std::string root;
    std::map<std::string, std::vector<Byte>>* out;
  } walk{folder, &out};
  ForEachFile(
      EngineName(folder),
      [](const Char* path, FileStat& st, void* user) -> Bool {
        Walk& w = *static_cast<Walk*>(user);
        if (st.type != FSTAT_FILE) return true;
        const std::string p = OS::Utf16ToUtf8(path);
        (*w.out)[p.substr(w.root.size())] = ReadBytes(p);
        return true;
      },
      false, true, &walk);
  return out;
}

// Chooses an item of the menu bar's "World" menu, as a click on it would.
void ChooseWorld(const char16_t* item) {
  const Int e = MainMenu.element(u"World");
  ASSERT_GE(e, 0);
  CMenuItem* it = MainMenu.elms[e].menu.item(Str(item));
  ASSERT_TRUE(it && it->userFunc);
  it->userFunc(it->user);
}

// The entries of a pak: name and bytes.
std::map<std::string, std::string> PakEntries(const std::string& file) {
  std::map<std::string, std::string> out;
  Pak pak;
  if (!pak.load(EngineName(file))) return out;
  for (Int i = 0; i < pak.files.count; i++) {
    File f;
    std::string bytes;
    if (pak.files[i].size && f.openRead(pak, pak.files[i])) bytes = ReadAll(f);
    out[NarrowStr(pak.entryPath(i)).data] = bytes;
  }
  return out;
}

}  // namespace

class WorldSaveTest : public EditorTest {
 protected:
  TempFolder dir;
  TestKind* tests = nullptr;
  std::string world, edit;

  void SetUp() override {
    EditorTest::SetUp();
    world = dir / "World";
    edit = world + "/Edit";
    FolderCreateTree(EngineName(edit));
    tests = new TestKind(u"Tests");
  }
  void TearDown() override {
    WorldEdit.reset();
    WorldEdit.setFolders(Str(), Str());
    WorldEdit.settings.reset();
    WorldEdit.settings.areaSize = 64;
    delete tests;
    while (TheGui.msgBoxes()) TheGui.removeMsgBox(TheGui.msgBoxAt(0));
    EditorTest::TearDown();
  }
  // A session with two changed areas, a kept chunk and a global object, flushed by the save.
  void edits() {
    WorldEdit.openWorld(EngineName(world), Str());
    for (const VecI2& xy : {VecI2(0, 0), VecI2(-1, 2)}) {
      Area& a = *WorldEdit.areaGet(xy);
      a.load();
      AreaChunk& k = *a.data->chunks.addNew();
      k.name = u"Custom";
      k.version = 3;
      k.size = 4;
      k.data = static_cast<Byte*>(Alloc(4));
      std::memcpy(k.data, "abcd", 4);
      a.changed(false, nullptr);
    }
    static_cast<TestGlobal*>(tests->pool.addNew())->value = 42;
  }
};

TEST_F(WorldSaveTest, ASavedWorldReopensFromItsEditFolderWithTheSameFiles) {
  edits();
  const std::string temp = OS::Utf16ToUtf8(WorldEdit.tempFolder.data);
  ASSERT_TRUE(WorldEdit.saveInPlace());
  const auto session = Tree(temp);
  ASSERT_EQ(session.size(), 4u);  // Settings, two areas, the kind's pak
  EXPECT_EQ(Tree(edit), session) << "byte for byte";
  for (const auto& [name, bytes] : Tree(world))
    EXPECT_EQ(name.find(".saving"), std::string::npos) << name << ": no temporary left behind";

  // Closed, and opened again with a new session: everything comes from the edit folder.
  WorldEdit.del();
  WorldEdit.openWorld(EngineName(world), Str());
  ASSERT_EQ(tests->pool.count(), 1);
  EXPECT_EQ(tests->at(0).value, 42u);
  Area& a = *WorldEdit.areaGet(VecI2(-1, 2));
  ASSERT_TRUE(a.load());
  ASSERT_EQ(a.data->chunks.count, 1);
  // Saving the reopened world again changes nothing in the edit folder.
  const auto before = Tree(edit);
  a.changed(false, &a.modTime);
  ASSERT_TRUE(WorldEdit.saveInPlace());
  EXPECT_EQ(Tree(edit), before);
  WorldEdit.del();
}

TEST_F(WorldSaveTest, AFailedSaveLeavesTheOldFilesAndSaysSo) {
  edits();
  ASSERT_TRUE(WorldEdit.saveInPlace());
  const auto old = Tree(edit);
  // Newer edits, and the edit folder's "Global" made unwritable: a file stands where the
  // folder was (the tests run as root, for whom permission bits block nothing).
  Area& a = *WorldEdit.areaGet(VecI2(0, 0));
  a.data->chunks[0].data[0] = 'X';
  a.changed(false, nullptr);
  std::vector<Byte> pak = ReadBytes(edit + "/Global/Tests.pak");
  TempFolder::Remove(edit + "/Global");
  WriteBytes(edit + "/Global", {7});
  EXPECT_FALSE(WorldEdit.saveInPlace());
  EXPECT_EQ(TheGui.msgBoxes(), 1);
  auto now = Tree(edit);
  // The walk names files with the engine's separator.
  ASSERT_EQ(old.count("\\Area\\0, 0"), 1u);
  EXPECT_EQ(now["\\Area\\0, 0"], old.at("\\Area\\0, 0")) << "the old area file stays";
  for (const auto& [name, bytes] : now) EXPECT_EQ(name.find(".saving"), std::string::npos) << name;
  WorldEdit.del();
}

TEST_F(WorldSaveTest, AWorldNeverSavedAsksForItsFolderFirst) {
  WorldEdit.newWorld(64, 65, 32);
  EXPECT_FALSE(WorldEdit.saveInPlace());
  EXPECT_FALSE(WorldEdit.dialogs[0].hidden) << "the file dialog asks for the world's folder";
  WorldEdit.dialogs[0].saveFunc(EngineName(dir / "Fresh"), nullptr);
  EXPECT_TRUE(FileExistsOS(EngineName(dir / "Fresh/Edit/Settings")));
  EXPECT_EQ(OS::Utf16ToUtf8(WorldEdit.worldFolder.data), dir / "Fresh");
  WorldEdit.del();
}

// A lakes pak holding one lake this build reads and one of a body version it does not know:
// the world opens without its lakes and says so once; saving keeps the pak as it is, wherever
// it was read from, and a lake added in the session joins it beside the unread ones. A kind
// read whole without entries (the rivers) writes no pak.
TEST_F(WorldSaveTest, APakThatCannotBeReadIsKeptThroughSaves) {
  const std::string known = WaterEntryBytes().frame().var(0).f32(1).i32(0).i32(0).b;
  const std::string newer = WaterEntryBytes().frame().var(1).f32(1).i32(0).i32(0).b;
  const char16_t* knownName = u"00000000000000000000000000000001";
  const char16_t* newerName = u"00000000000000000000000000000002";
  for (const bool inSession : {true, false}) {
    SCOPED_TRACE(inSession ? "the session's pak" : "the world's pak");
    TempFolder::Remove(world);
    FolderCreateTree(EngineName(edit + "/Global"));
    const std::string session = world + "/Temp Kept";
    FolderCreateTree(EngineName(session + "/Global"));
    const std::string pakFile = (inSession ? session : edit) + "/Global/Lakes.pak";
    ASSERT_TRUE(WriteTestPak(pakFile, {{knownName, known}, {newerName, newer}}));
    const std::vector<Byte> pak = ReadBytes(pakFile);

    WorldEdit.openWorld(EngineName(world), EngineName(session));
    EXPECT_EQ(WorldEdit.lakes.count(), 0);
    EXPECT_EQ(TheGui.msgBoxes(), 1);
    if (TheGui.msgBoxes()) {
      EXPECT_NE(std::string(NarrowStr(TheGui.msgBoxAt(0)->message.text).data).find("Lakes.pak"), std::string::npos);
    }
    ChooseWorld(u"Save");
    EXPECT_EQ(ReadBytes(pakFile), pak) << "kept as it is";
    EXPECT_EQ(ReadBytes(edit + "/Global/Lakes.pak"), pak) << "the saved world keeps it";
    EXPECT_FALSE(FileExistsOS(EngineName(session + "/Global/Rivers.pak")));
    EXPECT_FALSE(FileExistsOS(EngineName(edit + "/Global/Rivers.pak")));

    // Reloaded (as after a build or a synchronisation) it is not said again.
    WorldEdit.reset();
    WorldEdit.loadIfNeeded();
    EXPECT_EQ(TheGui.msgBoxes(), 1);

    // A lake added in the session (its water mesh is not built: these tests mount no shaders).
    ObjGlobalKind* lakes = nullptr;
    for (Int k = 0; k < WorldEdit.kinds.count; k++)
      if (WorldEdit.kinds[k].pool == &WorldEdit.lakes) lakes = &WorldEdit.kinds[k];
    ASSERT_NE(lakes, nullptr);
    ObjGlobal* lake = CreateGlobal(*lakes);
    ASSERT_NE(lake, nullptr);
    lake->changed();
    const std::string added = NarrowStr(lake->uid.toHex()).data;
    ChooseWorld(u"Save");
    const auto entries = PakEntries(edit + "/Global/Lakes.pak");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries.at(NarrowStr(Str(knownName)).data), known);
    EXPECT_EQ(entries.at(NarrowStr(Str(newerName)).data), newer);
    EXPECT_EQ(entries.count(added), 1u);
    EXPECT_EQ(PakEntries(session + "/Global/Lakes.pak"), entries);
    WorldEdit.del();
    while (TheGui.msgBoxes()) TheGui.removeMsgBox(TheGui.msgBoxAt(0));
  }
}
