#pragma once

#include "engine/core/str.h"
#include "engine/core/types.h"
#include "platform/os/messages.h"

namespace OE {

// The window procedure: the system's messages in the engine's terms (close, activation,
// resizes, repaints, keys, characters, mouse buttons, input method, dropped files).
OS::LResult WindowProc(OS::WindowHandle window, UInt message, OS::WParam wParam,
                       OS::LParam lParam);

// Minimise or restore: at once (now), or through the window's system command.
void WindowMinimize(void* window, Bool now);
void WindowRestore(void* window, Bool now);
void WindowHide(void* window);
// Brings the window to the front. Only this program's own window can be reached here.
void WindowActivate(void* window);
void WindowSetText(void* window, Str text);
// The window under the mouse cursor (this program's window or null).
void* WindowUnderCursor();

// The drop being handled while the drop-files callback runs.
struct DropRecord {
  Int index = 0;  // always 0
  UInt drop = 0;  // the drop's handle, 0 outside the callback
};
extern constinit DropRecord Drop;

// The files of the drop being handled (while the drop-files callback runs).
Int DroppedFileCount();
Str DroppedFileName(Int index);  // empty when out of range

}  // namespace OE
