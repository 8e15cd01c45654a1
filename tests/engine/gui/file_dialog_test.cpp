#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/keyboard.h"
#include "engine/gui/file_dialog.h"
#include "gui_fixture.h"
#include "platform/os/key_codes.h"
#include "tests/engine/core/file_test_helpers.h"
#include "tests/support/wait_for.h"

using namespace OE;

namespace {

std::u16string U(const Str& s) { return s.data ? std::u16string(s.data) : std::u16string(); }

std::vector<std::u16string> Chosen;
std::vector<bool> FolderThere;
std::string WatchedFolder;
void Record(Str path, void*) {
  Chosen.push_back(U(path));
  struct stat st;
  FolderThere.push_back(!WatchedFolder.empty() && stat(WatchedFolder.c_str(), &st) == 0);
}

// A prepared folder: sub/ with a.obj (1 byte), B.OBJ (1024), c.txt, d.obj (1025), e.obj (0),
// f.obj (2048), a folder inner/ and a hidden .h.obj; the dialog opened in it.
class FileDialogTest : public GuiInputTest {
 protected:
  void SetUp() override {
    GuiInputTest::SetUp();
    mkdir((dir / "sub").c_str(), 0755);
    mkdir((dir / "sub/inner").c_str(), 0755);
    const std::pair<const char*, size_t> files[] = {{"a.obj", 1},    {"B.OBJ", 1024}, {"c.txt", 5}, {"d.obj", 1025},
                                                    {"e.obj", 0},    {"f.obj", 2048}, {".h.obj", 3}};
    for (const auto& f : files) WriteBytes(dir / (std::string("sub/") + f.first), std::vector<Byte>(f.second, 'x'));
    Chosen.clear();
    FolderThere.clear();
    WatchedFolder.clear();
    io.create(u"obj", EngineName(dir.path), u"sub", Record, Record);
  }
  void TearDown() override {
    io.del();
    GuiInputTest::TearDown();
  }
  std::vector<std::u16string> Rows() {
    std::vector<std::u16string> out;
    for (Int r = 0; r < io.list.visibleElms; r++) {
      const WindowIO::File* f = io.list.visToData(r);
      Str size = io.list.columns[1].member.asText(f);
      out.push_back(U(f->name) + u"|" + U(size));
    }
    return out;
  }
  // The folder as the dialog keeps it: backslashes after the leading slash, one at the end.
  Str Root() {
    std::string p = dir.path + "/";
    for (size_t i = 1; i < p.size(); i++)
      if (p[i] == '/') p[i] = '\\';
    return EngineName(p);
  }
  TempFolder dir;
  WindowIO io;
};

}  // namespace

TEST_F(FileDialogTest, ListsFoldersAndMatchingFilesWithTheirSizes) {
  EXPECT_TRUE(io.hidden);
  io.load();
  EXPECT_FALSE(io.hidden);
  EXPECT_EQ(U(io.title), u"Load obj - " + U(Root()) + u"sub\\");
  EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"inner|", u"a.obj|1 KB", u"B.OBJ|1 KB", u"d.obj|2 KB", u"e.obj|0 KB",
                                                  u"f.obj|2 KB"}));
  EXPECT_EQ(io.list.cursorMode, LIST_CURSOR_ALWAYS);
  EXPECT_EQ(io.list.columns[1].leftAligned, 0);
  io.list.sortBy(1);  // by the 64-bit size, folders first
  EXPECT_EQ(Rows()[1], u"e.obj|0 KB");
  EXPECT_EQ(Rows().back(), u"f.obj|2 KB");
  // Sizes group their digits.
  WindowIO::File big;
  big.kind = 3;
  big.size = 1024LL * 1234567;
  EXPECT_EQ(U(io.list.columns[1].member.asText(&big)), u"1 234 567 KB");
}

TEST_F(FileDialogTest, ChooseAppendsTheExtensionOnceAndSaveCreatesTheFolder) {
  io.load();
  io.nameField.set(u"scene");
  io.choose();
  io.load();
  io.nameField.set(u"scene.obj");
  io.choose();
  EXPECT_EQ(Chosen, (std::vector<std::u16string>{U(Root()) + u"sub\\scene.obj", U(Root()) + u"sub\\scene.obj"}));
  EXPECT_TRUE(io.hidden);
  // A save into folders that do not exist creates them before the function runs.
  WatchedFolder = dir / "sub/new/deeper";
  io.save();
  io.nameField.set(u"new\\deeper\\x");
  io.choose();
  ASSERT_EQ(FolderThere.size(), 3u);
  EXPECT_TRUE(FolderThere[2]);
  EXPECT_EQ(Chosen.back(), U(Root()) + u"sub\\new\\deeper\\x.obj");
  // An existing folder typed as an absolute name is entered; the dialog stays open.
  io.load();
  io.nameField.set(EngineName(dir / "sub/inner"));
  io.choose();
  EXPECT_FALSE(io.hidden);
  EXPECT_EQ(U(io.subFolder), u"sub\\inner\\");
  EXPECT_EQ(U(io.nameField.text), u"");
  EXPECT_EQ(Chosen.size(), 3u);
}

TEST_F(FileDialogTest, KeysWalkTheTreeAndTheNameFieldKeepsDelete) {
  io.path(EngineName(dir.path), u"sub\\inner");
  io.load();
  io.list.activate();
  Tap(OS::DIK_BACK);
  EXPECT_EQ(U(io.subFolder), u"sub\\");
  ASSERT_GE(io.list.cursor, 0);
  EXPECT_EQ(U(io.list.visToData(io.list.cursor)->name), u"inner") << "the cursor on the folder left";
  // Enter on a folder goes in; on a file it fills the name and chooses.
  Tap(OS::DIK_RETURN);
  EXPECT_EQ(U(io.subFolder), u"sub\\inner\\");
  Tap(OS::DIK_BACK);
  Tap(OS::DIK_DOWN);
  EXPECT_EQ(U(io.nameField.text), u"a.obj") << "a file under the cursor names the field";
  // Delete while typing in the name field edits the text; no confirmation.
  io.nameField.activate();
  io.nameField.setCursor(0);
  Tap(OS::DIK_DELETE);
  EXPECT_EQ(U(io.nameField.text), u".obj");
  EXPECT_TRUE(io.confirmWindow.hidden);
  io.list.activate();
  Tap(OS::DIK_RETURN);
  EXPECT_EQ(Chosen, std::vector<std::u16string>{U(Root()) + u"sub\\.obj"});
  // Escape hides the dialog.
  io.load();
  Tap(OS::DIK_ESCAPE);
  EXPECT_TRUE(io.hidden);
}

// An Enter typed in the same frame as other keys waits in the key queue behind them: once the
// dialog has answered it, it is gone from there too (it reached the source the choice opened).
TEST_F(FileDialogTest, TheEnterThatChoosesStaysOutOfTheKeyQueue) {
  Keyboard& k = TheKeyboard;
  io.load();
  io.nameField.set(u"a.obj");
  while (k.nextKey()) {
  }
  k.queueKey(OS::VK_END);
  k.queueKey(OS::VK_RETURN);
  k.queueKey(OS::VK_HOME);
  k.queueKey(OS::VK_RETURN);
  k.nextKey();  // the frame's key: End
  k.states[OS::DIK_RETURN] |= KEY_PUSHED;
  io.choose();
  EXPECT_EQ(Chosen, std::vector<std::u16string>{U(Root()) + u"sub\\a.obj"});
  std::vector<Int> left;
  for (Int key = k.nextKey(); key; key = k.nextKey()) left.push_back(key);
  EXPECT_EQ(left, std::vector<Int>{OS::VK_HOME});
}

TEST_F(FileDialogTest, RenameRefusesAnotherEntrysNameAndRecycleUsesTheTrash) {
  setenv("XDG_DATA_HOME", (dir / "share").c_str(), 1);
  io.load();
  auto cursorOn = [&](const char16_t* name) {
    io.select(name);
    ASSERT_GE(io.list.cursor, 0);
  };
  // a.obj onto d.obj: refused, both keep their bytes.
  cursorOn(u"a.obj");
  Tap(OS::DIK_F2);
  ASSERT_FALSE(io.renameWindow.hidden);
  EXPECT_EQ(U(io.renameWindow.title), u"Rename \"a.obj\"");
  EXPECT_TRUE(io.disabled);
  io.renameField.set(u"d.obj");
  Tap(OS::DIK_RETURN);
  EXPECT_TRUE(io.renameWindow.hidden);
  EXPECT_FALSE(io.disabled);
  EXPECT_EQ(ReadBytes(dir / "sub/a.obj").size(), 1u);
  EXPECT_EQ(ReadBytes(dir / "sub/d.obj").size(), 1025u);
  // Only the letter case of the entry itself: done.
  cursorOn(u"a.obj");
  io.rename();
  io.renameField.set(u"A.obj");
  Tap(OS::DIK_RETURN);
  EXPECT_EQ(ReadBytes(dir / "sub/A.obj").size(), 1u);
  ASSERT_NE(io.list.visToData(io.list.cursor), nullptr);
  EXPECT_EQ(U(io.list.visToData(io.list.cursor)->name), u"A.obj");
  // Recycle after the confirmation.
  cursorOn(u"f.obj");
  io.list.activate();
  Tap(OS::DIK_DELETE);
  ASSERT_FALSE(io.confirmWindow.hidden);
  EXPECT_EQ(U(io.confirmWindow.title), u"Move to Recycle Bin \"f.obj\"");
  io.recycleConfirmed();
  EXPECT_TRUE(io.confirmWindow.hidden);
  EXPECT_TRUE(ReadBytes(dir / "sub/f.obj").empty());
  EXPECT_EQ(ReadBytes(dir / "share/Trash/files/f.obj").size(), 2048u);
  struct stat st;
  EXPECT_EQ(stat((dir / "share/Trash/info/f.obj.trashinfo").c_str(), &st), 0);
  unsetenv("XDG_DATA_HOME");

  // Rename and Delete do nothing on a drive.
  io.path(Str(), Str());
  io.refresh();
  ASSERT_GE(io.list.visibleElms, 1);
  EXPECT_EQ(io.list.visToData(0)->kind, 1u);
  io.list.cursor = 0;
  io.rename();
  io.recycle();
  EXPECT_TRUE(io.renameWindow.hidden);
  EXPECT_TRUE(io.confirmWindow.hidden);
}

TEST_F(FileDialogTest, ExploreHandsTheFolderAsOneArgument) {
  const std::string log = dir / "log.txt";
  const std::string script = "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\" >> " + log + "; done\n";
  WriteBytes(dir / "xdg-open", std::vector<Byte>(script.begin(), script.end()));
  chmod((dir / "xdg-open").c_str(), 0755);
  const std::string odd = "sub/with space \"quoted\"";
  mkdir((dir / odd).c_str(), 0755);
  const std::string oldPath = getenv("PATH");
  setenv("PATH", (dir.path + ":" + oldPath).c_str(), 1);
  io.path(EngineName(dir.path), EngineName(odd));
  io.explore();
  std::string got;
  TestSupport::WaitFor([&] {
    const std::vector<Byte> bytes = ReadBytes(log);
    got.assign(bytes.begin(), bytes.end());
    return !got.empty();
  });
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_EQ(got, "[" + dir.path + "/" + odd + "/]\n") << "folder and sub-folder, with their trailing separator";
}
