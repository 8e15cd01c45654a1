#pragma once

// The input devices' data as the engine's keyboard and mouse read it each frame: buffered
// key and button events (256 at most between two reads, like the devices they stand in
// for) and immediate states, kept from the events the message pump translates (messages.h).
// Auto-repeated key presses are not events here.

#include "base/types.h"

namespace OS {

using OE::Bool;
using OE::Byte;
using OE::Int;
using OE::UInt;

constexpr Int InputBufferSize = 256;

struct KeyEvent {
  Byte scanCode;  // DirectInput-style scan code (key_codes.h)
  Bool down;
};

struct MouseButtonEvent {
  Byte button;  // 0 left, 1 right, 2 middle, 3 X1, 4 X2, 5..7 further buttons
  Bool down;
};

struct MouseMotion {
  Int dx, dy;        // pixels moved since the last read (y down)
  Int dz;            // wheel since the last read, 120 per notch, positive away from the user
  Byte buttons[8];   // 0x80 while held
};

// Takes up to `max` buffered key events, oldest first; `overflow` (may be null) tells whether
// events were lost since the last read.
Int KeyboardRead(KeyEvent* out, Int max, Bool* overflow);
// The immediate state of all 256 scan codes: 0x80 while held.
void KeyboardState(Byte state[256]);

Int MouseRead(MouseButtonEvent* out, Int max, Bool* overflow);
// The buttons held now and the motion and wheel since the last call (which resets them).
void MouseTake(MouseMotion& out);
// The buttons that the fed events left held: bit n for button n.
UInt MouseButtonsFed();

// Forgets buffered events, held keys and buttons, and accumulated motion.
void InputFeedReset();

// Called by the message pump for each translated event.
void FeedKey(Int scanCode, bool down);
void FeedMouseButton(Int button, bool down);
void FeedMouseMotion(Int dx, Int dy);
void FeedMouseWheel(Int dz);

}  // namespace OS
