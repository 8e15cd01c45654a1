/*
 * Scales round solids by matrices and measures their distances to planes, points, edges, boxes and
 * one another. The distance functions work on a core, the centre of a ball or the segment Inner
 * gives for a capsule, and take the radii off afterwards. Plane distances stay signed, while the
 * others end in Clamped, so touching and overlapping solids both give 0.
 */
#include "engine/math/ball.h"

#include "engine/math/scalar.h"

namespace OE {

namespace {

float Clamped(float d) { return d > 0 ? d : 0; }

// The half-length leaves out the cap: h = 6 and r = 1 give 3 - 1 = 2, so the segment is 4 long.
Edge Inner(const Capsule& c) {
  Vec d = c.up * (c.h * 0.5f - c.r);
  return Edge(c.pos - d, c.pos + d);
}

// Centre and axis turned and scaled; the radius follows the largest axis.
template <typename T>
void TransformAxial(T& s, const Matrix& m) {
  s.pos *= m;
  s.up *= static_cast<const Matrix3&>(m);
  // normalize returns the length up had after the matrix, so h takes only the stretch along the
  // axis, and up is unit again for Inner.
  s.h *= s.up.normalize();
  s.r *= m.maxScale();
}

float DistCentreBox(const Vec& c, const Box& box) {
  float s = 0;
  for (Int i = 0; i < 3; i++) {
    float v = i == 0 ? c.x : i == 1 ? c.y : c.z;
    float lo = i == 0 ? box.min.x : i == 1 ? box.min.y : box.min.z;
    float hi = i == 0 ? box.max.x : i == 1 ? box.max.y : box.max.z;
    // An axis with the centre between the faces adds nothing: box 0..1 and centre (4, 0.5, 5) give
    // 3, 0 and 4, so 5.
    float e = v < lo ? lo - v : v > hi ? v - hi : 0;
    s += e * e;
  }
  return Sqrt(s);
}

}  // namespace

Ball& Ball::operator*=(const Matrix& m) {
  pos *= m;
  r *= m.maxScale();
  return *this;
}

Ball operator*(const Ball& b, const Matrix& m) {
  Ball r = b;
  return r *= m;
}

Capsule& Capsule::operator*=(const Matrix& m) {
  TransformAxial(*this, m);
  return *this;
}

Tube& Tube::operator*=(const Matrix& m) {
  TransformAxial(*this, m);
  return *this;
}

Torus& Torus::operator*=(const Matrix& m) {
  pos *= m;
  up *= static_cast<const Matrix3&>(m);
  up.normalize();
  float s = m.maxScale();
  R *= s;
  r *= s;
  return *this;
}

float DistBallPlane(const Ball& ball, const Vec& pos, const Vec& normal) {
  return float(DistPointPlane(ball.pos, pos, normal) - ball.r);
}

float DistCapsulePlane(const Capsule& c, const Vec& pos, const Vec& normal) {
  float s = float(Sign(Dot(c.up, normal)));
  // The normal must be unit for the step by r. With h = 6, r = 1, up equal to the normal and pos 5
  // above the plane, this point is 5 - 1 - 2 = 2 above it.
  Vec deepest = c.pos - normal * c.r - c.up * ((c.h * 0.5f - c.r) * s);
  return float(DistPointPlane(deepest, pos, normal));
}

float Dist(const Ball& ball, const Plane& plane) { return DistBallPlane(ball, plane.pos, plane.normal); }

float Dist(const Capsule& capsule, const Plane& plane) {
  return DistCapsulePlane(capsule, plane.pos, plane.normal);
}

float Dist(const Vec& point, const Ball& ball) { return Clamped(Dist(point, ball.pos) - ball.r); }

float Dist(const Edge& edge, const Ball& ball) {
  return Clamped(DistPointEdge(ball.pos, edge.p[0], edge.p[1]) - ball.r);
}

float Dist(const Box& box, const Ball& ball) { return Clamped(DistCentreBox(ball.pos, box) - ball.r); }

float Dist(const OrientedBox& obox, const Ball& ball) {
  Vec c = ball.pos;
  return Clamped(DistCentreBox(c.div(obox.matrix, true), obox.box) - ball.r);
}

float Dist(const Ball& a, const Ball& b) { return Clamped(Dist(a.pos, b.pos) - a.r - b.r); }

float Dist(const Vec& point, const Capsule& capsule) {
  Edge e = Inner(capsule);
  return Clamped(DistPointEdge(point, e.p[0], e.p[1]) - capsule.r);
}

float Dist(const Edge& edge, const Capsule& capsule) {
  return Clamped(Dist(Inner(capsule), edge) - capsule.r);
}

float Dist(const Box& box, const Capsule& capsule) {
  return Clamped(Dist(Inner(capsule), box) - capsule.r);
}

float Dist(const OrientedBox& obox, const Capsule& capsule) {
  Capsule local = capsule;
  local.pos.div(obox.matrix, true);
  // Only the Matrix3 part is applied, since a direction must not take the translation.
  local.up.div(static_cast<const Matrix3&>(obox.matrix), true);
  return Dist(obox.box, local);
}

float Dist(const Ball& ball, const Capsule& capsule) {
  Edge e = Inner(capsule);
  return Clamped(DistPointEdge(ball.pos, e.p[0], e.p[1]) - capsule.r - ball.r);
}

float Dist(const Capsule& a, const Capsule& b) {
  return Clamped(Dist(Inner(a), Inner(b)) - a.r - b.r);
}

}  // namespace OE
