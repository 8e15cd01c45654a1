// The bar's drinks: the first one 5 s after the start, none while held, picking a drink up and
// dropping it back, and the next one only after the served drink has faded.
#include <gtest/gtest.h>

#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "game/park/facilities.h"
#include "tests/game/park/creature_fixture.h"

using namespace OE;
using namespace SVGame;
using namespace SVGame::Gplay;

namespace {

class Drinks : public park_test::Creatures {
 protected:
  Bar bar;

  void SetUp() override {
    Creatures::SetUp();
    bar.built = 1;
    bar.building.setPosition(Vec(100, 50, 0));  // on the screen at (1, 0.5)
    TheMouse.pos = Vec2(-5, -5);
    TheMouse.buttons[0] = 0;
  }
  void TearDown() override {
    Creatures::TearDown();
  }
  void frames(Int n) {
    for (Int i = 0; i < n; i++) bar.update();
  }
  void click() {
    TheMouse.buttons[0] = KEY_RELEASED;
    bar.update();
    TheMouse.buttons[0] = 0;
  }
};

TEST_F(Drinks, TheFirstDrinkComesAfterFiveSecondsUnlessHeld) {
  bar.hold = 1;
  frames(600);
  EXPECT_EQ(bar.ready, 0);
  EXPECT_EQ(bar.timer, 0u);
  bar.hold = 0;
  frames(49);
  EXPECT_EQ(bar.ready, 0);
  frames(1);
  EXPECT_EQ(bar.ready, 1);
  EXPECT_TRUE(bar.icon.fadingIn || bar.icon.alpha > 0);
  frames(1);
  EXPECT_FLOAT_EQ(bar.icon.x, 1);
  EXPECT_FLOAT_EQ(bar.icon.y, 0.5f);
}

TEST_F(Drinks, ADroppedDrinkGoesBackAndAServedOneMakesWayForTheNext) {
  bar.timer = 5000;
  frames(3);
  ASSERT_EQ(bar.ready, 1);
  TheMouse.pos = Vec2(1, 0.5f);  // on the icon
  click();
  ASSERT_EQ(bar.carried, 1);
  EXPECT_EQ(bar.hover, 1);
  TheMouse.pos = Vec2(0.2f, 0.1f);
  frames(1);
  EXPECT_FLOAT_EQ(bar.icon.x, 0.2f) << "follows the mouse";
  click();  // dropped where no tourist is
  EXPECT_EQ(bar.carried, 0);
  frames(1);
  EXPECT_FLOAT_EQ(bar.icon.x, 1) << "back above the bar";
  TheMouse.pos = Vec2(1, 0.5f);
  click();
  EXPECT_EQ(bar.carried, 1) << "picked up again at once";

  bar.serve();
  EXPECT_EQ(bar.served, 1);
  EXPECT_EQ(bar.carried, 0);
  EXPECT_TRUE(bar.icon.fadingOut);
  frames(1);
  EXPECT_EQ(bar.ready, 1) << "still fading";
  for (Int f = 0; f < 10 && bar.ready; f++) frames(1);
  EXPECT_EQ(bar.ready, 0);
  EXPECT_EQ(bar.served, 0);
  frames(49);
  EXPECT_EQ(bar.ready, 0);
  frames(1);
  EXPECT_EQ(bar.ready, 1) << "5 s after it was served";
}

}  // namespace
