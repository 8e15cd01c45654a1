/*
 * Measures and tests triangles and quads: normals, areas, validity, blend weights, containment and
 * distance. The 2D tests walk the edges in order and read the side from the sign of a dot product,
 * so they depend on the direction in which the points run. The 3D test reads it from the stored
 * normal instead, which therefore has to agree with the points. Shapes without area get a zero
 * normal, and the valid tests reject them.
 */
#include "engine/math/triangle.h"

#include <cmath>

#include "engine/math/box.h"
#include "engine/math/edge.h"
#include "engine/math/plane.h"
#include "engine/math/scalar.h"

namespace OE {

namespace {

Vec Normalized(Vec v) {
  v.normalize();
  return v;
}

// Distance to a polygon whose edges run p[0]-p[1], ..., p[n-1]-p[0].
float DistPolygon(const Vec2& point, const Vec2* p, Int n, Int* code) {
  // The code stays 9 and the distance 0 unless some edge has the point on its outer side. The
  // polygon must be convex and clockwise with y up.
  Int c = 9;
  float d = 0;
  Bool outside = false;
  for (Int i = 0; i < n; i++) {
    const Vec2& a = p[i];
    const Vec2& b = p[i + 1 == n ? 0 : i + 1];
    if (Dot(point - a, Perp(a - b)) > 0) {
      Int e;
      float de = DistPointEdge2(point, a, b, &e);
      if (!outside || de < d) {
        outside = true;
        d = de;
        // Turns the edge's own answer into the polygon's numbering: its start, its end, or the
        // edge itself. The end wraps, so for edge 2 of a triangle it is vertex 3 % 3 + 1 = 1. Two
        // edges that meet at a corner thus name it alike.
        c = e == 1 ? i + 1 : e == 2 ? (i + 1) % n + 1 : 5 + i;
      }
    }
  }
  if (code) *code = c;
  return d;
}

}  // namespace

Vec GetNormalU(const Vec& a, const Vec& b, const Vec& c) { return Cross(a - c, b - a); }

Vec GetNormal(const Vec& a, const Vec& b, const Vec& c) { return Normalized(GetNormalU(a, b, c)); }

// A given normal is stored as it is, without being normalised.
Tri::Tri(const Vec& a, const Vec& b, const Vec& c, const Vec* normal) : p{a, b, c} {
  if (normal)
    n = *normal;
  else
    setNormal();
}

// Has to be called again after the points change, since n is not updated by itself.
Tri& Tri::setNormal() {
  n = GetNormal(p[0], p[1], p[2]);
  return *this;
}

float Tri::area() const { return Cross(p[0] - p[2], p[1] - p[0]).length() * 0.5f; }

namespace {

// DistPointLine (point, q, Normalized (dir)), the same operations written out here so that
// the test of many triangles makes no calls.
inline float DistToLine(const Vec& point, const Vec& q, Vec dir) {
  float s = dir.x * dir.x + dir.y * dir.y + dir.z * dir.z;
  // A zero direction is left alone. d is then 0 and the result is the plain distance from point to
  // q, so coinciding points still fail TriValid.
  if (s != 0) {
    float l = std::sqrt(s), inv = 1 / l;
    dir *= inv;
  }
  Vec pq = point - q;
  float d = pq.z * dir.z + pq.y * dir.y + pq.x * dir.x;
  // Takes away the part of the point along the line, leaving the perpendicular part measured from
  // q. For point (3, 4, 0), q at the origin and dir (2, 0, 0), d is 3, f is (0, 4, 0) and the
  // result 4.
  Vec f = point - dir * d;
  float dx = f.x - q.x, dy = f.y - q.y, dz = f.z - q.z;
  float t = dx * dx + dy * dy + dz * dz;
  return t > 0 ? std::sqrt(t) : 0;
}

}  // namespace

Bool TriValid(const Vec& a, const Vec& b, const Vec& c) {
  return DistToLine(a, b, c - b) > EPS && DistToLine(b, c, a - c) > EPS && DistToLine(c, a, b - a) > EPS;
}

Bool Tri::valid() const { return TriValid(p[0], p[1], p[2]); }

Quad::Quad(const Vec& a, const Vec& b, const Vec& c, const Vec& d, const Vec* normal)
    : p{a, b, c, d} {
  n = normal ? *normal : GetNormal(p[0], p[1], p[3]);
}

float Quad::area() const {
  return (Cross(p[2] - p[1], p[3] - p[1]).length() + Cross(p[1] - p[0], p[3] - p[0]).length()) *
         0.5f;
}

// Checks each vertex against the diagonal through its two neighbours. It does not test whether the
// four points lie in one plane.
Bool Quad::valid() const {
  return DistPointLine(p[0], p[1], Normalized(p[3] - p[1])) > EPS &&
         DistPointLine(p[1], p[2], Normalized(p[0] - p[2])) > EPS &&
         DistPointLine(p[2], p[3], Normalized(p[1] - p[3])) > EPS &&
         DistPointLine(p[3], p[0], Normalized(p[2] - p[0])) > EPS;
}

Bool Tri2::valid() const {
  return DistPointLine2(p[0], p[1], Normalize(p[2] - p[1])) > EPS &&
         DistPointLine2(p[1], p[2], Normalize(p[0] - p[2])) > EPS &&
         DistPointLine2(p[2], p[0], Normalize(p[1] - p[0])) > EPS;
}

// Solves w0 * (p0 - p2) + w1 * (p1 - p2) = point - p2 in two coordinates. For (0,0,0), (4,0,0),
// (0,4,0) and the point (1,1,0) the weights are 0.5, 0.25, 0.25. Outside the triangle some are
// negative.
void TriBlend(Vec& w, const Vec& point, const Vec p[3]) {
  Box b;
  b.from(p, 3);
  Vec s = b.size();
  // Solve in the plane of the two largest extents.
  Int iu = 1, iv = 2;
  if (s.x > s.z && s.y > s.z)
    iu = 0, iv = 1;
  else if (s.x > s.y && s.z > s.y)
    iu = 0, iv = 2;
  auto u = [iu](const Vec& q) { return iu == 0 ? q.x : q.y; };
  auto v = [iv](const Vec& q) { return iv == 1 ? q.y : q.z; };
  Vec a = p[0] - p[2], c = p[1] - p[2], d = point - p[2];
  float w0, w1;
  // Without a single solution the whole weight goes to p[2], so the weights still add up to 1.
  if (Solve2(u(a), v(a), u(c), v(c), u(d), v(d), w0, w1) != 1) w0 = w1 = 0;
  w = Vec(w0, w1, 1 - w0 - w1);
}

Bool Inside(const Vec2& point, const Tri2& t) {
  for (Int i = 0; i < 3; i++) {
    const Vec2& a = t.p[i];
    const Vec2& b = t.p[i == 2 ? 0 : i + 1];
    if (Dot(point - a, Perp(a - b)) > 0) return false;
  }
  return true;
}

Bool Inside(const Vec& point, const Tri& t) {
  for (Int i = 0; i < 3; i++) {
    const Vec& a = t.p[i];
    const Vec& b = t.p[i == 2 ? 0 : i + 1];
    // The cross product points out of the edge within the plane, provided n follows the order of
    // the points; a reversed n turns the test round.
    if (Dot(point - a, Cross(t.n, a - b)) > 0) return false;
  }
  return true;
}

Bool InsideEps(const Vec2& point, const Tri2& t) {
  Vec2 d01 = Normalize(t.p[0] - t.p[1]), d12 = Normalize(t.p[1] - t.p[2]),
       d20 = Normalize(t.p[2] - t.p[0]);
  if (Dot(point - t.p[0], Perp(d01)) > EPS || Dot(point - t.p[1], Perp(d12)) > EPS ||
      Dot(point - t.p[2], Perp(d20)) > EPS)
    return false;
  // Near a sharp corner the moved edges meet far beyond the vertex, about 11.5 tolerances away for
  // a corner of 10 degrees. The difference of the two edge directions points straight out of the
  // corner, and this limits the reach along it to one tolerance.
  if (Dot(point - t.p[0], Normalize(d01 - d20)) > EPS ||
      Dot(point - t.p[1], Normalize(d12 - d01)) > EPS ||
      Dot(point - t.p[2], Normalize(d20 - d12)) > EPS)
    return false;
  return true;
}

float Dist(const Vec2& point, const Tri2& tri, Int* code) { return DistPolygon(point, tri.p, 3, code); }

float Dist(const Vec2& point, const Quad2& quad, Int* code) {
  return DistPolygon(point, quad.p, 4, code);
}

}  // namespace OE
