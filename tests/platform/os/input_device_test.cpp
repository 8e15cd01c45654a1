/*
 * Feeds injected key, button and motion events through the message pump and checks what the
 * keyboard, mouse and cursor calls report. An injected event is looked for only after PumpMessages
 * has run. Each test gets its own window from the fixture, and devices must be given a level and
 * acquired before they can be read.
 */
#include <gtest/gtest.h>

#include "platform/os/event_inject.h"
#include "platform/os/input_device.h"
#include "platform/os/input_feed.h"
#include "platform/os/key_codes.h"
#include "platform/os/messages.h"
#include "platform/os/mouse.h"
#include "platform/os/os_error.h"
#include "platform/os/win_constants.h"
#include "platform/os/window.h"

using namespace OS;

namespace {

class InputDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(VideoInit()) << LastError();
    WindowParams p;
    p.style = WS_CAPTION | WS_VISIBLE;
    p.x = 30;
    p.y = 40;
    p.width = 320;
    p.height = 200;
    ASSERT_NE(WindowCreate(p), nullptr) << LastError();
    // Pending messages are flushed before the feed is reset; in the other order, flushed input
    // could still change the fresh state.
    FlushMessages();
    InputFeedReset();
  }
  void TearDown() override {
    WindowDestroy();
    VideoQuit();
  }
};

}  // namespace

TEST_F(InputDevices, LevelsBufferSizeAndReadsOnlyWhileAcquired) {
  InputDevice* kb = InputDeviceCreate(InputDeviceKind::Keyboard);
  InputDevice* ms = InputDeviceCreate(InputDeviceKind::Mouse);
  ASSERT_NE(kb, nullptr);
  ASSERT_NE(ms, nullptr);

  // A level needs one of exclusive or nonexclusive and one of foreground or background. The
  // keyboard refuses exclusive foreground, and NOWINKEY is accepted only for a nonexclusive
  // foreground keyboard. The accepted rows come last because they leave the devices at the levels
  // the rest of the test uses: keyboard in the background, mouse exclusive.
  struct {
    InputDevice* d;
    UInt level;
    bool ok;
  } const levels[] = {
      {kb, INPUT_EXCLUSIVE | INPUT_FOREGROUND, false},
      {kb, INPUT_NONEXCLUSIVE, false},
      {kb, INPUT_NONEXCLUSIVE | INPUT_EXCLUSIVE | INPUT_BACKGROUND, false},
      {kb, INPUT_NONEXCLUSIVE | INPUT_BACKGROUND | INPUT_NOWINKEY, false},
      {ms, INPUT_NONEXCLUSIVE | INPUT_FOREGROUND | INPUT_NOWINKEY, false},
      {kb, INPUT_NONEXCLUSIVE | INPUT_FOREGROUND | INPUT_NOWINKEY, true},
      {kb, INPUT_NONEXCLUSIVE | INPUT_BACKGROUND, true},
      {ms, INPUT_EXCLUSIVE | INPUT_FOREGROUND, true},
  };
  for (const auto& l : levels) EXPECT_EQ(InputDeviceSetLevel(l.d, l.level), l.ok) << l.level;
  EXPECT_FALSE(InputDeviceSetBufferSize(kb, 16));
  EXPECT_TRUE(InputDeviceSetBufferSize(kb, InputBufferSize));

  // Unacquired: nothing is read. Acquiring forgets what came before.
  ASSERT_TRUE(InjectKey(DIK_A, true));
  PumpMessages();
  Byte state[256];
  KeyEvent events[8];
  // An impossible count, so the zero expected later must have been written by a successful read.
  Int n = -1;
  Bool lost = true;
  EXPECT_FALSE(InputDeviceKeyState(kb, state));
  EXPECT_FALSE(InputDeviceKeyEvents(kb, events, 8, n, lost));
  MouseMotion m;
  EXPECT_FALSE(InputDeviceMouseState(kb, m));
  ASSERT_TRUE(InputDeviceAcquire(kb));
  // The same level was accepted before; now it is refused because the device is acquired.
  EXPECT_FALSE(InputDeviceSetLevel(kb, INPUT_NONEXCLUSIVE | INPUT_BACKGROUND));
  ASSERT_TRUE(InputDeviceKeyEvents(kb, events, 8, n, lost));
  EXPECT_EQ(n, 0);
  // Buffered events and key state differ here: the press came before acquiring, so it gives no
  // event, yet the key is still down and reads 0x80.
  ASSERT_TRUE(InputDeviceKeyState(kb, state));
  EXPECT_EQ(state[DIK_A], 0x80) << "the state stays what the keys are";

  ASSERT_TRUE(InjectKey(DIK_A, false));
  PumpMessages();
  ASSERT_TRUE(InputDeviceKeyEvents(kb, events, 8, n, lost));
  ASSERT_EQ(n, 1);
  EXPECT_EQ(events[0].scanCode, DIK_A);
  EXPECT_FALSE(events[0].down);

  // The exclusive mouse reads buttons and motion; the buttons the events left held count as
  // held by the system on a driver without a desktop pointer.
  ASSERT_TRUE(InputDeviceAcquire(ms));
  ASSERT_TRUE(InjectMouseButton(1, true, 3, 4));
  // The first pair is the position and the second the relative motion; dx and dy must come from
  // the second.
  ASSERT_TRUE(InjectMouseMotion(3, 4, 7, -2));
  PumpMessages();
  ASSERT_TRUE(InputDeviceMouseState(ms, m));
  EXPECT_EQ(m.buttons[1], 0x80);
  EXPECT_EQ(m.dx, 7);
  EXPECT_EQ(m.dy, -2);
  // The mask has one bit per button: button 1 gives 1 << 1 = 2.
  EXPECT_EQ(MouseButtonsFed(), 2u);
  EXPECT_TRUE(MouseGlobalState(nullptr, nullptr) & 2u);
  InputDeviceUnacquire(ms);
  EXPECT_FALSE(InputDeviceMouseState(ms, m));
  // The fed button mask follows events even while the mouse device is unacquired, so the release
  // still clears it.
  ASSERT_TRUE(InjectMouseButton(1, false, 3, 4));
  PumpMessages();
  EXPECT_EQ(MouseButtonsFed(), 0u);

  InputDeviceRelease(kb);
  InputDeviceRelease(ms);
}

TEST_F(InputDevices, CursorPositionInTheWindowAndOnTheDesktop) {
  ASSERT_TRUE(InjectMousePosition(12, 34));
  PumpMessages();
  Rect client;
  ASSERT_TRUE(WindowClientRect(client));
  Int x = 0, y = 0;
  MouseWindowState(&x, &y);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 34);
  // Desktop coordinates are the window's plus the client origin: with client.left at 100, x = 12
  // becomes 112.
  MouseGlobalState(&x, &y);
  EXPECT_EQ(x, client.left + 12);
  EXPECT_EQ(y, client.top + 34);

  // The box is given in desktop coordinates, hence the client origin in each edge.
  const Rect box{client.left + 5, client.top + 6, client.left + 50, client.top + 60};
  ASSERT_TRUE(MouseConfine(&box));
  Rect got;
  ASSERT_TRUE(MouseConfined(got));
  EXPECT_EQ(got.left, box.left);
  EXPECT_EQ(got.bottom, box.bottom);
  // A null rectangle lifts the confinement, after which the query returns false.
  ASSERT_TRUE(MouseConfine(nullptr));
  EXPECT_FALSE(MouseConfined(got));
}
