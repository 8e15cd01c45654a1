/*
 * Turns the engine clock into one clamped step per frame, kept in globals that the camera among
 * others reads, and derives the 2D layout scales from Settings.
 */
#include "game/frame/frame_time.h"

#include "engine/core/frame_clock.h"
#include "game/frame/settings.h"

namespace SVGame {

using namespace OE;

constinit float FrameDelta = 0;
constinit UInt FrameMs = 0;

namespace {

constinit UInt LastMs = 0;
constinit Bool Stepped = false;

}  // namespace

Bool UpdateFrameTime() {
  if (Stepped) {
    Stepped = false;
    return false;
  }
  Stepped = true;
  const float d = Clock.delta;
  FrameDelta = d < 0.000001f ? 0.000001f : d > 0.1f ? 0.1f : d;
  // LastMs starts at 0, so the first step measures the clock's whole reading and relies on the cap
  // below.
  FrameMs = Clock.milliseconds() - LastMs;
  LastMs = Clock.milliseconds();
  if (FrameMs > 100) FrameMs = 100;
  return true;
}

double ScreenScale() {
  const GameSettings& s = Settings;
  const double r = double(s.screenWidth) / double(s.screenHeight);
  if (r > double(s.aspect)) return double(s.screenHeight) / double(s.designHeight);
  return double(s.screenWidth) / double(s.designWidth);
}

float PictureScale() {
  const GameSettings& s = Settings;
  // ScreenScale divides by this height too, so zero has to leave first.
  if (!s.screenHeight) return 1;
  const double k = ScreenScale() * double(s.designHeight) / double(s.screenHeight);
  return k < 1 ? float(k) : 1.0f;
}

}  // namespace SVGame
