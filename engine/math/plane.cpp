/*
 * Measures signed distances to planes and lines, projects points onto them and finds where
 * segments cross. Vectors are used as given and not normalised, so the distances and perpendicular
 * projections hold only for unit length; PointOnPlaneAlong divides the lengths out.
 */
#include "engine/math/plane.h"

#include "engine/math/scalar.h"

namespace OE {

double DistPointPlane(const Vec& point, const Vec& pos, const Vec& normal) {
  return (double(point.x) - pos.x) * normal.x + (double(point.y) - pos.y) * normal.y +
         (double(point.z) - pos.z) * normal.z;
}

double DistPointPlane2(const Vec2& point, const Vec2& pos, const Vec2& normal) {
  return (double(point.x) - pos.x) * normal.x + (double(point.y) - pos.y) * normal.y;
}

double Dist(const Vec& point, const Plane& plane) {
  return DistPointPlane(point, plane.pos, plane.normal);
}

Vec PointOnPlane(const Vec& v, const Vec& normal) { return v - normal * Dot(v, normal); }

Vec PointOnPlane(const Vec& point, const Vec& pos, const Vec& normal) {
  return point - normal * Dot(point - pos, normal);
}

Vec PointOnPlaneAlong(const Vec& point, const Vec& pos, const Vec& normal, const Vec& dir) {
  float t = -Dot(point - pos, normal) / Dot(dir, normal);
  return point + dir * t;
}

float DistPointLine(const Vec& point, const Vec& q, const Vec& dir) {
  float d = Dot(point - q, dir);
  return Dist(point - dir * d, q);
}

float DistPointLine2(const Vec2& point, const Vec2& q, const Vec2& dir) {
  float d = Dot(point - q, Perp(dir));
  return d < 0 ? -d : d;
}

// The distances must differ, since da - db is the divisor. With da = 1 and db = -3 the cut lies 1
// / 4 of the way from a to b.
Vec CutPoint(const Vec& a, const Vec& b, float da, float db) {
  return a + (b - a) * (da / (da - db));
}

float CutLerp(float a, float b, float da, float db) { return a + (b - a) / (da - db) * da; }

}  // namespace OE
