#include "tools/model_gen/smooth_body.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>

namespace ModelGen {

namespace {

constexpr size_t MAX_GRID_POINTS = size_t(1) << 23;

Vec Min(const Vec& a, const Vec& b) { return Vec(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)); }
Vec Max(const Vec& a, const Vec& b) { return Vec(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)); }

// The polynomial smooth minimum: equal to min(a, b) where they differ by more than k.
float SmoothMin(float a, float b, float k) {
  const float h = std::fmax(k - std::fabs(a - b), 0.0f) / k;
  return std::fmin(a, b) - h * h * k * 0.25f;
}

struct Field {
  const std::vector<BodyShape>& shapes;
  float k;
  float operator()(const Vec& p) const {
    float d = shapes[0].distance(p);
    for (size_t i = 1; i < shapes.size(); i++) d = SmoothMin(d, shapes[i].distance(p), k);
    return d;
  }
  Vec gradient(const Vec& p, float h) const {
    Vec g((*this)(p + Vec(h, 0, 0)) - (*this)(p - Vec(h, 0, 0)), (*this)(p + Vec(0, h, 0)) - (*this)(p - Vec(0, h, 0)),
          (*this)(p + Vec(0, 0, h)) - (*this)(p - Vec(0, 0, h)));
    const float l = g.length();
    return l > 0 ? g / l : Vec(0, 1, 0);
  }
};


// A texture chart: coordinates wrapped round an axis, `repeats` whole turns of the texture
// round it (so the wrap-around seam does not show) and one texture along it per tile.
struct Chart {
  size_t id = 0;
  Vec origin{0, 0, 0}, axis{0, 1, 0}, side{1, 0, 0}, up{0, 0, 1};
  float tile = 1, repeats = 1;
  Vec2 at(const Vec& p) const {
    const Vec q = p - origin;
    const float angle = std::atan2(Dot(q, up), Dot(q, side));
    return Vec2(angle / 6.2831853f * repeats, Dot(q, axis) / tile);
  }
};

// One chart per shape, round its long axis; a shape lying along the line of an earlier one
// (the two halves of a trunk) shares that one's chart, so the pattern runs on across them.
std::vector<Chart> Charts(const std::vector<BodyShape>& shapes, float tile) {
  std::vector<Chart> charts;
  std::vector<float> radius;
  for (const BodyShape& sh : shapes) {
    Chart c;
    float r = 0;
    switch (sh.kind) {
      case BodyShape::Segment: {
        const Vec d = sh.b - sh.a;
        if (d.length() > 1e-6f) c.axis = d / d.length();
        c.origin = sh.a;
        r = (sh.r0 + sh.r1) * 0.5f;
        break;
      }
      case BodyShape::Ellipsoid:
      case BodyShape::Block: {
        const Vec axes[3] = {sh.turn.x, sh.turn.y, sh.turn.z};
        const float radii[3] = {sh.radii.x, sh.radii.y, sh.radii.z};
        const int longest = radii[0] >= radii[1] && radii[0] >= radii[2] ? 0 : radii[1] >= radii[2] ? 1 : 2;
        c.axis = axes[longest];
        c.origin = sh.a;
        r = (radii[0] + radii[1] + radii[2] - radii[longest]) * 0.5f;
        break;
      }
    }
    c.side = Cross(std::fabs(c.axis.y) < 0.9f ? Vec(0, 1, 0) : Vec(1, 0, 0), c.axis);
    c.side.normalize();
    c.up = Cross(c.axis, c.side);
    c.tile = tile;
    c.repeats = std::fmax(1.0f, std::round(6.2831853f * r / tile));
    c.id = charts.size();
    for (size_t j = 0; j < charts.size(); j++) {
      const Chart& o = charts[j];
      if (o.id != j || std::fabs(Dot(o.axis, c.axis)) < 0.98f) continue;
      const Vec off = c.origin - o.origin;
      if ((off - o.axis * Dot(off, o.axis)).length() < std::fmax(r, radius[j])) {
        c = o;
        break;
      }
    }
    charts.push_back(c);
    radius.push_back(r);
  }
  return charts;
}

}  // namespace

float BodyShape::distance(const Vec& p) const {
  switch (kind) {
    case Segment: {
      const Vec ba = b - a, pa = p - a;
      const float len2 = Dot(ba, ba);
      const float t = len2 > 0 ? std::clamp(Dot(pa, ba) / len2, 0.0f, 1.0f) : 0;
      return (pa - ba * t).length() - (r0 + (r1 - r0) * t);
    }
    case Ellipsoid: {
      const Vec w = p - a;
      const Vec q(Dot(w, turn.x), Dot(w, turn.y), Dot(w, turn.z));
      const Vec n(q.x / radii.x, q.y / radii.y, q.z / radii.z);
      const Vec n2(n.x / radii.x, n.y / radii.y, n.z / radii.z);
      const float k0 = n.length(), k1 = n2.length();
      if (k1 <= 0) return -std::fmin(std::fmin(radii.x, radii.y), radii.z);
      return k0 * (k0 - 1) / k1;
    }
    case Block: {
      const Vec q = p - a;
      const Vec local(std::fabs(Dot(q, turn.x)) - radii.x, std::fabs(Dot(q, turn.y)) - radii.y,
                      std::fabs(Dot(q, turn.z)) - radii.z);
      const Vec out = Max(local, Vec(0, 0, 0));
      return out.length() + std::fmin(std::fmax(local.x, std::fmax(local.y, local.z)), 0.0f);
    }
  }
  return 1e9f;
}

Vec BodyShape::lower() const {
  switch (kind) {
    case Segment: {
      const float r = std::fmax(r0, r1);
      return Min(a, b) - Vec(r, r, r);
    }
    case Ellipsoid: {
      const float r = std::fmax(radii.x, std::fmax(radii.y, radii.z));
      return a - Vec(r, r, r);
    }
    case Block: {
      const float r = radii.length();
      return a - Vec(r, r, r);
    }
  }
  return a;
}

Vec BodyShape::upper() const {
  switch (kind) {
    case Segment: {
      const float r = std::fmax(r0, r1);
      return Max(a, b) + Vec(r, r, r);
    }
    case Ellipsoid: {
      const float r = std::fmax(radii.x, std::fmax(radii.y, radii.z));
      return a + Vec(r, r, r);
    }
    case Block: {
      const float r = radii.length();
      return a + Vec(r, r, r);
    }
  }
  return a;
}

Int BodyShape::boneAt(const Vec& p) const {
  if (boneB < 0 || kind != Segment) return boneA;
  const Vec ba = b - a;
  const float len2 = Dot(ba, ba);
  const float t = len2 > 0 ? Dot(p - a, ba) / len2 : 0;
  return t < 0.5f ? boneA : boneB;
}

bool SmoothBody(const std::vector<BodyShape>& shapes, const BodySettings& s, bool skinned, Geometry& out) {
  if (shapes.empty() || !(s.cell > 0) || !(s.blend > 0)) return false;
  const Field field{shapes, s.blend};
  Vec lo = shapes[0].lower(), hi = shapes[0].upper();
  for (const BodyShape& sh : shapes) lo = Min(lo, sh.lower()), hi = Max(hi, sh.upper());
  const float margin = s.blend + 2 * s.cell;
  lo -= Vec(margin, margin, margin);
  hi += Vec(margin, margin, margin);
  const Vec size = hi - lo;
  // The point count is checked before any size_t product can wrap.
  const double cells = (std::ceil(double(size.x) / s.cell) + 1) * (std::ceil(double(size.y) / s.cell) + 1) *
                       (std::ceil(double(size.z) / s.cell) + 1);
  if (!(cells <= double(MAX_GRID_POINTS))) return false;
  const size_t nx = size_t(std::ceil(size.x / s.cell)) + 1, ny = size_t(std::ceil(size.y / s.cell)) + 1,
               nz = size_t(std::ceil(size.z / s.cell)) + 1;
  auto at = [&](size_t i, size_t j, size_t k) { return (k * ny + j) * nx + i; };
  auto point = [&](size_t i, size_t j, size_t k) { return lo + Vec(float(i), float(j), float(k)) * s.cell; };
  std::vector<float> f(nx * ny * nz);
  for (size_t k = 0; k < nz; k++)
    for (size_t j = 0; j < ny; j++)
      for (size_t i = 0; i < nx; i++) f[at(i, j, k)] = field(point(i, j, k));

  // One vertex per cell the surface crosses: the mean of its edges' crossings, pulled onto the
  // surface by a step along the gradient.
  static const int CORNER[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  static const int EDGE[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  std::vector<int32_t> cellVertex((nx - 1) * (ny - 1) * (nz - 1), -1);
  auto cellAt = [&](size_t i, size_t j, size_t k) { return (k * (ny - 1) + j) * (nx - 1) + i; };
  std::vector<float> positions;
  for (size_t k = 0; k + 1 < nz; k++)
    for (size_t j = 0; j + 1 < ny; j++)
      for (size_t i = 0; i + 1 < nx; i++) {
        float v[8];
        int inside = 0;
        for (int c = 0; c < 8; c++) {
          v[c] = f[at(i + size_t(CORNER[c][0]), j + size_t(CORNER[c][1]), k + size_t(CORNER[c][2]))];
          inside += v[c] < 0;
        }
        if (inside == 0 || inside == 8) continue;
        Vec sum(0, 0, 0);
        int n = 0;
        for (const auto& e : EDGE) {
          const float a = v[e[0]], b = v[e[1]];
          if ((a < 0) == (b < 0)) continue;
          const float t = a / (a - b);
          const Vec pa(static_cast<float>(CORNER[e[0]][0]), static_cast<float>(CORNER[e[0]][1]),
                       static_cast<float>(CORNER[e[0]][2]));
          const Vec pb(static_cast<float>(CORNER[e[1]][0]), static_cast<float>(CORNER[e[1]][1]),
                       static_cast<float>(CORNER[e[1]][2]));
          sum += pa + (pb - pa) * t;
          n++;
        }
        Vec p = point(i, j, k) + sum / float(n) * s.cell;
        const float d = field(p);
        p -= field.gradient(p, s.cell * 0.25f) * d;
        cellVertex[cellAt(i, j, k)] = int32_t(positions.size() / 3);
        positions.insert(positions.end(), {p.x, p.y, p.z});
      }
  if (positions.empty()) return false;
  auto position = [&](uint32_t v) { return Vec(positions[v * 3], positions[v * 3 + 1], positions[v * 3 + 2]); };

  // A quad across every grid edge the surface crosses, between the four cells around it. The
  // quads below are listed so that their faces point along the edge's axis (+x, -y, +z); a quad
  // is turned round where the inside lies at the edge's far end, so that every face points out
  // and neighbours agree (the gradient alone misjudges thin corners).
  std::vector<uint32_t> indices;
  auto addQuad = [&](bool flip, int32_t a, int32_t b, int32_t c, int32_t d) {
    if (a < 0 || b < 0 || c < 0 || d < 0) return;
    if (flip) std::swap(b, d);
    indices.insert(indices.end(), {uint32_t(a), uint32_t(b), uint32_t(c), uint32_t(a), uint32_t(c), uint32_t(d)});
  };
  for (size_t k = 1; k + 1 < nz; k++)
    for (size_t j = 1; j + 1 < ny; j++)
      for (size_t i = 1; i + 1 < nx; i++) {
        const bool in = f[at(i, j, k)] < 0;
        if (in != (f[at(i + 1, j, k)] < 0))
          addQuad(!in, cellVertex[cellAt(i, j - 1, k - 1)], cellVertex[cellAt(i, j, k - 1)], cellVertex[cellAt(i, j, k)],
                  cellVertex[cellAt(i, j - 1, k)]);
        if (in != (f[at(i, j + 1, k)] < 0))
          addQuad(in, cellVertex[cellAt(i - 1, j, k - 1)], cellVertex[cellAt(i, j, k - 1)], cellVertex[cellAt(i, j, k)],
                  cellVertex[cellAt(i - 1, j, k)]);
        if (in != (f[at(i, j, k + 1)] < 0))
          addQuad(!in, cellVertex[cellAt(i - 1, j - 1, k)], cellVertex[cellAt(i, j - 1, k)], cellVertex[cellAt(i, j, k)],
                  cellVertex[cellAt(i - 1, j, k)]);
      }
  if (indices.empty()) return false;

  // Reduced: fewer triangles where the surface is flat, within the error.
  const size_t vertices = positions.size() / 3;
  std::vector<uint32_t> reduced(indices.size());
  const size_t target = size_t(float(indices.size() / 3) * s.keep) * 3;
  reduced.resize(meshopt_simplify(reduced.data(), indices.data(), indices.size(), positions.data(), vertices,
                                  sizeof(float) * 3, target, s.error, 0, nullptr));
  if (reduced.empty()) return false;

  // The kept vertices with normals and bones.
  const size_t kept = vertices;
  std::vector<Vec> normal(kept);
  std::vector<ByteVec4> bones(kept, ByteVec4(0, 0, 0, 0));
  std::vector<float> weights(kept, 1);
  std::vector<bool> used(kept, false);
  for (uint32_t v : reduced) {
    if (used[v]) continue;
    used[v] = true;
    const Vec p = position(v);
    normal[v] = field.gradient(p, s.cell * 0.25f);
    if (!skinned) continue;
    size_t nearest = 0;
    float d1 = 1e9f;
    for (size_t i = 0; i < shapes.size(); i++) {
      const float d = shapes[i].distance(p);
      if (d < d1) d1 = d, nearest = i;
    }
    const Int b1 = std::max<Int>(shapes[nearest].boneAt(p), 0);
    Int b2 = -1;
    float d2 = 1e9f;
    for (size_t i = 0; i < shapes.size(); i++) {
      const Int b = std::max<Int>(shapes[i].boneAt(p), 0);
      const float d = shapes[i].distance(p);
      if (b != b1 && d < d2) d2 = d, b2 = b;
    }
    if (b2 < 0) {
      bones[v] = ByteVec4(Byte(b1 + 1), 0, 0, 0);
    } else {
      bones[v] = ByteVec4(Byte(b1 + 1), Byte(b2 + 1), 0, 0);
      weights[v] = 0.5f + 0.5f * std::clamp((d2 - d1) / s.blend, 0.0f, 1.0f);
    }
  }

  // Texture coordinates: each triangle wrapped around the shape nearest to it (its chart), so
  // that a pattern runs round every limb at the same scale. A vertex where charts meet, or on
  // a chart's wrap-around seam, is split into one copy per chart and side.
  const std::vector<Chart> charts = Charts(shapes, s.tile > 0 ? s.tile : 1.0f);
  std::map<std::tuple<uint32_t, size_t, int>, Int> copies;
  for (size_t t = 0; t + 2 < reduced.size(); t += 3) {
    const uint32_t v[3] = {reduced[t], reduced[t + 1], reduced[t + 2]};
    const Vec centre = (position(v[0]) + position(v[1]) + position(v[2])) / 3.0f;
    size_t nearest = 0;
    float best = 1e9f;
    for (size_t i = 0; i < shapes.size(); i++) {
      const float d = shapes[i].distance(centre);
      if (d < best) best = d, nearest = i;
    }
    const Chart& chart = charts[nearest];
    Vec2 uv[3];
    float lowest = 1e9f, highest = -1e9f;
    for (int c = 0; c < 3; c++) {
      uv[c] = chart.at(position(v[c]));
      lowest = std::fmin(lowest, uv[c].x), highest = std::fmax(highest, uv[c].x);
    }
    // A triangle across the seam: its corners on the low side moved one turn up.
    const bool across = highest - lowest > chart.repeats * 0.5f;
    Int corner[3];
    for (int c = 0; c < 3; c++) {
      const int shift = across && uv[c].x < (lowest + highest) * 0.5f ? 1 : 0;
      uv[c].x += float(shift) * chart.repeats;
      const auto key = std::make_tuple(v[c], chart.id, shift);
      auto found = copies.find(key);
      if (found == copies.end()) {
        const Int at = out.vertex(position(v[c]), normal[v[c]], uv[c]);
        out.bone[size_t(at)] = bones[v[c]];
        out.blend[size_t(at)] = weights[v[c]];
        found = copies.emplace(key, at).first;
      }
      corner[c] = found->second;
    }
    out.tris.push_back(VecI(corner[0], corner[1], corner[2]));
  }
  return true;
}

}  // namespace ModelGen
