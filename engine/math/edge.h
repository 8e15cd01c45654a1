#pragma once

#include "engine/math/plane.h"

namespace OE {

// A segment from p[0] to p[1].
struct Edge {
  Vec p[2];

  Edge() = default;
  constexpr Edge(const Vec& a, const Vec& b) : p{a, b} {}

  Edge& operator*=(const Matrix& m);  // both points as points
  // Both points into the matrix's local space; unless normalized, each coordinate is
  // divided by the squared length of its axis.
  Edge& div(const Matrix& m, Bool normalized);
  Vec dir() const;  // normalised p[1] - p[0]
  void draw(Color c) const;
};

struct Edge2 {
  Vec2 p[2];

  Edge2() = default;
  constexpr Edge2(const Vec2& a, const Vec2& b) : p{a, b} {}
  void draw(Color c) const;
};

Edge operator-(const Edge& e, const Vec& v);

// Point to segment a-b. The code names the nearest feature: 1 a, 2 b, 5 between.
float DistPointEdge(const Vec& point, const Vec& a, const Vec& b, Int* code = nullptr);
float DistPointEdge2(const Vec2& point, const Vec2& a, const Vec2& b, Int* code = nullptr);
void NearestPointOnEdge2(Vec2& out, const Vec2& point, const Vec2& a, const Vec2& b);
float Dist(const Vec& point, const Edge& edge, Int* code = nullptr);
float Dist(const Edge& a, const Edge& b);
// The smaller of the two ends' signed distances.
float Dist(const Edge& edge, const Plane& plane);
// Whether the segment crosses or touches the plane; hit (when given) gets the point.
Bool Intersect(const Edge& edge, const Plane& plane, Vec* hit);

// The closest points of two infinite lines through p0 and p1 along the unit d0 and d1;
// false for parallel lines (out unchanged).
Bool NearestPointsOnLines(const Vec& p0, const Vec& d0, const Vec& p1, const Vec& d1, Edge& out);

}  // namespace OE
