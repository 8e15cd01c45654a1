#pragma once

// The player's settings: the record with its defaults, "Config.dat" in the user's game folder,
// and how the settings reach the display.

#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/core/types.h"

namespace SVGame {

struct GameSettings {
  float musicVolume = 1.0f;  // 0..1
  float soundVolume = 0.5f;  // 0..1
  OE::UInt screenWidth = 0, screenHeight = 0;  // pixels; the desktop size by default
  OE::UInt designWidth = 1920, designHeight = 1200;  // the 2D layout's size (not stored)
  OE::Bool fullScreen = true;
  float aspect = 1.6f;
  float viewDistance = 400.0f;
  OE::Int gfxProfile = 1;  // index into GfxProfiles
  OE::Bool aa = false;     // stored and written back only
  OE::Bool shadows = false;
  OE::Bool blur = false;
  OE::Bool smoothCam = true;
  OE::Bool hwdCursor = false;
};

// The current settings (read from and written to "Config.dat") and the defaults.
extern constinit GameSettings Settings;
extern constinit GameSettings DefaultSettings;

struct DisplayMode {
  OE::UInt width, height;
};

// The display modes the options offer, rebuilt by ListDisplayModes.
extern OE::_Memc<DisplayMode> DisplayModes;

// Reads the file into the current settings; false when it does not open.
OE::Bool LoadConfig(const OE::Str& path);
// Write the current or the default settings; false when the file could not be written whole
// (an existing file is then left as it was).
OE::Bool SaveConfig(const OE::Str& path);
OE::Bool SaveDefaultConfig(const OE::Str& path);
// Pushes the current settings and the selected graphics profile into the display, the renderer
// and the mouse cursor; always true.
OE::Bool ApplySettings();
// Hands the settings' display mode, frame sync and the profile's HDR switch to the display
// before its window and device exist, so that both are made as ApplySettings will want them.
void PresetDisplay();
// The adapter's modes up to the desktop size or 1920 wide, without the small ones.
void ListDisplayModes();

}  // namespace SVGame
