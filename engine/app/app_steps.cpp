/*
 * Turns plain function calls into operations on the engine's global objects: the display D,
 * TheRenderer, TheKeyboard, TheMouse, the world, physics and the resource caches. Nearly all are
 * bare forwards that keep no state of their own, so a result or a failure is that of the object
 * called. The mouse button functions add a test for exclusive mode, and the fade and composition
 * functions do a little work of their own. DisplayLock and DisplayUnlock must be paired by the
 * caller.
 */
#include "engine/app/app_steps.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/app/input.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/app/sound_device.h"
#include "engine/core/enum.h"
#include "engine/graphics/image.h"
#include "engine/graphics/shader_main.h"
#include "engine/graphics/shader_tech.h"
#include "engine/mesh/animation.h"
#include "engine/mesh/object.h"
#include "engine/mesh/physics.h"
#include "engine/mesh/world.h"
#include "engine/render/renderer.h"
#include "platform/os/utf.h"

namespace OE {

// The sound device; the program goes on without sound when it fails.
Bool SoundDeviceCreate() { return SoundCreate(); }
void SoundDeviceDel() { SoundDel(); }

Bool InputDevicesCreate() { return InputCreate(); }
void InputDevicesDel() { InputDel(); }
void InputDevicesPump() { InputPumpMessages(); }
void InputDevicesUpdate() { InputUpdate(); }
void InputDevicesClear() { InputClear(); }
void InputDevicesAcquire() { InputAcquire(); }

void WorldDel() { Game::TheWorld.del(); }
void PhysicsDel() { Physics.del(); }

// Object templates hold enums through their parameters: they go first.
void ResourceCachesClear() {
  ClearObjectCache();
  ClearEnumCache();
  ClearAnimCaches();
}

void DisplayCreate() { D.create(); }
void DisplayDel() { D.del(); }
Bool DisplayCreated() { return D.created(); }
Bool DisplayFullScreen() { return D.fullScreen; }
// Stores the flag without touching the device or the window. Display::presentParams reads it when
// it next fills the present parameters, and sets it back to true for a size that does not fit in a
// window.
void DisplaySetFullScreen(Bool full) { D.fullScreen = full; }
Int DisplayWidth() { return D.resW; }
Int DisplayHeight() { return D.resH; }
// Stores the size without a reset, for use before the device is created. With a device, use
// DisplayMode: it compares its request with these same fields, so a size stored here first would
// look as if it were already in place.
void DisplaySetResolution(Int width, Int height) {
  D.resW = width;
  D.resH = height;
}
void DisplayMode(Int width, Int height, Int fullScreen) { D.mode(width, height, fullScreen); }
Bool DisplayDesktopMode(Bool full) { return D.desktopMode(full); }
void DisplayViewFull() { D.viewRect(nullptr); }
Bool DisplayFlip() { return D.flip(); }
void DisplayToggle(Bool keepWindowSize) { D.toggle(keepWindowSize); }
void DisplayLock() { D.lock.enter(); }
void DisplayUnlock() { D.lock.leave(); }

Bool FadeImageExists() { return TheRenderer.fadeImage.texture != nullptr; }
void FadeCopyBackBuffer() { TheRenderer.backBuffer.copyHw(TheRenderer.fadeImage, false); }
// The fade blends whatever alpha mode the state's draw left behind, and puts that mode back.
void FadeDrawImage(float step) {
  // Either pointer may be null, and the fade is then left out.
  if (!MainShader.Blend || !MainShader.Step) return;
  MainShader.Step->set(step);
  const Byte mode = D.alpha(ALPHA_BLEND);
  MainShader.Blend->draw(&TheRenderer.fadeImage);
  D.alpha(mode);
}
void RendererResetLuminance() { TheRenderer.resetLuminance(); }

void KeyboardQueueKey(Int virtualKey, Byte modifiers) { TheKeyboard.queueKey(virtualKey, modifiers); }
void KeyboardQueueChar(Char c, Byte modifiers) { TheKeyboard.queueChar(c, modifiers); }
void KeyboardControlLatchOff() { TheKeyboard.controlLatch = false; }
void KeyboardSetLanguage(Byte language) {
  TheKeyboard.setLayout(KeyboardLayoutOfLanguage(language));
}
// The context is the application's window handle itself, so nothing is made here and the release
// only sets the pointer to null.
void KeyboardImeTakeContext() { TheKeyboard.imeContext = TheApp.window; }
void KeyboardImeReleaseContext() { TheKeyboard.imeContext = nullptr; }
void KeyboardIme(Bool on) { TheKeyboard.ime(on); }
void KeyboardImeComposition(const Char* text, Int length, Int cursor, Int clauseStart,
                            Int clauseEnd) {
  Keyboard& k = TheKeyboard;
  k.imeCursor = cursor;
  // Each call carries the whole composition, so the old text goes first; a length of 0 leaves it
  // empty.
  k.imeComposition.clear();
  // Copied by count, so text needs no terminating zero.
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
void MousePushAt(Int button, Int x, Int y) {
  if (!TheMouse.exclusiveMode()) TheMouse.pushAt(Byte(button), x, y);
}
void MouseRelease(Int button) {
  if (!TheMouse.exclusiveMode()) TheMouse.release(Byte(button));
}
void MouseReleaseAt(Int button, Int x, Int y) {
  if (!TheMouse.exclusiveMode()) TheMouse.releaseAt(Byte(button), x, y);
}
void MouseSetInWindow(Bool in) { TheMouse.inWindow = in; }
void MouseApplyCursor() { TheMouse.applyCursor(); }
void MouseRebuildCursor() { TheMouse.rebuildCursor(); }
void MouseResetClip() { TheMouse.resetClip(); }
Bool MouseWantsCapture() {
  const Mouse& m = TheMouse;
  // Wanting the mouse is not enough: with clipToWindow set but mayAcquire false, the result is
  // false.
  return ((TheApp.flags & APP_EXCLUSIVE_MOUSE) || m.clipSet || m.clipToWindow) && m.mayAcquire;
}
void MouseDrawCursor() { TheMouse.drawCursor(); }

}  // namespace OE
