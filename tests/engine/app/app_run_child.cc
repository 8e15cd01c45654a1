// A small program for the application test: create, a few frames of a state that switches
// with a fade, delete. Exit code 0 means that the run left as many live allocations as it
// found.
//
// The platform layer keeps a few tables for the rest of the process once its first window
// has existed (they go with the program's globals), so one window is made and destroyed
// first and the count is taken after it. The graphics layer keeps the adapter's facts in the
// same way once a Direct3D object has asked for them.
#include <cstdio>

#include "engine/core/memory.h"
#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/app/game_hooks.h"
#include "engine/app/state.h"
#include "engine/core/pak.h"
#include "engine/graphics/shader_main.h"
#include "engine/graphics/shader_param.h"
#include "platform/os/event_inject.h"
#include "platform/os/video.h"
#include "platform/os/win_constants.h"
#include "platform/os/window.h"
#include "tests/support/live_blocks.h"

namespace {

int Frames = 0;

OE::Bool Second() {
  if (++Frames == 20) OE::TheApp.close();
  return true;
}
OE::State Last(Second, [] {});
OE::State First([] {
  Last.set(0.01f);
  return OE::Bool(true);
}, [] {});

// The engine pak beside the program (the build folder): the display loads its shaders.
void Before() { OE::LoadedPaks.addOrExit(u"Data/Engine.pak"); }
OE::Bool Start() {
  First.set(0);
  return true;
}

}  // namespace

const OE::GameHooks OE::TheGameHooks{Before, nullptr, Start};

int main() {
  if (!OS::VideoInit()) return 4;
  OS::VideoQuit();
  const int before = TestSupport::LiveBlocksBeforeRun();
  if (OE::TheApp.create(u"", nullptr)) {
    OS::InjectWindowEvent(OS::WindowEventKind::FocusGained);
    OE::TheApp.loop();
  }
  OE::TheApp.del();
  // The shader constants and texture slots stay registered for the run, and the shader folder's
  // text stays until the next load: emptied here, as the program's globals would be.
  OE::ShaderParamMap.del();
  OE::ShaderImageMap.del();
  OE::ShaderFolder.del();
  // The application object keeps its path and name, and the display its adapter's
  // description, until the program's globals go.
  const int after = OE::LiveAllocations() - (OE::TheApp.exePath.data ? 1 : 0) -
                    (OE::TheApp.appName.data ? 1 : 0) - (OE::D.adapterDesc.data ? 1 : 0);
  std::fprintf(stderr, "frames %d, live allocations %d before, %d after\n", Frames, before, after);
  return Frames != 20 ? 3 : after != before ? 1 : 0;
}
