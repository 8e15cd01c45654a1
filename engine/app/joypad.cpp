/*
 * Finds up to four joypads and turns two kinds of device into one set of values: a direction pad,
 * two sticks, eight axes and button bits. Enumeration fills the slots with pad users first and
 * joystick devices after them; update then branches on padUser, which is nonzero only for the
 * first kind. Button bits are worked out from those of the previous poll, so a pad needs one
 * update per frame.
 */
#include "engine/app/joypad.h"

#include <cmath>
#include <cstring>

#include "engine/app/app.h"
#include "engine/app/keyboard.h"
#include "engine/math/scalar.h"
#include "platform/os/joypad.h"

namespace OE {

Joypads TheJoypads;

namespace {

// KEY_PUSHED and KEY_RELEASED last one poll: a button held for two polls and then let go gives
// KEY_ON with KEY_PUSHED, KEY_ON, KEY_RELEASED, then 0.
void SetButton(Byte& state, Bool pressed) {
  if (pressed) state = (state & KEY_ON) ? Byte(KEY_ON) : Byte(KEY_ON | KEY_PUSHED);
  else state = (state & KEY_ON) ? Byte(KEY_RELEASED) : Byte(0);
}

// Scales by the larger component over the length: (1, 1) has m = 1 and length 1.414 and becomes
// about (0.707, 0.707), while (0.5, 0) stays as it is. The EPS test avoids dividing by zero at
// rest.
Vec2 DiscStick(const Vec2& s) {
  const float m = Max(std::fabs(s.x), std::fabs(s.y));
  return m > EPS ? s * (m / s.length()) : s;
}

void Sticks(Joypad& p) {
  for (Int i = 0; i < 2; i++) p.discSticks[i] = DiscStick(p.sticks[i]);
}

}  // namespace

Joypads::Joypads() {
  static const Char* const names[32] = {
      u"Joypad1",  u"Joypad2",  u"Joypad3",  u"Joypad4",  u"Joypad5",  u"Joypad6",
      u"Joypad7",  u"Joypad8",  u"Joypad9",  u"Joypad10", u"Joypad11", u"Joypad12",
      u"Joypad13", u"Joypad14", u"Joypad15", u"Joypad16", u"Joypad17", u"Joypad18",
      u"Joypad19", u"Joypad20", u"Joypad21", u"Joypad22", u"Joypad23", u"Joypad24",
      u"Joypad25", u"Joypad26", u"Joypad27", u"Joypad28", u"Joypad29", u"Joypad30",
      u"Joypad31", u"Joypad32"};
  for (Int i = 0; i < 32; i++) buttonNames[i] = names[i];
}

Bool IsXInputDevice(UInt productId) { return OS::IsXInputDevice(productId); }

void Joypads::enumerate() {
  for (Joypad& p : pads) {
    p.del();
    p = Joypad();
  }
  found = 0;
  if (!OS::JoypadsOpen()) return;

  for (Int user = 0; user < OS::XUSER_MAX_COUNT && found < 4; user++) {
    OS::XInputGamepad state;
    if (OS::XInputGetState(user, state)) pads[found++].padUser = Byte(user + 1);
  }

  constexpr Int MaxListed = 64;
  OS::JoystickInfo listed[MaxListed];
  const Int n = OS::JoystickEnumerate(listed, MaxListed);
  for (Int i = 0; i < n && found < 4; i++) {
    // A pad that is already read as a pad user would otherwise take a second slot here.
    if (IsXInputDevice(listed[i].productId)) continue;
    OS::Joystick* j = OS::JoystickCreate(listed[i].instance);
    if (!j) continue;
    Joypad& p = pads[found++];
    p.device = j;
    OS::JoystickSetAutoCenter(j, false);
    p.forceFeedbackAxes = Byte(Min(Max(OS::JoystickForceFeedbackAxes(j), 0), 2));
    if (p.forceFeedbackAxes) p.effect = OS::JoystickCreateConstantForce(j, 0);
  }
}

void Joypad::acquire() {
  if (!device) return;
  if (TheApp.active()) {
    if (OS::JoystickAcquire(device) && effect) OS::JoystickEffectStart(effect, 1);
  } else {
    OS::JoystickUnacquire(device);
  }
}

// The effect is released before the device it was created on. A pad user has no device, so nothing
// happens for it.
void Joypad::del() {
  if (!device) return;
  OS::JoystickUnacquire(device);
  if (effect) OS::JoystickEffectRelease(effect);
  OS::JoystickRelease(device);
  effect = nullptr;
  device = nullptr;
}

void Joypad::update() {
  if (padUser) {
    OS::XInputGamepad s;
    if (!OS::XInputGetState(padUser - 1, s)) {
      // A pad that stops answering reads as at rest; its held buttons vanish without KEY_RELEASED,
      // unlike in the joystick branch.
      dpad = Vec2(0, 0);
      sticks[0] = sticks[1] = discSticks[0] = discSticks[1] = Vec2(0, 0);
      std::memset(axes, 0, sizeof axes);
      std::memset(buttons, 0, sizeof buttons);
      return;
    }
    const UShort b = s.buttons;
    const Bool pressed[12] = {
        (b & OS::XINPUT_GAMEPAD_A) != 0,
        (b & OS::XINPUT_GAMEPAD_B) != 0,
        (b & OS::XINPUT_GAMEPAD_X) != 0,
        (b & OS::XINPUT_GAMEPAD_Y) != 0,
        (b & OS::XINPUT_GAMEPAD_LEFT_SHOULDER) != 0,
        (b & OS::XINPUT_GAMEPAD_RIGHT_SHOULDER) != 0,
        s.leftTrigger >= OS::XINPUT_GAMEPAD_TRIGGER_THRESHOLD,
        s.rightTrigger >= OS::XINPUT_GAMEPAD_TRIGGER_THRESHOLD,
        (b & OS::XINPUT_GAMEPAD_LEFT_THUMB) != 0,
        (b & OS::XINPUT_GAMEPAD_RIGHT_THUMB) != 0,
        (b & OS::XINPUT_GAMEPAD_START) != 0,
        (b & OS::XINPUT_GAMEPAD_BACK) != 0,
    };
    for (Int i = 0; i < 12; i++) SetButton(buttons[i], pressed[i]);

    dpad = Vec2(float(((b & OS::XINPUT_GAMEPAD_DPAD_RIGHT) != 0) - ((b & OS::XINPUT_GAMEPAD_DPAD_LEFT) != 0)),
                float(((b & OS::XINPUT_GAMEPAD_DPAD_UP) != 0) - ((b & OS::XINPUT_GAMEPAD_DPAD_DOWN) != 0)));
    if (dpad.length() > 1) dpad.normalize();

    axes[0] = float(s.thumbLX) / 32768;
    axes[1] = float(s.thumbLY) / 32768;
    axes[3] = float(s.thumbRX) / 32768;
    axes[4] = float(s.thumbRY) / 32768;
    axes[6] = float(s.leftTrigger) / 255;
    axes[7] = float(s.rightTrigger) / 255;
    sticks[0] = Vec2(axes[0], axes[1]);
    sticks[1] = Vec2(axes[3], axes[4]);
    Sticks(*this);
    return;
  }

  if (!device) return;
  OS::JoyState s;
  OS::JoystickPoll(device);
  if (!OS::JoystickGetState(device, s)) {
    // Acquiring again is for a later poll; this one goes on with centred values, so held buttons
    // pass through SetButton and give KEY_RELEASED.
    if (TheApp.active()) acquire();
    s.x = s.y = s.z = s.rx = s.ry = s.rz = OS::JoyAxisCentre;
    s.sliders[0] = s.sliders[1] = OS::JoyAxisCentre;
    for (UInt& pov : s.pov) pov = OS::JoyHatCentred;
    std::memset(s.buttons, 0, sizeof s.buttons);
  }
  for (Int i = 0; i < 32; i++) SetButton(buttons[i], (s.buttons[i] & 0x80) != 0);

  if (s.pov[0] == OS::JoyHatCentred) {
    dpad = Vec2(0, 0);
  } else {
    // The hat counts hundredths of a degree clockwise from up: 0 gives 90 degrees and (0, 1), 9000
    // gives 0 degrees and (1, 0).
    const double a = (90.0 - double(s.pov[0]) / 100.0) * PI_D / 180.0;
    dpad = Vec2(float(Cos(a)), float(Sin(a)));
  }

  const Int values[8] = {s.x, s.y, s.z, s.rx, s.ry, s.rz, s.sliders[0], s.sliders[1]};
  for (Int i = 0; i < 8; i++) axes[i] = float(values[i] - OS::JoyAxisCentre) / 32768;
  // The device's y grows downwards, so it is negated to keep the sticks y up; the second stick is
  // z and rz, axes 2 and 5.
  sticks[0] = Vec2(axes[0], -axes[1]);
  sticks[1] = Vec2(axes[2], -axes[5]);
  Sticks(*this);
}

}  // namespace OE
