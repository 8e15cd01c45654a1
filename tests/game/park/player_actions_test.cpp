// The player's hands in the park, through pushed SDL events on the headless game: fruit carried
// to hungry animals, water fetched at the well and poured on plants asking for care, empty beds
// planted for the area's price, and what a blocked input still allows.
#include <gtest/gtest.h>

#include "game/frame/localization.h"
#include "game/park/tutorial.h"
#include "platform/os/utf.h"
#include "engine/app/display.h"
#include "engine/app/mouse.h"
#include "tests/game/park/park_play.h"

using namespace OE;
using namespace SVGame;
using namespace SVGame::Gplay;


namespace {

// Gives a point that lies inside both of two overlapping icons, so a single click there has to
// choose between them.
Vec2 Mid(const Vec2& a, const Vec2& b) { return Vec2((a.x + b.x) / 2, (a.y + b.y) / 2); }

// A task whose item counts feedings.
void FeedingTask(Gplay::Player& p) {
  // Replaces the whole task list, so index 0 is the new task and its item counts from zero. The
  // time limit of 100000000 ms (over 27 hours) and the goal of 100000 keep the clock and the cash
  // from ending the task while the frames run.
  p.tasks.clear();
  Task& t = *p.tasks.addNew();
  t.timeLimit = 100000000;
  t.cashGoals.add(100000);
  t.items.addNew()->kind = 0;
  p.currentTask = 0;
}

// The blocks share one running park and build on each other: water is gone before fruit is picked,
// and the dropped fruit is back home before it is picked again. Each block ends with empty hands,
// which the next one relies on.
TEST(PlayerActions, FruitIsCarriedToTheFirstHungryAnimalUnderIt) {
  if (park_test::RanInSandbox()) return;
  park_test::ParkPlay park;
  ASSERT_TRUE(park.start());
  Gplay::Player& player = park.player;
  Tutorial& tutorial = GameScreen.tutorial;
  FeedingTask(player);
  // Animals 0 and 1 stand one unit apart, so a point at x = 0.5 is over both, while animal 2 at x
  // = 20 can be pointed at alone.
  park.animal(0).body.setPosition(Vec(0, 0, 20));
  park.animal(1).body.setPosition(Vec(1, 0, 20));  // overlaps animal 0 on the screen
  park.animal(2).body.setPosition(Vec(20, 0, 20));
  park.plant(0).bearFruit();
  park.plant(1).bearFruit();
  // Set by hand, without moving the parrot itself: the flag on the plant is what must keep its
  // fruit from being picked.
  park.plant(1).parrotOn = 1;
  park.plant(2).die();  // an empty bed
  // The icon coordinates read below are screen positions that exist only after frames have run, so
  // the steps must come before the first pointAt on an icon.
  park.game.step(10);   // the icons are up and placed
  ASSERT_GT(park.plant(0).fruitIcon.screenWidth(), 0);

  {
    SCOPED_TRACE("a fruit with the parrot on its plant stays");
    park.pointAt(Vec2(park.plant(1).fruitIcon.x, park.plant(1).fruitIcon.y));
    park.click();
    EXPECT_EQ(player.carriedFruit, -1);
    EXPECT_EQ(park.plant(1).dragged, 0);
  }
  {
    // Water is fetched first, then the pointer goes over the empty bed 2 and then over a fruit
    // that could otherwise be picked. The click on the fruit uses up the water but picks nothing,
    // so one click never does both.
    SCOPED_TRACE("while water is carried no fruit is picked and no price shows");
    park.pointAt(park.screen(park.area().well.position));
    park.click();
    ASSERT_EQ(player.carryingWater, 1);
    park.pointAt(park.screen(park.plants().points[2]), 3);
    EXPECT_EQ(player.tipShown, 0);
    EXPECT_EQ(Cursor.hint, nullptr);
    park.pointAt(Vec2(park.plant(0).fruitIcon.x, park.plant(0).fruitIcon.y));
    park.click();
    EXPECT_EQ(player.carriedFruit, -1);
    EXPECT_EQ(park.plant(0).dragged, 0);
    EXPECT_EQ(player.carryingWater, 0) << "released elsewhere: poured away";
  }
  {
    // carriedFruit holds the index of the plant the fruit came from, here 0, and -1 means empty
    // hands. Dropping it on animal 2, which has no request, sets flyBack on the plant and counts
    // no feeding. The unsigned request count must stay at 0 and not wrap round.
    SCOPED_TRACE("over an animal without a request the fruit glides back");
    park.pointAt(Vec2(park.plant(0).fruitIcon.x, park.plant(0).fruitIcon.y));
    park.click();
    ASSERT_EQ(player.carriedFruit, 0);
    EXPECT_EQ(park.plant(0).dragged, 1);
    park.pointAt(park.screen(park.animal(2).body.position), 2);
    EXPECT_NEAR(park.plant(0).fruitIcon.x, park.screen(park.animal(2).body.position).x, 0.01f) << "follows";
    EXPECT_EQ(player.showSelection, 0) << "no ring under an animal that is not hungry";
    park.click();
    EXPECT_EQ(player.carriedFruit, -1);
    EXPECT_EQ(park.plant(0).flyBack, 1);
    EXPECT_EQ(park.plant(0).dragged, 0);
    EXPECT_EQ(park.animal(2).foodRequests, 0u);
    EXPECT_EQ(player.tasks[0].items[0].value, 0);
    // The next block picks this same fruit up again, so the glide has to finish first.
    EXPECT_TRUE(park.game.runUntil([&] { return park.plant(0).flyBack == 0; }, 400)) << "home again";
  }
  {
    // Both animals ask for one feeding and the pointer is over both, so exactly one request may
    // drop: animal 0 goes from 1 to 0 and animal 1 keeps its 1. The tutorial is put on step 12
    // beforehand so that the feeding can be seen moving it to 13.
    SCOPED_TRACE("over two hungry animals the first in list order is fed");
    park.animal(0).foodRequests = 1;
    park.animal(1).foodRequests = 1;
    park_test::TutorialAt(12);
    park.pointAt(Vec2(park.plant(0).fruitIcon.x, park.plant(0).fruitIcon.y));
    park.click();
    ASSERT_EQ(player.carriedFruit, 0);
    park.pointAt(park.screen(Vec(0.5f, 0, 20)), 2);
    EXPECT_EQ(player.showSelection, 1) << "the ring under a hungry animal";
    // The hunger icon under the pointer heads for full alpha, 255, while that of animal 2, which
    // is not pointed at, heads for 180.
    EXPECT_EQ(park.animal(0).hungerIcon.target.a, 255);
    EXPECT_EQ(park.animal(2).hungerIcon.target.a, 180);
    park.click();
    EXPECT_EQ(park.animal(0).foodRequests, 0u);
    EXPECT_EQ(park.animal(1).foodRequests, 1u);
    EXPECT_EQ(player.carriedFruit, -1);
    EXPECT_EQ(park.plant(0).dragged, 0);
    // A count of 1 also shows that the earlier drop on animal 2 was not taken as a harvest.
    EXPECT_EQ(park.plant(0).harvestCount, 1u) << "the fruit was taken";
    EXPECT_EQ(player.tasks[0].items[0].value, 1) << "one feeding counted";
    EXPECT_EQ(player.showSelection, 0);
    EXPECT_EQ(tutorial.nextStep, 13) << "the tutorial's next step";
  }
  EXPECT_TRUE(park.stop());
}

// The same click at the same place is made twice, first with the hyena hovered and then without
// it, so the hyena is the only thing that can explain why the first one plants nothing.
TEST(PlayerActions, AHyenaOnAnEmptyBedTakesTheClickInsteadOfThePlanting) {
  if (park_test::RanInSandbox()) return;
  park_test::ParkPlay park;
  ASSERT_TRUE(park.start());
  Gplay::Player& player = park.player;
  park.plant(0).die();
  Hyena& hyena = park.area().hyena;
  hyena.body.setPosition(park.plants().points[0]);
  hyena.state = 2;
  hyena.active = 1;
  hyena.holdVisit = 1;  // it stays, and keeps the hover it is given
  park.game.step(5);
  // Holds the earnings, not player.cash, because planting is paid from the earnings.
  const Int cash = player.earnings;
  // Set after the frames have run and right before the click, since the hover decides who gets it.
  hyena.hover = 1;
  park.pointAt(park.screen(park.plants().points[0]));
  park.click();
  EXPECT_EQ(park.plant(0).state, 2) << "not planted under the hyena";
  EXPECT_EQ(player.earnings, cash);
  // Hover and state are both reset; the pointer stays on the bed, so the next click needs no new
  // pointAt.
  hyena.hover = 0;
  hyena.state = 0;
  park.click();
  EXPECT_NE(park.plant(0).state, 2) << "planted once the hyena is gone";
  EXPECT_LT(player.earnings, cash);
  EXPECT_TRUE(park.stop());
}

// The blocks depend on their order. Plants 1 and 2 both ask for care at first, and the second
// block waters only plant 2. Plant 1 is therefore still asking in the blocked-input block, which
// also expects the earnings of -40 left by the planting before it.
TEST(PlayerActions, WaterTendsTheTopIconAndBedsArePlantedForThePrice) {
  if (park_test::RanInSandbox()) return;
  park_test::ParkPlay park;
  ASSERT_TRUE(park.start());
  Gplay::Player& player = park.player;
  Tutorial& tutorial = GameScreen.tutorial;
  park.plant(2).placeStages(Vec(10.5f, 0, -10));  // its care icon over plant 1's
  park.plant(1).setNeedIcon(1);
  park.plant(2).setNeedIcon(1);
  park.plant(0).die();
  park.game.step(10);
  const Vec2 one(park.plant(1).careIcon.x, park.plant(1).careIcon.y);
  const Vec2 two(park.plant(2).careIcon.x, park.plant(2).careIcon.y);
  // With centres less than a quarter of a width apart, the midpoint is under an eighth of a width
  // from either centre sideways, well inside both icons. Without this overlap the click at the
  // midpoint would not test which plant wins.
  ASSERT_LT(std::abs(one.x - two.x), park.plant(1).careIcon.screenWidth() / 4) << "the icons overlap";

  {
    SCOPED_TRACE("the well's model fetches water wherever it is clicked, its roof too");
    Area& a = park.area();
    // The well gets a real box model here, so that a click can hit its shape and not just the
    // rectangle round its foot.
    ASSERT_TRUE(a.well.load(park.builder.files.box("well", Vec4(0.5f, 0.5f, 0.5f, 1), 12)));
    const Vec2 foot = park.screen(a.well.position);
    const Vec2 roof = park.screen(a.well.position + Vec(0, 11, 0));
    // Makes sure the roof point is outside that rectangle; otherwise the click could succeed
    // without the model being tested at all.
    ASSERT_GT(roof.y - foot.y, a.wellLeftTopY) << "the roof lies above the rectangle round the foot";
    park.pointAt(roof);
    park.click();
    EXPECT_EQ(player.carryingWater, 1);
    // Emptied by hand before the miss is tried. With water still in hand, a click elsewhere would
    // pour it away and leave 0 as well, so the check below would pass for the wrong reason.
    player.carryingWater = 0;
    park.pointAt(park.screen(a.well.position + Vec(0, 30, 0)));
    park.click();
    EXPECT_EQ(player.carryingWater, 0) << "above the model";
  }
  {
    // Where two plants overlap the later one in the list wins, the opposite of the animals, where
    // the first one is fed. Only plant 2 loses its request.
    SCOPED_TRACE("the plant with the higher index is tended");
    park_test::TutorialAt(10);
    park.pointAt(park.screen(park.area().well.position));
    park.click();
    ASSERT_EQ(player.carryingWater, 1);
    park.pointAt(Mid(one, two), 2);
    EXPECT_EQ(player.showSelection, 1);
    park.click();
    EXPECT_EQ(player.carryingWater, 0);
    EXPECT_EQ(park.plant(2).careNeeded, 0);
    EXPECT_EQ(park.plant(1).careNeeded, 1);
    EXPECT_EQ(tutorial.nextStep, 11) << "the tutorial heard of the tending";
  }
  const Vec2 bed = park.screen(park.plants().points[0] - Vec(5, 0, 0));  // only bed 0's square
  {
    // Earnings of 10 minus the price of 50 give -40: a short balance does not stop the planting.
    // player.cash is set to 10 too, so a price taken from the wrong purse would show.
    SCOPED_TRACE("planting with earnings below the price leaves them negative");
    park_test::TutorialAt(1);
    player.earnings = 10;
    player.cash = 10;
    park.pointAt(bed, 2);
    EXPECT_EQ(player.tipShown, 1);
    EXPECT_EQ(player.showSelection, 1);
    EXPECT_EQ(Cursor.hint, &player.tipText);
    // The tip is the price followed by text 4. The text's data may be null, and then an empty
    // string stands in for it.
    EXPECT_EQ(OS::Utf16ToUtf8(player.tipText.data), "50" + OS::Utf16ToUtf8(Localization::text(4).data ? Localization::text(4).data : u""));
    // Notes from earlier may still be queued, so the new one is looked for at the old count and
    // not at index 0.
    const Int queued = GameScreen.hud.deltas.count;
    // Only the press is sent, and the checks follow before the release: planting happens when the
    // button goes down.
    park.press();
    EXPECT_EQ(player.earnings, -40);
    EXPECT_EQ(player.cash, 10) << "the price comes from the task's earnings";
    ASSERT_EQ(GameScreen.hud.deltas.count, queued + 1);
    EXPECT_EQ(GameScreen.hud.deltas[queued], -50) << "the note shows the price, as the earned amount drops";
    EXPECT_EQ(park.plant(0).state, 0);
    EXPECT_EQ(player.tipShown, 0);
    EXPECT_EQ(Cursor.hint, nullptr);
    EXPECT_EQ(tutorial.nextStep, 2) << "the tutorial heard of the planting";
    park.release();
  }
  {
    SCOPED_TRACE("with input blocked planting is refused, watering and feeding work");
    // The bed is emptied again under the block. State 2 and earnings still at -40 after the click
    // show that it was neither planted nor paid for.
    park_test::BlockInput = true;
    park.plant(0).die();
    park.pointAt(bed, 2);
    EXPECT_EQ(player.tipShown, 0);
    park.press();
    park.release();
    EXPECT_EQ(park.plant(0).state, 2);
    EXPECT_EQ(player.earnings, -40);

    park.pointAt(park.screen(park.area().well.position));
    park.click();
    ASSERT_EQ(player.carryingWater, 1);
    // The position stored at the start still serves, and plant 2 no longer asks for care, so plant
    // 1 is the only candidate under the pointer.
    park.pointAt(one);
    park.click();
    EXPECT_EQ(park.plant(1).careNeeded, 0) << "watered";

    // A fresh task list sets the feeding count back to 0, so the 1 expected below comes from this
    // feeding alone.
    FeedingTask(player);
    park.animal(0).body.setPosition(Vec(0, 0, 20));
    park.animal(0).foodRequests = 1;
    park.plant(2).bearFruit();
    park.game.step(10);
    park.pointAt(Vec2(park.plant(2).fruitIcon.x, park.plant(2).fruitIcon.y));
    park.click();
    ASSERT_EQ(player.carriedFruit, 2);
    park.pointAt(park.screen(park.animal(0).body.position), 2);
    park.click();
    EXPECT_EQ(park.animal(0).foodRequests, 0u) << "fed";
    EXPECT_EQ(player.tasks[0].items[0].value, 1);
    // The flag is shared by the whole test program and not owned by this park, so it has to be put
    // back.
    park_test::BlockInput = false;
  }
  {
    SCOPED_TRACE("a plant asking for care is watered by a click on its bed, off its icon");
    park.plant(1).setNeedIcon(1);
    park.game.step(10);
    // The bed's lower edge, away from the icons.
    Vec2 topLeft, bottomRight;
    park.plants().pointRect(1, topLeft, bottomRight);
    // Screen y grows upwards, so the point is a tenth of the bed's height above its lower edge:
    // with edges at 100 and 200 it is at 110, halfway across.
    const Vec2 bed1 = Vec2((topLeft.x + bottomRight.x) / 2, bottomRight.y + 0.1f * (topLeft.y - bottomRight.y));
    for (Int i : {1, 2}) {
      const Sprite& icon = park.plant(i).careIcon;
      // If the point were inside a care icon, the click would prove only what the icon does, not
      // the bed.
      ASSERT_FALSE(Gplay::InScreenRect(bed1, icon.screenTopLeft(), icon.screenBottomRight())) << "icon " << i;
    }
    park.pointAt(park.screen(park.area().well.position));
    park.click();
    ASSERT_EQ(player.carryingWater, 1);
    park.pointAt(bed1, 2);
    EXPECT_EQ(player.showSelection, 1);
    park.click();
    EXPECT_EQ(player.carryingWater, 0);
    EXPECT_EQ(park.plant(1).careNeeded, 0) << "watered";
  }
  EXPECT_TRUE(park.stop());
}

// A perched parrot over another plant's fruit, then over a plant asking for care: the click that
// picks the fruit up, drops it or pours the water is not also counted by the parrot; a click on
// the parrot alone is.
TEST(PlayerActions, AClickUsedOnAFruitOrWaterIsNotAlsoTheParrots) {
  if (park_test::RanInSandbox()) return;
  park_test::ParkPlay park;
  ASSERT_TRUE(park.start());
  Gplay::Player& player = park.player;
  Parrot& parrot = park.area().parrot;
  park.plant(0).bearFruit();
  park.plant(2).setNeedIcon(1);
  park.game.step(10);
  // Perched on plant 1 (kept from eating), standing at the point.
  auto perchAt = [&](const Vec& at) {
    // Every field is set again on each call, so the second perch starts from the same state as the
    // first. The parrot belongs to plant 1 and only its body stands elsewhere, so parrotOn does
    // not block the fruit of plant 0.
    parrot.state = 2;
    parrot.targetPlant = 1;
    parrot.visiting = 1;
    parrot.holdEat = 1;
    park.plant(1).parrotOn = 1;
    parrot.body.setPosition(at);
  };
  perchAt(park.plant(0).top());
  const Vec2 fruit(park.plant(0).fruitIcon.x, park.plant(0).fruitIcon.y);
  park.pointAt(fruit);
  park.click();
  EXPECT_EQ(player.carriedFruit, 0) << "the fruit under the parrot is picked up";
  EXPECT_EQ(parrot.clicks, 0u);
  // The parrot has no use for the fruit, so this click simply drops it; the click count staying at
  // 0 shows that the drop used the click up.
  park.pointAt(park.screen(parrot.body.position), 2);
  park.click();
  EXPECT_EQ(player.carriedFruit, -1) << "dropped on the parrot";
  EXPECT_EQ(park.plant(0).dragged, 0);
  EXPECT_EQ(parrot.clicks, 0u);

  const Vec care = park.plant(2).top() - Vec(0, 1, 0);
  perchAt(care);
  park.pointAt(park.screen(park.area().well.position));
  park.click();
  ASSERT_EQ(player.carryingWater, 1);
  park.pointAt(park.screen(care), 2);
  park.click();
  EXPECT_EQ(park.plant(2).careNeeded, 0) << "watered under the parrot";
  EXPECT_EQ(parrot.clicks, 0u);

  // The pointer has not moved, but the water is gone and the request is answered, so nothing is
  // left to take the click before the parrot. One click is counted and does not change its state.
  park.click();
  EXPECT_EQ(parrot.clicks, 1u) << "a click on the parrot alone";
  EXPECT_EQ(parrot.state, 2);
  EXPECT_TRUE(park.stop());
}

}  // namespace
