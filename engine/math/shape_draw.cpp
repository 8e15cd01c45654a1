// Shapes drawn in one colour through the immediate-mode batcher: each draw sets the colour,
// emits its lines, triangles or quads, and ends the batch.

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/app/draw_batch.h"
#include "engine/app/draw_immediate.h"
#include "engine/math/color.h"
#include "engine/math/scalar.h"
#include "engine/math/shape.h"
#include "engine/math/triangle.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"

namespace OE {

namespace {

// A negative value asks for the standard, and anything else is raised to the minimum. With 24 and
// 3, -1 gives 24, 0 gives 3 and 50 stays 50. The minimum keeps the later divisions by the count
// away from zero.
Int Resolution(Int value, Int standard, Int minimum) { return value < 0 ? standard : Max(value, minimum); }

// Angle 0 lies on the +x side and growing angles turn towards +y.
Vec2 RingPoint2(const Vec2& pos, float r, float angle) {
  float s, c;
  SinCos(s, c, angle);
  return Vec2(pos.x + r * c, pos.y + r * s);
}

// Packs the points 8 bytes apart with no gaps, so the target must have room for 8 bytes times
// their number. The callers reserve exactly as many vertices as they list.
void Write2(Byte* at, std::initializer_list<Vec2> points) {
  for (const Vec2& p : points) {
    std::memcpy(at, &p, 8);
    at += 8;
  }
}

// The rings of a sphere between two latitudes: the points of one ring, lon_0 .. lon_S.
struct SphereRings {
  // rings counts circles of latitude including both ends, so there are rings - 1 bands between
  // them. It must be at least 2, or ring() divides by zero.
  Int slices, rings;
  float from, to;
  Vec pos;
  float r;
  const Matrix3* frame;  // null: the ball's own axes (y up)

  // Ring 0 lies at latitude from and ring rings - 1 at to, evenly spaced by angle. With 3 rings
  // from -PI/2 to PI/2 they are the south pole, the equator and the north pole.
  void ring(Int k, std::vector<Vec>& out) const {
    const float lat = from + float(k) * (to - from) / float(rings - 1);
    float sinLat, cosLat;
    SinCos(sinLat, cosLat, lat);
    // One point more than there are slices: the last repeats the first at a full turn, so the
    // drawing loops can use j + 1 without wrapping round.
    out.resize(size_t(slices) + 1);
    for (Int j = 0; j <= slices; j++) {
      float sinLon, cosLon;
      SinCos(sinLon, cosLon, float(j) * PI2 / float(slices));
      Vec p(cosLon * cosLat, sinLat, sinLon * cosLat);
      // The frame turns the unit direction before it is scaled and moved, so it acts about the
      // centre of the sphere.
      if (frame) p = p * *frame;
      out[size_t(j)] = pos + p * r;
    }
  }

  // Walks from the last ring down to ring 0, keeping just two rings in memory: prev is ring k + 1
  // and cur is ring k. Each pair is joined by one quad per slice.
  void draw(Color c, Bool fill) const {
    DrawBatch& b = TheDrawBatch;
    b.color(c);
    std::vector<Vec> prev, cur;
    ring(rings - 1, prev);
    for (Int k = rings - 2; k >= 0; k--) {
      ring(k, cur);
      for (Int j = slices - 1; j >= 0; j--) {
        const size_t a = size_t(j), n = size_t(j) + 1;
        if (fill) {
          b.quad(prev[a], prev[n], cur[n], cur[a]);
        } else {
          b.line(prev[n], cur[n]);
          // The circles of the first and last ring are left out. On a whole ball they shrink to
          // the poles, and on a capsule's cap ring 0 is the seam, whose circle the tube draws
          // already.
          if (k) b.line(cur[n], cur[a]);
        }
      }
      // Swapping hands the finished ring on without copying, and the next ring() overwrites the
      // old one.
      prev.swap(cur);
    }
    b.end();
  }
};

}  // namespace

// ---------------------------------------------------------------- points, rectangles, lines

void Vec2::draw(Color color, float r) const {
  // A square of side 2r centred on the point. When no vertex space is given, the writing is
  // skipped but the batch is still ended.
  DrawBatch& b = TheDrawBatch;
  b.color(color);
  b.begin(VTX2D_FLAT, PRIM_TRIANGLE_STRIP);
  if (Byte* v = b.addVtx(4))
    Write2(v, {Vec2(x - r, y + r), Vec2(x + r, y + r), Vec2(x - r, y - r), Vec2(x + r, y - r)});
  b.end();
}

// The radius is applied after the projection, so the marker keeps its screen size at any distance.
// A point that fails to project draws nothing.
void Vec::draw(Color color, float r) const {
  Vec2 screen;
  if (PosToScreenM(*this, screen)) screen.draw(color, r);
}

// The filled form is a strip, so its corners go in zigzag order. The outline goes round the
// corners and needs a fifth vertex, equal to the first, to close.
void Rect::draw(Color c, Bool fill) const {
  DrawBatch& b = TheDrawBatch;
  b.color(c);
  b.begin(VTX2D_FLAT, fill ? PRIM_TRIANGLE_STRIP : PRIM_LINE_STRIP);
  if (fill) {
    if (Byte* v = b.addVtx(4))
      Write2(v, {Vec2(min.x, max.y), Vec2(max.x, max.y), Vec2(min.x, min.y), Vec2(max.x, min.y)});
  } else if (Byte* v = b.addVtx(5)) {
    Write2(v, {Vec2(min.x, min.y), Vec2(min.x, max.y), Vec2(max.x, max.y), Vec2(max.x, min.y), Vec2(min.x, min.y)});
  }
  b.end();
}

// The frame grows inwards from the rectangle. Vertices 0 to 3 are the outer corners and 4 to 7 the
// inner ones, moved in by w, so w should be at most half the shorter side.
void Rect::drawBorder(Color c, float w) const {
  DrawBatch& b = TheDrawBatch;
  b.color(c);
  b.begin(VTX2D_FLAT, PRIM_TRIANGLES);
  const float x0 = min.x, y0 = min.y, x1 = max.x, y1 = max.y;
  Byte* v = nullptr;
  UShort* ind = nullptr;
  const Int base = b.addVtxInd(8, v, 24, ind);
  if (base >= 0) {
    Write2(v, {Vec2(x0, y0), Vec2(x0, y1), Vec2(x1, y1), Vec2(x1, y0), Vec2(x0 + w, y0 + w), Vec2(x0 + w, y1 - w),
               Vec2(x1 - w, y1 - w), Vec2(x1 - w, y0 + w)});
    // Two triangles for each of the four sides. The numbers count from this border's own first
    // vertex, so base is added: with base 100, the triangle 0, 1, 4 becomes 100, 101, 104.
    const UShort tris[24] = {0, 1, 4, 1, 5, 4, 1, 2, 5, 2, 6, 5, 2, 3, 6, 3, 7, 6, 3, 0, 7, 0, 4, 7};
    for (Int i = 0; i < 24; i++) ind[i] = UShort(base + tris[i]);
  }
  b.end();
}

namespace {

// A rectangle as a strip of coloured vertices: top left, top right, bottom left, bottom right.
void GradientStrip(const Rect& r, Color tl, Color tr, Color bl, Color br) {
  DrawBatch& b = TheDrawBatch;
  b.begin(VTX2D_COL, PRIM_TRIANGLE_STRIP);
  if (Byte* v = b.addVtx(4)) {
    const Vec2 p[4] = {Vec2(r.min.x, r.max.y), Vec2(r.max.x, r.max.y), Vec2(r.min.x, r.min.y),
                       Vec2(r.max.x, r.min.y)};
    const Color c[4] = {tl, tr, bl, br};
    for (Int i = 0; i < 4; i++) {
      // A vertex here takes 12 bytes, the position in the first 8 and the colour in the last 4. As
      // each vertex has its own colour, the batch colour is not set.
      std::memcpy(v + i * 12, &p[i], 8);
      std::memcpy(v + i * 12 + 8, &c[i], 4);
    }
  }
  b.end();
}

}  // namespace

void Rect::drawGradientH(Color left, Color right) const { GradientStrip(*this, left, right, left, right); }
void Rect::drawGradientV(Color top, Color bottom) const { GradientStrip(*this, top, top, bottom, bottom); }

void Edge2::draw(Color c) const {
  DrawBatch& b = TheDrawBatch;
  b.color(c);
  b.line(p[0], p[1]);
  b.end();
}

void Edge::draw(Color c) const {
  DrawBatch& b = TheDrawBatch;
  b.color(c);
  b.line(p[0], p[1]);
  b.end();
}

void Quad::draw(Color c, Bool fill) const { DrawQuad(c, p[0], p[1], p[2], p[3], fill); }

// ---------------------------------------------------------------- boxes

void Box::draw(Color c, Bool fill) const {
  DrawBatch& b = TheDrawBatch;
  b.color(c);
  const float x0 = min.x, y0 = min.y, z0 = min.z, x1 = max.x, y1 = max.y, z1 = max.z;
  if (fill) {
    // Each face lists its corners the same way round: the cross product of its first two sides
    // points out of the box. Keep this when changing a face, or it will disagree with the others
    // about which side is the front.
    b.quad(Vec(x1, y1, z1), Vec(x0, y1, z1), Vec(x0, y0, z1), Vec(x1, y0, z1));  // +z
    b.quad(Vec(x0, y1, z0), Vec(x1, y1, z0), Vec(x1, y0, z0), Vec(x0, y0, z0));  // -z
    b.quad(Vec(x1, y1, z0), Vec(x1, y1, z1), Vec(x1, y0, z1), Vec(x1, y0, z0));  // +x
    b.quad(Vec(x0, y1, z1), Vec(x0, y1, z0), Vec(x0, y0, z0), Vec(x0, y0, z1));  // -x
    b.quad(Vec(x0, y1, z1), Vec(x1, y1, z1), Vec(x1, y1, z0), Vec(x0, y1, z0));  // +y
    b.quad(Vec(x0, y0, z0), Vec(x1, y0, z0), Vec(x1, y0, z1), Vec(x0, y0, z1));  // -y
  } else {
    // Four edges along x, then four along y and four along z. In each loop the two bits of i
    // choose the fixed coordinates, so i = 3 starts at y0, z0 and i = 0 ends at y1, z1.
    for (Int i = 3; i >= 0; i--) {
      const float y = (i & 1) ? y0 : y1, z = i < 2 ? z1 : z0;
      b.line(Vec(x0, y, z), Vec(x1, y, z));
    }
    for (Int i = 3; i >= 0; i--) {
      const float x = (i & 1) ? x0 : x1, z = (i & 2) ? z0 : z1;
      b.line(Vec(x, y0, z), Vec(x, y1, z));
    }
    for (Int i = 3; i >= 0; i--) {
      const float x = (i & 1) ? x0 : x1, y = i < 2 ? y1 : y0;
      b.line(Vec(x, y, z0), Vec(x, y, z1));
    }
  }
  b.end();
}

void OrientedBox::draw(Color c, Bool fill) const {
  Vec p[8];
  toCorners(p);
  DrawBatch& b = TheDrawBatch;
  b.color(c);
  if (fill) {
    // The tables rely on the corner order of toCorners. Each bit of a corner's number picks a side
    // along one axis, so the ends of an edge differ in a single bit, as 5 and 7 do.
    static const Byte faces[6][4] = {{7, 6, 4, 5}, {2, 3, 1, 0}, {3, 7, 5, 1},
                                     {6, 2, 0, 4}, {6, 7, 3, 2}, {0, 1, 5, 4}};
    for (const auto& f : faces) b.quad(p[f[0]], p[f[1]], p[f[2]], p[f[3]]);
  } else {
    static const Byte edges[12][2] = {{3, 7}, {2, 6}, {1, 5}, {0, 4}, {6, 7}, {4, 5},
                                      {2, 3}, {0, 1}, {5, 7}, {4, 6}, {1, 3}, {0, 2}};
    for (const auto& e : edges) b.line(p[e[0]], p[e[1]]);
  }
  b.end();
}

// ---------------------------------------------------------------- round shapes

void Ball::draw(Color c, Bool fill, const VecI2& resolution) const {
  const SphereRings s{Resolution(resolution.x, 24, 3), Resolution(resolution.y, 24, 3), -PI / 2, PI / 2, pos, r,
                      nullptr};
  s.draw(c, fill);
}

// The latitudes are measured from the plane across up, and from may be greater than to. The frame
// is placed at the origin because only its axes are used; the ball's position is added by ring().
void Ball::drawBand(Color c, float from, float to, const Vec& up, Bool fill, const VecI2& resolution) const {
  Matrix frame;
  frame.setPosUp(Vec(0, 0, 0), up);
  const SphereRings s{Resolution(resolution.x, 24, 3), Resolution(resolution.y, 24, 3), from, to, pos, r, &frame};
  s.draw(c, fill);
}

void Capsule::draw(Color c, Bool fill, Int resolution) const {
  const Int n = Resolution(resolution, 24, 3);
  // h is the whole height with both caps. For r = 1 and h = 5 the body is 3 and the caps are
  // centred 1.5 from the middle. When r is more than h / 2 it is cut to h / 2, which leaves a ball
  // with a body of 0.
  const float rr = Min(r, h / 2), body = h - 2 * rr;
  Tube(rr, body, pos, up).draw(c, fill, n);
  // Each cap uses the tube's segment count around, so the two have equally many points at the
  // seam, and a third of it for the rings: 24 gives 8.
  const VecI2 caps(n, Max(n / 3, 3));
  Ball(rr, pos + up * (body / 2)).drawBand(c, 0, PI / 2, up, fill, caps);
  Ball(rr, pos - up * (body / 2)).drawBand(c, 0, -PI / 2, up, fill, caps);
}

// Draws the side wall alone, with both ends open. pos is the middle of the tube, so the rims lie h
// / 2 either way along the axis.
void Tube::draw(Color c, Bool fill, Int segments) const {
  const Int n = Resolution(segments, 24, 3);
  Matrix3 m;
  m.setUp(up);
  const Vec x = m.x * r, z = m.z * r, y = m.y * (h / 2);
  DrawBatch& b = TheDrawBatch;
  b.color(c);
  // Starts at angle 0 and steps down from the last segment, so that the final step, i = 0, returns
  // to angle 0 and closes the wall.
  Vec prev = pos + x;
  for (Int i = n - 1; i >= 0; i--) {
    float s, co;
    SinCos(s, co, float(i) * PI2 / float(n));
    const Vec cur = pos + x * co + z * s;
    if (fill) {
      b.quad(cur + y, prev + y, prev - y, cur - y);
    } else {
      b.line(prev - y, prev + y);
      b.line(prev + y, cur + y);
      b.line(prev - y, cur - y);
    }
    prev = cur;
  }
  b.end();
}

// Sweeps a circle of radius r round a main circle of radius R. The outer loop steps along the main
// circle and the inner one round the tube, joining the previous cross-section to the current one.
void Torus::draw(Color c, Bool fill, Int mainSegments, Int tubeSegments) const {
  const Int nm = Resolution(mainSegments, 12, 3), nt = Resolution(tubeSegments, 12, 3);
  Matrix3 m;
  m.setUp(up);
  const Vec x = m.x, y = m.y, z = m.z;
  DrawBatch& b = TheDrawBatch;
  b.color(c);
  Vec prevD = x;
  for (Int i = nm - 1; i >= 0; i--) {
    const double a = double(i) * (2 * PI_D) / double(nm);
    const Vec d = x * float(std::cos(a)) + z * float(std::sin(a));
    // Both cross-sections start at tube angle 0, the outermost point, at R + r from the centre.
    Vec P = pos + prevD * (R + r), C = pos + d * (R + r);
    for (Int j = nt - 1; j >= 0; j--) {
      float s, co;
      SinCos(s, co, float(j) * PI2 / float(nt));
      const Vec P1 = pos + prevD * R + (prevD * co + y * s) * r;
      const Vec C1 = pos + d * R + (d * co + y * s) * r;
      if (fill) {
        b.quad(P, P1, C1, C);
      } else {
        // Draws just the previous section's circle and the links to the current one. The current
        // circle follows in the next step, so no line is drawn twice.
        b.line(P, P1);
        b.line(P, C);
      }
      P = P1;
      C = C1;
    }
    prevD = d;
  }
  b.end();
}

// Here pos is the centre of the lower rim, not the middle as in Tube, and the upper rim lies h
// along up. An r_high of 0 brings the wall to a point. The ends are left open.
void Cone::draw(Color c, Bool fill, Int resolution) const {
  const Int n = Resolution(resolution, 24, 3);
  Matrix3 m;
  m.setUp(up);
  DrawBatch& b = TheDrawBatch;
  b.color(c);
  const Vec top = pos + up * h;
  Vec prevB = pos + m.x * r_low, prevT = top + m.x * r_high;
  for (Int j = n - 1; j >= 0; j--) {
    float s, co;
    SinCos(s, co, float(j) * PI2 / float(n));
    const Vec dir = m.x * co + m.z * s;
    const Vec B = pos + dir * r_low, T = top + dir * r_high;
    if (fill) {
      b.quad(T, prevT, prevB, B);
    } else {
      b.line(T, prevT);
      b.line(B, T);
      b.line(B, prevB);
    }
    prevB = B;
    prevT = T;
  }
  b.end();
}

// pos is the tip and the base lies h along dir. The base corners are offset by scale * h along
// perp and cr, so with unit axes, h = 2 and scale = 0.5 give a base 2 wide.
void Pyramid::draw(Color c, Bool fill) const {
  const Vec cr = Cross(perp, dir);
  const float s = scale;
  const Vec k0 = pos + (dir + (perp - cr) * s) * h, k1 = pos + (dir + (perp + cr) * s) * h;
  const Vec k2 = pos + (dir + (cr - perp) * s) * h, k3 = pos + (dir - (cr + perp) * s) * h;
  DrawBatch& b = TheDrawBatch;
  b.color(c);
  if (fill) {
    b.tri(pos, k0, k1);
    b.tri(pos, k1, k2);
    b.tri(pos, k2, k3);
    b.tri(pos, k3, k0);
    // The base, split along the diagonal k1 to k3.
    b.tri(k0, k1, k3);
    b.tri(k3, k1, k2);
  } else {
    for (const Vec* k : {&k0, &k1, &k2, &k3}) b.line(pos, *k);
    b.line(k0, k1);
    b.line(k1, k2);
    b.line(k2, k3);
    b.line(k3, k0);
  }
  b.end();
}

// size is half the side: the patch reaches that far from pos each way along x and z. The
// resolution counts grid cells and matters for the outline form alone.
void Plane::draw(Color c, float size, Bool fill, Int resolution) const {
  Matrix3 m;
  m.setUp(normal);
  const Vec x = m.x, z = m.z;
  const float s = size;
  if (fill) {
    // Leaves before the batch below is set up, since the quad's draw handles its own colour and
    // batch.
    Quad(pos + (z - x) * s, pos + (x + z) * s, pos + (x - z) * s, pos - (x + z) * s).draw(c, true);
    return;
  }
  const Int n = Resolution(resolution, 16, 2);
  DrawBatch& b = TheDrawBatch;
  b.color(c);
  // One line more than there are cells in each direction, so both borders are drawn. With size 10
  // and 16 cells the lines are 1.25 apart.
  for (Int k = n; k >= 0; k--) {
    const float t = 2 * s * float(k) / float(n);
    b.line(pos + (z - x) * s + x * t, pos - (x + z) * s + x * t);
    b.line(pos - (x + z) * s + z * t, pos + (x - z) * s + z * t);
  }
  b.end();
}

// Filled, it is a fan of triangles round the centre; otherwise a closed run of lines. Like the
// tube, it ends at angle 0, where it began.
void Circle::draw(Color c, Bool fill, Int segments) const {
  const Int n = Resolution(segments, 96, 3);
  DrawBatch& b = TheDrawBatch;
  b.color(c);
  Vec2 prev(pos.x + r, pos.y);
  for (Int i = n - 1; i >= 0; i--) {
    const Vec2 cur = RingPoint2(pos, r, float(i) * PI2 / float(n));
    if (fill)
      b.tri(pos, cur, prev);
    else
      b.line(prev, cur);
    prev = cur;
  }
  b.end();
}

// ---------------------------------------------------------------- the shape union

void Shape::draw(Color colour, Bool fill) const {
  switch (type) {
    case SHAPE_POINT: point.draw(colour, 0.007f); break;
    case SHAPE_EDGE: edge.draw(colour); break;
    case SHAPE_RECT: rect.draw(colour, fill); break;
    case SHAPE_BOX: box.draw(colour, fill); break;
    case SHAPE_OBOX: obox.draw(colour, fill); break;
    case SHAPE_CIRCLE: circle.draw(colour, fill); break;
    case SHAPE_BALL: ball.draw(colour, fill); break;
    case SHAPE_CAPSULE: capsule.draw(colour, fill); break;
    case SHAPE_TUBE: tube.draw(colour, fill); break;
    case SHAPE_TORUS: torus.draw(colour, fill); break;
    case SHAPE_CONE: cone.draw(colour, fill); break;
    case SHAPE_PYRAMID: pyramid.draw(colour, fill); break;
    case SHAPE_PLANE: plane.draw(colour, 10, fill); break;
    default: break;
  }
}

}  // namespace OE
