// Slide bars and regions: ranges and offsets, page steps and smooth scrolling, the wheel,
// keys, held arrows and thumb drags, the bar rule of the region, its corner pan and context.

#include <cmath>

#include "engine/gui/region.h"
#include "engine/gui/slide_bar.h"
#include "gui_fixture.h"

using namespace OE;

namespace {

Int Calls = 0;
void Called(void*) { Calls++; }

// The screen as the context of a desktop child.
GuiCtx Screen() {
  GuiCtx c;
  c.clip = c.client = Rect(-D.w, -D.h, D.w, D.h);
  return c;
}

// A horizontal bar 1.0 x 0.05 (its arrows 0.05) over length 10 with a page of 4.
void MakeBar(SlideBar& b) {
  b.create();
  b.setRect(Rect(-0.5f, -0.025f, 0.5f, 0.025f));
  b.setRange(4, 10);
  b.setFunc(Called);
}

Vec2 Centre(const Rect& r) { return Vec2((r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2); }

}  // namespace

TEST_F(GuiTest, SlideBarRangeOffsetsAndLayout) {
  SlideBar b;
  MakeBar(b);
  EXPECT_FALSE(b.vertical);
  EXPECT_FLOAT_EQ(b.thickness, 0.05f);
  EXPECT_FALSE(b.hidden);
  b.setOffset(3);
  EXPECT_EQ(TheGui.queuedFuncCalls(), 1);
  // The thumb: 0.9 of track for 10 units, at 3 and 4 long.
  EXPECT_NEAR(b.thumb.rect.min.x, -0.45f + 0.27f, 1e-6f);
  EXPECT_NEAR(b.thumb.rect.max.x, -0.45f + 0.63f, 1e-6f);
  EXPECT_FLOAT_EQ(b.back.rect.max.x, -0.45f);
  EXPECT_FLOAT_EQ(b.forward.rect.min.x, 0.45f);

  const struct {
    float page, length, set;
    bool hidden;
    float offset;
  } cases[] = {
      {10, 10, 3, true, 0}, {5, 10, 7, false, 5}, {5, 10, -1, false, 0}, {5, 10, 2.5f, false, 2.5f},
      {12, 10, 1, true, 0}, {5, 5.0001f, 1, true, 5.0001f - 5},
  };
  for (const auto& c : cases) {
    b.setRange(c.page, c.length);
    b.setOffset(c.set, true);
    EXPECT_EQ(Bool(b.hidden), c.hidden) << c.page << " " << c.length;
    EXPECT_EQ(Bool(b.scrollable), !c.hidden);
    EXPECT_FLOAT_EQ(b.offset, c.offset) << c.page << " " << c.length << " " << c.set;
  }
  b.setRange(5, 10);
  b.setOffsetNorm(2);
  EXPECT_FLOAT_EQ(b.offset, 5);
  EXPECT_FLOAT_EQ(b.offsetNorm(), 1);
  Int queued = TheGui.queuedFuncCalls();
  b.setRange(8, 10);
  EXPECT_EQ(TheGui.queuedFuncCalls(), queued + 1) << "the range moved the offset";
  EXPECT_FLOAT_EQ(b.offset, 2);
  b.setRange(10, 10);
  EXPECT_EQ(b.offsetNorm(), 0);

  // Taller than wide: vertical, arrows at top and bottom, transposed buttons.
  b.setRange(4, 10);
  b.setRect(Rect(0, -1, 0.05f, 0));
  EXPECT_TRUE(b.vertical);
  EXPECT_TRUE(b.thumb.transposed && b.back.transposed && b.forward.transposed);
  EXPECT_FLOAT_EQ(b.back.rect.max.y, 0);
  EXPECT_FLOAT_EQ(b.forward.rect.min.y, -1);
  EXPECT_FLOAT_EQ(b.thumb.rect.max.y, -0.05f);
  b.setRect(Rect(0, 0, 1, 0.05f));
  EXPECT_FALSE(b.vertical);
  EXPECT_FALSE(b.back.transposed);
  EXPECT_FLOAT_EQ(b.back.rect.min.x, 0);
}

TEST_F(GuiTest, SlideBarPageStepsSmoothScrollAndFit) {
  SlideBar b;
  MakeBar(b);
  b.setRange(4, 20);
  b.scrollOptions(1, 0.5f, true);
  b.scroll(4 * 1 + 0.5f, b.immediate);
  EXPECT_FLOAT_EQ(b.offset, 4.5f) << "immediate: a jump";
  EXPECT_FALSE(b.smooth);

  b.scrollOptions(1, 0.5f, false);
  b.scroll(4.5f, false);
  EXPECT_FLOAT_EQ(b.offset, 4.5f);
  EXPECT_FLOAT_EQ(b.target, 9);
  EXPECT_FLOAT_EQ(b.wantedOffset(), 9);
  Clock.gameDelta = 0.1f;
  float last = b.offset;
  Int frames = 0;
  while (b.smooth && frames < 100) {
    b.update(Screen());
    EXPECT_GE(b.offset, last);
    last = b.offset;
    frames++;
  }
  EXPECT_FLOAT_EQ(b.offset, 9) << "snapped onto the target";
  EXPECT_GT(frames, 3) << "it converged over frames";

  // A reversal restarts from the offset; the same direction adds to the target.
  b.scroll(2, false);
  b.update(Screen());
  const float at = b.offset;
  b.scroll(2, false);
  EXPECT_FLOAT_EQ(b.target, 13);
  b.scroll(-1, false);
  EXPECT_FLOAT_EQ(b.target, at - 1);
  b.scroll(100, false);
  EXPECT_FLOAT_EQ(b.target, 16) << "clamped";

  // Fits: a range before the page, after it, and inside it.
  b.setOffset(8);
  b.scrollFit(2, true);
  EXPECT_FLOAT_EQ(b.offset, 2);
  b.scrollFit(9, 11, true);
  EXPECT_FLOAT_EQ(b.offset, 7);
  b.scrollFit(8, 10, false);
  EXPECT_FALSE(b.smooth);
  EXPECT_FLOAT_EQ(b.target, 7);
  Clock.gameDelta = 0;
}

TEST_F(GuiInputTest, SlideBarWheelClicksKeysArrowsAndThumb) {
  SlideBar b;
  MakeBar(b);
  b.scrollOptions(1, 0.5f, true);
  TheGui.desktop->addChild(&b);
  Calls = 0;

  // The wheel: one notch down is one page step; a bar that cannot scroll takes no wheel.
  MoveTo(Vec2(0.3f, 0));
  GuiFrame();
  ASSERT_EQ(TheGui.wheelTarget, &b);
  ASSERT_TRUE(OS::InjectMouseWheel(-1, Px(0.3f), Py(0)));
  GuiFrame();
  EXPECT_FLOAT_EQ(b.offset, 4.5f);
  EXPECT_EQ(Calls, 1);
  ASSERT_TRUE(OS::InjectMouseWheel(1, Px(0.3f), Py(0)));
  GuiFrame();
  EXPECT_FLOAT_EQ(b.offset, 0);
  GuiFrame();  // the mouse over the track again, not the thumb that was there

  // A click on the track after the thumb: one page step.
  Press(true, Vec2(0.3f, 0));
  GuiFrame();
  Press(false, Vec2(0.3f, 0));
  GuiFrame();
  EXPECT_FLOAT_EQ(b.offset, 4.5f);

  // Keys: Page Down a step, Home to the start.
  b.activate();
  ASSERT_EQ(TheGui.kbFocus, &b);
  Key(OS::DIK_NEXT, true);
  GuiFrame();
  Key(OS::DIK_NEXT, false);
  GuiFrame();
  EXPECT_FLOAT_EQ(b.offset, 6) << "a step past the end stops there";
  Key(OS::DIK_HOME, true);
  GuiFrame();
  Key(OS::DIK_HOME, false);
  GuiFrame(0.5f);
  EXPECT_FLOAT_EQ(b.offset, 0);

  // A held forward arrow: 2 units per second.
  const Vec2 fwd = Centre(b.forward.rect);
  MoveTo(fwd);
  GuiFrame();
  Press(true, fwd);
  GuiFrame(0.1f);
  EXPECT_NEAR(b.offset, 0.2f, 1e-5f);
  GuiFrame(0.25f);
  EXPECT_NEAR(b.offset, 0.7f, 1e-5f);
  Press(false, fwd);
  GuiFrame(0.25f);
  EXPECT_NEAR(b.offset, 0.7f, 1e-5f);

  // The thumb dragged by a quarter of the free track scrolls a quarter of the length.
  const Vec2 thumb = Centre(b.thumb.rect);
  MoveTo(thumb);
  GuiFrame();
  Press(true, thumb);
  GuiFrame();
  const float before = b.offset;
  const int px = Px(thumb.x), steps = 90;  // 0.9 / 4 of the screen's 2.667 in 800 pixels
  ASSERT_TRUE(OS::InjectMousePosition(px + steps / 4 * 3, Py(thumb.y)));
  GuiFrame();
  const float moved = (float(px + steps / 4 * 3) - float(px)) * 2 * D.w / 799;
  EXPECT_NEAR(b.offset - before, 10 * moved / 0.9f, 0.02f);
  Press(false, Vec2(0, 0));
  GuiFrame();
  (void)steps;

  // The wheel does nothing over a bar that cannot scroll.
  b.setRange(10, 10);
  b.show();
  const float keep = b.offset;
  MoveTo(Vec2(0.3f, 0));
  GuiFrame();
  EXPECT_NE(TheGui.wheelTarget, &b);
  ASSERT_TRUE(OS::InjectMouseWheel(-1, Px(0.3f), Py(0)));
  GuiFrame();
  EXPECT_EQ(b.offset, keep);
}

TEST_F(GuiInputTest, ThumbOfABarNoLongerThanItsArrowsDoesNotMove) {
  SlideBar b;
  MakeBar(b);
  b.setOffset(3, true);
  TheGui.desktop->addChild(&b);
  const Vec2 thumb = Centre(b.thumb.rect);
  MoveTo(thumb);
  GuiFrame();
  Press(true, thumb);
  GuiFrame();
  ASSERT_EQ(TheGui.mouseFocus, &b.thumb);
  // Shrunk while the thumb is held: 0.09 long and 0.05 thick, the arrows take it all.
  const float widths[] = {0.09f, 0.1f};
  for (float w : widths) {
    b.setRect(Rect(-w / 2, -0.025f, w / 2, 0.025f));
    ASSERT_LE(b.travel(), 0);
    for (int dx : {30, -60}) {
      ASSERT_TRUE(OS::InjectMousePosition(Px(thumb.x) + dx, Py(0)));
      GuiFrame(0.1f);
      ASSERT_EQ(TheGui.mouseFocus, &b.thumb);
      EXPECT_TRUE(b.thumb.on);
      EXPECT_TRUE(std::isfinite(b.offset));
      EXPECT_EQ(b.offset, 3) << w << " " << dx;
    }
  }
  Press(false, Vec2(0, 0));
  GuiFrame();
}

TEST_F(GuiTest, RegionShowsOnlyTheBarsItNeeds) {
  Region r;
  r.create(Rect(-0.4f, -0.4f, 0.4f, 0.4f));
  EXPECT_EQ(r.type, GO_REGION);
  EXPECT_TRUE(r.hBar.hidden && r.vBar.hidden && r.corner.hidden) << "no content";
  const struct {
    Vec2 size;
    bool h, v;
    float contentW, contentH;
  } cases[] = {
      {{1.0f, 0.5f}, true, false, 0.8f, 0.75f},
      {{1.0f, 0.78f}, true, true, 0.75f, 0.75f},
      {{0.5f, 1.0f}, false, true, 0.75f, 0.8f},
      {{0.78f, 1.0f}, true, true, 0.75f, 0.75f},
      {{0.8f, 0.8f}, false, false, 0.8f, 0.8f},
  };
  for (const auto& c : cases) {
    r.virtualSize(&c.size);
    EXPECT_EQ(!r.hBar.hidden, c.h) << c.size.x << " x " << c.size.y;
    EXPECT_EQ(!r.vBar.hidden, c.v) << c.size.x << " x " << c.size.y;
    EXPECT_EQ(!r.corner.hidden, c.h && c.v);
    EXPECT_NEAR(r.content.max.x - r.content.min.x, c.contentW, 1e-6f);
    EXPECT_NEAR(r.content.max.y - r.content.min.y, c.contentH, 1e-6f);
  }
  // The bars' places: along the bottom and the right.
  EXPECT_FLOAT_EQ(r.hBar.rect.min.y, -0.4f);
  EXPECT_FLOAT_EQ(r.hBar.rect.max.x, r.content.max.x);
  EXPECT_FLOAT_EQ(r.vBar.rect.max.x, 0.4f);
  EXPECT_FLOAT_EQ(r.vBar.rect.min.y, r.content.min.y);
  EXPECT_TRUE(r.vBar.vertical);

  // Children: a hidden one adds nothing; the extents of the others size the content.
  Button shown, hiddenOne;
  shown.create(Rect(0, -0.3f, 0.6f, 0), u"a");
  hiddenOne.create(Rect(0, -2, 3, 0), u"b");
  hiddenOne.hide();
  Region s;
  s.create(Rect(-0.4f, -0.4f, 0.4f, 0.4f));
  s.addChild(&hiddenOne);
  EXPECT_EQ(s.hBar.length, 0);
  s.addChild(&shown);
  EXPECT_FLOAT_EQ(s.hBar.length, 0.6f);
  EXPECT_FLOAT_EQ(s.vBar.length, 0.3f);
  EXPECT_EQ(s.active, &shown);
  hiddenOne.show();
  s.virtualSize(nullptr);
  EXPECT_FLOAT_EQ(s.hBar.length, 3);
  EXPECT_FALSE(s.vBar.hidden);
  EXPECT_TRUE(s.removeChild(&shown));
  EXPECT_EQ(s.active, nullptr);
}

TEST_F(GuiTest, RegionContextWheelTargetAndTest) {
  Region r;
  r.create(Rect(-0.4f, -0.4f, 0.4f, 0.4f));
  const Vec2 size(1, 2);
  r.virtualSize(&size);
  r.hBar.setOffset(0.2f);
  r.vBar.setOffset(0.3f);
  const GuiCtx c = r.ctx(Screen());
  Vec2 aligned(r.content.min.x - 0.2f, r.content.max.y + 0.3f);
  D.alignToPixel(aligned);
  EXPECT_EQ(c.offset.x, aligned.x);
  EXPECT_EQ(c.offset.y, aligned.y);
  EXPECT_FLOAT_EQ(c.clip.max.x, r.content.max.x);

  TheMouse.pos = Vec2(0, 0);
  TheGui.wheelTarget = nullptr;
  r.findMouseOver(Screen());
  EXPECT_EQ(TheGui.underMouse, &r);
  EXPECT_EQ(TheGui.wheelTarget, &r.vBar) << "the vertical bar first";
  const Vec2 wide(2, 0.5f);
  r.virtualSize(&wide);
  r.findMouseOver(Screen());
  EXPECT_EQ(TheGui.wheelTarget, &r.hBar);
  EXPECT_EQ(r.test(Screen(), Vec2(0, 0)), &r);
  EXPECT_EQ(r.test(Screen(), Centre(r.hBar.forward.rect)), &r.hBar.forward);
  EXPECT_EQ(r.test(Screen(), Vec2(0.5f, 0)), nullptr);
  TheMouse.pos = Vec2(0, 0);
}

TEST_F(GuiInputTest, RegionCornerPansTwiceTheMovement) {
  Region r;
  r.create(Rect(-0.4f, -0.4f, 0.4f, 0.4f));
  const Vec2 size(3, 3);
  r.virtualSize(&size);
  TheGui.desktop->addChild(&r);
  ASSERT_FALSE(r.corner.hidden);
  const Vec2 at = Centre(r.corner.rect);
  MoveTo(at);
  GuiFrame();
  ASSERT_EQ(TheGui.underMouse, &r.corner);
  Press(true, at);
  GuiFrame();
  ASSERT_EQ(TheGui.mouseFocus, &r.corner);
  // Moved right and down by 0.1 over several frames; the pan follows the movement.
  Vec2 total(0, 0);
  const int dx = int(0.1f / (2 * D.w) * 799 + 0.5f);
  for (int i = 0; i < 8; i++) {
    if (i == 0) {
      ASSERT_TRUE(OS::InjectMouseMotion(Px(at.x) + dx, Py(at.y) + dx, dx, dx));
    }
    Frame(now += 1);
    TheGui.update();
    total += TheMouse.smoothed;
    EndFrame();
  }
  EXPECT_GT(total.x, 0.05f) << "the device moved";
  EXPECT_NEAR(r.hBar.offset, 2 * total.x, 1e-5f);
  EXPECT_NEAR(r.vBar.offset, -2 * total.y, 1e-5f);
  Press(false, at);
  GuiFrame();
}
