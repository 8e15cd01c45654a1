// The map screen through the headless game on the shipped park: the hint message, paging, the
// offers and purchases of the area and park pages with their prices and the per-visit rule,
// the drop of a bought level, a negative balance, leaving and entering again, and the save
// after a purchase and the back button. Buttons are found from their sprites' places in the
// last drawn frame.

#include <string>
#include <vector>

#include <cstdlib>

#include "game/frame/localization.h"
#include "game/frame/profiles.h"
#include "game/frame/save_file.h"
#include "game/frame/state_game.h"
#include "game/frame/sound_mgr.h"
#include "game/frame/startup.h"
#include "game/frame/state_map.h"
#include "game/frame/state_menu.h"
#include "game/park/game_loader.h"
#include "game/park/world.h"
#include "platform/os/key_codes.h"
#include "tests/support/game_files.h"
#include "tests/support/game_harness.h"

using namespace TestSupport;
using SVGame::MapScreen;
using SVGame::Sprite;

namespace {

SVGame::StateGame& Game() { return SVGame::GameScreen; }
SVGame::Gplay::World& World() { return SVGame::GameScreen.world; }
SVGame::Gplay::Area& Area(int i) { return SVGame::GameScreen.world.areas[i]; }
Sprite& Icon(int i) { return MapScreen.upgradeIcons[i]; }
SVGame::MapPanel& Panel() { return MapScreen.mapPanel; }

bool InMap() { return OE::CurrentState == &MapScreen.state; }
bool InMenu() { return OE::CurrentState == &SVGame::Menu.state; }

void RunMapSandbox() {
  GameSandbox box;
  ConfigValues v;
  v.width = 640, v.height = 400, v.fullScreen = false;
  box.write("home/Savanora/Config.dat", Config(v));
  EXPECT_TRUE(box.run());
}

// The same with the profile "Ann" in the user folder.
void RunAnnSandbox() {
  GameSandbox box;
  ConfigValues v;
  v.width = 640, v.height = 400, v.fullScreen = false;
  box.write("home/Savanora/Config.dat", Config(v));
  box.write("home/Savanora/Profiles.dat", ProfilesFile(0, {"Ann"}));
  EXPECT_TRUE(box.run());
}

bool Is(const OE::Color& c, int r, int g, int b, int a) { return c.r == r && c.g == g && c.b == b && c.a == a; }
bool White(const Sprite& s) { return Is(s.color, 255, 255, 255, 255); }
bool Dimmed(const Sprite& s) { return Is(s.color, 200, 200, 200, 255); }
bool Grey(const Sprite& s) { return Is(s.color, 200, 200, 200, 200); }

// The game into the menu, the shipped park loaded as loading stage 5 does, the task set, and
// the map screen entered from the game screen.
::testing::AssertionResult EnterMap(GameHarness& game, int task) {
  game.drawEvery = 1000;
  if (!game.start()) return ::testing::AssertionFailure() << "create failed";
  game.tapKey(OS::DIK_RETURN, 1);
  auto r = game.runUntil(InMenu, 20);
  if (!r) return r;
  if (!SVGame::GameLoader::load(Game())) return ::testing::AssertionFailure() << "the park did not load";
  World().init();
  Game().player.currentTask = task;
  MapScreen.game = &Game();
  MapScreen.state.set(0.5f, true);
  r = game.runUntil(InMap, 3);
  if (!r) return r;
  return game.step(2) ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the loop ended";
}

// The pointer onto the sprite, pushed and released; the last frame is drawn, so that the
// overlay's places are current for the next click.
bool Click(GameHarness& game, float x, float y) {
  game.movePointer(x, y);
  game.click(0, 1);
  return game.step(3);
}
bool Click(GameHarness& game, const Sprite& s) { return Click(game, s.x, s.y); }

// The panel's fade finished (a drawn frame last).
bool PanelSettled(GameHarness& game) {
  return game.runUntil([] { return Panel().panel.alphaDone && Panel().messagePanel.alphaDone; }, 40) &&
         game.step(1);
}

// A click on the panel's action button; the screen acts on it in the next frame.
bool ClickAction(GameHarness& game) { return Click(game, Panel().actionButton) && game.step(1); }

// Shows the offer of a button and buys it with the panel's action button.
bool Buy(GameHarness& game, const Sprite& button) {
  return Click(game, button) && PanelSettled(game) && ClickAction(game);
}

// The park as a task finds it: every area inactive at level 0 with no assistant, the boat at
// level 1, no building, and the areas listed for the task.
void FreshPark(const std::vector<int>& available) {
  for (int i = 0; i < 5; i++) {
    Area(i).active = 0;
    Area(i).currentLevel = 0;
    Area(i).assistant.hired = Area(i).assistant.plantCare = Area(i).assistant.feeds = 0;
  }
  World().boat.level = 1;
  World().souvenirsBuilt = World().bar.built = World().vet.bought = 0;
  SVGame::Gplay::Task* t = Game().player.task();
  if (!t) return;
  t->availableAreas.clear();
  for (int a : available) *t->availableAreas.addNew() = a;
}

// The game screen keeps what a load filled until the program ends, so a run with
// the park loaded cannot be measured in live blocks: the world is emptied and only the delete
// is asked.
void Stop(GameHarness& game) {
  World().clear();
  (void)game.stop();
}

}  // namespace

// Task index 1: the hint with texts 90 to 92 blocks the buttons after the first frame until a
// click (which also plays sound 10) has closed it and its fade is over.
TEST(Map, HintMessageBlocksTheButtonsUntilItHasFaded) {
  if (!InGameChild()) return RunMapSandbox();
  GameHarness game;
  ASSERT_TRUE(EnterMap(game, 1));
  SVGame::MapPanel& p = Panel();
  ASSERT_TRUE(p.messageMode);
  EXPECT_TRUE(p.visible);
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(std::u16string(p.lines[i].data), std::u16string(SVGame::Localization::text(90 + i).data));
  EXPECT_TRUE(MapScreen.started) << "the buttons were handled in the first frame";
  EXPECT_EQ(MapScreen.taskProgress, 1.0f / float(Game().player.tasks.count));

  // Paging is blocked: the right arrow does nothing.
  ASSERT_TRUE(game.step(1));
  ASSERT_TRUE(Click(game, MapScreen.mapSprites[2]));
  EXPECT_EQ(MapScreen.currentPage, 0u);
  EXPECT_TRUE(SVGame::Sounds.sounds[SVGame::StateMap::CLICK_SOUND].playing()) << "a click plays sound 10";
  EXPECT_FALSE(p.visible) << "the click closed the message";
  EXPECT_TRUE(p.messageMode) << "until its fade has finished";
  ASSERT_TRUE(Click(game, MapScreen.mapSprites[2]));
  EXPECT_EQ(MapScreen.currentPage, 0u) << "still blocked while it fades";
  ASSERT_TRUE(game.runUntil([&] { return !p.messageMode; }, 40));
  ASSERT_TRUE(game.step(1));
  ASSERT_TRUE(Click(game, MapScreen.mapSprites[1]));
  EXPECT_EQ(MapScreen.currentPage, SVGame::StateMap::PARK_PAGE) << "back from area 0: the park page";
  Stop(game);
}

// At task index 0: the empty task bar; paging; a level bought for exactly its price drops
// into place, after which the area's further levels wait for the next visit while another
// area can still be bought; a click where a faded-out panel's buy button was buys nothing;
// the boat's levels; leaving and entering again.
TEST(Map, PagesPurchasesAndTheDrop) {
  if (!InGameChild()) return RunMapSandbox();
  GameHarness game;
  ASSERT_TRUE(EnterMap(game, 0));
  EXPECT_FALSE(Panel().messageMode) << "no hint at task index 0";
  EXPECT_EQ(Icon(13).right, Icon(13).left) << "the fill has zero width";
  EXPECT_EQ(MapScreen.currentPage, 0u);
  EXPECT_EQ(MapScreen.pageKind, 0);

  // Area 0 active at level 0, areas 1 and 3 listed for the task.
  FreshPark({2, 4});
  Area(0).active = 1;
  const int price1 = Area(0).levels[1].price, price2 = Area(1).levels[1].price;
  MapScreen.cash = price1;
  ASSERT_TRUE(game.step(1));
  ASSERT_TRUE(White(Icon(0))) << "owned";
  ASSERT_TRUE(Dimmed(Icon(1))) << "offered";
  ASSERT_TRUE(Grey(Icon(2)));

  // Paging: back from area 0 is the park page; forward from it the first area that may be
  // visited; forward from area 3 (area 4 may not be visited) wraps to area 0.
  ASSERT_TRUE(Click(game, MapScreen.mapSprites[1]));
  EXPECT_EQ(MapScreen.currentPage, 5u);
  EXPECT_EQ(MapScreen.pageKind, 1);
  ASSERT_TRUE(Click(game, MapScreen.mapSprites[2]));
  EXPECT_EQ(MapScreen.currentPage, 0u);
  for (unsigned want : {1u, 3u, 0u}) {
    ASSERT_TRUE(Click(game, MapScreen.mapSprites[2]));
    EXPECT_EQ(MapScreen.currentPage, want);
  }

  // The level offer: the panel shows it with its price; cash equal to the price buys it.
  ASSERT_TRUE(Click(game, Icon(1)));
  EXPECT_EQ(MapScreen.action, 1);
  EXPECT_TRUE(Panel().visible);
  EXPECT_TRUE(Panel().showAction);
  EXPECT_EQ(Panel().level, 1);
  ASSERT_TRUE(PanelSettled(game));
  const OE::Vec place = Area(0).levels[0].building.position;
  ASSERT_TRUE(ClickAction(game));
  EXPECT_EQ(MapScreen.cash, 0);
  EXPECT_EQ(Area(0).currentLevel, 1);
  EXPECT_EQ(MapScreen.pageAreaLevel, 1u);
  ASSERT_TRUE(MapScreen.dropping);
  EXPECT_FALSE(Panel().visible);
  EXPECT_TRUE(MapScreen.boughtThisVisit[0]);

  // The drop: 100 units above the old level's place, 400 units per second, landing exactly
  // with a shake; the overlay comes back 2000 ms after the purchase.
  const SVGame::ObjStatic& building = Area(0).levels[1].building;
  EXPECT_FLOAT_EQ(MapScreen.dropPos.y, place.y);
  const float dt = float(game.stepMs) / 1000;
  int frames = 0;
  float lastY = building.position.y;
  while (!MapScreen.landed && frames < 20) {
    ASSERT_TRUE(game.step(1));
    frames++;
    if (!MapScreen.landed) {
      EXPECT_NEAR(lastY - building.position.y, 400 * dt, 0.01f);
      lastY = building.position.y;
    }
  }
  EXPECT_NEAR(frames, int(100 / (400 * dt)) + 1, 1) << "100 units at 400 per second";
  EXPECT_EQ(building.position.y, place.y) << "landed exactly";
  EXPECT_NEAR(Game().camera.shakeIntensity[2], 0.5f, 0.1f);
  ASSERT_TRUE(game.runUntil([] { return !MapScreen.dropping; }, 80));
  EXPECT_NEAR(MapScreen.dropTimer, 2000u, unsigned(game.stepMs));

  // The area's next level waits for the next visit.
  MapScreen.cash = 100000;
  ASSERT_TRUE(game.step(1));
  EXPECT_TRUE(Grey(Icon(2)));
  ASSERT_TRUE(Click(game, Icon(2)));
  EXPECT_FALSE(Panel().visible);
  EXPECT_EQ(Area(0).currentLevel, 1);

  // A click where the faded-out panel's buy button was buys nothing.
  ASSERT_TRUE(ClickAction(game));
  EXPECT_EQ(MapScreen.cash, 100000);

  // Area 1 (not active, listed) is still offered: its first level at level 1's price.
  ASSERT_TRUE(Click(game, MapScreen.mapSprites[2]));
  ASSERT_EQ(MapScreen.currentPage, 1u);
  ASSERT_TRUE(game.step(1));
  EXPECT_TRUE(Dimmed(Icon(0)));
  ASSERT_TRUE(Buy(game, Icon(0)));
  EXPECT_TRUE(Area(1).active);
  EXPECT_EQ(Area(1).currentLevel, 0);
  EXPECT_EQ(MapScreen.cash, 100000 - price2);
  ASSERT_TRUE(game.runUntil([] { return !MapScreen.dropping; }, 80));

  // The boat: the second level keeps the panel with the third's offer, the third closes it.
  ASSERT_TRUE(Click(game, MapScreen.mapSprites[1]));
  ASSERT_TRUE(Click(game, MapScreen.mapSprites[1]));
  ASSERT_EQ(MapScreen.currentPage, 5u);
  int cash = MapScreen.cash;
  ASSERT_TRUE(Buy(game, Icon(16)));
  EXPECT_EQ(World().boat.level, 2);
  EXPECT_EQ(MapScreen.boatStep, 1u);
  EXPECT_EQ(MapScreen.cash, cash - 4000);
  EXPECT_TRUE(Panel().visible);
  EXPECT_EQ(std::u16string(Panel().values[0].data), u"10000" + std::u16string(SVGame::Localization::text(4).data));
  ASSERT_TRUE(ClickAction(game));
  EXPECT_EQ(World().boat.level, 3);
  EXPECT_EQ(MapScreen.cash, cash - 14000);
  EXPECT_FALSE(Panel().visible);
  ASSERT_TRUE(game.step(1));
  for (int k = 15; k <= 17; k++) EXPECT_TRUE(White(Icon(k))) << "boat button " << k;

  // Leaving: the cash to the player, the lists emptied; the next visit loads the same
  // pictures at the same indexes and lets area 0 rise again.
  std::vector<OE::Image*> images;
  for (int i = 0; i < MapScreen.upgradeIcons.count; i++) images.push_back(Icon(i).image.image);
  const int sprites = MapScreen.mapSprites.count, photos = MapScreen.photos.count;
  cash = MapScreen.cash;
  ASSERT_TRUE(Click(game, Icon(10)));
  ASSERT_TRUE(game.step(1));
  EXPECT_EQ(OE::CurrentState, &Game().state);
  EXPECT_EQ(Game().player.cash, cash);
  EXPECT_EQ(MapScreen.upgradeIcons.count, 0);
  EXPECT_EQ(MapScreen.mapSprites.count, 0);
  EXPECT_EQ(MapScreen.photos.count, 0);
  // As after the next completed task, whose change of level keeps the park.
  Game().clearOnLeave = 0;
  MapScreen.state.set(0, true);
  ASSERT_TRUE(game.runUntil(InMap, 3));
  ASSERT_EQ(MapScreen.upgradeIcons.count, int(images.size()));
  EXPECT_EQ(MapScreen.mapSprites.count, sprites);
  EXPECT_EQ(MapScreen.photos.count, photos);
  for (int i = 0; i < MapScreen.upgradeIcons.count; i++) EXPECT_EQ(Icon(i).image.image, images[i]) << i;
  EXPECT_FALSE(MapScreen.boughtThisVisit[0]);
  ASSERT_TRUE(game.step(1));
  EXPECT_TRUE(Dimmed(Icon(2))) << "offered again on the next visit";
  Stop(game);
}

// At task index 7: the assistant and feeding buttons; a negative balance buys nothing and hides
// the buy button; the back button hands the cash over before the level starts; with no area
// that may be visited the page search ends at the park page.
TEST(Map, AssistantsNegativeCashAndTheBackButton) {
  if (!InGameChild()) return RunMapSandbox();
  GameHarness game;
  ASSERT_TRUE(EnterMap(game, 7));
  ASSERT_TRUE(Panel().messageMode);
  EXPECT_EQ(std::u16string(Panel().lines[0].data), std::u16string(SVGame::Localization::text(105).data));
  ASSERT_TRUE(Click(game, 0, 0));
  ASSERT_TRUE(game.runUntil([] { return !Panel().messageMode; }, 40));
  ASSERT_TRUE(game.step(1));

  // An inactive area: neither assistant button reacts.
  FreshPark({1});
  MapScreen.cash = 5000;
  ASSERT_TRUE(game.step(1));
  for (int b : {6, 8}) {
    ASSERT_TRUE(Click(game, Icon(b)));
    EXPECT_FALSE(Panel().visible) << "button " << b;
    EXPECT_EQ(MapScreen.action, 0);
  }
  // Active: the feeding button shows its unavailable look until the assistant is hired.
  Area(0).active = 1;
  ASSERT_TRUE(game.step(1));
  EXPECT_TRUE(Grey(Icon(9)));
  ASSERT_TRUE(Click(game, Icon(8)));
  EXPECT_FALSE(Panel().visible) << "no feeding without the assistant";
  ASSERT_TRUE(Buy(game, Icon(6)));
  EXPECT_TRUE(Area(0).assistant.hired);
  EXPECT_TRUE(Area(0).assistant.plantCare);
  EXPECT_EQ(MapScreen.cash, 4500);
  ASSERT_TRUE(PanelSettled(game));
  ASSERT_TRUE(Buy(game, Icon(8)));
  EXPECT_EQ(MapScreen.action, 3);
  EXPECT_TRUE(Area(0).assistant.feeds);
  EXPECT_EQ(MapScreen.cash, 3900);
  ASSERT_TRUE(PanelSettled(game));

  // A negative balance: the offer shows without its buy button and a click there buys nothing.
  MapScreen.cash = -100;
  ASSERT_TRUE(Click(game, Icon(1)));
  ASSERT_TRUE(Panel().visible);
  EXPECT_FALSE(Panel().showAction) << "the buy button is not drawn";
  ASSERT_TRUE(PanelSettled(game));
  ASSERT_TRUE(ClickAction(game));
  EXPECT_EQ(Area(0).currentLevel, 0);
  EXPECT_EQ(MapScreen.cash, -100);
  EXPECT_TRUE(Panel().visible) << "the offer stays";

  // The bar, then the souvenir stall: each paid, built and its tutorial page queued, the
  // lowest pending page running.
  MapScreen.cash = 12000;
  ASSERT_TRUE(Click(game, MapScreen.mapSprites[1]));
  ASSERT_EQ(MapScreen.currentPage, 5u);
  ASSERT_TRUE(PanelSettled(game));
  ASSERT_TRUE(Buy(game, Icon(22)));
  EXPECT_TRUE(World().bar.built);
  EXPECT_EQ(MapScreen.cash, 4000);
  EXPECT_EQ(Game().tutorial.page, 2);
  ASSERT_TRUE(PanelSettled(game));
  ASSERT_TRUE(Buy(game, Icon(21)));
  EXPECT_TRUE(World().souvenirsBuilt);
  EXPECT_EQ(MapScreen.cash, 0);
  EXPECT_EQ(Game().tutorial.page, 1);
  EXPECT_TRUE(Game().tutorial.pendingBar);
  ASSERT_TRUE(PanelSettled(game));

  // No area that may be visited: both searches end at the park page.
  FreshPark({});
  for (unsigned page : {0u, 2u, 4u, 5u}) {
    MapScreen.currentPage = page;
    EXPECT_EQ(MapScreen.nextArea(), 5u) << page;
    EXPECT_EQ(MapScreen.prevArea(), 5u) << page;
  }
  MapScreen.currentPage = 0;

  // The back button: the level starts in the same frame with the visit's cash already handed
  // to the player (the level start writes the save file); the switch follows.
  MapScreen.cash = 1234;
  Game().saveOnLeave = 0;
  game.movePointer(Icon(10).x, Icon(10).y);
  game.click(0, 1);
  ASSERT_TRUE(game.step(3));
  EXPECT_TRUE(Game().saveOnLeave) << "the level was started";
  EXPECT_EQ(Game().player.cash, 1234);
  EXPECT_TRUE(InMap()) << "the switch happens at the next frame";
  ASSERT_TRUE(game.step(1));
  EXPECT_EQ(OE::CurrentState, &Game().state);
  Stop(game);
}

// The hint message at task index 1, then area 0's page with its level offer in the panel, then
// the park page.
TEST(MapShots, HintAreaOfferAndParkPageMatchTheirReferences) {
  if (!InGameChild()) return RunMapSandbox();
  GameHarness game;
  ASSERT_TRUE(EnterMap(game, 1));
  // The ground's meshes by the names the loader recorded, as the save reader loads them.
  for (OE::Int i = 0; i < World().scenery.count; i++)
    ASSERT_TRUE(World().scenery[i].load(World().scenery[i].name)) << i;
  const OE::Vec2 away(-0.6f, -0.2f);
  game.movePointer(away.x, away.y);
  ASSERT_TRUE(game.runUntil([] { return Panel().messagePanel.alphaDone; }, 40));
  ASSERT_TRUE(game.step(30));
  EXPECT_TRUE(MatchesReference(game.shot(), OE_TEST_DIR "/map_hint.png"));

  ASSERT_TRUE(Click(game, away.x, away.y));
  ASSERT_TRUE(game.runUntil([] { return !Panel().messageMode; }, 40));
  FreshPark({2});
  Area(0).active = 1;
  MapScreen.cash = 12000;
  ASSERT_TRUE(game.step(1));
  ASSERT_TRUE(Click(game, Icon(1)));
  ASSERT_TRUE(PanelSettled(game));
  game.movePointer(away.x, away.y);
  ASSERT_TRUE(game.step(30));
  EXPECT_TRUE(MatchesReference(game.shot(), OE_TEST_DIR "/map_area_offer.png"));

  ASSERT_TRUE(Click(game, MapScreen.mapSprites[1]));
  game.movePointer(away.x, away.y);
  ASSERT_TRUE(game.step(60));
  ASSERT_EQ(MapScreen.currentPage, 5u);
  EXPECT_TRUE(MatchesReference(game.shot(), OE_TEST_DIR "/map_park.png"));
  Stop(game);
}

// A level bought, then back: the save the started level writes when the game screen is left
// holds the reduced cash and the bought level, read back field by field.
TEST(Map, BackAfterABuyIsSavedWithTheReducedCash) {
  if (!InGameChild()) return RunAnnSandbox();
  GameHarness game;
  game.drawEvery = 1000;
  ASSERT_TRUE(game.start());
  game.tapKey(OS::DIK_RETURN, 1);
  ASSERT_TRUE(game.runUntil(InMenu, 20));
  SVGame::CutScene.seen = 1;
  game.movePointer(SVGame::Menu.playPos.x, SVGame::Menu.playPos.y, 1);
  game.click(0, 2);
  ASSERT_TRUE(game.runUntil([] { return OE::CurrentState == &Game().state; }, 20));

  // To the map as after a completed task (the park is kept), with area 0 not yet bought: the
  // area is bought for its level-1 price.
  Game().clearOnLeave = 0;
  Area(0).active = 0;
  Area(0).currentLevel = 0;
  MapScreen.game = &Game();
  MapScreen.state.set(0, true);
  ASSERT_TRUE(game.runUntil(InMap, 3));
  ASSERT_TRUE(game.step(2));
  MapScreen.cash = Area(0).levels[1].price + 100;
  ASSERT_TRUE(Buy(game, Icon(0)));
  ASSERT_TRUE(Area(0).active);
  ASSERT_TRUE(game.runUntil([] { return !MapScreen.dropping; }, 80));
  ASSERT_TRUE(game.step(1));
  ASSERT_TRUE(Click(game, Icon(10)));
  ASSERT_TRUE(game.runUntil([] { return OE::CurrentState == &Game().state; }, 3));
  EXPECT_EQ(Game().player.cash, 100);

  // Leaving the game screen writes the save (the park kept to decode it by).
  EXPECT_TRUE(Game().saveOnLeave);
  Game().clearOnLeave = 0;
  SVGame::Menu.state.set(0, true);
  ASSERT_TRUE(game.runUntil(InMenu, 3));
  const std::string bytes = ReadFile(std::string(std::getenv("XDG_DATA_HOME")) + "/Savanora/Ann.sav");
  SVGame::SaveData d;
  ASSERT_TRUE(SVGame::DecodeSave(Game(), reinterpret_cast<const OE::Byte*>(bytes.data()), OE::Long(bytes.size()), d));
  EXPECT_EQ(d.cash, 100);
  EXPECT_EQ(d.areas[0].level, 0);
  EXPECT_EQ(d.areas[0].active, 1);
  Stop(game);
}

namespace {

// Right arrow clicks until the page of `area` shows.
bool GoToPage(GameHarness& game, unsigned area) {
  for (int i = 0; i < 7 && MapScreen.currentPage != area; i++)
    if (!Click(game, MapScreen.mapSprites[2])) return false;
  return MapScreen.currentPage == area && game.step(1);
}

// The animals' states of an area's current level, in slot order.
std::vector<int> AnimalStates(int area) {
  std::vector<int> states;
  if (const SVGame::Gplay::AreaSector* s = Area(area).animalSector())
    for (int i = 0; i < s->animals.count; i++) states.push_back(int(s->animals[i].state));
  return states;
}

// The map entered from the game screen as after a completed task (the park kept).
::testing::AssertionResult MapFromGame(GameHarness& game) {
  Game().clearOnLeave = 0;
  MapScreen.game = &Game();
  MapScreen.state.set(0, true);
  auto r = game.runUntil(InMap, 3);
  if (!r) return r;
  return game.step(2) ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the loop ended";
}

// Loading stage 5 again from the profile's save, as the menu's play does.
bool Reload() {
  Game().clear();
  OE::Int status = 0;
  return SVGame::LoadStage(&status, 5, SVGame::Profiles.saveFile());
}

::testing::AssertionResult PlayAsAnn(GameHarness& game) {
  game.drawEvery = 1000;
  if (!game.start()) return ::testing::AssertionFailure() << "create failed";
  game.tapKey(OS::DIK_RETURN, 1);
  auto r = game.runUntil(InMenu, 20);
  if (!r) return r;
  SVGame::CutScene.seen = 1;
  game.movePointer(SVGame::Menu.playPos.x, SVGame::Menu.playPos.y, 1);
  game.click(0, 2);
  return game.runUntil([] { return OE::CurrentState == &Game().state; }, 20);
}

}  // namespace

// A park read from its save file rises level by level on the map: the save reader makes the
// animals and plants of every level, so the upgrade hands the current level's creatures to the
// next one. Played, saved, loaded by stage 5, upgraded, saved by the level start, loaded again
// and upgraded once more.
TEST(Map, LevelsRiseOnAParkLoadedFromItsSave) {
  if (!InGameChild()) return RunAnnSandbox();
  GameHarness game;
  ASSERT_TRUE(PlayAsAnn(game));
  ASSERT_TRUE(game.runUntil([] { return Game().board.idle(); }, 60));
  game.click(0, 0);
  ASSERT_TRUE(game.step(30000 / game.stepMs)) << "half a minute of the park";
  ASSERT_TRUE(SVGame::GameLoader::createSaveData(SVGame::Profiles.saveFile()));

  for (int level = 1; level <= 2; level++) {
    SCOPED_TRACE(level);
    ASSERT_TRUE(Reload());
    ASSERT_EQ(Area(0).currentLevel, level - 1);
    ASSERT_TRUE(Area(0).active);
    for (int l = 0; l < Area(0).levels.count; l++)
      EXPECT_EQ(Area(0).levels[l].animalSector()->animals.count, 7) << "level " << l;
    ASSERT_TRUE(MapFromGame(game));
    const std::vector<int> before = AnimalStates(0);
    const int price = Area(0).levels[level].price;
    MapScreen.cash = price + 250;
    ASSERT_TRUE(Buy(game, Icon(level)));
    EXPECT_EQ(Area(0).currentLevel, level) << "the park took the level";
    EXPECT_EQ(MapScreen.cash, 250);
    EXPECT_TRUE(MapScreen.dropping);
    EXPECT_EQ(AnimalStates(0), before) << "the animals handed over";
    for (int i = 0; i < 7; i++)
      EXPECT_EQ(Area(0).animalSector()->animals[i].sectorAnimals, &Area(0).animalSector()->animals);
    ASSERT_TRUE(game.runUntil([] { return !MapScreen.dropping; }, 80));
    // Back: the level start writes the save with the new level.
    ASSERT_TRUE(Click(game, Icon(10)));
    ASSERT_TRUE(game.runUntil([] { return OE::CurrentState == &Game().state; }, 3));
    const std::string bytes = ReadFile(std::string(std::getenv("XDG_DATA_HOME")) + "/Savanora/Ann.sav");
    SVGame::SaveData d;
    ASSERT_TRUE(SVGame::DecodeSave(Game(), reinterpret_cast<const OE::Byte*>(bytes.data()), OE::Long(bytes.size()), d));
    EXPECT_EQ(d.areas[0].level, level);
    EXPECT_EQ(d.cash, 250);
  }
  Stop(game);
}

// The price is charged only when the park took the purchase: a refused level (the next level
// short of animal slots) costs nothing and changes nothing; an area whose building does not
// load is still activated and paid, without the drop.
TEST(Map, ABuyIsChargedOnlyWhenTheParkTookIt) {
  if (!InGameChild()) return RunAnnSandbox();
  GameHarness game;
  ASSERT_TRUE(PlayAsAnn(game));
  ASSERT_TRUE(MapFromGame(game));
  SVGame::Gplay::Task* t = Game().player.task();
  ASSERT_TRUE(t);
  t->availableAreas.clear();
  *t->availableAreas.addNew() = 2;  // area 1 may be visited besides the active 0 and 4
  Area(4).levels[1].animalSector()->animals.setCount(2);
  Area(1).levels[0].building.name = OE::Str("Obj/Area/Missing.mesh");

  struct Case {
    unsigned area;
    int button;
    bool taken, drop;
  };
  for (const Case& c : {Case{4, 1, false, false}, Case{1, 0, true, false}, Case{0, 1, true, true}}) {
    SCOPED_TRACE(c.area);
    ASSERT_TRUE(GoToPage(game, c.area));
    SVGame::Gplay::Area& a = Area(int(c.area));
    const int level = a.currentLevel, active = a.active;
    const int price = a.levels[level + 1].price;
    MapScreen.cash = price;
    ASSERT_TRUE(Buy(game, Icon(c.button)));
    EXPECT_EQ(MapScreen.cash, c.taken ? 0 : price);
    EXPECT_EQ(a.currentLevel + a.active, level + active + (c.taken ? 1 : 0));
    EXPECT_EQ(bool(MapScreen.dropping), c.drop);
    EXPECT_EQ(bool(MapScreen.boughtThisVisit[c.area]), c.drop);
    EXPECT_FALSE(Panel().visible);
    ASSERT_TRUE(game.runUntil([] { return !MapScreen.dropping; }, 80));
    ASSERT_TRUE(PanelSettled(game));
  }
  Stop(game);
}
