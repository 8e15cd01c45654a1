// The strings file: one entry per line, texts by index; the game's font and text style.
#include "engine/core/file_system.h"
#include "engine/gui/gui.h"
#include "frame_fixture.h"
#include "game/frame/data_files.h"
#include "game/frame/localization.h"
#include "tests/engine/graphics/font_fixture.h"

namespace {

using namespace frame_test;
using namespace SVGame;

class Strings : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    Localization::table.del();
  }
  void TearDown() override {
    OE::SetDataFolder(u"");
    FrameTest::TearDown();
  }
  std::vector<std::pair<std::string, std::string>> entries() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (OE::Int i = 0; i < Localization::table.count; i++)
      out.emplace_back(U(Localization::table[i].id), U(Localization::table[i].text));
    return out;
  }
};

using Entries = std::vector<std::pair<std::string, std::string>>;

TEST_F(Strings, EveryLineEndMakesAnEntry) {
  const struct {
    const char* content;
    Entries entries;
  } cases[] = {
      // An empty line keeps the identifier before it and has an empty text.
      {"A = \"x\"\n\nB = \"y\"\n", {{"A", "x"}, {"A", ""}, {"B", "y"}}},
      {"  Menu Play  = \"Play  now \"\r\n", {{"MenuPlay", "Play  now "}}},
      {"A = 'single'\n", {{"A", ""}}},
      {"A = \"one quote\n", {{"A", "one quote"}}},
      {"A = \"x\" trailing \"y\"\n", {{"A", "x"}}},
      // The last line without a line end makes no entry.
      {"A = \"x\"\nB = \"y\"", {{"A", "x"}}},
      {"no equals \"t\"\n", {{"", "t"}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    Localization::table.del();
    Localization::parse(S(c.content));
    EXPECT_EQ(entries(), c.entries) << c.content;
  }
}

TEST_F(Strings, LoadReadsAnyEncodingAndAppends) {
  WriteBytes(file("Strings.dat"), Utf16("A = \"Zebra\"\nB = \"Lion\"\n"));
  StringsFile = path("Strings.dat");
  EXPECT_FALSE(Localization::load());  // no font here: the table is read all the same
  ASSERT_EQ(Localization::table.count, 2);
  EXPECT_EQ(U(Localization::text(1)), "Lion");
  Localization::load();  // loading again appends
  EXPECT_EQ(Localization::table.count, 4);
  EXPECT_EQ(U(Localization::text(2)), "Zebra");
  for (OE::Int index : {4, 10000, -1}) EXPECT_EQ(Localization::text(index).length, 0) << index;
}

TEST_F(Strings, MissingFileIsReportedAndDropped) {
  StringsFile = path("none.dat");
  EXPECT_FALSE(Localization::load());
  EXPECT_EQ(Localization::table.count, 0);
  ASSERT_EQ(Dropped().size(), 1u);
  EXPECT_EQ(Dropped()[0], "Can't open localization table: " + file("none.dat"));
}

TEST_F(Strings, TheFontAndTheGameTextStyle) {
  std::filesystem::create_directories(root + "/Fonts");
  WriteBytes(file("Fonts/Aklatanic.font"), fonts::Font32({fonts::MakeGlyph(u'A', 20)}));
  OE::SetDataFolder(path(""));
  WriteBytes(file("Strings.dat"), Ascii("A = \"x\"\n"));
  StringsFile = path("Strings.dat");
  // A copy of the GUI manager's text style for texts, with the game's own changes.
  OE::TextStyle& gui = OE::TheGui.textStyles[OE::GUI_TS_TEXT];
  const OE::TextStyle saved = gui;
  gui.align = OE::Vec2(1, -1);
  gui.shadow = 7;
  ASSERT_TRUE(Localization::load());
  gui = saved;
  EXPECT_EQ(GameTextStyle.align.x, 1.0f);
  EXPECT_EQ(GameTextStyle.align.y, -1.0f);
  EXPECT_EQ(GameTextStyle.font, &GameFont);
  EXPECT_NE(GameFont.glyph(u'A'), nullptr);
  EXPECT_FLOAT_EQ(GameTextStyle.size.x, 0.08f);
  EXPECT_FLOAT_EQ(GameTextStyle.size.y, 0.08f);
  EXPECT_EQ(GameTextStyle.color.r & GameTextStyle.color.g & GameTextStyle.color.b & GameTextStyle.color.a, 255);
  EXPECT_EQ(GameTextStyle.shadow, 128);
  EXPECT_EQ(GameTextStyle.shade, 240);
}

}  // namespace
