#include "engine/app/app_steps.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include "engine/app/app.h"
#include "platform/os/utf.h"

namespace OE {

namespace {

// Stand-in: the display device's fields that the application frame reads and writes, until
// the display device is built.
struct StandInDisplay {
  Bool created = false;
  Bool fullScreen = false;
  Int width = 0, height = 0;
  std::recursive_mutex lock;
};
StandInDisplay& Display() {
  static StandInDisplay d;
  return d;
}

// Stand-in: the frame clock's delta and timings, until the frame clock is built.
struct StandInClock {
  std::chrono::steady_clock::time_point start, last;
  Bool started = false;
  Bool skipNext = false;
  float delta = 0;
};
StandInClock Timer;

double Since(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Stand-in: the GUI manager's create and delete, called by the display's create and delete,
// until the GUI is built.
void GuiCreate() {}
void GuiDel() {}

}  // namespace

// Stand-in: the processor check comes with the runtime services.
void ProcessorCheck() {}

// Stand-in: the random generator comes with the runtime services.
void RandomSeed() {}

// Stand-in: the file system's OE::SetCurrentFolderToExe replaces this.
void CurrentFolderToExe() {
  std::string path = OS::Utf16ToUtf8(TheApp.exePath.data);
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return;
  path.resize(slash ? slash : 1);
  if (chdir(path.c_str()) != 0) return;
}

// Stand-in: the pak registry's OE::LoadExeDataPak replaces this.
void ExeDataPaksLoad() {}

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

// Stand-in: OE::PakRegistry::clear on the registry of loaded paks.
void PaksClear() {}

// Stand-in: the file system's OE::FileRename (which also moves across volumes) replaces this.
Bool ExeFileRename(const Str& from, const Str& to) {
  std::string a = OS::Utf16ToUtf8(from.data), b = OS::Utf16ToUtf8(to.data);
  return !a.empty() && !b.empty() && std::rename(a.c_str(), b.c_str()) == 0;
}

// Stand-in: OE::FrameClock (the global clock) replaces these.
void ClockInit() {
  Timer.start = Timer.last = std::chrono::steady_clock::now();
  Timer.started = true;
  Timer.delta = 0;
  Timer.skipNext = false;
}
void ClockUpdate() {
  auto now = std::chrono::steady_clock::now();
  if (Timer.skipNext) {
    Timer.skipNext = false;
  } else {
    double d = std::chrono::duration<double>(now - Timer.last).count();
    Timer.delta = float(d < 0 ? 0 : d > 1 ? 1 : d);
  }
  Timer.last = now;
}
float ClockDelta() { return Timer.delta; }
double ClockSeconds() { return Timer.started ? Since(Timer.start) : 0; }
void ClockSkipNextDelta() { Timer.skipNext = true; }
void ClockSetUpdateTime(float) {}
void ClockSetDrawTime(float) {}

// Stand-in: OE::Display replaces these. The stand-in creates no device: the window stays as
// the window layer made it.
void DisplayCreate() {
  Display().created = true;
  GuiCreate();
}
void DisplayDel() {
  if (Display().created) GuiDel();
  Display().created = false;
}
Bool DisplayCreated() { return Display().created; }
Bool DisplayFullScreen() { return Display().fullScreen; }
void DisplaySetFullScreen(Bool full) { Display().fullScreen = full; }
Int DisplayWidth() { return Display().width; }
Int DisplayHeight() { return Display().height; }
void DisplaySetResolution(Int width, Int height) {
  Display().width = width;
  Display().height = height;
}
void DisplayMode(Int width, Int height, Int fullScreen) {
  if (width > 0) Display().width = width;
  if (height > 0) Display().height = height;
  if (fullScreen >= 0) Display().fullScreen = fullScreen != 0;
}
Bool DisplayDesktopMode(Bool) { return true; }
void DisplayViewFull() {}
Bool DisplayFlip() { return true; }
void DisplayLock() { Display().lock.lock(); }
void DisplayUnlock() { Display().lock.unlock(); }

// Stand-in: the fade image is one of the renderer's render targets, made with the display;
// copying and drawing it come with images and the main shader (OE::Image::copyHw,
// "Blend" with "Step").
Bool FadeImageExists() { return Display().created; }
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
