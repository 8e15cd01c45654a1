#include "input_fixture.h"

using namespace OE;
using namespace OS;

// The machine has no joystick of its own: every device here is an SDL virtual one, attached
// before the input devices are created (joypads are found only then).

namespace {

class JoypadInput : public InputTest {
 protected:
  // The input devices made anew, finding what is attached now.
  static void Recreate() {
    InputDel();
    ASSERT_TRUE(InputCreate());
    InputAcquire();
  }
  static Int Pad(UShort product) {
    Int h = VirtualPadAttach(0x045E, product, "Pad");
    EXPECT_GE(h, 0);
    return h;
  }
  static Int Stick(UShort product) {
    Int h = VirtualJoystickAttach(6, 32, 1, 0x0F00, product, "Stick");
    EXPECT_GE(h, 0);
    return h;
  }
  // Trigger values as SDL reports them for a pad trigger byte.
  static Int Trigger(Int byte) { return (byte * 32767 + 127) / 255; }
};

void ExpectNear(const Vec2& v, float x, float y) {
  EXPECT_NEAR(v.x, x, 1e-3f);
  EXPECT_NEAR(v.y, y, 1e-3f);
}

}  // namespace

TEST_F(JoypadInput, PadsFirstThenOtherControllersAtMostFour) {
  Pad(0x028E);
  const Int stick = Stick(0x0001);
  Pad(0x02FF);
  Stick(0x0002);
  Stick(0x0003);
  Recreate();
  ASSERT_EQ(TheJoypads.count(), 4);
  EXPECT_EQ(TheJoypads[0].padUser, 1);
  EXPECT_EQ(TheJoypads[1].padUser, 2);
  for (Int i : {2, 3}) {
    EXPECT_EQ(TheJoypads[i].padUser, 0) << i;
    EXPECT_NE(TheJoypads[i].device, nullptr) << i;
  }
  EXPECT_EQ(TheJoypads[0].device, nullptr);
  EXPECT_TRUE(IsXInputDevice((0x028Eu << 16) | 0x045E));
  EXPECT_FALSE(IsXInputDevice((0x0001u << 16) | 0x0F00));
  EXPECT_EQ(std::u16string(TheJoypads.buttonNames[31]), u"Joypad32");

  // Joypad 2 is the first plain stick.
  ASSERT_TRUE(VirtualJoystickButton(stick, 5, true));
  Frame(now += 1);
  EXPECT_EQ(TheJoypads[2].buttons[5], KEY_ON | KEY_PUSHED);
  EXPECT_EQ(TheJoypads[3].buttons[5], 0);
}

TEST_F(JoypadInput, PadButtonsTriggersDirectionsAndSticks) {
  const Int pad = Pad(0x028E);
  Recreate();
  ASSERT_EQ(TheJoypads.count(), 1);
  Joypad& j = TheJoypads[0];

  ASSERT_TRUE(VirtualPadButton(pad, PadButton::A, true));
  ASSERT_TRUE(VirtualPadButton(pad, PadButton::Back, true));
  FullFrame(now += 1);
  EXPECT_EQ(j.buttons[0], KEY_ON | KEY_PUSHED);
  EXPECT_EQ(j.buttons[11], KEY_ON | KEY_PUSHED);
  FullFrame(now += 1);
  EXPECT_EQ(j.buttons[0], KEY_ON) << "joypad bits are recomputed at each poll";
  ASSERT_TRUE(VirtualPadButton(pad, PadButton::A, false));
  FullFrame(now += 1);
  EXPECT_EQ(j.buttons[0], KEY_RELEASED);
  FullFrame(now += 1);
  EXPECT_EQ(j.buttons[0], 0);

  // Triggers press their buttons from 30 on.
  struct {
    Int byte;
    Bool on;
  } const triggers[] = {{29, false}, {30, true}, {255, true}};
  for (const auto& t : triggers) {
    ASSERT_TRUE(VirtualPadAxis(pad, PadAxis::LeftTrigger, Trigger(t.byte)));
    ASSERT_TRUE(VirtualPadAxis(pad, PadAxis::RightTrigger, Trigger(t.byte)));
    FullFrame(now += 1);
    EXPECT_EQ((j.buttons[6] & KEY_ON) != 0, t.on) << t.byte;
    EXPECT_EQ((j.buttons[7] & KEY_ON) != 0, t.on) << t.byte;
    EXPECT_NEAR(j.axes[6], t.byte / 255.0f, 1e-6f);
  }

  struct {
    PadButton a, b;
    float x, y;
  } const pads[] = {
      {PadButton::DpadUp, PadButton::DpadUp, 0, 1},
      {PadButton::DpadLeft, PadButton::DpadLeft, -1, 0},
      {PadButton::DpadUp, PadButton::DpadRight, 0.7071f, 0.7071f},
      {PadButton::DpadDown, PadButton::DpadLeft, -0.7071f, -0.7071f},
  };
  for (const auto& d : pads) {
    ASSERT_TRUE(VirtualPadButton(pad, d.a, true));
    ASSERT_TRUE(VirtualPadButton(pad, d.b, true));
    FullFrame(now += 1);
    ExpectNear(j.dpad, d.x, d.y);
    ASSERT_TRUE(VirtualPadButton(pad, d.a, false));
    ASSERT_TRUE(VirtualPadButton(pad, d.b, false));
  }

  // Sticks: y up (SDL reports it down); the corner of the square lands on the disc.
  ASSERT_TRUE(VirtualPadAxis(pad, PadAxis::LeftX, 32767));
  ASSERT_TRUE(VirtualPadAxis(pad, PadAxis::LeftY, -32768));
  ASSERT_TRUE(VirtualPadAxis(pad, PadAxis::RightX, -16384));
  FullFrame(now += 1);
  ExpectNear(j.sticks[0], 1, 1);
  ExpectNear(j.discSticks[0], 0.7071f, 0.7071f);
  ExpectNear(j.sticks[1], -0.5f, 0);
  ExpectNear(j.discSticks[1], -0.5f, 0);
  EXPECT_EQ(j.axes[2], 0);
  EXPECT_EQ(j.axes[5], 0);

  // A pad that goes away reads as zero.
  ASSERT_TRUE(VirtualDetach(pad));
  FullFrame(now += 1);
  ExpectNear(j.sticks[0], 0, 0);
  EXPECT_EQ(j.buttons[11], 0);
  EXPECT_EQ(j.axes[6], 0);
}

TEST_F(JoypadInput, ControllerHatAxesAndNeutralStateWhenLost) {
  const Int stick = Stick(0x0001);
  Recreate();
  ASSERT_EQ(TheJoypads.count(), 1);
  Joypad& j = TheJoypads[0];

  struct {
    Byte hat;
    float x, y;
  } const hats[] = {
      {HatRight, 1, 0},
      {HatUp | HatRight, 0.7071f, 0.7071f},
      {HatDown, 0, -1},
      {HatLeft | HatUp, -0.7071f, 0.7071f},
      {HatCentred, 0, 0},
  };
  for (const auto& h : hats) {
    ASSERT_TRUE(VirtualJoystickHat(stick, 0, h.hat));
    FullFrame(now += 1);
    ExpectNear(j.dpad, h.x, h.y);
  }

  // Axes 0..5 are x, y, z and the rotations in the device's convention (y down); the sticks
  // turn y and the z rotation up.
  const Int values[6] = {32767, 16384, -32768, 0, 0, -16384};
  for (Int a = 0; a < 6; a++) ASSERT_TRUE(VirtualJoystickAxis(stick, a, values[a]));
  FullFrame(now += 1);
  EXPECT_NEAR(j.axes[0], 32767.0f / 32768, 1e-6f);
  EXPECT_NEAR(j.axes[1], 0.5f, 1e-6f);
  EXPECT_NEAR(j.axes[2], -1, 1e-6f);
  ExpectNear(j.sticks[0], 1, -0.5f);
  ExpectNear(j.sticks[1], -1, 0.5f);
  ExpectNear(j.discSticks[0], 0.894f, -0.447f);

  // Lost: neutral, and buttons held before are released.
  ASSERT_TRUE(VirtualJoystickButton(stick, 0, true));
  FullFrame(now += 1);
  ASSERT_TRUE(VirtualDetach(stick));
  FullFrame(now += 1);
  EXPECT_EQ(j.buttons[0], KEY_RELEASED);
  ExpectNear(j.sticks[0], 0, 0);
  ExpectNear(j.dpad, 0, 0);
}
