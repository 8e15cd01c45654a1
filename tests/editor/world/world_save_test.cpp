// Saving a world in place into its "Edit" folder.

#include <gtest/gtest.h>

#include "editor/world/world_editor.h"
#include "engine/core/file_system.h"
#include "engine/gui/gui.h"
#include "tests/editor/common/editor_fixture.h"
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
