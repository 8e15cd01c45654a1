// Filling flagged outlines with triangles by ear clipping, and river surfaces from chains of
// points with widths.

#include <cmath>
#include <vector>

#include "engine/core/sort.h"
#include "engine/math/rect.h"
#include "engine/math/scalar.h"
#include "engine/mesh/index_groups.h"
#include "engine/mesh/mesh_base.h"

namespace OE {

namespace {

constexpr float OUTLINE_EPS = 3.5e-5f;
constexpr double OUTLINE_PI2 = 6.283185307179586;
// A vertex further than this from the plane of an ear does not block it.
constexpr float EAR_PLANE_DIST = 0.09f;
// The lower bound of the mitre divisor: a river corner moves out by at most about 1.41 times its
// width.
constexpr float MITRE_LIMIT = 0.70710677f;

Vec2 XY(const Vec& v) { return Vec2(v.x, v.y); }
float Cross2(const Vec2& a, const Vec2& b) { return a.x * b.y - a.y * b.x; }

// The counter-clockwise angle from a to b, in [0, 2 pi).
float CcwAngle(const Vec2& a, const Vec2& b) {
  // The angle is turned into a fraction of a full turn, and subtracting the floor wraps negatives:
  // -pi/2 is -0.25, becomes 0.75 and returns as 3 pi/2.
  double t = std::atan2(double(Cross2(a, b)), double(Dot(a, b))) / OUTLINE_PI2;
  t -= std::floor(t);
  return float(t * OUTLINE_PI2);
}

// A polygon corner: its vertex, the edge walked from there to the next corner, and the
// counter-clockwise angle from the previous corner to the next.
struct Corner {
  Int vtx, edge;
  float angle;
};

struct Poly {
  Int id = -1;
  // Angles are computed on first need; clip and join then keep them current.
  Bool anglesValid = false;
  Byte hole = 0;  // 0 not computed, 1 outline, 2 hole
  std::vector<Corner> corners;
};

// A sort key that remembers which corner its angle came from.
struct AngleIndex {
  float angle;
  Int corner;
};

Int CompareAngleIndex(const void* a, const void* b) {
  float x = static_cast<const AngleIndex*>(a)->angle, y = static_cast<const AngleIndex*>(b)->angle;
  return x < y ? -1 : x > y ? 1 : 0;
}

// Turns flagged edges into triangles. walk traces closed polygons, isHole tells outlines from
// holes, and triangulate cuts ears off the outlines through clip. When a vertex of a hole lies in
// an ear, join merges that hole into the outline, so holes need no pass of their own. The object
// owns its polygons.
struct Outline {
  MeshBase& m;
  std::vector<Poly*> polys;
  // Once run has filled the lists, a vertex is in its grid cell exactly as long as its list here
  // is not empty.
  std::vector<std::vector<Poly*>> vtxPolys;  // the polygons that use each vertex
  RectGrid grid{};
  std::vector<std::vector<Int>> cells;       // the vertices of each grid cell
  std::vector<VecI> tris;
  std::vector<VecI2> ids;

  explicit Outline(MeshBase& mesh) : m(mesh) {}
  ~Outline() {
    for (Poly* p : polys) delete p;
  }

  const Vec& pos(Int v) const { return m.vtxPos[v]; }

  void walk(IndexGroups& vtxEdges, std::vector<Byte>& flag, Int e, Byte side, Int id) {
    Poly* p = new Poly;
    p->id = id;
    Int cur = e;
    // Side 2 follows an edge from x to y, side 1 from y to x.
    Int from = side == 2 ? m.edgeInd[e].x : m.edgeInd[e].y;
    Int to = side == 2 ? m.edgeInd[e].y : m.edgeInd[e].x;
    for (;;) {
      p->corners.push_back({from, cur, 0});
      const IndexGroup& g = vtxEdges.group[to];
      Int at = -1;
      // Finds the arriving edge among those around the vertex, which are in sorted order, so the
      // search for the next one can start beside it.
      for (Int k = g.count - 1; k >= 0; k--)
        if (g.elms[k] == cur) {
          at = k;
          break;
        }
      if (at < 0) break;
      // Going round from the arriving edge, the first one flagged for leaving is taken. An edge
      // flagged just for arriving closes the sector, and edges behind it are passed over until one
      // flagged for leaving alone opens it again. The arriving edge itself is tried last.
      Bool open = true;
      Int taken = -1, far = -1;
      for (Int k = 1; k <= g.count && taken < 0; k++) {
        Int s = g.elms[(at + k) % g.count];
        const VecI2& ind = m.edgeInd[s];
        Byte needed, other;
        Int f;
        if (ind.y == to) {
          f = ind.x, needed = 1, other = 2;
        } else {
          f = ind.y, needed = 2, other = 1;
        }
        if (open) {
          if (flag[s] & needed) {
            // A side is used up when taken, so no later walk can follow it and the loop must end.
            flag[s] &= Byte(~needed);
            taken = s;
            far = f;
          } else if (flag[s] & other) {
            open = false;
          }
        } else if ((flag[s] & needed) && !(flag[s] & other)) {
          open = true;
        }
      }
      if (taken < 0) break;
      from = to;
      to = far;
      cur = taken;
    }
    // Fewer than three corners enclose no area.
    if (p->corners.size() < 3) {
      delete p;
      return;
    }
    polys.push_back(p);
  }

  void angle(Poly& p, size_t i) {
    size_t n = p.corners.size();
    const Vec2 at = XY(pos(p.corners[i].vtx));
    // Adding n before subtracting 1 keeps the unsigned index from going below zero at corner 0.
    const Vec2 prev = XY(pos(p.corners[(i + n - 1) % n].vtx)) - at;
    const Vec2 next = XY(pos(p.corners[(i + 1) % n].vtx)) - at;
    p.corners[i].angle = CcwAngle(prev, next);
  }

  void angles(Poly& p) {
    for (size_t i = 0; i < p.corners.size(); i++) angle(p, i);
    p.anglesValid = true;
  }

  Bool isHole(Poly& p) {
    if (!p.hole) {
      if (!p.anglesValid) angles(p);
      double sum = 0;
      Int count = 0;
      // Corners near 0 or a full turn are left out, because rounding can put a spike at either end
      // of the range.
      for (const Corner& c : p.corners)
        if (c.angle > OUTLINE_EPS && c.angle < OUTLINE_PI2 - OUTLINE_EPS) {
          sum += c.angle;
          count++;
        }
      // The mean angle is compared with pi. A square walked clockwise has four angles of pi/2, in
      // all 2 pi, which is below 4 pi: an outline. Walked the other way it has four of 3 pi/2, in
      // all 6 pi: a hole.
      p.hole = sum > count * (OUTLINE_PI2 / 2) ? 2 : 1;
    }
    return p.hole == 2;
  }

  void cellAdd(Int v) {
    VecI2 c = grid.cellAt(XY(pos(v)));
    cells[size_t(c.y) * grid.cellsX + c.x].push_back(v);
  }

  void cellRemove(Int v) {
    VecI2 c = grid.cellAt(XY(pos(v)));
    std::vector<Int>& cell = cells[size_t(c.y) * grid.cellsX + c.x];
    for (size_t i = cell.size(); i-- > 0;)
      if (cell[i] == v) {
        cell.erase(cell.begin() + Long(i));
        break;
      }
  }

  // The polygon stops using the vertex when no corner of it holds the vertex any more.
  void release(Poly& p, Int v) {
    for (const Corner& c : p.corners)
      if (c.vtx == v) return;
    std::vector<Poly*>& list = vtxPolys[size_t(v)];
    for (size_t i = list.size(); i-- > 0;)
      if (list[i] == &p) {
        list.erase(list.begin() + Long(i));
        break;
      }
    // A vertex that no polygon uses leaves the grid, so it can no longer block an ear.
    if (list.empty()) cellRemove(v);
  }

  void removePoly(size_t index) {
    Poly* p = polys[index];
    // Later polygons move down one place, so indexes held by callers may shift.
    polys.erase(polys.begin() + Long(index));
    delete p;
  }

  // Signed distance of q from the line a-b, positive on the left.
  static float Side(const Vec2& a, const Vec2& b, const Vec2& q) {
    Vec2 d = b - a;
    float l = d.length();
    return l > 0 ? Cross2(d, q - a) / l : 0;
  }

  static float SegmentDist(const Vec2& a, const Vec2& b, const Vec2& q) {
    Vec2 d = b - a;
    float l2 = Dot(d, d), t = l2 > 0 ? Dot(q - a, d) / l2 : 0;
    // Clamping t measures to the nearer end when the foot of the perpendicular is off the segment;
    // a segment of zero length acts as a point.
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return Dist(a + d * t, q);
  }

  // Clips the ear at corner bi of polygon pi; true when the polygon changed.
  Bool clip(size_t pi, size_t bi, Bool strict, Bool& finished) {
    Poly& p = *polys[pi];
    size_t n = p.corners.size();
    Int a = p.corners[(bi + n - 1) % n].vtx, b = p.corners[bi].vtx, c = p.corners[(bi + 1) % n].vtx;
    Vec2 pa = XY(pos(a)), pb = XY(pos(b)), pc = XY(pos(c));
    // Makes the side tests below read the same for both windings of the triangle.
    float orient = Cross2(pb - pa, pc - pa) >= 0 ? 1.0f : -1.0f;
    // The strict pass refuses slivers, where a corner lies almost on the line through the other
    // two.
    if (strict && (std::fabs(Side(pa, pb, pc)) <= OUTLINE_EPS || std::fabs(Side(pb, pc, pa)) <= OUTLINE_EPS ||
                   std::fabs(Side(pc, pa, pb)) <= OUTLINE_EPS))
      return false;
    Vec normal = CrossN(pos(b) - pos(a), pos(c) - pos(a));
    Rect r(Min(pa.x, Min(pb.x, pc.x)) - OUTLINE_EPS, Min(pa.y, Min(pb.y, pc.y)) - OUTLINE_EPS,
           Max(pa.x, Max(pb.x, pc.x)) + OUTLINE_EPS, Max(pa.y, Max(pb.y, pc.y)) + OUTLINE_EPS);
    VecI2 c0 = grid.cellAt(r.min), c1 = grid.cellAt(r.max);
    // In the strict pass a vertex slightly outside an edge still blocks; otherwise it must be
    // inside or on the edge.
    const float limit = strict ? -OUTLINE_EPS : 0;
    Int blocker = -1;
    float best = 0;
    for (Int y = c0.y; y <= c1.y; y++)
      for (Int x = c0.x; x <= c1.x; x++) {
        const std::vector<Int>& cell = cells[size_t(y) * grid.cellsX + x];
        for (size_t k = cell.size(); k-- > 0;) {
          Int v = cell[k];
          if (v == a || v == b || v == c) continue;
          Vec2 q = XY(pos(v));
          if (orient * Side(pa, pb, q) < limit || orient * Side(pb, pc, q) < limit ||
              orient * Side(pc, pa, q) < limit)
            continue;
          // Vertices well above or below the ear belong to another level and do not block it.
          if (std::fabs(Dot(pos(v) - pos(a), normal)) > EAR_PLANE_DIST) continue;
          // The blocker nearest to the two outline edges is chosen; the distance to the new cut
          // a-c does not count.
          float d = Min(SegmentDist(pa, pb, q), SegmentDist(pb, pc, q));
          if (blocker < 0 || d < best) {
            blocker = v;
            best = d;
          }
        }
      }
    if (blocker >= 0) return join(pi, bi, blocker);

    tris.push_back(VecI(a, b, c));
    ids.push_back(VecI2(p.id, -1));
    p.corners.erase(p.corners.begin() + Long(bi));
    release(p, b);
    if (p.corners.size() > 2) {
      n = p.corners.size();
      // Removing b changes the angles of its two neighbours alone. If b was corner 4 of 5, four
      // remain and corners 3 and 0 are renewed.
      angle(p, (bi + n - 1) % n);
      angle(p, bi % n);
      return true;
    }
    // Two corners enclose nothing, so the polygon is done. Its corners are emptied first, because
    // release keeps a vertex that the polygon still holds.
    std::vector<Corner> rest = p.corners;
    p.corners.clear();
    for (const Corner& k : rest) release(p, k.vtx);
    // This frees the polygon, so p must not be used after it.
    removePoly(pi);
    finished = true;
    return true;
  }

  // Joins the hole that the blocker belongs to through a bridge from b to it.
  Bool join(size_t pi, size_t bi, Int w) {
    Poly* p = polys[pi];
    const std::vector<Poly*>& users = vtxPolys[size_t(w)];
    // A blocker on the polygon itself cannot be bridged to, so this ear is refused and the caller
    // tries another.
    for (size_t k = users.size(); k-- > 0;)
      if (users[k] == p) return false;
    Poly* h = nullptr;
    for (Poly* u : users)
      if (isHole(*u)) {
        h = u;
        break;
      }
    if (!h) return false;
    size_t wi = h->corners.size();
    for (size_t k = h->corners.size(); k-- > 0;)
      if (h->corners[k].vtx == w) {
        wi = k;
        break;
      }
    // The hole's vertices pass to p in the lists before the hole is deleted, so that no list keeps
    // a dangling pointer.
    for (const Corner& k : h->corners) {
      std::vector<Poly*>& list = vtxPolys[size_t(k.vtx)];
      for (Poly*& q : list)
        if (q == h) q = p;
    }
    // The bridge is walked both ways, so b and w appear twice: A B C with b = B, joined to X Y Z
    // at Y, becomes A B Y Z X Y B C.
    std::vector<Corner> joined(p->corners.begin(), p->corners.begin() + Long(bi) + 1);
    joined.insert(joined.end(), h->corners.begin() + Long(wi), h->corners.end());
    joined.insert(joined.end(), h->corners.begin(), h->corners.begin() + Long(wi) + 1);
    joined.insert(joined.end(), p->corners.begin() + Long(bi), p->corners.end());
    p->corners.swap(joined);
    // The corner numbers have shifted and the bridge adds new corners, so all angles are computed
    // again.
    if (p->anglesValid || h->anglesValid) angles(*p);
    for (size_t k = 0; k < polys.size(); k++)
      if (polys[k] == h) {
        removePoly(k);
        break;
      }
    return true;
  }

  // Clips ears of one polygon until it is finished or none can be clipped.
  void triangulate(size_t& pi, Bool strict) {
    for (;;) {
      Poly& p = *polys[pi];
      if (!p.anglesValid) angles(p);
      // Ears are tried from the sharpest corner up.
      std::vector<AngleIndex> order(p.corners.size());
      for (size_t i = 0; i < order.size(); i++) order[i] = {p.corners[i].angle, Int(i)};
      Sort(order.data(), Int(order.size()), Int(sizeof(AngleIndex)), CompareAngleIndex);
      Bool clipped = false, finished = false;
      for (const AngleIndex& o : order) {
        // Straight and reflex corners cannot be ears, and in sorted order the rest are no smaller.
        if (o.angle >= float(OUTLINE_PI2 / 2) - OUTLINE_EPS) break;
        if (o.angle <= OUTLINE_EPS) continue;
        // The pointer identifies the polygon even if a join changes its index.
        Poly* self = polys[pi];
        if (clip(pi, size_t(o.corner), strict, finished)) {
          clipped = true;
          // A joined hole before this polygon moves it one place up.
          if (!finished && (pi >= polys.size() || polys[pi] != self))
            for (size_t k = 0; k < polys.size(); k++)
              if (polys[k] == self) pi = k;
          // The sorted list no longer fits the changed polygon, so it is built anew.
          break;
        }
      }
      if (finished) return;  // the next polygon took its place
      if (!clipped) {
        // The polygon stays in the list, so what the strict pass cannot cut is tried again in the
        // loose one.
        pi++;
        return;
      }
    }
  }

  void run(Bool withIds) {
    // A copy, because walk clears the sides it uses and the mesh's own flags should stay.
    std::vector<Byte> flag(m.edgeFlag, m.edgeFlag + m.edges);
    IndexGroups vtxEdges;
    m.setVtxEdges(vtxEdges, true);
    for (Int e = m.edges - 1; e >= 0; e--)
      for (Byte side : {Byte(2), Byte(1)})
        if (flag[size_t(e)] & side) {
          Int id = m.edgeId ? (side == 2 ? m.edgeId[e].x : m.edgeId[e].y) : -1;
          // The starting side is cleared before the walk so that it cannot be taken again.
          flag[size_t(e)] &= Byte(~side);
          walk(vtxEdges, flag, e, side, id);
        }

    vtxPolys.assign(size_t(m.vtxs), {});
    // Needs at least one vertex, which createFromOutline has made sure of.
    Rect bounds(XY(pos(0)), XY(pos(0)));
    for (Int v = 0; v < m.vtxs; v++) {
      Vec2 q = XY(pos(v));
      bounds.min.x = Min(bounds.min.x, q.x), bounds.min.y = Min(bounds.min.y, q.y);
      bounds.max.x = Max(bounds.max.x, q.x), bounds.max.y = Max(bounds.max.y, q.y);
    }
    grid.set(bounds, m.vtxs);
    cells.assign(size_t(grid.cellsX) * size_t(grid.cellsY), {});
    for (Poly* p : polys)
      for (const Corner& c : p->corners) {
        std::vector<Poly*>& list = vtxPolys[size_t(c.vtx)];
        if (list.empty()) cellAdd(c.vtx);
        // Polygons are handled one after another, so comparing with the last entry is enough to
        // list each one once per vertex.
        if (list.empty() || list.back() != p) list.push_back(p);
      }

    // All outlines get the strict pass before tolerances are relaxed for those that remain.
    for (Bool strict : {true, false})
      for (size_t pi = 0; pi < polys.size();) {
        // Holes are passed over; they disappear when join merges them.
        if (isHole(*polys[pi])) {
          pi++;
          continue;
        }
        triangulate(pi, strict);
      }

    UInt flags = MESH_TRI_INDEXES | (withIds ? MESH_TRI_IDS : 0u);
    MeshBase faces(0, 0, Int(tris.size()), 0, flags);
    for (size_t i = 0; i < tris.size(); i++) {
      faces.triInd[i] = tris[i];
      if (withIds) faces.triId[i] = ids[i];
    }
    MeshComponents::SwapFaces(m, faces);
  }
};

}  // namespace

MeshBase& MeshBase::createFromOutline(Bool withIds) {
  if (!vtxs || !vtxPos || !edges || !edgeInd || !edgeFlag) return *this;
  // Compared as unsigned, a negative index is also out of range. One bad edge leaves the mesh
  // unchanged.
  for (Int e = 0; e < edges; e++)
    if (UInt(edgeInd[e].x) >= UInt(vtxs) || UInt(edgeInd[e].y) >= UInt(vtxs)) return *this;
  Outline(*this).run(withIds);
  return *this;
}

// ---- rivers

namespace {

struct RiverVtx {
  Vec pos;
  Vec2 uv;
};

}  // namespace

MeshBase& MeshBase::createRiver(Bool outline, Bool textured) {
  if (!vtxPos || !edgeInd) {
    // Without positions or edges the result is an empty mesh, whereas a bad index below leaves the
    // mesh as it was.
    del();
    return *this;
  }
  for (Int e = 0; e < edges; e++)
    if (UInt(edgeInd[e].x) >= UInt(vtxs) || UInt(edgeInd[e].y) >= UInt(vtxs)) return *this;
  IndexGroups neighbors, vtxEdges;
  setVtxNeighbors(neighbors, true);
  // The distance along the river at each vertex, used as the second texture coordinate.
  std::vector<float> flow(size_t(vtxs), 0.0f);
  if (textured) {
    setVtxEdges(vtxEdges, false);
    std::vector<Byte> visited(size_t(vtxs), 0);
    std::vector<Int> stack;
    // Each connected network starts at 0 and is walked with a stack. Following an edge from x to y
    // adds its step, going against it subtracts.
    for (Int v = 0; v < vtxs; v++) {
      if (visited[size_t(v)]) continue;
      visited[size_t(v)] = 1;
      flow[size_t(v)] = 0;
      stack.push_back(v);
      while (!stack.empty()) {
        Int x = stack.back();
        stack.pop_back();
        const IndexGroup& g = vtxEdges.group[x];
        for (Int k = g.count - 1; k >= 0; k--) {
          const VecI2& ind = edgeInd[g.elms[k]];
          Int y;
          float sign;
          if (!visited[size_t(ind.y)]) {
            y = ind.y, sign = 1;
          } else if (!visited[size_t(ind.x)]) {
            y = ind.x, sign = -1;
          } else {
            continue;
          }
          float l = Dist(vtxPos[x], vtxPos[y]), step = l;
          if (l != 0 && std::isfinite(l)) {
            // Steep stretches advance the texture less: a level edge of length 10 counts 10, a
            // vertical one (0.8 * 0 + 0.2) * 10 = 2.
            float s = 1 - std::fabs(vtxPos[x].z - vtxPos[y].z) / l;
            step = (s * s * 0.8f + 0.2f) * l;
          }
          flow[size_t(y)] = flow[size_t(x)] + sign * step;
          visited[size_t(y)] = 1;
          stack.push_back(y);
        }
      }
    }
  }

  // The width applies to each side, so the river spans twice this value.
  auto width = [this](Int v) { return vtxSize ? vtxSize[v] : 1.0f; };
  // The corner at end point e offset along unbent, bent towards the branch's perpendicular.
  auto corner = [&](Int e, const Vec2& unbent, const Vec2* branchPerp) {
    Vec2 d = unbent;
    float w = width(e);
    if (branchPerp) {
      d = Normalize(unbent + *branchPerp);
      // t is the bend as a fraction of a turn, and the sine of half that angle stretches the
      // corner. A straight run gives t = 0.5, sine 1 and no change; a right-angle bend gives sine
      // 0.707 and about 1.41 times the width.
      double t = (OUTLINE_PI2 / 2 - std::atan2(double(Cross2(unbent, *branchPerp)), double(Dot(unbent, *branchPerp)))) / OUTLINE_PI2;
      t -= std::floor(t);
      float half = float(std::sin(t * OUTLINE_PI2 / 2));
      w /= half > MITRE_LIMIT ? half : MITRE_LIMIT;
    }
    RiverVtx r;
    r.pos = Vec(vtxPos[e].x + d.x * w, vtxPos[e].y + d.y * w, vtxPos[e].z);
    r.uv = Vec2(0, flow[size_t(e)]);
    return std::pair<RiverVtx, float>(r, w);
  };
  // The entries before and after other in v's sorted neighbour list.
  auto branches = [&](Int v, Int other, Int& prev, Int& next) {
    const IndexGroup& g = neighbors.group[v];
    prev = next = -1;
    // With fewer than two neighbours the vertex is a river end, and its corners stay unbent.
    if (g.count < 2) return;
    for (Int k = 0; k < g.count; k++)
      if (g.elms[k] == other) {
        prev = g.elms[(k + g.count - 1) % g.count];
        next = g.elms[(k + 1) % g.count];
        return;
      }
  };

  std::vector<RiverVtx> lines, wedges, quads;
  for (Int e = edges - 1; e >= 0; e--) {
    const Int a = edgeInd[e].x, b = edgeInd[e].y;
    const Vec2 d = XY(vtxPos[b] - vtxPos[a]);
    // P points to the right of the edge and N to the left: for d = (1, 0) they are (0, -1) and (0,
    // 1).
    const Vec2 P = Normalize(Vec2(d.y, -d.x)), N(-P.x, -P.y);
    Int ap, an, bp, bn;
    branches(a, b, ap, an);
    branches(b, a, bp, bn);
    Vec2 perp;
    // Corners marked 1 lie on the N side and those marked 2 on the P side. The side picks the next
    // or the previous branch, so each corner bends towards the branch it meets.
    auto [A1, wA1] = an >= 0 ? (perp = PerpN(XY(vtxPos[an] - vtxPos[a])), corner(a, N, &perp)) : corner(a, N, nullptr);
    auto [A2, wA2] = ap >= 0 ? (perp = PerpN(XY(vtxPos[a] - vtxPos[ap])), corner(a, P, &perp)) : corner(a, P, nullptr);
    auto [B1, wB1] = bp >= 0 ? (perp = PerpN(XY(vtxPos[b] - vtxPos[bp])), corner(b, N, &perp)) : corner(b, N, nullptr);
    auto [B2, wB2] = bn >= 0 ? (perp = PerpN(XY(vtxPos[bn] - vtxPos[b])), corner(b, P, &perp)) : corner(b, P, nullptr);
    A1.uv.x = -wA1, B1.uv.x = -wB1, A2.uv.x = wA2, B2.uv.x = wB2;
    if (outline) {
      lines.insert(lines.end(), {A1, B1, B2, A2});
      // An end is closed across just where the vertex has no further branch; elsewhere the
      // neighbouring segment continues the bank.
      if (neighbors.group[a].count <= 1) lines.insert(lines.end(), {A2, A1});
      if (neighbors.group[b].count <= 1) lines.insert(lines.end(), {B1, B2});
      continue;
    }
    quads.insert(quads.end(), {A1, B1, B2, A2});
    // With two neighbours ap and an are the same vertex, so this holds from three on: a junction,
    // where a triangle fills the gap between the quad's end and the centre.
    if (ap >= 0 && an >= 0 && ap != an) {
      RiverVtx c{vtxPos[a], Vec2(0.5f, flow[size_t(a)] - Dist(XY((A1.pos + A2.pos) * 0.5f), XY(vtxPos[a])))};
      wedges.insert(wedges.end(), {A1, A2, c});
    }
    if (bp >= 0 && bn >= 0 && bp != bn) {
      RiverVtx c{vtxPos[b], Vec2(0.5f, flow[size_t(b)] + Dist(XY((B1.pos + B2.pos) * 0.5f), XY(vtxPos[b])))};
      wedges.insert(wedges.end(), {B2, B1, c});
    }
  }

  const UInt uv = textured ? MESH_VTX_UV0 : 0u;
  if (outline) {
    const Int n = Int(lines.size() / 2);
    // create replaces the arrays read so far, which is why the results were gathered in vectors
    // first.
    create(2 * n, n, 0, 0, MESH_BASIC | MESH_EDGE_FLAGS | uv);
    for (Int i = 0; i < 2 * n; i++) {
      vtxPos[i] = lines[size_t(i)].pos;
      if (textured) vtxTex0[i] = lines[size_t(i)].uv;
    }
    for (Int i = 0; i < n; i++) {
      edgeInd[i] = VecI2(2 * i, 2 * i + 1);
      // Flag 2 means x to y. A1, B1, B2, A2 run clockwise, which createFromOutline treats as an
      // outline, so the banks can be filled by it.
      edgeFlag[i] = 2;
    }
  } else {
    const Int t = Int(wedges.size() / 3), q = Int(quads.size() / 4);
    create(3 * t + 4 * q, 0, t, q, MESH_BASIC | uv);
    Int v = 0;
    for (const RiverVtx& r : wedges) {
      vtxPos[v] = r.pos;
      if (textured) vtxTex0[v] = r.uv;
      v++;
    }
    for (const RiverVtx& r : quads) {
      vtxPos[v] = r.pos;
      if (textured) vtxTex0[v] = r.uv;
      v++;
    }
    for (Int i = 0; i < t; i++) triInd[i] = VecI(3 * i, 3 * i + 1, 3 * i + 2);
    for (Int i = 0; i < q; i++) {
      // Wedge vertices come first: after two wedges the first quad starts at vertex 6.
      Int o = 3 * t + 4 * i;
      quadInd[i] = VecI4(o, o + 1, o + 2, o + 3);
    }
  }
  // Segments were built with their own copies of shared corners; welding those within OUTLINE_EPS
  // connects them.
  return weldVtx(0x80000030, OUTLINE_EPS, true);
}

}  // namespace OE
