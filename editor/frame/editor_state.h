#pragma once

// The editor's screen: the state in which the editor suite runs. Its update runs the GUI (the
// suite's controls are GUI objects); its draw clears the screen and draws the desktop. The
// world editor's full-screen screens (synchronisation, restore, build) switch back to the
// return state.

#include "engine/app/state.h"

namespace OE {
namespace Edit {

// Entering it creates the suite when it is not there yet and records it as the return state.
extern State EditorState;
// The state the world editor's screens return to: the editor's screen once it was entered,
// null before.
extern constinit State* ReturnState;

}  // namespace Edit
}  // namespace OE
