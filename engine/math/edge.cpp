/*
 * Transforms segments and measures them against points, planes and one another. The point
 * functions first decide whether an end or the inside of the segment is nearest. The distance
 * between two segments tries the closest points of their infinite lines first and falls back on
 * the distances from ends to segments.
 */
#include "engine/math/edge.h"

#include "engine/math/matrix.h"
#include "engine/math/scalar.h"

namespace OE {

namespace {

Vec Normalized(Vec v) {
  v.normalize();
  return v;
}

}  // namespace

Edge& Edge::operator*=(const Matrix& m) {
  p[0] *= m;
  p[1] *= m;
  return *this;
}

Edge& Edge::div(const Matrix& m, Bool normalized) {
  p[0].div(m, normalized);
  p[1].div(m, normalized);
  return *this;
}

Vec Edge::dir() const { return Normalized(p[1] - p[0]); }

Edge operator-(const Edge& e, const Vec& v) { return Edge(e.p[0] - v, e.p[1] - v); }

float DistPointEdge(const Vec& point, const Vec& a, const Vec& b, Int* code) {
  Vec d = b - a;
  Int c;
  float r;
  // The sign of the dot product is enough here, so d need not have unit length. A segment of zero
  // length ends in this branch with code 1, before d would be normalised.
  if (Dot(point - a, d) <= 0) {
    c = 1;
    r = Dist(point, a);
  } else if (Dot(point - b, d) >= 0) {
    c = 2;
    r = Dist(point, b);
  } else {
    c = 5;
    r = DistPointLine(point, a, Normalized(d));
  }
  if (code) *code = c;
  return r;
}

float DistPointEdge2(const Vec2& point, const Vec2& a, const Vec2& b, Int* code) {
  Vec2 d = b - a;
  Int c;
  float r;
  if (Dot(point - a, d) <= 0) {
    c = 1;
    r = Dist(point, a);
  } else if (Dot(point - b, d) >= 0) {
    c = 2;
    r = Dist(point, b);
  } else {
    c = 5;
    r = DistPointLine2(point, a, Normalize(d));
  }
  if (code) *code = c;
  return r;
}

void NearestPointOnEdge2(Vec2& out, const Vec2& point, const Vec2& a, const Vec2& b) {
  Vec2 d = b - a;
  if (Dot(point - a, d) <= 0) {
    out = a;
  } else if (Dot(point - b, d) >= 0) {
    out = b;
  } else {
    Vec2 n = Normalize(d);
    // Projects onto the line: a = (0, 0), b = (4, 0) and point (1, 3) give n = (1, 0), a dot
    // product of 1 and out = (1, 0).
    out = a + n * Dot(point - a, n);
  }
}

float Dist(const Vec& point, const Edge& edge, Int* code) {
  return DistPointEdge(point, edge.p[0], edge.p[1], code);
}

Bool NearestPointsOnLines(const Vec& p0, const Vec& d0, const Vec& p1, const Vec& d1, Edge& out) {
  Vec n = Cross(d0, d1);
  // The cross product of parallel directions has no length, and out must stay unchanged for them.
  if (n.normalize() == 0) return false;
  // The plane through p1 with this normal contains the second line and the common perpendicular,
  // so the first line meets it at its closest point.
  out.p[0] = PointOnPlaneAlong(p0, p1, CrossN(n, d1), d0);
  out.p[1] = PointOnPlaneAlong(p1, p0, CrossN(n, d0), d1);
  return true;
}

float Dist(const Edge& a, const Edge& b) {
  Vec d0 = a.dir(), d1 = b.dir();
  Edge q;
  // The line solution holds when both points lie within their segments. Otherwise, or for parallel
  // lines, a nearest pair includes an end, which the four distances below cover.
  if (NearestPointsOnLines(a.p[0], d0, b.p[0], d1, q) &&
      DistPointPlane(q.p[0], a.p[0], d0) >= 0 && DistPointPlane(q.p[0], a.p[1], d0) <= 0 &&
      DistPointPlane(q.p[1], b.p[0], d1) >= 0 && DistPointPlane(q.p[1], b.p[1], d1) <= 0)
    return Dist(q.p[0], q.p[1]);
  float r = DistPointEdge(b.p[1], a.p[0], a.p[1]);
  r = Min(r, DistPointEdge(b.p[0], a.p[0], a.p[1]));
  r = Min(r, DistPointEdge(a.p[1], b.p[0], b.p[1]));
  return Min(r, DistPointEdge(a.p[0], b.p[0], b.p[1]));
}

float Dist(const Edge& edge, const Plane& plane) {
  double a = DistPointPlane(edge.p[0], plane.pos, plane.normal);
  double b = DistPointPlane(edge.p[1], plane.pos, plane.normal);
  return float(a < b ? a : b);
}

Bool Intersect(const Edge& edge, const Plane& plane, Vec* hit) {
  float d0 = float(DistPointPlane(edge.p[0], plane.pos, plane.normal));
  float d1 = float(DistPointPlane(edge.p[1], plane.pos, plane.normal));
  Vec h;
  // Ends on different sides are cut in between. Ends with equal signs still count as touching when
  // one lies within EPS of the plane, with p[0] tested first.
  if (Sign(d0) != Sign(d1))
    h = CutPoint(edge.p[0], edge.p[1], d0, d1);
  else if ((d0 < 0 ? -d0 : d0) <= EPS)
    h = edge.p[0];
  else if ((d1 < 0 ? -d1 : d1) <= EPS)
    h = edge.p[1];
  else
    return false;
  if (hit) *hit = h;
  return true;
}

}  // namespace OE
