#include "engine/app/app_steps.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/app/app.h"
#include "engine/app/display.h"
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

// Stand-in: the input layer (OE::InputCreate and the rest) replaces these.
Bool InputDevicesCreate() { return true; }
void InputDevicesDel() {}
void InputDevicesUpdate() {}
void InputDevicesClear() {}
void InputDevicesAcquire() {}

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

// Stand-in: OE::Keyboard replaces these.
void KeyboardQueueKey(Int) {}
void KeyboardQueueChar(Char) {}
void KeyboardControlLatchOff() {}
void KeyboardSetLanguage(Byte) {}
void KeyboardImeTakeContext() {}
void KeyboardImeReleaseContext() {}
void KeyboardIme(Bool) {}
void KeyboardImeComposition(const Char*, Int, Int, Int, Int) {}
void KeyboardImeCandidatesClear() {}
void KeyboardImeCandidateAdd(const Char*) {}

// Stand-in: OE::Mouse replaces these.
void MousePush(Int) {}
void MouseRelease(Int) {}
void MouseSetInWindow(Bool) {}
void MouseApplyCursor() {}
void MouseResetClip() {}
Bool MouseWantsCapture() { return (TheApp.flags & APP_EXCLUSIVE_MOUSE) != 0; }
void MouseDrawCursor() {}

}  // namespace OE
