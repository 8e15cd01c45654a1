// The application's start-up, frame loop and shutdown.

#include <unistd.h>

#include <string>

#include "engine/app/app.h"
#include "engine/app/app_steps.h"
#include "engine/app/cpu.h"
#include "engine/app/fatal.h"
#include "engine/app/game_hooks.h"
#include "engine/app/socket.h"
#include "engine/app/state.h"
#include "engine/core/file_system.h"
#include "engine/core/pak.h"
#include "engine/core/frame_clock.h"
#include "engine/math/random.h"
#include "engine/render/renderer.h"
#include "platform/os/folders.h"
#include "platform/os/messages.h"
#include "platform/os/utf.h"
#include "platform/os/video.h"

namespace OE {

constinit SeedFunc SeedRandom = nullptr;

namespace {

// Video and events were started by create (the screen's facts need them).
Bool VideoStarted = false;

}  // namespace

Bool App::create(const Char* cmdLine, void* inst) {
  TheCpu.create();

  horizontalAlign = -1;
  verticalAlign = 1;
  commandLine = cmdLine;
  instance = inst;
  processId = UInt(getpid());
  if (!VideoStarted) VideoStarted = OS::VideoInit();
  OS::DesktopSize(desktopW, desktopH);
  language = 9;
  OS::Rect area{0, 0, desktopW, desktopH};
  OS::WorkArea(area);
  workArea = Edges{area.left, area.top, area.right, area.bottom};
  std::u16string exe = OS::Utf8ToUtf16(OS::ExecutablePath());
  exePath = exe.c_str();

  // COM has no counterpart here.
  if (SeedRandom)
    SeedRandom(SharedRandom);
  else
    SharedRandom.randomize();
  Clock.init();
  SetCurrentFolderToExe();
  InitSocket();
  if (TheGameHooks.initBeforeDisplay) TheGameHooks.initBeforeDisplay();
  name(u"Project");
  if (!checkInstance()) return false;
  LoadExeDataPak();
  windowCreate();
  SoundDeviceCreate();
  if (!InputDevicesCreate())
    Exit(PickLanguageText(u"Can't create DirectInput", 21, u"Nie można utworzyć DirectInput"));
  DisplayCreate();
  return TheGameHooks.initGame ? TheGameHooks.initGame() : true;
}

void App::loop() {
  while (frame()) {
  }
}

Bool App::frame() {
  // A click made while the last frame ran comes in this frame; a further click of the same
  // button waits for the next, so a slow frame loses none.
  InputDevicesPump();
  if (closed) return false;
  if (resizePending) {
    resizePending = false;
    if (pendingW != DisplayWidth() || pendingH != DisplayHeight())
      DisplayMode(pendingW, pendingH, -1);
  }
  if (!isActive && !(flags & APP_RUN_WHEN_INACTIVE)) {
    OS::WaitMessage();
    InputDevicesClear();
    return true;
  }
  Clock.update();
  InputDevicesUpdate();
  TheRenderer.fadeUpdate();
  if (!StateUpdate()) return false;
  if (!StateDraw()) return false;
  InputDevicesClear();
  return true;
}

void App::del() {
  closed = true;
  StateShut();
  WorldDel();
  PhysicsDel();
  DisplayDel();
  SoundDeviceDel();
  ResourceCachesClear();
  LoadedPaks.clear();
  ShutSocket();
  windowDel();
  InputDevicesDel();
  if (VideoStarted) {
    OS::VideoQuit();
    VideoStarted = false;
  }
  // COM has no counterpart here.
  selfDelete();
  showError(true);
}

}  // namespace OE
