#pragma once

#include "engine/core/types.h"

namespace OE {

// A screen of the program. Exactly one state is current; a switch requested with set()
// happens at the start of the next state update, with a screen fade from the old state's
// last frame.
struct State {
  float time = 0;               // seconds spent in the state
  Bool (*update)() = nullptr;   // once per frame; false ends the loop
  void (*draw)() = nullptr;     // draws the state's frame
  Bool (*init)() = nullptr;     // when the state becomes current; false ends the loop
  void (*shut)() = nullptr;     // when it stops being current, and at application delete

  constexpr State(Bool (*update)(), void (*draw)(), Bool (*init)() = nullptr,
                  void (*shut)() = nullptr)
      : update(update), draw(draw), init(init), shut(shut) {}

  // Requests a switch to this state; nothing when it already is the requested one.
  void set(float fadeTime, Bool copyNow = false);
};

extern constinit State* CurrentState;    // null before the first update
extern constinit State* RequestedState;  // the start state at first
// The engine's start state: its update is the game's StartUpdate, its draw draws nothing.
extern constinit State StartState;

// The frame's update: performs a pending switch, then calls the current state's update.
Bool StateUpdate();
// The frame's draw under the display lock, with the fade, the cursor and the present.
Bool StateDraw();
// The current state's shut (application delete).
void StateShut();

}  // namespace OE
