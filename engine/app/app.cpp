#include "engine/app/app.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/app/app_steps.h"
#include "engine/app/fatal.h"
#include "engine/core/fatal_error.h"
#include "engine/core/file_system.h"
#include "engine/core/frame_clock.h"
#include "platform/os/instance_lock.h"
#include "platform/os/utf.h"
#include "platform/os/video.h"
#include "platform/os/window.h"

namespace OE {

constinit App TheApp;

namespace {

[[noreturn]] void AppFatal(const Char* text) {
  App::setError(TheApp.errorText, text);
  TheApp.exitNow();
}

// The core ends, speaks and finds the executable through the application object.
const Bool CoreHooksSet = [] {
  TheCoreHooks = CoreHooks{&AppFatal, &TheApp.language, &TheApp.exePath};
  return true;
}();

// Held from a successful single-instance check to the end of the process.
constinit OS::InstanceLock InstanceLock;

}  // namespace

void LoadExeDataPak() {
  if (!TheApp.pakResourceId) return;
  // Executables of this system carry no resources: a "DATA" resource is never found.
  Exit(PickLanguageText(u"Can't load resource data from exe", 21, u"Nie można wczytać danych z pliku exe"));
}

void App::name(Str n) {
  if (!appName.length && n.length) appName = n;
}

void App::close() {
  if (flags & APP_CLOSE_DISABLED) return;
  if (closeCallback) closeCallback();
  else closed = true;
}

void App::setActive(Bool on) {
  if (isActive == on) return;
  isActive = on;
  if (DisplayFullScreen() && (flags & APP_FULL_SCREEN_BY_MODE_CHANGE)) {
    if (on) {
      DisplayDesktopMode(true);
      if (window) OS::WindowRestore();
    } else {
      if (window) OS::WindowMinimize();
      DisplayDesktopMode(false);
    }
  }
  Clock.skipNextDelta();
  InputDevicesAcquire();
}

void App::setModal(Bool on) {
  modal = on;
  if (on) {
    savedActive = isActive;
    if (isActive) setActive(false);
  } else {
    setActive(savedActive);
  }
}

Int App::desktopWidth() const {
  Int w = desktopW, h = desktopH;
  OS::DesktopSize(w, h);
  return w;
}

Int App::desktopHeight() const {
  Int w = desktopW, h = desktopH;
  OS::DesktopSize(w, h);
  return h;
}

// Copies of one executable share a lock file; the lock names the executable's path without
// regard to case, so a copy started from another folder is another program. The window of
// the copy already running belongs to another process and cannot be brought to the front.
Bool App::checkInstance() {
  if (!(flags & (APP_SINGLE_INSTANCE | APP_AWAIT_RUNNING_COPIES))) return true;
  std::string path = OS::Utf16ToUtf8(exePath.data);
  OS::InstanceLockResult r = InstanceLock.acquire(path.c_str(), (flags & APP_AWAIT_RUNNING_COPIES) != 0);
  return r != OS::InstanceLockResult::Held;
}

Bool App::renameExe(Str to) {
  if (!FileRename(exePath, to)) return false;
  exePath = to;
  return true;
}

// A running executable may be unlinked: the file goes at once, no helper script is needed.
void App::selfDelete() {
  if (!selfDeleteRequest || !exePath.length) return;
  std::string path = OS::Utf16ToUtf8(exePath.data);
  unlink(path.c_str());
}

}  // namespace OE
