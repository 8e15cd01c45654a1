#pragma once

// What the current state's frames cost the device: draws and primitives (the park draws
// triangle lists only, so these are its triangles) per frame, as the device counts them, and
// the real time per frame. The frames are the state's own draw and flip, one after another
// without an update between them, so that each is the same picture. The empty frame is the
// renderer's alone with the same display settings, camera, sun, sky and sea but nothing drawn
// into it and nothing over it.

#include <chrono>

#include "engine/app/display.h"
#include "engine/app/state.h"
#include "engine/render/renderer.h"
#include "platform/d3d9/d3d9.h"

namespace TestSupport {

struct FrameCount {
  double draws = 0, triangles = 0, ms = 0;
};

namespace FrameCountDetail {

inline void NothingToRender() {}
inline OE::Bool NoUpdate() { return true; }
inline void EmptyDraw() { OE::TheRenderer(NothingToRender); }

}  // namespace FrameCountDetail

// The best (shortest) of `runs` runs of `frames` frames of the current state, after one frame
// that is not counted.
inline FrameCount CountFrames(int frames, int runs = 1) {
  OE::StateDraw();
  FrameCount best;
  for (int run = 0; run < runs; run++) {
    D3D9GlResetStats(OE::D3DDevice);
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; f++) OE::StateDraw();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
    if (run == 0 || ms < best.ms) {
      const D3D9GlStats* stats = D3D9GlGetStats(OE::D3DDevice);
      best.ms = ms;
      best.draws = double(stats->draws) / frames;
      best.triangles = double(stats->primitives) / frames;
    }
  }
  return best;
}

// The same count for the empty frame; the current state is back afterwards.
inline FrameCount CountEmptyFrames(int frames, int runs = 1) {
  static OE::State empty(FrameCountDetail::NoUpdate, FrameCountDetail::EmptyDraw);
  OE::State* current = OE::CurrentState;
  OE::CurrentState = &empty;
  const FrameCount count = CountFrames(frames, runs);
  OE::CurrentState = current;
  return count;
}

}  // namespace TestSupport
