#pragma once

// The title bar of the world editor's tool windows.

#include "engine/core/str.h"

namespace OE {
namespace Edit {

// 0.045 screen units, and at least 17 pixels: a title drawn smaller cannot be read (at 640 x 480
// the bar was 11 pixels and its white title thinned to a grey smudge).
float ToolBarHeight();
// What the bar adds to a window's height over the 0.045 its content was laid out under.
float ToolBarExtra();
// The width a window needs to show its title whole on that bar.
float ToolTitleWidth(const Str& title);
// The width of the window style's frame, drawn outside a window's rectangle: a window along
// the screen's edge keeps it that far in, so its frame stays on the screen.
float ToolFrame();

}  // namespace Edit
}  // namespace OE
