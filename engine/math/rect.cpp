/*
 * Axis-aligned rectangle arithmetic in float and integer form: growing, intersecting and uniting
 * in place, tests against points, segments and other rectangles, gap distances, and a cell grid
 * laid over a rectangle. The modifying methods return the object itself, so calls can be chained.
 * The overlap and distance code compares the two axes separately and then combines them. RectGrid
 * needs a set call before cellAt, because cellAt divides by the cell sizes stored there.
 */
#include "engine/math/rect.h"

#include <cmath>

#include "engine/math/box.h"
#include "engine/mesh/mesh_base.h"
#include "engine/math/scalar.h"
#include "engine/math/triangle.h"

namespace OE {

namespace {

float Width(const Rect& r) { return r.max.x - r.min.x; }
float Height(const Rect& r) { return r.max.y - r.min.y; }

}  // namespace

// Rect

Rect::Rect(const Tri2& t) { MinMax(t.p, 3, min, max); }

Rect::Rect(const MeshBase& mesh) {
  Box b;
  if (mesh.getBox(b)) {
    min = Vec2(b.min.x, b.min.y);
    max = Vec2(b.max.x, b.max.y);
  } else {
    min = max = Vec2(0, 0);
  }
}

// A negative e shrinks the rectangle and may invert it: a width of 4 with e = -3 ends up as -2.
Rect& Rect::extend(float e) {
  min.x -= e;
  min.y -= e;
  max.x += e;
  max.y += e;
  return *this;
}

Rect& Rect::extend(float x, float y) {
  min.x -= x;
  max.x += x;
  min.y -= y;
  max.y += y;
  return *this;
}

// Keeps the larger min and the smaller max. Spans 0..2 and 5..7 become min 5, max 2.
Rect& Rect::operator&=(const Rect& r) {
  if (r.min.x > min.x) min.x = r.min.x;
  if (r.min.y > min.y) min.y = r.min.y;
  if (r.max.x < max.x) max.x = r.max.x;
  if (r.max.y < max.y) max.y = r.max.y;
  return *this;
}

Rect operator&(const Rect& a, const Rect& b) {
  Rect r = a;
  return r &= b;
}

Rect& Rect::include(const Rect& r) {
  if (r.min.x < min.x) min.x = r.min.x;
  if (r.min.y < min.y) min.y = r.min.y;
  if (r.max.x > max.x) max.x = r.max.x;
  if (r.max.y > max.y) max.y = r.max.y;
  return *this;
}

// The else relies on min <= max, when a point can lie beyond only one bound per axis. Don't start
// from an inverted rectangle: the first point would move just one of the two bounds.
Rect& Rect::include(const Vec2& p) {
  if (p.x < min.x)
    min.x = p.x;
  else if (p.x > max.x)
    max.x = p.x;
  if (p.y < min.y)
    min.y = p.y;
  else if (p.y > max.y)
    max.y = p.y;
  return *this;
}

// Expects a <= b, since a is compared only with min and b only with max.
Rect& Rect::includeX(float a, float b) {
  if (a < min.x) min.x = a;
  if (b > max.x) max.x = b;
  return *this;
}

Rect Rect::operator+(const Vec2& v) const { return Rect(min + v, max + v); }

// RectI

RectI& RectI::extend(Int e) { return extend(e, e); }

RectI& RectI::extend(Int x, Int y) {
  min.x -= x;
  max.x += x;
  min.y -= y;
  max.y += y;
  return *this;
}

RectI& RectI::operator&=(const RectI& r) {
  if (r.min.x > min.x) min.x = r.min.x;
  if (r.min.y > min.y) min.y = r.min.y;
  if (r.max.x < max.x) max.x = r.max.x;
  if (r.max.y < max.y) max.y = r.max.y;
  return *this;
}

RectI& RectI::include(const VecI2& p) {
  if (p.x < min.x)
    min.x = p.x;
  else if (p.x > max.x)
    max.x = p.x;
  if (p.y < min.y)
    min.y = p.y;
  else if (p.y > max.y)
    max.y = p.y;
  return *this;
}

RectI& RectI::includeX(Int a, Int b) {
  if (a < min.x) min.x = a;
  if (b > max.x) max.x = b;
  return *this;
}

RectI& RectI::includeY(Int a, Int b) {
  if (a < min.y) min.y = a;
  if (b > max.y) max.y = b;
  return *this;
}

// Tests and distances

Bool Inside(const Vec2& p, const Rect& r) {
  return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
}

Bool Inside(const VecI2& p, const RectI& r) {
  return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
}

Bool Overlap(const Rect& a, const Rect& b) {
  return b.max.x >= a.min.x && a.max.x >= b.min.x && b.max.y >= a.min.y && a.max.y >= b.min.y;
}

Bool Overlap(const RectI& a, const RectI& b) {
  return b.max.x >= a.min.x && a.max.x >= b.min.x && b.max.y >= a.min.y && a.max.y >= b.min.y;
}

// Beside a corner the nearest point is that corner; beside a side only one axis counts. For the
// rectangle (0,0)..(2,2), the point (5,6) is 5 away from (2,2), while (5,1) is 3 away.
float Dist(const Vec2& p, const Rect& r) {
  if (p.x > r.max.x) {
    if (r.min.y > p.y) return Dist(p, Vec2(r.max.x, r.min.y));
    if (p.y > r.max.y) return Dist(p, r.max);
    return p.x - r.max.x;
  }
  if (p.x < r.min.x) {
    if (p.y > r.max.y) return Dist(p, Vec2(r.min.x, r.max.y));
    if (r.min.y > p.y) return Dist(p, r.min);
    return r.min.x - p.x;
  }
  if (p.y > r.max.y) return p.y - r.max.y;
  if (r.min.y > p.y) return r.min.y - p.y;
  return 0;
}

float Dist(const Rect& a, const Rect& b) {
  // The gap on an axis is the distance between centres less half the summed sizes. Spans 0..2 and
  // 5..9 give 6 - 3 = 3.
  float dy = std::fabs((a.min.y + a.max.y) * 0.5f - (b.min.y + b.max.y) * 0.5f) - (Height(a) + Height(b)) * 0.5f;
  float dx = std::fabs((a.min.x + a.max.x) * 0.5f - (b.min.x + b.max.x) * 0.5f) - (Width(a) + Width(b)) * 0.5f;
  // A negative gap means the spans overlap on this axis. Squaring it unclamped would add a false
  // distance.
  if (dy < 0) dy = 0;
  if (dx < 0) dx = 0;
  return Sqrt(dx * dx + dy * dy);
}

Bool Overlap(const Edge2& e, const Rect& r) {
  const Vec2 &p0 = e.p[0], &p1 = e.p[1];
  if (Inside(p0, r) || Inside(p1, r)) return true;
  // Each side in turn: x = min.x, x = max.x, y = min.y, y = max.y.
  for (Int s = 0; s < 4; s++) {
    Bool vertical = s < 2;
    float side = s == 0 ? r.min.x : s == 1 ? r.max.x : s == 2 ? r.min.y : r.max.y;
    float d0 = (vertical ? p0.x : p0.y) - side, d1 = (vertical ? p1.x : p1.y) - side;
    // Equal signs mean no crossing, and skipping them also keeps d0 - d1 away from zero below. A
    // segment lying along this side is still caught by the perpendicular sides or by the endpoint
    // test.
    if (Sign(d0) == Sign(d1)) continue;
    float a0 = vertical ? p0.y : p0.x, a1 = vertical ? p1.y : p1.x;
    // d0 / (d0 - d1) is the fraction of the way from p0 to the crossing: -1 and 3 give 1/4.
    float c = a0 + (a1 - a0) / (d0 - d1) * d0;
    float lo = vertical ? r.min.y : r.min.x, hi = vertical ? r.max.y : r.max.x;
    if (c >= lo && c <= hi) return true;
  }
  return false;
}

// RectGrid

void RectGrid::set(const Rect& r, const VecI2& cells) {
  rect = r;
  // Zero or negative counts become 1, so the divisions below have a positive divisor.
  cellsX = cells.x < 2 ? 1 : cells.x;
  cellsY = cells.y < 2 ? 1 : cells.y;
  cellW = Width(r) / cellsX;
  cellH = Height(r) / cellsY;
}

void RectGrid::set(const Rect& r, Int n) {
  float w = Width(r), h = Height(r);
  float big = w > h ? w : h, small = w > h ? h : w;
  VecI2 cells;
  // k is cells per unit length, chosen so that (k * w) * (k * h) = n: 40 by 10 with n = 100 gives
  // k = 0.5 and 20 by 5 cells. Long strips are cut along one axis only, which also keeps a
  // zero-area rectangle away from the division by w * h.
  if (big < 25 * small) {
    float k = Sqrt(float(n) / (w * h));
    cells = VecI2(Round(k * w), Round(k * h));
  } else if (w > h) {
    cells = VecI2(n, 1);
  } else {
    cells = VecI2(1, n);
  }
  set(r, VecI2(Min(cells.x, 255), Min(cells.y, 255)));
}

VecI2 RectGrid::cellAt(const Vec2& p) const {
  // A point on the max edge yields cellsX or cellsY, which the clamp moves into the last cell.
  // With a zero-width rectangle the quotient is NaN or infinite, TruncToInt returns the most
  // negative Int, and the cell becomes 0.
  Int x = TruncToInt((p.x - rect.min.x) / cellW), y = TruncToInt((p.y - rect.min.y) / cellH);
  x = x < 0 ? 0 : x >= cellsX ? cellsX - 1 : x;
  y = y < 0 ? 0 : y >= cellsY ? cellsY - 1 : y;
  return VecI2(x, y);
}

}  // namespace OE
