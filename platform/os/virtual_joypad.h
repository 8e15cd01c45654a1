#pragma once

// Virtual joysticks for tests: devices on SDL's joystick list, driven by these calls instead
// of hardware. A device attached before JoypadsOpen is taken by it like a real one (a pad as a
// game pad user, a plain joystick as a joystick). Values set here are seen at the next poll.

#include "base/types.h"

namespace OS {

using OE::Byte;
using OE::Int;
using OE::UShort;

enum class PadButton {
  A, B, X, Y, Back, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
  DpadUp, DpadDown, DpadLeft, DpadRight
};
enum class PadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger };

// Hat directions; north-east is HatUp | HatRight.
constexpr Byte HatCentred = 0, HatUp = 1, HatRight = 2, HatDown = 4, HatLeft = 8;

// A game pad (a game controller with the standard layout). Returns its handle, -1 with
// LastError on failure.
Int VirtualPadAttach(UShort vendor, UShort product, const char* name);
// A plain joystick with the given numbers of axes, buttons and hats.
Int VirtualJoystickAttach(Int axes, Int buttons, Int hats, UShort vendor, UShort product,
                          const char* name);

bool VirtualPadButton(Int pad, PadButton button, bool down);
// As the device reports it: sticks -32768..32767 with y pointing down, triggers 0..32767.
bool VirtualPadAxis(Int pad, PadAxis axis, Int value);

// Axis values -32768..32767; hat directions from the Hat* bits.
bool VirtualJoystickAxis(Int joystick, Int axis, Int value);
bool VirtualJoystickButton(Int joystick, Int button, bool down);
bool VirtualJoystickHat(Int joystick, Int hat, Byte directions);

// Unplugs one device; unplugs every device attached here.
bool VirtualDetach(Int handle);
void VirtualDetachAll();

}  // namespace OS
