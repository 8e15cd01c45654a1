#include "engine/app/app_steps.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/app/input.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "platform/os/utf.h"

namespace OE {

namespace {

// Stand-in: the display device's fields that the application frame reads and writes, until
// the display device is built.
struct StandInDisplay {
  Bool created = false;
  Bool fullScreen = false;
  Int width = 0, height = 0;
};
constinit StandInDisplay Disp;

// Stand-in: the GUI manager's create and delete, called by the display's create and delete,
// until the GUI is built.
void GuiCreate() {}
void GuiDel() {}

}  // namespace

// Stand-in: the sound device (OE::SoundCreate, OE::SoundDel) replaces these; until then the
// program runs without sound, as it does when the device fails.
Bool SoundDeviceCreate() { return false; }
void SoundDeviceDel() {}

Bool InputDevicesCreate() { return InputCreate(); }
void InputDevicesDel() { InputDel(); }
void InputDevicesUpdate() { InputUpdate(); }
void InputDevicesClear() { InputClear(); }
void InputDevicesAcquire() { InputAcquire(); }

// Stand-in: the world (OE::Game::World::del) and physics (OE::PhysicsManager::del).
void WorldDel() {}
void PhysicsDel() {}

// Stand-in: OE::ClearObjectCache, OE::ClearEnumCache and OE::ClearAnimCaches, in this order.
void ResourceCachesClear() {}

// Stand-in: OE::Display replaces these. The stand-in creates no device: the window stays as
// the window layer made it. The display lock is already the display's own.
void DisplayCreate() {
  Disp.created = true;
  GuiCreate();
}
void DisplayDel() {
  if (Disp.created) GuiDel();
  Disp.created = false;
}
Bool DisplayCreated() { return Disp.created; }
Bool DisplayFullScreen() { return Disp.fullScreen; }
void DisplaySetFullScreen(Bool full) { Disp.fullScreen = full; }
Int DisplayWidth() { return Disp.width; }
Int DisplayHeight() { return Disp.height; }
void DisplaySetResolution(Int width, Int height) {
  Disp.width = width;
  Disp.height = height;
}
void DisplayMode(Int width, Int height, Int fullScreen) {
  if (width > 0) Disp.width = width;
  if (height > 0) Disp.height = height;
  if (fullScreen >= 0) Disp.fullScreen = fullScreen != 0;
}
Bool DisplayDesktopMode(Bool) { return true; }
// Stand-in: OE::Display::toggle. Without a device the full-screen field flips; else the mode
// changes to the windowed client size (windowed, or full screen keeping the window size) or
// to the desktop size in full screen.
void DisplayToggle(Bool keepWindowSize) {
  if (!Disp.created) {
    Disp.fullScreen = !Disp.fullScreen;
  } else if (Disp.fullScreen) {
    DisplayMode(TheApp.windowedClientW, TheApp.windowedClientH, 0);
  } else if (keepWindowSize) {
    DisplayMode(TheApp.windowedClientW, TheApp.windowedClientH, 1);
  } else {
    DisplayMode(TheApp.desktopW, TheApp.desktopH, 1);
  }
}
void DisplayViewFull() {}
Bool DisplayFlip() { return true; }
void DisplayLock() { D.lock.enter(); }
void DisplayUnlock() { D.lock.leave(); }

// Stand-in: the fade image is one of the renderer's render targets, made with the display;
// copying and drawing it come with images and the main shader (OE::Image::copyHw,
// "Blend" with "Step").
Bool FadeImageExists() { return Disp.created; }
void FadeCopyBackBuffer() {}
void FadeDrawImage(float) {}
// Stand-in: OE::Renderer::resetLuminance.
void RendererResetLuminance() {}

void KeyboardQueueKey(Int virtualKey) { TheKeyboard.queueKey(virtualKey); }
void KeyboardQueueChar(Char c) { TheKeyboard.queueChar(c); }
void KeyboardControlLatchOff() { TheKeyboard.controlLatch = false; }
void KeyboardSetLanguage(Byte language) {
  TheKeyboard.setLayout(KeyboardLayoutOfLanguage(language));
}
void KeyboardImeTakeContext() { TheKeyboard.imeContext = TheApp.window; }
void KeyboardImeReleaseContext() { TheKeyboard.imeContext = nullptr; }
void KeyboardIme(Bool on) { TheKeyboard.ime(on); }
void KeyboardImeComposition(const Char* text, Int length, Int cursor, Int clauseStart,
                            Int clauseEnd) {
  Keyboard& k = TheKeyboard;
  k.imeCursor = cursor;
  k.imeComposition.clear();
  for (Int i = 0; i < length; i++) k.imeComposition += text[i];
  k.imeClauseStart = clauseStart;
  k.imeClauseEnd = clauseEnd;
}
void KeyboardImeCandidatesClear() { TheKeyboard.imeCandidates.clear(); }
void KeyboardImeCandidateAdd(const Char* text) { TheKeyboard.imeCandidates.add(Str(text)); }

// SDL delivers button events to the window also while the mouse is relative: the exclusive
// mouse takes its buttons from the device alone, as it gets no button messages there.
void MousePush(Int button) {
  if (!TheMouse.exclusiveMode()) TheMouse.push(Byte(button));
}
void MouseRelease(Int button) {
  if (!TheMouse.exclusiveMode()) TheMouse.release(Byte(button));
}
void MouseSetInWindow(Bool in) { TheMouse.inWindow = in; }
void MouseApplyCursor() { TheMouse.applyCursor(); }
void MouseResetClip() { TheMouse.resetClip(); }
Bool MouseWantsCapture() {
  const Mouse& m = TheMouse;
  return ((TheApp.flags & APP_EXCLUSIVE_MOUSE) || m.clipSet || m.clipToWindow) && m.mayAcquire;
}
void MouseDrawCursor() { TheMouse.drawCursor(); }

}  // namespace OE
