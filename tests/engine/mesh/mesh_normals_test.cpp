#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include "engine/math/matrix.h"
#include "engine/math/random.h"
#include "engine/math/scalar.h"
#include "engine/mesh/index_groups.h"
#include "engine/mesh/mesh_base.h"
#include "mesh_test_helpers.h"

namespace OE {
namespace {

TEST(MeshNormals, PartIds) {
  MeshBase m(3, 0, 2, 0);
  EXPECT_EQ(m.maxId(), -1);
  EXPECT_FALSE(m.hasId(0));
  m.include(MESH_TRI_IDS);
  m.triId[0] = VecI2(0, 0);
  m.triId[1] = VecI2(3, 3);
  EXPECT_EQ(m.maxId(), 3);
  EXPECT_TRUE(m.hasId(3));
  EXPECT_FALSE(m.hasId(2));
}

TEST(MeshNormals, FlatQuadAndSharedDuplicates) {
  MeshBase quad;
  MakeMesh(quad, {Vec(0, 0, 0), Vec(1, 0, 0), Vec(1, 1, 0), Vec(0, 1, 0)}, {}, {VecI4(0, 1, 2, 3)});
  quad.include(MESH_EDGE_NORMAL);
  quad.setNormals().setFaceNormals();
  for (Int i = 0; i < 4; i++) EXPECT_VEC_NEAR(quad.vtxNrm[i], Vec(0, 0, 1), 1e-6f);
  EXPECT_VEC_NEAR(quad.quadNrm[0], Vec(0, 0, 1), 1e-6f);
  EXPECT_EQ(quad.flag() & MESH_EDGE_NORMAL, 0u);

  // Two triangles meeting at the seam 1-2 through duplicates 3 and 4: one area-weighted
  // normal on every copy of the seam.
  MeshBase m;
  MakeMesh(m, {Vec(0, 0, 0), Vec(4, 0, 0), Vec(0, 4, 0), Vec(4, 0, 0), Vec(0, 4, 0), Vec(1, 1, 1)},
           {VecI(0, 1, 2), VecI(4, 3, 5)});
  m.include(MESH_VTX_FIRST_DUP);
  for (Int i = 0; i < 6; i++) m.vtxDup[i] = i;
  m.vtxDup[3] = 1, m.vtxDup[4] = 2;
  m.setNormals();
  Vec n0 = Cross(Vec(4, 0, 0), Vec(0, 4, 0));
  Vec n1 = Cross(Vec(4, 0, 0) - Vec(0, 4, 0), Vec(1, 1, 1) - Vec(0, 4, 0));  // at (2, 1, 5)
  Vec want = n0 + n1;
  want.normalize();
  EXPECT_VEC_NEAR(m.vtxNrm[1], want, 1e-6f);
  EXPECT_VEC_NEAR(m.vtxNrm[3], want, 1e-6f);
  EXPECT_VEC_NEAR(m.vtxNrm[4], m.vtxNrm[2], 0);
  EXPECT_VEC_NEAR(m.vtxNrm[0], Vec(0, 0, 1), 1e-6f);
}

TEST(MeshNormals, TangentsAndBinormals) {
  MeshBase m;
  MakeMesh(m, {Vec(0, 0, 0), Vec(2, 0, 0), Vec(0, 3, 0)}, {VecI(0, 1, 2)});
  m.setTangents();  // without UV0: nothing at all
  EXPECT_EQ(m.flag(), 0x00008001u);

  m.include(MESH_VTX_UV0);
  m.vtxTex0[0] = Vec2(0, 0), m.vtxTex0[1] = Vec2(1, 0), m.vtxTex0[2] = Vec2(0, 1);
  m.setTangents().setBinormals();
  for (Int i = 0; i < 3; i++) {
    EXPECT_VEC_NEAR(m.vtxNrm[i], Vec(0, 0, 1), 1e-6f);
    EXPECT_VEC_NEAR(m.vtxTan[i], Vec(1, 0, 0), 1e-6f);
    EXPECT_VEC_NEAR(m.vtxBin[i], Vec(0, 1, 0), 1e-6f);
  }

  // Rotated, scaled UVs: the tangent still follows u and the binormal v.
  m.vtxTex0[0] = Vec2(0, 0), m.vtxTex0[1] = Vec2(0, 4), m.vtxTex0[2] = Vec2(-2, 0);
  m.setTangents().setBinormals();
  EXPECT_VEC_NEAR(m.vtxTan[1], Vec(0, -1, 0), 1e-6f);
  EXPECT_VEC_NEAR(m.vtxBin[1], Vec(1, 0, 0), 1e-6f);

  // Collinear UVs give nothing: the elements stay zero.
  m.vtxTex0[0] = Vec2(0, 0), m.vtxTex0[1] = Vec2(1, 1), m.vtxTex0[2] = Vec2(2, 2);
  m.setTangents().setBinormals();
  EXPECT_VEC_NEAR(m.vtxTan[0], Vec(0, 0, 0), 0);
  EXPECT_VEC_NEAR(m.vtxBin[2], Vec(0, 0, 0), 0);
}

TEST(MeshDups, EqualPositionsAndComponents) {
  MeshBase m(3, 0, 0, 0, MESH_VTX_UV0);
  m.vtxPos[0] = m.vtxPos[1] = m.vtxPos[2] = Vec(1, 1, 1);
  m.vtxTex0[0] = Vec2(0, 0), m.vtxTex0[1] = Vec2(1, 0), m.vtxTex0[2] = Vec2(0, 0);
  m.findVtxDups(0, 0);
  EXPECT_EQ(std::vector<Int>(m.vtxDup, m.vtxDup + 3), (std::vector<Int>{0, 0, 0}));
  m.findVtxDups(MESH_VTX_UV0, 0);
  EXPECT_EQ(std::vector<Int>(m.vtxDup, m.vtxDup + 3), (std::vector<Int>{0, 1, 0}));
  m.findVtxDups(MESH_VTX_NORMAL, 0);  // absent components are not compared
  EXPECT_EQ(m.vtxDup[1], 0);
}

// Clusters of vertices jittered around lattice points: every vertex finds the one
// representative of its cluster, in 3D and by x and y only.
TEST(MeshDups, ClustersOverTheGridMatchBruteForce) {
  for (Bool planar : {false, true}) {
    Random r = Seeded(planar ? 7 : 5);
    const Int n = 3000;
    MeshBase m(n, 0, 0, 0);
    std::vector<Int> cluster(n);
    for (Int i = 0; i < n; i++) {
      Int c = Int(r.next() % 400);
      cluster[i] = c;
      Vec p(float(c % 7), float((c / 7) % 7), float(c / 49) * 0.5f);
      Vec jitter(r(-0.004f, 0.004f), r(-0.004f, 0.004f), r(-0.004f, 0.004f));
      m.vtxPos[i] = p + jitter;
      if (planar) m.vtxPos[i].z = r(0.f, 100.f) + float(c / 49);  // z is not compared
    }
    if (planar) {
      m.findVtxDups2D(0, 0.01f);
      for (Int i = 0; i < n; i++) cluster[i] %= 49;
    } else {
      m.findVtxDups(0, 0.01f);
    }
    std::map<Int, Int> repOf;
    for (Int i = 0; i < n; i++) {
      Int rep = m.vtxDup[i];
      ASSERT_EQ(m.vtxDup[rep], rep);
      ASSERT_EQ(cluster[rep], cluster[i]) << i;
      auto it = repOf.emplace(cluster[i], rep).first;
      EXPECT_EQ(it->second, rep) << "one representative per cluster";
    }
  }
}

TEST(MeshAdjacency, VertexLists) {
  MeshBase m;
  MakeMesh(m, {Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0), Vec(-1, 0, 0), Vec(0, -1, 0)},
           {VecI(0, 1, 2), VecI(0, 2, 0)}, {VecI4(3, 0, 4, 1)});
  IndexGroups g;
  m.setVtxFaces(g);
  ASSERT_EQ(g.group[0].count, 4);  // triangles ascending, once per corner, then quads
  EXPECT_EQ(std::vector<Int>(g.group[0].elms, g.group[0].elms + 4),
            (std::vector<Int>{0, 1, 1, Int(0x80000000)}));

  m.create(5, 4, 0, 0);
  m.vtxPos[0] = Vec(0, 0, 0), m.vtxPos[1] = Vec(1, 0, 0), m.vtxPos[2] = Vec(0, 1, 0);
  m.vtxPos[3] = Vec(-1, 0, 0), m.vtxPos[4] = Vec(0, -1, 0);
  m.edgeInd[0] = VecI2(0, 3), m.edgeInd[1] = VecI2(2, 0), m.edgeInd[2] = VecI2(0, 4);
  m.edgeInd[3] = VecI2(1, 0);
  m.setVtxNeighbors(g, false);
  EXPECT_EQ(std::vector<Int>(g.group[0].elms, g.group[0].elms + 4), (std::vector<Int>{3, 2, 4, 1}));
  m.setVtxNeighbors(g, true);  // by angle: -y, +x, +y, -x
  EXPECT_EQ(std::vector<Int>(g.group[0].elms, g.group[0].elms + 4), (std::vector<Int>{4, 1, 2, 3}));
  m.setVtxEdges(g, true);
  EXPECT_EQ(std::vector<Int>(g.group[0].elms, g.group[0].elms + 4), (std::vector<Int>{2, 3, 1, 0}));
  ASSERT_EQ(g.group[3].count, 1);
  EXPECT_EQ(g.group[3].elms[0], 0);
}

TEST(MeshAdjacency, ClosedOpenAndFin) {
  MeshBase tet;
  MakeMesh(tet, {Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0), Vec(0, 0, 1)},
           {VecI(0, 2, 1), VecI(0, 1, 3), VecI(1, 2, 3), VecI(2, 0, 3)});
  tet.setAdjacencies();
  ASSERT_EQ(tet.edges, 6);
  for (Int e = 0; e < 6; e++) {
    EXPECT_GE(tet.edgeAdjFace[e].x, 0);
    EXPECT_GE(tet.edgeAdjFace[e].y, 0);
  }
  for (Int t = 0; t < 4; t++)
    for (Int k = 0; k < 3; k++) EXPECT_NE((&tet.triAdjFace[t].x)[k], -1);
  // Triangle 0 side 0 (0 -> 2) meets triangle 3 side 0 (2 -> 0).
  EXPECT_EQ(tet.triAdjFace[0].x, 3);
  EXPECT_EQ(tet.triAdjFace[3].x, 0);
  EXPECT_EQ(tet.triAdjEdge[0].x, tet.triAdjEdge[3].x);

  MeshBase one;
  MakeMesh(one, {Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0)}, {VecI(0, 1, 2)});
  one.setAdjacencies();
  ASSERT_EQ(one.edges, 3);  // border sides 2, 1, 0
  EXPECT_EQ(one.edgeInd[0], VecI2(2, 0));
  EXPECT_EQ(one.edgeInd[1], VecI2(1, 2));
  EXPECT_EQ(one.edgeInd[2], VecI2(0, 1));
  for (Int e = 0; e < 3; e++) EXPECT_EQ(one.edgeAdjFace[e], VecI2(0, -1));
  EXPECT_EQ(one.triAdjEdge[0], VecI(2, 1, 0));
  EXPECT_EQ(one.flag() & MESH_EDGE_ALL, MESH_EDGE_INDEXES | MESH_EDGE_FACES);

  // A fin: triangle 0 runs A -> B, triangles 1 and 2 run B -> A. Seen along A -> B,
  // triangle 0's far corner points down -z; the others point to +y and to -y (slightly
  // tilted). The angle rule takes the candidate reached last turning from triangle 0's
  // corner in the frame of the side; the other one keeps a border edge.
  Vec A(0, 0, 0), B(1, 0, 0);
  for (Int order = 0; order < 2; order++) {
    MeshBase fin;
    MakeMesh(fin, {A, B, Vec(0.5f, 0, -1), Vec(0.5f, 1, 0.1f), Vec(0.5f, -1, 0.1f)},
             {VecI(0, 1, 2), order ? VecI(1, 0, 4) : VecI(1, 0, 3), order ? VecI(1, 0, 3) : VecI(1, 0, 4)});
    fin.setAdjacencies();
    // The frame of side A -> B: its x and y axes span the plane x = 0.
    Matrix frame;
    frame.setPosDir(A, Vec(1, 0, 0));
    float r = Angle(Vec(0.5f, 0, -1), frame.x, frame.y, true);
    float a3 = Angle(Vec(0.5f, 1, 0.1f), frame.x, frame.y, true);
    float a4 = Angle(Vec(0.5f, -1, 0.1f), frame.x, frame.y, true);
    if (a3 < r) a3 += PI2;
    if (a4 < r) a4 += PI2;
    Int want = (a3 > a4) == (order == 0) ? 1 : 2;  // the triangle holding the larger angle
    EXPECT_EQ(fin.triAdjFace[0].x, want) << order;
    EXPECT_EQ((&fin.triAdjFace[want].x)[0], 0);
    EXPECT_EQ((&fin.triAdjFace[3 - want].x)[0], -1);
    EXPECT_EQ(fin.edges, 8);  // nine sides, two of them on one shared edge
  }
}

// A noisy grid of quads, some split into triangles either way: after setAdjacencies every
// linked side is linked back through the same edge, and every edge names its faces.
TEST(MeshAdjacency, PropertyLinksAreMutual) {
  Random r = Seeded(11);
  for (Int round = 0; round < 5; round++) {
    const Int w = 9, h = 7;
    MeshBase m((w + 1) * (h + 1), 0, 0, 0);
    for (Int y = 0; y <= h; y++)
      for (Int x = 0; x <= w; x++) m.vtxPos[y * (w + 1) + x] = Vec(float(x), float(y), r(0.f, 0.3f));
    std::vector<VecI> tris;
    std::vector<VecI4> quads;
    for (Int y = 0; y < h; y++)
      for (Int x = 0; x < w; x++) {
        Int a = y * (w + 1) + x, b = a + 1, c = a + w + 2, d = a + w + 1;
        switch (r.next() % 3) {
          case 0: quads.push_back(VecI4(a, b, c, d)); break;
          case 1: tris.push_back(VecI(a, b, c)), tris.push_back(VecI(a, c, d)); break;
          default: tris.push_back(VecI(a, b, d)), tris.push_back(VecI(b, c, d)); break;
        }
      }
    MeshBase f(m.vtxs, 0, Int(tris.size()), Int(quads.size()));
    MeshBase::copyVtxs(f, m);
    for (size_t i = 0; i < tris.size(); i++) f.triInd[i] = tris[i];
    for (size_t i = 0; i < quads.size(); i++) f.quadInd[i] = quads[i];
    f.setAdjacencies();

    auto adj = [&](Int face, Int side) -> std::pair<Int, Int> {
      if (face & Int(MESH_QUAD_BIT)) {
        Int q = face & ~Int(MESH_QUAD_BIT);
        return {(&f.quadAdjFace[q].x)[side], (&f.quadAdjEdge[q].x)[side]};
      }
      return {(&f.triAdjFace[face].x)[side], (&f.triAdjEdge[face].x)[side]};
    };
    Int inner = 0;
    auto check = [&](Int face, Int sides) {
      for (Int s = 0; s < sides; s++) {
        auto [other, edge] = adj(face, s);
        ASSERT_GE(edge, 0);
        ASSERT_LT(edge, f.edges);
        EXPECT_EQ(f.edgeAdjFace[edge].x == face || f.edgeAdjFace[edge].y == face, true);
        if (other == -1) {
          EXPECT_EQ(f.edgeAdjFace[edge].y, -1);
          continue;
        }
        inner++;
        Int oSides = (other & Int(MESH_QUAD_BIT)) ? 4 : 3, back = 0;
        for (Int k = 0; k < oSides; k++)
          if (adj(other, k) == std::make_pair(face, edge)) back++;
        EXPECT_EQ(back, 1) << face << " side " << s;
      }
    };
    for (Int t = 0; t < f.tris; t++) check(t, 3);
    for (Int q = 0; q < f.quads; q++) check(q | Int(MESH_QUAD_BIT), 4);
    Int border = 2 * (w + h);
    EXPECT_EQ(f.edges, (inner / 2) + border);
  }
}

}  // namespace
}  // namespace OE
