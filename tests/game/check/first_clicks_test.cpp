// Clicks right after the tutorial, as a player makes them at a real window on this machine: a
// 1280 x 1024 screen, frames of 67 ms, 100 ms and 10-100 ms, the pointer's move, the press and
// the release in one frame. The flight to an area ends well within the three seconds a player
// waits; then the well takes the first click, a bed that does not ask for care pours the water
// away (the rule), and a bed that asks for it takes the can on the first click. At the harbour a
// boarding visitor holds the boat only while the clips of stepping in and settling play: a click
// on the boat then is refused, the first one after it sends the boat.

#include <cstdio>
#include <string>

#include "game/frame/state_game.h"
#include "game/park/area.h"
#include "game/park/area_sector.h"
#include "game/park/park_steps.h"
#include "game/park/tutorial.h"
#include "game/park/world.h"
#include "tests/support/game_files.h"
#include "engine/app/state.h"
#include "engine/render/renderer.h"
#include "tests/support/game_harness.h"
#include "tests/support/offscreen_shot.h"
#include "tests/support/replay.h"
#include "tests/support/scripted_player.h"
#include "tests/support/scripted_screens.h"

using namespace TestSupport;
using SVGame::GameScreen;

namespace {

constexpr OE::Int HIPPOS = 4;
constexpr OE::Int TUTORIAL_BED = SVGame::Gplay::TUTORIAL_PLANT;

// The boat's rectangle as the game hit-tests it; its centre.
bool BoatCentre(OE::Vec2& at) {
  OE::Vec2 tl, br;
  if (!SVGame::Gplay::BoatScreenRect(GameScreen.world.boat, tl, br)) return false;
  at = OE::Vec2((tl.x + br.x) / 2, (tl.y + br.y) / 2);
  return true;
}

enum class BedEdge { Lower, Left, Right };
const char* EdgeName(BedEdge e) { return e == BedEdge::Lower ? "lower rim" : e == BedEdge::Left ? "left end" : "right end"; }

// Dug soil as the mounds are drawn: dark and reddish brown (the paths are lighter, the grass green).
bool Soil(const uint8_t* c) { return c[0] > c[1] && c[1] >= c[2] && c[0] + c[1] + c[2] < 230; }

// The last pixel of a bed's drawn mound from its point's pixel down (or to either side), as a
// screen position: the frame drawn again, and the soil followed until it ends.
bool DrawnBedEdge(const OE::Vec2& point, BedEdge edge, OE::Vec2& at) {
  OE::StateDraw();
  const Picture pic = ReadPicture(OE::TheRenderer.backBuffer.surface);
  if (pic.w == 0) return false;
  const int px = int((point.x + OE::D.w) / (2 * OE::D.w) * float(pic.w));
  const int py = int((OE::D.h - point.y) / (2 * OE::D.h) * float(pic.h));
  const int dx = edge == BedEdge::Left ? -1 : edge == BedEdge::Right ? 1 : 0, dy = edge == BedEdge::Lower ? 1 : 0;
  int last = -1, gap = 0;
  for (int k = 0; k < 120 && gap < 4; k++) {
    const int x = px + dx * k, y = py + dy * k;
    if (x < 0 || y < 0 || x >= pic.w || y >= pic.h) break;
    if (Soil(pic.at(x, y))) {
      last = k, gap = 0;
    } else if (last >= 0) {
      gap++;
    }
  }
  if (last < 4) return false;
  const int x = px + dx * last, y = py + dy * last;
  at = OE::Vec2((float(x) + 0.5f) / float(pic.w) * 2 * OE::D.w - OE::D.w,
                OE::D.h - (float(y) + 0.5f) / float(pic.h) * 2 * OE::D.h);
  return true;
}

class Since {
 public:
  explicit Since(GameHarness& g) : game_(g), start_(g.clockMs) {}
  long long ms() const { return game_.clockMs - start_; }

 private:
  GameHarness& game_;
  long long start_;
};

void ClicksAfterTheTutorial(int stepMs, int stepMaxMs) {
  if (!InGameChild()) {
    GameSandbox box;
    ConfigValues v;
    v.width = 1280, v.height = 1024;
    box.write("home/Savanora/Config.dat", Config(v));
    EXPECT_TRUE(box.run());
    return;
  }
  GameHarness game;
  game.stepMs = stepMs, game.stepMaxMs = stepMaxMs, game.stepSeed = 7;
  game.drawEvery = 30;
  ReplayInput in(game);
  ASSERT_TRUE(game.start());
  ASSERT_TRUE(in.frames(10));
  ASSERT_TRUE(PlayFirstStart(in, "Tester"));
  ASSERT_TRUE(ClickBoard(in, SVGame::BOARD_TASK_START));
  ASSERT_TRUE(in.until([] { return !GameScreen.taskStartBoard && GameScreen.board.idle(); }, 300));
  ScriptedPlayer player(in);
  ASSERT_TRUE(player.followTutorial(12000 * 33 / stepMs));
  in.oneFrameClicks = true;
  SVGame::Gplay::Player& p = GameScreen.player;
  SVGame::Gplay::World& w = GameScreen.world;
  SVGame::Gplay::Area& area = w.areas[HIPPOS];
  SVGame::Gplay::AreaSector& beds = *area.plantSector();
  SVGame::Gplay::Plant& bed = beds.plants[TUTORIAL_BED];

  // The area's button, then three seconds of waiting as a player does.
  const SVGame::Sprite& button = player.hud().gps.entries[HIPPOS];
  const Since sinceButton(game);
  ASSERT_TRUE(in.clickAt(OE::Vec2(button.x, button.y)));
  ASSERT_EQ(p.selectedArea, HIPPOS);
  ASSERT_TRUE(in.until([] { return GameScreen.camera.arrived != 0; }, 400));
  EXPECT_LT(sinceButton.ms(), 2500) << "the flight's time";
  while (sinceButton.ms() < 3200) ASSERT_TRUE(in.frame());

  const OE::Vec2 wp = player.project(area.well.position);
  const OE::Vec2 well(wp.x + (area.wellLeftTopX + area.wellRightBottomX) / 2,
                      wp.y + (area.wellLeftTopY + area.wellRightBottomY) / 2);
  ASSERT_TRUE(player.clickable(well));
  ASSERT_TRUE(in.clickAt(well));
  EXPECT_TRUE(p.carryingWater) << "the first click on the well";
  // The tutorial's bed has just been planted: it asks for no care yet, and a click on it is a
  // click off the plants, which pours the water away.
  OE::Vec2 tl, br;
  beds.pointRect(TUTORIAL_BED, tl, br);
  const OE::Vec2 bedCentre((tl.x + br.x) / 2, (tl.y + br.y) / 2);
  ASSERT_FALSE(bed.careNeeded);
  ASSERT_TRUE(in.clickAt(bedCentre));
  EXPECT_FALSE(p.carryingWater) << "poured away";
  EXPECT_FALSE(bed.careNeeded);

  // Once it asks for care, the well and its care icon each take the first click.
  ASSERT_TRUE(in.until([&] { return bed.careNeeded && player.Shown(bed.careIcon); }, 60000 / stepMs));
  ASSERT_TRUE(in.frames(10));
  ASSERT_TRUE(in.clickAt(well));
  EXPECT_TRUE(p.carryingWater) << "the first click on the well";
  ASSERT_TRUE(in.clickAt(OE::Vec2(bed.careIcon.x, bed.careIcon.y)));
  EXPECT_FALSE(bed.careNeeded) << "the first click on the care icon";
  EXPECT_FALSE(p.carryingWater);

  // Asked again, the bed takes the water at the ends of its drawn mound: its lower rim, nearest
  // the camera, and its left and right ends.
  for (const BedEdge edge : {BedEdge::Lower, BedEdge::Left, BedEdge::Right}) {
    ASSERT_TRUE(in.until([&] { return bed.careNeeded && player.Shown(bed.careIcon); }, 90000 / stepMs));
    ASSERT_TRUE(in.clickAt(well));
    ASSERT_TRUE(p.carryingWater);
    in.move(player.quietSpot());
    ASSERT_TRUE(in.frame());
    OE::Vec2 at;
    ASSERT_TRUE(DrawnBedEdge(player.project(beds.points[TUTORIAL_BED]), edge, at)) << EdgeName(edge);
    ASSERT_TRUE(in.clickAt(at));
    EXPECT_FALSE(bed.careNeeded) << "water poured on the mound's " << EdgeName(edge) << " at " << at.x << ", " << at.y;
    EXPECT_FALSE(p.carryingWater);
  }

  // The harbour: a visitor boarded; the boat refuses clicks while the visitor steps in and
  // settles, which lasts the two clips (1.2 s each at rate 1.2).
  const SVGame::Sprite& mood = player.hud().moodIcon();
  ASSERT_TRUE(in.clickAt(OE::Vec2(mood.x, mood.y)));
  ASSERT_TRUE(in.until([] { return GameScreen.camera.arrived != 0; }, 400));
  SVGame::Gplay::Tourist* boarding = nullptr;
  for (int i = 0; i < 120000 / stepMs && !boarding; i++) {
    for (OE::Int k = 0; k < w.tourists.count && !boarding; k++) {
      SVGame::Gplay::Tourist& t = w.tourists[k];
      if (t.state == 4 && w.boat.atStart && !w.boat.moving && player.Shown(t.wishBubble) &&
          player.clickable(OE::Vec2(t.wishBubble.x, t.wishBubble.y)))
        boarding = &t;
    }
    if (!boarding) {
      ASSERT_TRUE(in.frame());
    }
  }
  ASSERT_NE(boarding, nullptr) << "no visitor to board";
  ASSERT_TRUE(in.clickAt(OE::Vec2(boarding->wishBubble.x, boarding->wishBubble.y)));
  ASSERT_EQ(boarding->state, 2) << "boarded on the first click";
  ASSERT_TRUE(in.until([&] { return boarding->state == 5; }, 200));
  const Since sinceStep(game);
  OE::Vec2 at;
  ASSERT_TRUE(BoatCentre(at));
  ASSERT_TRUE(player.clickable(at));
  int refused = 0;
  while (boarding->state == 5 || boarding->state == 6) {
    ASSERT_TRUE(in.clickAt(at));
    if (boarding->state == 5 || boarding->state == 6) {
      EXPECT_FALSE(w.boat.moving) << "sent while the visitor was still " << (boarding->state == 5 ? "stepping in" : "settling");
      refused++;
    }
    ASSERT_LT(sinceStep.ms(), 4000);
  }
  EXPECT_GT(refused, 0);
  EXPECT_EQ(boarding->state, 7);
  EXPECT_LT(sinceStep.ms(), 2000 + 3 * (stepMaxMs ? stepMaxMs : stepMs)) << "stepping in and settling";
  if (!w.boat.moving) {
    ASSERT_TRUE(in.clickAt(at));
  }
  EXPECT_TRUE(w.boat.moving) << "the first click after the visitor sat down";
  std::printf("steps %d-%d ms: %d clicks refused while the visitor stepped in and settled\n", stepMs,
              stepMaxMs ? stepMaxMs : stepMs, refused);
  (void)game.stop();
}

}  // namespace

TEST(FirstClicks, AfterTheTutorialAt67MsFrames) { ClicksAfterTheTutorial(67, 0); }
TEST(FirstClicks, AfterTheTutorialAt100MsFrames) { ClicksAfterTheTutorial(100, 0); }
TEST(FirstClicks, AfterTheTutorialAtFramesOf10To100Ms) { ClicksAfterTheTutorial(10, 100); }
