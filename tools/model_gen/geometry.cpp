/*
 * Builds shapes out of vertices and faces held in parallel arrays, then copies them into a mesh
 * base. Shapes add their points through vertex and their faces through quad or tri, which pick the
 * winding from the vertex normals, so a shape has to give correct normals but need not care about
 * corner order. Spheres, capsules, cylinders and cones are profiles handed to lathe. To skin,
 * paint or move one shape, take count() before adding it and pass that as `first`: those methods
 * work from there to the end of the arrays.
 */
#include "tools/model_gen/geometry.h"

#include <cmath>

#include "engine/math/ball.h"
#include "engine/math/box.h"
#include "tools/model_gen/model_kit.h"

namespace ModelGen {

namespace {

constexpr float PI2 = 6.2831853f;
constexpr Int SHAFT_RINGS = 4;  // sections along a capsule's, cylinder's or cone's side

// Any unit vector across d.
Vec Across(const Vec& d) {
  // d must be a unit vector. Near the y axis a cross product with y would shrink towards zero, so
  // from 0.9 on the x axis is used.
  Vec p = std::fabs(d.y) < 0.9f ? Cross(d, Vec(0, 1, 0)) : Cross(d, Vec(1, 0, 0));
  p.normalize();
  return p;
}

}  // namespace

// Gives the new vertex's index. It starts without a bone, and col is not extended here, so col may
// be shorter than pos until paint, append or toBase fills the gap with white.
Int Geometry::vertex(const Vec& p, const Vec& n, const Vec2& t) {
  pos.push_back(p);
  Vec u = n;
  u.normalize();
  nrm.push_back(u);
  uv.push_back(t);
  bone.push_back(ByteVec4(0, 0, 0, 0));
  blend.push_back(1);
  return Int(pos.size()) - 1;
}

void Geometry::quad(Int a, Int b, Int c, Int d) {
  // The sum of both halves' normals, so a quad with one collapsed half still has a direction.
  const Vec face = Cross(pos[size_t(b)] - pos[size_t(a)], pos[size_t(c)] - pos[size_t(b)]) +
                   Cross(pos[size_t(d)] - pos[size_t(c)], pos[size_t(a)] - pos[size_t(d)]);
  const Vec n = nrm[size_t(a)] + nrm[size_t(b)] + nrm[size_t(c)] + nrm[size_t(d)];
  if (Dot(face, face) < 1e-12f) return;  // no area
  const VecI4 q = Dot(face, n) >= 0 ? VecI4(a, b, c, d) : VecI4(d, c, b, a);
  // A quad with two corners at one point (at a pole or a cone's tip) is a triangle: the quad's
  // other half would be drawn with no area. The half kept is the one the quad draws.
  auto same = [this](Int i, Int j) { return Dist2(pos[size_t(i)], pos[size_t(j)]) < 1e-12f; };
  // Corners are compared by place, not index, since lathe makes a separate vertex for each column
  // even at a pole. The quad's halves are (x, y, w) and (w, y, z).
  if (same(q.x, q.y) || same(q.w, q.x))
    tris.push_back(VecI(q.w, q.y, q.z));
  else if (same(q.y, q.z) || same(q.z, q.w))
    tris.push_back(VecI(q.x, q.y, q.w));
  else
    quads.push_back(q);
}

void Geometry::tri(Int a, Int b, Int c) {
  const Vec face = Cross(pos[size_t(b)] - pos[size_t(a)], pos[size_t(c)] - pos[size_t(b)]);
  const Vec n = nrm[size_t(a)] + nrm[size_t(b)] + nrm[size_t(c)];
  if (Dot(face, face) < 1e-12f) return;
  if (Dot(face, n) >= 0)
    tris.push_back(VecI(a, b, c));
  else
    tris.push_back(VecI(c, b, a));
}

void Geometry::box(const Vec& centre, const Vec& size, const Matrix3& turn) {
  MeshBase b;
  ModelKit::FlatBox(b, Box(size * -0.5f, size * 0.5f));
  // Taken before the vertices go in: b's face indices count from 0 and must be shifted past what
  // is already here.
  const Int first = count();
  for (Int i = 0; i < b.vtxs; i++) {
    // The texture repeats about once per unit of the larger side.
    const Vec2 t = b.vtxTex0[i] * (std::fmax(std::fmax(size.x, size.y), size.z) * 0.5f + 0.5f);
    vertex(b.vtxPos[i] * turn + centre, b.vtxNrm[i] * turn, t);
  }
  for (Int q = 0; q < b.quads; q++)
    quad(first + b.quadInd[q].x, first + b.quadInd[q].y, first + b.quadInd[q].z, first + b.quadInd[q].w);
}

void Geometry::sphere(const Vec& centre, float r, const Vec& s, Int rings, Int around) {
  std::vector<Profile> profile;
  for (Int k = 0; k <= rings; k++) {
    const float a = -1.5707963f + 3.14159265f * float(k) / float(rings);
    // Runs from pole to pole: with 8 rings, k = 4 gives angle 0, so the widest ring lies r along
    // the axis.
    profile.push_back({r + r * std::sin(a), r * std::cos(a), std::sin(a), std::cos(a)});
  }
  const Int first = count();
  lathe(Vec(0, -r, 0), Vec(0, r, 0), profile, around);
  for (Int i = first; i < count(); i++) {
    pos[size_t(i)] = Vec(pos[size_t(i)].x * s.x, pos[size_t(i)].y * s.y, pos[size_t(i)].z * s.z) + centre;
    // Dividing by the scale keeps normals square to the stretched surface, so no component of s
    // may be 0. The faces were wound before scaling; one negative component would turn them inside
    // out.
    Vec n(nrm[size_t(i)].x / s.x, nrm[size_t(i)].y / s.y, nrm[size_t(i)].z / s.z);
    n.normalize();
    nrm[size_t(i)] = n;
  }
}

// The profile needs at least two points, since the texture's row coordinate divides by rows - 1,
// and a and b must differ. b only gives the direction: `along` is a plain distance from a and may
// run past either end, as capsule's does.
void Geometry::lathe(const Vec& a, const Vec& b, const std::vector<Profile>& profile, Int around) {
  Vec axis = b - a;
  axis.normalize();
  const Vec u = Across(axis), v = Cross(axis, u);
  const Int first = count();
  const Int rows = Int(profile.size());
  for (Int r = 0; r < rows; r++) {
    const Profile& p = profile[size_t(r)];
    // One column more than there are sides: the last lies on the first but has texture coordinate
    // 1 instead of 0, so the texture does not run backwards across the seam. 14 sides make 15
    // vertices a row.
    for (Int k = 0; k <= around; k++) {
      const float ang = PI2 * float(k) / float(around);
      const Vec out = u * std::cos(ang) + v * std::sin(ang);
      vertex(a + axis * p.along + out * p.radius, axis * p.nAlong + out * p.nOut,
             Vec2(float(k) / float(around), float(r) / float(rows - 1)));
    }
  }
  for (Int r = 0; r + 1 < rows; r++)
    for (Int k = 0; k < around; k++) {
      const Int lo = first + r * (around + 1) + k, hi = lo + around + 1;
      quad(lo, lo + 1, hi + 1, hi);
    }
}

// The round caps reach r beyond a and b, so the whole is Dist(a, b) + 2r long.
void Geometry::capsule(const Vec& a, const Vec& b, float r) {
  const float len = Dist(a, b);
  std::vector<Profile> profile;
  constexpr Int CAP = 4;
  for (Int k = 0; k <= CAP; k++) {
    const float t = -1.5707963f + 1.5707963f * float(k) / float(CAP);
    profile.push_back({r * std::sin(t), r * std::cos(t), std::sin(t), std::cos(t)});
  }
  // Rings along the shaft, so that two bones can bend it.
  for (Int k = 1; k < SHAFT_RINGS; k++) profile.push_back({len * float(k) / float(SHAFT_RINGS), r, 0, 1});
  for (Int k = 0; k <= CAP; k++) {
    const float t = 1.5707963f * float(k) / float(CAP);
    profile.push_back({len + r * std::sin(t), r * std::cos(t), std::sin(t), std::cos(t)});
  }
  lathe(a, b, profile);
}

void Geometry::cylinder(const Vec& a, const Vec& b, float r) { cone(a, b, r, r); }

void Geometry::cone(const Vec& a, const Vec& b, float r0, float r1, Int around, Int sections) {
  const float len = Dist(a, b);
  // x ends up as the outward part and y as the part along the axis. With length 4, r0 = 3 and r1 =
  // 0 it becomes (0.8, 0.6): 0.8 outwards, 0.6 towards the tip.
  Vec side(len, r0 - r1, 0);  // normal of the slanted side: (along, out)
  side.normalize();
  // The base's rim is in the profile twice, once with the cap's normal and once with the side's,
  // which keeps the edge sharp. The quads between the two rows have no area and quad drops them.
  std::vector<Profile> profile = {{0, 0, -1, 0}, {0, r0, -1, 0}};
  for (Int k = 0; k <= sections; k++) {
    const float f = float(k) / float(sections);
    profile.push_back({len * f, r0 + (r1 - r0) * f, side.y, side.x});
  }
  // A pointed end needs no cap; the side's last row already meets at the tip.
  if (r1 > 0) {
    profile.push_back({len, r1, 1, 0});
    profile.push_back({len, 0, 1, 0});
  }
  lathe(a, b, profile, around);
}

// Walls and a top, but no bottom. The outline holds x and z, is closed from its last point to its
// first, and should be visible whole from its average point, which both the outward test and the
// top's fan rely on.
void Geometry::extrude(float y0, float y1, const std::vector<Vec2>& outline) {
  const Int n = Int(outline.size());
  if (n < 3) return;
  Vec2 c(0, 0);
  for (const Vec2& p : outline) c += p;
  c /= float(n);
  float around = 0;
  for (Int i = 0; i < n; i++) {
    const Vec2 p = outline[size_t(i)], q = outline[size_t((i + 1) % n)];
    const float len = Dist(p, q);
    Vec out(q.y - p.y, 0, p.x - q.x);
    // Outwards: away from the centre.
    if (Dot(out, Vec(p.x - c.x, 0, p.y - c.y)) < 0) out = -out;
    // Each wall has four vertices of its own, so corners stay sharp. Texture coordinates are in
    // world units and carry on from wall to wall: a unit square's walls start at 0, 1, 2 and 3.
    const Int s = vertex(Vec(p.x, y0, p.y), out, Vec2(around, 0));
    vertex(Vec(q.x, y0, q.y), out, Vec2(around + len, 0));
    vertex(Vec(q.x, y1, q.y), out, Vec2(around + len, y1 - y0));
    vertex(Vec(p.x, y1, p.y), out, Vec2(around, y1 - y0));
    quad(s, s + 1, s + 2, s + 3);
    around += len;
  }
  const Int centre = vertex(Vec(c.x, y1, c.y), Vec(0, 1, 0), c * 0.25f);
  const Int top = count();
  for (const Vec2& p : outline) vertex(Vec(p.x, y1, p.y), Vec(0, 1, 0), p * 0.25f);
  for (Int i = 0; i < n; i++) tri(centre, top + i, top + (i + 1) % n);
}

void Geometry::ring(float y, float r0, float r1, Int around) {
  const Int first = count();
  for (Int k = 0; k <= around; k++) {
    const float a = PI2 * float(k) / float(around);
    vertex(Vec(std::cos(a) * r0, y, std::sin(a) * r0), Vec(0, 1, 0), Vec2(float(k) / float(around), 0));
    vertex(Vec(std::cos(a) * r1, y, std::sin(a) * r1), Vec(0, 1, 0), Vec2(float(k) / float(around), 1));
  }
  for (Int k = 0; k < around; k++) {
    const Int i = first + k * 2;
    // Even offsets are the inner circle and odd ones the outer, so this goes inner, outer, next
    // outer, next inner.
    quad(i, i + 1, i + 3, i + 2);
  }
}

void Geometry::setBone(Int first, Int a) {
  for (Int i = first; i < count(); i++) {
    // Stored one higher because 0 means no bone; a byte therefore holds indices up to 254.
    bone[size_t(i)] = ByteVec4(Byte(a + 1), 0, 0, 0);
    blend[size_t(i)] = 1;
  }
}

void Geometry::setBones(Int first, Int a, Int b, const Vec& p, const Vec& q) {
  const Vec d = q - p;
  const float len2 = Dot(d, d);
  for (Int i = first; i < count(); i++) {
    // Position along p to q, 0 at p and 1 at q; if the two coincide, everything goes to a.
    const float t = len2 > 0 ? Dot(pos[size_t(i)] - p, d) / len2 : 0;
    // All on a over the first quarter, all on b over the last, blended between.
    float w = (0.75f - t) / 0.5f;
    w = w < 0 ? 0 : w > 1 ? 1 : w;
    bone[size_t(i)] = ByteVec4(Byte(a + 1), Byte(b + 1), 0, 0);
    blend[size_t(i)] = w;
  }
}

void Geometry::transform(Int first, const Matrix& m) {
  for (Int i = first; i < count(); i++) {
    pos[size_t(i)] = pos[size_t(i)] * m;
    // Normals take the matrix without its translation. This suits turns and even scaling; uneven
    // scaling would tilt them off the surface, and faces are not rewound for a mirroring matrix.
    Vec n = nrm[size_t(i)] * static_cast<const Matrix3&>(m);
    n.normalize();
    nrm[size_t(i)] = n;
  }
}

void Geometry::paint(Int first, const Vec& c) {
  // Vertices added before `first` and never painted become white here.
  col.resize(pos.size(), Vec(1, 1, 1));
  for (size_t i = size_t(first); i < col.size(); i++) col[i] = c;
}

// g must be a different object, as a vector's own range can't be inserted into itself.
void Geometry::append(const Geometry& g) {
  const Int first = count();
  if (!col.empty() || !g.col.empty()) {
    // Filled up to the old vertex count first, so that g's colours land on g's vertices; the
    // second resize covers those g left unpainted. If neither side is painted, col stays empty and
    // toBase writes no colours.
    col.resize(pos.size(), Vec(1, 1, 1));
    col.insert(col.end(), g.col.begin(), g.col.end());
    col.resize(pos.size() + g.pos.size(), Vec(1, 1, 1));
  }
  pos.insert(pos.end(), g.pos.begin(), g.pos.end());
  nrm.insert(nrm.end(), g.nrm.begin(), g.nrm.end());
  uv.insert(uv.end(), g.uv.begin(), g.uv.end());
  bone.insert(bone.end(), g.bone.begin(), g.bone.end());
  blend.insert(blend.end(), g.blend.begin(), g.blend.end());
  for (const VecI4& q : g.quads) quads.push_back(VecI4(q.x + first, q.y + first, q.z + first, q.w + first));
  for (const VecI& t : g.tris) tris.push_back(VecI(t.x + first, t.y + first, t.z + first));
}

void Geometry::toBase(MeshBase& base, bool skinned) const {
  UInt flag = MESH_VTX_NORMAL | MESH_VTX_UV0;
  if (skinned) flag |= MESH_VTX_BONE_INDEXES | MESH_VTX_BONE_WEIGHT;
  if (!col.empty()) flag |= MESH_VTX_COLOR;
  // The flags must cover each array written below, so they are settled before the base is created.
  base.create(count(), 0, Int(tris.size()), Int(quads.size()), flag);
  for (Int i = 0; i < count(); i++) {
    base.vtxPos[i] = pos[size_t(i)];
    base.vtxNrm[i] = nrm[size_t(i)];
    base.vtxTex0[i] = uv[size_t(i)];
    if (skinned) {
      base.vtxBone[i] = bone[size_t(i)];
      base.vtxBlend[i] = blend[size_t(i)];
    }
    if (!col.empty()) {
      // Vertices added after the last paint have no entry in col and come out white.
      const Vec c = size_t(i) < col.size() ? col[size_t(i)] : Vec(1, 1, 1);
      // Clamped before rounding, so values outside 0 to 1 can't wrap around in the byte; 0.5 gives
      // 128.
      auto b = [](float f) { return Byte(std::lround(std::fmin(std::fmax(f, 0.0f), 1.0f) * 255)); };
      base.vtxColor[i] = Color(b(c.x), b(c.y), b(c.z), 255);
    }
  }
  for (size_t i = 0; i < tris.size(); i++) base.triInd[i] = tris[i];
  for (size_t i = 0; i < quads.size(); i++) base.quadInd[i] = quads[i];
}

}  // namespace ModelGen
