#pragma once

// The keyboard and the mouse as devices over the input feed (input_feed.h), in the shape the
// engine's input code drives them: made while video runs, given a cooperative level with the
// window and a buffer size, and read only while acquired. Acquiring drops what the feed
// buffered before, as a device starts its buffer afresh.
//
// Acquiring the mouse at the exclusive level puts it in relative mode (the cursor hidden and
// held); a video driver without relative mode leaves the cursor free, and the device is still
// acquired and reads motion. The Windows-key blocking of the keyboard has no counterpart: the
// level is kept and nothing more. A foreground device is acquired only while the program is
// in the foreground: the engine unacquires it when the program goes to the background.

#include "base/types.h"
#include "platform/os/input_feed.h"

namespace OS {

using OE::UInt;

enum class InputDeviceKind { Keyboard, Mouse };

// Cooperative level bits: one of exclusive and non-exclusive, one of foreground and
// background, and for the keyboard the Windows-key blocking.
constexpr UInt INPUT_EXCLUSIVE = 0x1, INPUT_NONEXCLUSIVE = 0x2, INPUT_FOREGROUND = 0x4,
               INPUT_BACKGROUND = 0x8, INPUT_NOWINKEY = 0x10;

struct InputDevice;

// Null with LastError when video is not running.
InputDevice* InputDeviceCreate(InputDeviceKind kind);
// Unacquires and frees it; null does nothing.
void InputDeviceRelease(InputDevice* device);

// False with LastError without the window or for a level that is not one of each pair
// (Windows-key blocking only for a non-exclusive foreground keyboard; an exclusive keyboard
// is refused, as the keyboard is shared with the system).
bool InputDeviceSetLevel(InputDevice* device, UInt level);
// Buffered events kept between two reads. The feed keeps InputBufferSize events, the one
// size a device takes; any other is refused with LastError.
bool InputDeviceSetBufferSize(InputDevice* device, Int events);

// False with LastError before a level was set or when the window is gone.
bool InputDeviceAcquire(InputDevice* device);
void InputDeviceUnacquire(InputDevice* device);
bool InputDeviceAcquired(const InputDevice* device);

// Reads fail (false, nothing written) when the device is not acquired or not of the kind.
// Buffered reads take up to `max` events, oldest first, and tell whether events were lost.
bool InputDeviceKeyEvents(InputDevice* device, KeyEvent* out, Int max, Int& count,
                          Bool& overflow);
bool InputDeviceKeyState(InputDevice* device, Byte state[256]);
bool InputDeviceButtonEvents(InputDevice* device, MouseButtonEvent* out, Int max, Int& count,
                             Bool& overflow);
// Buttons held and the motion and wheel since the last state read.
bool InputDeviceMouseState(InputDevice* device, MouseMotion& state);

}  // namespace OS
