// A small program for the fade screenshot test: the application runs its own create, loop and
// delete with a window on the X server; a state that clears to one colour switches with a
// one-second fade to a state that clears to another, and what the server shows of the window
// part-way through the fade is written as a PNG.
//   oe_fade_shot_child ENGINE.pak OUT.png
//
// The program's clock is its own: time stands still except where the second state moves it
// on in exact steps, so the fade's progress at the capture is known whatever the machine's
// speed.
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "engine/app/game_hooks.h"
#include "engine/app/state.h"
#include "engine/core/frame_clock.h"
#include "engine/render/renderer.h"
#include "tests/support/window_shot_child.h"

namespace {

using namespace OE;

constexpr int W = 320, H = 240;
constexpr ULong TicksPerSecond = 1024;
constexpr ULong Step = 64;            // 1/16 s: the fade's progress stays exact
constexpr float FadeTime = 1.0f;
constexpr float Target = 0.375f;      // six steps into the fade
constexpr int MaxFrames = 300;

const Color From(200, 40, 40, 255), To(40, 80, 220, 255);

const char* PakPath = nullptr;
const char* OutPath = nullptr;
int Result = 1;  // the exit code; set when the loop ends on purpose
int Frames = 0;

ULong Now = 0;
const TimeSource TestTime = {
    [](ULong& f) {
      f = TicksPerSecond;
      return Bool(true);
    },
    [] { return Now; },
    [] { return UInt(Now * 1000 / TicksPerSecond); },
    [](Int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); },
};

// What the server shows of the window, and whether it equals the capture before.
std::vector<uint32_t> Shot(size_t(W) * H), LastShot;
int SameShots = 0;
bool Capture() {
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  UINT w = 0, h = 0;
  size_t n = D3D9GlCaptureWindow(D3D9GlWindow(D3DDevice), Shot.data(), Shot.size(), &w, &h);
  if (!n || w != UINT(W) || h != UINT(H)) {
    LastShot.clear();
    SameShots = 0;
    return false;
  }
  SameShots = Shot == LastShot ? SameShots + 1 : 0;
  LastShot = Shot;
  return true;
}

Bool End(int code) {
  Result = code;
  TheApp.close();
  return true;
}

State Second(
    [] {
      if (++Frames > MaxFrames) return End(6);
      if (TheRenderer.fadeProgress < Target) {
        Now += Step;  // the next frame's delta
        return Bool(true);
      }
      if (!TheRenderer.fadeActive || TheRenderer.fadeProgress != Target) return End(5);
      // Time stands still now: every frame is the same blend.
      if (!Capture() || SameShots < 3) return Bool(true);
      return End(TestSupport::WriteArgbPng(OutPath, Shot.data(), W, H) ? 0 : 7);
    },
    [] { D.clear(To); });

State First(
    [] {
      if (++Frames > MaxFrames) return End(4);
      // Once the window shows the first state's colour, switch with the fade.
      if (Capture() && SameShots >= 1 && (Shot[size_t(W) * H / 2] & 0xFFFFFF) == 0xC82828u) {
        SameShots = 0;
        LastShot.clear();
        Second.set(FadeTime);
      }
      return Bool(true);
    },
    [] { D.clear(From); });

void Before() {
  TheApp.flags |= APP_RUN_WHEN_INACTIVE;  // no window manager gives the window focus
  D.resW = W;
  D.resH = H;
  LoadedPaks.addOrExit(Str(PakPath));
}

Bool Start() {
  // The test's steps are exact: the clock passes them on unsmoothed.
  Clock.deltaSmoother.setMode(0);
  First.set(0);
  return true;
}

}  // namespace

const OE::GameHooks OE::TheGameHooks{Before, nullptr, Start};

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: oe_fade_shot_child ENGINE.pak OUT.png\n");
    return 2;
  }
  PakPath = argv[1];
  OutPath = argv[2];
  SetTimeSource(&TestTime);
  if (!TheApp.create(u"", nullptr)) Result = 3;
  else TheApp.loop();
  TheApp.del();
  if (Result) std::fprintf(stderr, "oe_fade_shot_child: failed with %d after %d frames\n", Result, Frames);
  return Result;
}
