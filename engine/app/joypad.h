#pragma once

#include "engine/core/types.h"
#include "engine/math/vec.h"

namespace OS {
struct Joystick;
struct JoystickEffect;
}

namespace OE {

// One joypad: a game pad read as a pad user, or another controller read as a joystick
// device. Its button bits are recomputed at every poll (no double bit).
struct Joypad {
  Vec2 dpad{0, 0};            // (right - left, up - down), at most unit length
  Vec2 sticks[2] = {{0, 0}, {0, 0}};      // -1..1, y up
  Vec2 discSticks[2] = {{0, 0}, {0, 0}};  // the sticks mapped from the square onto the disc
  float axes[8] = {};         // -1..1 in the device's own direction convention
  Byte buttons[32] = {};      // KEY_ON, KEY_PUSHED, KEY_RELEASED
  Byte forceFeedbackAxes = 0; // 0..2
  Byte padUser = 0;           // pad user + 1; 0 for a joystick device
  OS::Joystick* device = nullptr;
  OS::JoystickEffect* effect = nullptr;  // constant force; null without force feedback

  void update();
  void acquire();
  void del();
};

// The joypads found when the input devices were created (no later ones are seen).
struct Joypads {
  Byte found = 0;  // 0..4
  const Char* buttonNames[32] = {};
  Joypad pads[4];

  Joypads();
  Joypads(const Joypads&) = delete;
  Joypads& operator=(const Joypads&) = delete;

  Byte count() const { return found; }
  Joypad& operator[](Int i) { return pads[i]; }
  void enumerate();
};

extern Joypads TheJoypads;

// A game pad of this product ((product << 16) | vendor) is attached: it is read as a pad user.
Bool IsXInputDevice(UInt productId);

}  // namespace OE
