#pragma once

// The system mouse cursor: position and buttons, relative mode, confinement, cursor shapes.

#include "base/types.h"
#include "platform/os/video.h"

struct SDL_Cursor;

namespace OS {

using OE::Byte;
using OE::UInt;

// Button bits of the results below: bit n is engine button n (0 left, 1 right, 2 middle,
// 3 X1, 4 X2).
// The cursor in desktop pixels and the buttons held anywhere on the desktop.
UInt MouseGlobalState(Int* x, Int* y);
// The same cursor relative to the window's client area (0, 0 is its top-left pixel).
UInt MouseWindowState(Int* x, Int* y);

// Relative mode: the cursor is hidden and held, motion keeps arriving (exclusive mouse).
bool MouseSetRelative(bool on);
bool MouseRelative();

// Confines the cursor to a rectangle in desktop pixels (null frees it). Needs the window.
bool MouseConfine(const Rect* desktopRect);
// The confinement in desktop pixels; false when the cursor is free.
bool MouseConfined(Rect& desktopRect);

using Cursor = SDL_Cursor;
// A colour cursor from rows of B, G, R, A bytes (top row first) with its hot spot; null with
// LastError when the video driver has no cursors.
Cursor* CursorCreate(const Byte* bgra, Int width, Int height, Int hotX, Int hotY);
void CursorDestroy(Cursor* cursor);
// Shows this cursor over the window; null gives the system arrow.
void CursorSet(Cursor* cursor);
void CursorShow(bool show);

}  // namespace OS
