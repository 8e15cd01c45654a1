#pragma once

// The input layer on a real window of the offscreen video driver: tests put SDL events on
// the queue, and each frame pumps them through the window procedure and updates the devices
// as the application's loop does.

#include <gtest/gtest.h>

#include <initializer_list>

#include "app_reset.h"
#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/app/input.h"
#include "engine/app/joypad.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/frame_clock.h"
#include "platform/os/event_inject.h"
#include "platform/os/input_feed.h"
#include "platform/os/key_codes.h"
#include "platform/os/messages.h"
#include "platform/os/video.h"
#include "platform/os/virtual_joypad.h"

class InputTest : public ::testing::Test {
 protected:
  // Application flags for the devices, set before they are created.
  virtual OE::UInt flags() const { return 0; }

  void SetUp() override {
    using namespace OE;
    ResetAppState();
    ResetDevices();
    ASSERT_TRUE(OS::VideoInit());
    TheApp.flags = flags();
    TheApp.appName = u"Input";
    TheApp.desktopW = 1024;
    TheApp.desktopH = 768;
    TheApp.workArea = App::Edges{0, 0, 1024, 768};
    TheApp.windowCreate();  // 800 x 600 client area
    // The screen's half extents as the display sets them for it (height unit 1).
    D.w = 800.0f / 600.0f;
    D.h = 1;
    ASSERT_TRUE(InputCreate());
    TheApp.setActive(true);
    OS::FlushMessages();
    OS::InputFeedReset();
    Clock.appTime = 10;
    Clock.delta = 0;
  }

  void TearDown() override {
    using namespace OE;
    InputDel();
    TheApp.windowDel();
    OS::VideoQuit();
    OS::VirtualDetachAll();
    ResetAppState();
    ResetDevices();
    D.w = D.h = 0;
  }

  // The devices' frame state as a new process has it.
  static void ResetDevices() {
    using namespace OE;
    Keyboard& k = TheKeyboard;
    k.clearStates();
    for (OE::Byte& s : k.states) s = 0;
    k.charHead = k.charCount = k.keyHead = k.keyCount = 0;
    k.lastPushed = k.doubleCandidate = -1;
    k.controlLatch = k.ctrl = k.shift = k.alt = k.win = false;
    k.setLayout(KEYBOARD_QWERTY);
    Mouse& m = TheMouse;
    for (OE::Byte& b : m.buttons) b = 0;
    m.lastPushed = m.doubleCandidate = -1;
    m.clipSet = m.clipToWindow = m.frozen = m.freezeRequest = false;
    m.pos = m.windowPos = m.exclusivePos = m.delta = Vec2(0, 0);
    m.inWindow = false;
    m.wheel = 0;
    Touches.clear();
    TouchEmulation = false;
  }

  // One frame at application time t: messages pumped, devices updated.
  static void Frame(float t) {
    OE::InputPumpMessages();
    OE::Clock.appTime = t;
    OE::InputUpdate();
  }
  static void EndFrame() { OE::InputClear(); }
  static void FullFrame(float t) {
    Frame(t);
    EndFrame();
  }

  static void Key(OE::Int dik, bool down, bool repeat = false) {
    ASSERT_TRUE(OS::InjectKey(dik, down, repeat));
  }
  // Keys pressed, one frame each, and left held.
  void Hold(std::initializer_list<OE::Int> keys) {
    for (OE::Int k : keys) {
      Key(k, true);
      FullFrame(now += 1);
    }
  }
  void Release(std::initializer_list<OE::Int> keys) {
    for (OE::Int k : keys) {
      Key(k, false);
      FullFrame(now += 1);
    }
  }

  float now = 10;
};
