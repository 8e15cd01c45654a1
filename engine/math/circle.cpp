/*
 * Measures the gap between a circle and a point, a rectangle or a second circle: the distance to
 * the centre less the radius, with overlaps giving 0.
 */
#include "engine/math/circle.h"

#include "engine/math/scalar.h"

namespace OE {

namespace {

float Clamped(float d) { return d > 0 ? d : 0; }

// Gives 0 between min and max, so a centre beside the rectangle counts along one axis.
float Outside(float v, float min, float max) { return v < min ? min - v : v > max ? v - max : 0; }

}  // namespace

float Dist(const Vec2& point, const Circle& circle) {
  return Clamped(Dist(point, circle.pos) - circle.r);
}

float Dist(const Rect& rect, const Circle& circle) {
  float x = Outside(circle.pos.x, rect.min.x, rect.max.x);
  float y = Outside(circle.pos.y, rect.min.y, rect.max.y);
  return Clamped(Sqrt(x * x + y * y) - circle.r);
}

float Dist(const Circle& a, const Circle& b) { return Clamped(Dist(a.pos, b.pos) - a.r - b.r); }

}  // namespace OE
