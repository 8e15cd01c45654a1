// Random points in shapes and on meshes.

#include <cstring>

#include "engine/mesh/mesh.h"
#include "engine/math/random.h"
#include "engine/math/scalar.h"
#include "engine/math/shape.h"
#include "engine/mesh/animated_skeleton.h"
#include "engine/math/triangle.h"

namespace OE {

namespace {

// Scales a 32-bit draw to the range 0 to 1; the largest draw gives 1, so callers have to cope with
// both ends.
double UnitD(UInt x) { return double(x) * 2.3283064370807974e-10; }
float Unit(Random& r) { return float(UnitD(r.next())); }

// A point of the perimeter through n points, uniform by length; l holds the side lengths.
Vec Perimeter(Random& r, const Vec* p, Int n) {
  float l[4], sum = 0;
  for (Int i = 0; i < n; i++) l[i] = Dist(p[i], p[i + 1 == n ? 0 : i + 1]);
  for (Int i = n - 1; i >= 0; i--) sum += l[i];
  // d is the length still to walk: sides 3, 4 and 5 with a draw of 0.5 give d = 6, which passes
  // the first side and stops 3 / 4 along the second. A side of zero length fails d < l[i], so
  // nothing is divided by it.
  float d = Unit(r) * sum;
  for (Int i = 0; i < n; i++) {
    if (d < l[i]) return p[i] + (p[i + 1 == n ? 0 : i + 1] - p[i]) * (d / l[i]);
    d -= l[i];
  }
  // Reached when the draw is 1 or rounding leaves a remainder; the outline closes at p[0].
  return p[0];
}

// A skinned position: the vertex follows the bone of its larger weight.
Vec Skin(const Vec& pos, const Byte bone[2], float weight, const AnimatedSkeleton& skel,
         const Byte* map) {
  // Bone numbers count from 1, so 0 wraps to 255 in the cast below, and bone() answers with the
  // root for an index beyond its bones. A map translates the number first.
  Byte b = weight >= 0.5f ? bone[0] : bone[1];
  if (map) b = map[b];
  return pos * skel.bone(Byte(b - 1)).matrix;
}

Vec MeshBasePoint(Random& r, const MeshBase& m, const AnimatedSkeleton* skel) {
  UInt n = UInt(m.tris) + UInt(m.quads);
  // Faces are equally likely whatever their area, with triangles numbered before quads. The caller
  // has checked that there is a face, which keeps n from being 0.
  UInt i = r.next() % n;
  Int ind[4], count;
  if (i < UInt(m.tris)) {
    if (!m.triInd) return Vec(0, 0, 0);
    const VecI& t = m.triInd[i];
    ind[0] = t.x, ind[1] = t.y, ind[2] = t.z, count = 3;
  } else {
    if (!m.quadInd) return Vec(0, 0, 0);
    const VecI4& q = m.quadInd[i - UInt(m.tris)];
    ind[0] = q.x, ind[1] = q.y, ind[2] = q.z, ind[3] = q.w, count = 4;
  }
  Vec p[4];
  Bool skin = skel && m.vtxBone && m.vtxBlend;
  for (Int k = 0; k < count; k++) {
    if (!m.vtxPos || ind[k] < 0 || ind[k] >= m.vtxs) return Vec(0, 0, 0);  // damaged indexes
    p[k] = m.vtxPos[ind[k]];
    if (skin) {
      const ByteVec4& b = m.vtxBone[ind[k]];
      Byte bone[2] = {b.x, b.y};
      p[k] = Skin(p[k], bone, m.vtxBlend[ind[k]], *skel, nullptr);
    }
  }
  if (count == 3) return r(Tri(p[0], p[1], p[2]), true);
  return r(Quad(p[0], p[1], p[2], p[3]), true);
}

Vec MeshRenderPoint(Random& r, MeshRender& m, const AnimatedSkeleton* skel) {
  Int posOfs = m.vtxOfs(VTX_POSITION);
  if (m.tris <= 0 || posOfs < 0) return Vec(0, 0, 0);
  const Byte* vtx = m.vb.lock(1);
  const Byte* idx = static_cast<const Byte*>(m.ib.lock(1));
  // Stays zero for unusable data. Failures fall through instead of returning, so that both unlocks
  // run.
  Vec result(0, 0, 0);
  if (vtx && idx) {
    UInt i = r.next() % UInt(m.tris);
    Int boneOfs = m.vtxOfs(VTX_BONE_INDEX), weightOfs = m.vtxOfs(VTX_BONE_WEIGHT);
    Bool skin = skel && boneOfs >= 0 && weightOfs >= 0;
    const Byte* map = nullptr;
    // Splits cover consecutive runs of triangles: with runs of 10 and 5, triangle 12 belongs to
    // the second, and its bone numbers go through that split's map.
    if (skin && m.split) {
      UInt first = 0;
      for (Int s = 0; s < m.splits; s++) {
        UInt end = first + UInt(m.split[s].tris);
        if (i < end) {
          map = m.split[s].bones;
          break;
        }
        first = end;
      }
    }
    // Damaged data: every index and offset has to lie inside its buffer.
    Bool ok = Long(i) * 3 + 3 <= m.ib.indCount && posOfs + 12 <= m.vb.vtxSize &&
              (!skin || (boneOfs + 4 <= m.vb.vtxSize && weightOfs + 4 <= m.vb.vtxSize));
    Vec p[3];
    for (Int k = 0; ok && k < 3; k++) {
      Long at = Long(i) * 3 + k;
      UInt v;
      if (m.ib.bit16) {
        UShort s;
        std::memcpy(&s, idx + at * 2, 2);
        v = s;
      } else {
        std::memcpy(&v, idx + at * 4, 4);
      }
      if (v >= UInt(m.vb.vtxCount)) {
        ok = false;
        break;
      }
      const Byte* src = vtx + Long(v) * m.vb.vtxSize;
      std::memcpy(&p[k], src + posOfs, 12);
      if (skin) {
        float w;
        std::memcpy(&w, src + weightOfs, 4);
        p[k] = Skin(p[k], src + boneOfs, w, *skel, map);
      }
    }
    if (ok) result = r(Tri(p[0], p[1], p[2]), true);
  }
  m.ib.unlock();
  m.vb.unlock();
  return result;
}

}  // namespace

Vec Random::vec() {
  // Declarators are evaluated left to right, whereas draws written as constructor arguments would
  // have no fixed order.
  float z = Unit(*this), y = Unit(*this), x = Unit(*this);
  return Vec(x, y, z);
}

Vec Random::operator()(const Edge& e) { return e.p[0] + (e.p[1] - e.p[0]) * Unit(*this); }

Vec Random::operator()(const Tri& t, Bool inside) {
  if (!inside) return Perimeter(*this, t.p, 3);
  float a = Unit(*this), b = Unit(*this);
  // A pair beyond the diagonal lies in the other half of the parallelogram and is folded back:
  // (0.8, 0.6) becomes (0.2, 0.4). The density stays even without drawing again.
  if (a + b > 1) {
    a = 1 - a;
    b = 1 - b;
  }
  return t.p[0] + (t.p[1] - t.p[0]) * a + (t.p[2] - t.p[0]) * b;
}

Vec Random::operator()(const Quad& q, Bool inside) {
  if (!inside) return Perimeter(*this, q.p, 4);
  // Cut along the diagonal from p[1] to p[3]; choosing by area keeps the density even when the
  // halves differ in size.
  Tri t0(q.p[0], q.p[1], q.p[3]), t1(q.p[1], q.p[2], q.p[3]);
  float a0 = t0.area(), a1 = t1.area();
  float r = Unit(*this) * (a1 + a0);
  return (*this)(r <= a0 ? t0 : t1, true);
}

Vec2 Random::operator()(const Rect& r, Bool inside) {
  float w = r.max.x - r.min.x, h = r.max.y - r.min.y;
  if (inside) {
    float y = Unit(*this);
    return Vec2(r.min.x + Unit(*this) * w, r.min.y + y * h);
  }
  // The sides are laid end to end: min.y, max.y, min.x, max.x. For w = 4 and h = 2, d = 9 passes
  // the first two and lands 1 up the min.x side.
  float d = 2 * Unit(*this) * (h + w);
  if (d <= w) return Vec2(r.min.x + d, r.min.y);
  d -= w;
  if (d <= w) return Vec2(r.min.x + d, r.max.y);
  d -= w;
  if (d <= h) return Vec2(r.min.x, r.min.y + d);
  return Vec2(r.max.x, r.min.y + d - h);
}

Vec Random::operator()(const Box& b, Bool inside) {
  Vec s = b.size();
  if (inside) return b.min + vec() * s;
  // Each value is the area of one face across that axis. A size of (1, 2, 3) gives 6, 3 and 2, 22
  // in all; d = 13 passes both x faces and, with 1 left, lands on the min.y face.
  float ax = s.z * s.y, ay = s.z * s.x, az = s.y * s.x;
  float d = 2 * Unit(*this) * (az + ay + ax);
  Vec p;
  Bool across = true;  // one of the faces across x
  if (d <= ax) {
    p.x = b.min.x;
  } else {
    d -= ax;
    if (d <= ax)
      p.x = b.max.x;
    else
      across = false;
  }
  if (across) {
    p.z = b.min.z + Unit(*this) * s.z;
    p.y = b.min.y + Unit(*this) * s.y;
    return p;
  }
  d -= ax;
  if (d <= ay) {
    p.x = b.min.x + (*this)(s.x);
    p.y = b.min.y;
    p.z = b.min.z + (*this)(s.z);
    return p;
  }
  d -= ay;
  if (d <= ay) {
    p.x = b.min.x + (*this)(s.x);
    p.y = b.max.y;
    p.z = b.min.z + (*this)(s.z);
    return p;
  }
  d -= ay;
  p.x = b.min.x + (*this)(s.x);
  p.y = b.min.y + (*this)(s.y);
  p.z = d <= az ? b.min.z : b.max.z;
  return p;
}

Vec Random::operator()(const OrientedBox& o, Bool inside) { return (*this)(o.box, inside) * o.matrix; }

Vec2 Random::operator()(const Circle& c, Bool inside) {
  float s, co;
  SinCos(s, co, Unit(*this) * PI2);
  // Area grows with the square of the radius, so the root keeps points from crowding the centre: a
  // draw of 0.25 gives half the radius.
  float rho = inside ? Sqrt(Unit(*this)) * c.r : c.r;
  return c.pos + Vec2(co, s) * rho;
}

Vec Random::operator()(const Ball& b, Bool inside) {
  float s, c;
  SinCos(s, c, Unit(*this) * PI2);
  // Equal slices of a sphere's height have equal surface, so an even y gives even directions. The
  // cube root below does the same for volume: 0.125 gives half the radius.
  double y = 2 * UnitD(next()) - 1;
  float k = float(Sqrt(1 - y * y));
  Vec dir(c * k, float(y), s * k);
  float rho = inside ? Cbrt(Unit(*this)) * b.r : b.r;
  return b.pos + dir * rho;
}

Vec Random::operator()(const Tube& t, Bool inside) {
  Vec p = PerpN(t.up), q = Cross(t.up, p);
  // With inside unset the circle yields its rim, so points fall on the side wall and not on the
  // end discs. The capsule relies on this.
  Vec2 c = (*this)(Circle(t.r, Vec2(0, 0)), inside);
  float h = (Unit(*this) - 0.5f) * t.h;
  return t.pos + t.up * h + q * c.x + p * c.y;
}

Vec Random::operator()(const Capsule& c, Bool inside) {
  // c.h includes both round ends, which together make one ball. On the surface, r = 1 and h = 4
  // give a total of 8 pi and ends of 4 pi, so half of the points go to the ends.
  float total, ends;
  if (inside) {
    total = float(double(c.h - c.r * 0.6666667f) * c.r * c.r * PI_D);
    ends = float(double(c.r) * c.r * c.r * 4.1887902047863905);
  } else {
    total = float(double(c.r) * c.h * 2 * PI_D);
    ends = float(double(c.r) * c.r * 4 * PI_D);
  }
  if (Unit(*this) * total < ends) {
    Vec p = (*this)(Ball(c.r, Vec(0, 0, 0)), inside);
    // Picks the end by the half of the ball that p lies in, then moves p out to that end's centre.
    float sg = float(Sign(Dot(p, c.up)));
    return c.pos + p + c.up * ((c.h * 0.5f - c.r) * sg);
  }
  return (*this)(Tube(c.r, c.h - 2 * c.r, c.pos, c.up), inside);
}

Vec Random::operator()(const Torus& t, Bool inside) {
  Vec2 c = (*this)(Circle(t.r, Vec2(0, 0)), inside);
  float angle = Unit(*this) * PI2;
  Matrix m;
  m.setPosUp(t.pos, t.up);
  Vec axis = m.y;
  axis.normalize();
  // The qualified call turns the axes only; Matrix::rotate would also swing pos about the world
  // origin and move the torus.
  m.Matrix3::rotate(axis, angle);
  return Vec(t.R + c.x, c.y, 0) * m;
}

Vec Random::operator()(const Cone& c, Bool inside) {
  float rmin = Min(c.r_low, c.r_high), rmax = Max(c.r_low, c.r_high);
  Matrix3 m;
  m.setUp(c.up);
  auto disc = [&](float radius, const Vec& at) {
    Vec2 p = (*this)(Circle(radius, Vec2(0, 0)), true);
    return at + m.x * p.x + m.z * p.y;
  };
  // The height fraction; cube roots inside, square roots on the side wall.
  auto height = [&](Bool volume) {
    if (c.h <= 0) return 0.0f;
    if (Equal(c.r_low, c.r_high)) return volume ? Unit(*this) : (*this)(1.0f);
    float t;
    if (rmin <= EPS) {
      t = volume ? Cbrt((*this)(1.0f)) : Sqrt((*this)(1.0f));
    } else {
      // The cone is extended to its apex and the distance from there is drawn. Radii 1 and 3 with
      // h = 4 give k = 0.5, d0 = 2, H = 6 and f = 1 / 3; a volume draw of 8 / 27 has the cube root
      // 2 / 3, so distance 4 and t = 0.5.
      float k = (rmax - rmin) / c.h;
      float d0 = rmin / k;  // the apex's distance beyond the small end
      float H = c.h + d0, f = d0 / H;
      if (volume)
        t = Clamp((Cbrt((*this)(f * f * f, 1.0f)) * H - d0) / (H - d0), 0, 1);
      else
        t = LerpRS(d0, H, Sqrt((*this)(f * f, 1.0f)) * H);
    }
    // t runs from the narrow end, so it is flipped when that end is the top.
    return c.r_low > c.r_high ? 1 - t : t;
  };
  if (inside) {
    float t = height(true);
    return disc(c.r_low + (c.r_high - c.r_low) * t, c.pos + c.up * (c.h * t));
  }
  float d = Unit(*this) * c.area();
  float bottom = float(PI_D * c.r_low * c.r_low), top = float(PI_D * c.r_high * c.r_high);
  if (d <= bottom) return disc(c.r_low, c.pos);
  d -= bottom;
  if (d <= top) return disc(c.r_high, c.pos + c.up * c.h);
  float t = height(false);
  float s, co;
  SinCos(s, co, Unit(*this) * PI2);
  float rho = c.r_low + (c.r_high - c.r_low) * t;
  return c.pos + c.up * (c.h * t) + m.x * (rho * co) + m.z * (rho * s);
}

Vec Random::operator()(const Pyramid& p, Bool inside) {
  Vec x = Cross(p.perp, p.dir);
  if (inside) {
    // pos is the apex and the half-width at distance t is scale * t. Sections grow with t squared,
    // hence the cube root.
    float t = Cbrt(Unit(*this)) * p.h;
    float a = p.scale * (2 * Unit(*this) - 1) * t;
    float b = p.scale * (2 * Unit(*this) - 1) * t;
    return p.pos + p.dir * t + p.perp * a + x * b;
  }
  Vec c = p.pos + p.dir * p.h;
  float s = p.scale * p.h;
  float base = (2 * s) * (2 * s);
  float d = Unit(*this) * p.area();
  if (d < base) {
    // d is already even over [0, base), so it serves as the second coordinate without another
    // draw: base = 4 and d = 3 give w = 0.5.
    float v = 2 * Unit(*this) - 1, w = 2 * d / base - 1;
    return c + p.perp * (s * v) + x * (s * w);
  }
  // The sides between neighbouring base corners, around the base.
  Vec corner[4] = {c + x * s + p.perp * s, c - x * s + p.perp * s, c - x * s - p.perp * s,
                   c + x * s - p.perp * s};
  // The four sides are equal in area, so two bits choose one evenly; the mask joins corner 3 back
  // to corner 0.
  UInt side = next() & 3;
  return (*this)(Tri(p.pos, corner[side], corner[(side + 1) & 3]), true);
}

Vec Random::operator()(const Shape& s, Bool inside) {
  switch (s.type) {
    case SHAPE_POINT: return s.point;
    case SHAPE_EDGE: return (*this)(s.edge);
    case SHAPE_RECT: {
      Vec2 p = (*this)(s.rect, inside);
      return Vec(p.x, p.y, 0);
    }
    case SHAPE_BOX: return (*this)(s.box, inside);
    case SHAPE_OBOX: return (*this)(s.obox, inside);
    case SHAPE_CIRCLE: {
      Vec2 p = (*this)(s.circle, inside);
      return Vec(p.x, p.y, 0);
    }
    case SHAPE_BALL: return (*this)(s.ball, inside);
    case SHAPE_CAPSULE: return (*this)(s.capsule, inside);
    case SHAPE_TUBE: return (*this)(s.tube, inside);
    case SHAPE_TORUS: return (*this)(s.torus, inside);
    case SHAPE_CONE: return (*this)(s.cone, inside);
    case SHAPE_PYRAMID: return (*this)(s.pyramid, inside);
    default: return Vec(0, 0, 0);
  }
}

Vec Random::operator()(const Mesh& mesh, const AnimatedSkeleton* skel) {
  Random& r = SharedRandom;
  if (!mesh.parts.data || mesh.parts.count <= 0) return Vec(0, 0, 0);
  // Parts are equally likely whatever their size. Base geometry is preferred, and render buffers
  // are read only when the part has no base faces.
  MeshPart& part = mesh.parts[Int(r.next() % UInt(mesh.parts.count))];
  if (part.base.tris > 0 || part.base.quads > 0) return MeshBasePoint(r, part.base, skel);
  return MeshRenderPoint(r, part.render, skel);
}

}  // namespace OE
