// Editor modes: what each switch shows, hides, resets and hands over, the window title, the
// language texts, and the frame's menu and tab layout.

#include <string>
#include <vector>

#include "editor/code/code_editor.h"
#include "editor/assets/data_browser.h"
#include "editor/assets/gui_editor.h"
#include "engine/core/str.h"
#include "engine/graphics/material.h"
#include "engine/gui/edit_widgets.h"
#include "engine/math/matrix.h"
#include "editor/world/world_editor.h"
#include "engine/app/fatal.h"
#include "engine/app/game_hooks.h"
#include "engine/app/window.h"
#include "engine/core/file_system.h"
#include "engine/graphics/image.h"
#include "engine/render/clouds.h"
#include "engine/render/sky.h"
#include "engine/render/water.h"
#include "platform/os/utf.h"
#include "platform/os/window.h"
#include "tests/editor/suite/editor_fixture.h"

using namespace OE;
using namespace OE::Edit;

// The editor's tests run no game: no start-up hooks.
const GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};

namespace {

std::string Title() { return OS::Utf16ToUtf8(OS::WindowTitle()); }

// An image of no cache for the environment's image slots.
Image EnvironmentImage;

// The renderer's environment as no reset leaves it: images on the sun, a cloud layer and the
// volumetric clouds, fog and the ocean on, the sky a skybox with other colours.
void Dirty() {
  // The image is a static that no cache owns, so the slots can hold it without any file being
  // loaded; a null check is then enough to tell a cleared slot from a dirtied one.
  Sun.image = &EnvironmentImage;
  Clouds.set(3, ImagePtr(&EnvironmentImage));
  Clouds.vol.set(ImagePtr(&EnvironmentImage), ImagePtr(&EnvironmentImage));
  Fog.enabled = 1;
  TheWater.ocean = 1;
  Sky.skybox(ImagePtr(&EnvironmentImage)).colors(Vec4(1, 1, 1, 1), Vec4(1, 1, 1, 1)).density(0.1f);
  // The sky is the one switch turned off here, because its reset state is on, while fog and ocean
  // reset to off.
  Sky.enabled = 0;
}

// True only when everything Dirty changed is back at its default; a single leftover makes it
// false. The colours and density are compared exactly, so changing a default, such as the density
// of 0.9, means changing it here as well.
bool Reset() {
  bool images = !Sun.image && !Clouds.vol.image && !Clouds.vol.detailImage && !Sky.skyboxImage[0];
  // The layers are checked besides the count, since a count of 0 alone would not show that their
  // images were let go.
  for (const CloudLayer& l : Clouds.layers) images = images && !l.image;
  const Vec4 &h = Sky.horizonColor(), &c = Sky.skyColor();
  return images && Clouds.count == 0 && !Fog.enabled && !TheWater.ocean && Sky.enabled && h.x == 0.4f &&
         h.y == 0.48f && h.z == 0.64f && h.w == 1.0f && c.x == 0.27f && c.y == 0.34f && c.z == 0.49f &&
         c.w == 0.9f && Sky.density() == 0.9f;
}

}  // namespace

// Six modes, -1 standing for no editor, give 30 ordered pairs, so state left over from any one
// mode is seen by each of the others.
TEST_F(EditorTest, EveryPairOfModesShowsOneEditorAndHandsTheKeyboardOver) {
  for (Int from = -1; from <= 4; from++)
    for (Int to = -1; to <= 4; to++) {
      // Setting the mode that is already current does nothing, so such a pair would stay dirty and
      // fail the reset check for 0 and 1.
      if (from == to) continue;
      SetMode(from);
      ASSERT_EQ(CurrentMode(), from);
      // Dirtied after entering the first mode: with 0 -> 2, the reset made on entering 0 would
      // otherwise be taken for one made by entering 2.
      Dirty();
      SetMode(to);
      SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
      EXPECT_EQ(CurrentMode(), to);
      // Mode 0 hides the menu but leaves it enabled; only -1 disables it too.
      EXPECT_EQ(Bool(MainMenu.hidden), !(to >= 1 && to <= 4));
      EXPECT_EQ(Bool(MainMenu.disabled), to == -1);
      // Entering 0 or 1 must restore every default. For the other modes the check only shows that
      // at least one dirtied value survived.
      EXPECT_EQ(Reset(), to == 0 || to == 1);
      EXPECT_EQ(Bool(WorldEdit.views.views[0].viewport.hidden), to != 2);
      // The model editor's own objects and menu entries.
      EXPECT_EQ(Bool(ModelEditor.custom.hidden), to != 1);
      EXPECT_EQ(Bool(GuiElements.hidden), to != 3);
      EXPECT_EQ(Bool(DataBrowser.region.hidden), to != 0);
      EXPECT_EQ(Bool(MainMenu.elms[MainMenu.element(u"GE View")].hidden), to != 3);
      EXPECT_EQ(Bool(MainMenu.elms[MainMenu.element(u"ME File")].hidden), to != 1);
      for (const Char* m : {u"CE File", u"CE Edit", u"CE View", u"CE Play"})
        EXPECT_EQ(Bool(MainMenu.elms[MainMenu.element(m)].hidden), to != 4);
      // The two flags are independent: mode 4 drops both, while 0 and -1 keep the Alt+Enter switch
      // but not the exclusive keyboard.
      EXPECT_EQ((TheApp.flags & APP_ALT_ENTER_SWITCH) != 0, to != 4);
      EXPECT_EQ((TheApp.flags & APP_EXCLUSIVE_KEYBOARD) != 0, to >= 1 && to <= 3);
      EXPECT_EQ(ModeTabs.selected, to);
    }
}

// Each thing a real switch would rewrite is first given a value that no switch would produce, so
// any work done by the second SetMode(1) shows up.
TEST_F(EditorTest, SettingTheCurrentModeChangesNothing) {
  SetMode(1);
  const UInt flags = TheApp.flags;
  Dirty();
  // Laid out first, so that the rectangle saved here and put back at the end is a valid one.
  ModelEditor.layout();
  const Rect timeline = ModelEditor.timeline;
  ModelEditor.timeline = Rect(0, 0, 0, 0);
  WindowSetText(TheApp.window, u"changed");
  // This must move the selection alone: if it also changed the mode, the SetMode(1) below would be
  // a real switch and the title check would fail.
  ModeTabs.set(3, true);
  SetMode(1);
  EXPECT_FALSE(Reset());
  EXPECT_EQ(Title(), "changed");
  EXPECT_EQ(ModeTabs.selected, 3);
  EXPECT_EQ(TheApp.flags, flags);
  EXPECT_EQ(ModelEditor.timeline.max.x, 0) << "no layout";
  ModelEditor.timeline = timeline;
}

// Files under the data folder are titled relative to it and others by their full path; a project
// shows its file name alone, and a world without a folder reads "Temp".
TEST_F(EditorTest, TitleNamesWhatEachModeHasOpen) {
  const Str data = CurrentFolder() + u"/Data/";
  SetDataFolder(data);
  TheApp.appName = u"Editor";
  ModelEditor.meshName = data + u"Mesh/Lion.mesh";
  ModelEditor.skelName = data + u"Skel/Lion.skel";
  ModelEditor.animName = u"/elsewhere/Walk.anim";
  GuiEditor.fileName = data + u"Gui/Menu.gobj";
  CodeEditor.project_path = u"Code/Game.ovproj";
  WorldEdit.worldFolder.clear();
  const struct {
    Int mode;
    const char* title;
  } cases[] = {
      {1, "Editor - Mesh: Mesh/Lion.mesh (Linked Skeleton: Skel/Lion.skel), Animation: /elsewhere/Walk.anim"},
      {2, "Editor - World: Temp"},
      {3, "Editor - Gui Objects: Gui/Menu.gobj"},
      {4, "Editor - Project: Game.ovproj"},
      {0, "Editor"},
      {-1, "Editor"},
  };
  // Neighbouring cases differ in mode, so each SetMode is a real switch that rebuilds the title.
  for (const auto& c : cases) {
    SetMode(c.mode);
    EXPECT_EQ(Title(), c.title) << c.mode;
  }
  // A named world; the world and code editors retitle through UpdateTitle.
  SetMode(2);
  WorldEdit.worldFolder = u"Savanna";
  // Mode 2 is already current, so another SetMode(2) would leave the old title; the changed folder
  // shows only through this call.
  UpdateTitle();
  EXPECT_EQ(Title(), "Editor - World: Savanna");
  // The data folder and the editors are globals that outlive the test, so their paths are emptied
  // again.
  SetDataFolder(Str());
  GuiEditor.fileName.clear();
  CodeEditor.project_path.clear();
  WorldEdit.worldFolder.clear();
}

// Language 22 shows both outcomes: with three pairs it matches none and gives the English text,
// with the fourth pair added it gives "pt".
TEST(EditorLanguage, FirstPairOfTheApplicationLanguageElseEnglish) {
  const Int saved = TheApp.language;
  const struct {
    Int language;
    const char16_t* three;
    const char16_t* four;
  } cases[] = {
      {9, u"en", u"en"}, {21, u"pl", u"pl"}, {7, u"de", u"de"}, {25, u"ru", u"ru"},
      {22, u"en", u"pt"}, {4, u"en", u"en"},  // Chinese: no pair
  };
  for (const auto& c : cases) {
    TheApp.language = c.language;
    // Wrapped in a string so that the characters are compared, not the pointers.
    EXPECT_EQ(std::u16string(PickLanguageText(u"en", 21, u"pl", 7, u"de", 25, u"ru").data), c.three) << c.language;
    EXPECT_EQ(std::u16string(PickLanguageText(u"en", 21, u"pl", 7, u"de", 25, u"ru", 22, u"pt").data), c.four);
  }
  // Two pairs of one language: the first wins.
  TheApp.language = 21;
  EXPECT_EQ(std::u16string(PickLanguageText(u"en", 21, u"first", 21, u"second", 7, u"de").data), u"first");
  TheApp.language = saved;
}

TEST_F(EditorTest, MenuBarSitsBelowTheCornerSquareAndTheTabsStrip) {
  // D.w and D.h are half extents: the screen runs from -w to w and y grows upwards, so h is the
  // top edge.
  const float w = D.w, h = D.h, bar = TheGui.textStyles[GUI_TS_MENU].size.y;
  auto near = [](const Rect& r, const Rect& e) {
    return std::abs(r.min.x - e.min.x) < 1e-5f && std::abs(r.min.y - e.min.y) < 1e-5f &&
           std::abs(r.max.x - e.max.x) < 1e-5f && std::abs(r.max.y - e.max.y) < 1e-5f;
  };
  EXPECT_TRUE(near(CornerCombo.rect, Rect(-w, h - 0.05f, -w + 0.05f, h)));
  EXPECT_TRUE(near(ModeTabs.rect, Rect(-w + 0.05f, h - 0.05f, -w + 1.15f, h)));
  EXPECT_TRUE(near(MainMenu.rect, Rect(-w, h - 0.05f - bar, w, h - 0.05f)));
  // Five tabs side by side in the strip.
  ASSERT_EQ(ModeTabs.tabs.count, 5);
  // The strip is 1.1 wide after the 0.05 corner square; only the outer edges of the first and last
  // tab are checked, which equal tabs would meet at 0.22 each.
  EXPECT_NEAR(ModeTabs.tabs[0].rect.min.x, -w + 0.05f, 1e-5f);
  EXPECT_NEAR(ModeTabs.tabs[4].rect.max.x, -w + 1.15f, 1e-5f);
  // The layout follows a new screen size.
  D.w = 1.6f;
  // Telling the menu alone must move the corner square too: with a half width of 1.6 it spans -1.6
  // to -1.55.
  MainMenu.parentChanged();
  EXPECT_TRUE(near(CornerCombo.rect, Rect(-1.6f, h - 0.05f, -1.55f, h)));
  EXPECT_TRUE(near(MainMenu.rect, Rect(-1.6f, h - 0.05f - bar, 1.6f, h - 0.05f)));
}

TEST_F(EditorTest, ClickOnTheCurrentModeTabKeepsItsEditor) {
  for (Int mode = 0; mode <= 4; mode++) {
    SCOPED_TRACE(mode);
    Click((ModeTabs.tabs[mode].rect.min + ModeTabs.tabs[mode].rect.max) * 0.5f);
    EXPECT_EQ(CurrentMode(), mode);
    // The second click lands on the tab already selected, which must neither deselect it nor drop
    // the mode to -1.
    Click((ModeTabs.tabs[mode].rect.min + ModeTabs.tabs[mode].rect.max) * 0.5f);
    EXPECT_EQ(CurrentMode(), mode);
    EXPECT_EQ(ModeTabs.selected, mode);
    EXPECT_EQ(Bool(MainMenu.hidden), mode == 0);
  }
}
