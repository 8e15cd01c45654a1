// The menu screen through the headless game: the first start's name window, the profiles,
// options and credits windows, the welcome line, quit, play with a failing and a working
// loading stage 5, and pictures of the menu and its windows.

#include <cstdlib>
#include <string>

#include "engine/app/keyboard.h"
#include "engine/gui/gui.h"
#include "engine/render/sky.h"
#include "engine/render/water.h"
#include "game/frame/loading_note.h"
#include "game/frame/localization.h"
#include "game/frame/state_game.h"
#include "game/frame/profiles.h"
#include "game/frame/settings.h"
#include "game/frame/state_menu.h"
#include "platform/os/key_codes.h"
#include "platform/os/utf.h"
#include "tests/support/game_files.h"
#include "tests/support/game_harness.h"
#include "tests/support/scripted_player.h"

using namespace TestSupport;
using SVGame::Menu;
using SVGame::Profiles;

namespace {

bool InMenu() { return OE::CurrentState == &SVGame::Menu.state; }

std::string U8(const OE::Str& s) { return OS::Utf16ToUtf8(s.data ? s.data : u""); }

// A sandbox with the 640 x 400 window and, when given, a profiles file; then the test's child.
void RunMenuSandbox(const std::string& profiles = "", const ConfigValues& config = ConfigValues()) {
  GameSandbox box;
  box.write("home/Savanora/Config.dat", Config(config));
  if (!profiles.empty()) box.write("home/Savanora/Profiles.dat", profiles);
  EXPECT_TRUE(box.run());
}

std::string ProfilesNow() { return ReadFile(std::string(std::getenv("XDG_DATA_HOME")) + "/Savanora/Profiles.dat"); }

// The game started and run into the menu, its first update done.
::testing::AssertionResult StartInMenu(GameHarness& game) {
  game.drawEvery = 20;
  if (!game.start()) return ::testing::AssertionFailure() << "create failed";
  // Enter skips the intro.
  game.tapKey(OS::DIK_RETURN, 1);
  auto r = game.runUntil(InMenu, 20);
  if (!r) return r;
  return game.step(2) ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the loop ended";
}

OE::Vec2 Centre(const OE::GuiObj& o) { return WidgetCentre(o); }

// A click at a point: the move, the push and the release, each in a frame of its own.
bool ClickAt(GameHarness& game, OE::Vec2 p) {
  game.movePointer(p.x, p.y);
  game.click(0, 1);
  return game.step(4);
}

bool Click(GameHarness& game, const OE::GuiObj& o) { return ClickAt(game, Centre(o)); }

// A quick click: the move, the push and the release in one frame, as a person's click at a low
// frame rate (or a click sent by a tool) gives them.
bool QuickClickAt(GameHarness& game, OE::Vec2 p) {
  game.movePointer(p.x, p.y);
  game.button(0, true);
  game.button(0, false);
  return game.step(3);
}
bool QuickClick(GameHarness& game, const OE::GuiObj& o) { return QuickClickAt(game, Centre(o)); }

// Clicks a text line and types the text into it.
bool Type(GameHarness& game, const OE::TextLine& line, const char* text) {
  if (!Click(game, line)) return false;
  OS::InjectText(text);
  return game.step(2);
}

bool Shown(const OE::GuiObj& o) { return !o.hidden && !o.disabled; }

OE::Image* Img(int i) { return SVGame::MenuImage(i); }

}  // namespace

// No profile: the name window comes first; play, options and quit stay inert and no welcome
// line shows; a name with forbidden characters is shown cleaned and needs a second OK; later a
// deleted active profile asks again and an existing name in other letter case selects it.
TEST(Menu, FirstStartAsksForANameAndDeletingTheActiveProfileAsksAgain) {
  if (!InGameChild()) return RunMenuSandbox();
  GameHarness game;
  ASSERT_TRUE(StartInMenu(game));
  SVGame::ProfileNameWindow& name = Menu.nameWindow;
  EXPECT_TRUE(name.visible);
  EXPECT_TRUE(Menu.welcomeText().length == 0);
  for (OE::Vec2 caption : {Menu.playPos, Menu.optionsPos, Menu.quitPos}) {
    ASSERT_TRUE(ClickAt(game, caption)) << "quit ended the loop";
    EXPECT_EQ(Menu.loadStatus, 0);
    EXPECT_FALSE(Menu.optionsWindow.visible);
  }
  EXPECT_TRUE(InMenu());

  ASSERT_TRUE(Click(game, name.okButton));
  EXPECT_TRUE(name.visible) << "an empty name is refused";
  ASSERT_TRUE(Type(game, name.nameLine, "Ann<>x"));
  ASSERT_TRUE(Click(game, name.okButton));
  EXPECT_EQ(U8(name.nameLine.text), "Annx");
  EXPECT_TRUE(name.visible);
  EXPECT_EQ(Profiles.profiles.count, 0);
  ASSERT_TRUE(Click(game, name.okButton));
  EXPECT_FALSE(name.visible);
  EXPECT_EQ(ProfilesNow(), ProfilesFile(0, {"Annx"}));
  EXPECT_EQ(U8(Menu.welcomeText()), "Welcome Annx! Click here to change the profile.");

  // The welcome line opens the profiles window; "Bob" is created in the free row and chosen.
  ASSERT_TRUE(ClickAt(game, OE::Vec2(0, 0.94f)));
  SVGame::ProfilesWindow& list = Menu.profilesWindow;
  ASSERT_TRUE(list.visible);
  ASSERT_TRUE(Type(game, list.nameLines[1], "Bob"));
  ASSERT_TRUE(Shown(list.createButtons[1]));
  ASSERT_TRUE(Click(game, list.createButtons[1]));
  ASSERT_TRUE(Click(game, list.selectButtons[1]));
  EXPECT_EQ(Profiles.active, 1);
  EXPECT_EQ(ProfilesNow(), ProfilesFile(1, {"Annx", "Bob"}));

  // Deleting the active "Bob" asks for a name; "ANNX" selects Annx and adds nothing.
  ASSERT_TRUE(Click(game, list.deleteButtons[1]));
  EXPECT_TRUE(name.visible);
  EXPECT_EQ(U8(name.nameLine.text), "") << "opened again with a cleared line";
  ASSERT_TRUE(Type(game, name.nameLine, "ANNX"));
  ASSERT_TRUE(Click(game, name.okButton));
  EXPECT_FALSE(name.visible);
  EXPECT_EQ(Profiles.profiles.count, 1);
  EXPECT_EQ(Profiles.active, 0);
  EXPECT_EQ(ProfilesNow(), ProfilesFile(0, {"Annx"}));
  EXPECT_TRUE(game.stop());
}

// As a person meets the menu: the name window's line has the keyboard at once, Enter takes
// the name; quick clicks (pointer move, push and release in one frame) open Options and
// Credits and work their switches and buttons the first time.
TEST(Menu, NameByKeyboardAndQuickClicksOnTheWindows) {
  if (!InGameChild()) return RunMenuSandbox();
  GameHarness game;
  ASSERT_TRUE(StartInMenu(game));
  SVGame::ProfileNameWindow& name = Menu.nameWindow;
  ASSERT_TRUE(name.visible);
  EXPECT_EQ(OE::TheGui.kbFocus, &name.nameLine) << "the line takes the keys without a click";
  OS::InjectText("Ann");
  ASSERT_TRUE(game.step(2));
  EXPECT_EQ(U8(name.nameLine.text), "Ann");
  game.tapKey(OS::DIK_RETURN);
  ASSERT_TRUE(game.step(3));
  EXPECT_FALSE(name.visible) << "Enter presses OK";
  EXPECT_EQ(ProfilesNow(), ProfilesFile(0, {"Ann"}));

  SVGame::OptionsWindow& o = Menu.optionsWindow;
  ASSERT_TRUE(QuickClickAt(game, Menu.optionsPos));
  ASSERT_TRUE(o.visible);
  ASSERT_TRUE(game.step(30));  // faded in
  const OE::Byte smooth = o.pending.smoothCam;
  ASSERT_TRUE(QuickClick(game, o.switches[o.SW_SMOOTH_CAM]));
  EXPECT_NE(o.pending.smoothCam, smooth) << "a switch";
  ASSERT_TRUE(QuickClick(game, o.buttons[o.B_OK]));
  EXPECT_FALSE(o.visible) << "Options' OK";

  SVGame::CreditsWindow& c = Menu.creditsWindow;
  ASSERT_TRUE(game.step(30));
  ASSERT_TRUE(QuickClickAt(game, Menu.creditsPos));
  ASSERT_TRUE(c.visible);
  ASSERT_TRUE(game.step(30));
  ASSERT_TRUE(QuickClick(game, c.closeButton));
  EXPECT_FALSE(c.visible) << "Credits' close button";
  EXPECT_TRUE(game.stop());
}

// At a low frame rate: an OK refused for an empty name leaves the keys with the line, and a
// name typed with Enter pressed and released in the same frame is taken at once.
TEST(Menu, NameWindowKeepsTheKeysAfterARefusalAndTakesEnterInTheTypingFrame) {
  if (!InGameChild()) return RunMenuSandbox();
  GameHarness game;
  ASSERT_TRUE(StartInMenu(game));
  SVGame::ProfileNameWindow& name = Menu.nameWindow;
  ASSERT_TRUE(name.visible);
  ASSERT_TRUE(QuickClick(game, name.okButton));
  EXPECT_TRUE(name.visible) << "an empty name is refused";
  EXPECT_EQ(OE::TheGui.kbFocus, &name.nameLine) << "the line keeps the keys after the refusal";

  OS::InjectText("Ranger");
  game.key(OS::DIK_RETURN, true);
  game.key(OS::DIK_RETURN, false);
  ASSERT_TRUE(game.step(3));
  EXPECT_FALSE(name.visible) << "Enter in the typing frame presses OK";
  EXPECT_EQ(ProfilesNow(), ProfilesFile(0, {"Ranger"}));
  EXPECT_TRUE(game.stop());
}

// Six profiles leave no free row; a new name is offered only when clean and new; deleting
// another profile removes its row; select marks the active row, also after a refresh.
TEST(Menu, ProfilesWindowRowsFollowTheList) {
  const std::vector<std::string> six = {"Ann", "Bob", "Cid", "Dee", "Eve", "Fay"};
  if (!InGameChild()) return RunMenuSandbox(ProfilesFile(2, six));
  GameHarness game;
  ASSERT_TRUE(StartInMenu(game));
  SVGame::ProfilesWindow& list = Menu.profilesWindow;
  EXPECT_FALSE(Menu.nameWindow.visible);
  ASSERT_TRUE(ClickAt(game, OE::Vec2(0, 0.94f)));
  ASSERT_TRUE(list.visible);
  for (int i = 0; i < 6; i++) {
    EXPECT_FALSE(Shown(list.createButtons[i])) << i;
    EXPECT_TRUE(list.nameLines[i].disabled) << i;
    EXPECT_EQ(list.selectButtons[i].image, Img(i == 2 ? 7 : 6)) << i;
  }

  // Deleting row 4 (not active): five rows, the sixth is the free row.
  ASSERT_TRUE(Click(game, list.deleteButtons[4]));
  EXPECT_FALSE(Menu.nameWindow.visible);
  EXPECT_EQ(ProfilesNow(), ProfilesFile(2, {"Ann", "Bob", "Cid", "Dee", "Fay"}));
  EXPECT_EQ(U8(list.nameLines[4].text), "Fay");
  EXPECT_TRUE(Shown(list.nameLines[5]));
  EXPECT_FALSE(Shown(list.selectButtons[5]));

  const struct {
    const char* typed;
    bool offered;
  } names[] = {{"ann", false}, {"Zed?", false}, {"Zed", true}};
  for (const auto& n : names) {
    list.nameLines[5].clear();
    ASSERT_TRUE(Type(game, list.nameLines[5], n.typed));
    EXPECT_EQ(Shown(list.createButtons[5]), n.offered) << n.typed;
  }

  ASSERT_TRUE(Click(game, list.selectButtons[0]));
  EXPECT_EQ(ProfilesNow(), ProfilesFile(0, {"Ann", "Bob", "Cid", "Dee", "Fay"}));
  for (bool refreshed : {false, true}) {
    if (refreshed) list.refresh();
    for (int i = 0; i < 5; i++) EXPECT_EQ(list.selectButtons[i].image, Img(i == 0 ? 7 : 6)) << i << refreshed;
  }

  // Deleting the active one asks for a name.
  ASSERT_TRUE(Click(game, list.deleteButtons[0]));
  EXPECT_TRUE(Menu.nameWindow.visible);
  EXPECT_EQ(Profiles.profiles.count, 4);
  EXPECT_TRUE(game.stop());
}

// The options window: the arrows' ends, the volume steps and bars, cancel restoring, OK
// writing all thirteen keys, Escape closing only this window.
TEST(Menu, OptionsWindowEditsAndSavesTheSettings) {
  if (!InGameChild()) {
    GameSandbox box;
    box.write("home/Savanora/Config.dat", Config(ConfigValues()));
    box.write("home/Savanora/Profiles.dat", ProfilesFile(0, {"Ann"}));
    ASSERT_TRUE(box.run());
    ConfigValues saved;
    saved.width = 800, saved.height = 600, saved.gfxProfile = 2, saved.shadows = true, saved.sound = "0.700";
    EXPECT_EQ(ReadFile(box.gameFile("Config.dat")), Config(saved));
    return;
  }
  GameHarness game;
  ASSERT_TRUE(StartInMenu(game));
  SVGame::OptionsWindow& o = Menu.optionsWindow;
  SVGame::DisplayModes.clear();
  for (SVGame::DisplayMode m : {SVGame::DisplayMode{640, 400}, {800, 600}, {1024, 768}}) SVGame::DisplayModes.add(m);
  ASSERT_TRUE(ClickAt(game, Menu.optionsPos));
  ASSERT_TRUE(o.visible);
  auto press = [&](OE::Button& b) { b.func(b.user); };
  auto res = [&] { return std::to_string(o.pending.screenWidth) + "x" + std::to_string(o.pending.screenHeight); };

  // Resolution: left at the first mode and right at the last do nothing; unlisted goes first.
  press(o.buttons[o.B_RES_LEFT]);
  EXPECT_EQ(res(), "640x400");
  for (int i = 0; i < 3; i++) press(o.buttons[o.B_RES_RIGHT]);
  EXPECT_EQ(res(), "1024x768");
  EXPECT_EQ(U8(o.texts[o.T_RES_VALUE].text), "1024x768");
  o.pending.screenWidth = 700, o.pending.screenHeight = 500;
  press(o.buttons[o.B_RES_LEFT]);
  EXPECT_EQ(res(), "700x500");
  press(o.buttons[o.B_RES_RIGHT]);
  EXPECT_EQ(res(), "640x400");
  press(o.buttons[o.B_RES_RIGHT]);

  // Profiles stop at 0 and 2; other values read ";)".
  for (int i = 0; i < 3; i++) press(o.buttons[o.B_PROFILE_LEFT]);
  EXPECT_EQ(o.pending.gfxProfile, 0);
  for (int i = 0; i < 4; i++) press(o.buttons[o.B_PROFILE_RIGHT]);
  EXPECT_EQ(o.pending.gfxProfile, 2);
  EXPECT_EQ(U8(o.texts[o.T_PROFILE_VALUE].text), "High");
  EXPECT_EQ(U8(SVGame::OptionsWindow::profileText(5)), ";)");

  // Volumes: the steps' clamps and the bars' truncation.
  const struct {
    float from;
    bool up;
    float to;
  } steps[] = {{0.05f, false, 0}, {0.95f, true, 1}, {0, false, 0}, {1, true, 1}, {0.5f, true, 0.6f}};
  for (const auto& s : steps) {
    SVGame::Settings.musicVolume = s.from;
    press(o.buttons[s.up ? o.B_MUSIC_UP : o.B_MUSIC_DOWN]);
    EXPECT_FLOAT_EQ(SVGame::Settings.musicVolume, s.to) << s.from << (s.up ? " up" : " down");
    EXPECT_FLOAT_EQ(OE::SoundVolume::group[OE::SOUND_GROUP_MUSIC], s.to);
  }
  auto segments = [](OE::Button* bar) {
    int n = 0;
    for (int k = 0; k < 10; k++) n += !bar[k].hidden;
    return n;
  };
  SVGame::Settings.musicVolume = 0.69999f;
  o.updateVolumeBars();
  EXPECT_EQ(segments(o.musicBar), 6);

  // Cancel: volumes, bars and switch images back as at the copy (music 1.0, sound 0.5).
  press(o.buttons[o.B_SOUND_DOWN]);
  press(o.switches[o.SW_SHADOWS]);
  EXPECT_EQ(o.switches[o.SW_SHADOWS].image, Img(5));
  EXPECT_EQ(segments(o.soundBar), 4);
  ASSERT_TRUE(Click(game, o.buttons[o.B_CANCEL]));
  EXPECT_FALSE(o.visible);
  EXPECT_FLOAT_EQ(SVGame::Settings.musicVolume, 1.0f);
  EXPECT_FLOAT_EQ(SVGame::Settings.soundVolume, 0.5f);
  EXPECT_FLOAT_EQ(OE::SoundVolume::group[OE::SOUND_GROUP_FX], 0.5f);
  EXPECT_EQ(segments(o.musicBar), 10);
  EXPECT_EQ(segments(o.soundBar), 5);
  EXPECT_EQ(o.switches[o.SW_SHADOWS].image, Img(4));
  EXPECT_FALSE(o.pending.shadows);

  // Escape closes the options window and nothing else.
  ASSERT_TRUE(game.step(2));
  ASSERT_TRUE(ClickAt(game, Menu.creditsPos));
  ASSERT_TRUE(Menu.creditsWindow.visible);
  game.key(OS::DIK_ESCAPE, true), game.key(OS::DIK_ESCAPE, false, 2);
  ASSERT_TRUE(game.step(4));
  EXPECT_TRUE(Menu.creditsWindow.visible);
  Menu.creditsWindow.closeButton.push();
  ASSERT_TRUE(game.step(3));
  ASSERT_FALSE(Menu.creditsWindow.visible);
  ASSERT_TRUE(ClickAt(game, Menu.optionsPos));
  ASSERT_TRUE(o.visible);
  game.key(OS::DIK_ESCAPE, true), game.key(OS::DIK_ESCAPE, false, 2);
  ASSERT_TRUE(game.step(4));
  EXPECT_FALSE(o.visible);

  // OK applies and writes every key, with the volume changed live.
  ASSERT_TRUE(game.step(2));
  ASSERT_TRUE(ClickAt(game, Menu.optionsPos));
  ASSERT_TRUE(o.visible);
  press(o.buttons[o.B_RES_RIGHT]);
  for (int i = 0; i < 2; i++) press(o.buttons[o.B_PROFILE_RIGHT]);
  press(o.switches[o.SW_SHADOWS]);
  for (int i = 0; i < 2; i++) press(o.buttons[o.B_SOUND_UP]);
  ASSERT_TRUE(Click(game, o.buttons[o.B_OK]));
  EXPECT_FALSE(o.visible);
  EXPECT_EQ(SVGame::Settings.screenWidth, 800u);
  EXPECT_TRUE(SVGame::Settings.shadows);
  EXPECT_TRUE(game.stop());
}

// A click on the welcome line while the credits window is open opens the profiles window only
// once the credits window closed, and only while the pointer is still over the line.
TEST(Menu, WelcomeLineWaitsForTheOpenWindowAndThePointer) {
  if (!InGameChild()) return RunMenuSandbox(ProfilesFile(0, {"Ann"}));
  GameHarness game;
  ASSERT_TRUE(StartInMenu(game));
  for (bool stays : {true, false}) {
    ASSERT_TRUE(ClickAt(game, Menu.creditsPos));
    ASSERT_TRUE(Menu.creditsWindow.visible);
    ASSERT_TRUE(ClickAt(game, OE::Vec2(0, 0.94f)));
    EXPECT_TRUE(Menu.profilesRequest);
    EXPECT_FALSE(Menu.profilesWindow.visible);
    if (!stays) game.movePointer(0, -0.9f);
    SVGame::CreditsWindow::close(&Menu.creditsWindow);
    ASSERT_TRUE(game.step(2));
    EXPECT_EQ(bool(Menu.profilesWindow.visible), stays) << (stays ? "pointer stays" : "pointer leaves");
    if (stays) SVGame::ProfilesWindow::onClose(&Menu.profilesWindow);
    game.movePointer(0, -0.9f);
    ASSERT_TRUE(game.step(3));
  }
  EXPECT_TRUE(game.stop());
}

namespace {

// Loading stage 5 as the menu runs it: fails while failStage5 is set; the paths it got.
bool failStage5 = false;
bool stage5Done = true;  // clear: the load succeeds without its status, so it runs again
std::vector<std::string> stage5Paths;
// The test's own blocks count among the live ones: emptied before the harness stops.
void ForgetStage5() { std::vector<std::string>().swap(stage5Paths); }

OE::Bool Stage5(OE::Int* status, OE::Int stage, const OE::Str& save) {
  stage5Paths.push_back(U8(save));
  if (stage != 5 || failStage5) return false;
  if (stage5Done) *status = 2;
  return true;
}

}  // namespace

// A quit click ends the loop; a quit request does nothing while a restart is pending in the
// same frame.
TEST(Menu, QuitEndsTheLoopUnlessALoadIsPending) {
  if (!InGameChild()) {
    GameSandbox box;
    box.write("home/Savanora/Config.dat", Config(ConfigValues()));
    box.write("home/Savanora/Profiles.dat", ProfilesFile(0, {"Ann"}));
    for (const char* pending : {"none", "restart"})
      EXPECT_TRUE(box.run({std::string("OE_PENDING=") + pending})) << pending;
    return;
  }
  const std::string pending = std::getenv("OE_PENDING");
  GameHarness game;
  ASSERT_TRUE(StartInMenu(game));
  Menu.loadStage = Stage5;
  if (pending == "none") {
    game.movePointer(Menu.quitPos.x, Menu.quitPos.y);
    game.click(0, 1);
    EXPECT_FALSE(game.step(3));
  } else {
    game.movePointer(0, -0.9f);
    ASSERT_TRUE(game.step(1));
    Menu.quitRequest = 1;
    Menu.restartFromCopy = 1;
    EXPECT_TRUE(game.step(2));  // the loading note's frame, then the load
    EXPECT_EQ(stage5Paths.size(), 1u);
  }
  ForgetStage5();
  EXPECT_TRUE(game.stop());
}

// A failing stage 5 shows the message and keeps the menu (its OK clicks nothing under it); play again reaches the next screen
// with the active profile's save; a restart uses the copy, draws black and counts the attempt;
// a completed game goes to the second scene.
TEST(Menu, PlayRunsStageFiveAndLeavesForTheNextScreen) {
  if (!InGameChild()) return RunMenuSandbox(ProfilesFile(1, {"Ann", "Bob"}));
  GameHarness game;
  ASSERT_TRUE(StartInMenu(game));
  // The park's sun is prepared without rays.
  ASSERT_NE(OE::Sun.image.image, nullptr);
  EXPECT_GT(OE::Sun.image->w, 0);
  EXPECT_EQ(OE::Sun.raysMode, 0u);
  // And the ocean with the default water material's images and values.
  EXPECT_EQ(OE::TheWater.ocean, 1);
  for (OE::Image* image : {OE::TheWater.colorImage.image, OE::TheWater.normalImage.image, OE::TheWater.reflImage.image})
    EXPECT_NE(image, nullptr);
  EXPECT_EQ(OE::TheWater.wave, 0.4f);
  EXPECT_EQ(OE::TheWater.reflFake, 0.2f);
  EXPECT_NEAR(OE::TheWater.color.y, 220 / 255.0f, 1e-6f);
  Menu.loadStage = Stage5;
  failStage5 = true;
  ASSERT_TRUE(ClickAt(game, Menu.playPos));
  ASSERT_EQ(stage5Paths.size(), 1u);
  ASSERT_EQ(OE::TheGui.msgBoxes(), 1);
  EXPECT_EQ(U8(OE::TheGui.msgBoxAt(0)->message.text), U8(SVGame::Localization::text(113)));
  EXPECT_EQ(Menu.loadStatus, 0);
  EXPECT_TRUE(OE::TheMouse.isVisible);
  ASSERT_TRUE(game.step(5));
  EXPECT_TRUE(InMenu());
  EXPECT_EQ(stage5Paths.size(), 1u) << "no second load without a second click";

  failStage5 = false;
  // Its OK closes it and does nothing else: the caption under the button takes no click.
  ASSERT_TRUE(QuickClick(game, OE::TheGui.msgBoxAt(0)->ok));
  EXPECT_EQ(OE::TheGui.msgBoxes(), 0);
  EXPECT_FALSE(Menu.optionsWindow.visible);
  EXPECT_FALSE(Menu.creditsWindow.visible);
  EXPECT_EQ(stage5Paths.size(), 1u);
  ASSERT_TRUE(ClickAt(game, Menu.playPos));
  ASSERT_TRUE(game.step(2));
  ASSERT_EQ(stage5Paths.size(), 2u);
  EXPECT_EQ(stage5Paths[1], U8(Profiles.folder) + "Bob.sav");
  EXPECT_EQ(OE::CurrentState, &SVGame::CutScene.state) << "a new profile starts with the opening story";
  EXPECT_EQ(SVGame::CutScene.scene, 0);
  EXPECT_TRUE(SVGame::GameScreen.writeSaveCopy);

  // A lost level: the copy, black while the restart is pending (held here past the fade by a
  // load that leaves its status), one more attempt, the game screen.
  SVGame::CutScene.seen = 1;
  SVGame::GameScreen.player.retries = 2;
  stage5Done = false;
  Menu.backFromGame();
  EXPECT_FALSE(SVGame::GameScreen.writeSaveCopy);
  ASSERT_TRUE(game.step(30));
  ASSERT_TRUE(InMenu());
  EXPECT_EQ(stage5Paths.back(), U8(Profiles.folder) + "Bob_copy.sav");
  {
    const Picture black = game.shot();
    ASSERT_FALSE(black.rgba.empty());
    for (int c = 0; c < 3; c++) EXPECT_EQ(black.at(black.w / 2, black.h / 2)[c], 0);
  }
  stage5Done = true;
  ASSERT_TRUE(game.step(3));
  EXPECT_EQ(OE::CurrentState, &SVGame::GameScreen.state);
  EXPECT_TRUE(SVGame::GameScreen.clearOnLeave) << "the level was started";
  EXPECT_EQ(SVGame::AttemptCount, 3u);
  EXPECT_EQ(SVGame::GameScreen.player.retries, 3);
  EXPECT_TRUE(SVGame::GameScreen.player.retryPending);
  EXPECT_FALSE(Menu.restartFromCopy) << "cleared as the menu is left";

  // A completed game: the second scene from its start. (Leaving the game screen cleared the
  // level with its flags; stage 5 would read them back from the save.)
  Menu.backFromCutScene();
  ASSERT_TRUE(game.step(2));
  ASSERT_TRUE(InMenu());
  EXPECT_FALSE(SVGame::CutScene.seen) << "cleared with the level";
  SVGame::CutScene.seen = 1;
  SVGame::GameScreen.gameCompleted = 1;
  SVGame::CutScene.steps[1].step = 4;
  ASSERT_TRUE(ClickAt(game, Menu.playPos));
  ASSERT_TRUE(game.step(2));
  EXPECT_EQ(OE::CurrentState, &SVGame::CutScene.state);
  EXPECT_EQ(SVGame::CutScene.scene, 1);
  EXPECT_EQ(SVGame::CutScene.steps[1].step, 0);
  ForgetStage5();
  EXPECT_TRUE(game.stop());
}

// Play is answered in the frame of its click: the loading note is drawn (the welcome line
// hidden) before stage 5 runs in the next update; the note stays while the switch waits, and
// goes with a failed load.
TEST(Menu, PlayShowsTheLoadingNoteBeforeStageFive) {
  if (!InGameChild()) return RunMenuSandbox(ProfilesFile(0, {"Ann"}));
  GameHarness game;
  ASSERT_TRUE(StartInMenu(game));
  game.drawEvery = 1;
  Menu.loadStage = Stage5;
  const OE::Rect note = SVGame::LoadingNoteRect();
  for (bool fail : {true, false}) {
    SCOPED_TRACE(fail ? "failing load" : "load");
    failStage5 = fail;
    stage5Paths.clear();
    game.movePointer(Menu.playPos.x, Menu.playPos.y);
    ASSERT_TRUE(game.step(20));  // past the fade into the menu
    const Picture before = game.shot();
    game.click(0);
    ASSERT_TRUE(game.step(2));
    EXPECT_TRUE(stage5Paths.empty()) << "the click's frame loads nothing";
    EXPECT_TRUE(Menu.loadingShown);
    EXPECT_GT(GameHarness::ShareChanged(before, game.shot(), note), 0.5) << "the note is drawn";
    ASSERT_TRUE(game.step(1));
    ASSERT_EQ(stage5Paths.size(), 1u);
    if (fail) {
      EXPECT_FALSE(Menu.loadingShown);
      ASSERT_EQ(OE::TheGui.msgBoxes(), 1);
      OE::TheGui.removeMsgBox(OE::TheGui.msgBoxAt(0));
      continue;
    }
    EXPECT_TRUE(InMenu());
    EXPECT_GT(GameHarness::ShareChanged(before, game.shot(), note), 0.5) << "the note stays";
    ASSERT_TRUE(game.step(2));
    EXPECT_EQ(OE::CurrentState, &SVGame::CutScene.state);
  }
  ForgetStage5();
  EXPECT_TRUE(game.stop());
}

// The menu at rest (the logo's pulse at a fixed frame), each window open, and the message of a
// failed stage 5.
TEST(MenuShots, MenuAndItsWindowsMatchTheirReferences) {
  if (!InGameChild()) return RunMenuSandbox(ProfilesFile(0, {"Ann"}));
  GameHarness game;
  ASSERT_TRUE(StartInMenu(game));
  Menu.loadStage = Stage5;
  failStage5 = true;
  const OE::Vec2 away(-1.5f, -0.95f);
  game.movePointer(away.x, away.y);
  ASSERT_TRUE(game.step(30));
  EXPECT_TRUE(MatchesReference(game.shot(), OE_TEST_DIR "/menu_rest.png"));

  const struct {
    OE::Vec2 at;
    OE::Byte* visible;
    const char* picture;
  } windows[] = {{Menu.optionsPos, &Menu.optionsWindow.visible, "/menu_options.png"},
                 {Menu.creditsPos, &Menu.creditsWindow.visible, "/menu_credits.png"},
                 {OE::Vec2(0, 0.94f), &Menu.profilesWindow.visible, "/menu_profiles.png"}};
  for (const auto& w : windows) {
    ASSERT_TRUE(ClickAt(game, w.at));
    game.movePointer(away.x, away.y);
    ASSERT_TRUE(game.step(30));
    ASSERT_TRUE(*w.visible) << w.picture;
    EXPECT_TRUE(MatchesReference(game.shot(), std::string(OE_TEST_DIR) + w.picture)) << w.picture;
    SVGame::OptionsWindow::cancel(&Menu.optionsWindow);
    SVGame::CreditsWindow::close(&Menu.creditsWindow);
    SVGame::ProfilesWindow::onClose(&Menu.profilesWindow);
    ASSERT_TRUE(game.step(30));
  }

  ASSERT_TRUE(ClickAt(game, Menu.playPos));
  game.movePointer(away.x, away.y);
  ASSERT_TRUE(game.step(30));
  ASSERT_EQ(OE::TheGui.msgBoxes(), 1);
  EXPECT_TRUE(MatchesReference(game.shot(), OE_TEST_DIR "/menu_load_failed.png"));
  OE::TheGui.removeMsgBox(OE::TheGui.msgBoxAt(0));

  Menu.nameWindow.create(Menu.profilesWindow.rowStyle);
  ASSERT_TRUE(game.step(30));
  EXPECT_TRUE(MatchesReference(game.shot(), OE_TEST_DIR "/menu_name.png"));
  ForgetStage5();
  EXPECT_TRUE(game.stop());
}

// Typed within one frame (quick typing at a low frame rate): letters, Left, End and Enter reach
// the name line in their order, Shift only with the capital it was held for (Left does not
// select).
TEST(Menu, NameTypedInOneFrameKeepsTheOrderOfKeysAndLetters) {
  if (!InGameChild()) return RunMenuSandbox();
  GameHarness game;
  ASSERT_TRUE(StartInMenu(game));
  SVGame::ProfileNameWindow& name = Menu.nameWindow;
  ASSERT_TRUE(name.visible);
  OS::InjectKey(OS::DIK_LSHIFT, true);
  const std::pair<int, const char*> keys[] = {{OS::DIK_J, "J"},    {OS::DIK_O, "o"},       {OS::DIK_LEFT, nullptr},
                                              {OS::DIK_E, "e"},    {OS::DIK_END, nullptr}, {OS::DIK_Y, "y"},
                                              {OS::DIK_RETURN, nullptr}};
  for (const auto& [dik, typed] : keys) {
    OS::InjectKey(dik, true);
    if (typed) OS::InjectText(typed);
    OS::InjectKey(dik, false);
    if (dik == OS::DIK_J) OS::InjectKey(OS::DIK_LSHIFT, false);
  }
  ASSERT_TRUE(game.step(3));
  EXPECT_FALSE(name.visible) << "Enter presses OK";
  EXPECT_EQ(ProfilesNow(), ProfilesFile(0, {"Jeoy"}));
  EXPECT_TRUE(game.stop());
}
