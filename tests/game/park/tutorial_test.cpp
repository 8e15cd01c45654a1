// Tutorial: the park page played through with its holds and arrows, the hint that skips it,
// queued pages running lowest first, steps past a page's end and the save reader's restore.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/render/camera.h"
#include "game/frame/hud.h"
#include "game/frame/state_game.h"
#include "game/park/tutorial.h"
#include "game/park/world.h"
#include "tests/game/park/creature_fixture.h"

using namespace OE;
using namespace SVGame;
using namespace SVGame::Gplay;

namespace {


// Compares by component, so a failure shows which coordinate is off, and allows for the last bits
// of float rounding.
void ExpectAt(const Vec2& at, const Vec2& want) {
  EXPECT_FLOAT_EQ(at.x, want.x);
  EXPECT_FLOAT_EQ(at.y, want.y);
}

class TutorialTest : public ::testing::Test {
 protected:
  // Optional so that it can be created first in SetUp and destroyed last in TearDown, around the
  // changes to the shared GameScreen.
  std::optional<park_test::CreatureWorld> saved;
  // These references reach into the global GameScreen, which outlives the test object, so whatever
  // a test changes there has to be undone in TearDown.
  Tutorial& t = GameScreen.tutorial;
  World& w = GameScreen.world;
  Hud& hud = GameScreen.hud;
  Gplay::Player& player = GameScreen.player;

  // Five areas of three animals and five plant beds, two tourists, the HUD's buttons at
  // distinct places, the tutorial's panel, arrows and a picture per step.
  void SetUp() override {
    saved.emplace();
    w.areas.addCount(5);
    for (Int k = 0; k < 5; k++) {
      Area& a = w.areas[k];
      a.index = k;
      a.active = 1;
      AreaLevel& l = *a.levels.addNew();
      l.sectors.addCount(2);
      l.sectors[0].type = SECTOR_ANIMALS;
      l.sectors[1].type = SECTOR_PLANTS;
      l.sectors[0].animals.addCount(3);
      // The limits 9000, 4000 and 7000 for animals, plants and parrots differ, so a timer that a
      // step sets to its limit shows where the value came from.
      for (Int i = 0; i < 3; i++) l.sectors[0].animals[i].timerLimit = 9000;
      for (Int i = 0; i < 5; i++) {
        // The position encodes area and bed: bed 4 of area 4 lies at (40, 0, 4), so an arrow on
        // the wrong bed gives a different anchor.
        l.sectors[1].points.add(Vec(float(10 * k), 0, float(i)));
        Plant& p = *l.sectors[1].plants.addNew();
        for (UInt s = 0; s < 3; s++) p.addState(s);
        p.state = 0;
        // The states have to exist before this call, as the next line writes through the current
        // one.
        p.pointCurrent();
        p.current->time = 4000;
      }
      a.parrot.waitLimit = 7000;
    }
    w.tourists.addCount(2);
    t.clear();
    hud.graphics.addCount(10);
    // Button 9 lands at x = 0.9 and button 0 at x = 0, so the anchor tells which button the arrow
    // points at.
    for (Int i = 0; i < 10; i++) hud.graphics[i].x = 0.1f * float(i), hud.graphics[i].y = 0.9f;
    hud.gps.entries.addCount(5);
    for (Int i = 0; i < 5; i++) hud.gps.entries[i].x = 0.1f * float(i), hud.gps.entries[i].y = 0.9f;
    hud.moodIcons.addCount(3);
    hud.moodIcons[0].y = -0.7f;
    t.frame.addCount(3);
    // Steps for the park, souvenir, bar and vet pages and an empty fifth one. The last step is one
    // less than the count: 17 for the park page, 2 for the vet page.
    const Int steps[5] = {18, 1, 2, 3, 0};
    for (Int p = 0; p < 5; p++) t.pages[p].addCount(steps[p]);
    // Comes after the pages are filled. The arguments are on, page, step, and then the pending
    // flags for souvenir, bar and vet.
    t.restore(1, 0, 0, 0, 0, 0);
    // Away from the hint, so a click made by frame(true) moves a step on instead of skipping the
    // tutorial.
    TheMouse.pos = Vec2(0.5f, 0.5f);
  }

  void TearDown() override {
    t.restore(1, 0, 0, 0, 0, 0);
    // The holds are flags on animals, plants, parrots and tourists, so they are released while
    // those lists are still filled.
    t.releaseHolds();
    t.clear();
    t.reset();
    hud.tutorialArea = -1;
    w.areas.clear();
    w.tourists.clear();
    w.bar.timer = 0;
    hud.graphics.clear();
    hud.gps.entries.clear();
    hud.moodIcons.clear();
    saved.reset();
  }

  // One tutorial frame, with a click (first button released) when asked.
  void frame(bool click = false) {
    // The button is set for a single update and cleared after it, so the frames that settle runs
    // afterwards do not click again.
    TheMouse.buttons[0] = click ? KEY_RELEASED : 0;
    t.update();
    TheMouse.buttons[0] = 0;
  }
  // Frames until a picture change has ended (a fade takes three 100 ms frames).
  void settle() {
    // The first frame runs unconditionally, so that a condition the tutorial polls, such as the
    // parrot having left, can start a change. The loop then waits for nextStep to return to 0,
    // with a bound so that a stuck change fails the test instead of hanging it.
    frame();
    for (int i = 0; i < 10 && t.nextStep; i++) frame();
  }
  Animal& animal(Int k, Int i) { return w.areas[k].animalSector()->animals[i]; }
  Plant& plant(Int k, Int i) { return w.areas[k].plantSector()->plants[i]; }
  // Returns whether the tutorial lets the event through. The codes used here are 1 for focusing an
  // area, 2 for going back to the overview and 3 for a pop-up.
  Bool hudEvent(Int code) {
    HudEvent e;
    e.code = code;
    return t.filterHudEvent(&e);
  }
};

TEST_F(TutorialTest, ParkPagePlayedThrough) {
  // Step 0: the GPS panel locked (the menu button free), the clock and the tourists still; no
  // pop-up by Escape.
  EXPECT_EQ(t.step, 0);
  EXPECT_TRUE(!hud.tutorialMenuLock && hud.tutorialGpsLock && player.timerPaused);
  EXPECT_TRUE(w.tourists[0].frozen && w.tourists[1].frozen);
  EXPECT_FALSE(hudEvent(3));
  // Gives the refused pop-up time to show a step change, which must not happen.
  settle();
  EXPECT_EQ(t.step, 0);

  Plant& bed = plant(0, 4);
  Animal& first = animal(0, 0);
  Parrot& parrot = w.areas[0].parrot;
  struct Row {
    const char* what;
    std::function<void()> act;
    Int step;
    std::function<void()> check;
  };
  // The rows form one continuous play-through: each acts on the state the row before it left, so
  // their order matters. The checks are lambdas, so they read the state when their row runs and
  // not when the table is built.
  const Row rows[] = {
      {"click away from the hint", [&] { frame(true); }, 1,
       [&] {
         EXPECT_FALSE(hud.tutorialMenuLock);
         EXPECT_TRUE(hud.tutorialGpsLock);
         EXPECT_EQ(t.arrow, 2);
         ExpectAt(t.anchor, Vec2(hud.graphics[9].x, 0.9f));  // the menu button
       }},
      {"pop-up accepted", [&] { EXPECT_TRUE(hudEvent(3)); }, 2,
       [&] {
         EXPECT_FALSE(hud.tutorialMenuLock || hud.tutorialGpsLock);
         EXPECT_EQ(hud.tutorialArea, 0);
         ExpectAt(t.anchor, Vec2(0, 0.9f));  // area 0's button
       }},
      {"area 0 focused", [&] { EXPECT_TRUE(hudEvent(1)); }, 3,
       [&] {
         EXPECT_EQ(t.arrow, 1);
         EXPECT_EQ(player.wateringTarget, 4);
         ExpectAt(t.anchor, PosToScreen(Vec(0, 0, 4)));
         EXPECT_FALSE(first.frozen);
         // Just the first animal of area 0 stays free to move, and it is held hungry. Area 4 is
         // untouched until the next step, as the last check of this row shows.
         EXPECT_TRUE(animal(0, 1).frozen && animal(0, 2).frozen && first.hungerHold && first.waitForFood);
         EXPECT_FALSE(w.tourists[0].frozen);
         EXPECT_TRUE(w.tourists[0].queueHold && w.tourists[1].frozen);
         EXPECT_FALSE(animal(4, 1).frozen);
       }},
      {"bed planted", [&] { t.onGameEvent(TUTORIAL_PLANTED); }, 4,
       [&] {
         // The freeze moves from area to area: with area 0 planted its beds stop, while those of
         // area 4 stay free for the next planting.
         EXPECT_TRUE(plant(0, 0).frozen && bed.frozen);
         EXPECT_FALSE(plant(4, 0).frozen);
         EXPECT_TRUE(animal(4, 1).frozen && animal(0, 1).frozen);
         EXPECT_FALSE(animal(4, 0).frozen);
         EXPECT_EQ(hud.tutorialArea, 4);
         ExpectAt(t.anchor, Vec2(hud.gps.entries[4].x, 0.9f));
       }},
      {"area 4 focused", [&] { hudEvent(1); }, 5,
       [&] {
         ExpectAt(t.anchor, PosToScreen(Vec(40, 0, 4)));
         EXPECT_TRUE(w.areas[4].parrot.holdStart);
       }},
      {"bed planted in area 4", [&] { t.onGameEvent(TUTORIAL_PLANTED); }, 6,
       [&] {
         EXPECT_TRUE(plant(4, 2).frozen);
         // Not an area index, since the areas run from 0 to 4. The arrow goes to the first mood
         // icon, which SetUp put at height -0.7.
         EXPECT_EQ(hud.tutorialArea, 100);
         ExpectAt(t.anchor, Vec2(0, -0.7f));  // the mood button
       }},
      {"back to the overview", [&] { hudEvent(2); }, 7,
       [&] {
         EXPECT_EQ(hud.tutorialArea, -1);
         EXPECT_TRUE(hud.tutorialGpsLock);
       }},
      {"a tourist boarded", [&] { t.setStep(t.step + 1); }, 8, [&] { EXPECT_TRUE(player.boatBlocked); }},
      {"click", [&] { frame(true); }, 9, [&] { EXPECT_FALSE(player.boatBlocked); }},
      {"boat left", [&] { t.onGameEvent(TUTORIAL_BOAT_LEFT); }, 10,
       [&] {
         EXPECT_FALSE(bed.frozen);
         // Timer equal to time means the bed's current state has run its full 4000. The rows below
         // set the timer to 0 before tending and expect step 11 to fill it again, until tending
         // yields a fruit with no parrot on it.
         EXPECT_EQ(bed.current->timer, bed.current->time);
         EXPECT_EQ(hud.tutorialArea, 0);
       }},
      {"bed tended", [&] { bed.current->timer = 0, t.onGameEvent(TUTORIAL_TENDED); }, 11,
       [&] { EXPECT_EQ(bed.current->timer, bed.current->time); }},
      {"tended without a fruit", [&] { bed.current->timer = 0, t.onGameEvent(TUTORIAL_TENDED); }, 11,
       [&] { EXPECT_EQ(bed.current->timer, bed.current->time); }},
      {"tended with a fruit the parrot sits on", [&] { bed.hasFruit = bed.parrotOn = 1, t.onGameEvent(TUTORIAL_TENDED); }, 11,
       [] {}},
      {"tended with a fruit", [&] { bed.parrotOn = 0, t.onGameEvent(TUTORIAL_TENDED); }, 12,
       [&] {
         EXPECT_FALSE(first.hungerHold);
         // The timer is put at its limit, so the animal is due for food at once; the second animal
         // stays held.
         EXPECT_EQ(first.timer, 9000u);
         EXPECT_TRUE(animal(0, 1).hungerHold);
       }},
      {"animal fed", [&] { t.setStep(t.step + 1); }, 13,
       [&] { EXPECT_TRUE(first.hungerHold && bed.frozen); }},
      {"click", [&] { frame(true); }, 14,
       [&] {
         // Set to its wait limit, so the parrot is due right away, while the two holds keep it
         // from eating and from being clicked off.
         EXPECT_EQ(parrot.timer, 7000u);
         EXPECT_TRUE(parrot.holdEat && parrot.holdClick);
         // The world is not updated in this test, so the visit is set by hand. It must be on
         // before step 15, which ends as soon as the parrot is no longer visiting.
         parrot.visiting = 1;
       }},
      {"click", [&] { frame(true); }, 15, [&] { EXPECT_TRUE(parrot.holdEat && !parrot.holdClick); }},
      {"parrot still there", [&] { frame(); }, 15, [] {}},
      {"parrot gone", [&] { parrot.visiting = 0; }, 16, [&] { EXPECT_EQ(t.arrow, 0); }},
      {"click", [&] { frame(true); }, 17, [] {}},
      {"feeding past the last step", [&] { t.setStep(t.step + 1); }, 17, [] {}},
      {"click", [&] { frame(true); }, 0, [&] { EXPECT_TRUE(!hud.tutorialMenuLock && hud.tutorialGpsLock); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    r.act();
    settle();
    // Stops at the first wrong step, because the later rows would then start from the wrong state
    // and fail for no reason of their own.
    ASSERT_EQ(t.step, r.step);
    r.check();
  }
  EXPECT_TRUE(t.enabled);
}

TEST_F(TutorialTest, HintEndsTheTutorialReleasingEveryHold) {
  // Holds of every kind, as the pages leave them.
  t.setStep(14);
  settle();
  ASSERT_EQ(t.step, 14);
  // Set directly, since step 14 alone does not leave all of these on; the release has to clear a
  // flag whichever page had set it.
  player.timerPaused = player.boatBlocked = player.inputBlocked = 1;
  w.bar.hold = w.vet.hold = 1;
  for (Int k = 0; k < 5; k++) {
    Area& a = w.areas[k];
    a.parrot.holdStart = a.parrot.holdEat = a.parrot.holdClick = 1;
    a.hyena.holdStart = a.hyena.holdVisit = 1;
    for (Int i = 0; i < 3; i++) animal(k, i).sicknessHold = animal(k, i).frozen = 1;
    for (Int i = 0; i < 5; i++) plant(k, i).frozen = plant(k, i).parrotOn = 1;
  }
  // A plant in the player's hand is a special case: releasing it must also send it back, which
  // flyBack checks further down.
  plant(2, 1).dragged = 1;
  t.setStep(0);
  frame(true);  // a click away goes on
  settle();
  ASSERT_EQ(t.step, 1);
  t.setStep(0);
  frame();

  // The same click that moved step 0 on from (0.5, 0.5) ends the tutorial when made at the hint.
  TheMouse.pos = t.hintPos;
  frame(true);
  EXPECT_TRUE(t.finishing);
  EXPECT_TRUE(t.enabled);  // the panel fades out first
  EXPECT_FALSE(hud.tutorialMenuLock || hud.tutorialGpsLock);
  // The holds are gone at once, in the frame of the click, although the panel is still visible.
  EXPECT_EQ(hud.tutorialArea, 100);
  EXPECT_EQ(player.wateringTarget, -1);
  EXPECT_FALSE(player.timerPaused || player.boatBlocked || player.inputBlocked);
  EXPECT_FALSE(w.bar.hold || w.vet.hold);
  for (Int i = 0; i < 2; i++) EXPECT_FALSE(w.tourists[i].frozen || w.tourists[i].queueHold);
  for (Int k = 0; k < 5; k++) {
    Area& a = w.areas[k];
    EXPECT_FALSE(a.parrot.holdStart || a.parrot.holdEat || a.parrot.holdClick);
    EXPECT_FALSE(a.hyena.holdStart || a.hyena.holdVisit);
    for (Int i = 0; i < 3; i++) {
      Animal& x = animal(k, i);
      EXPECT_FALSE(x.frozen || x.hungerHold || x.waitForFood || x.sicknessHold);
    }
    for (Int i = 0; i < 5; i++) EXPECT_FALSE(plant(k, i).frozen || plant(k, i).parrotOn);
  }
  EXPECT_FALSE(plant(2, 1).dragged);
  EXPECT_TRUE(plant(2, 1).flyBack);

  // Steps stand still while the panel fades; then the tutorial is off.
  EXPECT_FALSE(hudEvent(3));
  t.onGameEvent(TUTORIAL_PLANTED);
  // Two of the three fade frames, with clicks that must have no effect. The frame after the checks
  // is the third and switches the tutorial off.
  for (int i = 0; i < 2; i++) frame(true);
  EXPECT_TRUE(t.enabled);
  EXPECT_EQ(t.step, 0);
  frame();
  EXPECT_FALSE(t.enabled);
  EXPECT_FALSE(t.finishing);
  EXPECT_EQ(t.frame[0].color.a, 0);
  // The same event was refused during the fade; with the tutorial off it passes.
  EXPECT_TRUE(hudEvent(3));
}

TEST_F(TutorialTest, AClickOnAPictureStillFadingInCountsOnceItsStepHasCome) {
  // Step 13 waits for a click; the click starts the change to 14, whose picture fades in.
  t.setStep(13);
  settle();
  ASSERT_EQ(t.step, 13);
  // The click only requests the change: step remains 13 and nextStep holds 14 until the picture
  // has changed.
  frame(true);
  ASSERT_EQ(t.nextStep, 14);
  frame(true);  // on the picture of step 14 while it fades in
  // Not settle(), which would also run the change to 15 that the kept click starts, and so hide
  // the moment when step is 14 and nextStep already 15.
  for (int i = 0; i < 10 && t.nextStep == 14; i++) frame();
  EXPECT_EQ(t.step, 14);
  EXPECT_EQ(t.nextStep, 15) << "the kept click moves step 14 on";

  // The click of the frame that asked for a change (a boarding asks for step 8) is not kept.
  t.setStep(7);
  settle();
  // Pressed by hand instead of through frame(true), because the request for step 8 has to fall
  // between the click and the update of the same frame.
  TheMouse.buttons[0] = KEY_RELEASED;
  t.setStep(8);
  t.update();
  TheMouse.buttons[0] = 0;
  settle();
  // A second round of frames, so that a click kept by mistake would have time to carry the
  // tutorial on to step 9.
  settle();
  EXPECT_EQ(t.step, 8);
  EXPECT_EQ(t.nextStep, 0);
}

TEST_F(TutorialTest, BarAndVetBoughtTogetherRunBarThenVet) {
  // Starts from a tutorial that is switched off, as it is once no page is left to run.
  t.enabled = 0;
  // The map screen: the vet bought, then the bar.
  for (Int p : {3, 2}) {
    t.enabled = 1;
    t.startPage(p);
    t.setStep(0);
  }
  // Page 3 was started first, yet the lower page runs and the vet page waits behind its pending
  // flag.
  EXPECT_EQ(t.page, 2);
  EXPECT_TRUE(t.pendingBar && t.pendingVet);
  EXPECT_TRUE(w.bar.hold && player.boatBlocked && player.inputBlocked);
  EXPECT_TRUE(hud.tutorialMenuLock && hud.tutorialGpsLock);
  for (Int k = 0; k < 5; k++) {
    Area& a = w.areas[k];
    EXPECT_TRUE(a.parrot.holdStart && a.parrot.holdEat && a.hyena.holdStart && a.hyena.holdVisit);
    EXPECT_TRUE(animal(k, 2).sicknessHold && plant(k, 3).parrotOn);
  }
  EXPECT_FALSE(hudEvent(3));
  frame(true);
  settle();
  ASSERT_EQ(t.step, 1);
  // The first click lets the bar work and gives input back, so that the player can serve the drink
  // that this step waits for.
  EXPECT_FALSE(w.bar.hold || player.inputBlocked);
  EXPECT_EQ(w.bar.timer, TUTORIAL_DRINK_TIMER);
  EXPECT_TRUE(hudEvent(3));

  // endPage takes effect when its number matches the running page, so a vet event during the bar
  // page changes nothing.
  t.endPage(3);  // not the page running
  EXPECT_EQ(t.page, 2);
  t.endPage(2);  // a drink served
  ASSERT_TRUE(t.enabled);
  // The pending page follows directly, at step 0 and without a frame in between.
  EXPECT_EQ(t.page, 3);
  EXPECT_EQ(t.step, 0);
  EXPECT_FALSE(t.pendingBar);
  // The bar was released in step 1 of its own page and is held again here, as the vet page sets
  // its own holds.
  EXPECT_TRUE(w.vet.hold && w.bar.hold && w.tourists[1].frozen);
  EXPECT_FALSE(w.areas[1].parrot.holdStart);  // the vet page leaves the parrots alone
  EXPECT_TRUE(w.areas[1].hyena.holdVisit);

  frame(true);
  settle();
  ASSERT_EQ(t.step, 1);
  EXPECT_FALSE(w.vet.hold || player.boatBlocked || player.inputBlocked);
  t.setStep(t.step + 1);  // the vet clicked at home
  settle();
  ASSERT_EQ(t.step, 2);
  // Asks for step 3 of a page whose steps are 0 to 2; the request is dropped and the page stays at
  // 2.
  t.setStep(t.step + 1);  // past the page's last step
  settle();
  EXPECT_EQ(t.step, 2);
  ExpectAt(t.anchor, PosToScreen(w.boat.body.position));

  // Gives one animal state 2, so that vetFlag can be seen to reach that animal when the page ends
  // and not its neighbour.
  animal(0, 1).state = 2;
  t.onGameEvent(TUTORIAL_BOAT_LEFT);
  // Off at once, with no fade frames, unlike after the hint: no page is pending any more.
  EXPECT_FALSE(t.enabled);
  EXPECT_FALSE(t.pendingVet);
  EXPECT_TRUE(animal(0, 1).vetFlag);
  EXPECT_FALSE(animal(0, 0).vetFlag);
  EXPECT_FALSE(w.vet.hold || w.bar.hold || w.tourists[1].frozen || hud.tutorialMenuLock);
}

TEST_F(TutorialTest, RestoreRunsTheSavedPageAndStep) {
  struct Case {
    const char* what;
    Byte on;
    Int page, step;
    // In the order souvenir, bar, vet, as restore takes them.
    Byte pending[3];
    std::function<void()> check;
  };
  const Case cases[] = {
      {"park page at step 5", 1, 0, 5, {0, 0, 1},
       [&] {
         EXPECT_EQ(hud.tutorialArea, 4);
         // Animals 1 and 2 of area 4 are frozen by step 4 in the play-through, so restoring at
         // step 5 must also bring back what the earlier steps set up.
         EXPECT_TRUE(animal(4, 1).frozen);
       }},
      {"bar page at step 1 with the vet waiting", 1, 2, 1, {0, 1, 1},
       [&] { EXPECT_EQ(w.bar.timer, TUTORIAL_DRINK_TIMER); }},
      {"souvenir page", 1, 1, 0, {1, 0, 0}, [&] { EXPECT_EQ(t.arrow, 1); }},
      {"switched off", 0, 3, 2, {0, 0, 0},
       [&] {
         // Page and step are still taken over when the tutorial is off, as the loop checks, but no
         // locks or holds may come with them.
         EXPECT_FALSE(t.enabled);
         EXPECT_FALSE(hud.tutorialMenuLock || w.vet.hold);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the case before left. Starting enabled proves that the last case is switched off
    // by restore itself, and the zeroed bar timer that the drink timer was set by it.
    t.enabled = 1;
    t.releaseHolds();
    w.bar.timer = 0;
    t.restore(c.on, c.page, c.step, c.pending[0], c.pending[1], c.pending[2]);
    settle();
    EXPECT_EQ(t.page, c.page);
    EXPECT_EQ(t.step, c.step);
    EXPECT_EQ(t.pendingSouvenir, c.pending[0]);
    EXPECT_EQ(t.pendingBar, c.pending[1]);
    EXPECT_EQ(t.pendingVet, c.pending[2]);
    c.check();
  }
}

}  // namespace
