// The text line: set and its call, the length limit, selections, the password mask, keys,
// and the mouse (nearest boundary, double click, drag selection and drag scrolling).

#include <memory>
#include <string>

#include "engine/core/clipboard.h"
#include "engine/graphics/font.h"
#include "engine/gui/text_line.h"
#include "gui_fixture.h"
#include "tests/engine/graphics/font_fixture.h"

using namespace OE;

namespace {

Int Calls = 0;
void Called(void*) { Calls++; }

std::u16string U(const Str& s) { return s.data ? std::u16string(s.data) : std::u16string(); }

// The manager on the input layer with a measurable font in the text line's style: letters a
// to z of advance 10 and a space of 8 in a 32-pixel font.
class TextLineInput : public GuiInputTest {
 protected:
  void SetUp() override {
    std::vector<fonts::Glyph> glyphs;
    for (Char c = u'a'; c <= u'z'; c++) glyphs.push_back(fonts::MakeGlyph(c, 10, fonts::BAND_EMPTY, fonts::BAND_EMPTY));
    glyphs.push_back(fonts::MakeGlyph(u' ', 8, fonts::BAND_EMPTY, fonts::BAND_EMPTY));
    glyphs.push_back(fonts::MakeGlyph(u'*', 10, fonts::BAND_EMPTY, fonts::BAND_EMPTY));
    font = std::make_unique<Font>();
    ASSERT_TRUE(fonts::LoadFont(*font, fonts::Font32(glyphs)));
    SetDefaultTextStyle();
    GuiInputTest::SetUp();
    TheGui.textStyles[GUI_TS_TEXTLINE].font = font.get();
    Calls = 0;
  }
  void TearDown() override {
    GuiInputTest::TearDown();
    DefaultTextStyle = TextStyle(nullptr);
    font.reset();
  }

  // The screen x of the boundary before character i (plus a fraction of the next one).
  float At(const TextLine& t, Int i, float within = 0) const {
    const TextStyle s = TextLine::Style(t.rect);
    const Rect a = TextLine::TextArea(t.rect);
    const float x = a.min.x + t.scroll + 0.0025f + s.textWidth(t.shownText().data, i);
    return x + within * (s.textWidth(t.shownText().data + i, 1));
  }
  // A frame of game time step (real time twice that).
  void Step(float gameDelta) {
    Frame(now += 0.05f);
    Clock.delta = 2 * gameDelta;
    Clock.gameDelta = gameDelta;
    TheGui.update();
    EndFrame();
  }
  // Presses are stamped with the time of the frame before them: a second apart, they are no
  // double click.
  void Apart() {
    now += 1;
    Step(0);
  }
  void PressAt(bool down, const Vec2& p) {
    MoveTo(p);
    Press(down, p);
  }
  void Click(const Vec2& p) {
    PressAt(true, p);
    Step(0);
    PressAt(false, p);
    Step(0);
  }

  std::unique_ptr<Font> font;
};

}  // namespace

TEST_F(GuiTest, TextLineSetQueuesOnlyRealChangesAndCutsToTheLimit) {
  TextLine t;
  t.create(u"abc").setFunc(Called);
  EXPECT_EQ(t.type, GO_TEXTLINE);
  t.set(u"abc");
  EXPECT_EQ(TheGui.queuedFuncCalls(), 0) << "the same text";
  t.edit.cursor = 3;
  t.edit.selStart = 1;
  t.scroll = -0.2f;
  t.set(u"Ab");
  EXPECT_EQ(TheGui.queuedFuncCalls(), 1);
  EXPECT_EQ(t.edit.cursor, 2) << "limited to the new length";
  EXPECT_EQ(t.edit.selStart, -1);
  EXPECT_EQ(t.scroll, 0);
  t.set(u"xyz", true);
  EXPECT_EQ(TheGui.queuedFuncCalls(), 1) << "quiet";

  // The limit: set cuts; maxLength cuts and limits cursor and selection without a call.
  t.set(u"abcd", true);
  t.edit.cursor = 4;
  t.edit.selStart = 1;
  t.maxLength(2);
  EXPECT_EQ(U(t.text), u"ab");
  EXPECT_EQ(t.edit.cursor, 2);
  EXPECT_EQ(t.edit.selStart, 1);
  EXPECT_EQ(TheGui.queuedFuncCalls(), 1);
  t.set(u"xyz", true);
  EXPECT_EQ(U(t.text), u"xy");
  t.maxLength(-7);
  EXPECT_EQ(t.maxLen, -1);
}

TEST_F(GuiTest, TextLineSelectionsAndPasswordMask) {
  const struct {
    const char16_t* text;
    Int selStart, cursor;
  } files[] = {{u"image.gfx", 0, 5}, {u".gfx", 0, 4}, {u"a.b.c", 0, 1}, {u"noext", 0, 5}, {u"", -1, 0}};
  for (const auto& c : files) {
    TextLine t;
    t.create(c.text);
    t.selectFileName();
    EXPECT_EQ(t.edit.selStart, c.selStart) << U(t.text).size();
    EXPECT_EQ(t.edit.cursor, c.cursor);
  }
  TextLine t;
  t.create(u"abc");
  t.selectAll();
  EXPECT_EQ(t.edit.selStart, 0);
  EXPECT_EQ(t.edit.cursor, 3);
  t.edit.protect = true;
  EXPECT_EQ(U(t.shownText()), u"***");
  t.set(u"a");
  EXPECT_EQ(U(t.shownText()), u"*") << "as long as the text";
  t.edit.protect = false;
  EXPECT_EQ(U(t.shownText()), u"a");
}

TEST_F(TextLineInput, TypingPastTheLimitKeepsItAndStillCalls) {
  TextLine t;
  t.create(Rect(-0.5f, -0.05f, 0.5f, 0.05f), u"abc").setFunc(Called);
  TheGui.desktop->addChild(&t);
  t.maxLength(3);
  t.activate();
  ASSERT_EQ(TheGui.kbFocus, &t);
  t.setCursor(3);
  ASSERT_TRUE(OS::InjectText("d"));
  Step(0);
  EXPECT_EQ(U(t.text), u"abc");
  EXPECT_EQ(t.edit.cursor, 3);
  EXPECT_EQ(Calls, 1) << "the edit changed the text";

  // A password line copies and cuts nothing.
  ASSERT_TRUE(SetClipboardText(u"keep"));
  t.edit.protect = true;
  Hold({OS::DIK_LCONTROL});
  for (Int k : {OS::DIK_C, OS::DIK_X}) {
    Key(k, true);
    Step(0);
    Key(k, false);
    Step(0);
  }
  Release({OS::DIK_LCONTROL});
  EXPECT_EQ(U(t.text), u"abc");
  EXPECT_EQ(U(GetClipboardText()), u"keep");
  ASSERT_TRUE(SetClipboardText(Str()));
}

TEST_F(TextLineInput, MousePlacesSelectsWordsDragsAndScrolls) {
  TextLine t;
  t.create(Rect(-0.5f, -0.05f, 0.5f, 0.05f), u"hello world").setFunc(Called);
  TheGui.desktop->addChild(&t);
  const float y = 0;
  MoveTo(Vec2(At(t, 2, 0.3f), y));
  Step(0);
  ASSERT_EQ(TheGui.underMouse, &t);

  // A press goes to the nearest boundary.
  Click(Vec2(At(t, 2, 0.3f), y));
  EXPECT_EQ(t.edit.cursor, 2);
  EXPECT_EQ(t.edit.selStart, -1);
  Apart();
  Click(Vec2(At(t, 2, 0.9f), y));
  EXPECT_EQ(t.edit.cursor, 3);

  // A double click selects the run of one character type under the pointer.
  const struct {
    Int index;
    Int selStart, cursor;
  } words[] = {{6, 6, 11}, {5, 5, 6}, {1, 0, 5}};
  for (const auto& w : words) {
    Apart();
    const Vec2 p(At(t, w.index, 0.5f), y);
    Click(p);
    PressAt(true, p);
    Step(0);
    EXPECT_EQ(t.edit.selStart, w.selStart) << w.index;
    EXPECT_EQ(t.edit.cursor, w.cursor) << w.index;
    // Held on, the double click's selection stays.
    MoveTo(Vec2(At(t, 0), y));
    Step(0);
    EXPECT_EQ(t.edit.selStart, w.selStart);
    PressAt(false, Vec2(At(t, 0), y));
    Step(0);
  }
  Apart();

  // Drag selection from 1 to 4.
  PressAt(true, Vec2(At(t, 1), y));
  Step(0);
  MoveTo(Vec2(At(t, 4), y));
  Step(0);
  EXPECT_EQ(t.edit.selStart, 1);
  EXPECT_EQ(t.edit.cursor, 4);
  EXPECT_EQ(Calls, 0) << "the mouse never calls";

  // Past the right edge the text scrolls 2 units per second of game time.
  t.set(u"abcdefghijklmnopqrstuvwxyz", true);
  t.setRect(Rect(-0.5f, -0.05f, 0.1f, 0.05f));
  MoveTo(Vec2(0.6f, y));
  Step(0.05f);
  EXPECT_EQ(t.edit.cursor, 26);
  EXPECT_NEAR(t.scroll, -0.1f, 1e-6f);
  Step(0.05f);
  EXPECT_NEAR(t.scroll, -0.2f, 1e-6f);
  PressAt(false, Vec2(0.6f, y));
  Step(0.05f);
  EXPECT_NEAR(t.scroll, -0.2f, 1e-6f) << "released: no more scrolling";
}

TEST_F(TextLineInput, CursorScrollsToTheMiddle) {
  TextLine t;
  t.create(Rect(-0.5f, -0.05f, 0.1f, 0.05f), u"abcdefghijklmnopqrstuvwxyz");
  const float W = 0.6f;
  const TextStyle s = TextLine::Style(t.rect);
  t.setCursor(26);
  EXPECT_NEAR(s.textWidth(t.text.data, 26) + t.scroll, W / 2, 1e-5f);
  t.setCursor(10);
  const float w10 = s.textWidth(t.text.data, 10) + t.scroll;
  EXPECT_GE(w10, 0) << "inside: nothing moves";
  t.setCursor(0);
  EXPECT_EQ(t.scroll, 0) << "never beyond 0";
  t.setCursor(99);
  EXPECT_EQ(t.edit.cursor, 26);
}
