#pragma once

// The game's frame time, taken once per frame from the engine's clock, and the scale of the 2D
// layout (designed for 1920 x 1200) on the actual screen.

#include "engine/core/types.h"

namespace SVGame {

extern constinit float FrameDelta;    // seconds, 0.000001 .. 0.1
extern constinit OE::UInt FrameMs;    // milliseconds since the previous step, at most 100

// True once per frame: a second call in the same frame returns false and re-arms the step, so
// that `while (UpdateFrameTime()) { ... }` runs its body once per frame.
OE::Bool UpdateFrameTime();
// The 2D scale: by the height on a screen wider than the settings' aspect, else by the width.
double ScreenScale();
// How much smaller than on a screen of the layout's aspect the 2D pictures are drawn, against
// the screen's height: 1 at that aspect and wider, below 1 on narrower screens (0.78 at 5:4).
float PictureScale();

}  // namespace SVGame
