#pragma once

#include "engine/math/vec.h"

namespace OE {

// A triangle with its unit normal.
struct Tri {
  Vec p[3];
  Vec n;

  Tri() = default;
  // The normal is *n when given, else computed from the points.
  Tri(const Vec& a, const Vec& b, const Vec& c, const Vec* n = nullptr);

  Tri& setNormal();
  float area() const;
  Bool valid() const;  // every vertex more than the tolerance from the line of the others
};

// Tri (a, b, c).valid () without making the triangle (and its normal).
Bool TriValid(const Vec& a, const Vec& b, const Vec& c);

// A quad p[0]..p[3] in order around it, split into (p[0], p[1], p[3]) and (p[1], p[2], p[3]).
struct Quad {
  Vec p[4];
  Vec n;

  Quad() = default;
  // The normal is *n when given, else the normal of p[0], p[1], p[3].
  Quad(const Vec& a, const Vec& b, const Vec& c, const Vec& d, const Vec* n = nullptr);

  float area() const;
  Bool valid() const;
  // Filled: the strip p[0], p[1], p[3], p[2]; else the outline p[0] .. p[3], p[0].
  void draw(Color c, Bool fill) const;
};

struct Tri2 {
  Vec2 p[3];

  Tri2() = default;
  constexpr Tri2(const Vec2& a, const Vec2& b, const Vec2& c) : p{a, b, c} {}

  Bool valid() const;
};

struct Quad2 {
  Vec2 p[4];

  Quad2() = default;
  constexpr Quad2(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d) : p{a, b, c, d} {}
};

// CrossN(b - a, c - a); zero for a degenerate triangle. GetNormalU is not normalised.
Vec GetNormal(const Vec& a, const Vec& b, const Vec& c);
Vec GetNormalU(const Vec& a, const Vec& b, const Vec& c);

// Barycentric weights of the point for the three points.
void TriBlend(Vec& w, const Vec& point, const Vec p[3]);

// Inside tests; the 2D triangle runs clockwise with x right and y up, points on the
// edges are inside. The 3D test is the infinite prism over the triangle.
Bool Inside(const Vec2& point, const Tri2& tri);
Bool Inside(const Vec& point, const Tri& tri);
// The triangle grown by the tolerance, its corners cut square to the outward direction.
Bool InsideEps(const Vec2& point, const Tri2& tri);

// Distance, 0 inside. The code names the nearest feature: 1..3 (4) a vertex, 5..7 (8) the
// edge that starts at that vertex, 9 inside.
float Dist(const Vec2& point, const Tri2& tri, Int* code = nullptr);
float Dist(const Vec2& point, const Quad2& quad, Int* code = nullptr);

}  // namespace OE
