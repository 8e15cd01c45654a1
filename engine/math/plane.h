#pragma once

#include "engine/math/vec.h"

namespace OE {

// The plane through pos; normal is expected to be of unit length. Distances are
// positive on the side the normal points to.
struct Plane {
  Vec pos, normal;

  Plane() = default;
  constexpr Plane(const Vec& pos, const Vec& normal) : pos(pos), normal(normal) {}
  // A square of half-size size in the plane, filled or as a grid of lines.
  void draw(Color c, float size, Bool fill, Int resolution = -1) const;
};

// Signed distances, each product and the sum in double.
double DistPointPlane(const Vec& point, const Vec& pos, const Vec& normal);
double DistPointPlane2(const Vec2& point, const Vec2& pos, const Vec2& normal);
double Dist(const Vec& point, const Plane& plane);

// Projections onto a plane: through the origin, through pos, and along dir (dir must
// not be parallel to the plane).
Vec PointOnPlane(const Vec& v, const Vec& normal);
Vec PointOnPlane(const Vec& point, const Vec& pos, const Vec& normal);
Vec PointOnPlaneAlong(const Vec& point, const Vec& pos, const Vec& normal, const Vec& dir);

// Distance from a point to the infinite line through q along the unit dir.
float DistPointLine(const Vec& point, const Vec& q, const Vec& dir);
float DistPointLine2(const Vec2& point, const Vec2& q, const Vec2& dir);

// Where a segment whose ends have the signed distances da and db crosses the plane.
Vec CutPoint(const Vec& a, const Vec& b, float da, float db);
float CutLerp(float a, float b, float da, float db);

}  // namespace OE
