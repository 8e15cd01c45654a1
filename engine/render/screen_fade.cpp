/*
 * Fades a kept copy of the back buffer out over new frames: fade takes the copy at once or leaves
 * it to fadeDraw, and fadeUpdate advances the progress by frame time.
 */
#include "engine/app/app_steps.h"
#include "engine/core/frame_clock.h"
#include "engine/render/renderer.h"

namespace OE {

void Renderer::fadeStop() {
  fadeActive = false;
  fadeCopyPending = false;
  fadeDuration = 0;
  fadeProgress = 0;
}

void Renderer::fade(float time, Bool copyNow) {
  if (!FadeImageExists()) return;
  // Negated so that NaN stops the fade too; fadeUpdate divides by this duration.
  if (!(time > 0)) {
    fadeStop();
    return;
  }
  if (copyNow) {
    DisplayLock();
    FadeCopyBackBuffer();
    DisplayUnlock();
    fadeProgress = 0;
    fadeActive = true;
    fadeCopyPending = false;
    fadeDuration = time;
  } else {
    fadeCopyPending = true;
    fadeDuration = time;
  }
}

void Renderer::fadeUpdate() {
  if (!fadeActive) return;
  fadeProgress += Clock.delta / fadeDuration;
  if (fadeProgress >= 1.0f) fadeStop();
}

void Renderer::fadeDraw() {
  if (fadeActive) FadeDrawImage(1 - fadeProgress);
  if (fadeCopyPending) {
    FadeCopyBackBuffer();
    fadeActive = true;
    fadeCopyPending = false;
    fadeProgress = 0;
  }
}

}  // namespace OE
