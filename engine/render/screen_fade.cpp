#include "engine/app/app_steps.h"
#include "engine/core/frame_clock.h"
#include "engine/render/renderer.h"

namespace OE {

namespace {

void FadeStop(Renderer& r) {
  r.fadeActive = false;
  r.fadeCopyPending = false;
  r.fadeDuration = 0;
  r.fadeProgress = 0;
}

}  // namespace

void Renderer::fade(float time, Bool copyNow) {
  if (!FadeImageExists()) return;
  if (!(time > 0)) {
    FadeStop(*this);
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
  if (fadeProgress >= 1.0f) FadeStop(*this);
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
