#pragma once

// Live-block checks of a whole application run: what the platform and graphics layers keep for
// the rest of the process once a first window and a first Direct3D object have existed is made
// before the count is taken.

#include "engine/core/memory.h"
#include "engine/app/app.h"
#include "platform/d3d9/d3d9.h"
#include "platform/os/video.h"
#include "platform/os/win_constants.h"
#include "platform/os/window.h"

namespace TestSupport {

// Makes and destroys one window and asks the adapter's facts once; then returns the live-block
// count to compare with after the run.
inline int LiveBlocksBeforeRun() {
  if (OS::VideoInit()) {
    OS::WindowParams p;
    p.style = OS::WS_CAPTION | OS::WS_VISIBLE;
    OS::WindowCreate(p);
    OS::WindowDestroy();
    if (IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION)) {
      D3DADAPTER_IDENTIFIER9 id;
      d3d->GetAdapterIdentifier(0, 0, &id);
      d3d->Release();
    }
    OS::VideoQuit();
  }
  return OE::LiveAllocations();
}

}  // namespace TestSupport
