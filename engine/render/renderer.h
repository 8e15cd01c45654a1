#pragma once

#include "engine/core/types.h"

namespace OE {

// Stand-in: the frame renderer of the scene-rendering subsystem. Only the screen fade's
// fields and operations exist so far; the fade image and the back-buffer image are reached
// through the fade steps of engine/app/app_steps.h.
struct Renderer {
  // Screen fade.
  Bool fadeActive = false;
  Bool fadeCopyPending = false;  // the frame drawn next is copied into the fade image
  float fadeDuration = 0;        // seconds
  float fadeProgress = 0;        // 0 to 1

  // Starts (time above 0) or stops the fade; copyNow takes the back buffer at once, else
  // the frame drawn next.
  void fade(float time, Bool copyNow);
  // Advances the fade by the frame delta (once per frame, before the state update).
  void fadeUpdate();
  // Draws the fade over the frame and takes a pending copy (inside the state draw).
  void fadeDraw();
};

extern constinit Renderer TheRenderer;

}  // namespace OE
