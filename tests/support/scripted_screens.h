#pragma once

// The scripted player's way through the game's screens on the headless game (game_harness.h):
// the intro, the menu and its profile-name window, the cut-scenes, the game screen's boards and
// pause pop-up, and the map screen. Every act is pushed input through a ReplayInput (so that it
// is recorded), aimed at the game's own objects: GUI widgets' rectangles, the menu's caption
// places, the boards' and the map screen's sprites, the pop-up's choice places. Sprite places
// are set when a frame is drawn, so a target is read after a drawn frame.

#include <string>

#include "engine/app/state.h"
#include "game/frame/state_cut_scene.h"
#include "game/frame/state_game.h"
#include "game/frame/state_intro.h"
#include "game/frame/state_map.h"
#include "game/frame/state_menu.h"
#include "platform/os/key_codes.h"
#include "tests/support/scripted_player.h"

namespace TestSupport {

inline bool InIntro() { return OE::CurrentState == &SVGame::Intro.state; }
inline bool InMenu() { return OE::CurrentState == &SVGame::Menu.state; }
inline bool InCutScene() { return OE::CurrentState == &SVGame::CutScene.state; }
inline bool InGame() { return OE::CurrentState == &SVGame::GameScreen.state; }
inline bool InMap() { return OE::CurrentState == &SVGame::MapScreen.state; }

// One frame through the input and its checks, drawn whatever the harness's drawEvery.
inline bool DrawnFrame(ReplayInput& in) {
  in.draw();
  return in.frame();
}

// ---- intro and menu

// Enter skips the intro; the menu's first update done.
inline ::testing::AssertionResult SkipIntro(ReplayInput& in) {
  in.tapKey(OS::DIK_RETURN, 1);
  auto r = in.until(InMenu, 30);
  if (!r) return r;
  return in.frames(2) ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the loop ended";
}

// The profile-name window's line clicked, the name typed (shown two frames later).
inline ::testing::AssertionResult TypeProfileName(ReplayInput& in, const std::string& name) {
  SVGame::ProfileNameWindow& w = SVGame::Menu.nameWindow;
  if (!w.visible) return ::testing::AssertionFailure() << "no name window";
  in.clickAt(WidgetCentre(w.nameLine));
  in.text(name);
  if (!in.frames(2)) return ::testing::AssertionFailure() << "the loop ended";
  return ::testing::AssertionSuccess();
}

// The name window's OK button; the window is gone.
inline ::testing::AssertionResult AcceptProfileName(ReplayInput& in) {
  in.clickAt(WidgetCentre(SVGame::Menu.nameWindow.okButton));
  if (SVGame::Menu.nameWindow.visible) return ::testing::AssertionFailure() << "the name was not taken";
  return ::testing::AssertionSuccess();
}

// Play: loading stage 5 and the switch to the cut-scene or the game screen.
inline ::testing::AssertionResult ClickPlay(ReplayInput& in) {
  in.clickAt(SVGame::Menu.playPos);
  return in.until([] { return InCutScene() || InGame(); }, 10);
}

// Quit: the program's loop ends in the frame of the release.
inline ::testing::AssertionResult ClickQuit(ReplayInput& in) {
  if (!InMenu()) return ::testing::AssertionFailure() << "not in the menu";
  in.move(SVGame::Menu.quitPos);
  in.button(0, true, 1);
  in.button(0, false, 2);
  for (int i = 0; i < 6; i++)
    if (!in.game.step(1)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the loop did not end";
}

// ---- cut-scenes

// The scene watched to its end without input: the screen left within maxFrames.
inline ::testing::AssertionResult WatchCutScene(ReplayInput& in, int maxFrames = 2500) {
  if (!InCutScene()) return ::testing::AssertionFailure() << "no cut-scene";
  return in.until([] { return !InCutScene(); }, maxFrames);
}

// The scene skipped with a click on its skip text (placed by a drawn frame).
inline ::testing::AssertionResult SkipCutScene(ReplayInput& in) {
  if (!InCutScene()) return ::testing::AssertionFailure() << "no cut-scene";
  if (!DrawnFrame(in)) return ::testing::AssertionFailure() << "the loop ended";
  in.clickAt(OE::Vec2(SVGame::CutScene.skipX, SVGame::CutScene.skipY));
  return in.until([] { return !InCutScene(); }, 60);
}

// The first start: the intro skipped with Enter, the name typed into the name window and
// taken, Play, the opening story watched to its end on to the game screen.
inline ::testing::AssertionResult PlayFirstStart(ReplayInput& in, const std::string& name) {
  auto r = SkipIntro(in);
  if (r) r = TypeProfileName(in, name);
  if (r) r = AcceptProfileName(in);
  if (r) r = ClickPlay(in);
  if (r && !InCutScene()) return ::testing::AssertionFailure() << "no opening story";
  if (r) r = in.until(InGame, 2500);
  return r;
}

// ---- the game screen's boards and pop-up

// The board b is up, fully in, and takes clicks.
inline bool BoardWaits(OE::Int b) {
  const SVGame::GameBoard& board = SVGame::GameScreen.board;
  return InGame() && board.current == b && board.active && board.idle() && board.currentSprite() &&
         board.currentSprite()->screenWidth() > 0;
}

// Waits for board b, then clicks it (its sprite's centre).
inline ::testing::AssertionResult ClickBoard(ReplayInput& in, OE::Int b, int maxFrames = 300) {
  auto r = in.until([b] { return BoardWaits(b); }, maxFrames);
  if (!r) return r << " (board " << b << ")";
  if (!DrawnFrame(in)) return ::testing::AssertionFailure() << "the loop ended";
  const SVGame::Sprite& s = *SVGame::GameScreen.board.currentSprite();
  return in.clickAt(OE::Vec2(s.x, s.y)) ? ::testing::AssertionSuccess()
                                        : ::testing::AssertionFailure() << "the loop ended";
}

// The level's start as a player meets it: the task board clicked away, the heads-up display's
// fade-in finished and the camera at rest over the park.
inline ::testing::AssertionResult PastTheTaskBoard(ReplayInput& in) {
  auto r = ClickBoard(in, SVGame::BOARD_TASK_START);
  if (r) r = in.until([] { return !SVGame::GameScreen.taskStartBoard && !SVGame::GameScreen.board.active; }, 300);
  if (r) r = in.until([] { return SVGame::GameScreen.hud.levelStart == 0 && SVGame::GameScreen.camera.arrived; }, 300);
  return r;
}

// A returning player's way to the first task: the intro skipped, the story taken as seen, Play
// clicked and the task board clicked away.
inline ::testing::AssertionResult ToTheFirstTask(ReplayInput& in) {
  auto r = SkipIntro(in);
  SVGame::CutScene.seen = 1;
  if (r) r = ClickPlay(in);
  if (r) r = in.until(InGame, 60);
  if (r) r = PastTheTaskBoard(in);
  return r;
}

// Escape: the pop-up opened and settled (its choices take clicks).
inline ::testing::AssertionResult OpenPopup(ReplayInput& in) {
  in.tapKey(OS::DIK_ESCAPE);
  const SVGame::MessagePopup& p = SVGame::GameScreen.popup;
  auto r = in.until([&] { return p.visible && !p.opening && !p.closing; }, 120);
  if (!r) return r << " (the pop-up)";
  return DrawnFrame(in) ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the loop ended";
}

// A choice of the open pop-up clicked: SVGame::POPUP_RESUME, POPUP_LEAVE or POPUP_SAVE_AND_LEAVE.
inline ::testing::AssertionResult ChoosePopup(ReplayInput& in, OE::Int choice) {
  const SVGame::MessagePopup& p = SVGame::GameScreen.popup;
  if (!p.visible) return ::testing::AssertionFailure() << "no pop-up";
  const OE::Vec2 at = choice == SVGame::POPUP_RESUME ? p.resumePos
                      : choice == SVGame::POPUP_LEAVE ? p.quitPos
                                                      : p.savePos;
  return in.clickAt(at) ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the loop ended";
}

// The game screen left as the program's close leaves it (the screen's shut writes the save),
// then Play on the menu: the park restored from the save, its task board clicked away. The
// restored tutorial stands at the page and step it was saved at, or stays off.
inline ::testing::AssertionResult LeaveAndPlayFromTheSave(ReplayInput& in, ScriptedPlayer& player) {
  if (!InGame()) return ::testing::AssertionFailure() << "not on the game screen";
  const SVGame::Gplay::Tutorial& t = SVGame::GameScreen.tutorial;
  const OE::Int page = t.page, step = t.step;
  const bool enabled = t.enabled && !t.finishing;
  SVGame::GameScreen.saveOnLeave = 1;
  SVGame::Menu.reset();
  SVGame::Menu.state.set(SVGame::StateMenu::FADE);
  auto r = in.until(InMenu, 300);
  if (r) r = in.until([] { return SVGame::Menu.loadStatus == 0 && !SVGame::Menu.windowOpen(); }, 300);
  if (r && !in.frames(30)) r = ::testing::AssertionFailure() << "the loop ended";
  if (r) r = ClickPlay(in);
  if (r) r = in.until([] { return InGame() && SVGame::GameScreen.taskStartBoard && SVGame::GameScreen.board.idle(); }, 600);
  if (!r) return r << " (leaving and playing again)";
  for (int i = 0; i < 600 && SVGame::GameScreen.taskStartBoard; i++)
    if (!player.clickBoard()) return ::testing::AssertionFailure() << "the run ended";
  if (SVGame::GameScreen.taskStartBoard) return ::testing::AssertionFailure() << "the task board stays";
  if (!enabled) {
    if (t.enabled) return ::testing::AssertionFailure() << "the restored tutorial runs again";
    return ::testing::AssertionSuccess();
  }
  // The restored step is entered again (its picture fades in).
  r = in.until([&] { return t.nextStep == 0; }, 300);
  if (!r) return r << " (the restored step's fade)";
  if (!t.enabled || t.page != page || t.step != step)
    return ::testing::AssertionFailure() << "restored at page " << t.page << " step " << t.step << " instead of page "
                                         << page << " step " << step;
  return ::testing::AssertionSuccess();
}

// ---- the map screen

// The map screen entered, its panel's fade over and a frame drawn; a hint message waiting there
// is clicked away first.
inline ::testing::AssertionResult MapSettled(ReplayInput& in) {
  auto r = in.until(InMap, 60);
  if (!r) return r << " (the map screen)";
  SVGame::MapPanel& p = SVGame::MapScreen.mapPanel;
  auto settled = [&] { return p.panel.alphaDone && p.messagePanel.alphaDone && !SVGame::MapScreen.dropping; };
  r = in.until(settled, 200);
  if (!r) return r;
  if (p.messageMode) {
    if (!DrawnFrame(in)) return ::testing::AssertionFailure() << "the loop ended";
    in.clickAt(OE::Vec2(p.messagePanel.x, p.messagePanel.y));
    r = in.until([&] { return !p.messageMode && settled(); }, 200);
    if (!r) return r << " (the hint message)";
  }
  return DrawnFrame(in) ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the loop ended";
}

// On the settled map screen: the forward arrow clicked until the page shows (an area's number,
// or SVGame::StateMap::PARK_PAGE).
inline ::testing::AssertionResult MapPage(ReplayInput& in, OE::UInt page) {
  SVGame::StateMap& m = SVGame::MapScreen;
  auto r = MapSettled(in);
  if (!r) return r;
  for (int i = 0; i < 7 && m.currentPage != page; i++) {
    in.clickAt(OE::Vec2(m.mapSprites[2].x, m.mapSprites[2].y));
    if (!DrawnFrame(in)) return ::testing::AssertionFailure() << "the loop ended";
  }
  if (m.currentPage != page) return ::testing::AssertionFailure() << "no map page " << page;
  return ::testing::AssertionSuccess();
}

// On the map screen: the page of area a (the arrows), the offer of its next level shown and
// bought with the panel's action button; the drop runs with its shake until the overlay is back.
inline ::testing::AssertionResult MapBuyNextLevel(ReplayInput& in, OE::Int a) {
  SVGame::StateMap& m = SVGame::MapScreen;
  auto r = MapPage(in, OE::UInt(a));
  if (!r) return r;
  const OE::Int level = m.pageAreaActive ? OE::Int(m.pageAreaLevel) + 1 : 0;
  if (level > 2) return ::testing::AssertionFailure() << "area " << a << " is at its top level";
  const SVGame::Sprite& offer = m.upgradeIcons[level];
  in.clickAt(OE::Vec2(offer.x, offer.y));
  if (m.action != 1 || !m.mapPanel.visible) return ::testing::AssertionFailure() << "the offer did not open";
  r = in.until([&] { return m.mapPanel.panel.alphaDone; }, 60);
  if (!r) return r << " (the panel's fade)";
  if (!DrawnFrame(in)) return ::testing::AssertionFailure() << "the loop ended";
  in.clickAt(OE::Vec2(m.mapPanel.actionButton.x, m.mapPanel.actionButton.y));
  r = in.until([&] { return m.dropping != 0; }, 3);
  if (!r)
    return r << " (no purchase: cash " << m.cash << ", panel " << int(m.mapPanel.visible) << " alpha "
             << m.mapPanel.panel.color.a << ", button at " << m.mapPanel.actionButton.x << ","
             << m.mapPanel.actionButton.y << " pointer " << OE::TheMouse.pos.x << "," << OE::TheMouse.pos.y << ")";
  return in.until([&] { return !m.dropping; }, 200);
}

// The map screen's back button: the next task's level starts.
inline ::testing::AssertionResult MapBack(ReplayInput& in) {
  auto r = MapSettled(in);
  if (!r) return r;
  const SVGame::Sprite& back = SVGame::MapScreen.upgradeIcons[10];
  in.clickAt(OE::Vec2(back.x, back.y));
  return in.until(InGame, 60);
}

// The closing story (scene 1) watched to its end, then the menu settled.
inline ::testing::AssertionResult ClosingStoryToTheMenu(ReplayInput& in) {
  if (!InCutScene() || SVGame::CutScene.scene != 1) return ::testing::AssertionFailure() << "no closing story";
  auto r = WatchCutScene(in);
  if (!r) return r;
  r = in.until(InMenu, 60);
  if (!r) return r << " (the menu)";
  return in.frames(30) ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the loop ended";
}

}  // namespace TestSupport
