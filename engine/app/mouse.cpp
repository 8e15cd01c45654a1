/*
 * Turns button events, the system cursor and raw device motion into one mouse state per frame, and
 * derives confinement, cursor display and emulated touches from it. Pushes and releases collect in
 * the button bytes until update() works out positions and motion; clear() then drops the one-frame
 * bits, so it must run after the frame's readers and before the next events. TouchesUpdate() reads
 * what update() left, and TouchesClear() retires finished touches.
 */
#include "engine/app/mouse.h"

#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/core/frame_clock.h"
#include "engine/graphics/image.h"
#include "engine/math/scalar.h"
#include "engine/gui/gui.h"
#include "platform/os/input_device.h"
#include "platform/os/mouse.h"
#include "platform/os/window.h"

namespace OE {

Mouse TheMouse;
_Memc<Touch> Touches;
Bool TouchEmulation = false;

namespace {

// The resolution for pixel conversions; at least one pixel each way.
Int ResW() { return Max(D.resW, 1); }
Int ResH() { return Max(D.resH, 1); }

// The client area's top-left in desktop pixels.
VecI2 ClientOrigin() {
  OS::Rect c{0, 0, 0, 0};
  OS::WindowClientRect(c);
  return VecI2(c.left, c.top);
}

}  // namespace

Mouse::Mouse() {
  static const Char* const names[8] = {u"Mouse1", u"Mouse2", u"Mouse3", u"Mouse4",
                                       u"Mouse5", u"Mouse6", u"Mouse7", u"Mouse8"};
  for (Int i = 0; i < 8; i++) buttonNames[i] = names[i];
}

void Mouse::create() {
  if (speed <= 3.5e-5f) speed = 0.005f;
}

void Mouse::del() {
  if (device) {
    OS::InputDeviceUnacquire(device);
    OS::InputDeviceRelease(device);
    device = nullptr;
  }
  acquired = false;
  if (hardwareCursor) {
    OS::CursorSet(nullptr);
    OS::CursorDestroy(hardwareCursor);
    hardwareCursor = nullptr;
  }
  hardwarePresent = false;
}

UInt Mouse::deviceLevel() {
  return (TheApp.flags & APP_EXCLUSIVE_MOUSE) ? OS::INPUT_FOREGROUND | OS::INPUT_EXCLUSIVE
                                              : OS::INPUT_BACKGROUND | OS::INPUT_NONEXCLUSIVE;
}

Bool Mouse::exclusiveMode() const { return (TheApp.flags & APP_EXCLUSIVE_MOUSE) && acquired; }

// Brings the device in line with whether the application is active and may have it. A failed
// attempt leaves acquired false, so the next call tries again. Gaining the device restores the
// stored confinement, and losing it frees the system cursor.
void Mouse::acquire() {
  const Bool want = TheApp.active() && mayAcquire;
  if (!device || want == acquired) return;
  acquired = false;
  if (!want) OS::InputDeviceUnacquire(device);
  else acquired = OS::InputDeviceAcquire(device);
  if (acquired) clip(clipSet ? &clipRect : nullptr, -1);
  else OS::MouseConfine(nullptr);
}

void Mouse::push(Byte button) {
  if (button >= 8) return;
  if (waitingPushes & (1u << button)) {
    // Made in the same frame as the push before it: a double press as if both came together.
    waitingPushes &= ~(1u << button);
    // Moving the last press to now makes the elapsed time zero, so RecordPress sees a double press
    // however long the frame took.
    if (doubleCandidate == button) lastPressTime = Clock.appTime;
  }
  RecordPress(buttons[button], button, lastPushed, doubleCandidate, lastPressTime);
}

void Mouse::pushAt(Byte button, Int x, Int y) {
  if (button >= 8) return;
  if (!pushPixelSet) {
    pushPixel = VecI2(x, y);
    pushPixelSet = true;
  }
  push(button);
}

void Mouse::release(Byte button) {
  if (button < 8) RecordRelease(buttons[button]);
}

void Mouse::releaseAt(Byte button, Int x, Int y) {
  if (button >= 8) return;
  // Tested before release() clears KEY_ON: a button that is not held, for example one eaten
  // earlier, leaves no release pixel.
  if (!releasePixelSet && (buttons[button] & KEY_ON)) {
    releasePixel = VecI2(x, y);
    releasePixelSet = true;
  }
  release(button);
}

void Mouse::eat(Byte button) {
  if (button < 8) buttons[button] &= Byte(~(KEY_ON | KEY_PUSHED | KEY_RELEASED));
}

void Mouse::clear() {
  wheel = 0;
  deviceMotion = Vec2(0, 0);
  for (Byte& b : buttons) b &= KEY_ON;
}

void Mouse::update() {
  if (!device) return;

  OS::MouseButtonEvent events[OS::InputBufferSize];
  Int count = 0;
  Bool overflow = false;
  const Bool buffered =
      OS::InputDeviceButtonEvents(device, events, OS::InputBufferSize, count, overflow);
  OS::MouseMotion state{};
  if (!OS::InputDeviceMouseState(device, state)) {
    // Without a reading the frame gets no motion. acquire() may also change acquired here, which
    // decides the branch taken just below.
    acquire();
    state = OS::MouseMotion{};
  }

  if (!exclusiveMode()) {
    // Releases that happened outside the window.
    const UInt held = OS::MouseGlobalState(nullptr, nullptr);
    // A button thought held but missing from the system's mask is released here, so a drag that
    // ended elsewhere does not stick; button 2, for instance, is looked up as bit 4.
    for (Int i = 0; i < 5; i++)
      if ((buttons[i] & KEY_ON) && !(held & (1u << i))) RecordRelease(buttons[i]);
  } else {
    // Events are replayed in order, so a click that starts and ends between two frames still
    // registers; the sampled state below then has the last word on KEY_ON.
    if (buffered) {
      for (Int i = 0; i < count; i++) {
        const Byte b = events[i].button;
        if (b >= 8) continue;
        if (events[i].down) push(b);
        else RecordRelease(buttons[b]);
      }
    }
    for (Int i = 0; i < 8; i++) {
      if (state.buttons[i] & 0x80) buttons[i] |= KEY_ON;
      else buttons[i] &= Byte(~KEY_ON);
    }
  }
  if (lastPushed >= 0 && !(buttons[lastPushed] & KEY_ON)) lastPushed = -1;

  // A freeze lasts only while freeze() is called again before each update. The first such frame
  // pins the cursor to the one pixel where the previous update found it; the first without a
  // request lifts that, and clip(nullptr, -1) also forgets any clip rectangle set before.
  if (freezeRequest) {
    if (!frozen) {
      frozen = true;
      const VecI2 at = desktopPixel;
      const OS::Rect point{at.x, at.y, at.x + 1, at.y + 1};
      OS::MouseConfine(&point);
    }
    freezeRequest = false;
  } else if (frozen) {
    frozen = false;
    clip(nullptr, -1);
  }

  // Both positions advance in both modes, so delta below compares like with like even on the frame
  // where the mode changes.
  const Vec2 oldWindowPos = windowPos, oldExclusivePos = exclusivePos;
  const float w = D.w, h = D.h;

  // Device y grows downwards and screen y upwards, hence the minus. The wheel keeps only its sign:
  // a dz of 240 gives 1.
  deviceMotion = Vec2(float(state.dx), -float(state.dy)) * speed;
  wheel = state.dz > 0 ? 1 : state.dz < 0 ? -1 : 0;
  exclusivePos += deviceMotion;
  if (clipSet) {
    exclusivePos.x = Clamp(exclusivePos.x, clipRect.min.x, clipRect.max.x);
    exclusivePos.y = Clamp(exclusivePos.y, clipRect.min.y, clipRect.max.y);
  } else {
    exclusivePos.x = Clamp(exclusivePos.x, -w, w);
    exclusivePos.y = Clamp(exclusivePos.y, -h, h);
  }

  VecI2 desktop(0, 0);
  OS::MouseGlobalState(&desktop.x, &desktop.y);
  desktopPixelDelta = desktop - desktopPixel;
  desktopPixel = desktop;
  windowPixel = desktop - ClientOrigin();
  // The pointer as it was when a button went down in this frame, else as it was when one came
  // up: at a slow frame a click and the move after it come together, and the click belongs
  // where it was made (the release of a press made in the frame before too, as clicks act on
  // the release).
  if (pushPixelSet) windowPixel = pushPixel;
  else if (releasePixelSet) windowPixel = releasePixel;
  pushPixelSet = releasePixelSet = false;
  // Dividing by the resolution less one puts the first and last pixels on the edges: with resW 101
  // and w 1, pixel 0 gives -1 and pixel 100 gives 1. The outer Max avoids dividing by zero on a
  // one-pixel axis.
  const Int rw = Max(ResW() - 1, 1), rh = Max(ResH() - 1, 1);
  windowPos.x = float(windowPixel.x) * 2 * w / float(rw) - w;
  windowPos.y = h - float(windowPixel.y) * 2 * h / float(rh);

  if (exclusiveMode()) {
    pos = exclusivePos;
    delta = exclusivePos - oldExclusivePos;
  } else {
    pos = windowPos;
    delta = windowPos - oldWindowPos;
  }

  smoothed = Vec2(smoothers[0].update(deviceMotion.x), smoothers[1].update(deviceMotion.y));
  moved = smoothed.x != 0 || smoothed.y != 0 || wheel != 0;
}

void Mouse::restartMotion() {
  for (SampleSmoother& s : smoothers) s.reset();
  smoothed = Vec2(0, 0);
}

void Mouse::clip(const Rect* rect, Int window) {
  clipSet = rect != nullptr;
  if (rect) clipRect = *rect;
  if (window >= 0) clipToWindow = window != 0;

  const Int resW = ResW(), resH = ResH();
  const float w = D.w, h = D.h;
  // Without the screen's extents (no display yet) a rectangle is only stored: the display
  // confines the cursor again once it has them.
  if (rect && (w <= 0 || h <= 0)) return;
  Int left, top, right, bottom;
  if (rect) {
    // The reverse of the conversion in update(), with y flipped so that max.y becomes the top.
    // Right and bottom lie one past the last pixel: with resW 101 and w 1, x from -1 to 1 gives 0
    // to 101.
    left = Round((rect->min.x + w) * float(resW - 1) / (2 * w));
    right = Round((rect->max.x + w) * float(resW - 1) / (2 * w)) + 1;
    top = Round(-(rect->max.y - h) * float(resH - 1) / (2 * h));
    bottom = Round(-(rect->min.y - h) * float(resH - 1) / (2 * h)) + 1;
    if (clipToWindow) {
      left = Max(left, 0);
      top = Max(top, 0);
      right = Min(right, resW);
      bottom = Min(bottom, resH);
    }
  } else if (clipToWindow) {
    left = top = 0;
    right = resW;
    bottom = resH;
  } else {
    OS::MouseConfine(nullptr);
    return;
  }
  // Clamping can leave an empty or inverted rectangle; one pixel is kept each way.
  if (left >= right) right = left + 1;
  if (top >= bottom) bottom = top + 1;
  const VecI2 o = ClientOrigin();
  const OS::Rect r{left + o.x, top + o.y, right + o.x, bottom + o.y};
  OS::MouseConfine(&r);
}

// Without the device the cursor is freed but the stored rectangle survives, and acquire() puts it
// back in force.
void Mouse::resetClip() {
  if (!acquired) OS::MouseConfine(nullptr);
  else clip(clipSet ? &clipRect : nullptr, -1);
}

void Mouse::visible(Bool on) {
  if (on == isVisible) return;
  isVisible = on;
  if (inWindow) applyCursor();
}

// With an image but no hardware version of it the system cursor is hidden, because drawCursor()
// paints the image instead.
void Mouse::applyCursor() {
  if (!inWindow) return;
  if (!isVisible) {
    OS::CursorShow(false);
  } else if (cursorImage) {
    if (hardwareCursor) OS::CursorSet(hardwareCursor);
    OS::CursorShow(hardwareCursor != nullptr);
  } else {
    OS::CursorSet(nullptr);
    OS::CursorShow(true);
  }
}

void Mouse::cursor(ImagePtr image, Bool hardware) {
  if (image.image == cursorImage.image && hardware == hardwareWanted) return;
  cursorImage = image;
  hardwareWanted = hardware;
  rebuildCursor();
}

void Mouse::rebuildCursor() {
  if (hardwareCursor) {
    OS::CursorSet(nullptr);
    OS::CursorDestroy(hardwareCursor);
    hardwareCursor = nullptr;
  }
  if (hardwareWanted && !(TheApp.flags & APP_EXCLUSIVE_MOUSE) && cursorImage)
    hardwareCursor = CreateHardwareCursor(*cursorImage);
  hardwarePresent = hardwareCursor != nullptr;
  if (inWindow) applyCursor();
}

void Mouse::drawCursor() {
  if (!cursorImage || !isVisible || hardwarePresent) return;
  if (!exclusiveMode() && !inWindow) return;
  const Vec2 size = D.pixelToScreenSize(VecI2(cursorImage->w, cursorImage->h));
  Vec2 at = pos;
  D.alignToPixel(at);
  // The image hangs down and right from the pointer, matching the top-left hot spot of the
  // hardware cursor.
  cursorImage->draw(Rect(at.x, at.y - size.y, at.x + size.x, at.y));
}

OS::Cursor* CreateHardwareCursor(const Image& source) {
  Image& original = const_cast<Image&>(source);
  Image copy;
  if (original.w != 32 || original.h != 32)
    original.mustCopy(copy, 32, 32, IMAGE_B8G8R8A8, IMAGE_MODE_SOFT, 1);
  Image& image = copy.w ? copy : original;
  if (!image.lock(LOCK_READ)) return nullptr;
  Byte bgra[32 * 32 * 4];
  for (Int y = 0; y < 32; y++) {
    for (Int x = 0; x < 32; x++) {
      const Color c = image.color(UInt(x), UInt(y));
      Byte* p = bgra + (y * 32 + x) * 4;
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
      p[3] = c.a;
    }
  }
  image.unlock();
  return OS::CursorCreate(bgra, 32, 32, 0, 0);
}

void TouchesUpdate() {
  if (TouchEmulation) {
    const Vec2 p = TheMouse.pos;
    const Byte b = TheMouse.buttons[0];
    auto find = []() -> Touch* {
      for (Int i = Touches.count - 1; i >= 0; i--)
        if (Touches[i].source == &TheMouse) return &Touches[i];
      return nullptr;
    };
    auto begin = [&p]() -> Touch* {
      Touch& t = *Touches.addNew();
      t = Touch();
      t.source = &TheMouse;
      t.startTime = Clock.appTime;
      t.startPos = t.prevPos = p;
      t.guiObj = TheGui.desktopAt(p);
      return &t;
    };
    if (b & KEY_PUSHED) {
      Touch* t = find();
      if (!t) t = begin();
      t->pos = p;
      t->state = Byte(KEY_ON | KEY_PUSHED | (b & KEY_DOUBLE));
    } else if (b & KEY_ON) {
      Touch* t = find();
      // Held without a touch, as when emulation is switched on in mid-press: the touch begins now
      // and still reports a push.
      if (!t) {
        t = begin();
        t->state = KEY_ON | KEY_PUSHED;
      }
      t->pos = p;
    }
    // Runs after the push branch, so a push and release in one frame give a touch that both begins
    // and ends. A button whose bits were eaten ends its touch as well.
    if ((b & KEY_RELEASED) || !(b & KEY_ON)) {
      for (Int i = 0; i < Touches.count; i++) {
        Touch& t = Touches[i];
        if (t.source != &TheMouse) continue;
        t.state = Byte((t.state & ~KEY_ON) | KEY_RELEASED);
        t.pos = p;
      }
    }
  }
  for (Int i = 0; i < Touches.count; i++) {
    Touch& t = Touches[i];
    t.delta = t.pos - t.prevPos;
    t.prevPos = t.pos;
  }
}

void TouchesClear() {
  // Backwards, so that removing an entry does not shift those still to be visited. Released
  // touches last until here, which lets the frame see them.
  for (Int i = Touches.count - 1; i >= 0; i--) {
    if (Touches[i].state & KEY_RELEASED) Touches.remove(i, false);
    else Touches[i].state &= Byte(~(KEY_PUSHED | KEY_DOUBLE));
  }
}

}  // namespace OE
