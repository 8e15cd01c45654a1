// Suggestions: the fuzzy score, the history, the list built for the cursor (members after a
// dot, duplicates, the two orderings), accepting with and without parentheses, the list's keys
// and the jump to a definition with the mouse, on a source parsed with the data file loaded.

#include <gtest/gtest.h>

#include "editor/code/code_data.h"
#include "editor/code/fuzzy_score.h"
#include "engine/core/chars.h"
#include "engine/math/scalar.h"
#include "editor/code/visibility.h"
#include "tests/editor/code/source_fixture.h"

using namespace OE;
using namespace OE::Edit;
using CodeTest::Narrow;

namespace {

TEST(FuzzyScore, RunsPlacesCaseAndWordStarts) {
  struct Case {
    const char* name;
    const char* typed;
    bool upper;
    Int score;
  } cases[] = {
      {"gcd", "gc", false, 384},        // one run of 2 at 0: (20 + 3 + 1) * 4 * 4
      {"getCount", "gc", false, 276},   // 24 * 2 * 2 + 20 * 3 * 3 (C starts a word)
      {"GETCOUNT", "gc", true, 176},    // capitals only: no word start inside
      {"gc", "gc", false, 385},         // exact and case-equal: one more
      {"GC", "gc", false, 384},
      {"GetCount", "GC", false, 536},   // exact capitals: (24 * 3 * 3) + (20 * 4 * 4)
      {"abc", "xyz", false, 0},
      {"abc", "", false, 0},
      {"abc", "xa", false, 20 * 2 * 2},  // x matches nowhere: skipped at no cost
  };
  for (const Case& c : cases)
    EXPECT_EQ(fuzzyScore(Str(c.name), Str(c.typed), c.upper), c.score) << c.name << " / " << c.typed;
  EXPECT_GT(fuzzyScore(Str("gcd"), Str("gc"), false), fuzzyScore(Str("getCount"), Str("gc"), false));
  Int score = 0;
  EXPECT_EQ(matchRun(u"Ab", u"aBc", score, true), 2);
  EXPECT_EQ(score, 4) << "no character equal exactly, a lower-case start";
  EXPECT_EQ(matchRun(u"AB", u"ABc", score, true), 2);
  EXPECT_EQ(score, 2 + 4 + 1) << "two capitals equal exactly and a word start";
  EXPECT_EQ(matchRun(u"ab", u"xab", score, true), 0);
  EXPECT_EQ(score, 0);
}

TEST(SuggestionHistoryList, SixteenNewestLastAndReacceptedMovedToTheEnd) {
  SuggestionHistory.clear();
  for (int i = 0; i < 17; i++) addHistory(Str(("w" + std::to_string(i)).c_str()));
  ASSERT_EQ(SuggestionHistory.count, 16);
  EXPECT_EQ(Narrow(SuggestionHistory[0]), "w1") << "the 17th word dropped the oldest";
  EXPECT_EQ(findHistory(Str("w16")), 15);
  addHistory(Str("w3"));
  EXPECT_EQ(findHistory(Str("w3")), 15);
  EXPECT_EQ(SuggestionHistory.count, 16);
  EXPECT_EQ(findHistory(Str("W3")), -1) << "case-sensitive";
  SuggestionHistory.clear();
}

const std::vector<std::string> TEXT = {
    "class Counter { public: int count; int getCount(); void add(int n); static int total; private: int secret; };",
    "int gcd(int a, int b);",            // 1
    "int valA, valB, valZ, valCC;",      // 2
    "int count;",                        // 3
    "enum Colour { RED, GREEN };",       // 4
    "void run()",                        // 5
    "{",                                 // 6
    "   int count;",                     // 7
    "   Counter c;",                     // 8
    "   ",                               // 9
    "}",                                 // 10
};

class Suggest : public SourceEditTest {
 protected:
  MacroTable saved_macros;
  _Memc<SymbolPtr> saved_usings;
  void SetUp() override {
    SourceEditTest::SetUp();
    saved_macros = DefaultMacros;
    saved_usings = CodeEditor.usings;
    File f;
    ASSERT_TRUE(f.openReadOS(Str(OE_BINARY_DIR "/data/engine/Code Editor.dat")));
    ASSERT_TRUE(LoadCodeData(f, CodeEditor));
  }
  void TearDown() override {
    src.reset();
    CodeEditor.sources.clear();
    SourceEditTest::TearDown();
    DefaultMacros = saved_macros;
    CodeEditor.usings = saved_usings;
    CodeEditor.default_usings.clear();
    CodeTest::UseKeywordSymbols();
  }
  // The fixture source taking part in parsing, row 9 holding `row9`, the cursor at its end.
  Source& open(const std::string& row9) {
    std::vector<std::string> lines = TEXT;
    lines[9] = row9;
    src = make(lines);
    src->in_project = true;
    src->reparse(0, -1);
    src->cursor = VecI2(Int(row9.size()), 9);
    return *src;
  }
  std::string texts() const {
    std::string r;
    for (Int i = 0; i < src->suggestions.count; i++) r += (i ? " " : "") + Narrow(src->suggestions[i].text);
    return r;
  }
  std::unique_ptr<Source> src;
};

TEST_F(Suggest, ADotListsTheVisibleMembersAndADotAndASpaceNone) {
  Source& s = open("   c.");
  s.suggest(0);
  EXPECT_FALSE(s.sug_region.hidden);
  EXPECT_EQ(texts(), "add count getCount total") << "no private member, no prefix: by text";
  EXPECT_EQ(s.sug_list.cursor, 0);
  const Str& display = s.suggestions[0].display;
  ASSERT_EQ(display.length, 6);
  EXPECT_EQ(Narrow(display.data, 4), "add(");
  EXPECT_EQ(display.data[4], NarrowToWideChar(Char8(0x85)));
  EXPECT_EQ(display.data[5], u')');
  // After a typed space the list does not open; asked for explicitly it does.
  Source& t = open("   c. ");
  t.suggest(-1);
  EXPECT_TRUE(t.sug_region.hidden);
  EXPECT_EQ(t.suggestions.count, 0);
  t.suggest(1);
  EXPECT_EQ(texts(), "add count getCount total");
  // Through the type name only the static member and the type's own names.
  Source& u = open("   Counter::");
  u.suggest(0);
  EXPECT_EQ(texts(), "total");
}

TEST_F(Suggest, OrderByScoreHistoryLengthThenReverseText) {
  SuggestionHistory.add(Str("valB"));
  Source& s = open("   val");
  s.suggest(0);
  // Names holding the letters elsewhere follow with lower scores.
  EXPECT_EQ(texts().substr(0, 20), "valB valZ valA valCC");
  EXPECT_LT(s.suggestions[4].score, s.suggestions[3].score);
  EXPECT_EQ(s.prefix.length, 3);
  EXPECT_EQ(s.sug_pos, VecI2(3, 9));
  // A better run beats the history.
  Source& g = open("   gc");
  g.suggest(0);
  ASSERT_GE(g.suggestions.count, 1);
  EXPECT_EQ(Narrow(g.suggestions[0].text), "gcd");
  EXPECT_EQ(g.suggestions[0].score, 384);
  // Backspace inside the word rebuilds the list for the shorter prefix.
  Source& b = open("   valCC");
  b.deleteBack();
  EXPECT_EQ(Narrow(b.prefix), "valC");
  ASSERT_GE(b.suggestions.count, 1);
  EXPECT_EQ(Narrow(b.suggestions[0].text), "valCC");
}

TEST_F(Suggest, DuplicatesShowOnceForTheInnerSymbol) {
  Source& s = open("   coun");
  s.suggest(0);
  Int found = 0;
  for (Int i = 0; i < s.suggestions.count; i++)
    if (Narrow(s.suggestions[i].text) == "count") {
      found++;
      ASSERT_TRUE(s.suggestions[i].symbol);
      EXPECT_NE(s.suggestions[i].symbol->parent(), nullptr) << "the local, not the global";
      EXPECT_GT(s.suggestions[i].symbol->level, CodeTest::Defined("count")->level);
    }
  EXPECT_EQ(found, 1);
  // Inside a declared name no list opens unless asked for.
  Source& d = open("   int fresh");
  d.suggest(0);
  EXPECT_TRUE(d.sug_region.hidden);
}

TEST_F(Suggest, AcceptingInsertsTheTextParenthesesAndSpaces) {
  Source& s = open("   gc");
  s.suggest(0);
  s.acceptSuggestion(true, true, true);
  EXPECT_EQ(Narrow(s.line(9)), "   gcd()");
  EXPECT_EQ(s.cursor, VecI2(7, 9));
  EXPECT_TRUE(s.sug_region.hidden);
  EXPECT_EQ(findHistory(Str("gcd")), SuggestionHistory.count - 1);
  EXPECT_EQ(s.undo_pos, 1) << "one snapshot";
  // A type where a declaration can start gets a space; the prefix's end is replaced.
  Source& t = open("   Coun");
  t.suggest(0);
  ASSERT_TRUE(t.suggestionSelected());
  EXPECT_EQ(Narrow(t.suggestions[0].text), "Counter");
  t.acceptSuggestion(true, false, true);
  EXPECT_EQ(Narrow(t.line(9)), "   Counter ");
  EXPECT_EQ(t.cursor, VecI2(11, 9));
  // Without auto space and parentheses just the name.
  Source& u = open("   gc");
  u.suggest(0);
  u.acceptSuggestion(false, false, false);
  EXPECT_EQ(Narrow(u.line(9)), "   gcd");
  // Nothing selected: nothing inserted.
  Source& v = open("   gc");
  v.acceptSuggestion(true, false, true);
  EXPECT_EQ(Narrow(v.line(9)), "   gc");
}

TEST_F(Suggest, TypingAParenthesisAcceptsWithoutThePair) {
  Source& s = open("   gc");
  GuiObj::setKeyboardFocus(&s);
  s.suggest(0);
  ASSERT_TRUE(OS::InjectText("("));
  GuiFrame();
  EXPECT_EQ(Narrow(s.line(9)), "   gcd()");
  EXPECT_EQ(s.cursor, VecI2(7, 9));
}

TEST_F(Suggest, ListKeysAndTheMouseJump) {
  Source& s = open("   val");
  GuiObj::setKeyboardFocus(&s);
  s.suggest(0);
  const Int count = s.suggestions.count;
  ASSERT_GE(count, 4);
  const Int page = TruncToInt((s.sug_region.rect.max.y - s.sug_region.rect.min.y) / LineHeight());
  ASSERT_GT(page, 2);
  Tap(OS::DIK_DOWN);
  EXPECT_EQ(s.sug_list.cursor, 1);
  Tap(OS::DIK_DOWN);
  Tap(OS::DIK_UP);
  EXPECT_EQ(s.sug_list.cursor, 1);
  Tap(OS::DIK_UP);
  Tap(OS::DIK_UP);
  EXPECT_EQ(s.sug_list.cursor, 0) << "clipped at the first row";
  Tap(OS::DIK_NEXT);
  EXPECT_EQ(s.sug_list.cursor, std::min(page, count - 1)) << "a page of the popup's rows";
  Tap(OS::DIK_DOWN);
  Tap(OS::DIK_PRIOR);
  EXPECT_EQ(s.sug_list.cursor, std::min(page, count - 1) + 1 - page);
  for (Int i = 0; i < 2 + count / page; i++) Tap(OS::DIK_NEXT);
  EXPECT_EQ(s.sug_list.cursor, count - 1) << "clipped at the last row";
  Tap(OS::DIK_PRIOR);
  Tap(OS::DIK_PRIOR);
  for (Int i = 0; i < 2 + count / page; i++) Tap(OS::DIK_PRIOR);
  EXPECT_EQ(s.sug_list.cursor, 0);
  EXPECT_EQ(s.cursor, VecI2(6, 9)) << "the text cursor stays";
  Tap(OS::DIK_ESCAPE);
  EXPECT_TRUE(s.sug_region.hidden);

  // The middle button on a use jumps to the declaration, the right one goes back.
  Source& j = open("   gcd(1, 2);");
  CodeEditor.setCurrent(&j);
  const float w = CellWidth(), h = LineHeight();
  auto cell = [&](float col, float row) {
    return Vec2(j.content.min.x - j.hBar.offset + col * w, j.content.max.y + j.vBar.offset - row * h);
  };
  const Vec2 use = cell(4.5f, 9.5f);
  MoveTo(use);
  GuiFrame();
  ASSERT_TRUE(OS::InjectMouseButton(2, true, Px(use.x), Py(use.y)));
  GuiFrame();
  ASSERT_TRUE(OS::InjectMouseButton(2, false, Px(use.x), Py(use.y)));
  GuiFrame();
  EXPECT_EQ(j.cursor, VecI2(4, 1)) << "the name gcd on row 1";
  EXPECT_EQ(j.flash_line, 1);
  const Vec2 back = cell(4.5f, 1.5f);
  MoveTo(back);
  GuiFrame();
  ASSERT_TRUE(OS::InjectMouseButton(1, true, Px(back.x), Py(back.y)));
  GuiFrame();
  ASSERT_TRUE(OS::InjectMouseButton(1, false, Px(back.x), Py(back.y)));
  GuiFrame();
  EXPECT_EQ(j.cursor, VecI2(3, 9)) << "back at the use";
  CodeEditor.setCurrent(nullptr);
}

// A jump to another line (go-to-line, going back and forth in the history) leaves the word the
// list was made for, so the list closes.
TEST_F(Suggest, JumpingToALineClosesTheList) {
  Source& s = open("   val");
  CodeEditor.setCurrent(&s);
  s.suggest(0);
  ASSERT_FALSE(s.sug_region.hidden);
  s.gotoLine(2, false);
  EXPECT_TRUE(s.sug_region.hidden) << "go to line";
  EXPECT_EQ(s.suggestions.count, 0);
  EXPECT_EQ(s.cursor.y, 2);

  s.cursor = VecI2(6, 9);
  s.suggest(0);
  ASSERT_FALSE(s.sug_region.hidden);
  CodeEditorClass::Position p;
  p.source = &s;
  p.line_id = s.line(3).id;
  CodeEditor.goTo(p);
  EXPECT_TRUE(s.sug_region.hidden) << "a place of the history";
  EXPECT_EQ(s.cursor, VecI2(0, 3));
  CodeEditor.setCurrent(nullptr);
}

// A member whose type is a class template given a value argument is offered, and its own
// members are typed through the bound parameter.
TEST_F(Suggest, MembersOfTemplateInstancesWithValueArguments) {
  src = make({
      "template <typename T, int N> struct Buf { T items[N]; int used = 0; T sum() const; };",
      "template <int N, typename T> struct Ring { T last; };",
      "class Box {",
      " public:",
      "  int area() const { return 1; }",
      "  Buf<int, 8> marks;",
      "  Ring<(4 > 2) + 1, float> spin;",
      "  int depth;",
      "};",
      "void run(Box& b) {",
      "  b.",
      "}",
  });
  src->in_project = true;
  src->reparse(0, -1);
  src->cursor = VecI2(4, 10);
  src->suggest(1);
  EXPECT_EQ(texts(), "area depth marks spin");
  src->line(10).setText(Str("  b.marks."));
  src->reparse(10, 1);
  src->cursor = VecI2(10, 10);
  src->suggest(1);
  for (const char* member : {"items", "sum", "used"})
    EXPECT_NE((" " + texts() + " ").find(std::string(" ") + member + " "), std::string::npos) << member;
  const Symbol* spin = CodeTest::Defined("Box/spin");
  ASSERT_TRUE(spin);
  ASSERT_EQ(spin->value.templates.count, 1);
  EXPECT_EQ(spin->value.templates[0].param(), CodeTest::Defined("Ring/T")) << "the value took the place of N";
}

}  // namespace
