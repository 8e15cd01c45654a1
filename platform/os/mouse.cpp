#include "platform/os/mouse.h"

#include <SDL2/SDL.h>

#include <string>

#include "platform/os/input_feed.h"
#include "platform/os/os_error.h"
#include "platform/os/window.h"

namespace OS {

namespace {

UInt engineButtons(Uint32 sdl) {
  UInt b = 0;
  if (sdl & SDL_BUTTON_LMASK) b |= 1;
  if (sdl & SDL_BUTTON_RMASK) b |= 2;
  if (sdl & SDL_BUTTON_MMASK) b |= 4;
  if (sdl & SDL_BUTTON_X1MASK) b |= 8;
  if (sdl & SDL_BUTTON_X2MASK) b |= 16;
  return b;
}

// Whether the video driver knows the pointer on the whole desktop. Those that do not (offscreen,
// dummy, Wayland) know it only in the window, and the buttons only from the events they
// delivered: for them the desktop position is the window position plus the client origin, and
// the buttons held are also those that the pumped events left held.
bool globalPointer() {
  const char* d = SDL_GetCurrentVideoDriver();
  return d && (SDL_strcmp(d, "x11") == 0 || SDL_strcmp(d, "windows") == 0 ||
               SDL_strcmp(d, "cocoa") == 0);
}

void sdlFailure(const char* what) {
  std::string text = std::string(what) + ": " + SDL_GetError();
  SetLastError(text.c_str());
}

}  // namespace

UInt MouseGlobalState(Int* x, Int* y) {
  int gx = 0, gy = 0;
  UInt b;
  SDL_Window* w = MainWindow();
  if (globalPointer() && !(w && SDL_GetMouseFocus() == w)) {
    // Outside the window only the desktop knows the pointer. SDL keeps this answer from the
    // last raw device motion it saw: a pointer warped by another program reads stale.
    b = engineButtons(SDL_GetGlobalMouseState(&gx, &gy));
  } else {
    // In the window the window's own pointer events are the truth, whatever moved it.
    b = engineButtons(SDL_GetMouseState(&gx, &gy)) | MouseButtonsFed();
    Rect c{0, 0, 0, 0};
    WindowClientRect(c);
    gx += c.left;
    gy += c.top;
  }
  if (x) *x = gx;
  if (y) *y = gy;
  return b;
}

UInt MouseWindowState(Int* x, Int* y) {
  Int gx = 0, gy = 0;
  UInt b = MouseGlobalState(&gx, &gy);
  Rect c{0, 0, 0, 0};
  WindowClientRect(c);
  if (x) *x = gx - c.left;
  if (y) *y = gy - c.top;
  return b;
}

bool MouseSetRelative(bool on) {
  if (SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) != 0) {
    sdlFailure("relative mouse mode not available");
    return false;
  }
  return true;
}

bool MouseRelative() { return SDL_GetRelativeMouseMode() == SDL_TRUE; }

bool MouseConfine(const Rect* desktopRect) {
  SDL_Window* w = MainWindow();
  if (!w) {
    SetLastError("no window");
    return false;
  }
  if (!desktopRect) return SDL_SetWindowMouseRect(w, nullptr) == 0;
  Rect c;
  WindowClientRect(c);
  SDL_Rect r{desktopRect->left - c.left, desktopRect->top - c.top, desktopRect->width(),
             desktopRect->height()};
  if (r.w < 1) r.w = 1;
  if (r.h < 1) r.h = 1;
  if (SDL_SetWindowMouseRect(w, &r) != 0) {
    sdlFailure("can't confine the mouse");
    return false;
  }
  return true;
}

bool MouseConfined(Rect& desktopRect) {
  SDL_Window* w = MainWindow();
  const SDL_Rect* r = w ? SDL_GetWindowMouseRect(w) : nullptr;
  if (!r) return false;
  Rect c{0, 0, 0, 0};
  WindowClientRect(c);
  desktopRect = Rect{c.left + r->x, c.top + r->y, c.left + r->x + r->w, c.top + r->y + r->h};
  return true;
}

Cursor* CursorCreate(const Byte* bgra, Int width, Int height, Int hotX, Int hotY) {
  if (!bgra || width <= 0 || height <= 0) {
    SetLastError("no cursor pixels");
    return nullptr;
  }
  // B, G, R, A bytes in memory are ARGB8888 words on a little-endian machine.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Byte*>(bgra), width, height,
                                                      32, width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!s) {
    sdlFailure("can't make the cursor image");
    return nullptr;
  }
  SDL_Cursor* c = SDL_CreateColorCursor(s, hotX, hotY);
  SDL_FreeSurface(s);
  if (!c) sdlFailure("can't create the cursor");
  return c;
}

void CursorDestroy(Cursor* cursor) {
  if (cursor) SDL_FreeCursor(cursor);
}

void CursorSet(Cursor* cursor) {
  SDL_Cursor* c = cursor ? cursor : SDL_GetDefaultCursor();
  if (c) SDL_SetCursor(c);
}

void CursorShow(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

}  // namespace OS
