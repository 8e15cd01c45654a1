#pragma once

// Window messages: SDL events become records {message id, first parameter, second parameter}
// numbered and packed as the engine's window procedure reads them (see win_constants.h), and
// a pump hands them to the registered procedure.
//
// Translation (SDL event -> messages, in this order):
//   window close                    WM_CLOSE
//   quit (last window, signals)     WM_QUIT
//   focus gained                    WM_ACTIVATEAPP(1), WM_ACTIVATE(WA_ACTIVE or WA_CLICKACTIVE
//                                   when a mouse button is down; high word 1 when minimised),
//                                   WM_SETFOCUS
//   focus lost                      WM_ACTIVATE(WA_INACTIVE), WM_ACTIVATEAPP(0), WM_KILLFOCUS
//   size changed                    WM_WINDOWPOSCHANGED, WM_SIZE(SIZE_RESTORED or
//                                   SIZE_MAXIMIZED, client width | height << 16)
//   minimised / maximised / restored WM_SIZE(SIZE_MINIMIZED, 0) / WM_SIZE(SIZE_MAXIMIZED or
//                                   SIZE_RESTORED, client size)
//   moved                           WM_WINDOWPOSCHANGED, WM_MOVE(0, client x | y << 16)
//   exposed                         WM_PAINT, delivered once when no other message waits
//   mouse entered / left            WM_SETCURSOR(window, HTCLIENT / HTNOWHERE | WM_MOUSEMOVE << 16)
//   key down / up                   WM_KEYDOWN / WM_KEYUP, or WM_SYSKEYDOWN / WM_SYSKEYUP while
//                                   Alt is held without Control (and for F10): first parameter
//                                   the virtual key, second the repeat count 1, the scan code in
//                                   bits 16-23, the extended bit 24, Alt bit 29, previous-state
//                                   bit 30 (set on auto-repeat and key up), up bit 31
//   text input                      WM_CHAR (WM_SYSCHAR with Alt) per UTF-16 unit; a surrogate
//                                   pair gives two messages. Ending a composition it gives
//                                   WM_IME_COMPOSITION(0, GCS_RESULTSTR), WM_IME_ENDCOMPOSITION
//   text editing (IME on)           WM_IME_STARTCOMPOSITION once, then
//                                   WM_IME_COMPOSITION(0, GCS_COMPSTR | GCS_CURSORPOS); an empty
//                                   text ends it with WM_IME_ENDCOMPOSITION
//   mouse buttons 1,2,3,X1,X2       WM_LBUTTON*, WM_MBUTTON*, WM_RBUTTON*, WM_XBUTTON* (high word
//                                   XBUTTON1 / XBUTTON2), second parameter client x | y << 16
//   mouse motion                    WM_MOUSEMOVE (WM_SETCURSOR first when the cursor came in)
//   wheel                           WM_MOUSEWHEEL / WM_MOUSEHWHEEL, delta * 120 in the high word
//   files dropped                   WM_DROPFILES(drop handle) once per drop, when the window
//                                   accepts drops (WS_EX_ACCEPTFILES)
//   key map changed                 WM_INPUTLANGCHANGE(0, language of the layout kind)
// Key, button, motion and wheel events also feed the input devices (input_feed.h).
// No candidate list exists; clause offsets are not available.

#include <cstdint>
#include <string>

#include "base/types.h"

struct SDL_Window;

namespace OS {

using OE::Int;
using OE::UInt;

using WindowHandle = SDL_Window*;
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;
using WindowProc = LResult (*)(WindowHandle window, UInt message, WParam wParam, LParam lParam);

struct Message {
  WindowHandle window;
  UInt message;
  WParam wParam;
  LParam lParam;
};

// The procedure that DispatchMessage and SendMessage call (null: DefWindowProc).
void SetWindowProc(WindowProc proc);
WindowProc GetWindowProc();

// Takes the oldest waiting message, translating all waiting SDL events first; a pending
// repaint comes when nothing else waits. False when none.
bool PeekMessage(Message& msg);
// Blocks until a message waits (timeout in ms, negative = no limit); false on time-out.
bool WaitMessage(Int timeoutMs = -1);
// Calls the procedure with the record and returns its result.
LResult DispatchMessage(const Message& msg);
// Calls the procedure at once.
LResult SendMessage(UInt message, WParam wParam, LParam lParam);
// Queues a record behind the waiting ones.
void PostMessage(UInt message, WParam wParam, LParam lParam);
// Peeks and dispatches every waiting message; returns how many were dispatched.
Int PumpMessages();
// The same, but stops before a mouse button goes down a second time: that push and every
// message after it wait, in order, for the next call, and `waiting` (may be null) gets its
// button's bit (bit n for button n). A frame that pumps with it sees each click made during
// a slow frame, one per button per frame, instead of the first alone.
Int PumpMessagesOnePushEach(UInt* waiting = nullptr);
// Drops every waiting message and SDL event and forgets the keys it saw held (which the key
// and character messages report as their modifiers); the input feed and IME state are kept.
void FlushMessages();

// The default handling of messages the procedure does not handle itself: the system commands
// minimise, maximise, restore and close act on the window; WM_DROPFILES releases its drop;
// WM_ERASEBKGND reports the background erased; everything else gives 0.
LResult DefWindowProc(WindowHandle window, UInt message, WParam wParam, LParam lParam);

// Dropped files: the names of one drop (UTF-16), valid until DropFinish.
Int DropFileCount(UInt drop);
std::u16string DropFileName(UInt drop, Int index);  // empty when out of range
void DropFinish(UInt drop);
// Whether dropped files are turned into WM_DROPFILES (set by the window's WS_EX_ACCEPTFILES).
void AcceptDrops(bool accept);

// Input-method composition. While off, composition events are ignored; typed text arrives
// either way.
void ImeEnable(bool on);
bool ImeEnabled();
const std::u16string& ImeComposition();  // the text being composed
Int ImeCursor();                         // cursor in UTF-16 units inside it
const std::u16string& ImeResult();       // the text of the finished composition

}  // namespace OS
