// A source drawn on the offscreen device: the bracket pair with its span, brackets of comments
// apart from code, the fading flash, the two cursors, the call tip of an overloaded call with
// its best lines in black, wrapping and moving left at the edge, the information box of a
// function list, the popup's selected row drawn while the source keeps the keyboard, and a
// popup that outlives the symbols of another source's parse.

#include <algorithm>
#include <string>
#include <vector>

#include "editor/code/code_editor.h"
#include "editor/code/code_style.h"
#include "engine/app/app.h"
#include "engine/app/keyboard.h"
#include "platform/os/key_codes.h"
#include "tests/editor/code/code_fixture.h"
#include "tests/editor/suite/editor_shot_fixture.h"
#include "tests/support/text_layout.h"

using namespace OE;
using namespace OE::Edit;

namespace {

class SourceDraw : public EditorShotTest {
 protected:
  bool prepareEditor() override { return ::EditorShot::PrepareCode(); }
  void SetUp() override {
    EditorShotTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(CodeEditor.cur);
    src = CodeEditor.cur;
    GuiObj::setKeyboardFocus(src);
    TheApp.isActive = true;
    TheKeyboard.caretHidden = false;
    Overwrite = false;
  }
  void TearDown() override {
    Overwrite = false;
    TheApp.isActive = false;
    EditorShotTest::TearDown();
  }
  // The current source holding these lines, parsed, the cursor at `at`.
  void text(const std::vector<std::string>& lines, VecI2 at) {
    src->closeSuggestions();
    while (src->lineCount()) src->removeLine(0);
    for (const std::string& l : lines) src->addLine(Str(l.c_str()));
    src->reparse(0, -1);
    src->sel = VecI2(-1, -1);
    src->flash_line = -1;
    src->cursor = at;
  }
  // The screen rectangle of a character cell, shrunk by a pixel on each side.
  Rect cell(Int col, Int row) const {
    const Vec2 o = src->childOrigin();
    const float w = CellWidth(), h = LineHeight(), px = D.pixelToScreenSize(VecI2(1, 1)).x;
    return Rect(o.x + col * w + px, o.y - (row + 1) * h + px, o.x + (col + 1) * w - px, o.y - row * h - px);
  }
  // Pixels in r passing the test.
  template <class Test>
  static int Count(const TestSupport::Picture& p, const Rect& r, Test test) {
    int n = 0;
    const int x0 = int((r.min.x + D.w) / (2 * D.w) * float(p.w) + 0.5f);
    const int x1 = int((r.max.x + D.w) / (2 * D.w) * float(p.w) + 0.5f);
    const int y0 = int((D.h - r.max.y) / (2 * D.h) * float(p.h) + 0.5f);
    const int y1 = int((D.h - r.min.y) / (2 * D.h) * float(p.h) + 0.5f);
    for (int y = std::max(y0, 0); y < std::min(y1, int(p.h)); y++)
      for (int x = std::max(x0, 0); x < std::min(x1, int(p.w)); x++) n += test(p.at(x, y));
    return n;
  }
  // The bracket tint over white: light and blue.
  static int Tinted(const TestSupport::Picture& p, const Rect& r) {
    return Count(p, r, [](const uint8_t* c) { return c[0] > 150 && c[2] > c[0] + 6; });
  }
  static int Dark(const TestSupport::Picture& p, const Rect& r) {
    return Count(p, r, [](const uint8_t* c) { return c[0] < 60 && c[1] < 60 && c[2] < 60; });
  }
  // The info style's lines of the last frame.
  static std::vector<TestSupport::DrawnText> BoxLines(const TestSupport::TextRecorder& rec) {
    std::vector<TestSupport::DrawnText> out;
    for (const auto& t : rec.texts())
      if (t.style == &InfoStyle) out.push_back(t);
    return out;
  }
  Source* src = nullptr;
};

TEST_F(SourceDraw, BracketPairsTintTheirSpanAndKeepTheirClass) {
  text({"   f(a, b);", "   g(a;"}, VecI2(10, 0));  // after ")"
  TestSupport::Picture p = Shoot();
  EXPECT_GT(Tinted(p, cell(4, 0)), 10) << "(";
  EXPECT_GT(Tinted(p, cell(9, 0)), 10) << ")";
  EXPECT_GT(Tinted(p, cell(6, 0)), 10) << "the span";
  EXPECT_EQ(Tinted(p, cell(2, 0)), 0) << "before the pair";
  EXPECT_EQ(Tinted(p, cell(10, 0)), 0) << "after the pair";
  // An unmatched bracket tints its own cell only.
  src->cursor = VecI2(4, 1);
  p = Shoot();
  EXPECT_GT(Tinted(p, cell(4, 1)), 10);
  EXPECT_EQ(Tinted(p, cell(5, 1)), 0);
  EXPECT_EQ(Tinted(p, cell(4, 0)), 0);
  // A brace in a comment pairs with a comment's brace, past the code braces between.
  text({"// { x", "{ }", "// } y"}, VecI2(3, 0));
  p = Shoot();
  EXPECT_GT(Tinted(p, cell(3, 2)), 10);
  EXPECT_EQ(Tinted(p, cell(5, 2)), 0) << "the span ends at the comment's brace";
  // No highlight away from brackets.
  src->cursor = VecI2(6, 2);
  p = Shoot();
  EXPECT_EQ(Tinted(p, cell(3, 2)), 0);
}

TEST_F(SourceDraw, FlashFadesAndCursorsFollowModeFocusAndActivity) {
  text({"int a;", "int b;", ""}, VecI2(0, 2));
  const Rect band = cell(20, 1);
  auto red = [&](const TestSupport::Picture& p) {
    int sum = 0, n = 0;
    Count(p, band, [&](const uint8_t* c) {
      sum += c[0];
      n++;
      return 0;
    });
    return n ? sum / n : -1;
  };
  src->flash_line = 1;
  int last = -1;
  for (float t : {1.0f, 0.5f, 0.0f}) {
    src->flash_time = t;
    const int r = red(Shoot());
    EXPECT_NEAR(r, int(255 - 255 * 0.5f * t), 12) << t;
    EXPECT_GT(r, last) << "fading";
    last = r;
  }
  // The bar cursor, the block in overwrite mode, none while the application is inactive or
  // another widget has the keyboard.
  src->flash_line = -1;
  src->cursor = VecI2(10, 2);
  const Rect at = cell(10, 2);
  const int bar = Dark(Shoot(), at);
  EXPECT_GT(bar, 0);
  Overwrite = true;
  const int block = Dark(Shoot(), at);
  EXPECT_GT(block, 3 * bar);
  Overwrite = false;
  TheApp.isActive = false;
  EXPECT_EQ(Dark(Shoot(), at), 0);
  TheApp.isActive = true;
  GuiObj::setKeyboardFocus(nullptr);
  EXPECT_EQ(Dark(Shoot(), at), 0);
}

TEST_F(SourceDraw, CallTipShowsDistinctOverloadsBestInBlack) {
  text({"void f(int a);", "void f(int a) { }", "void f(float a, int b);", "void f(int a, char* b);",
        "void g() { f(1, 2); }"},
       VecI2(16, 4));  // before "2"
  Int fi;
  const std::string tip = CodeTest::Narrow(src->callTip(fi));
  ASSERT_GE(fi, 0);
  EXPECT_EQ(std::count(tip.begin(), tip.end(), '\n'), 2) << tip;
  EXPECT_EQ(tip.substr(0, 10), "[col=000F]") << tip;
  EXPECT_NE(tip.find("f(float a, [color=F00]int b[/color])"), std::string::npos) << tip;
  TestSupport::TextRecorder rec;
  const TestSupport::Picture p = Shoot();
  const auto lines = BoxLines(rec);
  ASSERT_EQ(lines.size(), 3u);
  // Below the row of f, 24 pixels down; the best in black, the others grey.
  const float row_top = src->childOrigin().y - 4 * LineHeight();
  EXPECT_NEAR(lines[0].rect.max.y, row_top - D.pixelToScreenSize(VecI2(24, 24)).y, 0.02f);
  const int black = Dark(p, lines[0].rect);
  EXPECT_GT(black, 100);
  for (size_t i = 1; i < lines.size(); i++) {
    EXPECT_LT(Dark(p, lines[i].rect), black / 3) << i;
    EXPECT_GT(Count(p, lines[i].rect, [](const uint8_t* c) { return c[0] > 80 && c[0] < 190; }), 20) << i;
  }
  // No tip outside the parentheses.
  src->cursor = VecI2(20, 4);
  EXPECT_EQ(src->callTip(fi).length, 0);
}

TEST_F(SourceDraw, WideCallTipsWrapAndMoveLeftAtTheEdge) {
  std::string params;
  for (int i = 0; i < 12; i++) params += (i ? ", int parameter" : "int parameter") + std::to_string(i);
  text({"void wide(" + params + ");", "void h() {", "   wide(1);", "}"}, VecI2(8, 2));
  TestSupport::TextRecorder rec;
  Shoot();
  auto lines = BoxLines(rec);
  const Rect client = src->content + Vec2(0, 0);
  ASSERT_GE(lines.size(), 2u) << "wrapped";
  for (const auto& l : lines) EXPECT_LE(l.rect.max.x - l.rect.min.x, 0.9f * (client.max.x - client.min.x) + 1e-3f);
  // Near the right edge the box ends 24 pixels inside the client area.
  text({"void slim(int a);", "void h() {", std::string(50, ' ') + "slim(1);", "}"}, VecI2(55, 2));
  rec.clear();
  Shoot();
  lines = BoxLines(rec);
  ASSERT_EQ(lines.size(), 1u);
  const float col = src->childOrigin().x + 50 * CellWidth();
  EXPECT_LT(lines[0].rect.min.x, col) << "moved left";
  EXPECT_NEAR(lines[0].rect.max.x, src->content.max.x - D.pixelToScreenSize(VecI2(24, 24)).x, 0.02f);
}

// The tip never covers the row being typed: with the call's arguments on the next row it goes
// below the cursor's row. Escape closes it until the cursor moves.
TEST_F(SourceDraw, CallTipStaysOffTheTypedRowAndEscapeClosesIt) {
  text({"void f(int a, int b);", "void g() {", "   f(1,", "     2);", "}"}, VecI2(5, 3));  // before "2"
  TestSupport::TextRecorder rec;
  Shoot();
  auto lines = BoxLines(rec);
  ASSERT_EQ(lines.size(), 1u);
  const float cursor_row_bottom = src->childOrigin().y - 4 * LineHeight();
  EXPECT_LE(lines[0].rect.max.y, cursor_row_bottom + 1e-4f);
  TheKeyboard.key = OS::VK_ESCAPE;
  src->update(GuiCtx());
  TheKeyboard.key = 0;
  rec.clear();
  Shoot();
  EXPECT_TRUE(BoxLines(rec).empty()) << "closed by Escape";
  src->cursor = VecI2(6, 3);
  rec.clear();
  Shoot();
  EXPECT_EQ(BoxLines(rec).size(), 1u) << "back once the cursor moved";
}

// The popup is drawn over the rows it covers (it stays the last child of the source): its
// area shows the same with rows of text under it as with empty rows.
TEST_F(SourceDraw, PopupHidesTheRowsUnderIt) {
  auto popupDark = [&](const std::string& filler, int& dark) {
    std::vector<std::string> lines = {"int qzvA, qzvB;", "void k() {", "   qzv"};
    for (int i = 0; i < 14; i++) lines.push_back(filler);
    lines.push_back("}");
    text(lines, VecI2(6, 2));
    src->suggest(0);
    ASSERT_FALSE(src->sug_region.hidden);
    ASSERT_EQ(src->children[src->children.count() - 1], &src->sug_region);
    const Rect popup = src->sug_region.rect + src->childOrigin();
    dark = Dark(Shoot(), popup);
  };
  int over_text = 0, over_nothing = 0;
  popupDark("   " + std::string(70, 'W') + ";", over_text);
  popupDark("", over_nothing);
  ASSERT_GT(over_nothing, 100) << "the list's own text";
  EXPECT_NEAR(over_text, over_nothing, over_nothing / 20) << "the rows under the popup show through";
}

TEST_F(SourceDraw, InformationBoxDescribesTheSelectedSuggestion) {
  text({"void over(int a); // the int one", "void over(float a);", "void once(int a);", "void once(int a) { }",
        "void k() {", "   ov", "}"},
       VecI2(5, 5));
  src->suggest(0);
  ASSERT_TRUE(src->suggestionSelected());
  ASSERT_EQ(CodeTest::Narrow(src->suggestions[0].text), "over");
  const std::string info = CodeTest::Narrow(src->infoBoxText(src->suggestions[0].symbol()));
  EXPECT_NE(info.find("Type:\n   Function List"), std::string::npos) << info;
  EXPECT_EQ(info.find("Definition:"), std::string::npos);
  EXPECT_NE(info.find("Functions:\n   void over(int a) [color=080]// the int one[/color]\n   void over(float a)"),
            std::string::npos)
      << info;
  // One overload left after the declaration and its definition merge: a single function.
  SymbolPtr once;
  once.find(Str("once"));
  ASSERT_TRUE(once);
  const std::string one = CodeTest::Narrow(src->infoBoxText(once()));
  EXPECT_NE(one.find("Type:\n   Function\n\nDefinition:\n   void once(int a)"), std::string::npos) << one;
  EXPECT_NE(one.find("Full name:\n   once"), std::string::npos) << one;
  // Drawn right of the popup, its top at the popup's top.
  TestSupport::TextRecorder rec;
  Shoot();
  const auto lines = BoxLines(rec);
  ASSERT_GE(lines.size(), 6u);
  const Rect popup = src->sug_region.rect + src->childOrigin();
  EXPECT_NEAR(lines[0].rect.min.x, popup.max.x + D.pixelToScreenSize(VecI2(24, 24)).x, 0.01f);
  EXPECT_NEAR(lines[0].rect.max.y, popup.max.y, 0.02f);
}

TEST_F(SourceDraw, PopupHighlightsTheSelectedRowWithoutTheKeyboard) {
  text({"int qzvA, qzvB, qzvC;", "void k() {", "   qzv", "}"}, VecI2(6, 2));
  src->suggest(0);
  ASSERT_GE(src->suggestions.count, 3);
  ASSERT_EQ(CodeTest::Narrow(src->suggestions[2].text).substr(0, 3), "qzv");
  ASSERT_EQ(TheGui.kbFocus, src) << "the source keeps the keyboard";
  const Rect popup = src->sug_region.rect + src->childOrigin();
  const float h = LineHeight(), px = D.pixelToScreenSize(VecI2(1, 1)).x;
  // A stretch of a row clear of its text and of the scroll bar.
  const float width = popup.max.x - popup.min.x;
  auto row = [&](Int r) {
    return Rect(popup.min.x + 0.55f * width, popup.max.y - (r + 1) * h + px, popup.min.x + 0.75f * width,
                popup.max.y - r * h - px);
  };
  auto blue = [](const TestSupport::Picture& p, const Rect& r) {
    return Count(p, r, [](const uint8_t* c) { return c[2] > c[0] + 20; });
  };
  for (Int selected : {0, 2}) {
    src->setListCursor(selected);
    const TestSupport::Picture p = Shoot();
    for (Int r = 0; r < 3; r++) {
      if (r == selected)
        EXPECT_GT(blue(p, row(r)), 20) << "the selected row " << r;
      else
        EXPECT_EQ(blue(p, row(r)), 0) << "row " << r << " with row " << selected << " selected";
    }
  }
}

TEST_F(SourceDraw, PopupKeepsASymbolThatAnotherParseFreed) {
  // Source B declares the symbol; the popup of source A lists it.
  Source& b = *static_cast<Source*>(CodeEditor.sources.addNew());
  b.in_project = true;
  b.addLine(Str("int onlyInB; // from B"));
  b.reparse(0, -1);
  text({"void k() {", "   onlyIn", "}"}, VecI2(9, 1));
  src->suggest(0);
  ASSERT_TRUE(src->suggestionSelected());
  ASSERT_EQ(CodeTest::Narrow(src->suggestions[0].text), "onlyInB");
  Symbol* s = src->suggestions[0].symbol();
  // B loses the declaration and everything is parsed again: only the record keeps the symbol.
  b.line(0).setText(Str("int other;"));
  CodeEditor.parseAll();
  ASSERT_FALSE(src->sug_region.hidden);
  EXPECT_EQ(src->suggestions[0].symbol(), s);
  EXPECT_EQ(s->definitions, 0) << "shown reset until the list is rebuilt";
  TestSupport::TextRecorder rec;
  Shoot();
  EXPECT_GE(BoxLines(rec).size(), 2u) << "the information box still draws";
  src->suggest(0);
  for (Int i = 0; i < src->suggestions.count; i++) EXPECT_NE(CodeTest::Narrow(src->suggestions[i].text), "onlyInB");
  CodeEditor.closeSource(b);
}

}  // namespace
