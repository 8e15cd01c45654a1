/*
 * Creates the main window and turns its messages into calls on the application, keyboard, mouse
 * and current state. App::windowCreate works out styles, size and place from the application flags
 * and the display settings, then hands WindowProc to the platform layer. WindowProc either
 * consumes a message by returning or breaks out to DefWindowProc. The small functions at the end
 * wrap window operations and give access to dropped files, which are readable only while the drop
 * callback runs.
 */
#include "engine/app/window.h"

#include <string>

#include "engine/app/app.h"
#include "engine/app/app_steps.h"
#include "engine/app/fatal.h"
#include "engine/app/state.h"
#include "platform/os/win_constants.h"
#include "platform/os/window.h"

namespace OE {

using namespace OS;

// Filled just before the dropFiles callback and reset right after it; the two dropped-file
// functions read it.
constinit DropRecord Drop;

namespace {

// Set by the first WM_ERASEBKGND, which goes on to DefWindowProc; later ones are answered with 0
// and erase nothing.
Bool BackgroundErased = false;

Bool Flag(UInt flag) { return (TheApp.flags & flag) != 0; }

// A mouse message's client pixel (signed: a captured pointer may lie left of or above it).
Int PointX(LParam lp) { return Int(static_cast<std::int16_t>(LoWord(UInt(lp)))); }
// The cast to 16 bits brings back the sign: a high word of 0xFFFB becomes -5, five pixels above
// the client area.
Int PointY(LParam lp) { return Int(static_cast<std::int16_t>(HiWord(UInt(lp)))); }

// The system menu exists with a minimise or maximise box, or while closing is allowed.
Bool SystemMenuWanted() {
  // Flag is true when at least one of the given bits is set, so either box is enough here.
  return Flag(APP_MINIMIZE_BOX | APP_MAXIMIZE_BOX) || !Flag(APP_CLOSE_DISABLED);
}

// Control (1), Shift (2) and Alt (4) held when a key or character message was made.
Byte MessageModifiers(LParam lp) {
  const UInt l = UInt(lp);
  // The bits add up, so Ctrl with Alt gives 1 + 4 = 5.
  return Byte(((l & KF_CTRLDOWN_BIT) ? 1 : 0) | ((l & KF_SHIFTDOWN_BIT) ? 2 : 0) | ((l & KF_ALTDOWN_BIT) ? 4 : 0));
}

void CompositionUpdate(LParam lParam) {
  const std::u16string& text = ImeComposition();
  // The clause table is not available: no clause.
  KeyboardImeComposition(text.c_str(), Int(text.size()), ImeCursor() & 0xFFFF, -1, -1);
  // Finished text is queued one character at a time, like typed characters. WM_IME_CHAR is
  // swallowed in WindowProc, so the same text does not arrive twice.
  if (lParam & GCS_RESULTSTR)
    for (char16_t c : ImeResult()) KeyboardQueueChar(c);
}

// The input method offers no candidate list here: the list is emptied.
void CandidateUpdate() { KeyboardImeCandidatesClear(); }

// Without the flag the message ends here with 0 and DefWindowProc never sees it.
LResult ImeDefault(WindowHandle w, UInt msg, WParam wp, LParam lp) {
  return Flag(APP_FULL_SCREEN_BY_MODE_CHANGE) ? DefWindowProc(w, msg, wp, lp) : 0;
}

}  // namespace

// The steps depend on each other: the styles decide the frame margins, the margins turn a client
// size into an outer size, and the outer size is needed to align the window in the work area.
// desktopW, desktopH and workArea must be set before the call.
void App::windowCreate() {
  const Bool sysMenu = SystemMenuWanted();
  // The no-close class style (sysMenu && APP_CLOSE_DISABLED) has no counterpart: the window
  // manager keeps its close box, and close requests are ignored by App::close instead.

  // Styles and the frames they add.
  windowedStyle = (Flag(APP_BORDERLESS_WINDOW) ? WS_POPUP : WS_CAPTION) | WS_VISIBLE;
  if (Flag(APP_MINIMIZE_BOX)) windowedStyle |= WS_MINIMIZEBOX;
  if (Flag(APP_SIZING_BORDER)) windowedStyle |= WS_THICKFRAME;
  if (Flag(APP_MAXIMIZE_BOX)) windowedStyle |= WS_MAXIMIZEBOX;
  if (sysMenu) windowedStyle |= WS_SYSMENU;
  maximizedStyle = windowedStyle | WS_MAXIMIZE;
  fullScreenStyle = WS_POPUP | WS_VISIBLE | (sysMenu ? WS_SYSMENU : 0);
  Rect m;
  FrameMargins(windowedStyle, m);
  frameExtraW = m.left + m.right;
  frameExtraH = m.top + m.bottom;
  FrameMargins(maximizedStyle, m);
  // Left and top are stored negated, so margins of 8, 31, 8, 8 become -8, -31, 8, 8: offsets from
  // the client edges outwards.
  maximizedFrame = Edges{-m.left, -m.top, m.right, m.bottom};

  // Size and place.
  Int w = DisplayWidth(), h = DisplayHeight(), x, y;
  // Reaching the desktop size in one direction is enough: on a 1920 x 1080 desktop, a 1920 x 600
  // window goes full screen.
  if (!DisplayFullScreen() && (w >= desktopW || h >= desktopH)) DisplaySetFullScreen(true);
  const Bool full = DisplayFullScreen();
  if (full) {
    // The window covers the desktop whatever the display resolution is; the resolution is replaced
    // only when it is unset. The windowed size and place get default values, as no windowed layout
    // was computed.
    if (w <= 0 || h <= 0) DisplaySetResolution(desktopW, desktopH);
    x = y = 0;
    w = desktopW;
    h = desktopH;
    windowedClientW = 800;
    windowedClientH = 600;
    windowX = windowY = -1;
  } else {
    if (w <= 0 || h <= 0) {
      w = 800;
      h = 600;
      DisplaySetResolution(w, h);
    }
    windowedClientW = w;
    windowedClientH = h;
    // The requested size is the client area, so the frame is added: extras of 16 and 39 make 800 x
    // 600 into 816 x 639.
    w += frameExtraW;
    h += frameExtraH;
    // Negative is left, 0 is centred and positive is right; vertically, positive is the top. A
    // width of 816 centred in a work area from 0 to 1920 gives x = 960 - 408 = 552.
    if (horizontalAlign <= -1) x = workArea.left;
    else if (horizontalAlign == 0) x = (workArea.left + workArea.right) / 2 - w / 2;
    else x = workArea.right - w;
    if (verticalAlign >= 1) y = workArea.top;
    else if (verticalAlign == 0) y = (workArea.top + workArea.bottom) / 2 - h / 2;
    else y = workArea.bottom - h;
    windowX = x;
    windowY = y;
  }

  WindowParams p;
  p.title = appName.data;
  p.style = full ? fullScreenStyle : windowedStyle;
  p.exStyle = dropFiles ? WS_EX_ACCEPTFILES : 0;
  p.x = x;
  p.y = y;
  p.width = w;
  p.height = h;
  p.proc = WindowProc;
  WindowHandle handle = WindowCreate(p);
  if (!handle) Exit(PickLanguageText(u"Can't create window", 21, u"Nie można utworzyć okienka"));
  window = handle;
  KeyboardImeTakeContext();
  KeyboardIme(false);
}

// Undoes windowCreate, giving up the input method context while the window still exists.
void App::windowDel() {
  KeyboardImeReleaseContext();
  WindowDestroy();
  SetWindowProc(nullptr);
  window = nullptr;
}

LResult WindowProc(WindowHandle w, UInt msg, WParam wp, LParam lp) {
  App& app = TheApp;
  switch (msg) {
    case WM_DESTROY:
    case WM_CLOSE:
    case WM_QUIT:
      app.close();
      return 0;

    case WM_SIZE:
      app.isMinimized = wp == SIZE_MINIMIZED;
      // The new client size is only recorded here as pending. Minimizing records nothing, so its
      // size never replaces the real one.
      if (!app.isMinimized && !DisplayFullScreen() && DisplayCreated()) {
        app.resizePending = true;
        app.pendingW = Int(LoWord(UInt(lp)));
        app.pendingH = Int(HiWord(UInt(lp)));
      }
      break;

    case WM_ACTIVATE:
      // Activation by a mouse click (WA_CLICKACTIVE) matches neither test; WM_SETFOCUS and
      // WM_LBUTTONDOWN can still make the application active.
      if (wp == WA_ACTIVE) app.setActive(true);
      else if (wp == WA_INACTIVE) app.setActive(false);
      break;

    case WM_SETFOCUS:
      if (!app.isActive && !DisplayFullScreen()) StateDraw();
      if (!MouseWantsCapture()) app.setActive(true);
      break;

    case WM_PAINT:
      if (DisplayFullScreen() && !app.isActive) break;
      // Paint messages draw a frame only in a modal loop or while the application is inactive
      // without APP_RUN_WHEN_INACTIVE.
      if (app.modal || (!app.isActive && !Flag(APP_RUN_WHEN_INACTIVE))) StateDraw();
      break;

    case WM_ERASEBKGND:
      if (BackgroundErased) return 0;
      BackgroundErased = true;
      break;

    case WM_SETCURSOR: {
      const Bool in = LoWord(UInt(lp)) == HTCLIENT;
      MouseSetInWindow(in);
      MouseApplyCursor();
      // Returning 1 keeps DefWindowProc from setting its own cursor over the client area.
      if (in) return 1;
      break;
    }

    case WM_ACTIVATEAPP:
      if (wp == 0) app.setActive(false);
      break;

    case WM_WINDOWPOSCHANGED:
      MouseResetClip();
      break;

    case WM_INPUTLANGCHANGE:
      KeyboardSetLanguage(Byte(lp & 0xFF));
      break;

    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // Returning 0 also for system keys keeps combinations such as Alt+F4 away from
      // DefWindowProc.
      KeyboardQueueKey(Int(wp), MessageModifiers(lp));
      return 0;

    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (wp == 17) KeyboardControlLatchOff();
      return 0;

    case WM_CHAR:
    case WM_SYSCHAR:
      KeyboardQueueChar(Char(wp), MessageModifiers(lp));
      return 0;

    case WM_SYSCOMMAND:
      // return 0 refuses a command, break lets DefWindowProc carry it out. Minimize and maximize
      // are refused without their box, also when the command was posted by WindowMinimize below.
      switch (wp) {
        case SC_SIZE: return 0;
        case SC_MOVE:
          if (DisplayFullScreen()) return 0;
          break;
        case SC_MINIMIZE:
          if (!Flag(APP_MINIMIZE_BOX)) return 0;
          break;
        case SC_MAXIMIZE:
          if (!Flag(APP_MAXIMIZE_BOX)) return 0;
          break;
        case SC_CLOSE:
          app.close();
          return 0;
        case SC_KEYMENU:
          if (DisplayFullScreen()) return 0;
          break;
        case SC_MONITORPOWER: return 0;
        default: break;
      }
      break;

    case WM_INITMENUPOPUP:
    case WM_ENTERSIZEMOVE:
      app.setModal(true);
      break;

    case WM_UNINITMENUPOPUP:
    case WM_EXITSIZEMOVE: {
      app.setModal(false);
      // The window may have been moved, so its outer corner is stored again.
      Rect r;
      if (WindowOuterRect(r)) {
        app.windowX = r.left;
        app.windowY = r.top;
      }
      break;
    }

    case WM_LBUTTONDOWN:
      app.setActive(true);
      MousePushAt(0, PointX(lp), PointY(lp));
      return 0;
    case WM_LBUTTONUP: MouseReleaseAt(0, PointX(lp), PointY(lp)); return 0;
    case WM_RBUTTONDOWN: MousePushAt(1, PointX(lp), PointY(lp)); return 0;
    case WM_RBUTTONUP: MouseReleaseAt(1, PointX(lp), PointY(lp)); return 0;
    case WM_MBUTTONDOWN: MousePushAt(2, PointX(lp), PointY(lp)); return 0;
    case WM_MBUTTONUP: MouseReleaseAt(2, PointX(lp), PointY(lp)); return 0;
    case WM_XBUTTONDOWN: MousePushAt((HiWord(wp) & 1) ? 3 : 4, PointX(lp), PointY(lp)); return 0;
    case WM_XBUTTONUP: MouseReleaseAt((HiWord(wp) & 1) ? 3 : 4, PointX(lp), PointY(lp)); return 0;

    case WM_POWERBROADCAST:
      if (wp == 0 || wp == 7) return 1;
      break;

    case WM_DROPFILES:
      if (!app.dropFiles) break;
      // The order matters: the record must be set for the callback to read names, the drop handle
      // is released only after it, and the reset makes later queries find no files.
      Drop = DropRecord{0, UInt(wp)};
      app.dropFiles();
      DropFinish(UInt(wp));
      Drop = DropRecord{};
      if (!DisplayFullScreen() && !Flag(APP_RUN_WHEN_INACTIVE)) StateDraw();
      return 0;

    case WM_IME_SETCONTEXT:
      // Without APP_FULL_SCREEN_BY_MODE_CHANGE the input method shows no windows of its own;
      // here it has none either way.
      break;

    case WM_IME_COMPOSITION:
      CompositionUpdate(lp);
      return ImeDefault(w, msg, wp, lp);

    case WM_IME_NOTIFY:
      if (wp == 3 || wp == 4 || wp == 5) CandidateUpdate();
      break;

    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case WM_IME_COMPOSITIONFULL:
    case WM_IME_SELECT:
    case WM_IME_REQUEST:
    case WM_IME_KEYDOWN:
    case WM_IME_KEYUP:
      return ImeDefault(w, msg, wp, lp);

    case WM_IME_CHAR:
      return 0;

    default:
      break;
  }
  return DefWindowProc(w, msg, wp, lp);
}

void WindowMinimize(void* window, Bool now) {
  if (!window) return;
  // The direct call bypasses WindowProc, while the posted command passes its WM_SYSCOMMAND checks
  // and so has no effect without APP_MINIMIZE_BOX.
  if (now) OS::WindowMinimize();
  else PostMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

void WindowRestore(void* window, Bool now) {
  if (!window) return;
  if (now) OS::WindowRestore();
  else PostMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
}

void WindowHide(void* window) {
  if (window) OS::WindowHide();
}

void WindowActivate(void* window) {
  if (!window || window != MainWindow()) return;
  // The restore is posted and handled later, whereas the raise below is called at once.
  if (WindowIsMinimized()) PostMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
  WindowRaise();
}

void WindowSetText(void* window, Str text) {
  if (window) WindowSetTitle(text.data ? text.data : u"");
}

void* WindowUnderCursor() { return OS::WindowUnderCursor(); }

// Outside the drop callback the handle is 0, so the count is 0 and DroppedFileName returns an
// empty string.
Int DroppedFileCount() { return Drop.drop ? DropFileCount(Drop.drop) : 0; }

Str DroppedFileName(Int index) {
  if (!Drop.drop) return Str();
  std::u16string name = DropFileName(Drop.drop, index);
  return Str(name.c_str());
}

}  // namespace OE
