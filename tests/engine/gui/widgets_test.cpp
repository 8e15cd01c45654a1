/*
 * Runs the widgets through the engine's global GUI object and checks what they leave behind:
 * button calls, parsed text codes, loaded panel styles and window layout, focus and movement.
 * Button functions are queued first and run when the GUI updates, so the tests count calls only
 * after an update or a whole frame. Input tests place the mouse or press a key, run a frame and
 * then read the widget, and fades are checked against the time passed to that frame. Style tests
 * build files byte by byte in a temporary folder and load them back.
 */
#include <string>
#include <vector>

#include "engine/core/file_system.h"
#include "gui_fixture.h"
#include "platform/os/key_codes.h"
#include "tests/support/temp_folder.h"

using namespace OE;

namespace {

// Shared by the button tests, so a test sets it to 0 before the calls it wants to count.
Int Count = 0;
void Count1(void*) { Count++; }

// A Str may hold a null pointer, which std::u16string must not be built from, so that case becomes
// an empty string.
std::u16string U(const Str& s) { return s.data ? std::u16string(s.data) : std::u16string(); }

}  // namespace

// ---------------------------------------------------------------- button

TEST_F(GuiTest, ToggleButtonQueuesOneCallPerChange) {
  Button b;
  b.create(u"t").setFunc(Count1);
  b.set(true, false);
  EXPECT_EQ(TheGui.queuedFuncCalls(), 0) << "push mode: set does nothing";
  EXPECT_FALSE(b.on);
  b.mode = BUTTON_TOGGLE;
  b.set(true, false);
  EXPECT_EQ(TheGui.queuedFuncCalls(), 1);
  // Setting the value it already has queues nothing. The next line does change it, but its second
  // argument keeps it quiet, so the queue still holds the one call from the first change.
  b.set(true, false);
  b.set(false, true);
  EXPECT_EQ(TheGui.queuedFuncCalls(), 1) << "unchanged and quiet: no call";
  EXPECT_FALSE(b.on);
  Count = 0;
  TheGui.update();
  EXPECT_EQ(Count, 1);
}

// Follows one counter through a held button, a push request, the Enter key and a disabled button;
// each expected count builds on the one before it, so steps cannot be reordered or removed alone.
TEST_F(GuiInputTest, HeldButtonCallsEveryFrameEnterAtOnceDisabledDropsThePush) {
  Button b;
  b.create(Rect(-0.5f, -0.1f, 0.5f, 0.1f), u"b").setFunc(Count1);
  TheGui.desktop->addChild(&b);
  b.mode = BUTTON_HELD;
  Count = 0;
  MoveTo(Vec2(0, 0));
  GuiFrame();
  // Three frames with the button down give three calls, and the two frames after the release add
  // none.
  Press(true, Vec2(0, 0));
  GuiFrame();
  GuiFrame();
  GuiFrame();
  EXPECT_EQ(Count, 3);
  Press(false, Vec2(0, 0));
  GuiFrame();
  GuiFrame();
  EXPECT_EQ(Count, 3);
  b.push();
  GuiFrame();
  EXPECT_EQ(Count, 4) << "one push request";

  // Enter on the focused push button: the call at once, the key eaten.
  b.mode = BUTTON_PUSH;
  b.activate();
  Key(OS::DIK_RETURN, true);
  // The frame is run in separate steps here so that the key state can be read after the GUI update
  // and before the frame ends.
  Frame(now += 1);
  TheGui.update();
  EXPECT_EQ(Count, 5);
  EXPECT_EQ(TheKeyboard.states[OS::DIK_RETURN] & (KEY_ON | KEY_PUSHED), 0);
  EndFrame();
  Key(OS::DIK_RETURN, false);
  GuiFrame();

  // The request is still waiting when the button is disabled. The frame run while disabled
  // discards it, so enabling the button again must not bring it back.
  b.push();
  b.setDisabled(true);
  GuiFrame();
  b.setDisabled(false);
  GuiFrame();
  EXPECT_EQ(Count, 5) << "the request is dropped, not kept";
}

// The highlight moves by 10 per second: 0.05 s gives 0.5, another 0.1 s would give 1.5 but stops
// at 1, and 0.03 s while disabled takes off 0.3.
TEST_F(GuiInputTest, ButtonLitFadesWithTheHover) {
  Button b;
  b.create(Rect(-0.5f, -0.1f, 0.5f, 0.1f), u"b");
  TheGui.desktop->addChild(&b);
  MoveTo(Vec2(0, 0));
  GuiFrame(0.05f);
  EXPECT_FLOAT_EQ(b.lit, 0.5f);
  GuiFrame(0.1f);
  EXPECT_FLOAT_EQ(b.lit, 1);
  b.setDisabled(true);
  GuiFrame(0.03f);
  EXPECT_NEAR(b.lit, 0.7f, 1e-6f) << "the highlight fades out while disabled";
}

// ---------------------------------------------------------------- text codes

TEST(TextCodes, ParseTable) {
  struct Rec {
    Int shadowMode, colorMode;
    Byte shadow;
    Color color;
    // Index in the plain text, with the codes removed, from which the code applies.
    Int at;
  };
  const Color white(255, 255, 255, 255), red(255, 0, 0, 255), green(0, 255, 0, 255);
  // In the expected modes, 1 means the code sets a value, 2 returns to the enclosing value, 3
  // means no value is open and the default holds, and 0 leaves an open value as it is. Short forms
  // double each digit, so shd=8 gives 0x88 = 136 and 1234 gives 17, 34, 51, 68. Two colour digits
  // are not a valid form and give white, an unknown tag stays in the text, and a tag cut off by
  // the end of the text still counts.
  struct {
    const char16_t* in;
    const char16_t* plain;
    std::vector<Rec> codes;
  } const cases[] = {
      {u"a[col=f00]b[/col]c", u"abc", {{3, 1, 255, red, 1}, {3, 3, 255, white, 2}}},
      {u"[col=ff0000]x[col=00ff00]y[/col]z[/col]", u"xyz",
       {{3, 1, 255, red, 0}, {3, 1, 255, green, 1}, {3, 2, 255, red, 2}, {3, 3, 255, white, 3}}},
      {u"[COLOR=00FF0080]g", u"g", {{3, 1, 255, Color(0, 255, 0, 128), 0}}},
      {u"[col=12]w", u"w", {{3, 1, 255, white, 0}}},
      {u"[col= 1234]w", u"w", {{3, 1, 255, Color(17, 34, 51, 68), 0}}},
      {u"[shd=8]s[shadow=]t[/sh]u[/shd]v", u"stuv",
       {{1, 3, 136, white, 0}, {1, 3, 255, white, 1}, {2, 3, 136, white, 2}, {3, 3, 255, white, 3}}},
      {u"[b]x", u"[b]x", {}},
      {u"x[col=ff0000", u"x", {{3, 1, 255, red, 1}}},
      {u"[shd=80][col=0f0]a[/col]", u"a", {{1, 3, 0x80, white, 0}, {0, 1, 0x80, green, 0}, {0, 3, 0x80, white, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(&c - cases));
    Str plain;
    _Memc<TextCode> codes;
    ParseTextCodes(Str(c.in), plain, codes);
    EXPECT_EQ(U(plain), c.plain);
    // Must stop the test on a mismatch, since the loop below uses the parsed count to index the
    // expected list.
    ASSERT_EQ(size_t(codes.count), c.codes.size());
    for (Int i = 0; i < codes.count; i++) {
      const Rec& e = c.codes[size_t(i)];
      EXPECT_EQ(codes[i].shadowMode, e.shadowMode) << i;
      EXPECT_EQ(codes[i].colorMode, e.colorMode) << i;
      EXPECT_EQ(codes[i].shadow, e.shadow) << i;
      EXPECT_EQ(codes[i].color.r, e.color.r) << i;
      EXPECT_EQ(codes[i].color.g, e.color.g) << i;
      EXPECT_EQ(codes[i].color.b, e.color.b) << i;
      EXPECT_EQ(codes[i].color.a, e.color.a) << i;
      EXPECT_EQ(codes[i].position - plain.data, e.at) << i;
    }
  }
}

// Only setCode parses: create keeps the brackets as ordinary text, and set replaces the text and
// drops the codes, which would otherwise point into text that is gone.
TEST_F(GuiTest, TextSetDropsCodesAndCreateNeverParses) {
  Text t;
  t.create(u"[col=f00]x");
  EXPECT_EQ(U(t.text), u"[col=f00]x");
  EXPECT_EQ(t.codeCount, 0);
  EXPECT_EQ(t.style, &TheGui.textStyles[GUI_TS_TEXT]);
  t.setCode(u"a[col=f00]b");
  ASSERT_EQ(t.codeCount, 1);
  EXPECT_EQ(t.codes[0].position, t.text.data + 1) << "points into the text's own buffer";
  t.set(u"plain");
  EXPECT_EQ(t.codeCount, 0);
  EXPECT_EQ(t.codes, nullptr);
}

// ---------------------------------------------------------------- panel styles

namespace {

// A GSTL file of a version with the given colour bytes for the background; the other fields
// zero and no images.
std::vector<Byte> Gstl(Byte version, Color bytes) {
  // Layout: five header bytes, a fixed block whose size depends on the version, then four zero
  // lengths. Version 3 gives 5 + 54 + 4 * 4 = 75 bytes, version 1 gives 5 + 32 + 4 * 5 = 57.
  std::vector<Byte> f = {'G', 'S', 'T', 'L', version};
  const size_t block = version >= 2 ? 54 : version == 1 ? 32 : 28;
  const size_t at = f.size();
  f.resize(at + block, 0);
  // The colour starts 2 bytes into the block from version 2 on, and 4 bytes into it before that.
  const size_t colorAt = at + (version >= 2 ? 2 : 4);
  f[colorAt] = bytes.r;
  f[colorAt + 1] = bytes.g;
  f[colorAt + 2] = bytes.b;
  f[colorAt + 3] = bytes.a;
  for (int i = 0; i < 4; i++) {
    const Byte len[4] = {0, 0, 0, 0};
    f.insert(f.end(), len, len + 4);
    if (version < 2) f.push_back(0);  // the terminator of the old form
  }
  return f;
}

// Returns the path even if the file could not be opened; a test then sees the load fail. An empty
// list still creates a file, of length zero.
std::string WriteTemp(const TempFolder& dir, const std::vector<Byte>& bytes, const char* name) {
  std::string path = dir / name;
  FILE* out = fopen(path.c_str(), "wb");
  if (out) {
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), out);
    fclose(out);
  }
  return path;
}

}  // namespace

// The same four bytes are stored each time. Version 3 reads them red first; older versions read
// blue first, so 0x10 ends up in blue and 0x30 in red.
TEST(GuiStyleFile, ColourOrderByVersion) {
  const TempFolder dir;
  struct {
    Byte version;
    Color want;
  } const cases[] = {
      {3, Color(0x10, 0x20, 0x30, 0xFF)},
      {2, Color(0x30, 0x20, 0x10, 0xFF)},
      {1, Color(0x30, 0x20, 0x10, 0xFF)},
      {0, Color(0x30, 0x20, 0x10, 0xFF)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.version));
    const std::string path = WriteTemp(dir, Gstl(c.version, Color(0x10, 0x20, 0x30, 0xFF)), "style.gstl");
    GuiStyle s;
    ASSERT_TRUE(s.load(Str(path.c_str())));
    EXPECT_EQ(s.color.r, c.want.r);
    EXPECT_EQ(s.color.g, c.want.g);
    EXPECT_EQ(s.color.b, c.want.b);
    EXPECT_EQ(s.color.a, c.want.a);
    EXPECT_EQ(s.image, nullptr);
  }
}

TEST(GuiStyleFile, VersionOneTakesTheBorderWidthAsDecorationHeights) {
  const TempFolder dir;
  std::vector<Byte> f = Gstl(1, Color(0, 0, 0, 0));
  const float width = 0.02f;
  // The width is a float 20 bytes into the block, at file offset 25, which is not aligned for a
  // float, so it is copied bytewise.
  std::memcpy(&f[5 + 20], &width, 4);
  f[5] = 77;  // alpha
  f[6] = 5;   // image mode, stored as 1
  const std::string path = WriteTemp(dir, f, "v1.gstl");
  GuiStyle s;
  ASSERT_TRUE(s.load(Str(path.c_str())));
  EXPECT_EQ(s.alpha, 77);
  EXPECT_EQ(s.imageMode, 1);
  EXPECT_FLOAT_EQ(s.borderWidth, width);
  EXPECT_FLOAT_EQ(s.cornerSize, width);
  EXPECT_FLOAT_EQ(s.topSize, width);
  EXPECT_EQ(s.blurColor.a, 0);
}

TEST(GuiStyleFile, DamagedFilesFailWithAnAllZeroStyle) {
  const TempFolder dir;
  std::vector<Byte> good = Gstl(3, Color(1, 2, 3, 4));
  std::vector<Byte> badMagic = good;
  badMagic[0] = 'X';
  std::vector<Byte> badVersion = good;
  badVersion[4] = 4;
  // In order: a wrong signature, a version one above the highest accepted here, a cut inside the
  // 54-byte block, a cut inside the signature, and an empty file.
  const std::vector<std::vector<Byte>> cases = {
      badMagic, badVersion, std::vector<Byte>(good.begin(), good.begin() + 30), std::vector<Byte>(good.begin(), good.begin() + 3), {}};
  Int i = 0;
  for (const auto& bytes : cases) {
    SCOPED_TRACE(i++);
    const std::string path = WriteTemp(dir, bytes, "bad.gstl");
    GuiStyle s;
    EXPECT_FALSE(s.load(Str(path.c_str())));
    EXPECT_EQ(s.alpha, 0);
    EXPECT_EQ(s.color.a, 0);
    EXPECT_EQ(s.borderColor.a, 0);
  }
  GuiStyle missing;
  EXPECT_FALSE(missing.load(u"no such style.gstl"));
}

TEST(GuiStyleRect, ExtendRectCoversShadowAndOutsideBorder) {
  GuiStyle s;
  const Rect r(0, 0, 1, 1);
  Rect e = s.extendRect(r);
  // Shadow moved by 0.1 x 0.035 right and down, grown by 0.035.
  EXPECT_FLOAT_EQ(e.max.x, 1 + 0.0035f + 0.035f);
  // Y points up, so moving the shadow down lowers both edges: the bottom goes to -0.0385 and the
  // top to 1.0315.
  EXPECT_FLOAT_EQ(e.min.y, -0.0035f - 0.035f);
  EXPECT_FLOAT_EQ(e.max.y, 1 - 0.0035f + 0.035f);
  // With alpha 0 the shadow no longer counts. A negative border width lies outside the rectangle,
  // so 0.01 is added on each side.
  s.alpha = 0;
  s.borderWidth = -0.01f;
  e = s.extendRect(r);
  EXPECT_FLOAT_EQ(e.min.x, -0.01f);
  s.borderColor.a = 0;
  e = s.extendRect(r);
  EXPECT_FLOAT_EQ(e.min.x, 0) << "no border, nothing outside";
}

// ---------------------------------------------------------------- window

TEST_F(GuiTest, TitleBarButtonsAreLaidOutFromTheRight) {
  Window w;
  w.create(Rect(0, 0, 1, 1), u"w");
  EXPECT_FLOAT_EQ(w.client.max.y, 1 - 0.055f);
  w.buttons[2].show();
  const Rect c = w.buttons[2].rect;
  // barHeight - 0.01 wide, 0.005 from the right edge.
  EXPECT_NEAR(c.min.x, 1 - 0.045f - 0.005f, 1e-6f);
  EXPECT_NEAR(c.max.x, 1 - 0.005f, 1e-6f);
  EXPECT_NEAR(c.min.y, 1 - 0.05f, 1e-6f);
  EXPECT_NEAR(c.max.y, 1 - 0.005f, 1e-6f);
  // Button 1 has not been shown and takes no room, so button 0 sits directly left of button 2 with
  // a single 0.005 gap.
  w.buttons[0].show();
  EXPECT_NEAR(w.buttons[0].rect.max.x, c.min.x - 0.005f, 1e-6f);
  w.setBarVisible(false);
  EXPECT_FLOAT_EQ(w.client.max.y, 1);
  // The close button hides the window (from the call queue).
  TheGui.desktop->addChild(&w);
  // The push only queues the call; the window is hidden during the update that follows.
  w.buttons[2].push();
  TheGui.update();
  EXPECT_TRUE(w.hidden);
}

TEST_F(GuiTest, HidingTheActiveWindowActivatesTheTopmostOtherWithoutFlag8) {
  Window a, b, c;
  for (Window* w : {&a, &b, &c}) {
    w->create(Rect(-0.5f, -0.5f, 0.5f, 0.5f), u"w");
    TheGui.desktop->addChild(w);
  }
  // After c is hidden, b is the topmost window left, but this flag makes the search pass over it
  // to a. Once a is hidden too, b is still not chosen and no window is active.
  b.flags |= WIN_DEACTIVATE_ON_LEAVE;
  c.activate();
  ASSERT_EQ(TheGui.activeWindow, &c);
  c.hide();
  EXPECT_EQ(TheGui.activeWindow, &a) << "b lacks nothing but has flag 8";
  a.hide();
  EXPECT_EQ(TheGui.activeWindow, nullptr);
}

TEST_F(GuiInputTest, FadingOutWindowCannotBeClickedAndComesBackOpaque) {
  Window w;
  w.create(Rect(-0.5f, -0.5f, 0.5f, 0.5f), u"w");
  TheGui.desktop->addChild(&w);
  w.fadeIn();
  EXPECT_EQ(TheGui.activeWindow, &w);
  w.fadeOut();
  // The window stops receiving the mouse as soon as the fade starts, before any frame has lowered
  // its alpha.
  EXPECT_EQ(TheGui.desktopAt(Vec2(0, 0)), TheGui.desktop);
  GuiFrame(0.1f);
  EXPECT_NEAR(w.alpha, 0.5f, 1e-6f);
  EXPECT_FALSE(w.hidden);
  // Alpha falls by 5 per second, so this step passes 0 and the window hides. Alpha goes back to 1
  // at that point, otherwise a later show would bring up an invisible window.
  GuiFrame(0.15f);
  EXPECT_TRUE(w.hidden);
  EXPECT_EQ(w.alpha, 1);
  w.show();
  EXPECT_EQ(TheGui.desktopAt(Vec2(0, 0)), &w);
}

TEST_F(GuiInputTest, WheelScalesAResizableWindowAboutItsTopLeftCorner) {
  Window w;
  w.create(Rect(-0.5f, -0.5f, 0.5f, 0.5f), u"w");
  w.flags |= WIN_RESIZABLE;
  TheGui.desktop->addChild(&w);
  MoveTo(Vec2(0, 0));
  GuiFrame();
  // One notch up takes the width from 1 to 1.3 and one notch down takes it back. The left and top
  // edges stay fixed.
  ASSERT_TRUE(OS::InjectMouseWheel(1, Px(0), Py(0)));
  GuiFrame();
  EXPECT_NEAR(w.rect.max.x - w.rect.min.x, 1.3f, 1e-5f);
  EXPECT_FLOAT_EQ(w.rect.min.x, -0.5f);
  EXPECT_FLOAT_EQ(w.rect.max.y, 0.5f);
  ASSERT_TRUE(OS::InjectMouseWheel(-1, Px(0), Py(0)));
  GuiFrame();
  EXPECT_NEAR(w.rect.max.x - w.rect.min.x, 1, 1e-5f);
}

TEST_F(GuiInputTest, DraggingAMovableWindowMovesItWithTheMouse) {
  Window w;
  w.create(Rect(-0.5f, -0.5f, 0.5f, 0.5f), u"w");
  TheGui.desktop->addChild(&w);
  // The title bar is 0.055 high, so it spans y 0.445 to 0.5 and this point lies on it.
  MoveTo(Vec2(0, 0.47f));
  GuiFrame();
  Press(true, Vec2(0, 0.47f));
  GuiFrame();
  const Vec2 before = w.absPos(), mouse = TheMouse.pos;
  MoveTo(Vec2(0.3f, 0.2f));
  GuiFrame();
  EXPECT_NEAR(w.rect.min.x - (-0.5f), TheMouse.pos.x - mouse.x, 1e-5f);
  EXPECT_NE(w.absPos().x, before.x);
  Press(false, Vec2(0.3f, 0.2f));
  GuiFrame();

  // A push that comes in the same frame as a move onto the title does not drag by that move.
  const Rect at = w.rect;
  // The window now spans about -0.2 to 0.8 in x and -0.77 to 0.23 in y. The mouse goes from just
  // below it to the title at about (0.1, 0.2), a step of (-0.7, 1) that would show clearly if it
  // were taken as a drag.
  const Vec2 title(at.min.x + 0.3f, at.max.y - 0.03f);
  MoveTo(Vec2(0.8f, -0.8f));
  GuiFrame();
  MoveTo(title);
  Press(true, title);
  GuiFrame();
  EXPECT_NEAR(w.rect.min.x, at.min.x, 1e-5f);
  EXPECT_NEAR(w.rect.max.y, at.max.y, 1e-5f);
  EXPECT_EQ(TheGui.mouseFocus, &w);
  MoveTo(title + Vec2(0.1f, -0.1f));
  GuiFrame();
  EXPECT_NEAR(w.rect.min.x - at.min.x, TheMouse.pos.x - title.x, 2e-3f) << "then it follows";
  Press(false, title + Vec2(0.1f, -0.1f));
  GuiFrame();
}
