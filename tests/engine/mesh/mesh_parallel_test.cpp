/*
 * Checks that welding, quad joining and both simplification steps give byte-identical meshes
 * whether bases are processed one by one or by ParallelFor. Every seed builds one grid, which is
 * copied before the serial run, so both runs start from equal input. The results are then compared
 * component by component, and the serial ones are also checked for having shrunk without
 * vanishing.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/parallel_for.h"
#include "engine/mesh/mesh_base.h"
#include "mesh_test_helpers.h"

namespace OE {
namespace {

// A grid of triangles with their own corners (welding joins them), flat in parts and
// noisy in others, with UV0 on some.
void MakeNoisyGrid(MeshBase& m, UInt seed) {
  Random r = Seeded(seed);
  const Int w = 14, h = 11;
  m.create(w * h * 6, 0, w * h * 2, 0, (seed & 1) ? UInt(MESH_VTX_UV0) : 0u);
  auto height = [&](Int x, Int y) {
    // The height depends on the coordinates and seed alone, so neighbouring cells compute the same
    // value for a shared corner and welding can join it. Columns 0 to 7 stay at 0; beyond them it
    // reaches at most 96 * 0.002 = 0.192.
    UInt k = UInt(x * 73856093) ^ UInt(y * 19349663) ^ seed;
    return x > w / 2 ? float(k % 97) * 0.002f : 0.f;
  };
  Int v = 0, t = 0;
  for (Int y = 0; y < h; y++)
    for (Int x = 0; x < w; x++) {
      Vec p[4] = {Vec(float(x), float(y), height(x, y)), Vec(float(x + 1), float(y), height(x + 1, y)),
                  Vec(float(x + 1), float(y + 1), height(x + 1, y + 1)),
                  Vec(float(x), float(y + 1), height(x, y + 1))};
      const Int order[2][6] = {{0, 1, 2, 0, 2, 3}, {0, 1, 3, 1, 2, 3}};
      const Int* o = order[r.next() & 1];
      for (Int k = 0; k < 6; k++, v++) {
        m.vtxPos[v] = p[o[k]];
        if (m.vtxTex0) m.vtxTex0[v] = Vec2(p[o[k]].x * 0.1f, p[o[k]].y * 0.1f);
      }
      m.triInd[t] = VecI(v - 6, v - 5, v - 4), t++;
      m.triInd[t] = VecI(v - 3, v - 2, v - 1), t++;
    }
}

void Pipeline(MeshBase& m) {
  m.weldVtx(MESH_VTX_UV0, 0.01f, true);
  m.trisToQuads(0.999f);
  m.simplifyEdges(0.999f, -1, false);
  m.simplify(0, 0, 0.05f, nullptr);
}

Bool Same(const MeshBase& a, const MeshBase& b) {
  // Equal flags and counts come first: they make the byte ranges compared below the same size in
  // both meshes.
  if (a.flag() != b.flag() || a.vtxs != b.vtxs || a.edges != b.edges || a.tris != b.tris || a.quads != b.quads)
    return false;
  for (Int bit = 0; bit < 32; bit++) {
    const void* x = MeshComponents::Array(a, bit);
    if (!x) continue;
    Int counts[4] = {a.vtxs, a.edges, a.tris, a.quads};
    Int bytes = counts[MeshComponents::Group(bit)] * MeshComponents::ElementSize(bit);
    if (std::memcmp(x, MeshComponents::Array(b, bit), size_t(bytes))) return false;
  }
  return true;
}

// The world build runs these steps on many bases at once: the results must not depend on it.
TEST(MeshParallel, SameResultsOnWorkers) {
  MeshBase serial[8], parallel[8];
  for (Int i = 0; i < 8; i++) {
    MakeNoisyGrid(serial[i], UInt(i + 1));
    parallel[i] = serial[i];
    Pipeline(serial[i]);
  }
  ParallelFor(8, [](Int i, void* user) { Pipeline(static_cast<MeshBase*>(user)[i]); }, parallel, 4);
  for (Int i = 0; i < 8; i++) {
    EXPECT_TRUE(Same(serial[i], parallel[i])) << i;
    EXPECT_GT(serial[i].tris + serial[i].quads, 0);
    EXPECT_LT(serial[i].vtxs, 15 * 12);  // welded and simplified
  }
}

}  // namespace
}  // namespace OE
