/*
 * Reduces meshes in two ways. One pass visits each vertex once and merges it into its nearest
 * neighbour when normals, distances and attributes allow, closing the hole with new faces. The
 * other joins neighbouring faces of similar direction when the vertex between them lies on a
 * straight line. Both only mark faces as dead while they work, so face codes stay valid, and build
 * compact arrays at the end. Helpers drop unwanted faces and unused vertices.
 */
#include "engine/mesh/mesh_simplify.h"

#include <cmath>

#include "engine/core/memory.h"
#include "engine/math/edge.h"
#include "engine/math/plane.h"
#include "engine/math/triangle.h"
#include "engine/mesh/face_corners.h"
#include "engine/mesh/index_groups.h"

namespace OE {

namespace {

// A face code is a plain index for a triangle and the index with this bit set for a quad. The
// value -1, used for no neighbour, has every bit set, so it must be tested before this bit.
constexpr Int QUAD = Int(MESH_QUAD_BIT);

Bool HasAttributes(const MeshBase& m) {
  return m.vtxTex0 || m.vtxTex1 || m.vtxTex2 || m.vtxColor || m.vtxMaterial;
}

// Bytes of a blend of corner values against the wanted value.
Bool BytesNear(const Byte* a, const Byte* b, const Byte* c, const Vec& w, const Byte* want,
               float tol) {
  for (Int k = 0; k < 4; k++) {
    // With weights 0.5, 0.5 and 0 the bytes 10 and 20 blend to 15; a tolerance of 5 then accepts
    // wanted values from 10 to 20.
    float v = float(a[k]) * w.x + float(b[k]) * w.y + float(c[k]) * w.z;
    if (std::fabs(v - float(want[k])) > tol) return false;
  }
  return true;
}

// The attributes of vertex v can be had by blending the corners of a triangle with w.
Bool BlendMatches(const MeshBase& m, Int a, Int b, Int c, const Vec& w, Int v, float uvTol2) {
  if (m.vtxMaterial && !BytesNear(&m.vtxMaterial[a].x, &m.vtxMaterial[b].x, &m.vtxMaterial[c].x,
                                  w, &m.vtxMaterial[v].x, 5))
    return false;
  if (m.vtxColor && !BytesNear(&m.vtxColor[a].r, &m.vtxColor[b].r, &m.vtxColor[c].r, w,
                               &m.vtxColor[v].r, 3))
    return false;
  const Vec2* sets[3] = {m.vtxTex0, m.vtxTex1, m.vtxTex2};
  for (const Vec2* uv : sets) {
    if (!uv) continue;
    Vec2 blend = uv[a] * w.x + uv[b] * w.y + uv[c] * w.z;
    if (!(Dist2(blend, uv[v]) < uvTol2)) return false;
  }
  return true;
}

// B's attributes lie on the line from C to O at B's place (skipped for a short line).
Bool LineMatches(const MeshBase& m, Int b, Int c, Int o) {
  const Vec* p = m.vtxPos;
  float len = Dist(p[c], p[o]);
  if (len <= EPS) return true;
  // B a quarter of the way from C to O gives weights 0.75 and 0.25; C is passed a second time with
  // weight 0 to reuse the triangle blend.
  float t = Dist(p[b], p[c]) / len;
  return BlendMatches(m, c, o, c, Vec(1 - t, t, 0), b, 0.0001f);
}

}  // namespace

// The vertex merging pass.
struct Simplifier {
  MeshBase& m;
  // Indexed by the mesh's vertex numbers and not resized after build, so references to entries
  // stay valid while faces are added.
  _Memc<SimplifyVtx> vtx;
  // New faces are appended and dead ones only marked, so the indexes held in the vertices' face
  // lists stay valid.
  Memb<SimplifyTri> tris{256};
  _Memc<SimplifyQuad> quads;
  Bool attributes;
  _Memc<Int> unused, ring;
  _Memc<VecI> newTris;
  _Memc<VecI4> newQuads;

  explicit Simplifier(MeshBase& m) : m(m), attributes(HasAttributes(m)) {}

  Int corners(Int f, Int c[4]) const {
    if (f & QUAD) {
      const SimplifyQuad& q = quads[f & ~QUAD];
      for (Int k = 0; k < 4; k++) c[k] = Corner(q.ind, k);
      return 4;
    }
    const SimplifyTri& t = tris[f];
    for (Int k = 0; k < 3; k++) c[k] = Corner(t.ind, k);
    return 3;
  }

  const Vec& normal(Int f) const { return (f & QUAD) ? quads[f & ~QUAD].nrm : tris[f].nrm; }

  Vec normalU(Int f) const {
    Int c[4];
    Int n = corners(f, c);
    const Vec* p = m.vtxPos;
    return n == 4 ? Cross(p[c[1]] - p[c[0]], p[c[3]] - p[c[0]]) : Cross(p[c[1]] - p[c[0]], p[c[2]] - p[c[0]]);
  }

  // Collects for each vertex its faces and their summed area. The vertex normal is scaled by that
  // area, so adding up normals of merged vertices gives an area-weighted direction. Vertex and
  // face normals have to exist before.
  void build() {
    const Vec* p = m.vtxPos;
    vtx.setCount(m.vtxs);
    tris.setCount(m.tris);
    quads.setCount(m.quads);
    for (Int i = m.tris - 1; i >= 0; i--) {
      SimplifyTri& t = tris[i];
      t.alive = 1;
      t.ind = m.triInd[i];
      t.nrm = m.triNrm[i];
      float area = Tri(p[t.ind.x], p[t.ind.y], p[t.ind.z]).area();
      for (Int k = 2; k >= 0; k--) {
        SimplifyVtx& v = vtx[Corner(t.ind, k)];
        v.area += area;
        v.faces.add(i);
      }
    }
    for (Int i = m.quads - 1; i >= 0; i--) {
      SimplifyQuad& q = quads[i];
      q.alive = 1;
      q.ind = m.quadInd[i];
      q.nrm = m.quadNrm[i];
      float area = Quad(p[q.ind.x], p[q.ind.y], p[q.ind.z], p[q.ind.w]).area();
      for (Int k = 3; k >= 0; k--) {
        SimplifyVtx& v = vtx[Corner(q.ind, k)];
        v.area += area;
        v.faces.add(i | QUAD);
      }
    }
    for (Int i = m.vtxs - 1; i >= 0; i--) {
      SimplifyVtx& v = vtx[i];
      v.alive = 1;
      v.wnrm = m.vtxNrm[i] * v.area;
      v.boxMin = v.boxMax = p[i];
      // The cluster lists the original vertices merged into this one, at first just itself.
      v.cluster.add(i);
    }
  }

  // The faces around v as a chain of its neighbours; true when every face was used.
  Bool walkRing(Int v) {
    // Starts with the two corners after v in its first face, then keeps looking for an unused face
    // that holds the last corner and adds the corner after it. Triangles (v, a, b), (v, b, c) and
    // (v, c, a) give a, b, c, a, and the repeated a is dropped. Needs at least one face at v.
    const SimplifyVtx& sv = vtx[v];
    unused.clear();
    for (Int i = sv.faces.count - 1; i >= 0; i--) unused.add(sv.faces[i]);
    ring.clear();
    Int c[4];
    Int f = unused[unused.count - 1];
    unused.removeLast();
    Int n = corners(f, c), at = 0;
    while (at < n && c[at] != v) at++;
    ring.add(c[(at + 1) % n]);
    ring.add(c[(at + 2) % n]);
    for (;;) {
      Int last = ring[ring.count - 1], next = -1, found = -1;
      for (Int i = unused.count - 1; i >= 0 && found < 0; i--) {
        Int k = corners(unused[i], c);
        for (Int j = 0; j < k; j++)
          if (c[j] == last) {
            found = i;
            next = c[(j + 1) % k];
            break;
          }
      }
      if (found < 0 || next == v || next == last) break;
      unused.remove(found, false);
      ring.add(next);
    }
    if (ring.count > 1 && ring[0] == ring[ring.count - 1]) ring.removeLast();
    return unused.count == 0;
  }

  // Cuts the ring left by removing v into triangles, n - 2 of them for n corners. The summed old
  // normals give the facing, so this must run while the faces of v are still listed.
  void earClip(Int v) {
    const Vec* p = m.vtxPos;
    Vec ref(0, 0, 0);
    const SimplifyVtx& sv = vtx[v];
    for (Int i = 0; i < sv.faces.count; i++) ref += normalU(sv.faces[i]);
    for (;;) {
      if (ring.count < 3) return;
      Bool ear = false;
      for (Int k = ring.count - 3; k >= 0; k--) {
        Int a = ring[k], b = ring[k + 1], c = ring[k + 2];
        // Only a corner that turns the same way as the old surface can be an ear; another one
        // would give a flipped or empty triangle.
        if (!(Dot(Cross(p[b] - p[a], p[c] - p[a]), ref) > 0)) continue;
        Tri tri(p[a], p[b], p[c]);
        Bool blocked = false;
        for (Int o = 0; o < ring.count && !blocked; o++)
          if ((o < k || o > k + 2) && Inside(p[ring[o]], tri)) blocked = true;
        if (blocked) continue;
        newTris.add(VecI(a, b, c));
        ring.remove(k + 1, true);
        ear = true;
        break;
      }
      if (!ear) break;
    }
    // When no ear is left, the rest is cut without tests so that every ring corner is still used.
    for (Int k = ring.count - 3; k >= 0; k--) {
      newTris.add(VecI(ring[k], ring[k + 1], ring[k + 2]));
      ring.remove(k + 1, true);
    }
  }

  // Marks the record dead and takes the code out of every corner's list, so the lists hold living
  // faces only.
  void removeFace(Int f) {
    Int c[4];
    Int n = corners(f, c);
    if (f & QUAD)
      quads[f & ~QUAD].alive = 0;
    else
      tris[f].alive = 0;
    for (Int k = 0; k < n; k++) {
      SimplifyVtx& cv = vtx[c[k]];
      RemoveValue(cv.faces.elements(), cv.faces.count, f);
    }
  }

  // Tries to merge v into its nearest neighbour w. Everything up to the commit step only reads the
  // mesh and fills scratch lists, so an early return leaves the mesh unchanged; new tests belong
  // above that point.
  void visit(Int v, float normalCos, Bool sizeLimit, float limit2, float normalDistance) {
    SimplifyVtx& sv = vtx[v];
    if (sv.locked || !sv.alive || !sv.faces.count) return;
    const Vec* p = m.vtxPos;
    Int c[4];
    Bool flatness = true;
    // With a size limit, the angle test is needed only if merging with some neighbour would give a
    // box whose diagonal exceeds the limit; smaller details may go whatever their angle.
    if (sizeLimit) {
      flatness = false;
      for (Int i = 0; i < sv.faces.count && !flatness; i++) {
        Int n = corners(sv.faces[i], c);
        for (Int k = 0; k < n; k++) {
          if (c[k] == v) continue;
          const SimplifyVtx& w = vtx[c[k]];
          Box u(sv.boxMin, sv.boxMax);
          u.include(Box(w.boxMin, w.boxMax));
          if (Dot(u.size(), u.size()) > limit2) {
            flatness = true;
            break;
          }
        }
      }
    }
    if (flatness)
      for (Int i = 0; i < sv.faces.count; i++) {
        const Vec& fn = normal(sv.faces[i]);
        // Comparing the original normals of the whole cluster, not a blended one, keeps the error
        // from adding up over repeated merges. The negated form also rejects NaN.
        for (Int u = 0; u < sv.cluster.count; u++)
          if (!(Dot(m.vtxNrm[sv.cluster[u]], fn) >= normalCos)) return;
      }
    Int w = -1;
    float best = 0;
    for (Int i = sv.faces.count - 1; i >= 0; i--) {
      Int n = corners(sv.faces[i], c);
      for (Int k = n - 1; k >= 0; k--) {
        if (c[k] == v) continue;
        float d = Dist2(p[c[k]], p[v]);
        if (w < 0 || d < best) w = c[k], best = d;
      }
    }
    if (w < 0) return;
    if (normalDistance > 0)
      for (Int u = 0; u < sv.cluster.count; u++) {
        Int iu = sv.cluster[u];
        if (std::fabs(DistPointPlane(p[w], p[iu], m.vtxNrm[iu])) > normalDistance) return;
      }

    newTris.clear();
    newQuads.clear();
    if (walkRing(v)) {
      Int at = -1;
      for (Int i = 0; i < ring.count; i++)
        if (ring[i] == w) at = i;
      if (at < 0) return;
      RotateOrder(ring.data, ring.count, ring.elementSize, ring.count - 1 - at);
      earClip(v);
    } else {
      // Without a complete ring, faces that hold both v and w vanish and the others get w in place
      // of v.
      for (Int i = 0; i < sv.faces.count; i++) {
        Int f = sv.faces[i], n = corners(f, c);
        Bool hasW = false;
        for (Int k = 0; k < n; k++) hasW |= c[k] == w;
        if (hasW) continue;
        for (Int k = 0; k < n; k++)
          if (c[k] == v) c[k] = w;
        if (n == 4)
          newQuads.add(VecI4(c[0], c[1], c[2], c[3]));
        else
          newTris.add(VecI(c[0], c[1], c[2]));
      }
    }
    // The attributes of v must follow from each new triangle's corners; the UV limit 0.0004 is a
    // squared distance, so it allows 0.02.
    if (attributes)
      for (Int i = 0; i < newTris.count; i++) {
        const VecI& t = newTris[i];
        Vec pts[3] = {p[t.x], p[t.y], p[t.z]}, bw;
        TriBlend(bw, p[v], pts);
        if (!BlendMatches(m, t.x, t.y, t.z, bw, v, 0.0004f)) return;
      }

    // Commit.
    sv.alive = 0;
    SimplifyVtx& sw = vtx[w];
    Box b(sw.boxMin, sw.boxMax);
    b.include(Box(sv.boxMin, sv.boxMax));
    sw.boxMin = b.min, sw.boxMax = b.max;
    // The sum stays unnormalized, so that each merged vertex keeps the weight of its area in the
    // final normal.
    sw.wnrm += sv.wnrm;
    for (Int i = 0; i < sv.cluster.count; i++) sw.cluster.include(sv.cluster[i]);
    while (sv.faces.count) removeFace(sv.faces[sv.faces.count - 1]);
    for (Int i = 0; i < newTris.count; i++) {
      const VecI& t = newTris[i];
      Int index = tris.count;
      SimplifyTri& nt = *tris.addNew();
      nt.alive = 1;
      nt.ind = t;
      nt.nrm = GetNormal(p[t.x], p[t.y], p[t.z]);
      for (Int k = 0; k < 3; k++) vtx[Corner(nt.ind, k)].faces.add(index);
    }
    for (Int i = 0; i < newQuads.count; i++) {
      const VecI4& q = newQuads[i];
      Int index = quads.count;
      SimplifyQuad& nq = *quads.addNew();
      nq.alive = 1;
      nq.ind = q;
      nq.nrm = GetNormal(p[q.x], p[q.y], p[q.w]);
      for (Int k = 0; k < 4; k++) vtx[Corner(nq.ind, k)].faces.add(index | QUAD);
    }
  }
};

// The result is built aside and swapped in, so dest may be this mesh. With another dest, the
// normals, cut quads and adjacency made here still stay on the source.
MeshBase& MeshBase::simplify(float normalCos, float posDistance, float normalDistance, MeshBase* dest) {
  MeshBase& out = dest ? *dest : *this;
  if (!vtxPos) {
    if (dest && dest != this) dest->del();
    return out;
  }
  // The order matters: quads are cut before face normals are made, so that the normals fit the
  // final faces, and build reads both kinds of normals.
  if (!vtxNrm) setNormals();
  quadsToTris(2);
  if ((tris && !triNrm) || (quads && !quadNrm)) setFaceNormals();

  Simplifier s(*this);
  s.build();
  exclude(MESH_VTX_FIRST_DUP);
  setAdjacencies();
  // An edge with a face on one side only is a border. Locking both its ends keeps the outline in
  // place, though other vertices may still merge into them.
  for (Int e = 0; e < edges; e++)
    if (edgeAdjFace[e].x == -1 || edgeAdjFace[e].y == -1)
      s.vtx[edgeInd[e].x].locked = s.vtx[edgeInd[e].y].locked = 1;

  Bool sizeLimit = posDistance > 0;
  float limit2 = sizeLimit ? posDistance * posDistance : 0;
  // An allowed plane distance below the size limit is raised to it: 0.01 with a posDistance of
  // 0.05 becomes 0.05.
  if (sizeLimit && normalDistance > 0 && normalDistance < posDistance) normalDistance = posDistance;
  for (Int v = vtxs - 1; v >= 0; v--) s.visit(v, normalCos, sizeLimit, limit2, normalDistance);

  // The result: alive vertices in order, faces from the last record to the first.
  Int alive = 0;
  // Living vertices are numbered in their old order to match the copied vertex arrays: with vertex
  // 1 gone, 0, 2 and 3 become 0, 1 and 2.
  for (Int i = 0; i < vtxs; i++)
    if (s.vtx[i].alive) s.vtx[i].newIndex = alive++;
  Int aliveTris = 0, aliveQuads = 0;
  for (Int i = 0; i < s.tris.count; i++) aliveTris += s.tris[i].alive;
  for (Int i = 0; i < s.quads.count; i++) aliveQuads += s.quads[i].alive;
  MeshBase r(alive, 0, aliveTris, aliveQuads, flag() & MESH_VTX_ALL & ~UInt(MESH_VTX_FIRST_DUP));
  Mems<Byte> keep;
  keep.setCount(vtxs);
  for (Int i = 0; i < vtxs; i++) keep[i] = s.vtx[i].alive;
  copyVtxs(r, *this, keep.data);
  for (Int i = 0; i < vtxs; i++)
    if (s.vtx[i].alive) {
      Vec n = s.vtx[i].wnrm;
      n.normalize();
      r.vtxNrm[s.vtx[i].newIndex] = n;
    }
  Int t = 0;
  for (Int i = s.tris.count - 1; i >= 0; i--) {
    const SimplifyTri& st = s.tris[i];
    if (!st.alive) continue;
    r.triInd[t++] = VecI(s.vtx[st.ind.x].newIndex, s.vtx[st.ind.y].newIndex, s.vtx[st.ind.z].newIndex);
  }
  Int q = 0;
  for (Int i = s.quads.count - 1; i >= 0; i--) {
    const SimplifyQuad& sq = s.quads[i];
    if (!sq.alive) continue;
    r.quadInd[q++] = VecI4(s.vtx[sq.ind.x].newIndex, s.vtx[sq.ind.y].newIndex,
                           s.vtx[sq.ind.z].newIndex, s.vtx[sq.ind.w].newIndex);
  }
  out.swap(r);
  return out;
}

// Pairs of faces merged across sides whose middle vertex lies on a straight line.
struct EdgeSimplifier {
  MeshBase& m;
  Mems<Byte> triAlive, quadAlive;
  float cos, vtxCos;
  Bool vtxTest, borders, attributes;

  // A vertex cosine of -1 or less, or a mesh without vertex normals, turns the vertex test off.
  EdgeSimplifier(MeshBase& m, float cos, float vtxNormalCos, Bool bordersOnly)
      : m(m), cos(cos), vtxCos(vtxNormalCos), vtxTest(vtxNormalCos > -1 && m.vtxNrm),
        borders(bordersOnly), attributes(HasAttributes(m)) {}

  Int sides(Int f) const { return (f & QUAD) ? 4 : 3; }
  // Side s runs from corner s to corner s + 1. Indexes wrap around, so callers can pass sums such
  // as s + 3.
  Int& adj(Int f, Int s) {
    return (f & QUAD) ? Corner(m.quadAdjFace[f & ~QUAD], s % 4) : Corner(m.triAdjFace[f], s % 3);
  }
  Int corner(Int f, Int k) const {
    return (f & QUAD) ? Corner(m.quadInd[f & ~QUAD], k % 4) : Corner(m.triInd[f], k % 3);
  }
  Bool alive(Int f) const {
    if (f == -1) return false;
    return (f & QUAD) ? quadAlive[f & ~QUAD] != 0 : triAlive[f] != 0;
  }
  const Vec& normal(Int f) const { return (f & QUAD) ? m.quadNrm[f & ~QUAD] : m.triNrm[f]; }
  Bool vtxNormals(Int a, Int b) const { return !vtxTest || Dot(m.vtxNrm[a], m.vtxNrm[b]) >= vtxCos; }
  Bool onSegment(Int b, Int c, Int o) const {
    return DistPointEdge(m.vtxPos[b], m.vtxPos[c], m.vtxPos[o]) <= EPS;
  }

  // Every neighbour of face from that refers to it refers to face to instead.
  void redirect(Int from, Int to) {
    for (Int s = 0; s < sides(from); s++) {
      Int n = adj(from, s);
      // The surviving face is skipped, since the merge itself has already set its link for the
      // joined side.
      if (n == -1 || n == to) continue;
      for (Int k = 0; k < sides(n); k++)
        if (adj(n, k) == from) adj(n, k) = to;
    }
  }

  void kill(Int f) {
    if (f & QUAD)
      quadAlive[f & ~QUAD] = 0;
    else
      triAlive[f] = 0;
  }

  // The side k of face n that refers back to face f across the side a -> b of f.
  Int backSide(Int n, Int f, Int a, Int b) {
    // Faces wound the same way run through a shared side in opposite directions, so the corners
    // must match swapped. Without a match the merge is refused.
    for (Int k = 0; k < sides(n); k++)
      if (adj(n, k) == f && corner(n, k + 1) == a && corner(n, k) == b) return k;
    return -1;
  }

  // Triangle i is A, B, C and its neighbour across side A-B is B, A, O. When B lies on the segment
  // from C to O, both form one triangle: A (0,1), B (1,0), C (0,0) and O (2,0) give A, O, C. O
  // takes the place of B, and side A-O takes over the neighbour's link.
  Bool mergeTri(Int i, Int j) {
    Int n = adj(i, j);
    if (n < 0 || !triAlive[n]) return false;
    if (Dot(m.triNrm[n], m.triNrm[i]) < cos) return false;
    Int A = corner(i, j), B = corner(i, j + 1), C = corner(i, j + 2);
    Int k = backSide(n, i, A, B);
    if (k < 0) return false;
    Int O = corner(n, k + 2);
    if (!vtxNormals(O, C)) return false;
    // With borders set, the two sides that join into one straight side must both be open.
    if (borders && (adj(i, j + 1) != -1 || adj(n, k + 2) != -1)) return false;
    if (!onSegment(B, C, O)) return false;
    if (attributes && !LineMatches(m, B, C, O)) return false;
    Corner(m.triInd[i], (j + 1) % 3) = O;
    adj(i, j) = adj(n, k + 1);
    redirect(n, i);
    kill(n);
    return true;
  }

  // Absorbs the neighbour across side q0-q1. With a quad q1, q0, X, Y the result is X, Y, q2, q3,
  // so two unit squares side by side become one 2 by 1 rectangle. With a triangle only one corner
  // moves.
  Bool mergeQuad(Int q, Int s) {
    Int code = q | QUAD;
    Int mf = adj(code, s);
    if (!alive(mf)) return false;
    if (Dot(normal(mf), m.quadNrm[q]) < cos) return false;
    Int q0 = corner(code, s), q1 = corner(code, s + 1), q2 = corner(code, s + 2), q3 = corner(code, s + 3);
    Int r = backSide(mf, code, q0, q1);
    if (r < 0) return false;
    Bool isQuad = (mf & QUAD) != 0;
    Int X = corner(mf, r + 2);
    if (!vtxNormals(q2, X) || !vtxNormals(q3, X)) return false;
    if (isQuad && (!vtxNormals(q2, corner(mf, r + 3)) || !vtxNormals(q3, corner(mf, r + 3)))) return false;
    if (borders && (adj(code, s + 1) != -1 || adj(code, s + 3) != -1)) return false;
    if (borders && isQuad && (adj(mf, r + 1) != -1 || adj(mf, r + 3) != -1)) return false;
    VecI4& qi = m.quadInd[q];
    const Vec* p = m.vtxPos;
    if (isQuad) {
      Int Y = corner(mf, r + 3);
      if (!onSegment(q0, q3, X) || !onSegment(q1, q2, Y)) return false;
      if (attributes && (!LineMatches(m, q0, q3, X) || !LineMatches(m, q1, q2, Y))) return false;
      Corner(qi, s % 4) = X;
      Corner(qi, (s + 1) % 4) = Y;
      adj(code, s) = adj(mf, r + 2);
    } else {
      Int T = X;
      const Vec& n = m.quadNrm[q];
      // The triangle's tip T replaces q0 if q0 lies on the segment from q3 to T. The plane test
      // keeps T from passing the line through q1 and q2, which would make the quad concave.
      if (onSegment(q0, q3, T) && DistPointPlane(p[T], p[q1], CrossN(n, p[q1] - p[q2])) <= EPS) {
        if (borders && adj(mf, r + 1) != -1) return false;
        Corner(qi, s % 4) = T;
        adj(code, s) = adj(mf, r + 2);
      } else if (onSegment(q1, q2, T) &&
                 DistPointPlane(p[T], p[q0], CrossN(n, p[q3] - p[q0])) <= EPS &&
                 (!borders || adj(mf, r + 2) == -1)) {
        // The mirrored case: T replaces q1, and side q0-T takes over the link.
        Corner(qi, (s + 1) % 4) = T;
        adj(code, s) = adj(mf, r + 1);
      } else {
        return false;
      }
    }
    redirect(mf, code);
    kill(mf);
    return true;
  }

  void run() {
    triAlive.setCount(m.tris);
    quadAlive.setCount(m.quads);
    SetMem(triAlive.data, 1, m.tris);
    SetMem(quadAlive.data, 1, m.quads);
    for (Int i = 0; i < m.tris; i++) {
      if (!triAlive[i]) continue;
      // After a merge the sides are tried again from the last one, so a face grows until no side
      // merges. Each merge kills a face, so this ends.
      for (Int j = 2; j >= 0; j--)
        if (mergeTri(i, j)) j = 3;
    }
    for (Int q = 0; q < m.quads; q++) {
      if (!quadAlive[q]) continue;
      for (Int s = 3; s >= 0; s--)
        if (mergeQuad(q, s)) s = 4;
    }
  }
};

// The merges need adjacency and face normals. Adjacency and edges are dropped before the face
// arrays shrink, because they no longer match the merged faces.
MeshBase& MeshBase::simplifyEdges(float cos, float vtxNormalCos, Bool bordersOnly) {
  setAdjacencies();
  setFaceNormals();
  exclude(MESH_EDGE_FACES | MESH_TRI_ADJ_EDGES | MESH_QUAD_ADJ_EDGES);
  EdgeSimplifier s(*this, cos, vtxNormalCos, bordersOnly);
  s.run();
  exclude(MESH_EDGE_ALL | MESH_ADJACENCY);
  keepTris(reinterpret_cast<const Bool*>(s.triAlive.data));
  keepQuads(reinterpret_cast<const Bool*>(s.quadAlive.data));
  return removeUnusedVtx(false);
}

MeshBase& MeshBase::keepTris(const Bool* keep) {
  Int kept = 0;
  // The flags are summed, so each must be exactly 0 or 1.
  for (Int i = 0; i < tris; i++) kept += keep[i];
  if (kept == tris) return *this;
  exclude(MESH_ADJACENCY);
  MeshBase n;
  n.tris = kept;
  n.quads = quads;
  n.include(flag() & (MESH_TRI_ALL | MESH_QUAD_ALL));
  copyTris(n, *this, reinterpret_cast<const Byte*>(keep));
  copyQuads(n, *this);
  MeshComponents::SwapFaces(*this, n);
  return *this;
}

MeshBase& MeshBase::keepQuads(const Bool* keep) {
  Int kept = 0;
  for (Int i = 0; i < quads; i++) kept += keep[i];
  if (kept == quads) return *this;
  exclude(MESH_ADJACENCY);
  MeshBase n;
  n.tris = tris;
  n.quads = kept;
  n.include(flag() & (MESH_TRI_ALL | MESH_QUAD_ALL));
  copyTris(n, *this);
  copyQuads(n, *this, reinterpret_cast<const Byte*>(keep));
  MeshComponents::SwapFaces(*this, n);
  return *this;
}

// Marks the vertices named by faces, and on request by edges, then copies the marked ones and
// renumbers the indexes. With vertices 0, 2 and 3 in use, index 3 becomes 2.
MeshBase& MeshBase::removeUnusedVtx(Bool keepEdgeVertices) {
  Mems<Byte> used;
  used.setCount(vtxs);
  ZeroMem(used.data, vtxs);
  if (triInd)
    for (Int i = 0; i < tris * 3; i++) used[(&triInd[0].x)[i]] = 1;
  if (quadInd)
    for (Int i = 0; i < quads * 4; i++) used[(&quadInd[0].x)[i]] = 1;
  if (keepEdgeVertices && edgeInd)
    for (Int i = 0; i < edges * 2; i++) used[(&edgeInd[0].x)[i]] = 1;
  Int kept = CountSet(used.data, vtxs);
  if (kept == vtxs) return *this;
  // Edges were not counted as users here, so they could name vertices that are about to go.
  if (!keepEdgeVertices) exclude(MESH_EDGE_ALL);
  Mems<Int> remap;
  remap.setCount(vtxs);
  RunningIndex(used.data, vtxs, remap.data);
  MeshBase n(kept, edges, tris, quads, flag() & ~UInt(MESH_VTX_FIRST_DUP));
  copyVtxs(n, *this, used.data);
  copyEdges(n, *this);
  copyTris(n, *this);
  copyQuads(n, *this);
  if (n.edgeInd) Remap(&n.edgeInd[0].x, n.edges * 2, remap.data);
  if (n.triInd) Remap(&n.triInd[0].x, n.tris * 3, remap.data);
  if (n.quadInd) Remap(&n.quadInd[0].x, n.quads * 4, remap.data);
  return swap(n);
}

}  // namespace OE
