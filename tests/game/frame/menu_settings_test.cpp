// The menu's GUI settings file and the profile-name checks.
#include <algorithm>
#include <string>

#include "engine/gui/gui.h"
#include "frame_fixture.h"
#include "game/frame/localization.h"
#include "game/frame/state_menu.h"

namespace {

using namespace frame_test;

// Joins the four channels into one text, so that a failed comparison prints the values; the
// expected colours below are written in this form, as "58,61,62,250".
std::string C(const OE::Color& c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}
// std::to_string prints six decimals, so sizes that differ by a smaller float rounding error
// compare equal.
std::string V(const OE::Vec2& v) { return std::to_string(v.x) + "," + std::to_string(v.y); }
using namespace SVGame;

class MenuSettings : public FrameTest {
 protected:
  // Loads the text as the settings file; the GUI's styles are reset first.
  void load(const std::string& xml) {
    for (OE::TextStyle& s : OE::TheGui.textStyles) s = OE::TextStyle(nullptr);
    // A marker colour the loader doesn't produce: applying a style turns it into 0,0,0,0, which
    // applied() looks for, while a load that applies nothing leaves 1,2,3,4.
    OE::TheGui.kbHighlight = OE::Color(1, 2, 3, 4);
    WriteBytes(file("GuiSettings.dat"), Ascii(xml));
    Menu.guiStyle = OE::TextStyle(nullptr);
    // An empty text stands for a missing file: the path then names one that isn't there. Even then
    // the loader returns true and reports the trouble through Dropped().
    EXPECT_TRUE(Menu.loadGuiSettings(path(xml.empty() ? "missing.dat" : "GuiSettings.dat")));
  }
  bool applied() const { return C(OE::TheGui.kbHighlight) == "0,0,0,0"; }
};

TEST_F(MenuSettings, CompleteStyleIsAppliedAndAnyMissingPartAppliesNothing) {
  load("<button><desc r=\"58\" g=\"61\" b=\"62\" a=\"250\" width=\"0.05\" height=\"0.07\"/><other/></button>");
  ASSERT_TRUE(applied());
  for (OE::Int s : {OE::GUI_TS_BUTTON, OE::GUI_TS_DESC, OE::GUI_TS_TEXT, OE::GUI_TS_TITLE}) {
    EXPECT_EQ(C(OE::TheGui.textStyles[s].color), "58,61,62,250") << s;
    // The button style gets ten times the size in the file, 0.05 by 0.07 giving 0.5 by 0.7; the
    // other three keep it as read.
    const OE::Vec2 size = s == OE::GUI_TS_BUTTON ? OE::Vec2(0.5f, 0.7f) : OE::Vec2(0.05f, 0.07f);
    EXPECT_EQ(V(OE::TheGui.textStyles[s].size), V(size)) << s << ": captions scale with the button's height";
  }
  EXPECT_EQ(OE::TheGui.textStyles[OE::GUI_TS_TEXTLINE].font, &GameFont);
  EXPECT_EQ(C(OE::TheGui.textStyles[OE::GUI_TS_TEXTLINE].color), C(MenuTextColor));
  EXPECT_EQ(C(OE::TheGui.textStyles[OE::GUI_TS_MENU].color), "0,0,0,0") << "other styles untouched";

  const struct {
    const char* xml;
    const char* dropped;
  } broken[] = {
      {"<button><desc r=\"1\" g=\"2\" b=\"3\" width=\"0.05\" height=\"0.07\"/></button>",
       "Can't find text color parameters"},
      {"<button><desc r=\"1\" g=\"2\" b=\"3\" a=\"4\" width=\"0.05\"/></button>", "Can't find param: height"},
      {"<button><font/></button>", "Can't find font param: name"},
      {"<button><font name=\"Fonts/None.font\"/></button>", "Can't load font: Fonts/None.font"},
      {"<other/>", "Can't find node: button"},
      {"", "Can't find node: button"},
  };
  for (const auto& b : broken) {
    // Messages pile up across loads, so the list is emptied first; otherwise one from an earlier
    // case could satisfy the search.
    Dropped().clear();
    load(b.xml);
    EXPECT_FALSE(applied()) << b.xml;
    EXPECT_NE(std::find(Dropped().begin(), Dropped().end(), b.dropped), Dropped().end()) << b.xml;
  }
  // A missing height keeps the width read before it.
  load("<button><desc r=\"1\" g=\"2\" b=\"3\" a=\"4\" width=\"0.05\"/></button>");
  // The values were read into the menu's own style before the missing height stopped the GUI from
  // getting them.
  EXPECT_EQ(Menu.guiStyle.size.x, 0.05f);
  EXPECT_EQ(C(Menu.guiStyle.color), "1,2,3,4");
}

TEST(ProfileName, ForbiddenCharactersAreFoundAndStripped) {
  const struct {
    const char16_t* name;
    const char16_t* stripped;
    bool found;
  } cases[] = {
      {u"", u"", false},
      {u"Ann", u"Ann", false},
      {u"A<>n", u"An", true},
      {u"<>:\"/\\|?*", u"", true},
      {u"a**b?", u"ab", true},
  };
  for (const auto& c : cases) {
    OE::Str s(c.name);
    // The check runs before the stripping, which changes s in place; both return the same flag,
    // true when a forbidden character was there.
    EXPECT_EQ(ProfileNameWindow::hasInvalidChar(s), c.found) << U(s);
    EXPECT_EQ(ProfileNameWindow::stripInvalidChars(s), c.found) << U(s);
    EXPECT_EQ(U(s), U(OE::Str(c.stripped)));
  }
}

}  // namespace
