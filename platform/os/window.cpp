/*
 * Owns the program's single SDL window and converts between outer rectangles, which include the
 * frame, and the client area SDL works with. WindowCreate fills the shared window state and
 * WindowDestroy clears it, while the functions between them act on that state and do nothing or
 * fail when there is no window. Conversions go through FrameMargins, which uses the frame sizes
 * last measured on a decorated window, so showing the window or changing its style measures them
 * again. Where a failure is reported, its text is left through SetLastError.
 */
#include "platform/os/window.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <string>

#include "platform/os/os_error.h"
#include "platform/os/utf.h"
#include "platform/os/win_constants.h"

namespace OS {

namespace {

// Doubles as the "a window exists" flag: non-null from a successful WindowCreate until
// WindowDestroy.
SDL_Window* window = nullptr;
// The style last applied, kept because WindowSetRect and WindowOuterRect need its margins but are
// not given a style.
UInt windowStyle = 0;
UInt creatorThread = 0;  // kernel id of the thread that made the window
// The decoration the window manager gave the last decorated window.
Rect knownBorders{0, 0, 0, 0};

bool decorated(UInt style) { return (style & WS_CAPTION) != 0 || (style & WS_THICKFRAME) != 0; }

void rememberBorders() {
  // A frameless window would report zeros and wipe out the sizes remembered from the last
  // decorated one.
  if (!window || !decorated(windowStyle)) return;
  int top = 0, left = 0, bottom = 0, right = 0;
  // SDL's order is top, left, bottom, right, while Rect takes left, top, right, bottom. If the
  // query fails, the older sizes stay.
  if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0)
    knownBorders = Rect{left, top, right, bottom};
}

// A shown window takes the keyboard focus, as showing a window activates it. A window manager
// would give it; without one (a bare X server) nobody does and the program stays inactive.
void takeFocus() {
  if (!window) return;
  const Uint32 f = SDL_GetWindowFlags(window);
  if ((f & SDL_WINDOW_SHOWN) && !(f & (SDL_WINDOW_HIDDEN | SDL_WINDOW_INPUT_FOCUS))) SDL_SetWindowInputFocus(window);
}

// Call this right after the failing SDL call, since SDL_GetError holds only the latest message and
// another SDL call may replace it.
void sdlFailure(const char* what) {
  std::string text = std::string(what) + ": " + SDL_GetError();
  SetLastError(text.c_str());
}

}  // namespace

void FrameMargins(UInt style, Rect& margins) {
  // Measures the existing window first, even when `style` is a different one: the margins of a
  // decorated style come from the current frame if it has one, else from the last one known.
  rememberBorders();
  margins = decorated(style) ? knownBorders : Rect{0, 0, 0, 0};
}

WindowHandle WindowCreate(const WindowParams& p) {
  if (window) {
    SetLastError("a window already exists");
    return nullptr;
  }
  if (!VideoReady()) {
    SetLastError("can't create a window: video is not initialised");
    return nullptr;
  }
  Rect m;
  FrameMargins(p.style, m);
  // With margins of 4 left, 24 top, 4 right and 4 bottom, an outer 800 x 600 gives a client area
  // of 792 x 572. An outer size smaller than its frame is raised to 1.
  int w = p.width - m.left - m.right, h = p.height - m.top - m.bottom;
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  // Created hidden, so that it appears only through the WS_VISIBLE branch below, once the shared
  // state is filled in.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  if (!decorated(p.style)) flags |= SDL_WINDOW_BORDERLESS;
  if (p.style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
  if (p.style & WS_MAXIMIZE) flags |= SDL_WINDOW_MAXIMIZED;
  if (p.style & WS_MINIMIZE) flags |= SDL_WINDOW_MINIMIZED;
  if (p.exStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  std::string title = Utf16ToUtf8(p.title);
  // A null procedure leaves the one already set in place.
  if (p.proc) SetWindowProc(p.proc);
  AcceptDrops((p.exStyle & WS_EX_ACCEPTFILES) != 0);
  window = SDL_CreateWindow(title.c_str(), p.x + m.left, p.y + m.top, w, h, flags);
  if (!window) {
    sdlFailure("can't create a window");
    return nullptr;
  }
  // Must be set before rememberBorders, which returns early unless this style is a decorated one.
  windowStyle = p.style;
  creatorThread = UInt(gettid());
  if (p.style & WS_VISIBLE) {
    SDL_ShowWindow(window);
    rememberBorders();
    takeFocus();
  }
  return window;
}

void WindowDestroy() {
  if (!window) return;
  // Sent while `window` is still set, so the procedure can still query the window. knownBorders is
  // not cleared below, so a later WindowCreate can use the old frame's sizes.
  SendMessage(WM_DESTROY, 0, 0);
  SDL_DestroyWindow(window);
  window = nullptr;
  windowStyle = 0;
  creatorThread = 0;
  AcceptDrops(false);
}

WindowHandle MainWindow() { return window; }

UInt WindowThread(WindowHandle w) { return w && w == window ? creatorThread : 0; }

// After the frame is added or removed, the window manager tells the frame's new sizes a moment
// later, and SDL places a window by its frame's corner with the sizes it knows: until they
// arrive, a placement is off by the old frame (an unframed window put at the top left would
// land above the screen's edge). Waits a short while until the sizes agree with the frame.
static void awaitBorders() {
  const Uint32 f = SDL_GetWindowFlags(window);
  // A window that is not on screen gets no frame from the window manager, so waiting would only
  // use up the time limit.
  if (!(f & SDL_WINDOW_SHOWN) || (f & SDL_WINDOW_HIDDEN)) return;
  const bool bordered = !(f & SDL_WINDOW_BORDERLESS);
  // Without a window manager no frame ever comes: nothing to wait for.
  if (bordered && knownBorders.left + knownBorders.top + knownBorders.right + knownBorders.bottom == 0) return;
  // At most about 500 ms, in case the window manager never reports a change.
  const Uint64 end = SDL_GetTicks64() + 500;
  for (;;) {
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) return;
    const bool any = top + left + bottom + right > 0;
    // Done when a bordered window reports some frame or a borderless one reports none. After a
    // frame is removed, old sizes of 4, 24, 4 and 4 keep the loop going until all four read 0.
    if (any == bordered || SDL_GetTicks64() >= end) return;
    SDL_Delay(5);
    // SDL learns the new sizes from window system events, so without pumping them the loop would
    // read the same values until the time limit. The events stay queued for the normal event loop.
    SDL_PumpEvents();
  }
}

bool WindowSetStyle(UInt style) {
  if (!window) {
    SetLastError("no window");
    return false;
  }
  const bool bordered = decorated(style), resizable = (style & WS_THICKFRAME) != 0;
  // Read before the border is changed, as the flag afterwards describes the new frame.
  const bool wasBordered = (SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS) == 0;
  SDL_SetWindowBordered(window, bordered ? SDL_TRUE : SDL_FALSE);
  if (wasBordered != bordered) awaitBorders();
  SDL_SetWindowResizable(window, resizable ? SDL_TRUE : SDL_FALSE);
  windowStyle = style;
  // Only turns states on: a style without WS_MAXIMIZE or WS_VISIBLE neither restores nor hides the
  // window.
  if (style & WS_MAXIMIZE) SDL_MaximizeWindow(window);
  if ((style & WS_VISIBLE) && !(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN)) {
    SDL_ShowWindow(window);
    takeFocus();
  }
  rememberBorders();
  // The SDL setters return nothing, so the flags are read back to learn whether the driver obeyed.
  // A bordered style with SDL_WINDOW_BORDERLESS still set counts as a failure.
  const Uint32 f = SDL_GetWindowFlags(window);
  if (((f & SDL_WINDOW_BORDERLESS) != 0) == bordered || ((f & SDL_WINDOW_RESIZABLE) != 0) != resizable) {
    SetLastError("the video driver can't change the window's frame");
    return false;
  }
  return true;
}

bool WindowSetRect(Int x, Int y, Int width, Int height) {
  if (!window) {
    SetLastError("no window");
    return false;
  }
  // Lets a recent frame change settle before the margins are measured and SDL places the window.
  awaitBorders();
  Rect m;
  FrameMargins(windowStyle, m);
  if (width > 0 && height > 0) {
    int w = width - m.left - m.right, h = height - m.top - m.bottom;
    SDL_SetWindowSize(window, w < 1 ? 1 : w, h < 1 ? 1 : h);
  }
  // With margins of 4 left and 24 top, an outer corner at (100, 50) puts the client area at (104,
  // 74).
  SDL_SetWindowPosition(window, x + m.left, y + m.top);
  return true;
}

bool WindowClientRect(Rect& rect) {
  if (!window) {
    SetLastError("no window");
    return false;
  }
  int x, y, w, h;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &w, &h);
  // Right and bottom are exclusive: x 104 and width 792 give a right edge of 896.
  rect = Rect{x, y, x + w, y + h};
  return true;
}

bool WindowOuterRect(Rect& rect) {
  Rect c;
  if (!WindowClientRect(c)) return false;
  Rect m;
  FrameMargins(windowStyle, m);
  // The reverse of WindowSetRect: client (104, 74)-(896, 646) with margins 4, 24, 4, 4 becomes
  // outer (100, 50)-(900, 650).
  rect = Rect{c.left - m.left, c.top - m.top, c.right + m.right, c.bottom + m.bottom};
  return true;
}

bool WindowClientSize(Int& width, Int& height) {
  Rect c;
  if (!WindowClientRect(c)) return false;
  width = c.width();
  height = c.height();
  return true;
}

void WindowShow() {
  if (!window) return;
  SDL_ShowWindow(window);
  rememberBorders();
  takeFocus();
}
void WindowHide() {
  if (window) SDL_HideWindow(window);
}
void WindowMinimize() {
  if (window) SDL_MinimizeWindow(window);
}
void WindowMaximize() {
  if (window) SDL_MaximizeWindow(window);
}
void WindowRestore() {
  if (window) SDL_RestoreWindow(window);
}
void WindowRaise() {
  if (window) SDL_RaiseWindow(window);
}
void WindowSetTopmost(bool on) {
  if (window) SDL_SetWindowAlwaysOnTop(window, on ? SDL_TRUE : SDL_FALSE);
}

bool WindowSetTitle(const Char* title) {
  if (!window) {
    SetLastError("no window");
    return false;
  }
  SDL_SetWindowTitle(window, Utf16ToUtf8(title).c_str());
  return true;
}

bool WindowSetIcon(const Byte* bgra, Int width, Int height) {
  if (!window || !bgra || width <= 0 || height <= 0) {
    SetLastError(window ? "no icon pixels" : "no window");
    return false;
  }
  // B, G, R, A bytes in memory are ARGB8888 words on a little-endian machine.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Byte*>(bgra), width, height,
                                                      32, width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!s) {
    sdlFailure("can't make the icon");
    return false;
  }
  SDL_SetWindowIcon(window, s);
  // The surface only wraps the caller's pixels, and SDL keeps its own copy of the icon, so both
  // the surface and `bgra` may go after this call.
  SDL_FreeSurface(s);
  return true;
}

bool WindowSetFullscreen(Int kind, Int width, Int height, Int refreshRate) {
  if (!window) {
    SetLastError("no window");
    return false;
  }
  // The display mode has to be chosen before the switch below, because SDL enters real full screen
  // with the mode stored on the window.
  if (kind == FULLSCREEN_MODE) {
    SDL_DisplayMode want{}, got{};
    want.w = width;
    want.h = height;
    want.refresh_rate = refreshRate;
    int display = SDL_GetWindowDisplayIndex(window);
    // If SDL can't tell which display the window is on, the first one is used.
    if (display < 0) display = 0;
    if (!SDL_GetClosestDisplayMode(display, &want, &got)) {
      sdlFailure("no display mode");
      return false;
    }
    if (SDL_SetWindowDisplayMode(window, &got) != 0) {
      sdlFailure("can't set the display mode");
      return false;
    }
  }
  // Any kind other than the two full-screen ones returns to windowed mode.
  Uint32 flag = kind == FULLSCREEN_MODE      ? SDL_WINDOW_FULLSCREEN
                : kind == FULLSCREEN_DESKTOP ? SDL_WINDOW_FULLSCREEN_DESKTOP
                                             : 0;
  if (SDL_SetWindowFullscreen(window, flag) != 0) {
    sdlFailure("can't change full screen");
    return false;
  }
  return true;
}

Int WindowFullscreen() {
  if (!window) return FULLSCREEN_OFF;
  Uint32 f = SDL_GetWindowFlags(window);
  // The desktop flag contains the SDL_WINDOW_FULLSCREEN bit, so it is compared whole and tested
  // first; a plain non-zero test would report FULLSCREEN_MODE as FULLSCREEN_DESKTOP.
  if ((f & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP)
    return FULLSCREEN_DESKTOP;
  if (f & SDL_WINDOW_FULLSCREEN) return FULLSCREEN_MODE;
  return FULLSCREEN_OFF;
}

std::u16string WindowTitle() {
  return window ? Utf8ToUtf16(SDL_GetWindowTitle(window)) : std::u16string();
}
bool WindowIsBorderless() {
  return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS);
}
bool WindowIsResizable() {
  return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE);
}
bool WindowIsVisible() {
  return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) &&
         !(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);
}
bool WindowIsMinimized() {
  return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED);
}
bool WindowIsMaximized() {
  return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED);
}
bool WindowGammaRamp(UShort* red, UShort* green, UShort* blue) {
  if (!window) {
    SetLastError("no window");
    return false;
  }
  if (SDL_GetWindowGammaRamp(window, red, green, blue) != 0) {
    sdlFailure("no gamma ramp");
    return false;
  }
  return true;
}

bool WindowSetGammaRamp(const UShort* red, const UShort* green, const UShort* blue) {
  if (!window) {
    SetLastError("no window");
    return false;
  }
  if (SDL_SetWindowGammaRamp(window, red, green, blue) != 0) {
    sdlFailure("gamma ramp refused");
    return false;
  }
  return true;
}

bool WindowHasFocus() {
  return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS);
}
// Based on the mouse events SDL has processed, so the answer is as recent as the last event pump.
WindowHandle WindowUnderCursor() { return SDL_GetMouseFocus(); }

}  // namespace OS
