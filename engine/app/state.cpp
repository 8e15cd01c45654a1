/*
 * Runs the program one state at a time. State::set records a request and starts the fade; the next
 * StateUpdate shuts the old state, makes the requested one current, and runs its init and then its
 * update. StateDraw draws whichever state is current, and both steps report failure to their
 * caller as false.
 */
#include "engine/app/state.h"

#include "engine/app/app.h"
#include "engine/app/app_steps.h"
#include "engine/core/frame_clock.h"
#include "engine/app/game_hooks.h"
#include "engine/render/noop.h"
#include "engine/render/renderer.h"

namespace OE {

namespace {

Bool StartStateUpdate() { return TheGameHooks.startUpdate && TheGameHooks.startUpdate(); }

}  // namespace

constinit State StartState(StartStateUpdate, NoOp);
constinit State* CurrentState = nullptr;
constinit State* RequestedState = &StartState;

void State::set(float fadeTime, Bool copyNow) {
  if (RequestedState == this) return;
  RequestedState = this;
  TheRenderer.fade(fadeTime, copyNow);
}

Bool StateUpdate() {
  if (CurrentState) CurrentState->time += Clock.delta;
  if (RequestedState != CurrentState) {
    if (CurrentState && CurrentState->shut) CurrentState->shut();
    // The switch comes before init, so when init fails the new state stays current and StateShut
    // still calls its shut.
    CurrentState = RequestedState;
    if (!CurrentState) return false;
    if (CurrentState->init && !CurrentState->init()) return false;
    CurrentState->time = 0;
    Clock.skipNextDelta();
    RendererResetLuminance();
  }
  if (!CurrentState || !CurrentState->update) return false;
  DisplayViewFull();
  double start = Clock.seconds();
  Bool result = CurrentState->update();
  Clock.updateTime = float(Clock.seconds() - start);
  return result;
}

Bool StateDraw() {
  // A skipped draw returns true, because false would report a failure.
  if (TheApp.isMinimized || (DisplayFullScreen() && !TheApp.isActive)) return true;
  if (!CurrentState || !CurrentState->draw) return false;
  DisplayLock();
  double start = Clock.seconds();
  DisplayViewFull();
  CurrentState->draw();
  TheRenderer.fadeDraw();
  MouseDrawCursor();
  Bool result = DisplayFlip();
  Clock.drawTime = float(Clock.seconds() - start);
  DisplayUnlock();
  return result;
}

void StateShut() {
  if (CurrentState && CurrentState->shut) CurrentState->shut();
}

}  // namespace OE
