/*
 * Loads 2D sprites from text lists, works out their size on the screen, draws them and animates
 * their alpha, brightness and scale. The start methods only record targets and flags; update()
 * must then run once per frame to move the values into color and scaleX/scaleY, which draw()
 * reads. Alpha, brightness and scale run independently, and each raises its own done flag when it
 * reaches its target.
 */
#include "game/frame/sprite.h"

#include "engine/app/display.h"
#include "engine/core/text_file.h"
#include "game/frame/frame_time.h"

namespace SVGame {

using namespace OE;

namespace {

// Snaps value to the exact end once it is reached or passed, so a long frame cannot leave the
// tween beyond its target.
Bool EndTest(Tween& t) {
  const float end = t.start + t.change;
  if ((t.value < 0 ? -t.value : t.value) >= (end < 0 ? -end : end)) {
    t.value = end;
    return false;
  }
  return true;
}

// Elapsed over duration; a tween without duration is at its end.
float Progress(const Tween& t) { return t.duration > 0 ? t.elapsed / t.duration : 1.0f; }

// Going through Int drops the fraction and keeps the low byte: 254.9 gives 254, but 300 would give
// 44. Values must therefore be within 0..255 beforehand.
Byte Truncated(float v) { return Byte(Int(v)); }

}  // namespace

// Halfway from 50 to 100, u is -0.5 and value is (1 - 0.125) * 50 + 50 = 93.75.
Bool Tween::stepEaseOut(float dt) {
  elapsed += dt;
  const float u = Progress(*this) - 1;
  value = (u * u * u + 1) * change + start;
  return EndTest(*this);
}

// Halfway from 50 to 100, value is 0.125 * 50 + 50 = 56.25.
Bool Tween::stepEaseIn(float dt) {
  elapsed += dt;
  const float t = Progress(*this);
  value = t * t * t * change + start;
  return EndTest(*this);
}

// Width and height on the screen at scale 1; a full-screen sprite's height ignores its scale.
double Sprite::widthAtOne() const {
  if (!image || !D.resW) return 0;
  const float tw = (right - left) * float(image->w);
  return ScreenScale() * (tw / float(D.resW) * D.w) * 2;
}

double Sprite::heightAtOne() const {
  if (!image || !D.resH) return 0;
  const float th = (bottom - top) * float(image->h);
  if (fullScreen) return th ? float(D.resH) / th : 0;
  return ScreenScale() * (th / float(D.resH)) * 2;
}

float Sprite::screenWidth() const { return float(widthAtOne() * scaleX); }

float Sprite::fullWidth() const { return float(widthAtOne()); }

float Sprite::fullHeight() const { return float(heightAtOne()); }

float Sprite::screenHeight() const { return float(fullScreen ? heightAtOne() : heightAtOne() * scaleY); }

// y grows upwards, so the top edge is the centre plus half the height.
Vec2 Sprite::screenTopLeft() const { return Vec2(x - screenWidth() / 2, y + screenHeight() / 2); }

Vec2 Sprite::screenBottomRight() const { return Vec2(x + screenWidth() / 2, y - screenHeight() / 2); }

void Sprite::draw() const {
  if (scaleX == 0 && scaleY == 0) return;
  if (!image) return;
  const Color none(0, 0, 0, 0);
  if (fullScreen) {
    // The picture covers the screen and keeps its aspect: what lies beyond the screen's
    // aspect is cut off evenly on both sides (never stretched).
    float tx0 = left, ty0 = top, tx1 = right, ty1 = bottom;
    const float pw = (right - left) * float(image->w), ph = (bottom - top) * float(image->h);
    // Any zero size would divide by zero below; the texture rectangle then stays uncut.
    if (pw > 0 && ph > 0 && D.w > 0 && D.h > 0) {
      const float picture = pw / ph, screen = D.w / D.h;
      if (picture > screen) {
        // A picture of aspect 2 on a screen of 1.6 keeps 1.6 / 2 = 0.8 of its width, so a tenth
        // goes from each side.
        const float cut = (tx1 - tx0) * (1 - screen / picture) / 2;
        tx0 += cut, tx1 -= cut;
      } else if (picture < screen) {
        const float cut = (ty1 - ty0) * (1 - picture / screen) / 2;
        ty0 += cut, ty1 -= cut;
      }
    }
    image->drawPart(color, none, -right * D.w, bottom * D.h, 2 * D.w, 2 * D.h, tx0, ty0, tx1, ty1);
    return;
  }
  const Vec2 at = screenTopLeft();
  image->drawPart(color, none, at.x, at.y, screenWidth(), screenHeight(), left, top, right, bottom);
}

void Sprite::update() {
  if (fadingIn) {
    alpha += alphaSpeed * FrameDelta;
    // A fade started with from below 0 leaves alpha as it was; if that lags behind the drawn
    // alpha, it catches up here. The target is applied afterwards and so has the last word.
    if (alpha < color.a) alpha = color.a;
    if (alpha > target.a) alpha = target.a;
    if (alpha >= target.a) {
      fadingIn = false;
      alphaDone = true;
    }
    color.a = Truncated(alpha);
  } else if (fadingOut) {
    alpha -= alphaSpeed * FrameDelta;
    if (alpha < target.a) alpha = target.a;
    if (alpha > color.a) alpha = color.a;
    if (alpha <= target.a) {
      fadingOut = false;
      alphaDone = true;
    }
    color.a = Truncated(alpha);
  }

  // Whole steps only: a fade slower than one unit per frame stands still.
  const Byte step = Truncated(brightnessSpeed * FrameDelta);
  if (brightening || darkening) {
    if (brightening) {
      brightness += step;
      // r, g and b are written as equal values below, so blue alone can stand for the current
      // brightness.
      if (brightness < color.b) brightness = color.b;
      if (brightness > target.b) brightness = target.b;
      if (brightness >= target.b) {
        brightening = false;
        brightnessDone = true;
      }
    } else {
      brightness -= step;
      if (brightness < target.b) brightness = target.b;
      if (brightness > color.b) brightness = color.b;
      if (brightness <= target.b) {
        darkening = false;
        brightnessDone = true;
      }
    }
    brightnessCopy[0] = brightnessCopy[1] = brightness;
    color.r = color.g = color.b = Truncated(brightness);
  }

  if (growing) {
    // Scale durations are in milliseconds, hence FrameMs here, while the fades above use
    // per-second speeds with FrameDelta.
    if (!grow.stepEaseOut(float(FrameMs))) {
      growing = false;
      scaleDone = true;
    }
    scaleX = scaleY = grow.value / 100;
  } else if (shrinking) {
    if (!shrink.stepEaseOut(float(FrameMs))) {
      shrinking = false;
      scaleDone = true;
    }
    // The shrink tween runs upwards and is mirrored here. From 1 to 0.5 it goes from 50 to 100,
    // giving 1.5 - 0.5 = 1 at the start and 1.5 - 1 = 0.5 at the end.
    scaleX = scaleY = scaleFrom + scaleTo - shrink.value / 100;
  }
}

void Sprite::startFade(float spd, float from, float to, Bool in) {
  alphaSpeed = spd;
  // Stays false until update() reaches the target; the cut scene's stepScene waits on it before
  // moving to its next step.
  alphaDone = false;
  target.a = Truncated(to);
  // Setting both flags lets a new fade replace one still running in the other direction.
  fadingIn = in;
  fadingOut = !in;
  if (from >= 0) {
    alpha = from;
    color.a = Truncated(from);
  }
}

void Sprite::fadeIn(float spd, float from, float to) { startFade(spd, from, to, true); }
void Sprite::fadeOut(float spd, float from, float to) { startFade(spd, from, to, false); }

void Sprite::startScale(float from, float to, float durationMs, Bool up) {
  growing = up;
  shrinking = !up;
  scaleDone = false;
  scaleDuration = durationMs;
  // Without a start value scaleY counts as the current scale, and scaleX is then set to match it.
  if (from >= 0)
    scaleY = from;
  else
    from = scaleY;
  scaleX = from;
  scaleFrom = from;
  // Tweens work in percent. The shrinking one swaps its ends so that its value rises, because
  // EndTest would stop a falling one on its first step.
  if (up)
    grow = Tween{0, 0, from * 100, (to - from) * 100, durationMs};
  else
    shrink = Tween{0, 0, to * 100, (from - to) * 100, durationMs};
  scaleTo = to;
}

void Sprite::scaleEaseOut(float from, float to, float durationMs) { startScale(from, to, durationMs, true); }
void Sprite::scaleEaseIn(float from, float to, float durationMs) { startScale(from, to, durationMs, false); }

// Sprites are added behind those already in the list, so a caller that reads a file again must
// clear the list first, as StateCutScene::start does.
Bool LoadSpriteList(const Str& file, _Memc<Sprite>& list) {
  TextFile f;
  if (!f.openRead(file)) return false;
  while (f.nextWord()) {
    if (!(f.text == "Sprite") || !f.enterLevel()) continue;
    Sprite& s = *list.addNew();
    while (f.nextWord()) {
      if (f.text == "Image") s.image.require(f.getToken());
      else if (f.text == "Tw") s.right = f.getReal();
      else if (f.text == "Th") s.bottom = f.getReal();
      else if (f.text == "Tx") s.left = f.getReal();
      else if (f.text == "Ty") s.top = f.getReal();
      else if (f.text == "Sx") s.scaleX = f.getReal();
      else if (f.text == "Sy") s.scaleY = f.getReal();
      else if (f.text == "Frames") s.frames = f.getInt();
      else if (f.text == "Speed") s.speed = f.getReal();
    }
  }
  return true;
}

}  // namespace SVGame
