/*
 * Turns SDL events into Win32-style messages and hands them to one registered procedure. pollOne
 * and WaitMessage pull events and pass them to translate, whose handlers update the shared
 * PumpState and append records to its queue; PeekMessage takes records from the front and
 * DispatchMessage passes them on. A repaint is a flag instead of a record, so it comes last and
 * several collapse into one. Drop and composition messages carry only a handle or flags, and the
 * receiver fetches the text through the accessors at the end. The state has no lock, so all of
 * this belongs on the thread that polls SDL.
 */
#include "platform/os/messages.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <map>
#include <vector>

#include "platform/os/input_feed.h"
#include "platform/os/key_codes.h"
#include "platform/os/utf.h"
#include "platform/os/win_constants.h"
#include "platform/os/window.h"

namespace OS {

namespace {

constexpr size_t maxKeptDrops = 16;  // drops never finished are forgotten beyond this
constexpr int wakeMs = 100;          // longest sleep of a wait for messages

struct PumpState {
  WindowProc proc = nullptr;
  std::deque<Message> queue;
  // Written only by keyEvent and FlushMessages; the modifier bits in key, character and mouse
  // messages come from here, not from SDL's own modifier state.
  bool keyDown[SDL_NUM_SCANCODES] = {};
  UInt mouseButtons = 0;  // MK_* bits of the buttons held
  bool cursorInside = false;
  bool paintPending = false;  // WM_PAINT comes when nothing else waits
  // Drops.
  bool acceptDrops = false;
  bool dropOpen = false;  // between drop begin and drop complete
  std::vector<std::u16string> dropFiles;
  // File names by drop handle. An entry leaves through DropFinish or when finishDrop needs room.
  std::map<UInt, std::vector<std::u16string>> drops;
  UInt nextDrop = 1;
  // Input method.
  bool imeOn = true;
  bool composing = false;
  std::u16string composition;
  Int compCursor = 0;
  // Stays readable until the next composition ends; neither ImeEnable nor FlushMessages clears it.
  std::u16string result;
};

// Built on first use, so a static initialiser elsewhere can already register a procedure.
PumpState& st() {
  static PumpState s;
  return s;
}

// The window handle is read when the message is queued, not when it is dispatched.
void post(UInt message, WParam w, LParam l) {
  st().queue.push_back(Message{MainWindow(), message, w, l});
}

bool held(SDL_Scancode sc) { return st().keyDown[sc]; }
bool altHeld() { return held(SDL_SCANCODE_LALT) || held(SDL_SCANCODE_RALT); }
bool ctrlHeld() { return held(SDL_SCANCODE_LCTRL) || held(SDL_SCANCODE_RCTRL); }
bool shiftHeld() { return held(SDL_SCANCODE_LSHIFT) || held(SDL_SCANCODE_RSHIFT); }

UInt mouseKeyState() {
  UInt mk = st().mouseButtons;
  if (shiftHeld()) mk |= MK_SHIFT;
  if (ctrlHeld()) mk |= MK_CONTROL;
  return mk;
}

// Id 0 marks an event tied to no window and is accepted. Any other id must be the main window's,
// so without a main window such events are ignored.
bool ourWindow(Uint32 windowId) {
  if (windowId == 0) return true;
  SDL_Window* w = MainWindow();
  return w && SDL_GetWindowID(w) == windowId;
}

// Zeroes both values first, so callers have defined numbers whatever WindowClientSize does.
void clientSize(Int& w, Int& h) {
  w = h = 0;
  WindowClientSize(w, h);
}

void windowEvent(const SDL_WindowEvent& e) {
  if (!ourWindow(e.windowID)) return;
  SDL_Window* win = MainWindow();
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
      post(WM_CLOSE, 0, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: {
      UInt minimized = WindowIsMinimized() ? 1 : 0;
      // Any mouse button held at this moment, anywhere on the desktop, counts as activation by a
      // click.
      UInt state = (SDL_GetGlobalMouseState(nullptr, nullptr) != 0) ? WA_CLICKACTIVE : WA_ACTIVE;
      post(WM_ACTIVATEAPP, 1, 0);
      post(WM_ACTIVATE, MakeWParam(state, minimized), 0);
      post(WM_SETFOCUS, 0, 0);
      break;
    }
    case SDL_WINDOWEVENT_FOCUS_LOST: {
      UInt minimized = WindowIsMinimized() ? 1 : 0;
      post(WM_ACTIVATE, MakeWParam(WA_INACTIVE, minimized), 0);
      post(WM_ACTIVATEAPP, 0, 0);
      post(WM_KILLFOCUS, 0, 0);
      break;
    }
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      post(WM_WINDOWPOSCHANGED, 0, 0);
      post(WM_SIZE, WindowIsMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED,
           MakeLParam(e.data1, e.data2));
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      post(WM_SIZE, SIZE_MINIMIZED, 0);
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED: {
      Int w, h;
      // SDL gives no size with these two events, so the window is asked for it.
      clientSize(w, h);
      post(WM_SIZE, e.event == SDL_WINDOWEVENT_MAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED,
           MakeLParam(w, h));
      break;
    }
    case SDL_WINDOWEVENT_MOVED:
      post(WM_WINDOWPOSCHANGED, 0, 0);
      post(WM_MOVE, 0, MakeLParam(e.data1, e.data2));
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      st().paintPending = true;
      break;
    case SDL_WINDOWEVENT_ENTER:
      st().cursorInside = true;
      post(WM_SETCURSOR, reinterpret_cast<WParam>(win), MakeLParam(HTCLIENT, WM_MOUSEMOVE));
      break;
    case SDL_WINDOWEVENT_LEAVE:
      // Clearing this makes the next motion announce the cursor again, even if no enter event
      // comes first.
      st().cursorInside = false;
      post(WM_SETCURSOR, reinterpret_cast<WParam>(win), MakeLParam(HTNOWHERE, WM_MOUSEMOVE));
      break;
    default:
      break;
  }
}

void keyEvent(const SDL_KeyboardEvent& e) {
  if (!ourWindow(e.windowID)) return;
  PumpState& s = st();
  const SDL_Scancode sc = e.keysym.scancode;
  const bool down = e.type == SDL_KEYDOWN;
  // The scancode indexes keyDown below, so out-of-range values must stop here.
  if (sc < 0 || sc >= SDL_NUM_SCANCODES) return;
  const Int dik = DikFromScancode(sc);
  const Int vk = VkFromKey(e.keysym.sym, sc);
  // Taken before keyDown changes: releasing Alt clears its own entry, yet that key-up must still
  // be a system key with the Alt bit set. For a press the state after the change counts, so
  // pressing Alt is a system key too.
  bool wasAlt = altHeld();
  // The input devices see only real transitions; auto-repeat goes to the messages alone.
  if (!e.repeat) FeedKey(dik, down);
  s.keyDown[sc] = down;
  bool alt = down ? altHeld() : wasAlt;
  // A key unknown to both tables sends no message, but its held state is already recorded.
  if (!dik && !vk) return;
  bool sys = (alt && !ctrlHeld()) || vk == VK_F1 + 9;  // F10 is a system key
  UInt msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  // Only seven bits of the code go into bits 16-23; its 0x80 bit becomes the extended flag. For
  // example, dik 0xC8 pressed without modifiers gives 0x48 << 16, plus bit 24, plus the count 1:
  // 0x01480001.
  UInt l = 1u | (static_cast<UInt>(dik & 0x7F) << 16);
  if (dik & 0x80) l |= KF_EXTENDED_BIT;
  if (alt) l |= KF_ALTDOWN_BIT;
  if (ctrlHeld()) l |= KF_CTRLDOWN_BIT;
  if (shiftHeld()) l |= KF_SHIFTDOWN_BIT;
  if (!down || e.repeat) l |= KF_REPEAT_BIT;
  if (!down) l |= KF_UP_BIT;
  // The step through a signed 32-bit value extends bit 31, so a key-up parameter is negative in a
  // 64-bit LParam, as it is in a 32-bit one.
  post(msg, static_cast<WParam>(vk), static_cast<LParam>(static_cast<std::int32_t>(l)));
}

void textInput(const char* utf8) {
  PumpState& s = st();
  std::u16string text = Utf8ToUtf16(utf8);
  // Text that ends a composition is stored for ImeResult and announced once, not sent as
  // characters. The state is settled before posting because the messages hold only flags.
  if (s.composing) {
    s.result = text;
    s.composition.clear();
    s.compCursor = 0;
    s.composing = false;
    post(WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
    post(WM_IME_ENDCOMPOSITION, 0, 0);
    return;
  }
  UInt msg = (altHeld() && !ctrlHeld()) ? WM_SYSCHAR : WM_CHAR;
  UInt l = 1;
  if (altHeld()) l |= KF_ALTDOWN_BIT;
  if (ctrlHeld()) l |= KF_CTRLDOWN_BIT;
  if (shiftHeld()) l |= KF_SHIFTDOWN_BIT;
  for (char16_t c : text) post(msg, c, static_cast<LParam>(l));
}

void textEditing(const char* utf8, Sint32 start) {
  PumpState& s = st();
  if (!s.imeOn) return;
  std::u16string text = Utf8ToUtf16(utf8);
  // SDL counts the cursor in code points; the composition counts UTF-16 units.
  Int cursor = 0, points = 0;
  // Walks whole code points and adds up their UTF-16 units. With a surrogate pair followed by one
  // letter, start 1 gives cursor 2 and start 2 gives cursor 3; a start past the end stops at the
  // text's length.
  while (cursor < static_cast<Int>(text.size()) && points < start) {
    char16_t c = text[cursor];
    cursor += (c >= 0xD800 && c <= 0xDBFF && cursor + 1 < static_cast<Int>(text.size())) ? 2 : 1;
    ++points;
  }
  if (text.empty()) {
    // An empty edit with no composition open must not send an end message that had no start.
    if (!s.composing) return;
    s.composition.clear();
    s.compCursor = 0;
    s.composing = false;
    post(WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_CURSORPOS);
    post(WM_IME_ENDCOMPOSITION, 0, 0);
    return;
  }
  if (!s.composing) {
    s.composing = true;
    post(WM_IME_STARTCOMPOSITION, 0, 0);
  }
  s.composition = text;
  s.compCursor = cursor;
  post(WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_CURSORPOS);
}

void mouseButton(const SDL_MouseButtonEvent& e) {
  if (!ourWindow(e.windowID)) return;
  PumpState& s = st();
  const bool down = e.type == SDL_MOUSEBUTTONDOWN;
  Int button = -1;
  UInt mk = 0, msgDown = 0, msgUp = 0, xb = 0;
  switch (e.button) {
    case SDL_BUTTON_LEFT: button = 0; mk = MK_LBUTTON; msgDown = WM_LBUTTONDOWN; msgUp = WM_LBUTTONUP; break;
    case SDL_BUTTON_RIGHT: button = 1; mk = MK_RBUTTON; msgDown = WM_RBUTTONDOWN; msgUp = WM_RBUTTONUP; break;
    case SDL_BUTTON_MIDDLE: button = 2; mk = MK_MBUTTON; msgDown = WM_MBUTTONDOWN; msgUp = WM_MBUTTONUP; break;
    case SDL_BUTTON_X1: button = 3; mk = MK_XBUTTON1; msgDown = WM_XBUTTONDOWN; msgUp = WM_XBUTTONUP; xb = XBUTTON1; break;
    case SDL_BUTTON_X2: button = 4; mk = MK_XBUTTON2; msgDown = WM_XBUTTONDOWN; msgUp = WM_XBUTTONUP; xb = XBUTTON2; break;
    default: button = e.button - 1; break;  // further device buttons: input feed only
  }
  // Feeds the devices before the return below, so buttons without a window message still reach
  // them: SDL button 6 arrives as engine button 5.
  FeedMouseButton(button, down);
  if (!msgDown) return;
  // Updated before mouseKeyState reads it: a down message lists its own button as held, an up
  // message does not.
  if (down) s.mouseButtons |= mk;
  else s.mouseButtons &= ~mk;
  post(down ? msgDown : msgUp, MakeWParam(mouseKeyState(), xb), MakeLParam(e.x, e.y));
}

void mouseMotion(const SDL_MouseMotionEvent& e) {
  if (!ourWindow(e.windowID)) return;
  FeedMouseMotion(e.xrel, e.yrel);
  // Covers motion that arrives without an enter event, so the cursor shape is still set once on
  // the way in.
  if (!st().cursorInside) {
    st().cursorInside = true;
    post(WM_SETCURSOR, reinterpret_cast<WParam>(MainWindow()), MakeLParam(HTCLIENT, WM_MOUSEMOVE));
  }
  post(WM_MOUSEMOVE, mouseKeyState(), MakeLParam(e.x, e.y));
}

void mouseWheel(const SDL_MouseWheelEvent& e) {
  if (!ourWindow(e.windowID)) return;
  // Undoes a reversed scroll direction: y = 2 with FLIPPED gives 2 * -1 * 120 = -240.
  const int sign = e.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
  const int dy = e.y * sign * WHEEL_DELTA, dx = e.x * sign * WHEEL_DELTA;
  if (dy) FeedMouseWheel(dy);
  Rect c{0, 0, 0, 0};
  WindowClientRect(c);
  // Wheel messages carry desktop coordinates, unlike the button and motion messages, so the client
  // origin is added.
  LParam at = MakeLParam(c.left + e.mouseX, c.top + e.mouseY);
  if (dy) post(WM_MOUSEWHEEL, MakeWParam(mouseKeyState(), static_cast<UInt>(dy)), at);
  if (dx) post(WM_MOUSEHWHEEL, MakeWParam(mouseKeyState(), static_cast<UInt>(dx)), at);
}

// Stores the names under a new handle and posts it; an empty list posts nothing. Once maxKeptDrops
// are stored, the lowest handle is erased first, which is the oldest as long as the counter has
// not wrapped.
void finishDrop(std::vector<std::u16string>&& files) {
  PumpState& s = st();
  if (files.empty()) return;
  while (s.drops.size() >= maxKeptDrops) s.drops.erase(s.drops.begin());
  UInt id = s.nextDrop++;
  // Handle 0 is skipped on wrap-around, so a drop never has a null handle.
  if (s.nextDrop == 0) s.nextDrop = 1;
  s.drops[id] = std::move(files);
  post(WM_DROPFILES, id, 0);
}

void dropEvent(SDL_DropEvent& e) {
  PumpState& s = st();
  const bool accept = s.acceptDrops && ourWindow(e.windowID);
  switch (e.type) {
    case SDL_DROPBEGIN:
      s.dropOpen = true;
      s.dropFiles.clear();
      break;
    case SDL_DROPFILE:
      if (accept && e.file) {
        std::u16string name = Utf8ToUtf16(e.file);
        // Inside a begin/complete pair the names gather into one drop; a file that arrives outside
        // a pair becomes a drop of its own.
        if (s.dropOpen) s.dropFiles.push_back(std::move(name));
        else finishDrop({std::move(name)});
      }
      break;
    case SDL_DROPCOMPLETE:
      if (s.dropOpen && accept) finishDrop(std::move(s.dropFiles));
      s.dropFiles.clear();
      s.dropOpen = false;
      break;
    default:
      break;
  }
  // SDL leaves this string to the receiver, so it is freed for refused files and dropped text as
  // well; where it is null, the call does nothing.
  SDL_free(e.file);
  e.file = nullptr;
}

// Turns one SDL event into zero or more waiting messages.
void translate(SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: post(WM_QUIT, 0, 0); break;
    case SDL_WINDOWEVENT: windowEvent(e.window); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: keyEvent(e.key); break;
    case SDL_TEXTINPUT:
      if (ourWindow(e.text.windowID)) textInput(e.text.text);
      break;
    case SDL_TEXTEDITING:
      if (ourWindow(e.edit.windowID)) textEditing(e.edit.text, e.edit.start);
      break;
    case SDL_TEXTEDITING_EXT:
      if (ourWindow(e.editExt.windowID) && e.editExt.text)
        textEditing(e.editExt.text, e.editExt.start);
      SDL_free(e.editExt.text);
      break;
    case SDL_KEYMAPCHANGED:
      post(WM_INPUTLANGCHANGE, 0, LanguageOfLayoutKind(KeyboardLayoutKind()));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: mouseButton(e.button); break;
    case SDL_MOUSEMOTION: mouseMotion(e.motion); break;
    case SDL_MOUSEWHEEL: mouseWheel(e.wheel); break;
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE: dropEvent(e.drop); break;
    default: break;
  }
}

// The button bit (bit n for button n) of a button-down message; 0 for any other message.
UInt pushBit(const Message& m) {
  switch (m.message) {
    case WM_LBUTTONDOWN: return 1;
    case WM_RBUTTONDOWN: return 2;
    case WM_MBUTTONDOWN: return 4;
    // The high word is the one mouseButton packed; 8 and 16 are the bits of engine buttons 3 and
    // 4.
    case WM_XBUTTONDOWN: return (HiWord(m.wParam) & XBUTTON2) ? 16 : 8;
    default: return 0;
  }
}

// False without the event subsystem too, so posted messages can still be pumped before SDL starts
// or after it stops.
bool pollOne() {
  SDL_Event e;
  if (!SDL_WasInit(SDL_INIT_EVENTS) || !SDL_PollEvent(&e)) return false;
  translate(e);
  return true;
}

}  // namespace

void SetWindowProc(WindowProc proc) { st().proc = proc; }
WindowProc GetWindowProc() { return st().proc; }

bool PeekMessage(Message& msg) {
  PumpState& s = st();
  // Everything SDL holds is queued before one record is taken, so a repaint is given out only when
  // no input is waiting.
  while (pollOne()) {
  }
  if (!s.queue.empty()) {
    msg = s.queue.front();
    // The record is copied and removed before anyone dispatches it, so a procedure that pumps
    // again does not meet the same message twice.
    s.queue.pop_front();
    return true;
  }
  if (s.paintPending) {
    s.paintPending = false;
    msg = Message{MainWindow(), WM_PAINT, 0, 0};
    return true;
  }
  return false;
}

bool WaitMessage(Int timeoutMs) {
  PumpState& s = st();
  while (pollOne()) {
  }
  // Reports that something waits but takes nothing; PeekMessage must still fetch it.
  if (!s.queue.empty() || s.paintPending) return true;
  // Nothing could ever arrive from SDL, so even a wait without limit ends here.
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
  const Uint64 start = SDL_GetTicks64();
  for (;;) {
    SDL_Event e;
    // SDL holds some changes back a moment after the server told them (X11 reports the
    // keyboard focus 200 ms late) and looks at them again only when it is called: the wait
    // wakes now and then, or a window given the focus while the program sleeps here would
    // stay inactive until some other event came.
    int wait = wakeMs;
    if (timeoutMs >= 0) {
      Uint64 spent = SDL_GetTicks64() - start;
      if (spent >= static_cast<Uint64>(timeoutMs)) return false;
      // The last sleep is cut to the time left: a limit of 250 ms sleeps at most 100, 100 and 50.
      // The test above has made spent smaller than the limit, so the unsigned difference can't
      // wrap.
      if (timeoutMs - spent < static_cast<Uint64>(wait)) wait = static_cast<int>(timeoutMs - spent);
    }
    if (!SDL_WaitEventTimeout(&e, wait)) continue;
    translate(e);
    // An event that translates to nothing, such as one for another window, does not end the wait.
    if (!s.queue.empty() || s.paintPending) return true;
  }
}

LResult DispatchMessage(const Message& msg) {
  WindowProc proc = st().proc;
  if (proc) return proc(msg.window, msg.message, msg.wParam, msg.lParam);
  return DefWindowProc(msg.window, msg.message, msg.wParam, msg.lParam);
}

LResult SendMessage(UInt message, WParam wParam, LParam lParam) {
  // Runs the procedure directly, ahead of everything queued.
  return DispatchMessage(Message{MainWindow(), message, wParam, lParam});
}

void PostMessage(UInt message, WParam wParam, LParam lParam) { post(message, wParam, lParam); }

Int PumpMessages() {
  Int n = 0;
  Message m;
  // WM_QUIT gets no special treatment: it is dispatched and counted like the rest. Messages posted
  // by the procedure during the loop are handled in the same call.
  while (PeekMessage(m)) {
    DispatchMessage(m);
    ++n;
  }
  return n;
}

Int PumpMessagesOnePushEach(UInt* waiting) {
  PumpState& s = st();
  Int n = 0;
  UInt pushed = 0;  // bit n: button n went down in this call
  if (waiting) *waiting = 0;
  for (;;) {
    while (pollOne()) {
    }
    if (!s.queue.empty()) {
      // Only looks at the front. For left down, up, down the bits are 1, 0, 1: the third meets
      // pushed == 1, so waiting becomes 1 and the call returns 2. The next call starts with pushed
      // 0 and delivers it.
      const UInt bit = pushBit(s.queue.front());
      if (bit & pushed) {
        if (waiting) *waiting = bit;
        break;
      }
      pushed |= bit;
    }
    Message m;
    if (!PeekMessage(m)) break;
    DispatchMessage(m);
    ++n;
  }
  return n;
}

void FlushMessages() {
  SDL_Event e;
  if (SDL_WasInit(SDL_INIT_EVENTS)) {
    SDL_PumpEvents();
    while (SDL_PollEvent(&e)) {
      // These events bypass translate, which would have freed their strings.
      if (e.type == SDL_DROPFILE || e.type == SDL_DROPTEXT) SDL_free(e.drop.file);
      if (e.type == SDL_TEXTEDITING_EXT) SDL_free(e.editExt.text);
    }
  }
  // A discarded WM_DROPFILES leaves its names in drops, where finishDrop's limit eventually
  // removes them.
  st().queue.clear();
  st().paintPending = false;
  std::fill(std::begin(st().keyDown), std::end(st().keyDown), false);
}

LResult DefWindowProc(WindowHandle, UInt message, WParam wParam, LParam) {
  switch (message) {
    case WM_SYSCOMMAND:
      // The low four bits of a system command are reserved for the system, so they are masked off
      // before comparing.
      switch (wParam & 0xFFF0) {
        case SC_MINIMIZE: WindowMinimize(); break;
        case SC_MAXIMIZE: WindowMaximize(); break;
        case SC_RESTORE: WindowRestore(); break;
        // Queued, not sent, so the close is handled after the current message returns.
        case SC_CLOSE: PostMessage(WM_CLOSE, 0, 0); break;
        default: break;
      }
      return 0;
    case WM_DROPFILES:
      // A procedure that handles WM_DROPFILES itself has to call DropFinish instead.
      DropFinish(static_cast<UInt>(wParam));
      return 0;
    case WM_ERASEBKGND:
      return 1;
    default:
      return 0;
  }
}

Int DropFileCount(UInt drop) {
  auto it = st().drops.find(drop);
  return it == st().drops.end() ? 0 : static_cast<Int>(it->second.size());
}

std::u16string DropFileName(UInt drop, Int index) {
  auto it = st().drops.find(drop);
  if (it == st().drops.end() || index < 0 || index >= static_cast<Int>(it->second.size()))
    return {};
  return it->second[index];
}

void DropFinish(UInt drop) { st().drops.erase(drop); }

void AcceptDrops(bool accept) { st().acceptDrops = accept; }

void ImeEnable(bool on) {
  PumpState& s = st();
  s.imeOn = on;
  // Abandons an open composition without posting any message; text committed later then arrives as
  // ordinary characters.
  if (!on && s.composing) {
    s.composing = false;
    s.composition.clear();
    s.compCursor = 0;
  }
}
bool ImeEnabled() { return st().imeOn; }
// Refers to the live text, which changes as further events are translated; copy it to keep it.
const std::u16string& ImeComposition() { return st().composition; }
Int ImeCursor() { return st().compCursor; }
const std::u16string& ImeResult() { return st().result; }

}  // namespace OS
