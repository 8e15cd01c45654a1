#pragma once

// The editors' window title bars at a readable height on small screens.

#include "engine/gui/window.h"

namespace OE {
namespace Edit {

// The fewest pixels a title bar may have: a title drawn smaller cannot be read (at 640 x 480 a
// bar of 0.045 or 0.055 screen units is 11 to 13 pixels, its letters 6 to 8 pixels tall).
inline constexpr Int READABLE_BAR_PIXELS = 18;

// The window's title bar raised to READABLE_BAR_PIXELS when it is lower; the window grows
// downward by what the bar adds, so that its contents keep their room (moved up as far as it
// would leave the screen at the bottom, its top kept on the screen). A window whose bar is
// hidden is left as it is.
void FitTitleBar(Window& w);
// FitTitleBar for every window on the desktop that keeps the bar the engine's windows are
// made with (windows laid out for a bar of their own keep theirs).
void FitTitleBars();

}  // namespace Edit
}  // namespace OE
