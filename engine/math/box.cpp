/*
 * Builds axis-aligned boxes around other solids, grows and transforms them, and measures distances
 * from boxes to points, edges, planes and boxes. Constructors start from a valid box, often a
 * single point, and widen it, because the point form of include relies on min not exceeding max.
 * Distances to an oriented box from a point or an edge are found by moving that into the box's
 * local space and using the axis-aligned version there.
 */
#include "engine/math/box.h"

#include <cfloat>

#include "engine/math/ball.h"
#include "engine/math/cone.h"
#include "engine/mesh/mesh_base.h"
#include "engine/math/scalar.h"
#include "engine/math/shape.h"

namespace OE {

namespace {

float& At(Vec& v, Int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
float At(const Vec& v, Int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

Box Bounds(const Vec& a, const Vec& b) {
  Box r(a, a);
  return r.include(b);
}

}  // namespace

// Construction

Box::Box(const Ball& ball) : min(ball.pos - Vec(ball.r, ball.r, ball.r)), max(ball.pos + Vec(ball.r, ball.r, ball.r)) {}

Box::Box(const Capsule& c) {
  Vec d = c.up * (c.h * 0.5f - c.r);
  *this = Bounds(c.pos - d, c.pos + d);
  Vec r(c.r, c.r, c.r);
  min -= r;
  max += r;
}

Box::Box(const Tube& t) {
  Vec d = t.up * (t.h * 0.5f);
  *this = Bounds(t.pos - d, t.pos + d);
  // The end discs reach r * sqrt(1 - up²) along each axis, which needs a unit up: with up = (0, 1,
  // 0) and r = 2 the box grows by (2, 0, 2).
  Vec g(t.r * Sqrt(1 - t.up.x * t.up.x), t.r * Sqrt(1 - t.up.y * t.up.y),
        t.r * Sqrt(1 - t.up.z * t.up.z));
  min -= g;
  max += g;
}

Box::Box(const OrientedBox& o) {
  min = max = o.box.min * o.matrix;
  Vec s = o.box.size();
  const Vec* axis[3] = {&o.matrix.x, &o.matrix.y, &o.matrix.z};
  for (Int k = 0; k < 3; k++)
    for (Int i = 0; i < 3; i++) {
      // Starting from the transformed min corner, each edge vector pushes one side per axis
      // according to its sign. A matrix x axis of (0.6, -0.8, 0) and a box size x of 10 move max.x
      // by 6 and min.y by -8.
      float a = At(*axis[k], i);
      float v = a * At(s, k);
      if (a > 0)
        At(max, i) += v;
      else
        At(min, i) += v;
    }
}

Box::Box(const Pyramid& p) {
  Vec c = Cross(p.perp, p.dir);
  Vec base = p.pos + p.dir * p.h;
  // The half-side of the base grows with the height: scale 0.5 and h 4 give 2.
  Vec a = p.perp * (p.scale * p.h), b = c * (p.scale * p.h);
  min = max = p.pos;
  include(base + a + b).include(base + a - b).include(base - a + b).include(base - a - b);
}

Box::Box(const MeshBase& mesh) {
  if (!mesh.getBox(*this)) min = max = Vec(0, 0, 0);
}

// The zeros come first because set leaves the box alone for kinds it does not handle.
Box::Box(const Shape& shape) : min(0, 0, 0), max(0, 0, 0) { set(shape); }

Box& Box::set(const Shape& s) {
  switch (s.type) {
    case SHAPE_BOX: *this = s.box; break;
    case SHAPE_OBOX: *this = Box(s.obox); break;
    case SHAPE_BALL: *this = Box(s.ball); break;
    case SHAPE_CAPSULE: *this = Box(s.capsule); break;
    case SHAPE_TUBE: *this = Box(s.tube); break;
    case SHAPE_PYRAMID: *this = Box(s.pyramid); break;
    default: break;
  }
  return *this;
}

// Growing

Box& Box::include(const Vec& v) {
  for (Int i = 0; i < 3; i++) {
    float c = At(v, i);
    // The else holds only while min <= max. A box started inverted, with min huge and max hugely
    // negative, would take a first point of 5 into min and leave max wrong, so callers start from
    // a real point.
    if (At(min, i) > c)
      At(min, i) = c;
    else if (c > At(max, i))
      At(max, i) = c;
  }
  return *this;
}

Box& Box::includeY(float y) {
  if (min.y > y)
    min.y = y;
  else if (y > max.y)
    max.y = y;
  return *this;
}

Box& Box::include(const Box& b) {
  for (Int i = 0; i < 3; i++) {
    // Two separate tests, as b may stick out on both sides of the same axis.
    if (At(b.min, i) < At(min, i)) At(min, i) = At(b.min, i);
    if (At(b.max, i) > At(max, i)) At(max, i) = At(b.max, i);
  }
  return *this;
}

Bool Box::from(const Vec* points, Int count) {
  if (!points || count <= 0) return false;
  min = max = points[0];
  // include, written out for the loop
  auto axis = [](float c, float& lo, float& hi) {
    if (lo > c)
      lo = c;
    else if (c > hi)
      hi = c;
  };
  for (Int i = 1; i < count; i++) {
    const Vec& v = points[i];
    axis(v.x, min.x, max.x);
    axis(v.y, min.y, max.y);
    axis(v.z, min.z, max.z);
  }
  return true;
}

Box& Box::operator*=(const Matrix& m) {
  Vec c[8];
  for (Int i = 0; i < 8; i++) {
    c[i] = Vec(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z);
    c[i] *= m;
  }
  // The corners are all computed before this call overwrites min and max. A cube of side 1 turned
  // by 45 degrees about one axis becomes about 1.414 wide on the other two, so repeated turns can
  // keep enlarging the box.
  from(c, 8);
  return *this;
}

Box operator*(const Box& b, const Matrix& m) {
  Box r = b;
  return r *= m;
}

// Oriented boxes

Vec OrientedBox::center() const { return box.center() * matrix; }

void OrientedBox::toCorners(Vec out[8]) const {
  Vec c0 = box.min * matrix;
  Vec s = box.size();
  Vec X = matrix.x * s.x, Y = matrix.y * s.y, Z = matrix.z * s.z;
  for (Int i = 0; i < 8; i++) {
    Vec c = c0;
    if (i & 1) c += X;
    if (i & 2) c += Y;
    if (i & 4) c += Z;
    out[i] = c;
  }
}

OrientedBox& OrientedBox::mul(const Matrix& m, Bool keep_scale) {
  matrix.mul(m, matrix);
  if (!keep_scale) {
    Vec* axis[3] = {&matrix.x, &matrix.y, &matrix.z};
    for (Int k = 0; k < 3; k++) {
      float l = axis[k]->normalize();
      // Moving the length from the axis into the box leaves the solid in place: an axis of length
      // 2 with the box at -1..1 becomes a unit axis with -2..2.
      At(box.min, k) *= l;
      At(box.max, k) *= l;
    }
  }
  return *this;
}

// Tests and distances

Bool Overlap(const Box& a, const Box& b) {
  return b.max.x >= a.min.x && a.max.x >= b.min.x && b.max.y >= a.min.y &&
         a.max.y >= b.min.y && b.max.z >= a.min.z && a.max.z >= b.min.z;
}

float Dist(const Vec& point, const Box& box) {
  // The clamped box point differs from the point on the outside axes only.
  float out[3], in[3];
  // n counts the axes on which the point is outside, and their coordinates are packed to the front
  // of both arrays. Point (4, 0.5, 5) and box 0..1 give the pairs 4, 1 and 5, 1, so a 2D distance
  // of 5.
  Int n = 0;
  for (Int i = 0; i < 3; i++) {
    float c = At(point, i);
    if (c < At(box.min, i)) {
      out[n] = c;
      in[n++] = At(box.min, i);
    } else if (c > At(box.max, i)) {
      out[n] = c;
      in[n++] = At(box.max, i);
    }
  }
  switch (n) {
    case 1: return out[0] > in[0] ? out[0] - in[0] : in[0] - out[0];
    case 2: return Dist(Vec2(out[0], out[1]), Vec2(in[0], in[1]));
    case 3: return Dist(Vec(out[0], out[1], out[2]), Vec(in[0], in[1], in[2]));
    default: return 0;
  }
}

float Dist(const Box& a, const Box& b) {
  float s = 0;
  for (Int i = 0; i < 3; i++) {
    float d = (At(a.min, i) + At(a.max, i)) * 0.5f - (At(b.min, i) + At(b.max, i)) * 0.5f;
    if (d < 0) d = -d;
    // Centre distance less both half sizes: 0..2 and 5..9 give 6 - 3 = 3. A negative gap means
    // overlap on this axis and adds nothing.
    float g = d - ((At(a.max, i) - At(a.min, i)) + (At(b.max, i) - At(b.min, i))) * 0.5f;
    if (g > 0) s += g * g;
  }
  return Sqrt(s);
}

float Dist(const Box& box, const Plane& plane) {
  // Picks the corner furthest against the normal, so one point decides the result. Where a
  // component is 0, either side gives the same distance.
  Vec c(plane.normal.x <= 0 ? box.max.x : box.min.x, plane.normal.y <= 0 ? box.max.y : box.min.y,
        plane.normal.z <= 0 ? box.max.z : box.min.z);
  return float(DistPointPlane(c, plane.pos, plane.normal));
}

float Dist(const Edge& edge, const Box& box) {
  // Split the segment at the six face planes (in the box's centred frame); within one
  // of the 27 regions each per-axis excess over the box is linear along a piece.
  Vec centre = box.center(), half = box.size() * 0.5f;
  // Each axis splits a piece into at most three, so 1, 3, 9 and at last 27 pieces fit.
  Edge piece[27], next[27];
  Int n = 1;
  piece[0] = edge - centre;
  for (Int i = 0; i < 3; i++) {
    float h = At(half, i);
    Int m = 0;
    for (Int j = 0; j < n; j++) {
      Vec a = piece[j].p[0], b = piece[j].p[1];
      if (At(a, i) > At(b, i)) {
        Vec t = a;
        a = b;
        b = t;
      }
      float ai = At(a, i), bi = At(b, i);
      auto cut = [&](float plane) {
        Vec c = CutPoint(a, b, ai - plane, bi - plane);
        // Set exactly, so that rounding in the cut cannot leave the point just off the face plane.
        At(c, i) = plane;
        return c;
      };
      if (ai < -h) next[m++] = Edge(a, bi < -h ? b : cut(-h));
      if (bi > h) next[m++] = Edge(ai > h ? a : cut(h), b);
      if (bi >= -h && ai <= h) next[m++] = Edge(ai < -h ? cut(-h) : a, bi > h ? cut(h) : b);
    }
    for (Int j = 0; j < m; j++) {
      for (Int k = 0; k < 2; k++) {
        float& c = At(next[j].p[k], i);
        // Replaces the coordinate by its excess over the box, after which the distance to the box
        // is the distance to the origin. This must follow the split: with h = 1, an edge from -3
        // to 3 folded whole would have 2 at both ends and miss the 0 between them.
        float e = (c < 0 ? -c : c) - h;
        c = e > 0 ? e : 0;
      }
      piece[j] = next[j];
    }
    n = m;
  }
  float r = FLT_MAX;
  for (Int j = 0; j < n; j++) r = Min(r, DistPointEdge(Vec(0, 0, 0), piece[j].p[0], piece[j].p[1]));
  return r;
}

float Dist(const Edge& edge, const OrientedBox& obox) {
  Edge e = edge;
  return Dist(e.div(obox.matrix, true), obox.box);
}

float Dist(const Vec& point, const OrientedBox& obox) {
  Vec p = point;
  return Dist(p.div(obox.matrix, true), obox.box);
}

float Dist(const OrientedBox& obox, const Plane& plane) {
  double d = DistPointPlane(obox.box.min * obox.matrix, plane.pos, plane.normal);
  Vec s = obox.box.size();
  const Vec* axis[3] = {&obox.matrix.x, &obox.matrix.y, &obox.matrix.z};
  for (Int k = 0; k < 3; k++) {
    float w = Dot(*axis[k], plane.normal);
    // A negative w means the far side of this axis is lower: w = -0.5 and size 4 take 2 off the
    // distance.
    if (w < 0) d += w * At(s, k);
  }
  return float(d);
}

}  // namespace OE
