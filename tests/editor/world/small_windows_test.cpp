// The small windows and the editing sessions on the editor frame.

#include <gtest/gtest.h>

#include "editor/frame/editor_mode.h"
#include "editor/world/world_editor.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "engine/mesh/world_settings.h"
#include "engine/render/camera.h"
#include "platform/os/utf.h"
#include "tests/editor/suite/editor_fixture.h"
#include "tests/engine/core/file_test_helpers.h"

using namespace OE;
using namespace OE::Edit;

namespace {

// A Str may have null data; an empty literal then takes its place, so the conversion gets a valid
// pointer.
std::string Utf8(const Str& s) { return OS::Utf16ToUtf8(s.data ? s.data : u""); }

// Names in the order of the window's rows. That order is not part of what the tests promise, so a
// caller that compares the whole list sorts it first.
std::vector<std::string> RowNames() {
  std::vector<std::string> out;
  for (Int i = 0; i < WorldEdit.sessions.rows.count(); i++) out.push_back(Utf8(WorldEdit.sessions.row(i).name.text));
  return out;
}

}  // namespace

class SmallWindowsTest : public EditorTest {
 protected:
  TempFolder dir;
  void TearDown() override {
    // WorldEdit outlives the test, so the mode is left first and then its world, folders and
    // settings are cleared. Otherwise the next test would start with paths into a deleted
    // temporary folder or with an area size set here.
    SetMode(-1);
    WorldEdit.reset();
    WorldEdit.setFolders(Str(), Str());
    WorldEdit.settings.reset();
    WorldEdit.settings.areaSize = 64;
    EditorTest::TearDown();
  }
};

// Each window holds its widgets inside its client area (nothing cut off at its edges), comes
// with its close button and closes on Escape.
TEST_F(SmallWindowsTest, EveryWindowHoldsItsWidgetsAndClosesOnEscape) {
  SetMode(2);
  WorldEditor& w = WorldEdit;
  const std::pair<ClosableWindow*, const char*> windows[] = {{&w.goTo, "go to"},
                                                             {&w.newWorldWindow, "new world"},
                                                             {&w.miniMap, "mini map"},
                                                             {&w.syncConnect, "connect"},
                                                             {&w.syncRestore, "restore"}};
  for (const auto& [win, name] : windows) {
    SCOPED_TRACE(name);
    // Client coordinates start at the top left corner with y pointing up, so a widget inside has y
    // between -size.y and 0.
    const Vec2 size = win->innerSize();
    ASSERT_GT(win->children.count(), 0);
    for (Int i = 0; i < win->children.count(); i++) {
      const Rect& r = win->children[i]->rect;
      EXPECT_TRUE(r.min.x >= 0 && r.max.x <= size.x && r.max.y <= 0 && r.min.y >= -size.y)
          << "child " << i << " at (" << r.min.x << ", " << r.min.y << ")-(" << r.max.x << ", " << r.max.y
          << ") in a client of " << size.x << " x " << size.y;
    }
    EXPECT_FALSE(win->buttons[2].hidden) << "the close button";
    // Each pass ends with its window hidden, so the next Escape is meant for the next window
    // alone.
    win->activate();
    GuiFrame();
    EXPECT_FALSE(win->hidden);
    Tap(OS::DIK_ESCAPE);
    EXPECT_TRUE(win->hidden);
  }
}

TEST_F(SmallWindowsTest, GoToMovesTheViewsToTheMiddleOfTheArea) {
  SetMode(2);
  WorldEdit.settings.areaSize = 32;
  WorldEdit.views.locked = 1;
  for (Viewport4::View& v : WorldEdit.views.views) v.camera.at = Vec(0, 7, 0);
  // Kept apart from the views' own targets, so the fields can only be filled from this camera.
  // With areas of 32, x = 70 lies in area 2, and z = -1 in area -1: the division rounds down,
  // where rounding towards zero would give 0.
  ActiveCamera.at = Vec(70, 7, -1);
  WorldEdit.goTo.show();
  EXPECT_EQ(Utf8(WorldEdit.goTo.x.text), "2") << "filled from the camera when shown";
  EXPECT_EQ(Utf8(WorldEdit.goTo.y.text), "-1");
  WorldEdit.goTo.x.set(u"3");
  WorldEdit.goTo.y.set(u"-2");
  WorldEdit.goTo.go();
  EXPECT_TRUE(WorldEdit.goTo.hidden);
  // The middle of area (3, -2) is x = (3 + 0.5) * 32 = 112 and z = (-2 + 0.5) * 32 = -48. The
  // height stays at 7, since only the place on the ground is chosen.
  const Vec at = WorldEdit.views.views[2].camera.at;
  EXPECT_FLOAT_EQ(at.x, 112);
  EXPECT_FLOAT_EQ(at.y, 7);
  EXPECT_FLOAT_EQ(at.z, -48);
}

// Typed quickly, in one slow frame: the digit, Home, the minus sign and Enter reach the line
// in their order, and Enter goes in the next frame at the latest.
TEST_F(SmallWindowsTest, GoToTakesKeysTypedInOneFrameInTheirOrder) {
  SetMode(2);
  WorldEdit.settings.areaSize = 32;
  ActiveCamera.at = Vec(70, 7, -1);
  WorldEdit.goTo.show();
  GuiFrame();
  ASSERT_EQ(TheGui.kbFocus, &WorldEdit.goTo.x) << "the line takes the keys at once";
  // The line starts with 2, from the camera's x of 70. The 4 replaces it, Home goes to the front
  // and the minus lands before the digit. If text and keys were handled apart, the result could be
  // 4- instead.
  const std::pair<Int, const char*> keys[] = {
      {OS::DIK_4, "4"}, {OS::DIK_HOME, nullptr}, {OS::DIK_MINUS, "-"}, {OS::DIK_RETURN, nullptr}};
  // Press, text and release of all four keys are queued without a frame between them, so one frame
  // receives them together. Home and Enter carry no text.
  for (const auto& [dik, typed] : keys) {
    Key(dik, true);
    if (typed) {
      ASSERT_TRUE(OS::InjectText(typed));
    }
    Key(dik, false);
  }
  GuiFrame();
  GuiFrame();
  EXPECT_TRUE(WorldEdit.goTo.hidden) << "Enter";
  EXPECT_EQ(Utf8(WorldEdit.goTo.x.text), "-4");
  // Area -4 runs from x = -128 to -96, so its middle is -3.5 * 32 = -112.
  EXPECT_FLOAT_EQ(WorldEdit.views.views[0].camera.at.x, -3.5f * 32);
}

TEST_F(SmallWindowsTest, NewWorldShowsSamplesPerMetreAndStartsTheWorld) {
  const struct {
    Int res, size;
    const char* text;
  } cases[] = {{129, 64, "2.016 per meter"}, {65, 32, "2.031 per meter"}, {129, 128, "1.008 per meter"},
               {17, 32, "0.531 per meter"}, {64, 32, "2 per meter"}, {36, 32, "1.125 per meter"}};
  // The text is resolution divided by size, rounded to three decimals with trailing zeros dropped:
  // 129 / 64 = 2.015625 shows as 2.016, and 64 / 32 as plain 2. The resolution counts samples, not
  // the quads between them, hence 2.016 and not 2 for 129.
  for (const auto& c : cases) EXPECT_EQ(Utf8(NewWorld::SamplesText(c.res, c.size)), c.text);
  NewWorld& w = WorldEdit.newWorldWindow;
  // These are row numbers, not values: row 2 of the sizes is 128, row 1 of the height resolutions
  // 33 and row 0 of the path resolutions 16, as the settings show after create_().
  w.areaSize.set(2, true);
  w.heightmapRes.set(1, true);
  w.pathRes.set(0, true);
  w.activate();
  w.create_();
  EXPECT_TRUE(w.hidden);
  EXPECT_EQ(WorldEdit.settings.areaSize, 128);
  EXPECT_EQ(WorldEdit.settings.heightmapRes, 33);
  EXPECT_EQ(WorldEdit.settings.pathRes, 16);
  WorldEdit.del();
}

TEST_F(SmallWindowsTest, MiniMapPicksTheNearestChoicesAndWritesThemBack) {
  MiniMap& m = WorldEdit.miniMap;
  WorldEdit.setFolders(EngineName(dir.path), Str());
  // Stored values need not match a choice. 9 goes to 8, while 10, equally far from 8 and 12, takes
  // the larger; 96 likewise goes up to 128. Values far outside the choices, such as 5000 or 0,
  // still end on one of them.
  const struct {
    UInt areas, size;
    const char* areasChoice;
    const char* sizeChoice;
  } cases[] = {{9, 100, "8", "128x128"}, {10, 96, "12", "128x128"}, {30, 5000, "24", "2048x2048"}, {0, 40, "1", "32x32"}};
  FolderCreate(EngineName(dir / "MiniMap"));
  for (const auto& c : cases) {
    Game::MiniMap s;
    s.settings[0] = c.areas;
    s.settings[1] = c.size;
    // Not looked at in the loop; the write-back below has to carry it through unchanged.
    s.settings[2] = 5;
    ASSERT_TRUE(s.saveSettings(EngineName(dir / "MiniMap/Settings")));
    // The settings are read when the window is shown, so it is hidden first to make each case's
    // file count.
    m.hide();
    m.show();
    EXPECT_EQ(Utf8(m.areasPerImage.rowText(m.areasPerImage.selection)), c.areasChoice) << c.areas;
    EXPECT_EQ(Utf8(m.imageSize.rowText(m.imageSize.selection)), c.sizeChoice) << c.size;
  }
  // The choices written back in the form the window reads; the third value kept.
  m.areasPerImage.set(3, true);
  m.imageSize.set(5, true);
  // Calls the button's handler directly with its own user pointer, so no mouse position is needed.
  m.buttons[0].func(m.buttons[0].user);
  EXPECT_TRUE(m.hidden);
  Game::MiniMap back;
  ASSERT_TRUE(back.loadSettings(EngineName(dir / "MiniMap/Settings")));
  // The file holds the chosen numbers themselves, not the rows: row 3 is written as 4 and row 5 as
  // 512.
  EXPECT_EQ(back.settings[0], 4u);
  EXPECT_EQ(back.settings[1], 512u);
  EXPECT_EQ(back.settings[2], 5u);
  // A missing file leaves the boxes as they were.
  std::remove((dir / "MiniMap/Settings").c_str());
  m.hide();
  m.show();
  EXPECT_EQ(m.areasPerImage.selection, 3);
  EXPECT_EQ(m.imageSize.selection, 5);
}

TEST_F(SmallWindowsTest, SessionsAreListedResumedAndRemoved) {
  const std::string world = dir / "World";
  FolderCreateTree(EngineName(world + "/Edit"));
  for (const char* n : {"Temp 2024-01-02 03,04,05", "Temp 2024-02-03 04,05,06", "Temp 2024-03-04 05,06,07"})
    FolderCreate(EngineName(world + "/" + n));
  WriteBytes(world + "/Temp file", {1});        // a file: not a session
  FolderCreate(EngineName(world + "/temp lower"));  // the prefix is exact
  FolderCreate(EngineName(world + "/Other"));
  SetMode(2);
  OpenWorld(EngineName(world));
  std::vector<std::string> rows = RowNames();
  // A folder's entries come in no fixed order, so the names are sorted before comparing.
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{"Temp 2024-01-02 03,04,05", "Temp 2024-02-03 04,05,06",
                                            "Temp 2024-03-04 05,06,07"}));
  EXPECT_EQ(WorldEdit.tempFolder.length, 0) << "nothing opened while sessions wait";
  EXPECT_FALSE(WorldEdit.sessions.hidden);
  for (Int i = 0; i < 3; i++) {
    WorldEditSessions::Session& r = WorldEdit.sessions.row(i);
    // Rows are 0.06 apart going down, so the third has its top at -0.12.
    EXPECT_FLOAT_EQ(r.resume.rect.max.y, -0.06f * float(i));
    EXPECT_FLOAT_EQ(r.remove.rect.min.x, 1.05f);
  }

  // Remove: into the Trash of the data home, leaving a gap.
  TempFolder home;
  // The value is copied into a string because setenv may invalidate the pointer from getenv. The
  // pointer is afterwards only tested for null, to tell a variable that was unset from one that
  // was empty.
  const char* saved = std::getenv("XDG_DATA_HOME");
  const std::string savedHome = saved ? saved : "";
  // Set before the remove handler runs, so the folder goes to a trash inside the test's temporary
  // folder and not to the one of the user running the tests.
  setenv("XDG_DATA_HOME", home.path.c_str(), 1);
  WorldEditSessions::Session& first = WorldEdit.sessions.row(0);
  // Name and position are read before the handler runs: removing the row shifts the later ones
  // down by one, so row 2 becomes row 1 and the reference to the first row must not be used again.
  const std::string removed = Utf8(first.name.text);
  const float thirdY = WorldEdit.sessions.row(2).resume.rect.max.y;
  first.remove.func(first.remove.user);
  if (saved) setenv("XDG_DATA_HOME", savedHome.c_str(), 1); else unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(WorldEdit.sessions.rows.count(), 2);
  EXPECT_FALSE(FileExistsOS(EngineName(world + "/" + removed)));
  EXPECT_TRUE(FileExistsOS(EngineName(home.path + "/Trash/files/" + removed)));
  EXPECT_FLOAT_EQ(WorldEdit.sessions.row(1).resume.rect.max.y, thirdY) << "the others stay where they were";
  EXPECT_EQ(WorldEdit.tempFolder.length, 0);

  // Resume: that session's folder becomes the temp folder.
  WorldEditSessions::Session& r = WorldEdit.sessions.row(0);
  // Built before the handler runs, as resuming closes the window the row belongs to.
  const std::string resumed = world + "/" + Utf8(r.name.text);
  r.resume.func(r.resume.user);
  EXPECT_EQ(Utf8(WorldEdit.tempFolder), resumed);
  EXPECT_EQ(Utf8(WorldEdit.worldFolder), world);
  EXPECT_TRUE(WorldEdit.sessions.hidden);

  // Opening the open world again does not list its own session.
  OpenWorld(EngineName(world));
  // Of three sessions one was removed and one is now open, which leaves one to list.
  EXPECT_EQ(RowNames().size(), 1u);
  for (const std::string& n : RowNames()) EXPECT_NE(world + "/" + n, resumed);
}

// Either choice of the sessions window opens the world with the views over all its areas, as
// the editor's start does, not at the corner where the views were made.
TEST_F(SmallWindowsTest, SessionChoicesShowTheWholeWorld) {
  const std::string world = dir / "World";
  FolderCreateTree(EngineName(world + "/Edit/Area"));
  Game::WorldSettings settings;
  settings.areaSize = 64;
  ASSERT_TRUE(settings.save(EngineName(world + "/Edit/Settings")));
  // Empty files are enough here: the extent of the world comes from the coordinates in their
  // names.
  WriteBytes(world + "/Edit/Area/2, 3", {});
  WriteBytes(world + "/Edit/Area/5, 3", {});
  // Two sessions are needed: the first pass resumes one, and opening the world again does not list
  // the open one, so the second pass still finds the other and the window has something to show.
  for (const char* n : {"Temp 2024-01-02 03,04,05", "Temp 2024-02-03 04,05,06"})
    FolderCreate(EngineName(world + "/" + n));
  // Functions instead of pointers, because the rows exist only after OpenWorld() has filled the
  // list and are made anew in each pass.
  const std::pair<const char*, Button* (*)()> choices[] = {
      {"resume", [] { return &WorldEdit.sessions.row(0).resume; }},
      {"new session", [] { return &WorldEdit.sessions.buttons[0]; }},
  };
  for (const auto& [name, button] : choices) {
    SCOPED_TRACE(name);
    // All four cameras start at the origin with different turns, so a view that was not moved with
    // the rest fails the checks below.
    for (Int i = 0; i < 4; i++)
      WorldEdit.views.views[i].camera.setSpherical(Vec(0, 0, 0), 0.6f * float(i), -0.6f, 0, 60);
    OpenWorld(EngineName(world));
    ASSERT_GT(WorldEdit.sessions.rows.count(), 0);
    Button& b = *button();
    b.func(b.user);
    ASSERT_EQ(Utf8(WorldEdit.worldFolder), world);
    // Areas 2..5 by 3 of 64 units: x from 128 to 384, z from 192 to 256.
    for (const Viewport4::View& v : WorldEdit.views.views) {
      // The target is the middle of those bounds: x = (128 + 384) / 2 = 256 and z = (192 + 256) /
      // 2 = 224.
      const Camera& c = v.camera;
      EXPECT_FLOAT_EQ(c.at.x, 256);
      EXPECT_FLOAT_EQ(c.at.z, 224);
      EXPECT_GE(c.dist, 256) << "far enough for the world's width";
      EXPECT_NEAR(Dist(c.matrix.pos, c.at), c.dist, 0.01f) << "the eye moved with the target";
    }
  }
}

TEST_F(SmallWindowsTest, AWorldWithoutSessionsOpensAtOnce) {
  const std::string world = dir / "World";
  FolderCreateTree(EngineName(world + "/Edit"));
  OpenWorld(EngineName(world));
  EXPECT_EQ(WorldEdit.sessions.rows.count(), 0);
  EXPECT_EQ(Utf8(WorldEdit.worldFolder), world);
  // rfind with position 0 tests the start of the name only. The temp folder made on opening is
  // named like the session folders above, and the rest of its name is left unchecked.
  EXPECT_EQ(Utf8(FileNamePart(WorldEdit.tempFolder)).rfind("Temp 20", 0), 0u);
}
