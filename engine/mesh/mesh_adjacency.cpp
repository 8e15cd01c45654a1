/*
 * Builds the vertex lists and the face adjacency of a mesh. A list is made by counting the entries
 * of each vertex, letting the index groups place them, then decoding each entry number in place
 * into a face code, an edge or a neighbour. The adjacency search starts from the vertex-to-face
 * lists, looks for a face that runs each side the opposite way and links the two. Sides left over
 * get an edge of their own, and at the end the collected records replace the edges of the mesh.
 */
#include "engine/core/array.h"
#include "engine/core/sort.h"
#include "engine/math/matrix.h"
#include "engine/math/scalar.h"
#include "engine/mesh/face_corners.h"
#include "engine/mesh/index_groups.h"
#include "engine/mesh/mesh_base.h"

namespace OE {

namespace {

struct AngleEntry {
  float angle;
  Int value;
};

Int CompareAngle(const void* a, const void* b) {
  return Compare(static_cast<const AngleEntry*>(a)->angle, static_cast<const AngleEntry*>(b)->angle);
}

// One group per vertex from the edges: entry 2e belongs to the first end, 2e + 1 to the
// second; each entry becomes the other end (neighbours) or the edge index.
void EdgeLists(const MeshBase& m, IndexGroups& out, Bool sort, Bool neighbors) {
  // Without an edge array the lists come out with empty groups, whatever the edge count says.
  Int edges = m.edgeInd ? m.edges : 0;
  out.create(m.vtxs, edges * 2);
  for (Int e = 0; e < edges; e++) {
    const VecI2& ind = m.edgeInd[e];
    out.groupOf[e * 2] = ind.x;
    out.groupOf[e * 2 + 1] = ind.y;
    out.group[ind.x].count++;
    out.group[ind.y].count++;
  }
  out.set();
  for (Int v = 0; v < out.groups; v++) {
    IndexGroup& g = out.group[v];
    for (Int k = 0; k < g.count; k++) {
      // Halving the entry gives the edge and the low bit the end: entry 5 is the second end of
      // edge 2, so its neighbour is that edge's x.
      Int entry = g.elms[k], e = entry >> 1;
      g.elms[k] = neighbors ? ((entry & 1) ? m.edgeInd[e].x : m.edgeInd[e].y) : e;
    }
  }
  if (!sort || !m.vtxPos) return;
  Mems<AngleEntry> tmp;
  tmp.setCount(out.largest);
  for (Int v = 0; v < out.groups; v++) {
    IndexGroup& g = out.group[v];
    for (Int k = 0; k < g.count; k++) {
      Int n = g.elms[k];
      // An edge list still needs the far vertex for the angle, so the end that is not v is looked
      // up.
      if (!neighbors) n = m.edgeInd[n].x == v ? m.edgeInd[n].y : m.edgeInd[n].x;
      // The order is by direction in the XY plane as seen from v; z plays no part.
      Vec d = m.vtxPos[n] - m.vtxPos[v];
      tmp[k] = {Angle(Vec2(d.x, d.y), true), g.elms[k]};
    }
    Sort(tmp.data, g.count, Int(sizeof(AngleEntry)), CompareAngle);
    for (Int k = 0; k < g.count; k++) g.elms[k] = tmp[k].value;
  }
}

struct EdgeRecord {
  Int a, b, face0, face1;
};

struct Candidate {
  Int face, side, far;
};

// The adjacency search over representative corners.
struct Adjacency {
  MeshBase& m;
  IndexGroups faces;
  _Memc<EdgeRecord> edges;
  _Memc<Candidate> cands;

  explicit Adjacency(MeshBase& m) : m(m) {}

  // Corners of face code f mapped to their representatives; returns the corner count.
  Int corners(Int f, Int c[4]) const {
    if (f & Int(MESH_QUAD_BIT)) {
      const VecI4& q = m.quadInd[f & ~Int(MESH_QUAD_BIT)];
      for (Int k = 0; k < 4; k++) c[k] = m.rep(Corner(q, k));
      return 4;
    }
    const VecI& t = m.triInd[f];
    for (Int k = 0; k < 3; k++) c[k] = m.rep(Corner(t, k));
    return 3;
  }

  Int& adjFace(Int f, Int side) {
    if (f & Int(MESH_QUAD_BIT)) return Corner(m.quadAdjFace[f & ~Int(MESH_QUAD_BIT)], side);
    return Corner(m.triAdjFace[f], side);
  }

  Int& adjEdge(Int f, Int side) {
    if (f & Int(MESH_QUAD_BIT)) return Corner(m.quadAdjEdge[f & ~Int(MESH_QUAD_BIT)], side);
    return Corner(m.triAdjEdge[f], side);
  }

  // The face across side a -> b, chosen among the faces that run b -> a by the angle about
  // the side, measured from the face's own corner ref.
  Bool find(Int a, Int b, Int ref, Candidate& out) {
    cands.clear();
    const IndexGroup& g = faces.group[a];
    for (Int i = g.count - 1; i >= 0; i--) {
      Int f = g.elms[i], c[4];
      Int n = corners(f, c);
      for (Int j = 0; j < n; j++) {
        // Neighbours with the same winding run their common side in opposite directions, so only b
        // -> a matches; a face that also runs a -> b is not a candidate.
        if (c[j] == b && c[(j + 1) % n] == a) {
          cands.add({f, j, c[(j + 2) % n]});
          break;
        }
      }
    }
    if (!cands.count) return false;
    if (cands.count == 1) {
      out = cands[0];
      return true;
    }
    // Positions are needed only from here on, when several faces compete for the side.
    const Vec* p = m.vtxPos;
    Vec dir = p[b] - p[a];
    dir.normalize();
    Matrix frame;
    frame.setPosDir(p[a], dir);
    float r = Angle(p[ref] - p[a], frame.x, frame.y, true);
    Int best = -1;
    float bestAngle = 0;
    for (Int i = cands.count - 1; i >= 0; i--) {
      float alpha = Angle(p[cands[i].far] - p[a], frame.x, frame.y, true);
      // Angles below the reference go up a full turn, so the largest is the nearest one going
      // backwards from r: with r = 1, angles 0.5 and 2 become 6.78 and 2, and the first wins.
      if (alpha < r) alpha += PI2;
      if (best < 0 || alpha > bestAngle) best = i, bestAngle = alpha;
    }
    out = cands[best];
    return true;
  }

  void link(Int f, Int side, const Candidate& c, Int a, Int b) {
    // The count before the add is the index of the new record, which both faces store.
    Int e = edges.count;
    adjFace(f, side) = c.face;
    adjFace(c.face, c.side) = f;
    adjEdge(f, side) = e;
    adjEdge(c.face, c.side) = e;
    edges.add({a, b, f, c.face});
  }

  void run() {
    m.include(MESH_TRI_ADJ_FACES | MESH_TRI_ADJ_EDGES | MESH_QUAD_ADJ_FACES | MESH_QUAD_ADJ_EDGES);
    // -1 marks a side without a neighbour or an edge. It has the quad bit set too, so test for it
    // before reading a code as a quad.
    for (Int i = 0; i < m.tris; i++) m.triAdjFace[i] = m.triAdjEdge[i] = VecI(-1, -1, -1);
    for (Int i = 0; i < m.quads; i++) m.quadAdjFace[i] = m.quadAdjEdge[i] = VecI4(-1, -1, -1, -1);
    m.setVtxFaces(faces);
    Candidate cand;
    for (Int t = m.tris - 1; t >= 0; t--) {
      Int c[4];
      corners(t, c);
      for (Int k = 2; k >= 0; k--) {
        Int a = c[k], b = c[(k + 1) % 3];
        if (!find(a, b, c[(k + 2) % 3], cand)) continue;
        // A pair can turn up from both of its faces but is linked from the lower triangle: 3 and 7
        // link at t = 3 and are passed over at t = 7. Quad codes are negative as Int, so they need
        // a test of their own.
        if ((cand.face & Int(MESH_QUAD_BIT)) || cand.face > t) link(t, k, cand, a, b);
      }
    }
    for (Int q = m.quads - 1; q >= 0; q--) {
      Int code = q | Int(MESH_QUAD_BIT), c[4];
      corners(code, c);
      for (Int k = 3; k >= 0; k--) {
        Int a = c[k], b = c[(k + 1) % 4];
        if (!find(a, b, c[(k + 2) % 4], cand)) continue;
        // Pairs of a triangle and a quad belong to the triangle pass, so only a quad with a higher
        // index is linked here.
        if ((cand.face & Int(MESH_QUAD_BIT)) && (cand.face & ~Int(MESH_QUAD_BIT)) > q)
          link(code, k, cand, a, b);
      }
    }
    // Sides still at -1 get a one-sided record, so border edges are numbered after the linked
    // ones.
    for (Int t = 0; t < m.tris; t++) {
      Int c[4];
      corners(t, c);
      for (Int k = 2; k >= 0; k--)
        if (Corner(m.triAdjEdge[t], k) == -1) {
          Corner(m.triAdjEdge[t], k) = edges.count;
          edges.add({c[k], c[(k + 1) % 3], t, -1});
        }
    }
    for (Int q = 0; q < m.quads; q++) {
      Int code = q | Int(MESH_QUAD_BIT), c[4];
      corners(code, c);
      for (Int k = 3; k >= 0; k--)
        if (Corner(m.quadAdjEdge[q], k) == -1) {
          Corner(m.quadAdjEdge[q], k) = edges.count;
          edges.add({c[k], c[(k + 1) % 4], code, -1});
        }
    }
    // The old edges go with all their arrays, flags and ids included. exclude sets the count to 0
    // and include sizes arrays by the count, so the new count has to be set between the two.
    m.exclude(MESH_EDGE_ALL);
    m.edges = edges.count;
    m.include(MESH_EDGE_INDEXES | MESH_EDGE_FACES);
    for (Int e = 0; e < edges.count; e++) {
      const EdgeRecord& r = edges[e];
      m.edgeInd[e] = VecI2(r.a, r.b);
      m.edgeAdjFace[e] = VecI2(r.face0, r.face1);
    }
  }
};

}  // namespace

void MeshBase::setVtxFaces(IndexGroups& out) const {
  Int t = triInd ? tris : 0, q = quadInd ? quads : 0;
  out.create(vtxs, t * 3 + q * 4);
  Int e = 0;
  for (Int i = 0; i < t; i++)
    for (Int k = 0; k < 3; k++) {
      Int v = rep(Corner(triInd[i], k));
      out.groupOf[e++] = v;
      out.group[v].count++;
    }
  for (Int i = 0; i < q; i++)
    for (Int k = 0; k < 4; k++) {
      Int v = rep(Corner(quadInd[i], k));
      out.groupOf[e++] = v;
      out.group[v].count++;
    }
  out.set();
  // Entries become face codes; they stay ascending within each group.
  for (Int i = 0; i < out.total; i++) {
    // With 2 triangles, entries 0 to 5 are their corners: entry 4 gives triangle 1, and entry 11
    // gives (11 - 6) / 4 = 1, quad 1 with the quad bit.
    Int entry = out.storage[i];
    out.storage[i] = entry < t * 3 ? entry / 3 : ((entry - t * 3) / 4) | Int(MESH_QUAD_BIT);
  }
}

void MeshBase::setVtxNeighbors(IndexGroups& out, Bool sort) const { EdgeLists(*this, out, sort, true); }

void MeshBase::setVtxEdges(IndexGroups& out, Bool sort) const { EdgeLists(*this, out, sort, false); }

// Representatives come from vtxDup, so duplicates must be known beforehand if faces are to join
// across split vertices.
MeshBase& MeshBase::setAdjacencies() {
  Adjacency(*this).run();
  return *this;
}

}  // namespace OE
