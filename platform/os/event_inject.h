#pragma once

// Puts synthetic SDL events on SDL's queue (SDL_PushEvent), addressed to the window, so that
// tests drive the real translation and pump. Each returns false when SDL refused the event.

#include "base/types.h"

namespace OS {

using OE::Int;

enum class WindowEventKind {
  Close, FocusGained, FocusLost, SizeChanged, Minimized, Maximized, Restored, Moved,
  Exposed, Enter, Leave
};

bool InjectWindowEvent(WindowEventKind kind, Int data1 = 0, Int data2 = 0);
bool InjectQuit();
// A key by its scan code (key_codes.h); its keycode comes from the current key map.
bool InjectKey(Int scanCode, bool down, bool repeat = false);
bool InjectText(const char* utf8);
// A composition update; cursor in code points.
bool InjectTextEditing(const char* utf8, Int cursor);
// Buttons 0 left, 1 right, 2 middle, 3 X1, 4 X2; position in client pixels.
bool InjectMouseButton(Int button, bool down, Int x, Int y);
bool InjectMouseMotion(Int x, Int y, Int dx, Int dy);
// Moves the system cursor to a client pixel as the user would: the cursor state changes and a
// motion event follows.
bool InjectMousePosition(Int x, Int y);
bool InjectMouseWheel(Int notches, Int x = 0, Int y = 0);
// One drop of several files: drop begin, one event per file, drop complete.
bool InjectDrop(const char* const* files, Int count);
bool InjectKeymapChanged();

}  // namespace OS
