// Display set-up shared by the benchmarks that draw: the offscreen video driver when no
// desktop is present, no message boxes, and a window and display of the given size.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "engine/app/app.h"
#include "engine/app/display.h"
#include "platform/os/video.h"

namespace BenchSupport {

// Opens the window and the display at w x h; prints why and returns false when it can't.
inline bool OpenDisplay(const char* program, int w, int h) {
  if (!OS::VideoInit()) return false;
  OE::TheApp.desktopW = 1920;
  OE::TheApp.desktopH = 1200;
  OE::D.resW = w;
  OE::D.resH = h;
  OE::TheApp.windowCreate();
  OE::D.create();
  if (!OE::D.created()) {
    std::fprintf(stderr, "%s: no display\n", program);
    return false;
  }
  return true;
}

// The offscreen driver without a desktop, and errors to the console instead of boxes.
inline void UseHeadlessDefaults() {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("OE_NO_MESSAGE_BOX", "1", 1);
}

}  // namespace BenchSupport
