// The data browser on a generated folder tree and a generated pack under a
// temporary data folder: the merged listing, descriptions and colours, the
// drives, the cursor, the all-files list, the comparison with a server list the
// test fills, the filters, the filter tabs' right click and the progress bars.

#include "editor/assets/data_browser.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/assets/model_editor.h"
#include "editor/frame/editor_mode.h"
#include "engine/core/chars.h"
#include "engine/gui/gui.h"
#include "platform/os/key_codes.h"
#include "engine/core/file.h"
#include "engine/core/file_system.h"
#include "engine/core/pak.h"
#include "platform/os/utf.h"
#include "tests/editor/suite/editor_fixture.h"
#include "tests/engine/core/file_test_helpers.h"

using namespace OE;
using namespace OE::Edit;

namespace {

std::string Utf8(const Str& s) { return OS::Utf16ToUtf8(s.data); }

Long Unix(const DateTime& t) { return t.toUnixTime(); }

// Every pack source in SetUp gets this stamp. The folder test reads Only.gfx's time back as one
// second more, 1700000001.
constexpr Long PAK_TIME = 1700000000;

// Builds the same small tree and pack for every test, so the tests can compare whole listings and
// row numbers. Adding an entry to the tree changes the expected names, the cursor rows and the
// counts in several tests.
class BrowserTest : public EditorTest {
 protected:
  TempFolder dir;
  std::string data;  // the data folder, without the trailing slash

  void SetUp() override {
    EditorTest::SetUp();
    // A fatal assertion ends only the function it stands in, so a failed base SetUp would
    // otherwise carry on here without a working editor.
    if (HasFatalFailure()) return;
    data = dir.path + "/Data";
    // The empty string comes first because it makes the Data folder itself. mkdir makes one level
    // at a time, so the others need it to exist.
    for (const char* d : {"", "/Sub", "/x.world", "/Empty"}) ASSERT_EQ(mkdir((data + d).c_str(), 0755), 0);
    // The size tells the two copies of b.txt apart: 1234 bytes here, 5 in the pack. It is also
    // long enough to show the grouping of digits in the description.
    WriteBytes(data + "/b.txt", std::vector<Byte>(1234, 'b'));
    for (const char* f : {"/A.mesh", "/a.obj", "/big_tree.mesh", "/tree.mesh", "/Sub/c.txt", "/x.world/a.pak",
                          "/x.world/inner.mesh", "/.hidden"})
      WriteBytes(data + f, {1, 2, 3});
    WriteBytes(data + "/locked.txt", {1});
    // Read-only for everyone, which the listing shows by a half-transparent colour. TearDown gives
    // the write permission back.
    chmod((data + "/locked.txt").c_str(), 0444);
    SetDataFolder(EngineName(data + "/"));

    // The pack holds b.txt (also on disk), Only.gfx and PakFolder/inside.txt.
    DateTime stamp;
    stamp.fromUnixTime(PAK_TIME);
    File one, two, three;
    const Byte bytes[5] = {1, 2, 3, 4, 5};
    // The three files read the same five bytes, so a size of 5 in a listing points to the pack.
    // The sources keep pointers to these locals, which therefore have to outlive the pak.create
    // call below.
    for (File* f : {&one, &two, &three}) f->openMemory(bytes, 5);
    Memb<PakSource> sources(32);
    sources.addNew()->set(u"b.txt", &one, &stamp);
    sources.addNew()->set(u"Only.gfx", &two, &stamp);
    // No file is given for this source: it is a folder, and its content comes from its children.
    PakSource& folder = sources.addNew()->set(u"PakFolder", nullptr, &stamp);
    folder.children.addNew()->set(u"inside.txt", &three, &stamp);
    Pak pak;
    Bool written = false;
    pak.create(sources, EngineName(dir.path + "/test.pak"), 0, nullptr, &written);
    ASSERT_TRUE(written);
    // The browser is a global, so packs it already holds are dropped first. The test's pack is
    // then the only one merged into the listings.
    DataBrowser.paks.clear();
    ASSERT_TRUE(DataBrowser.paks.add(EngineName(dir.path + "/test.pak")));
  }
  void TearDown() override {
    // Done while the tree still exists: dir is a member, so it is destroyed only with the fixture,
    // after TearDown.
    chmod((data + "/locked.txt").c_str(), 0644);
    SetDataFolder(Str());
    EditorTest::TearDown();
  }

  // Goes through the visible rows and not through the files array, so the names come in the order
  // shown and without the entries a filter has taken out.
  std::vector<std::string> Names(Int list = LIST_FOLDER) {
    std::vector<std::string> out;
    const _List& l = DataBrowser.lists[list];
    for (Int row = 0; row < l.visibleElms; row++)
      out.push_back(Utf8(static_cast<DataBrowserClass::File*>(l.visToData(row))->name));
    return out;
  }
  // Searches the files array, so it also finds entries that a filter hides from the rows. The name
  // must match in case. When it is missing the test is marked failed, and the first entry is
  // returned only because a reference has to be.
  DataBrowserClass::File& Entry(const std::string& name, Int list = LIST_FOLDER) {
    Memb<DataBrowserClass::File>& files = DataBrowser.files[list];
    for (Int i = 0; i < files.count; i++)
      if (Utf8(files[i].name) == name) return files[i];
    ADD_FAILURE() << "no " << name;
    return files[0];
  }
  static bool Same(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
};

}  // namespace

// Goes through the kinds of folder in turn: the data folder with the pack merged in, a folder that
// exists only in the pack, a folder outside the data folder, and no folder at all.
TEST_F(BrowserTest, FolderMergesDiskAndPackSortedWithDescriptionsAndColours) {
  // The trailing slash and the capitals are deliberate. The folder is expected back without the
  // slash, and the cursor on b.txt, so the name is matched without regard to case.
  DataBrowser.go(EngineName(data + "/"), u"B.TXT");
  EXPECT_EQ(Utf8(DataBrowser.folder), data);
  EXPECT_FALSE(DataBrowser.buttons[9].hidden) << "inside the data folder";
  EXPECT_EQ(Names(), (std::vector<std::string>{".hidden", "A.mesh", "a.obj", "b.txt", "big_tree.mesh", "Empty",
                                               "locked.txt", "Only.gfx", "PakFolder", "Sub", "tree.mesh", "x.world"}));
  // Counted from 0 in the sorted names above: .hidden, A.mesh, a.obj, b.txt. Case does not affect
  // the order, and folders are sorted in among the files.
  EXPECT_EQ(DataBrowser.lists[LIST_FOLDER].cursor, 3);

  const DataBrowserClass::File& b = Entry("b.txt");
  EXPECT_EQ(b.on_disk, 1) << "listed once, as the disk entry";
  EXPECT_EQ(b.size, 1234);
  EXPECT_EQ(Utf8(b.ext), "txt");
  EXPECT_EQ(Utf8(b.desc),
            "\"b.txt\"\n1 234 bytes\nPress MMB to list all files "
            "from current level and sub-folders");
  EXPECT_TRUE(Same(b.color, Color(0, 0, 0, 255)));

  const DataBrowserClass::File& only = Entry("Only.gfx");
  EXPECT_EQ(only.on_disk, 0);
  EXPECT_EQ(only.type, BROWSER_FILE);
  EXPECT_EQ(Unix(only.time), PAK_TIME + 1);
  EXPECT_EQ(only.size, 5);
  EXPECT_EQ(Utf8(only.ext), "gfx");
  // The alpha carries the state: 80 for an entry found only in the pack, 128 below for a read-only
  // file or a name starting with a dot, 255 for an ordinary disk entry.
  EXPECT_TRUE(Same(only.color, Color(0, 0, 0, 80)));
  const DataBrowserClass::File& pakFolder = Entry("PakFolder");
  EXPECT_EQ(pakFolder.type, BROWSER_FOLDER);
  EXPECT_EQ(Utf8(pakFolder.desc),
            "\"PakFolder\"\nFolder\nPress MMB to list all files from current "
            "level and sub-folders");
  EXPECT_TRUE(Same(Entry("locked.txt").color, Color(0, 0, 0, 128)));
  EXPECT_TRUE(Same(Entry(".hidden").color, Color(0, 0, 0, 128)));

  // A version entry and a file of unknown size.
  DataBrowserClass::File v;
  v.name = u"old.mesh";
  v.type = BROWSER_FILE;
  v.version = 1;
  v.on_disk = 1;
  // setup() derives the description from the fields, so it has to be called again after a change.
  // With no size set the middle line stays empty; with 1234567 it reads "1 234 567 bytes".
  v.setup();
  EXPECT_EQ(Utf8(v.desc), "\"old.mesh\"\n\nDouble-Click to restore this version");
  v.size = 1234567;
  v.setup();
  EXPECT_EQ(Utf8(v.desc), "\"old.mesh\"\n1 234 567 bytes\nDouble-Click to restore this version");

  // A name that is not there keeps the cursor; a pack folder lists its
  // children.
  DataBrowser.go(EngineName(data), u"nothing");
  // Row 3 is still b.txt from the first go, since the same folder was listed again.
  EXPECT_EQ(DataBrowser.lists[LIST_FOLDER].cursor, 3);
  DataBrowser.go(EngineName(data + "/PakFolder"), Str());
  EXPECT_EQ(Names(), std::vector<std::string>{"inside.txt"});

  // Outside the data folder: the disk only, the tenth button hidden; no folder:
  // the drive.
  DataBrowser.go(EngineName(dir.path), Str());
  // The pack appears here as a plain file, and none of its content is merged in.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Data", "test.pak"}));
  EXPECT_TRUE(DataBrowser.buttons[9].hidden);
  DataBrowser.go(Str(), Str());
  ASSERT_EQ(Names(), std::vector<std::string>{"/"});
  EXPECT_EQ(DataBrowser.files[0][0].type, BROWSER_DRIVE);
  EXPECT_EQ(Utf8(DataBrowser.files[0][0].desc),
            "\"/\"\nDrive\nPress MMB to list all files from current level and "
            "sub-folders");
}

TEST_F(BrowserTest, AllFilesListEntersWorldFoldersAndSelectsThePath) {
  // Shown before go, because the list is filled only while its panel is visible; the end of this
  // test checks the hidden case.
  DataBrowser.panels[LIST_ALL_FILES].show();
  DataBrowser.go(EngineName(data), u"tree.mesh");
  std::vector<std::string> names = Names(LIST_ALL_FILES);
  // Sorted here so that the check does not depend on the row order. Only.gfx and inside.txt are
  // absent from the expected names, as this list leaves out what is only in the pack. Sub and
  // Empty are not entries either, while x.world is one itself besides the files in it.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "A.mesh", "a.obj", "a.pak", "b.txt", "big_tree.mesh", "c.txt",
                                             "inner.mesh", "locked.txt", "tree.mesh", "x.world"}));
  const DataBrowserClass::File& world = Entry("x.world", LIST_ALL_FILES);
  EXPECT_EQ(world.type, BROWSER_FOLDER);
  EXPECT_EQ(Utf8(world.ext), "world");
  // Paths join their parts with the engine's separator.
  EXPECT_EQ(Utf8(Entry("c.txt", LIST_ALL_FILES).desc), data +
                                                           "\\Sub\\c.txt\nPress 2xLMB to open file location\nPress MMB "
                                                           "to close file listing");
  const _List& l = DataBrowser.lists[LIST_ALL_FILES];
  ASSERT_GE(l.cursor, 0);
  EXPECT_TRUE(EqualPath(static_cast<DataBrowserClass::File*>(l.visToData(l.cursor))->fullPath().data,
                        EngineName(data + "/tree.mesh").data));

  // The words also match the folder, relative to the data folder, in this list
  // only.
  DataBrowser.filterLine.set(u"sub", true);
  DataBrowser.setListData(DataBrowser.lists[LIST_ALL_FILES], DataBrowser.files[LIST_ALL_FILES], false);
  // c.txt matches through its folder Sub. The folder entry x.world is filtered out here, unlike in
  // the folder list.
  EXPECT_EQ(Names(LIST_ALL_FILES), std::vector<std::string>{"c.txt"});
  DataBrowser.setListData(DataBrowser.lists[LIST_FOLDER], DataBrowser.files[LIST_FOLDER], true);
  // No file name contains "sub", so only the folders are left, which stay whatever the words are.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Empty", "PakFolder", "Sub", "x.world"}));

  // A hidden panel empties the list.
  DataBrowser.panels[LIST_ALL_FILES].hide();
  DataBrowser.listAll(Str());
  EXPECT_EQ(DataBrowser.files[LIST_ALL_FILES].count, 0);
}

// Each case sets a tab and words, applies them with setListData and looks at the files that
// remain. Tab -1 means no tab. All the words must occur, in any order and case: "tree big" keeps
// big_tree.mesh and drops tree.mesh. A tab and words together narrow the list further.
TEST_F(BrowserTest, KindTabsAndWordsFilterTheFiles) {
  DataBrowser.go(EngineName(data), Str());
  const std::vector<std::string> folders = {"Empty", "PakFolder", "Sub", "x.world"};
  const struct {
    Int tab;
    const Char* words;
    std::vector<std::string> files;
  } cases[] = {
      {2, u"", {"A.mesh", "big_tree.mesh", "tree.mesh"}},
      {3, u"", {"a.obj"}},
      {0, u"", {"Only.gfx"}},
      {-1, u"tree big", {"big_tree.mesh"}},
      {2, u"TREE", {"big_tree.mesh", "tree.mesh"}},
  };
  for (const auto& c : cases) {
    DataBrowser.filterTabs.set(c.tab, true);
    DataBrowser.filterLine.set(c.words, true);
    DataBrowser.setListData(DataBrowser.lists[LIST_FOLDER], DataBrowser.files[LIST_FOLDER], true);
    std::vector<std::string> want;
    // Despite its name, want collects what the list shows. The folders are taken out because they
    // pass every filter; the size check below counts them again, for example 3 meshes + 4 folders
    // = 7 rows.
    for (const std::string& n : Names())
      if (std::find(folders.begin(), folders.end(), n) == folders.end()) want.push_back(n);
    EXPECT_EQ(want, c.files) << c.tab;
    EXPECT_EQ(Names().size(), c.files.size() + folders.size()) << "folders stay";
  }
  DataBrowser.filterTabs.set(-1, true);
  DataBrowser.filterLine.set(Str(), true);
  DataBrowser.setListData(DataBrowser.lists[LIST_FOLDER], DataBrowser.files[LIST_FOLDER], true);
  // With both filters cleared, every entry is a visible row again.
  EXPECT_EQ(Names().size(), size_t(DataBrowser.files[LIST_FOLDER].count));
}

// No server is involved: the test fills the server list itself and sets the flag that says it has
// arrived. The newer copy, or the only one, turns green, the older one red, and equal ones stay
// black.
TEST_F(BrowserTest, ServerComparisonColoursNewerOlderAndWorldPackConflicts) {
  DataBrowserClass& b = DataBrowser;
  b.go(EngineName(data), Str());
  const DateTime local = Entry("a.obj").time_local;
  // Adds a server entry whose time is a.obj's local time plus shift seconds. SetUp writes the
  // files moments apart, so that one time stands for all of them, and a shift of 60 clearly
  // decides which copy is newer.
  auto server = [&](const char* name, Long shift) {
    DataBrowserClass::File& f = *b.files[LIST_SERVER].addNew();
    f.name = EngineName(name);
    f.type = BROWSER_FILE;
    f.on_disk = 1;
    f.time_local.fromUnixTime(Unix(local) + shift);
    f.setup();
  };
  // Sorted by name, as the server sends it.
  server("a.obj", 60);
  server("b.txt", -60);
  server("new.mesh", 0);
  server("tree.mesh", 0);
  b.compare();
  // Until the list counts as received, compare leaves the entries alone, although the server list
  // already holds some.
  EXPECT_EQ(Entry("a.obj").newer, 0) << "no server list received yet";
  b.serverListReceived = 1;
  b.compare();
  const Color green(0, 160, 0, 255), red(255, 0, 0, 255), yellow(220, 220, 0, 255), black(0, 0, 0, 255);
  EXPECT_TRUE(Same(Entry("a.obj", LIST_SERVER).color, green));
  EXPECT_TRUE(Same(Entry("a.obj").color, red));
  EXPECT_TRUE(Same(Entry("b.txt").color, green));
  EXPECT_TRUE(Same(Entry("b.txt", LIST_SERVER).color, red));
  EXPECT_TRUE(Same(Entry("new.mesh", LIST_SERVER).color, green)) << "only on the server";
  EXPECT_TRUE(Same(Entry("big_tree.mesh").color, green)) << "only here";
  EXPECT_TRUE(Same(Entry("tree.mesh").color, black));
  EXPECT_TRUE(Same(Entry("tree.mesh", LIST_SERVER).color, black));
  EXPECT_TRUE(Same(Entry("Sub").color, black)) << "folders are not compared";

  // A pack in a world folder: both copies conflict, whichever is newer.
  for (Long shift : {-5, 5, 0}) {
    // Each go forgets the server list and its flag, so both are set up again in every round.
    b.go(EngineName(data + "/x.world"), Str());
    b.serverListReceived = 1;
    b.files[LIST_SERVER].clear();
    server("a.pak", 0);
    server("inner.mesh", 0);
    // server() works from a.obj's time, so the exact times are put in afterwards from the entries
    // just listed. Index 0 is a.pak, the first one added. inner.mesh gets an equal time and has to
    // stay black while the pack beside it conflicts.
    b.files[LIST_SERVER][0].time_local.fromUnixTime(Unix(Entry("a.pak").time_local) + shift);
    b.files[LIST_SERVER][1].time_local = Entry("inner.mesh").time_local;
    b.compare();
    // Shifts of -5 and 5 both give yellow on both sides; only equal times give black.
    const Color want = shift ? yellow : black;
    EXPECT_TRUE(Same(Entry("a.pak").color, want)) << shift;
    EXPECT_TRUE(Same(Entry("a.pak", LIST_SERVER).color, want)) << shift;
    EXPECT_TRUE(Same(Entry("inner.mesh").color, black));
  }
  // Going to a folder forgets the server list.
  b.go(EngineName(data), Str());
  EXPECT_EQ(b.serverListReceived, 0);
  EXPECT_EQ(b.files[LIST_SERVER].count, 0);
}

TEST_F(BrowserTest, RightClickOnAFilterTabTogglesItWithTheFilterButton) {
  SetMode(0);
  DataBrowserClass& b = DataBrowser;
  b.go(EngineName(data), Str());
  GuiFrame();
  // Clicks the middle of the tab. absPos is its top left corner and y grows upwards, so half the
  // height is subtracted. Press and release each get a frame of their own, so that the interface
  // sees both.
  auto rightClick = [&](Int tab) {
    const Rect& r = b.filterTabs.tabs[tab].rect;
    const Vec2 p = b.filterTabs.tabs[tab].absPos() + Vec2((r.max.x - r.min.x) / 2, -(r.max.y - r.min.y) / 2);
    MoveTo(p);
    GuiFrame();
    ASSERT_TRUE(OS::InjectMouseButton(1, true, Px(p.x), Py(p.y)));
    GuiFrame();
    ASSERT_TRUE(OS::InjectMouseButton(1, false, Px(p.x), Py(p.y)));
    GuiFrame();
  };
  rightClick(3);
  EXPECT_EQ(b.filterTabs.selected, 3);
  EXPECT_TRUE(b.buttons[4].on);
  // a.obj and the four folders.
  EXPECT_EQ(Names().size(), 5u) << "the tab's callback filtered the list";
  rightClick(3);
  EXPECT_EQ(b.filterTabs.selected, -1);
  EXPECT_FALSE(b.buttons[4].on);
  // Starts from no selected tab, so this click has to switch the filter button back on as well.
  rightClick(1);
  EXPECT_EQ(b.filterTabs.selected, 1);
  EXPECT_TRUE(b.buttons[4].on);
}

// The rows at the window: a double click on a folder's row enters it, Backspace goes back up
// with that folder under the cursor, Enter on the cursor's row enters it again; a double
// click on a file opens it in its editor.
TEST_F(BrowserTest, RowsOpenByDoubleClickAndEnterAndBackspaceGoesUp) {
  SetMode(0);
  DataBrowserClass& b = DataBrowser;
  b.go(EngineName(data), Str());
  GuiFrame();
  // Finds the row by its name, so the tests do not depend on its number. rowY is measured
  // downwards from the top of the list, hence the minus sign; adding half a row height aims at the
  // row's middle.
  auto rowPoint = [&](const std::string& name) {
    _List& l = b.lists[LIST_FOLDER];
    for (Int row = 0; row < l.visibleElms; row++)
      if (Utf8(static_cast<DataBrowserClass::File*>(l.visToData(row))->name) == name)
        return l.absPos() + Vec2(0.1f, -(l.rowY(row) + l.rowHeight / 2));
    ADD_FAILURE() << "no row " << name;
    return Vec2(0, 0);
  };
  // Two clicks in one frame: a double click.
  auto doubleClick = [&](const std::string& name) {
    const Vec2 p = rowPoint(name);
    MoveTo(p);
    GuiFrame();
    for (bool down : {true, false, true, false}) ASSERT_TRUE(OS::InjectMouseButton(0, down, Px(p.x), Py(p.y)));
    GuiFrame();
    GuiFrame();
  };
  doubleClick("Sub");
  EXPECT_EQ(Slashed(Utf8(b.folder)), data + "/Sub");
  EXPECT_EQ(Names(), std::vector<std::string>{"c.txt"});
  // The keys below act on this list only while it has the keyboard focus, which the double click
  // gave it.
  EXPECT_EQ(TheGui.kbFocus, &b.lists[LIST_FOLDER]);
  Tap(OS::DIK_BACK);
  EXPECT_EQ(Slashed(Utf8(b.folder)), data);
  const _List& l = b.lists[LIST_FOLDER];
  ASSERT_GE(l.cursor, 0);
  EXPECT_EQ(Utf8(static_cast<DataBrowserClass::File*>(l.visToData(l.cursor))->name), "Sub");
  Tap(OS::DIK_RETURN);
  EXPECT_EQ(Slashed(Utf8(b.folder)), data + "/Sub");
  // Leaves Sub again, because A.mesh is in the folder above.
  Tap(OS::DIK_BACK);
  doubleClick("A.mesh");
  EXPECT_EQ(CurrentMode(), 1) << "the mesh opens in the model editor";
  EXPECT_EQ(Slashed(Utf8(ModelEditor.meshName)), data + "/A.mesh");
  // The model editor is a global and would otherwise keep the name of a file in this test's
  // temporary folder.
  ModelEditor.setMeshName(Str());
}

// What another program makes or removes in the current folder shows within a second, the cursor
// staying on its entry.
TEST_F(BrowserTest, TheFolderFollowsTheDisk) {
  SetMode(0);
  DataBrowserClass& b = DataBrowser;
  b.go(EngineName(data), u"Sub");
  GuiFrame();
  _List& l = b.lists[LIST_FOLDER];
  // Looks the entry up anew on each call, since listing the folder again can replace the entries.
  // A cursor on no row gives an empty name.
  auto cursorName = [&] {
    const auto* f = static_cast<DataBrowserClass::File*>(l.visToData(l.cursor));
    return f ? Utf8(f->name) : std::string();
  };
  ASSERT_EQ(cursorName(), "Sub");
  // The new folder sorts before Sub and the removed file after it, so Sub moves from row 9 to row
  // 10. A cursor that kept only its row number would end up on PakFolder.
  ASSERT_EQ(mkdir((data + "/Made Outside").c_str(), 0755), 0);
  ASSERT_EQ(std::remove((data + "/tree.mesh").c_str()), 0);
  GuiFrame(1.0f);
  const std::vector<std::string> n = Names();
  EXPECT_NE(std::find(n.begin(), n.end(), "Made Outside"), n.end());
  EXPECT_EQ(std::find(n.begin(), n.end(), "tree.mesh"), n.end());
  EXPECT_EQ(cursorName(), "Sub");
  EXPECT_FALSE(b.diskChanged()) << "listed as the disk has it";
}

// A right click on a folder-list row puts the cursor on it and opens its menu at the mouse:
// Open enters a folder, Parent Folder goes up, List All Files lists the files below.
TEST_F(BrowserTest, RightClickOnARowOpensItsMenu) {
  SetMode(0);
  DataBrowserClass& b = DataBrowser;
  b.go(EngineName(data), Str());
  GuiFrame();
  _List& l = b.lists[LIST_FOLDER];
  auto rowPoint = [&](const std::string& name) {
    for (Int row = 0; row < l.visibleElms; row++)
      if (Utf8(static_cast<DataBrowserClass::File*>(l.visToData(row))->name) == name)
        return l.absPos() + Vec2(0.1f, -(l.rowY(row) + l.rowHeight / 2));
    ADD_FAILURE() << "no row " << name;
    return Vec2(0, 0);
  };
  auto click = [&](Int button, const Vec2& p) {
    MoveTo(p);
    GuiFrame();
    for (bool down : {true, false}) {
      ASSERT_TRUE(OS::InjectMouseButton(button, down, Px(p.x), Py(p.y)));
      GuiFrame();
    }
  };
  // Right-clicks the row, checks the menu and the cursor, then clicks the item with the given
  // name. The assertions leave only this lambda, so the checks after a failed choose still run.
  auto choose = [&](const std::string& row, const Char* item) {
    const Vec2 p = rowPoint(row);
    click(1, p);
    ASSERT_FALSE(b.menu.hidden) << row;
    EXPECT_LT(Dist(b.menu.absPos(), p), 0.05f) << "opened at the mouse";
    ASSERT_GE(l.cursor, 0);
    EXPECT_EQ(Utf8(static_cast<DataBrowserClass::File*>(l.visToData(l.cursor))->name), row);
    const _List& items = b.menu.list;
    Int at = -1;
    for (Int i = 0; i < b.menu.items.count; i++)
      if (Equal(b.menu.items[i].name.data, item)) at = i;
    ASSERT_GE(at, 0);
    // The item was found by its index in the data, while rowY wants a visible row, so absToVis
    // converts between them.
    click(0, items.absPos() + Vec2(0.05f, -(items.rowY(items.absToVis(at)) + items.rowHeight / 2)));
    EXPECT_TRUE(b.menu.hidden) << "closed by the choice";
  };
  choose("Sub", u"Open");
  EXPECT_EQ(Slashed(Utf8(b.folder)), data + "/Sub");
  // c.txt is in Sub, which the choice before has just entered.
  choose("c.txt", u"Parent Folder");
  EXPECT_EQ(Slashed(Utf8(b.folder)), data);
  EXPECT_TRUE(b.panels[LIST_ALL_FILES].hidden);
  choose("Sub", u"List All Files");
  EXPECT_FALSE(b.panels[LIST_ALL_FILES].hidden);
  // Sub holds a single file, so more than five entries show that the listing starts from the
  // current folder and not from the clicked row.
  EXPECT_GT(b.files[LIST_ALL_FILES].count, 5);
}

TEST_F(BrowserTest, ProgressBarsShowTheirCountersAndStopClearsThem) {
  DataBrowserClass& b = DataBrowser;
  // The counters go in pairs, one pair for each bar. 4 and 9 must give exactly 0.5, which the
  // plain quotient, about 0.44, would not. In the second pair the last counter is 0, and the bar
  // has to show 0 instead of the result of a division by zero.
  b.progressCounters[0] = 4, b.progressCounters[1] = 9;
  b.progressCounters[2] = 3, b.progressCounters[3] = 0;
  GuiCtx ctx;
  for (DataBrowserClass::Progress& p : b.progress) p.update(ctx);
  EXPECT_EQ(b.progress[0].value, 0.5f);
  EXPECT_EQ(Utf8(b.progress[0].valueText()), "50%");
  EXPECT_EQ(b.progress[1].value, 0.0f);
  // Gives stop() a waiting transfer to drop, besides the counters set above.
  b.transfers.add(u"Mesh/a.mesh");
  b.stop();
  EXPECT_EQ(b.transfers.count, 0);
  for (Int c : b.progressCounters) EXPECT_EQ(c, 0);
}
