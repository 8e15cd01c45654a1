/*
 * A 2D circle, with declarations of its drawing and of its distances to points, rectangles and
 * circles.
 */
#pragma once

#include "engine/math/rect.h"

namespace OE {

struct Circle {
  float r;
  Vec2 pos;

  Circle() = default;
  constexpr Circle(float r, const Vec2& pos) : r(r), pos(pos) {}
  void draw(Color c, Bool fill, Int segments = -1) const;  // 2D
};

// Distances clamped at 0.
float Dist(const Vec2& point, const Circle& circle);
float Dist(const Rect& rect, const Circle& circle);
float Dist(const Circle& a, const Circle& b);

}  // namespace OE
