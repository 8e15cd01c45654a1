/*
 * Runs a level of the park. In each time step an open board or the pause pop-up takes the step for
 * itself; otherwise the HUD, player, tutorial and world advance in that order. startLevel()
 * prepares the task and its board before the screen is entered, update() detects the completed
 * task and saves, and updateLevelEnd() turns the click on a board into the next screen. The choice
 * of what happens on leaving is stored beforehand in saveOnLeave and clearOnLeave, which shut()
 * carries out. The static callbacks reach the screen through self.
 */
#include "game/frame/state_game.h"

#include "engine/app/input.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/app/sound.h"
#include "engine/render/renderer.h"
#include "engine/render/view.h"
#include "game/frame/frame_time.h"
#include "game/frame/localization.h"
#include "game/frame/mouse_cursor.h"
#include "game/frame/profiles.h"
#include "game/frame/settings.h"
#include "game/frame/sound_mgr.h"
#include "game/frame/state_menu.h"
#include "game/park/game_loader.h"
#include "game/park/park_lists.h"
#include "platform/os/key_codes.h"

namespace SVGame {

using namespace OE;

StateGame* StateGame::self = nullptr;

namespace {

// The player holds a plain function pointer and a context, so this turns the context back into the
// screen; the constructor must pass a StateGame there.
void TimeUp(void* game) { static_cast<StateGame*>(game)->endLevel(); }

// One sound of the game's list, once, at full volume.
void PlaySound(Int i) {
  if (i >= 0 && i < SoundMgr::SOUNDS) SoundPlay(Sounds.names[i], 1.0f);
}

// The music fades from its current volume to silence at 0.5 per second.
void FadeMusicOut() {
  // Starting from the group's present volume avoids a jump when the music is already partly faded.
  Sounds.musicVolume = SoundVolume::group[SOUND_GROUP_MUSIC];
  Sounds.fadeSpeed = 0.5f;
  Sounds.fadingIn = false;
  Sounds.fadingOut = true;
}

// A bonus line: [text] " = +" amount text 4; empty for an amount of 0 or less.
Str BonusLine(Int amount, Int text, Bool always = false) {
  // With always set an amount of 0 still gives a line, and a negative text leaves out the label:
  // BonusLine(0, -1, true) gives " = +0" and text 4, while BonusLine(0, 9) gives an empty line.
  if (amount <= 0 && !always) return Str();
  Str line;
  if (text >= 0) line += Localization::text(text);
  line += " = +";
  return line + amount + Localization::text(4);
}

const Vec OVERVIEW(OVERVIEW_X, OVERVIEW_Y, OVERVIEW_Z);

}  // namespace

// Wires the parts together by address: player and board point into this same object, which is why
// the class cannot be copied.
StateGame::StateGame() : state(stateUpdate, stateDraw, StateNoInit, stateShut) {
  player.world = &world;
  player.hud = &hud;
  player.goalFlag = &goalReached;
  player.onTimeUp = TimeUp;
  player.timeUpContext = this;
  board.boat = &world.boat;
  board.player = &player;
  // Further screens made by tests leave the global one its callbacks.
  if (!self) self = this;
}

StateGame::~StateGame() {
  if (self == this) self = nullptr;
}

Bool StateGame::stateUpdate() { return self ? self->update() : true; }

void StateGame::stateDraw() {
  if (self) self->draw();
}

void StateGame::stateShut() {
  if (self) self->shut();
}

// A slot below 0 or from SOUND_NONE (33) up means that the boat has no sound to change. The boat's
// own volume field is left as it is, so callers can mute with 0 and later restore from it.
void StateGame::boatSoundVolume(float volume) {
  const Int slot = world.boat.soundSlot;
  if (slot < 0 || slot >= SOUND_NONE) return;
  Sounds.sounds[slot].volume(volume);
  Sounds.update();
}

// ---------------------------------------------------------------- per frame

Bool StateGame::update() {
  Cursor.update();
  Bool cameraRuns = true;
  // One call may run several time steps or none. A continue ends only the current step, while
  // cameraRuns, once cleared, holds the camera back for the whole call.
  while (UpdateFrameTime()) {
    Sounds.update();

    // Cleared in each step, so that the test below sees only an ending started by this very step.
    endingStarted = 0;
    if (updateLevelEnd()) {
      // The frame that starts the ending leaves at once; a finished-game board shown at a
      // level start still opens and takes its click.
      if (allTasksDoneBoard && endingStarted) {
        cameraRuns = false;
        continue;
      }
      board.update();
      continue;
    }

    if (popup.visible) {
      switch (popup.update()) {
        case 0:  // save and leave
          // Nothing is saved or cleared here; the two flags tell shut() to do both when the screen
          // is left.
          clearOnLeave = 1;
          saveOnLeave = 1;
          Menu.reset();
          Menu.state.set(StateMenu::FADE);
          cameraRuns = false;
          break;
        case 1:  // resume
          boatSoundVolume(world.boat.volume);
          break;
        case 2:  // leave without saving: the task is retried from the copy
          // Without saveOnLeave the abandoned attempt does not overwrite the save file, and
          // writeSaveCopy = 0 makes the next startLevel() leave the copy untouched once.
          taskStartBoard = taskDoneBoard = allTasksDoneBoard = levelEnded = 0;
          Menu.restartFromCopy = 1;
          writeSaveCopy = 0;
          Menu.reset();
          Menu.state.set(StateMenu::FADE);
          clearOnLeave = 1;
          saveOnLeave = 0;
          break;
        default:
          break;
      }
      continue;
    }

    // Escape is offered to the tutorial as HUD event 3, the same event that opens the pop-up in
    // onHudEvent(). A refused Escape still uses up the step.
    if (TheKeyboard.states[OS::DIK_ESCAPE] & KEY_RELEASED) {
      Gplay::HudEvent e;
      e.code = 3;
      if (tutorial.filterHudEvent(&e)) {
        boatSoundVolume(0);
        popup.open();
        world.boat.volume = 0;
      }
      continue;
    }

    // Comes before the pause test, so the HUD keeps running while the level is paused and can
    // still deliver event 4, which ends the pause.
    updateHudButtons();
    if (paused) {
      board.update();
      continue;
    }
    if (player.carriedFruit >= 0) camera.inputBlocked = 1;
    player.update();
    // Cleared after the player's update, so a block on the player's input lasts for one step
    // unless it is set again.
    player.inputBlocked = 0;
    tutorial.update();

    if (!player.isTaskComplete()) {
      world.update();
      board.update();
      continue;
    }

    // The task is completed.
    player.retries = 0;
    // Only one board flag may stay set, since updateLevelEnd() tests them in a fixed order and
    // acts on the first.
    taskStartBoard = 0;
    allTasksDoneBoard = 0;
    taskDoneBoard = 1;
    // Shifts the rating to an icon index: -3 gives icon 0 and 0 gives icon 3. A rating outside the
    // list keeps the board's previous icon.
    const Int mood = player.rating + 3;
    if (mood >= 0 && mood < hud.moodIcons.count) board.icon = hud.moodIcons[mood];
    // The rating line is shown even for 0; the other three stay empty unless their bonus is
    // positive.
    board.lines[0] = BonusLine(player.ratingBonus, -1, true);
    board.lines[1] = BonusLine(player.earningsBonus, 11);
    board.lines[2] = BonusLine(player.careBonus, 9);
    board.lines[3] = BonusLine(player.timeBonus, 10);
    {
      const Gplay::Task* t = player.task();
      // The cash for the next task is the cash plus all bonuses less every cash goal: 1200 with
      // bonuses of 100 and 50 and goals of 500 and 300 leaves 550. The sum is unsigned so that an
      // overflow wraps instead of being undefined.
      UInt carry = UInt(player.cash) + UInt(player.ratingBonus) + UInt(player.careBonus) +
                   UInt(player.earningsBonus) + UInt(player.timeBonus);
      if (t)
        for (Int i = 0; i < t->cashGoals.count; i++) carry -= UInt(t->cashGoals[i]);
      carryCash = Int(carry);
    }
    player.retries = 0;
    player.retryPending = 0;
    // The bonuses may be cleared only now, after the board lines and carryCash have been made from
    // them.
    player.ratingBonus = player.careBonus = player.earningsBonus = player.timeBonus = 0;
    Sounds.sounds[SOUND_BOAT_ENGINE].stop();
    Sounds.sounds[SOUND_BOAT_IDLE].stop();
    // currentTask still names the task just completed, as nextLevel() advances it only after the
    // click; of 10 tasks the last has index 9.
    if (player.currentTask == player.tasks.count - 1) gameCompleted = 1;
    Cursor.hideAll();
    board.show(BOARD_TASK_DONE);
    writeSave(true);
    writeSave(false);
    // Clicks made while the two saves were being written must not close the board before it is
    // seen.
    InputDropWaiting();
    PlaySound(SOUND_TASK_DONE);
    FadeMusicOut();
    board.update();
  }
  // The camera moves once per call, after all steps, and also under an open board or pop-up.
  if (cameraRuns) camera.update();
  return true;
}

// Returns true while a board owns the step, which keeps update() from running the level beneath
// it. The flags are tested from the start board to the time-up board.
Bool StateGame::updateLevelEnd() {
  const Byte left = TheMouse.buttons[0];
  if (left & KEY_PUSHED) board.clickArmed = 1;
  // A click counts on release, and only when the board is idle and a press was seen here before,
  // so a lone release does not close a board.
  const Bool click = board.idle() && (left & KEY_RELEASED) && board.clickArmed;

  if (taskStartBoard) {
    if (click) {
      board.hide();
      taskStartBoard = taskDoneBoard = 0;
    }
    camera.inputBlocked = 1;
    return true;
  }
  if (taskDoneBoard) {
    if (click) {
      taskStartBoard = taskDoneBoard = 0;
      // Advances currentTask, so the test below already looks at the new task: after the last one
      // the index equals the count and the ending starts instead of the map.
      nextLevel();
      // The world and player must survive the change of screen, as the next level goes on with
      // them.
      clearOnLeave = 0;
      if (player.currentTask >= player.tasks.count) {
        allTasksDoneBoard = 1;
        // The ending has to begin at its first step even if it was played before.
        CutScene.steps[1] = CutSceneSteps();
        CutScene.reset();
        CutScene.start(1);
        endingStarted = 1;
        camera.inputBlocked = 1;
        return true;
      }
      MapScreen.state.set(StateMenu::FADE, true);
      MapScreen.game = this;
    }
    camera.inputBlocked = 1;
    return true;
  }
  if (allTasksDoneBoard) {
    if (click) {
      taskStartBoard = taskDoneBoard = allTasksDoneBoard = 0;
      CutScene.start(1);
    }
    camera.inputBlocked = 1;
    return true;
  }
  if (levelEnded) {
    if (click) {
      // A task that ran out of time is left without saving, and the level is cleared on the way
      // out.
      taskStartBoard = taskDoneBoard = allTasksDoneBoard = levelEnded = 0;
      Menu.backFromGame();
      clearOnLeave = 1;
      saveOnLeave = 0;
    }
    return true;
  }
  return false;
}

// Shows at most one request icon per area, by rank: busy (1), vet (4), food (2), care (3). Each
// branch hides the icons of the other ranks, so an area with a sick and a hungry animal shows only
// icon 4 until the vet flag is gone.
void StateGame::updateHudButtons() {
  Gplay::HudGps& gps = hud.gps;
  for (Int a = 0; a < 5 && a < world.areas.count; a++) {
    const Gplay::Area& area = world.areas[a];
    const Gplay::AreaSector* animals = area.animalSector();
    const Gplay::AreaSector* plants = area.plantSector();
    Bool vet = false, food = false, care = false;
    if (animals)
      for (Int i = 0; i < animals->animals.count; i++) {
        vet |= animals->animals[i].vetFlag != 0;
        food |= animals->animals[i].foodRequests > 0;
      }
    if (plants)
      for (Int i = 0; i < plants->plants.count; i++) care |= plants->plants[i].careNeeded != 0;
    if (area.busy()) {
      gps.showAreaIcon(1, a);
      gps.hideAreaIcon(2, a);
      gps.hideAreaIcon(3, a);
      gps.hideAreaIcon(4, a);
      continue;
    }
    gps.hideAreaIcon(1, a);
    if (vet) {
      gps.showAreaIcon(4, a);
      gps.hideAreaIcon(2, a);
      gps.hideAreaIcon(3, a);
      continue;
    }
    gps.hideAreaIcon(4, a);
    if (food) {
      gps.showAreaIcon(2, a);
      gps.hideAreaIcon(3, a);
      continue;
    }
    gps.hideAreaIcon(2, a);
    if (care)
      gps.showAreaIcon(3, a);
    else
      gps.hideAreaIcon(3, a);
  }

  hud.addMessage(player.earnings, player.cash, player.taskCashGoal());
  hud.update();
  gps.boatPos = world.boat.route.distance;
  Int waiting = 0;
  // Each comparison adds 0 or 1, so this counts the tourists in state 1 or 4.
  for (Int i = 0; i < world.tourists.count; i++) waiting += world.tourists[i].state == 1 || world.tourists[i].state == 4;
  hud.waitingTourists = waiting;
  for (Int a = 0; a < world.areas.count && a < gps.texts.count; a++) {
    const Gplay::Area& area = world.areas[a];
    if (!area.active) continue;
    Int out = 0;
    if (const Gplay::AreaSector* s = area.animalSector())
      for (Int i = 0; i < s->animals.count; i++) out += s->animals[i].state != 0 && s->animals[i].state != 3;
    gps.texts[a] = Str() + out;
  }
}

void StateGame::onHudEvent(Gplay::HudEvent* event) {
  if (!self || !event) return;
  StateGame& g = *self;
  // The tutorial may advance on the event; events 1 to 3 it refuses are dropped.
  const Bool allowed = g.tutorial.filterHudEvent(event);
  if (!allowed && event->code >= 1 && event->code <= 3) return;
  switch (event->code) {
    case 1:
      g.focusArea(event->arg);
      break;
    case 2:
      g.deselectArea(true);
      break;
    case 3:
      if (!g.popup.visible) {
        g.boatSoundVolume(0);
        g.popup.open();
      }
      break;
    case 4:
      // Events 4 and 5 form a pair: 5 mutes the sound but leaves world.boat.volume alone, so 4 can
      // restore it from there.
      g.boatSoundVolume(g.world.boat.volume);
      g.paused = 0;
      break;
    case 5:
      g.camera.inputBlocked = 1;
      g.boatSoundVolume(0);
      g.paused = 1;
      break;
    case 6:
      Menu.reset();
      Menu.state.set(StateMenu::FADE);
      break;
    case 8:
      g.player.clearSelection();
      break;
    default:
      break;
  }
}

// Area indices run from 0 to 4; 5 stands for no area, and it or any other index out of range leads
// back to the overview.
void StateGame::focusArea(Int area) {
  if (area < 0 || area >= 5 || area >= world.areas.count) {
    deselectArea(true);
    return;
  }
  const Gplay::Area& a = world.areas[area];
  camera.flyTo(a.center, a.yaw, a.pitch);
  player.selectArea(area);
  focusedArea = area;
}

// With fly the camera travels to the overview; without it the current camera mode, if there is
// one, is placed there at once.
void StateGame::deselectArea(Bool fly) {
  player.selectArea(5);
  focusedArea = 5;
  if (fly) {
    camera.flyTo(OVERVIEW, OVERVIEW_YAW, OVERVIEW_PITCH);
  } else if (GameCameraMode* m = camera.mode()) {
    m->pos = OVERVIEW;
    m->yaw = OVERVIEW_YAW;
    m->roll = 0;
  }
}

// ---------------------------------------------------------------- level flow

void StateGame::startLevel() {
  if (!self) return;
  StateGame& g = *self;
  Gplay::Player& p = g.player;
  // The default for leaving; the pop-up, the boards and nextLevel() change it later.
  g.clearOnLeave = 1;
  g.saveOnLeave = 1;
  // The world first: the task's maintenance goal is summed over it.
  p.world = &g.world;
  p.buildTasks();
  g.hud.eventCallback = onHudEvent;
  g.world.vet.boat = &g.world.boat;

  if (p.retries > 0) {
    Gplay::Task* t = p.task();
    // retryPending lets the retry be charged once, however often the level is started again.
    if (t && p.retryPending) {
      p.retryPending = 0;
      Int cash = p.cash;
      Bool out = false;
      const Int second = t->cashGoals.count > 1 ? t->cashGoals[1] : 0;
      // Each retry costs all cash goals and a tenth of the second one. With 2 retries, goals of
      // 500 and 300 and 2000 cash, the rounds leave 1170 and then 340, which is raised to
      // RETRY_MIN_CASH. A goal that cannot be paid sets the cash to 0 and ends the charging.
      for (Int a = 0; a < p.retries && !out; a++) {
        for (Int i = 0; i < t->cashGoals.count; i++) {
          if (t->cashGoals[i] > cash) {
            cash = 0;
            out = true;
            break;
          }
          cash -= t->cashGoals[i];
        }
        if (!out && cash >= second / 10) cash -= second / 10;
      }
      p.cash = cash < RETRY_MIN_CASH ? RETRY_MIN_CASH : cash;
    }
    // Each retry adds a tenth of the limit, rounded down before multiplying: 605 with 2 retries
    // becomes 605 + 60 * 2 = 725.
    if (t) t->timeLimit += (t->timeLimit / 10) * UInt(p.retries);
  }
  g.carryCash = 0;

  // A task that is already complete opens no board here; update() then finds it complete and shows
  // the completed-task board.
  if (g.levelEnded) {
    g.endLevel();
  } else if (p.currentTask >= p.tasks.count) {
    g.taskStartBoard = 0;
    g.allTasksDoneBoard = 1;
    g.board.show(BOARD_GAME_DONE);
  } else if (!p.isTaskComplete()) {
    g.allTasksDoneBoard = 0;
    g.taskStartBoard = 1;
    g.board.show(BOARD_TASK_START);
  }
  g.taskDoneBoard = 0;
  g.focusedArea = 5;

  g.hud.init();
  Gplay::HudGps& gps = g.hud.gps;
  Gplay::Boat& boat = g.world.boat;
  gps.trackLength = boat.route.length;
  for (Int a = 0; a < 5 && a < g.world.areas.count; a++) {
    // An area without a stop point of its own passes -1 as its point.
    const Int point = a < boat.stopPoints.count ? boat.stopPoints[a] : -1;
    const float d = Gplay::Path::distanceAtPoint(boat.route, point);
    gps.addEntry(d, g.world.areas[a].active, g.hud.gfx(a));
  }
  if (boat.stop >= 0 && boat.stop <= 5) gps.placeEntry(boat.stop);
  g.hud.showLevelStart();
  p.taskGoalText();
  g.paused = 0;

  // The cast copies only the Sprite part, so the pop-up takes the board's picture and keeps its
  // own state.
  if (g.board.sprites.count > 0) static_cast<Sprite&>(g.popup) = g.board.sprites[0];
  g.popup.resumeStyle = g.popup.quitStyle = g.popup.saveStyle = g.board.textStyle;

  if (p.carriedFruit >= 0) p.selectArea(p.selectedArea);
  p.selectedArea = 5;
  g.focusedArea = 5;
  g.camera.flyTo(OVERVIEW, OVERVIEW_YAW, OVERVIEW_PITCH);
  // A tutorial step restored from a save goes on in the area it plays in (its GPS buttons may
  // be locked, so the player could not go there).
  if (const Int a = g.tutorial.stepArea(); a != 5) g.focusArea(a);

  g.writeSave(false);
  // The copy is skipped for a level retried from it, and the flag is set again so that the
  // following start writes it.
  if (g.writeSaveCopy)
    g.writeSave(true);
  else
    g.writeSaveCopy = 1;
  // The level's load and saves held the main thread: what was clicked meanwhile must not
  // reach the task board.
  InputDropWaiting();

  PlaySound(SOUND_LEVEL_START);
  FadeMusicOut();
}

// Reached from the player's time-up callback and from startLevel() when levelEnded is already set.
// The flag makes updateLevelEnd() wait for the click.
void StateGame::endLevel() {
  if (hud.moodIcons.count > 3) board.icon = hud.moodIcons[3];
  levelEnded = 1;
  board.show(BOARD_TIME_UP);
}

void StateGame::nextLevel() {
  saveOnLeave = 0;
  camera.reset();
  world.nextLevel();
  player.nextTask();
  Cursor.hideAll();
  // carryCash was worked out when the task was completed; it replaces the old cash and is then
  // emptied so that it counts once.
  player.cash = carryCash;
  carryCash = 0;
}

// Returns the screen and the systems it uses to their state before a game. saveFailed is kept on
// purpose, since the menu still has to report it.
void StateGame::clear() {
  popup.visible = 0;
  popup.dim = 100;
  popup.opening = popup.closing = 0;
  hud.clear();
  hud.font.del();
  hud.countFont.del();
  hud.gps.clear();
  for (Int kind = Gplay::GPS_ICON_BUSY; kind <= Gplay::GPS_ICON_VET; kind++) hud.gps.iconList(kind)->clear();
  hud.moodIcons.clear();
  hud.graphics.clear();
  world.clear();
  player.reset();
  camera.reset();
  tutorial.clear();
  tutorial.reset();
  CutScene.seen = 0;
  CutScene.steps[0] = CutScene.steps[1] = CutSceneSteps();
  ActionIcons.clear();
  carryCash = 0;
  levelEnded = 0;
  gameCompleted = 0;
}

void StateGame::writeSave(Bool copy) {
  // Each file has its own bit, so a successful save of the file does not hide an earlier failure
  // of the copy.
  const Byte bit = copy ? SAVE_FAILED_COPY : SAVE_FAILED_FILE;
  if (GameLoader::createSaveData(copy ? Profiles.saveFileCopy() : Profiles.saveFile()))
    saveFailed &= Byte(~bit);
  else
    saveFailed |= bit;
}

void StateGame::shut() {
  // Saving must come before clearing, which empties the world and player that are to be saved.
  if (saveOnLeave) writeSave(false);
  if (clearOnLeave) clear();
  hud.shut();
}

// ---------------------------------------------------------------- drawing

void StateGame::draw() {
  // Hands render() to the renderer for the passes of the 3D scene; the sprites below are drawn
  // afterwards and so lie over it.
  TheRenderer(render);
  board.draw();
  if (!board.active && !popup.visible) {
    world.drawIcons();
    Sprite& water = player.waterCanSprite;
    // A sprite no longer in use is still drawn until its alpha change is done, so that it fades
    // out instead of vanishing.
    if (player.carryingWater || !water.alphaDone) water.draw();
    Sprite& tip = player.tipSprite;
    if (player.tipShown || !tip.alphaDone) tip.draw();
    hud.draw();
    tutorial.draw();
  }
  if (popup.visible) {
    popup.draw();
    // Under the pop-up a hint is drawn only if it was requested; a hint left over from the level
    // is dropped.
    if (!Cursor.hintRequested) {
      Cursor.hint = nullptr;
      return;
    }
  }
  if (Cursor.hint) Cursor.style.draw(Cursor.hintPos, Cursor.hint->data);
}

void StateGame::render() {
  if (!self) return;
  StateGame& g = *self;
  switch (TheRenderer.pass) {
    case RENDER_BLEND:
    case RENDER_PALETTE: {
      const Gplay::Boat& boat = g.world.boat;
      // The wake follows the visibility of the boat's body, so no wake is drawn for a boat that is
      // out of view.
      if (boat.body.object && boat.body.object->visible()) boat.wake.draw(1.0f);
      break;
    }
    case RENDER_SHADOW:
      if (Settings.shadows) g.world.drawShadows();
      break;
    case RENDER_COLLECT:
      g.world.draw();
      if (!g.popup.visible) g.player.drawSelection();
      break;
    default:
      break;
  }
}

}  // namespace SVGame
