#pragma once

// The video subsystem and the facts of the primary display.

#include <vector>

#include "base/types.h"

namespace OS {

using OE::Int;

struct Rect {
  Int left, top, right, bottom;
  Int width() const { return right - left; }
  Int height() const { return bottom - top; }
};

struct DisplayMode {
  Int width, height;
  Int bytesPerPixel;  // storage size of one pixel (4 for the 32-bit modes)
  Int refreshRate;  // Hz, 0 when unknown
};

// Starts SDL's video and event subsystems (each call counts; VideoQuit undoes one). The
// screen saver stays off while video runs. False with LastError when it cannot start.
bool VideoInit();
void VideoQuit();
bool VideoReady();

// Size of the primary display's desktop mode in pixels.
bool DesktopSize(Int& width, Int& height);
// The primary display's usable area (without panels and docks) in desktop pixels.
bool WorkArea(Rect& area);
// The primary display's modes as SDL lists them (largest first).
bool DisplayModes(std::vector<DisplayMode>& modes);

// The screen saver and display power-saving: allowed (true) or held off (false).
void ScreenSaverEnable(bool allow);

}  // namespace OS
