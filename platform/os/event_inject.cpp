/*
 * Builds SDL events by hand and puts them on SDL's queue, so that whoever polls it meets them like
 * events from real input. A typical function fills a zeroed SDL_Event with its type, the main
 * window's id where the event has one, and the payload, then hands it to push. Moving the cursor
 * is the exception: it asks SDL to warp the pointer and queues nothing itself. SDL's own record of
 * held keys and buttons is not changed by a pushed event.
 */
#include "platform/os/event_inject.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "platform/os/key_codes.h"
#include "platform/os/window.h"

namespace OS {

namespace {

// Gives 0, which is no window's id in SDL, when there is no main window; the event is still sent
// then.
Uint32 windowId() {
  SDL_Window* w = MainWindow();
  return w ? SDL_GetWindowID(w) : 0;
}

// SDL_PushEvent returns 1 when the event was queued, 0 when an event filter dropped it and a
// negative value on error, so the last two both read as false.
bool push(SDL_Event& e) {
  if (!e.common.timestamp) e.common.timestamp = SDL_GetTicks();
  return SDL_PushEvent(&e) == 1;
}

}  // namespace

bool InjectWindowEvent(WindowEventKind kind, Int data1, Int data2) {
  // Indexed by WindowEventKind, so the order must follow the enum: Close is 0 and picks the first
  // entry, Leave is 10 and picks the last. A new kind needs its entry at the same place.
  static const SDL_WindowEventID ids[] = {
      SDL_WINDOWEVENT_CLOSE,     SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_FOCUS_LOST,
      SDL_WINDOWEVENT_SIZE_CHANGED, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_MAXIMIZED,
      SDL_WINDOWEVENT_RESTORED,  SDL_WINDOWEVENT_MOVED,        SDL_WINDOWEVENT_EXPOSED,
      SDL_WINDOWEVENT_ENTER,     SDL_WINDOWEVENT_LEAVE};
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = windowId();
  e.window.event = static_cast<Uint8>(ids[static_cast<int>(kind)]);
  e.window.data1 = data1;
  e.window.data2 = data2;
  return push(e);
}

bool InjectQuit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  return push(e);
}

bool InjectKey(Int scanCode, bool down, bool repeat) {
  SDL_Scancode sc = static_cast<SDL_Scancode>(ScancodeFromDik(scanCode));
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = windowId();
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
  // These are the modifiers SDL holds at this moment. An injected Shift press does not show up in
  // the keys injected after it, as pushed events leave SDL's key state alone.
  e.key.keysym.mod = static_cast<Uint16>(SDL_GetModState());
  return push(e);
}

bool InjectText(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = windowId();
  // The event carries the text in a fixed array, so longer text is cut to fit with its end mark;
  // null counts as empty text.
  SDL_strlcpy(e.text.text, utf8 ? utf8 : "", sizeof e.text.text);
  return push(e);
}

bool InjectTextEditing(const char* utf8, Int cursor) {
  SDL_Event e{};
  e.type = SDL_TEXTEDITING;
  e.edit.windowID = windowId();
  SDL_strlcpy(e.edit.text, utf8 ? utf8 : "", sizeof e.edit.text);
  e.edit.start = cursor;
  e.edit.length = 0;
  return push(e);
}

bool InjectMouseButton(Int button, bool down, Int x, Int y) {
  static const Uint8 sdlButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE,
                                     SDL_BUTTON_X1, SDL_BUTTON_X2};
  if (button < 0 || button > 7) return false;
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = windowId();
  // The table is needed because SDL numbers the middle button 2 and the right one 3. From 5 on
  // SDL's number is simply one higher: 5 gives 6 and 7 gives 8.
  e.button.button = button < 5 ? sdlButtons[button] : static_cast<Uint8>(button + 1);
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  return push(e);
}

bool InjectMouseMotion(Int x, Int y, Int dx, Int dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = windowId();
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  return push(e);
}

bool InjectMousePosition(Int x, Int y) {
  SDL_Window* w = MainWindow();
  if (!w) return false;
  SDL_WarpMouseInWindow(w, x, y);
  return true;
}

bool InjectMouseWheel(Int notches, Int x, Int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = windowId();
  e.wheel.y = notches;
  // Kept equal to y, so that a reader of either field sees the same distance.
  e.wheel.preciseY = static_cast<float>(notches);
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  e.wheel.mouseX = x;
  e.wheel.mouseY = y;
  return push(e);
}

// With a count of 0 only the begin and complete events are queued.
bool InjectDrop(const char* const* files, Int count) {
  SDL_Event e{};
  e.type = SDL_DROPBEGIN;
  e.drop.windowID = windowId();
  if (!push(e)) return false;
  for (Int i = 0; i < count; ++i) {
    SDL_Event f{};
    f.type = SDL_DROPFILE;
    f.drop.windowID = windowId();
    f.drop.file = SDL_strdup(files[i]);  // the pump frees it
    if (!push(f)) {
      // A queued string belongs to the receiver; this one was refused, so it is still ours to
      // free.
      SDL_free(f.drop.file);
      return false;
    }
  }
  SDL_Event c{};
  c.type = SDL_DROPCOMPLETE;
  c.drop.windowID = windowId();
  return push(c);
}

bool InjectKeymapChanged() {
  SDL_Event e{};
  e.type = SDL_KEYMAPCHANGED;
  return push(e);
}

}  // namespace OS
