/*
 * Wraps SDL's video subsystem and answers questions about display 0. VideoInit has to succeed
 * first: the size, work area and mode queries check VideoReady and otherwise return false with a
 * message. SDL's own error text is added where an SDL call fails.
 */
#include "platform/os/video.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/os/os_error.h"

namespace OS {

namespace {

// Start and quit share these flags because SDL counts each subsystem separately.
constexpr Uint32 videoFlags = SDL_INIT_VIDEO | SDL_INIT_EVENTS;

void sdlFailure(const char* what) {
  std::string text = std::string(what) + ": " + SDL_GetError();
  SetLastError(text.c_str());
}

}  // namespace

bool VideoInit() {
  if (SDL_InitSubSystem(videoFlags) != 0) {
    sdlFailure("video not available");
    return false;
  }
  SDL_DisableScreenSaver();
  return true;
}

void VideoQuit() {
  // A call while video is not running does nothing.
  if (VideoReady()) SDL_QuitSubSystem(videoFlags);
}

bool VideoReady() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

bool DesktopSize(Int& width, Int& height) {
  SDL_DisplayMode mode;
  if (!VideoReady()) {
    SetLastError("desktop size not available: video is not initialised");
    return false;
  }
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
    sdlFailure("desktop size not available");
    return false;
  }
  width = mode.w;
  height = mode.h;
  // The offscreen driver (tests, no display) has a fixed desktop of 1024 x 768; a larger one
  // may be given as OE_OFFSCREEN_DESKTOP=<width>x<height>.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* given = std::getenv("OE_OFFSCREEN_DESKTOP");
  if (driver && given && std::strcmp(driver, "offscreen") == 0) {
    int w = 0, h = 0;
    // Both numbers must be read and in range, or SDL's size stands: "1920x1080" is taken,
    // "100x100" is not.
    if (std::sscanf(given, "%dx%d", &w, &h) == 2 && w >= 320 && h >= 200 && w <= 8192 && h <= 8192) {
      width = w;
      height = h;
    }
  }
  return true;
}

bool WorkArea(Rect& area) {
  SDL_Rect r;
  if (!VideoReady()) {
    SetLastError("work area not available: video is not initialised");
    return false;
  }
  if (SDL_GetDisplayUsableBounds(0, &r) != 0) {
    sdlFailure("work area not available");
    return false;
  }
  // SDL gives a position and a size, Rect holds edges: x 0, y 30, w 1920, h 1050 becomes 0, 30,
  // 1920, 1080.
  area = Rect{r.x, r.y, r.x + r.w, r.y + r.h};
  return true;
}

bool DisplayModes(std::vector<DisplayMode>& modes) {
  modes.clear();
  if (!VideoReady()) {
    SetLastError("display modes not available: video is not initialised");
    return false;
  }
  int n = SDL_GetNumDisplayModes(0);
  if (n < 0) {
    sdlFailure("display modes not available");
    return false;
  }
  for (int i = 0; i < n; ++i) {
    SDL_DisplayMode m;
    // A mode that can't be read is left out, so the list may be shorter than n.
    if (SDL_GetDisplayMode(0, i, &m) != 0) continue;
    modes.push_back(DisplayMode{m.w, m.h, static_cast<Int>(SDL_BYTESPERPIXEL(m.format)),
                                m.refresh_rate});
  }
  return true;
}

void ScreenSaverEnable(bool allow) {
  // Allowing the screen saver lasts until the next successful VideoInit, which turns it off again.
  if (allow) SDL_EnableScreenSaver();
  else SDL_DisableScreenSaver();
}

}  // namespace OS
