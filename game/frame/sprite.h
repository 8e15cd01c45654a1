#pragma once

// The game's 2D pictures: a part of an image drawn centred at a position, with alpha and
// brightness fades and eased scale changes; sprite lists; the cubic ease they use.

#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/graphics/image_cache.h"
#include "engine/math/color.h"
#include "engine/math/vec.h"

namespace SVGame {

// Runs value from start to start + change while elapsed grows to duration.
struct Tween {
  float value = 0, elapsed = 0, start = 0, change = 0, duration = 0;

  // dt is added to elapsed first; true while running. The end is tested on magnitudes, so a
  // tween whose end is nearer zero than its start ends on its first step.
  OE::Bool stepEaseOut(float dt);  // fast start, slow end
  OE::Bool stepEaseIn(float dt);   // slow start, fast end
};

class Sprite {
 public:
  float left = 0, top = 0, right = 0, bottom = 0;  // texture rectangle, 0..1
  OE::Int frames = 0;   // kept for the owners
  float speed = 0;      // kept for the owners
  float x = 0, y = 0;   // centre, screen units
  float spare[2] = {0, 0};  // kept and copied
  float scaleX = 1, scaleY = 1;
  OE::Color color{255, 255, 255, 255};  // its alpha is the fade, r, g, b the brightness
  OE::ImagePtr image;
  OE::Color target{0, 0, 0, 0};  // alpha: the alpha-fade target, blue: the brightness target
  float alpha = 0;        // 0..255
  float alphaSpeed = 0;   // per second
  OE::Bool alphaDone = true;
  OE::Bool fadingIn = false, fadingOut = false;
  OE::Bool fullScreen = false;
  OE::Bool darkening = false, brightening = false;
  OE::Bool brightnessDone = true;
  float brightnessSpeed = 0;  // per second
  float brightness = 0;       // 0..255
  float brightnessCopy[2] = {0, 0};
  Tween grow, shrink;  // percent
  OE::Bool growing = false, shrinking = false;
  OE::Bool scaleDone = true;
  float scaleDuration = 0;  // ms
  float scaleFrom = 0, scaleTo = 0;

  virtual ~Sprite() = default;

  // Nothing without an image or at scale 0 in both axes.
  void draw() const;
  // One frame of the fades and scale tweens (FrameDelta, FrameMs).
  void update();
  // Alpha fades at speed units per second to `to`; from below 0: from the current alpha.
  void fadeIn(float speed, float from, float to);
  void fadeOut(float speed, float from, float to);
  // Uniform scale changes over durationMs; from below 0: from the current scale.
  void scaleEaseOut(float from, float to, float durationMs);
  void scaleEaseIn(float from, float to, float durationMs);

  // Size and corners in screen units; 0 without an image.
  float screenWidth() const;
  float screenHeight() const;
  // The same at scale 1, whatever the scale now.
  float fullWidth() const;
  float fullHeight() const;
  OE::Vec2 screenTopLeft() const;
  OE::Vec2 screenBottomRight() const;

 private:
  double widthAtOne() const;
  double heightAtOne() const;
  void startFade(float speed, float from, float to, OE::Bool in);
  void startScale(float from, float to, float durationMs, OE::Bool up);
};

// Appends a sprite for every "Sprite" block of the file; false only when it does not open.
OE::Bool LoadSpriteList(const OE::Str& file, OE::_Memc<Sprite>& list);

}  // namespace SVGame
