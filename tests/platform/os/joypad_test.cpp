/*
 * Attaches virtual pads and joysticks, opens the joypad layer, moves the controls and checks the
 * values read back. Pads are read by user number through the XInput calls, plain joysticks through
 * a handle that must be created and acquired. Devices have to be attached before JoypadsOpen,
 * since the list is taken there and stays as it is until the next open.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/joypad.h"
#include "platform/os/os_error.h"
#include "platform/os/virtual_joypad.h"

// The machine running these tests has no joystick of its own: every device is virtual.

using namespace OS;

namespace {

// Helpers shared by the tests, with a teardown that leaves no device or disabled state for the
// next one.
class Joypads : public ::testing::Test {
 protected:
  void TearDown() override {
    // Turns reading back on in case a test stopped while it was off.
    XInputEnable(true);
    JoypadsClose();
    VirtualDetachAll();
  }

  static Int pad(UShort vendor, UShort product, const char* name = "Pad") {
    // The helpers use EXPECT because the ASSERT macros return without a value and so cannot be
    // used in a function that returns one. A failed attach is recorded and the negative handle is
    // still returned.
    Int h = VirtualPadAttach(vendor, product, name);
    EXPECT_GE(h, 0) << LastError();
    return h;
  }
  static Int stick(Int axes, Int buttons, Int hats, const char* name = "Stick") {
    // The fixed vendor 0x0F00 and product 0x0001 show up in the list as product id 0x00010F00.
    Int h = VirtualJoystickAttach(axes, buttons, hats, 0x0F00, 0x0001, name);
    EXPECT_GE(h, 0) << LastError();
    return h;
  }

  static std::vector<JoystickInfo> listed() {
    // Room for 16 devices; the list is then cut to the count the call returns.
    std::vector<JoystickInfo> all(16);
    all.resize(JoystickEnumerate(all.data(), static_cast<Int>(all.size())));
    return all;
  }

  static bool connected(Int user) {
    XInputGamepad s;
    // False covers both a user with no pad and a number outside 0 to 3.
    return XInputGetState(user, s);
  }

  static XInputGamepad padState(Int user = 0) {
    XInputGamepad s;
    EXPECT_TRUE(XInputGetState(user, s));
    return s;
  }

  // Opens the only listed plain joystick, acquired.
  static Joystick* openStick() {
    std::vector<JoystickInfo> all = listed();
    for (const JoystickInfo& info : all) {
      // Pads are in the same list and are passed over, so the joystick is found wherever it was
      // attached. The caller releases the handle and must check for null.
      if (IsXInputDevice(info.productId)) continue;
      Joystick* j = JoystickCreate(info.instance);
      EXPECT_NE(j, nullptr) << LastError();
      EXPECT_TRUE(JoystickAcquire(j));
      return j;
    }
    ADD_FAILURE() << "no plain joystick listed";
    return nullptr;
  }

  static JoyState stickState(Joystick* j) {
    JoyState s;
    // Both calls need an acquired joystick, so this helper records failures for one that is not.
    EXPECT_TRUE(JoystickPoll(j));
    EXPECT_TRUE(JoystickGetState(j, s));
    return s;
  }
};

}  // namespace

TEST_F(Joypads, PadsBecomeUsersAndEveryDeviceIsListed) {
  pad(0x045E, 0x028E, "Pad one");
  // The last four bytes are the UTF-8 form of U+1F3AE, which must come back as a surrogate pair in
  // the UTF-16 name.
  stick(3, 4, 1, "Drążek \xF0\x9F\x8E\xAE");
  pad(0x046D, 0xC21D, "Pad two");
  ASSERT_TRUE(JoypadsOpen()) << LastError();

  // The joystick attached between the pads takes no user number, so the second pad is user 1, not
  // 2.
  EXPECT_TRUE(connected(0));
  EXPECT_TRUE(connected(1));
  EXPECT_FALSE(connected(2));
  EXPECT_FALSE(connected(3));
  EXPECT_FALSE(connected(-1));
  EXPECT_FALSE(connected(4));

  std::vector<JoystickInfo> all = listed();
  ASSERT_EQ(all.size(), 3u);
  // The product is in the high word and the vendor in the low one: 0x028E << 16 | 0x045E =
  // 0x028E045E.
  EXPECT_EQ(all[0].productId, 0x028E045Eu);
  EXPECT_EQ(all[1].productId, 0x00010F00u);
  EXPECT_EQ(all[2].productId, 0xC21D046Du);
  EXPECT_EQ(std::u16string(all[0].productName), u"Pad one");
  EXPECT_EQ(std::u16string(all[1].productName), u"Drążek \U0001F3AE");
  EXPECT_FALSE(all[0].instance == all[1].instance);
  EXPECT_FALSE(all[0].instance == all[2].instance);

  // The pads are already users; only the plain joystick is left to be read as a joystick.
  EXPECT_TRUE(IsXInputDevice(all[0].productId));
  EXPECT_FALSE(IsXInputDevice(all[1].productId));
  EXPECT_TRUE(IsXInputDevice(all[2].productId));

  // A short output array takes the first devices.
  JoystickInfo one[1];
  EXPECT_EQ(JoystickEnumerate(one, 1), 1);
  EXPECT_TRUE(one[0].instance == all[0].instance);
}

TEST_F(Joypads, FourUsersAtMostAndNoDeviceAfterOpen) {
  // One pad more than there are user numbers: the fifth is listed but belongs to no user.
  for (UShort i = 0; i < 5; ++i) pad(0x1000, static_cast<UShort>(0x20 + i));
  ASSERT_TRUE(JoypadsOpen()) << LastError();
  for (Int user = 0; user < 4; ++user) EXPECT_TRUE(connected(user)) << user;
  EXPECT_EQ(listed().size(), 5u);

  // Plugged in later: not seen until the devices are taken again.
  pad(0x1000, 0x30);
  EXPECT_EQ(listed().size(), 5u);
  // Opening again without closing first is allowed and refreshes the list.
  ASSERT_TRUE(JoypadsOpen());
  EXPECT_EQ(listed().size(), 6u);
}

TEST_F(Joypads, PadButtons) {
  Int p = pad(0x045E, 0x028E);
  ASSERT_TRUE(JoypadsOpen()) << LastError();
  EXPECT_EQ(padState().buttons, 0);

  const struct {
    PadButton button;
    UShort bit;
  } cases[] = {
      {PadButton::A, XINPUT_GAMEPAD_A},
      {PadButton::B, XINPUT_GAMEPAD_B},
      {PadButton::X, XINPUT_GAMEPAD_X},
      {PadButton::Y, XINPUT_GAMEPAD_Y},
      {PadButton::LeftShoulder, XINPUT_GAMEPAD_LEFT_SHOULDER},
      {PadButton::RightShoulder, XINPUT_GAMEPAD_RIGHT_SHOULDER},
      {PadButton::Start, XINPUT_GAMEPAD_START},
      {PadButton::Back, XINPUT_GAMEPAD_BACK},
      {PadButton::LeftStick, XINPUT_GAMEPAD_LEFT_THUMB},
      {PadButton::RightStick, XINPUT_GAMEPAD_RIGHT_THUMB},
      {PadButton::DpadUp, XINPUT_GAMEPAD_DPAD_UP},
      {PadButton::DpadDown, XINPUT_GAMEPAD_DPAD_DOWN},
      {PadButton::DpadLeft, XINPUT_GAMEPAD_DPAD_LEFT},
      {PadButton::DpadRight, XINPUT_GAMEPAD_DPAD_RIGHT},
  };
  // One button is held at a time and the whole mask is compared, so a wrong extra bit or a button
  // that stays down fails as well.
  for (const auto& c : cases) {
    ASSERT_TRUE(VirtualPadButton(p, c.button, true));
    EXPECT_EQ(padState().buttons, c.bit) << static_cast<int>(c.button);
    ASSERT_TRUE(VirtualPadButton(p, c.button, false));
  }
  EXPECT_EQ(padState().buttons, 0);

  // Several at once.
  VirtualPadButton(p, PadButton::A, true);
  VirtualPadButton(p, PadButton::DpadLeft, true);
  EXPECT_EQ(padState().buttons, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_DPAD_LEFT);
}

TEST_F(Joypads, PadSticksPointUpAndTriggersRunTo255) {
  Int p = pad(0x045E, 0x028E);
  ASSERT_TRUE(JoypadsOpen()) << LastError();
  XInputGamepad s = padState();
  EXPECT_EQ(s.leftTrigger, 0);
  EXPECT_EQ(s.rightTrigger, 0);
  EXPECT_EQ(s.thumbLX, 0);
  EXPECT_EQ(s.thumbLY, 0);

  // The x axes pass through unchanged over the full signed 16-bit range.
  for (Int x : {-32768, -1, 12345, 32767}) {
    ASSERT_TRUE(VirtualPadAxis(p, PadAxis::LeftX, x));
    ASSERT_TRUE(VirtualPadAxis(p, PadAxis::RightX, x));
    s = padState();
    EXPECT_EQ(s.thumbLX, x);
    EXPECT_EQ(s.thumbRX, x);
  }

  // The device's y points down: pushed up (-32768) reads as fully up (32767, clamped).
  const struct {
    // The sign is flipped, so -100 reads 100 and 32767 reads -32767. Only -32768 needs the clamp,
    // as 32768 does not fit in 16 bits.
    Int device, thumb;
  } ys[] = {{-32768, 32767}, {-100, 100}, {0, 0}, {100, -100}, {32767, -32767}};
  for (const auto& c : ys) {
    ASSERT_TRUE(VirtualPadAxis(p, PadAxis::LeftY, c.device));
    ASSERT_TRUE(VirtualPadAxis(p, PadAxis::RightY, c.device));
    s = padState();
    EXPECT_EQ(s.thumbLY, c.thumb) << c.device;
    EXPECT_EQ(s.thumbRY, c.thumb) << c.device;
  }

  // Triggers: 0..32767 rounded onto 0..255; 3791 is the first value reaching the threshold.
  const struct {
    // The trigger is device * 255 / 32767, rounded: 64 gives 0.498 and reads 0, 65 gives 0.506 and
    // reads 1, 3790 gives 29.49 and reads 29, 3791 gives 29.50 and reads 30.
    Int device, trigger;
  } ts[] = {{0, 0}, {64, 0}, {65, 1}, {3790, 29}, {3791, 30}, {16384, 128}, {32767, 255}};
  for (const auto& c : ts) {
    ASSERT_TRUE(VirtualPadAxis(p, PadAxis::LeftTrigger, c.device)) << c.device;
    ASSERT_TRUE(VirtualPadAxis(p, PadAxis::RightTrigger, c.device)) << c.device;
    s = padState();
    EXPECT_EQ(s.leftTrigger, c.trigger) << c.device;
    EXPECT_EQ(s.rightTrigger, c.trigger) << c.device;
  }
  // Ties the 3791 row to the constant: if the threshold changes, that row no longer marks its
  // edge.
  EXPECT_EQ(XINPUT_GAMEPAD_TRIGGER_THRESHOLD, 30);
}

TEST_F(Joypads, DisabledPadsReadNeutralAndGonePadsDisconnected) {
  Int p = pad(0x045E, 0x028E);
  ASSERT_TRUE(JoypadsOpen()) << LastError();
  VirtualPadButton(p, PadButton::A, true);
  VirtualPadAxis(p, PadAxis::LeftX, 20000);
  VirtualPadAxis(p, PadAxis::RightTrigger, 32767);

  // Disabling hides the input but not the pad: the read succeeds with everything at rest.
  XInputEnable(false);
  XInputGamepad s = padState();  // still connected
  EXPECT_EQ(s.buttons, 0);
  EXPECT_EQ(s.thumbLX, 0);
  EXPECT_EQ(s.rightTrigger, 0);

  // No control is moved in between, so the old values coming back shows that disabling left the
  // device's state alone.
  XInputEnable(true);
  s = padState();
  EXPECT_EQ(s.buttons, XINPUT_GAMEPAD_A);
  EXPECT_EQ(s.thumbLX, 20000);
  EXPECT_EQ(s.rightTrigger, 255);

  ASSERT_TRUE(VirtualDetach(p));
  // The stick and trigger still hold 20000 and 255 from the last read, so with this every field
  // checked below starts nonzero and must be cleared by the failing read.
  s.buttons = 0xFFFF;
  EXPECT_FALSE(XInputGetState(0, s));
  EXPECT_EQ(s.buttons, 0);
  EXPECT_EQ(s.thumbLX, 0);
  EXPECT_EQ(s.rightTrigger, 0);
}

TEST_F(Joypads, JoystickAxesAreOffsetAndMissingOnesCentred) {
  Int j = stick(5, 2, 0);
  ASSERT_TRUE(JoypadsOpen()) << LastError();
  Joystick* js = openStick();
  ASSERT_NE(js, nullptr);

  JoyState s = stickState(js);
  // Before any axis is moved, the five real axes and the three missing ones read the same centre.
  for (Int v : {s.x, s.y, s.z, s.rx, s.ry, s.rz, s.sliders[0], s.sliders[1]})
    EXPECT_EQ(v, JoyAxisCentre);

  // Each reading is the device value plus 32768: -32768 becomes 0, 1000 becomes 33768 and 32767
  // becomes 65535. Device axes 0 to 4 land in x, y, z, rx and ry in that order.
  const Int values[5] = {-32768, -1, 0, 1000, 32767};
  for (Int a = 0; a < 5; ++a) ASSERT_TRUE(VirtualJoystickAxis(j, a, values[a]));
  s = stickState(js);
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.y, 32767);
  EXPECT_EQ(s.z, 32768);
  EXPECT_EQ(s.rx, 33768);
  EXPECT_EQ(s.ry, 65535);
  // Axes the device lacks read as centred, hats it lacks as centred.
  EXPECT_EQ(s.rz, JoyAxisCentre);
  EXPECT_EQ(s.sliders[0], JoyAxisCentre);
  EXPECT_EQ(s.sliders[1], JoyAxisCentre);
  for (UInt pov : s.pov) EXPECT_EQ(pov, JoyHatCentred);
  JoystickRelease(js);
}

TEST_F(Joypads, JoystickHatsAndButtons) {
  // More than 32 buttons on purpose, to reach past what a state holds.
  Int j = stick(8, 40, 2);
  ASSERT_TRUE(JoypadsOpen()) << LastError();
  Joystick* js = openStick();
  ASSERT_NE(js, nullptr);

  // Angles are hundredths of a degree, clockwise from up: up and right together is 45 degrees, so
  // 4500. Up is 0, which is why centred needs a value of its own.
  const struct {
    Byte directions;
    UInt angle;
  } hats[] = {
      {HatCentred, JoyHatCentred},    {HatUp, 0},
      {HatUp | HatRight, 4500},       {HatRight, 9000},
      {HatDown | HatRight, 13500},    {HatDown, 18000},
      {HatDown | HatLeft, 22500},     {HatLeft, 27000},
      {HatUp | HatLeft, 31500},
  };
  for (const auto& h : hats) {
    // Only the second hat moves. The first must stay centred, and the third, which the device
    // lacks, must read centred too.
    ASSERT_TRUE(VirtualJoystickHat(j, 1, h.directions));
    JoyState s = stickState(js);
    EXPECT_EQ(s.pov[0], JoyHatCentred);
    EXPECT_EQ(s.pov[1], h.angle) << int(h.directions);
    EXPECT_EQ(s.pov[2], JoyHatCentred);
  }

  // 32 buttons are read; further ones are left out.
  for (Int b : {0, 7, 31, 32, 39}) ASSERT_TRUE(VirtualJoystickButton(j, b, true));
  JoyState s = stickState(js);
  for (Int b = 0; b < 32; ++b)
    EXPECT_EQ(s.buttons[b], (b == 0 || b == 7 || b == 31) ? 0x80 : 0) << b;
  // Button 39 is still held, and 39 modulo 32 is 7, so a zero here also shows that higher buttons
  // do not wrap onto lower ones.
  ASSERT_TRUE(VirtualJoystickButton(j, 7, false));
  s = stickState(js);
  EXPECT_EQ(s.buttons[7], 0);
  EXPECT_EQ(s.buttons[31], 0x80);
  JoystickRelease(js);
}

TEST_F(Joypads, JoystickIsReadOnlyWhileAcquiredAndAttached) {
  Int j = stick(2, 2, 0);
  ASSERT_TRUE(JoypadsOpen()) << LastError();
  std::vector<JoystickInfo> all = listed();
  ASSERT_EQ(all.size(), 1u);
  // Created by hand because openStick would acquire it, and the first reads must happen before
  // that.
  Joystick* js = JoystickCreate(all[0].instance);
  ASSERT_NE(js, nullptr) << LastError();

  JoyState s;
  EXPECT_FALSE(JoystickPoll(js));
  EXPECT_FALSE(JoystickGetState(js, s));
  ASSERT_TRUE(JoystickAcquire(js));
  VirtualJoystickButton(j, 1, true);
  EXPECT_EQ(stickState(js).buttons[1], 0x80);
  JoystickUnacquire(js);
  EXPECT_FALSE(JoystickGetState(js, s));
  // Acquired again so that the failures below come from the unplugging and not from the missing
  // acquisition.
  ASSERT_TRUE(JoystickAcquire(js));

  // Unplugged: the read fails, and so does acquiring again.
  ASSERT_TRUE(VirtualDetach(j));
  // The poll's result is left open; the read after it is what has to fail.
  JoystickPoll(js);
  EXPECT_FALSE(JoystickGetState(js, s));
  EXPECT_FALSE(JoystickAcquire(js));
  // The handle outlives its device and still has to be released.
  JoystickRelease(js);

  // A device that is gone, or was never listed, cannot be created.
  EXPECT_EQ(JoystickCreate(all[0].instance), nullptr);
  DeviceGuid unknown{};
  EXPECT_EQ(JoystickCreate(unknown), nullptr);
}

TEST_F(Joypads, MissingForceFeedbackIsTolerated) {
  stick(2, 2, 0);
  ASSERT_TRUE(JoypadsOpen()) << LastError();
  Joystick* js = openStick();
  ASSERT_NE(js, nullptr);

  // A stick without force feedback reports no axes, and creating an effect on it gives null and
  // leaves an error text.
  EXPECT_EQ(JoystickForceFeedbackAxes(js), 0);
  EXPECT_FALSE(JoystickSetAutoCenter(js, false));
  EXPECT_EQ(JoystickCreateConstantForce(js, 0), nullptr);
  EXPECT_STRNE(LastError(), "");
  // A failed creation yields a null effect, so callers may pass null on: start and stop return
  // false and release does nothing harmful.
  EXPECT_FALSE(JoystickEffectStart(nullptr, 1));
  EXPECT_FALSE(JoystickEffectStop(nullptr));
  JoystickEffectRelease(nullptr);
  JoystickUnacquire(js);
  JoystickRelease(js);

  // No device at all.
  JoyState s;
  // Every call must take a null joystick: those with a result give false, 0 or null, and the last
  // two simply return.
  EXPECT_FALSE(JoystickAcquire(nullptr));
  EXPECT_FALSE(JoystickPoll(nullptr));
  EXPECT_FALSE(JoystickGetState(nullptr, s));
  EXPECT_EQ(JoystickForceFeedbackAxes(nullptr), 0);
  EXPECT_EQ(JoystickCreateConstantForce(nullptr, 0), nullptr);
  JoystickUnacquire(nullptr);
  JoystickRelease(nullptr);
}

TEST_F(Joypads, ClosedLayerHasNoDevices) {
  pad(0x045E, 0x028E);
  ASSERT_TRUE(JoypadsOpen()) << LastError();
  // The pad stays attached, so its absence below comes from closing the layer alone.
  JoypadsClose();
  EXPECT_FALSE(connected(0));
  EXPECT_TRUE(listed().empty());
  // The same id counts as a pad while the layer is open, so the answer depends on the opened
  // devices and not on the number alone.
  EXPECT_FALSE(IsXInputDevice(0x028E045E));
}
