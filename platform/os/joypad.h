#pragma once

// Joypads in the two shapes the engine's input code reads them: game pads (SDL game
// controllers) as numbered pad users with a packed button word, and every other joystick as a
// device with an absolute-axis state record, acquisition and a constant-force effect.
//
// The attached devices are taken once, by JoypadsOpen: game controllers in SDL's device order
// become users 0 to 3, and every joystick (game controllers included, as the device listing
// names them too) is listed for JoystickEnumerate. A device attached later is not seen until the
// next JoypadsOpen; a device that goes away reads as disconnected.

#include "base/types.h"

namespace OS {

using OE::Bool;
using OE::Byte;
using OE::Char;
using OE::Int;
using OE::Short;
using OE::UInt;
using OE::UShort;

// ---- Game pads ----

constexpr Int XUSER_MAX_COUNT = 4;

// Bits of XInputGamepad::buttons.
constexpr UShort XINPUT_GAMEPAD_DPAD_UP = 0x0001;
constexpr UShort XINPUT_GAMEPAD_DPAD_DOWN = 0x0002;
constexpr UShort XINPUT_GAMEPAD_DPAD_LEFT = 0x0004;
constexpr UShort XINPUT_GAMEPAD_DPAD_RIGHT = 0x0008;
constexpr UShort XINPUT_GAMEPAD_START = 0x0010;
constexpr UShort XINPUT_GAMEPAD_BACK = 0x0020;
constexpr UShort XINPUT_GAMEPAD_LEFT_THUMB = 0x0040;
constexpr UShort XINPUT_GAMEPAD_RIGHT_THUMB = 0x0080;
constexpr UShort XINPUT_GAMEPAD_LEFT_SHOULDER = 0x0100;
constexpr UShort XINPUT_GAMEPAD_RIGHT_SHOULDER = 0x0200;
constexpr UShort XINPUT_GAMEPAD_A = 0x1000;
constexpr UShort XINPUT_GAMEPAD_B = 0x2000;
constexpr UShort XINPUT_GAMEPAD_X = 0x4000;
constexpr UShort XINPUT_GAMEPAD_Y = 0x8000;

// A trigger value from which a trigger counts as pressed.
constexpr Byte XINPUT_GAMEPAD_TRIGGER_THRESHOLD = 30;

struct XInputGamepad {
  UShort buttons;            // XINPUT_GAMEPAD_* bits
  Byte leftTrigger;          // 0..255
  Byte rightTrigger;         // 0..255
  Short thumbLX, thumbLY;    // -32768..32767, y pointing up
  Short thumbRX, thumbRY;
};

// The state of pad user 0..3. False (and a zeroed state) when the user has no pad or its pad
// went away. While pads are disabled a connected pad reads as neutral.
bool XInputGetState(Int user, XInputGamepad& state);
// Pads report their state (true, the start) or read as neutral (false).
void XInputEnable(bool enable);

// ---- Joysticks ----

// An instance identifier, unique per attached device for as long as it stays attached.
struct DeviceGuid {
  Byte bytes[16];
  bool operator==(const DeviceGuid&) const = default;
};

constexpr Int JoystickNameMax = 260;  // code units of JoystickInfo::productName, with the 0

struct JoystickInfo {
  DeviceGuid instance;
  UInt productId;                    // (product << 16) | vendor, 0 when the device gives none
  Char productName[JoystickNameMax]; // zero-terminated, cut at a code point
};

// Absolute-axis state. Axes run 0..65535 with 32768 at the centre (axes the device lacks read
// 32768); hats give hundredths of degrees clockwise from north, JoyHatCentred when centred or
// absent; buttons read 0x80 while held.
struct JoyState {
  Int x, y, z;
  Int rx, ry, rz;
  Int sliders[2];
  UInt pov[4];
  Byte buttons[32];
};
static_assert(sizeof(JoyState) == 80, "joystick state is 80 bytes");

constexpr Int JoyAxisCentre = 32768;
constexpr UInt JoyHatCentred = 0xFFFFFFFFu;

// Magnitudes of force-feedback effects run -10000..10000.
constexpr Int FfMaxMagnitude = 10000;

struct Joystick;
struct JoystickEffect;

// Starts SDL's joystick, game-controller and haptic subsystems (when not started by an earlier
// open) and takes the attached devices as described above; an open again takes them anew.
// False with LastError when joysticks are not available.
bool JoypadsOpen();
// Forgets the devices taken and stops the subsystems started by JoypadsOpen. Joysticks still
// created keep the subsystems alive until they are released.
void JoypadsClose();

// The joysticks taken by the last JoypadsOpen, in device order; writes at most `max`, returns
// how many were written.
Int JoystickEnumerate(JoystickInfo* out, Int max);
// True when a game pad of that product (JoystickInfo::productId) was taken by the last open:
// such a device is already read as a pad user.
bool IsXInputDevice(UInt productId);

// Opens a listed joystick; null with LastError when it is gone or cannot be opened.
Joystick* JoystickCreate(const DeviceGuid& instance);
// Closes it; its effects stop and stay usable only for JoystickEffectRelease.
void JoystickRelease(Joystick* joystick);

// States are read only while acquired; acquiring fails for a device that went away.
// Unacquiring stops the device's effects.
bool JoystickAcquire(Joystick* joystick);
void JoystickUnacquire(Joystick* joystick);
// Fetches the device's new data; false when not acquired.
bool JoystickPoll(Joystick* joystick);
// False when not acquired or when the device went away (it is then no longer acquired).
bool JoystickGetState(Joystick* joystick, JoyState& state);

// Device's automatic centring force on or off; false when it has none.
bool JoystickSetAutoCenter(Joystick* joystick, bool on);
// The device's force-feedback actuator axes usable by a constant force, 0 when none.
Int JoystickForceFeedbackAxes(Joystick* joystick);

// A constant force of `magnitude` (-10000..10000, clamped) over the device's actuator axes,
// with direction 0, infinite duration and full gain. Null with LastError when the device has
// no constant force.
JoystickEffect* JoystickCreateConstantForce(Joystick* joystick, Int magnitude);
// Starts the effect for `iterations` runs; the device must be acquired.
bool JoystickEffectStart(JoystickEffect* effect, UInt iterations);
bool JoystickEffectStop(JoystickEffect* effect);
void JoystickEffectRelease(JoystickEffect* effect);

}  // namespace OS
