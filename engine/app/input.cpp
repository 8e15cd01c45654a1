/*
 * Drives the keyboard, mouse, touches and joypads as one unit for the application. Creation sets
 * up both window devices before it lists the joypads; each frame then pumps messages, updates the
 * devices and finally clears them. Pumping delivers the events that the updates read, so it has to
 * come first.
 */
#include "engine/app/input.h"

#include "engine/app/app.h"
#include "engine/app/joypad.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "platform/os/input_device.h"
#include "platform/os/input_feed.h"
#include "platform/os/joypad.h"
#include "platform/os/key_codes.h"
#include "platform/os/messages.h"

namespace OE {

// The keyboard and mouse devices stand directly on the events of the window: there is no
// interface object of their own to create or release.
Bool InputCreate() {
  using namespace OS;
  Keyboard& kb = TheKeyboard;
  Mouse& ms = TheMouse;
  if (!kb.device) kb.device = InputDeviceCreate(InputDeviceKind::Keyboard);
  if (!ms.device) ms.device = InputDeviceCreate(InputDeviceKind::Mouse);
  if (!kb.device || !ms.device) return false;
  if (!InputDeviceSetLevel(kb.device, Keyboard::deviceLevel()) ||
      !InputDeviceSetLevel(ms.device, Mouse::deviceLevel()))
    return false;
  if (!InputDeviceSetBufferSize(kb.device, InputBufferSize) ||
      !InputDeviceSetBufferSize(ms.device, InputBufferSize))
    return false;

  ms.create();
  // The system's layout is known only now that video runs.
  kb.setLayout(KeyboardLayoutKind());
  TheJoypads.enumerate();
  if (TheApp.active()) InputAcquire();
  return true;
}

void InputPumpMessages() {
  UInt waiting = 0;
  OS::PumpMessagesOnePushEach(&waiting);
  TheMouse.waitingPushes = waiting;
}

// The keyboard goes first, so its credit check sees the mouse buttons as they were before this
// frame's mouse update.
void InputUpdate() {
  TheKeyboard.update();
  TheMouse.update();
  for (Int i = TheJoypads.count() - 1; i >= 0; i--) TheJoypads[i].update();
  TouchesUpdate();
}

void InputClear() {
  TheKeyboard.clear();
  TheMouse.clear();
  TouchesClear();
}

// The keyboard and joypad calls also let go of their devices when the application is inactive, so
// this serves both changes of activation.
void InputAcquire() {
  OS::XInputEnable(TheApp.active());
  TheKeyboard.acquire();
  TheMouse.acquire();
  for (Int i = TheJoypads.count() - 1; i >= 0; i--) TheJoypads[i].acquire();
}

void InputDropWaiting() {
  OS::PumpMessages();
  OS::KeyEvent keys[OS::InputBufferSize];
  // A full buffer may mean that more is waiting, so reading goes on until one comes back short.
  while (OS::KeyboardRead(keys, OS::InputBufferSize, nullptr) == OS::InputBufferSize) {
  }
  OS::MouseButtonEvent buttons[OS::InputBufferSize];
  while (OS::MouseRead(buttons, OS::InputBufferSize, nullptr) == OS::InputBufferSize) {
  }
  Keyboard& kb = TheKeyboard;
  kb.clearStates();
  kb.charCount = kb.keyCount = 0;
  for (Byte b = 0; b < 8; b++) TheMouse.eat(b);
  TheMouse.waitingPushes = 0;
}

void InputDel() {
  // All four slots are deleted, whatever the count found, and the joypad system is closed only
  // after its devices are released.
  for (Int i = 3; i >= 0; i--) TheJoypads[i].del();
  TheJoypads.found = 0;
  OS::JoypadsClose();
  TheMouse.del();
  TheKeyboard.del();
}

}  // namespace OE
