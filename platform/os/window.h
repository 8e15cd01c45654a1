#pragma once

// The program's one window. Sizes and positions are given as the engine computes them: the
// outer rectangle of a window whose frame is described by a window style (win_constants.h);
// the frame margins of that style convert between outer and client rectangles. SDL places
// and sizes the client area, so the margins are what the window manager reported for the
// last decorated window (0 before one was shown, and always 0 for a popup style).
//
// Styles map onto SDL as: no caption and no sizing border -> borderless; sizing border ->
// resizable; WS_MAXIMIZE / WS_MINIMIZE -> created maximised / minimised; WS_VISIBLE -> shown;
// WS_EX_TOPMOST -> always on top; WS_EX_ACCEPTFILES -> dropped files become WM_DROPFILES.
// The minimise and maximise boxes, the system menu and the close box are the window
// manager's own: they cannot be removed here.
//
// The window is an OpenGL window: the graphics layer sets its SDL_GL attributes before
// WindowCreate and makes its context on MainWindow().

#include <string>

#include "base/types.h"
#include "platform/os/messages.h"
#include "platform/os/video.h"

namespace OS {

using OE::Byte;
using OE::Char;
using OE::UShort;

struct WindowParams {
  const Char* title = nullptr;  // zero-terminated UTF-16; null = empty
  UInt style = 0;               // WS_* values
  UInt exStyle = 0;             // WS_EX_* values
  Int x = 0, y = 0;             // outer top-left in desktop pixels
  Int width = 800, height = 600;  // outer size
  WindowProc proc = nullptr;    // becomes the window procedure when given
};

// Creates the window (video must be up); null with LastError on failure. One window at a time.
WindowHandle WindowCreate(const WindowParams& params);
// Sends WM_DESTROY to the procedure, then destroys the window.
void WindowDestroy();
// The window, null when none.
WindowHandle MainWindow();
// Kernel id of the thread that created the window `w` (0 for no window or not ours).
UInt WindowThread(WindowHandle w);

// How far the frame of `style` reaches beyond the client area on each side (all >= 0).
void FrameMargins(UInt style, Rect& margins);

// Applies a new style to the existing window (border, resizing, maximised state); false when
// the video driver left the frame as it was.
bool WindowSetStyle(UInt style);
// Outer rectangle: position and size (width or height 0 or less keeps the size).
bool WindowSetRect(Int x, Int y, Int width, Int height);
bool WindowOuterRect(Rect& rect);
// The client area in desktop pixels.
bool WindowClientRect(Rect& rect);
bool WindowClientSize(Int& width, Int& height);

void WindowShow();
void WindowHide();
void WindowMinimize();
void WindowMaximize();
void WindowRestore();
// Raises the window above the others and asks for input focus.
void WindowRaise();
void WindowSetTopmost(bool on);
bool WindowSetTitle(const Char* title);
// Window icon from rows of B, G, R, A bytes (top row first).
bool WindowSetIcon(const Byte* bgra, Int width, Int height);

// Full-screen kinds.
constexpr Int FULLSCREEN_OFF = 0;      // windowed
constexpr Int FULLSCREEN_DESKTOP = 1;  // covers the display in the desktop's mode
constexpr Int FULLSCREEN_MODE = 2;     // changes the display mode to the nearest of width x height
bool WindowSetFullscreen(Int kind, Int width = 0, Int height = 0, Int refreshRate = 0);
Int WindowFullscreen();

std::u16string WindowTitle();
bool WindowIsBorderless();
bool WindowIsResizable();
bool WindowIsVisible();
bool WindowIsMinimized();
bool WindowIsMaximized();
// The gamma ramp of the screen under the window (256 entries per channel); false when the
// video driver has none or refuses it.
bool WindowGammaRamp(UShort* red, UShort* green, UShort* blue);
bool WindowSetGammaRamp(const UShort* red, const UShort* green, const UShort* blue);
// The window has the keyboard focus (it is the foreground window).
bool WindowHasFocus();
// The window under the mouse cursor (ours or null).
WindowHandle WindowUnderCursor();

}  // namespace OS
