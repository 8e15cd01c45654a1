/*
 * Gives keyboard and mouse a device-like life over the shared input feed: create, set a level,
 * acquire, read, unacquire, release. A device holds only its settings and flags; events and states
 * live in the feed, so two devices of one kind take events from each other. Acquiring needs a
 * level and a window, and reads work only while acquired and for the matching kind. Relative mouse
 * mode starts with acquisition and ends with it.
 */
#include "platform/os/input_device.h"

#include <new>

#include "platform/os/mouse.h"
#include "platform/os/os_error.h"
#include "platform/os/video.h"
#include "platform/os/window.h"

namespace OS {

// A level of 0 means none was set yet, which InputDeviceAcquire tests for. An accepted level is
// never 0, as it has one bit of each pair.
struct InputDevice {
  InputDeviceKind kind;
  UInt level;
  bool acquired;
  bool relative;  // relative mouse mode was switched on by this device
};

namespace {

// True when exactly one of the two bits is set. Level 0x3 has both 0x1 and 0x2, so the comparison
// is true != true and the level is refused.
bool oneOf(UInt level, UInt a, UInt b) { return ((level & a) != 0) != ((level & b) != 0); }

// Forgets what the feed holds for the device's kind.
void drop(InputDeviceKind kind) {
  if (kind == InputDeviceKind::Keyboard) {
    KeyEvent events[InputBufferSize];
    // Reading is the only way to empty the feed for one kind; InputFeedReset would also wipe the
    // other device's data. The reads clear the overflow mark as well.
    while (KeyboardRead(events, InputBufferSize, nullptr) > 0) {
    }
  } else {
    MouseButtonEvent events[InputBufferSize];
    while (MouseRead(events, InputBufferSize, nullptr) > 0) {
    }
    MouseMotion m;
    // Zeroes the motion and wheel sums, so that movement from before the acquisition doesn't reach
    // the first state read. Held buttons are only copied and stay held.
    MouseTake(m);
  }
}

}  // namespace

InputDevice* InputDeviceCreate(InputDeviceKind kind) {
  if (!VideoReady()) {
    SetLastError("input devices not available: video is not initialised");
    return nullptr;
  }
  return new (std::nothrow) InputDevice{kind, 0, false, false};
}

void InputDeviceRelease(InputDevice* device) {
  if (!device) return;
  // Ends the relative mode this device may have switched on, which would otherwise outlive it.
  InputDeviceUnacquire(device);
  delete device;
}

bool InputDeviceSetLevel(InputDevice* device, UInt level) {
  if (!device) return false;
  if (!MainWindow()) {
    SetLastError("no window for the input device");
    return false;
  }
  const bool keyboard = device->kind == InputDeviceKind::Keyboard;
  // Foreground with non-exclusive, 0x6, passes for both kinds; with the Windows-key bit added,
  // 0x16, only for the keyboard. Foreground with exclusive, 0x5, passes only for the mouse.
  if (!oneOf(level, INPUT_EXCLUSIVE, INPUT_NONEXCLUSIVE) ||
      !oneOf(level, INPUT_FOREGROUND, INPUT_BACKGROUND) ||
      ((level & INPUT_NOWINKEY) &&
       (!keyboard || !(level & INPUT_FOREGROUND) || (level & INPUT_EXCLUSIVE))) ||
      (keyboard && (level & INPUT_EXCLUSIVE))) {
    SetLastError("cooperative level not valid for the device");
    return false;
  }
  // The level decides about relative mode at the moment of acquiring, so changing it later would
  // leave the two at odds.
  if (device->acquired) {
    SetLastError("cooperative level set while acquired");
    return false;
  }
  device->level = level;
  return true;
}

bool InputDeviceSetBufferSize(InputDevice* device, Int events) {
  if (!device) return false;
  if (events != InputBufferSize) {
    SetLastError("input buffer size not available");
    return false;
  }
  return true;
}

bool InputDeviceAcquire(InputDevice* device) {
  if (!device) return false;
  // A repeated call succeeds without reaching drop, so it loses no buffered input.
  if (device->acquired) return true;
  if (!device->level || !MainWindow()) {
    SetLastError("input device has no cooperative level with a window");
    return false;
  }
  drop(device->kind);
  if (device->kind == InputDeviceKind::Mouse && (device->level & INPUT_EXCLUSIVE))
    device->relative = MouseSetRelative(true);
  // Set whatever MouseSetRelative answered; its result only tells InputDeviceUnacquire whether
  // there is a mode to switch off.
  device->acquired = true;
  return true;
}

void InputDeviceUnacquire(InputDevice* device) {
  if (!device || !device->acquired) return;
  if (device->relative) MouseSetRelative(false);
  device->relative = false;
  device->acquired = false;
}

bool InputDeviceAcquired(const InputDevice* device) { return device && device->acquired; }

bool InputDeviceKeyEvents(InputDevice* device, KeyEvent* out, Int max, Int& count,
                          Bool& overflow) {
  // On failure count and overflow keep their old values, so the caller must test the result before
  // using them.
  if (!InputDeviceAcquired(device) || device->kind != InputDeviceKind::Keyboard) return false;
  count = KeyboardRead(out, max, &overflow);
  return true;
}

bool InputDeviceKeyState(InputDevice* device, Byte state[256]) {
  if (!InputDeviceAcquired(device) || device->kind != InputDeviceKind::Keyboard) return false;
  KeyboardState(state);
  return true;
}

bool InputDeviceButtonEvents(InputDevice* device, MouseButtonEvent* out, Int max, Int& count,
                             Bool& overflow) {
  if (!InputDeviceAcquired(device) || device->kind != InputDeviceKind::Mouse) return false;
  count = MouseRead(out, max, &overflow);
  return true;
}

bool InputDeviceMouseState(InputDevice* device, MouseMotion& state) {
  if (!InputDeviceAcquired(device) || device->kind != InputDeviceKind::Mouse) return false;
  MouseTake(state);
  return true;
}

}  // namespace OS
