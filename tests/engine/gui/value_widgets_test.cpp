// Check box, progress bar and slider; the custom, image and viewport objects.

#include "engine/gui/gui_objects.h"
#include "engine/gui/value_widgets.h"
#include "engine/render/renderer.h"
#include "gui_fixture.h"

using namespace OE;

namespace {

// Shared by the tests here, so a test that reads it sets it to 0 after its own setup. Tests that
// run no frames check queuedFuncCalls instead.
Int Calls = 0;
void Called(void*) { Calls++; }

std::u16string U(const Str& s) { return s.data ? std::u16string(s.data) : std::u16string(); }

GuiCtx Screen() {
  GuiCtx c;
  c.clip = c.client = Rect(-D.w, -D.h, D.w, D.h);
  return c;
}

}  // namespace

TEST_F(GuiTest, CheckBoxSetClearsTheMixedLook) {
  CheckBox c;
  c.create(true).setFunc(Called);
  EXPECT_EQ(c.type, GO_CHECKBOX);
  EXPECT_FLOAT_EQ(c.rect.max.x, 0.04f);
  c.set(true);
  EXPECT_EQ(TheGui.queuedFuncCalls(), 0) << "unchanged";
  // The box is already on, and the same set(true) queued nothing above. The mixed look alone makes
  // this one count as a change and queue a call.
  c.setMulti();
  c.set(true);
  EXPECT_FALSE(c.mixed) << "set to its state still clears the mixed look";
  EXPECT_EQ(TheGui.queuedFuncCalls(), 1);
  c.set(false, true);
  EXPECT_FALSE(c.on);
  EXPECT_EQ(TheGui.queuedFuncCalls(), 1) << "quiet";
}

TEST_F(GuiInputTest, CheckBoxTogglesOnThePressAndBySpace) {
  CheckBox c;
  c.create(false).setFunc(Called);
  c.setRect(Rect(-0.1f, -0.1f, 0.1f, 0.1f));
  c.setMulti();
  TheGui.desktop->addChild(&c);
  Calls = 0;
  MoveTo(Vec2(0, 0));
  GuiFrame();
  Press(true, Vec2(0, 0));
  GuiFrame();
  EXPECT_TRUE(c.on) << "on the press";
  EXPECT_FALSE(c.mixed);
  EXPECT_EQ(Calls, 1);
  // Two more frames with the button still down, so a toggle repeated while holding would show up
  // in both on and Calls.
  GuiFrame();
  GuiFrame();
  Press(false, Vec2(0, 0));
  GuiFrame();
  EXPECT_TRUE(c.on) << "neither holding nor the release toggles";
  EXPECT_EQ(Calls, 1);

  c.kbFocus = 1;
  c.activate();
  ASSERT_EQ(TheGui.kbFocus, &c);
  ASSERT_TRUE(OS::InjectText(" "));
  GuiFrame();
  EXPECT_FALSE(c.on);
  EXPECT_EQ(Calls, 2);

  c.setDisabled(true);
  // The pointer still rests on the box. This is the only frame here given a step: 0.05 takes lit
  // to 0.5 while on stays false.
  Press(true, Vec2(0, 0));
  GuiFrame(0.05f);
  EXPECT_FALSE(c.on) << "disabled";
  EXPECT_FLOAT_EQ(c.lit, 0.5f) << "the highlight follows the mouse even disabled";
  Press(false, Vec2(0, 0));
  GuiFrame();
}

TEST_F(GuiTest, ProgressValuesAndTexts) {
  Progress p;
  p.create(PROGRESS_PERCENT);
  EXPECT_EQ(p.type, GO_PROGRESS);
  // The quotient is limited to 0..1: 5 of 4 gives 1 and -1 of 4 gives 0. A total of zero or less
  // gives 0.
  const struct {
    Int done, total;
    float value;
  } sets[] = {{3, 0, 0}, {5, 4, 1}, {1, 4, 0.25f}, {-1, 4, 0}, {3, -2, 0}};
  for (const auto& s : sets) {
    // Start from a nonzero value, so an expected 0 has to be written by the next call and cannot
    // be left over.
    p.set(0.5f);
    p.set(s.done, s.total);
    EXPECT_FLOAT_EQ(p.value, s.value) << s.done << "/" << s.total;
  }
  p.set(1.5f);
  EXPECT_EQ(p.value, 1);
  p.clear();
  EXPECT_EQ(p.value, 0);
  // Mode 1 rounds to whole percent, so 0.425 gives 43, where cutting off would give 42. Mode 7
  // prints three decimals like mode 2, and mode 0 gives an empty text.
  const struct {
    Int mode;
    float value;
    const char16_t* text;
  } texts[] = {{1, 0.426f, u"43%"}, {1, 0.425f, u"43%"}, {1, 0, u"0%"}, {2, 0.426f, u"0.426"},
               {7, 1, u"1.000"},   {0, 0.5f, u""}};
  for (const auto& t : texts) {
    p.textMode = t.mode;
    p.set(t.value);
    EXPECT_EQ(U(p.valueText()), t.text) << t.mode << " " << t.value;
  }
  EXPECT_EQ(TheGui.queuedFuncCalls(), 0);
}

TEST_F(GuiInputTest, SliderWheelKeysAndPointer) {
  Slider s;
  s.create().setFunc(Called);
  s.setRect(Rect(-0.5f, -0.05f, 0.5f, 0.05f));
  TheGui.desktop->addChild(&s);
  Calls = 0;
  MoveTo(Vec2(0.2f, 0));
  GuiFrame();
  ASSERT_EQ(TheGui.wheelTarget, &s);
  // Up to the top by 0.1 a step; a step at the limit calls nothing.
  s.value = 0.75f;
  // Four notches but three calls: 0.75 goes to 0.85, 0.95, then 1 by clamping, and the fourth
  // changes nothing.
  for (int i = 0; i < 4; i++) {
    ASSERT_TRUE(OS::InjectMouseWheel(1, Px(0.2f), Py(0)));
    GuiFrame();
  }
  EXPECT_FLOAT_EQ(s.value, 1);
  EXPECT_EQ(Calls, 3);
  s.value = 0.05f;
  ASSERT_TRUE(OS::InjectMouseWheel(-1, Px(0.2f), Py(0)));
  GuiFrame();
  ASSERT_TRUE(OS::InjectMouseWheel(-1, Px(0.2f), Py(0)));
  GuiFrame();
  EXPECT_EQ(s.value, 0);
  EXPECT_EQ(Calls, 4);

  // Right arrow held: 0.2 per second of game time.
  s.kbFocus = 1;
  s.activate();
  ASSERT_EQ(TheGui.kbFocus, &s);
  Key(OS::DIK_RIGHT, true);
  for (int i = 0; i < 2; i++) {
    Frame(now += 1);
    // Set between Frame and update so that update sees these steps. Two frames of 0.5 game time at
    // 0.2 per second give 0.2; real time would give 0.4.
    Clock.delta = 1;
    Clock.gameDelta = 0.5f;
    TheGui.update();
    EndFrame();
  }
  Key(OS::DIK_RIGHT, false);
  GuiFrame();
  EXPECT_NEAR(s.value, 0.2f, 1e-6f);
  Clock.gameDelta = 0;

  // The pointer: its x across the rectangle; left of it 0.
  MoveTo(Vec2(0.25f, 0));
  GuiFrame();
  Press(true, Vec2(0.25f, 0));
  GuiFrame();
  // 0.25 lies 0.75 along a rectangle that starts at -0.5 and is 1 wide. The tolerance covers
  // rounding the pointer to whole pixels.
  EXPECT_NEAR(s.value, 0.75f, 0.005f);
  ASSERT_TRUE(OS::InjectMousePosition(Px(-0.9f), Py(0)));
  GuiFrame();
  EXPECT_EQ(s.value, 0);
  Press(false, Vec2(-0.9f, 0));
  GuiFrame();
}

TEST_F(GuiTest, SliderMouseOverWidensToTheKnob) {
  Image knob;
  knob.w = 20;
  knob.h = 10;
  Slider s;
  s.create();
  s.knobImage = &knob;
  s.setRect(Rect(-0.5f, -0.05f, 0.5f, 0.05f));
  // The knob keeps its image's 20:10 shape at the slider's height of 0.1, hence 0.2 wide.
  EXPECT_FLOAT_EQ(s.knobWidth(), 0.2f);
  // Half the knob, 0.1, sticks out past each end, so the slider reacts from -0.6 to 0.6.
  const struct {
    float x;
    bool over;
  } cases[] = {{-0.55f, true}, {0.59f, true}, {-0.61f, false}, {0.61f, false}};
  for (const auto& c : cases) {
    // Cleared for each case, or a hit from the case before would pass for a new one.
    TheGui.underMouse = TheGui.wheelTarget = nullptr;
    TheMouse.pos = Vec2(c.x, 0);
    s.findMouseOver(Screen());
    EXPECT_EQ(TheGui.underMouse == &s, c.over) << c.x;
    EXPECT_EQ(TheGui.wheelTarget == &s, c.over) << c.x;
  }
  TheMouse.pos = Vec2(0, 0);
}

TEST_F(GuiTest, ToggleActivateHidesOrActivates) {
  Button b;
  b.create(Rect(0, 0, 0.2f, 0.2f), u"b");
  TheGui.desktop->addChild(&b);
  b.toggleActivate();
  EXPECT_TRUE(b.hidden);
  b.toggleActivate();
  EXPECT_FALSE(b.hidden);
  EXPECT_EQ(TheGui.kbFocus, &b) << "activated, not only shown";
}

