#pragma once

#include "engine/core/types.h"
#include "engine/math/vec.h"

namespace OE {

struct Tri2;
struct Edge2;
struct MeshBase;
struct Color;

// Axis-aligned rectangle with float corners; y grows upwards, so min is the
// bottom-left corner. An inverted rectangle (min above max) is a valid value.
struct Rect {
  Vec2 min, max;

  Rect() = default;
  constexpr Rect(const Vec2& min, const Vec2& max) : min(min), max(max) {}
  constexpr Rect(float minX, float minY, float maxX, float maxY) : min(minX, minY), max(maxX, maxY) {}
  explicit Rect(const Tri2& t);         // bounds of the three points
  explicit Rect(const MeshBase& mesh);  // x and y of the vertex bounds; zeros without vertices

  Rect& extend(float e);
  Rect& extend(float x, float y);
  Rect& operator&=(const Rect& r);  // intersection; inverted when they do not overlap
  Rect& include(const Rect& r);     // union
  Rect& include(const Vec2& p);
  Rect& includeX(float a, float b);
  Rect operator+(const Vec2& v) const;

  // Drawing in one batch each (shape_draw.cpp): filled or outlined, a band of width w along
  // the inside, and gradients (the multiplying colour stays as it was).
  void draw(Color c, Bool fill) const;
  void drawBorder(Color c, float w) const;
  void drawGradientH(Color left, Color right) const;
  void drawGradientV(Color top, Color bottom) const;
};

Rect operator&(const Rect& a, const Rect& b);

// Rectangle of integer cells; both edges belong to it.
struct RectI {
  VecI2 min, max;

  RectI() = default;
  constexpr RectI(const VecI2& min, const VecI2& max) : min(min), max(max) {}
  constexpr RectI(Int minX, Int minY, Int maxX, Int maxY) : min(minX, minY), max(maxX, maxY) {}

  RectI& extend(Int e);
  RectI& extend(Int x, Int y);
  RectI& operator&=(const RectI& r);
  RectI& include(const VecI2& p);
  RectI& includeX(Int a, Int b);
  RectI& includeY(Int a, Int b);
};

// Inclusive tests; a NaN coordinate makes them false. Touching rectangles overlap.
Bool Inside(const Vec2& p, const Rect& r);
Bool Inside(const VecI2& p, const RectI& r);
Bool Overlap(const Rect& a, const Rect& b);
Bool Overlap(const RectI& a, const RectI& b);
Bool Overlap(const Edge2& e, const Rect& r);  // the segment touches or crosses the rectangle
// Distances: 0 inside, on the edges, and for overlapping or touching rectangles.
float Dist(const Vec2& p, const Rect& r);
float Dist(const Rect& a, const Rect& b);

// A grid of equal cells over a rectangle, for bucketing points by x and y.
struct RectGrid {
  Int cellsX, cellsY;  // at least 1 each
  float cellW, cellH;
  Rect rect;

  void set(const Rect& r, const VecI2& cells);
  void set(const Rect& r, Int n);  // about n near-square cells, at most 255 along an axis
  VecI2 cellAt(const Vec2& p) const;  // clamped to the grid
};

}  // namespace OE
