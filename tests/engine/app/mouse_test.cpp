#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "engine/graphics/image.h"
#include "input_fixture.h"
#include "tests/engine/app/draw_fixture.h"
#include "platform/os/mouse.h"
#include "platform/os/window.h"
#include "tests/support/temp_folder.h"

using namespace OE;
using namespace OS;

namespace {

using MouseInput = InputTest;

class ExclusiveMouse : public InputTest {
 protected:
  UInt flags() const override { return APP_EXCLUSIVE_MOUSE; }
};

// Screen half extents of the 800 x 600 client area.
constexpr float W = 800.0f / 600.0f, H = 1.0f;

void ExpectNear(const Vec2& v, float x, float y) {
  EXPECT_NEAR(v.x, x, 1e-5f);
  EXPECT_NEAR(v.y, y, 1e-5f);
}

Byte Button(Int i) { return TheMouse.buttons[i]; }

void Click(Int button, bool down) { ASSERT_TRUE(InjectMouseButton(button, down, 10, 10)); }

}  // namespace

TEST_F(MouseInput, PositionFromTheSystemCursor) {
  struct {
    Int px, py;
    float x, y;
  } const cases[] = {
      {0, 0, -W, H}, {799, 599, W, -H}, {0, 599, -W, -H}, {799, 0, W, H},
  };
  Vec2 last(0, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.px << "," << c.py);
    ASSERT_TRUE(InjectMousePosition(c.px, c.py));
    Frame(now += 1);
    EXPECT_EQ(TheMouse.windowPixel.x, c.px);
    EXPECT_EQ(TheMouse.windowPixel.y, c.py);
    ExpectNear(TheMouse.pos, c.x, c.y);
    ExpectNear(TheMouse.delta, c.x - last.x, c.y - last.y);
    last = TheMouse.pos;
    EndFrame();
  }
  OS::Rect client;
  ASSERT_TRUE(WindowClientRect(client));
  EXPECT_EQ(TheMouse.desktopPixel.x, client.left + 799);
  EXPECT_EQ(TheMouse.desktopPixelDelta.x, 799);
}

TEST_F(MouseInput, WheelAndMotionForOneFrame) {
  ASSERT_TRUE(InjectMouseWheel(2));
  ASSERT_TRUE(InjectMouseMotion(5, 5, 10, 4));
  Frame(now += 1);
  EXPECT_EQ(TheMouse.wheel, 1);
  ExpectNear(TheMouse.deviceMotion, 0.05f, -0.02f);
  EXPECT_TRUE(TheMouse.moved);
  EndFrame();
  EXPECT_EQ(TheMouse.wheel, 0);
  ExpectNear(TheMouse.deviceMotion, 0, 0);

  ASSERT_TRUE(InjectMouseWheel(-1));
  Frame(now += 1);
  EXPECT_EQ(TheMouse.wheel, -1);
  EndFrame();
  TheMouse.eatWheel();
  EXPECT_EQ(TheMouse.wheel, 0);
}

TEST_F(MouseInput, ButtonsDoubleClickAndReleaseOutsideTheWindow) {
  Click(0, true);
  Frame(20);
  EXPECT_EQ(Button(0), KEY_ON | KEY_PUSHED);
  EXPECT_EQ(TheMouse.lastPushed, 0);
  EndFrame();
  Click(0, false);
  Frame(20.1f);
  EXPECT_EQ(Button(0), KEY_RELEASED);
  EXPECT_EQ(TheMouse.lastPushed, -1);
  EndFrame();

  struct {
    float second;
    Bool doubled;
  } const cases[] = {{30.25f, true}, {40.26f, false}};
  // Button messages are handled when the frame pumps, before the clock moves on: the time of
  // a press is the application time then.
  for (const auto& c : cases) {
    TheMouse.doubleCandidate = -1;
    Clock.appTime = std::floor(c.second);
    Click(1, true);
    Click(1, false);
    FullFrame(Clock.appTime);
    Clock.appTime = c.second;
    Click(1, true);
    Click(1, false);
    Frame(c.second);
    EXPECT_EQ((Button(1) & KEY_DOUBLE) != 0, c.doubled) << c.second;
    EndFrame();
  }

  // The system reports the button up without a message to the window.
  Click(2, true);
  FullFrame(now += 1);
  EXPECT_EQ(Button(2), KEY_ON);
  InputFeedReset();
  Frame(now += 1);
  EXPECT_EQ(Button(2), KEY_RELEASED);
  EndFrame();

  // Buttons from 8 on do not exist; eating clears a button for the frame.
  TheMouse.push(8);
  TheMouse.release(9);
  TheMouse.push(3);
  TheMouse.eat(3);
  EXPECT_EQ(Button(3), 0);
}

// Three clicks at three places made while one frame ran: the next three frames see one click
// each, where it was made; a right click after them comes with the last. The second push
// came in the same frame as the first and doubles it, as if both were taken together.
TEST_F(MouseInput, ClicksDuringASlowFrameEachReachAFrame) {
  const Int at[3][2] = {{100, 50}, {400, 300}, {700, 550}};
  for (const auto& p : at) {
    ASSERT_TRUE(InjectMouseButton(0, true, p[0], p[1]));
    ASSERT_TRUE(InjectMouseButton(0, false, p[0], p[1]));
    if (&p == &at[2]) {
      ASSERT_TRUE(InjectMouseButton(1, true, p[0], p[1]));
      ASSERT_TRUE(InjectMouseButton(1, false, p[0], p[1]));
    }
  }
  // Slow frames: half a second apart, longer than a double press.
  for (Int i = 0; i < 3; i++) {
    Frame(now += 0.5f);
    EXPECT_EQ(Button(0), KEY_PUSHED | KEY_RELEASED | (i == 1 ? KEY_DOUBLE : 0)) << "frame " << i;
    EXPECT_EQ(Button(1), i == 2 ? KEY_PUSHED | KEY_RELEASED : 0) << "frame " << i;
    EXPECT_EQ(TheMouse.windowPixel, VecI2(at[i][0], at[i][1])) << "frame " << i;
    EndFrame();
  }
  Frame(now += 0.5f);
  EXPECT_EQ(Button(0), 0);
  EndFrame();
}

// A press at the end of one frame, its release and a move away at the start of the next: the
// release (where clicks act) is seen where it was made, the move a frame later.
TEST_F(MouseInput, AReleaseInTheFrameAfterItsPressIsSeenWhereItWasMade) {
  ASSERT_TRUE(InjectMousePosition(100, 50));
  ASSERT_TRUE(InjectMouseButton(0, true, 100, 50));
  Frame(now += 0.5f);
  EXPECT_EQ(Button(0), KEY_ON | KEY_PUSHED);
  EndFrame();
  ASSERT_TRUE(InjectMouseButton(0, false, 100, 50));
  ASSERT_TRUE(InjectMousePosition(700, 550));
  Frame(now += 0.5f);
  EXPECT_EQ(Button(0), KEY_RELEASED);
  EXPECT_EQ(TheMouse.windowPixel, VecI2(100, 50));
  EndFrame();
  Frame(now += 0.5f);
  EXPECT_EQ(TheMouse.windowPixel, VecI2(700, 550));
  EndFrame();
  // A release without its press (made outside the window) leaves the pointer where it is.
  ASSERT_TRUE(InjectMouseButton(0, false, 10, 10));
  Frame(now += 0.5f);
  EXPECT_EQ(TheMouse.windowPixel, VecI2(700, 550));
  EndFrame();
}

TEST_F(ExclusiveMouse, DeviceOwnsButtonsAndPositionStaysOnScreen) {
  ASSERT_TRUE(TheMouse.acquired);
  ASSERT_TRUE(TheMouse.exclusiveMode());
  Click(0, true);
  Frame(now += 1);
  EXPECT_EQ(Button(0), KEY_ON | KEY_PUSHED) << "one press, not one per source";
  EndFrame();
  Click(0, false);
  Frame(now += 1);
  EXPECT_EQ(Button(0), KEY_RELEASED);
  EndFrame();

  // Motion integrates (speed 0.005 per unit, y up) and is held to the screen.
  ASSERT_TRUE(InjectMouseMotion(0, 0, 40, 20));
  Frame(now += 1);
  ExpectNear(TheMouse.pos, 0.2f, -0.1f);
  ExpectNear(TheMouse.delta, 0.2f, -0.1f);
  EndFrame();
  ASSERT_TRUE(InjectMouseMotion(0, 0, 100000, 100000));
  FullFrame(now += 1);
  ExpectNear(TheMouse.pos, W, -H);
  ASSERT_TRUE(InjectMouseMotion(0, 0, -100000, -100000));
  FullFrame(now += 1);
  ExpectNear(TheMouse.pos, -W, H);

  // With a clip rectangle it is held to the rectangle.
  const OE::Rect r(-0.5f, -0.25f, 0.5f, 0.25f);
  TheMouse.clip(&r, -1);
  ASSERT_TRUE(InjectMouseMotion(0, 0, 100000, -100000));
  FullFrame(now += 1);
  ExpectNear(TheMouse.pos, 0.5f, 0.25f);
}

TEST_F(MouseInput, ClipRectanglesBecomePixelConfinements) {
  OS::Rect client, got;
  ASSERT_TRUE(WindowClientRect(client));
  struct {
    OE::Rect r;
    Int window;
    OS::Rect pixels;  // client pixels
  } const cases[] = {
      // The whole screen.
      {OE::Rect(-W, -H, W, H), -1, {0, 0, 800, 600}},
      // The centre pixel: left = round(W * 799 / 2W) = 400 (399.5 rounds away from zero).
      {OE::Rect(0, 0, 0, 0), -1, {400, 300, 401, 301}},
      // Beyond the window, then limited to it.
      {OE::Rect(-2 * W, -2 * H, 0, 0), -1, {-400, 300, 401, 900}},
      {OE::Rect(-2 * W, -2 * H, 0, 0), 1, {0, 300, 401, 600}},
  };
  for (const auto& c : cases) {
    TheMouse.clip(&c.r, c.window);
    ASSERT_TRUE(MouseConfined(got));
    EXPECT_EQ(got.left - client.left, c.pixels.left);
    EXPECT_EQ(got.top - client.top, c.pixels.top);
    EXPECT_EQ(got.right - client.left, c.pixels.right);
    EXPECT_EQ(got.bottom - client.top, c.pixels.bottom);
  }
  // No rectangle: the window while clipping to it, else free.
  TheMouse.clip(nullptr, -1);
  ASSERT_TRUE(MouseConfined(got));
  EXPECT_EQ(got.right - got.left, 800);
  TheMouse.clip(nullptr, 0);
  EXPECT_FALSE(MouseConfined(got));
  EXPECT_FALSE(TheMouse.clipSet);

  // An inactive application frees the cursor; activation confines it again.
  const OE::Rect r(-W, -H, 0, 0);
  TheMouse.clip(&r, -1);
  TheApp.setActive(false);
  EXPECT_FALSE(MouseConfined(got));
  TheApp.setActive(true);
  ASSERT_TRUE(MouseConfined(got));
  EXPECT_EQ(got.right - client.left, 401);
}

TEST_F(MouseInput, FreezeHoldsTheCursorWhileRequested) {
  ASSERT_TRUE(InjectMousePosition(100, 50));
  FullFrame(now += 1);
  OS::Rect got;
  for (Int i = 0; i < 2; i++) {
    TheMouse.freeze();
    FullFrame(now += 1);
    EXPECT_TRUE(TheMouse.frozen);
    ASSERT_TRUE(MouseConfined(got));
    EXPECT_EQ(got.left, TheMouse.desktopPixel.x);
    EXPECT_EQ(got.right - got.left, 1);
  }
  FullFrame(now += 1);
  EXPECT_FALSE(TheMouse.frozen);
  EXPECT_FALSE(MouseConfined(got));
}

TEST_F(MouseInput, TouchEmulatedFromTheLeftButton) {
  Click(0, true);
  FullFrame(now += 1);
  EXPECT_EQ(Touches.count, 0) << "emulation is off at start";
  Click(0, false);
  FullFrame(now += 1);

  TouchEmulation = true;
  ASSERT_TRUE(InjectMousePosition(400, 300));
  Click(0, true);
  Frame(now += 1);
  ASSERT_EQ(Touches.count, 1);
  EXPECT_EQ(Touches[0].state, KEY_ON | KEY_PUSHED);
  EXPECT_EQ(Touches[0].source, &TheMouse);
  EXPECT_FLOAT_EQ(Touches[0].startTime, now);
  const Vec2 start = Touches[0].pos;
  EndFrame();
  EXPECT_EQ(Touches[0].state, KEY_ON);

  ASSERT_TRUE(InjectMousePosition(410, 300));
  Frame(now += 1);
  ASSERT_EQ(Touches.count, 1);
  EXPECT_EQ(Touches[0].state, KEY_ON);
  EXPECT_GT(Touches[0].delta.x, 0);
  EndFrame();

  Click(0, false);
  Frame(now += 1);
  ASSERT_EQ(Touches.count, 1);
  EXPECT_EQ(Touches[0].state, KEY_RELEASED);
  ExpectNear(Touches[0].startPos, start.x, start.y);
  EndFrame();
  EXPECT_EQ(Touches.count, 0);
}

TEST_F(MouseInput, CursorImageWithoutColourCursors) {
  // The offscreen driver has no cursors: the engine draws the image itself.
  Image image;
  image.createSoft(16, 16, IMAGE_B8G8R8A8);
  EXPECT_EQ(CreateHardwareCursor(image), nullptr);
  TheMouse.cursor(&image, true);
  EXPECT_TRUE(TheMouse.hardwareWanted);
  EXPECT_FALSE(TheMouse.hardwarePresent);
  TheMouse.visible(false);
  EXPECT_FALSE(TheMouse.isVisible);
  TheMouse.visible(true);
  TheMouse.drawCursor();
  TheMouse.cursor(nullptr, false);
  EXPECT_EQ(TheMouse.cursorImage.image, nullptr);
}

namespace {

const Color kRed(255, 0, 0, 255), kBlue(0, 0, 255, 255);

// Cursor images from files through the image cache, on a display of 320 x 240.
class CursorImages : public DrawTest {
 protected:
  const TempFolder folder;
  const std::string dir = folder.path;

  void SetUp() override {
    DrawTest::SetUp();
    if (HasFatalFailure()) return;
    // 8 x 8: red above the middle row, blue below it.
    for (const char* n : {"arrow.gfx", "hand.gfx"}) {
      Image img;
      MakeImage(img, 8, 8, [](int, int y) { return y < 4 ? kRed : kBlue; });
      ASSERT_TRUE(img.save(path(n)));
    }
  }
  void TearDown() override {
    Mouse& m = TheMouse;
    m.cursor(nullptr, false);
    m.inWindow = false;
    m.pos = Vec2(0, 0);
    Images.del();
    DrawTest::TearDown();
  }

  Str path(const char* name) const { return Str((dir + "/" + name).c_str()); }

  // The reference count of an image of the cache; -2 when the cache does not hold it.
  static Int Refs(const Image* image) {
    for (Int i = 0; i < Images.elms(); i++)
      if (&Images[i] == image) return Images.elm(i).refs;
    return -2;
  }
};

}  // namespace

TEST_F(CursorImages, TheCursorHoldsOneReferenceToItsImage) {
  Mouse& m = TheMouse;
  const Int skin = Images.elms();  // the GUI's skin images, held for good
  Image* arrow;
  {
    ImagePtr p(path("arrow.gfx"));
    ASSERT_NE(p.image, nullptr);
    arrow = p.image;
    m.cursor(p, false);
    EXPECT_EQ(Refs(arrow), 2);
  }
  EXPECT_EQ(Refs(arrow), 1) << "the cursor keeps the image once the caller lets go";
  EXPECT_EQ(m.cursorImage.image, arrow);

  // The same image again, also by name, changes no count; neither does a new hardware flag.
  m.cursor(ImagePtr(path("arrow.gfx")), false);
  m.cursor(arrow, true);
  EXPECT_EQ(Refs(arrow), 1);
  EXPECT_TRUE(m.hardwareWanted);

  // Another image takes the place: the first one loses its last reference and leaves.
  m.cursor(ImagePtr(path("hand.gfx")), true);
  EXPECT_EQ(Refs(arrow), -2);
  ASSERT_EQ(Images.elms(), skin + 1);
  EXPECT_EQ(Refs(m.cursorImage), 1);

  // A missing file gives no image: the system arrow.
  m.cursor(ImagePtr(path("none.gfx")), true);
  EXPECT_EQ(m.cursorImage.image, nullptr);
  EXPECT_EQ(Images.elms(), skin);
}

// The software cursor outlives a display reset and is drawn with its top-left corner at the
// pixel corner nearest the mouse position, at its size in pixels.
TEST_F(CursorImages, SoftwareCursorDrawnAtTheMouseAfterAReset) {
  Mouse& m = TheMouse;
  m.cursor(ImagePtr(path("arrow.gfx")), true);
  Image* image = m.cursorImage;
  ASSERT_NE(image, nullptr);
  ASSERT_FALSE(m.hardwarePresent) << "the offscreen driver has no colour cursors";

  ASSERT_EQ(D.reset(), RESET_OK);
  EXPECT_EQ(m.cursorImage.image, image);
  EXPECT_EQ(Refs(image), 1);
  EXPECT_TRUE(m.hardwareWanted);
  EXPECT_FALSE(m.hardwarePresent);

  D.beginScene();
  D.viewRect(nullptr);
  D.alpha(ALPHA_NONE);
  D.clear(Color(0, 0, 0, 255));
  m.pos = Vec2(sx(100.4f), sy(60.4f));
  m.drawCursor();
  read();
  EXPECT_EQ(rgb(105, 60), 0u) << "nothing while the cursor is outside the window";

  m.inWindow = true;
  DrawRecorder& rec = record();
  m.drawCursor();
  EXPECT_EQ(rec.draws.size(), 1u);
  read();
  struct {
    int x, y;
    uint32_t rgb;
  } const cases[] = {
      {100, 60, 0xFF0000}, {107, 63, 0xFF0000}, {100, 64, 0x0000FF}, {107, 67, 0x0000FF},
      {99, 62, 0},         {108, 62, 0},        {103, 59, 0},        {103, 68, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(rgb(c.x, c.y), c.rgb) << c.x << "," << c.y;

  // Hidden, it is not drawn.
  m.visible(false);
  rec.draws.clear();
  m.drawCursor();
  EXPECT_TRUE(rec.draws.empty());
  m.visible(true);
}
