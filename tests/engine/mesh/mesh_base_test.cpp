/*
 * Checks the mesh component arrays, the helpers for single vertices and bone weights, and the
 * index grouping code on inputs small enough to work out by hand. Most MeshBase tests build a mesh
 * by counts plus a component mask, fill a few arrays, run one operation, and then read back
 * flag(), the counts and the array contents. The flag word mirrors which arrays exist, so it is
 * the main evidence that a component was made, kept or dropped. The grouping tests depend on call
 * order: counts go in first, then the layout step, and only then are the lists read or filled.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/mesh/index_groups.h"
#include "engine/mesh/mesh_base.h"
#include "mesh_test_helpers.h"

namespace OE {
namespace {

TEST(MeshBase, ComponentMaskFollowsArrays) {
  MeshBase m(10, 0, 4, 0);
  EXPECT_EQ(m.flag(), 0x00008001u);  // no edge or quad arrays: their counts are 0
  EXPECT_EQ(m.edgeInd, nullptr);
  // Edge and quad bits are requested too, but their counts are 0, so only UV0 (bit 4) and the
  // triangle normals (bit 18) join bits 0 and 15: 0x00048011.
  m.include(MESH_EDGE_ALL | MESH_QUAD_ALL | MESH_VTX_UV0 | MESH_TRI_NORMAL);
  EXPECT_EQ(m.flag(), 0x00048011u);
  Vec2* uv = m.vtxTex0;
  m.include(MESH_VTX_UV0);  // present arrays stay
  EXPECT_EQ(m.vtxTex0, uv);

  m.exclude(MESH_TRI_NORMAL);
  EXPECT_EQ(m.tris, 4);
  // Dropping one triangle component leaves the count at 4; dropping the whole group sets it to 0
  // and does not touch the vertex count.
  m.exclude(MESH_TRI_ALL);
  EXPECT_EQ(m.tris, 0);
  EXPECT_EQ(m.vtxs, 10);
  m.retainOnly(MESH_VTX_UV0);
  EXPECT_EQ(m.flag(), MESH_VTX_UV0);
  m.del();
  EXPECT_EQ(m.flag(), 0u);
  EXPECT_EQ(m.vtxs, 0);

  // Every bit of the table exists, sized by its own group.
  MeshBase all(3, 2, 1, 1, MESH_ALL);
  EXPECT_EQ(all.flag(), MESH_ALL);
  // The order matters: MeshComponents::Group returns an index into this table.
  UInt groups[4] = {MESH_VTX_ALL, MESH_EDGE_ALL, MESH_TRI_ALL, MESH_QUAD_ALL};
  Int sizes[32] = {12, 12, 12, 12, 8, 8, 4, 4, 4, 4, 8, 8, 12, 1, 8, 12,
                   12, 12, 12, 1, 8, 16, 16, 16, 12, 1, 8, 4, 12, 4, 1, 8};
  for (Int bit = 0; bit < 32; bit++) {
    EXPECT_TRUE(groups[MeshComponents::Group(bit)] & (1u << bit)) << bit;
    EXPECT_EQ(MeshComponents::ElementSize(bit), sizes[bit]) << bit;
  }
  EXPECT_EQ(MESH_VTX_ALL | MESH_EDGE_ALL | MESH_TRI_ALL | MESH_QUAD_ALL, MESH_ALL);
}

TEST(MeshBase, CopyKeepsMaskedComponents) {
  // Positions and triangle indexes are not in the mask, yet the lines below write to them: the
  // constructor adds the basic arrays for kinds with a nonzero count.
  MeshBase src(3, 0, 1, 0, MESH_TRI_ADJ_FACES | MESH_VTX_UV0);
  src.vtxPos[2] = Vec(1, 2, 3);
  src.triInd[0] = VecI(0, 1, 2);
  src.triAdjFace[0] = VecI(-1, -1, -1);
  src.vtxTex0[1] = Vec2(0.5f, 0.25f);

  MeshBase copy(src);
  EXPECT_EQ(copy.flag(), src.flag());
  EXPECT_EQ(copy.vtxPos[2].y, 2);
  EXPECT_EQ(copy.vtxTex0[1].x, 0.5f);
  EXPECT_EQ(copy.triAdjFace[0].y, -1);

  MeshBase masked;
  masked.create(src, ~MESH_ADJACENCY);
  EXPECT_EQ(masked.flag(), (MESH_BASIC & ~(MESH_EDGE_INDEXES | MESH_QUAD_INDEXES)) | MESH_VTX_UV0);
  masked.create(masked, MESH_BASIC);  // copy onto itself: keeps only the mask
  EXPECT_EQ(masked.flag(), 0x00008001u);
  EXPECT_EQ(masked.triInd[0], VecI(0, 1, 2));
}

TEST(MeshBase, JoinOffsetsIndexesAndZeroFills) {
  MeshBase parts[2];
  MakeMesh(parts[0], {Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0)}, {VecI(0, 1, 2)});
  MakeMesh(parts[1], {Vec(0, 0, 1), Vec(1, 0, 1), Vec(0, 1, 1)}, {VecI(0, 1, 2)},
           {VecI4(2, 1, 0, 2)});
  // The adjacency and duplicate arrays are added only so that the join has topology data to drop.
  parts[0].include(MESH_VTX_UV0 | MESH_TRI_ADJ_FACES | MESH_VTX_FIRST_DUP);
  for (Int i = 0; i < 3; i++) parts[0].vtxTex0[i] = Vec2(1, 1);

  MeshBase joined;
  // Indexes of the second source move up by the 3 vertices before it, so quad (2, 1, 0, 2) becomes
  // (5, 4, 3, 5). The last argument asks for face ids, which hold the source's position in the
  // list in both components.
  joined.create(parts, 2, MESH_ALL, true);
  EXPECT_EQ(joined.vtxs, 6);
  EXPECT_EQ(Tris(joined), (std::vector<VecI>{VecI(0, 1, 2), VecI(3, 4, 5)}));
  EXPECT_EQ(Quads(joined), (std::vector<VecI4>{VecI4(5, 4, 3, 5)}));
  EXPECT_EQ(joined.triId[0], VecI2(0, 0));
  EXPECT_EQ(joined.triId[1], VecI2(1, 1));
  EXPECT_EQ(joined.quadId[0], VecI2(1, 1));
  EXPECT_EQ(joined.vtxTex0[2].x, 1);
  EXPECT_EQ(joined.vtxTex0[3].x, 0);  // the second source had no UV0
  EXPECT_EQ(joined.vtxTex0[5].y, 0);
  EXPECT_EQ(joined.vtxPos[4].z, 1);
  EXPECT_EQ(joined.flag() & MESH_ADJACENCY_DUP, 0u);  // topology data always dropped

  // One source with ids: all ids (0, 0); without ids none are made.
  joined.create(&parts[1], 1, MESH_ALL, true);
  EXPECT_EQ(joined.triId[0], VecI2(0, 0));
  EXPECT_EQ(Quads(joined), (std::vector<VecI4>{VecI4(2, 1, 0, 2)}));
  joined.create(parts, 2, MESH_ALL, false);
  EXPECT_EQ(joined.triId, nullptr);
}

TEST(MeshBase, ExtractPartIdCopiesSelectedFacesAndMarksEdgeSides) {
  // Four vertices, two triangles of parts 5 and 7, three edges between them.
  MeshBase m(4, 3, 2, 0, MESH_TRI_IDS | MESH_EDGE_IDS | MESH_EDGE_FLAGS | MESH_VTX_UV0);
  for (Int i = 0; i < 4; i++) m.vtxPos[i] = Vec(float(i), 0, 0), m.vtxTex0[i] = Vec2(float(i), 0);
  m.triInd[0] = VecI(0, 1, 2);
  m.triInd[1] = VecI(1, 3, 2);
  m.triId[0] = VecI2(5, 5);
  m.triId[1] = VecI2(7, 7);
  // An edge has one part id per side, with -1 where this fixture has no face. The high flag bits
  // are set to show that extraction keeps them.
  m.edgeInd[0] = VecI2(1, 2), m.edgeId[0] = VecI2(5, 7), m.edgeFlag[0] = 0xF0;
  m.edgeInd[1] = VecI2(3, 2), m.edgeId[1] = VecI2(-1, 7), m.edgeFlag[1] = 0xF3;
  m.edgeInd[2] = VecI2(0, 1), m.edgeId[2] = VecI2(5, -1), m.edgeFlag[2] = 0;

  MeshBase part;
  // Triangle (1, 3, 2) is the only one of part 7. Vertices 1, 2, 3 become 0, 1, 2, which gives (0,
  // 2, 1). An edge is taken when either of its sides has the part, so edges 0 and 1 come along.
  m.extractPartId(part, 7);
  EXPECT_EQ(part.vtxs, 3);  // vertices 1, 2, 3 in their former order
  EXPECT_EQ(part.vtxTex0[0].x, 1);
  EXPECT_EQ(part.vtxTex0[2].x, 3);
  EXPECT_EQ(Tris(part), (std::vector<VecI>{VecI(0, 2, 1)}));
  ASSERT_EQ(part.edges, 2);
  EXPECT_EQ(part.edgeInd[0], VecI2(0, 1));
  EXPECT_EQ(part.edgeInd[1], VecI2(2, 1));
  EXPECT_EQ(part.edgeFlag[0], 0xF1);  // second side is part 7
  // The low two bits are rewritten, not added to: 0xF3 with part 7 on the second side becomes
  // 0xF1. Bit 0 marks the second side, bit 1 the first, as the 0xF2 below shows.
  EXPECT_EQ(part.edgeFlag[1], 0xF1);

  m.extractPartId(part, 5, ~MESH_EDGE_IDS);  // ids dropped by the mask: flags still set
  EXPECT_EQ(part.edgeId, nullptr);
  ASSERT_EQ(part.edges, 2);
  EXPECT_EQ(part.edgeFlag[0], 0xF2);
  EXPECT_EQ(part.edgeFlag[1], 0x02);

  // The destination may be the source; a kind without ids selects nothing.
  m.exclude(MESH_TRI_IDS);
  // With no triangle selected, the three vertices survive through the edges (1, 2) and (3, 2)
  // alone.
  m.extractPartId(m, 7);
  EXPECT_EQ(m.tris, 0);
  EXPECT_EQ(m.edges, 2);
  EXPECT_EQ(m.vtxs, 3);
}

TEST(MeshBase, SingleVertices) {
  MeshBase m(2, 0, 0, 0, MESH_VTX_NORMAL | MESH_VTX_COLOR | MESH_VTX_FIRST_DUP | MESH_VTX_FLAGS);
  MeshVertex v = {};
  v.pos = Vec(1, 2, 3);
  v.nrm = Vec(0, 1, 0);
  v.tex0 = Vec2(4, 5);  // absent: not written
  v.color = Color(1, 2, 3, 4);
  // A wrong value on purpose: setVtx must make the vertex its own first duplicate again, while the
  // flag set next must stay as it is.
  m.vtxDup[1] = 0;
  m.vtxFlag[1] = 9;
  m.setVtx(v, 1);
  m.setVtx(v, 2);  // past the count: nothing
  EXPECT_EQ(m.vtxDup[1], 1);
  EXPECT_EQ(m.vtxFlag[1], 9);
  MeshVertex r = m.getVtx(1);
  EXPECT_EQ(r.pos.z, 3);
  EXPECT_EQ(r.color.a, 4);
  EXPECT_EQ(r.tex0.x, 0);
  MeshVertex past = m.getVtx(2);
  MeshVertex zero;
  // memcmp also compares padding bytes, so the reference is cleared with memset, and getVtx past
  // the count has to return zero in every byte.
  std::memset(&zero, 0, sizeof zero);
  EXPECT_EQ(std::memcmp(&past, &zero, sizeof zero), 0);
}

TEST(MeshBase, VertexLerp) {
  MeshVertex a = {}, b = {};
  a.pos = Vec(0, 0, 0), b.pos = Vec(2, 4, 0);
  a.nrm = Vec(1, 0, 0), b.nrm = Vec(0, 1, 0);
  a.tex1 = Vec2(0, 1), b.tex1 = Vec2(1, 0);
  a.color = Color(0, 255, 10, 1), b.color = Color(5, 0, 11, 2);
  a.material = ByteVec4(0, 0, 200, 0), b.material = ByteVec4(3, 1, 100, 0);
  a.bone = ByteVec4(1, 9, 0, 0), b.bone = ByteVec4(4, 2, 0, 7);
  a.blend = 1, b.blend = 0;
  MeshVertex v;
  v.lerp(a, b, 0.5f);
  EXPECT_VEC_NEAR(v.pos, Vec(1, 2, 0), 1e-6f);
  EXPECT_VEC_NEAR(v.nrm, Vec(0.70710678f, 0.70710678f, 0), 1e-6f);  // renormalised
  EXPECT_EQ(v.tex1.x, 0.5f);
  // 2.5 -> 3, 127.5 -> 128, 10.5 -> 11, 1.5 -> 2: halves away from zero.
  EXPECT_EQ(v.color.r, 3);
  EXPECT_EQ(v.color.g, 128);
  EXPECT_EQ(v.color.b, 11);
  EXPECT_EQ(v.color.a, 2);
  // Material bytes round like the colour: 1.5 -> 2, 0.5 -> 1, and 150 is exact.
  EXPECT_EQ(v.material, ByteVec4(2, 1, 150, 0));
  EXPECT_EQ(v.bone, ByteVec4(4, 9, 0, 7));  // larger byte of each
  EXPECT_EQ(v.blend, 0.5f);
}

// The two heaviest influences are kept, heavier first, and the weight is the first one's share of
// their sum: 0.6 / (0.6 + 0.2) = 0.75 and 0.5 / (0.5 + 0.3) = 0.625. A single influence fills both
// slots with weight 0; no influences, or only zero weights, give all zeros.
TEST(MeshBase, ReduceBoneWeights) {
  struct Case {
    std::vector<BoneInfluence> in;
    ByteVec4 bones;
    float weight;
  } cases[] = {
      {{}, ByteVec4(0, 0, 0, 0), 0},
      {{{7, 0.4f}}, ByteVec4(7, 7, 0, 0), 0},
      {{{3, 0.2f}, {5, 0.6f}}, ByteVec4(5, 3, 0, 0), 0.75f},
      {{{1, 0.1f}, {2, 0.3f}, {3, 0.1f}, {4, 0.5f}}, ByteVec4(4, 2, 0, 0), 0.625f},
      {{{1, 0}, {2, 0}}, ByteVec4(0, 0, 0, 0), 0},
  };
  for (auto& c : cases) {
    // Start values that match no expected result, so an output left unwritten fails the test, also
    // for the empty list.
    ByteVec4 bones(9, 9, 9, 9);
    float w = -1;
    ReduceBoneWeights(c.in.data(), Int(c.in.size()), bones, w);
    EXPECT_EQ(bones, c.bones) << c.in.size();
    EXPECT_FLOAT_EQ(w, c.weight) << c.in.size();
  }
}

TEST(IndexGroups, GroupsListElementsAscending) {
  IndexGroups g;
  g.create(3, 3);
  Int of[3] = {0, 2, 0};
  // Both the group of each element and the group counts must be in place before set(), which
  // builds the lists from them.
  for (Int e = 0; e < 3; e++) g.groupOf[e] = of[e], g.group[of[e]].count++;
  g.set();
  EXPECT_EQ(g.total, 3);
  EXPECT_EQ(g.largest, 2);
  ASSERT_EQ(g.group[0].count, 2);
  EXPECT_EQ(g.group[0].elms[0], 0);
  EXPECT_EQ(g.group[0].elms[1], 2);
  EXPECT_EQ(g.group[1].count, 0);
  ASSERT_EQ(g.group[2].count, 1);
  EXPECT_EQ(g.group[2].elms[0], 1);

  IndexGroupsLight l;
  l.create(2);
  l.group[1].count = 2;
  // The light form keeps no element-to-group table: the counts reserve the space here, and add()
  // then fills a group in call order, so 40 stays ahead of 30.
  l.layOut();
  l.add(1, 40);
  l.add(1, 30);
  EXPECT_EQ(l.group[0].count, 0);
  EXPECT_EQ(l.group[1].elms[1], 30);
  l.del();
  EXPECT_EQ(l.group, nullptr);
}

TEST(IndexGroups, IndexArrayOperations) {
  Byte set[5] = {1, 0, 1, 1, 0};
  EXPECT_EQ(CountSet(set, 5), 3);
  // The -9 entries show that RunningIndex writes only where the set byte is nonzero; the others
  // keep their old content.
  Int run[5] = {-9, -9, -9, -9, -9};
  RunningIndex(set, 5, run);
  EXPECT_EQ(std::vector<Int>(run, run + 5), (std::vector<Int>{0, -9, 1, 2, -9}));

  Int ind[4] = {2, 0, 3, 2};
  // Each index v becomes run[v]: 2 -> 1, 0 -> 0, 3 -> 2. The list names only set elements, because
  // an unset one would pick up -9.
  Remap(ind, 4, run);
  EXPECT_EQ(std::vector<Int>(ind, ind + 4), (std::vector<Int>{1, 0, 2, 1}));

  Int list[4] = {5, 6, 5, 7};
  Int n = 4;
  // Only the first match goes, and the last value takes its place: {5, 6, 5, 7} becomes {7, 6, 5}
  // with n lowered to 3. The order of the list is therefore not kept.
  EXPECT_TRUE(RemoveValue(list, n, 5));
  EXPECT_EQ(std::vector<Int>(list, list + n), (std::vector<Int>{7, 6, 5}));
  EXPECT_FALSE(RemoveValue(list, n, 9));
  ReplaceValue(list, n, 5, 1);
  EXPECT_EQ(std::vector<Int>(list, list + n), (std::vector<Int>{7, 6, 1}));
}

}  // namespace
}  // namespace OE
