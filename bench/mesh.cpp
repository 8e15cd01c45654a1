// The mesh geometry operations on a noisy grid of 1,000,000 triangles whose triangles have
// their own corners: milliseconds and triangles per second of each (the best of 3 where a run
// can repeat), and the
// exact-position weld, the duplicate search and the adjacency beside meshoptimizer's vertex
// remap and adjacency index buffer on the same vertices, as ratios, with their outputs checked.

#include <meshoptimizer.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/mesh/face_corners.h"
#include "engine/mesh/mesh_base.h"
#include "tests/support/noisy_grid.h"

namespace {

using OE::Int;

constexpr int RUNS = 3;

// Best of RUNS: each run starts from a fresh copy of the grid (prepare), then times work.
template <typename Prepare, typename Work>
double Best(Prepare prepare, Work work, int runs = RUNS) {
  double best = 0;
  for (int r = 0; r < runs; r++) {
    prepare();
    auto start = std::chrono::steady_clock::now();
    work();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (r == 0 || ms < best) best = ms;
  }
  return best;
}

void Report(const char* name, double ms, Int tris) {
  std::printf("%-16s %10.1f ms %14.0f triangles/s\n", name, ms, double(tris) / (ms / 1000));
}

void Row(const char* work, double ms, const char* peer, double peerMs, double goal, bool same, const char* extra = "") {
  double ratio = ms / peerMs;
  std::printf("ROW | %s | %.1f ms%s | %s %.1f ms | %.2f | <= %.1f | %s | %s\n", work, ms, extra, peer, peerMs, ratio,
              goal, ratio <= goal ? "met" : "not met", same ? "same" : "DIFFERS");
}

}  // namespace

int main() {
  OE::MeshBase grid;
  OE::MakeNoisyGrid(grid, OE::NOISY_GRID_SIDE);
  const Int tris = grid.tris;
  std::printf("noisy grid: %d triangles, %d vertices\n", tris, grid.vtxs);

  OE::MeshBase m;
  auto fresh = [&] { m = grid; };
  Report("setNormals", Best(fresh, [&] { m.setNormals(); }), tris);
  double dups = Best(fresh, [&] { m.findVtxDups(0, 0); });
  Report("findVtxDups", dups, tris);
  std::vector<Int> dup(m.vtxDup, m.vtxDup + m.vtxs);
  // The adjacency of the grid's shared positions: the duplicates found first, not timed.
  double adj = Best([&] { m = grid, m.findVtxDups(0, 0); }, [&] { m.setAdjacencies(); });
  Report("setAdjacencies", adj, tris);
  Int linked = 0;
  for (Int t = 0; t < m.tris; t++)
    for (Int k = 0; k < 3; k++) linked += OE::Corner(m.triAdjFace[t], k) >= 0;

  double weld = Best(fresh, [&] { m.weldVtx(0, 0, false); });
  Report("weldVtx", weld, tris);
  Int welded = m.vtxs;
  Report("trisToQuads", Best([] {}, [&] { m.trisToQuads(0.999f); }, 1), tris);
  m.quadsToTris(2);
  Report("simplify", Best([] {}, [&] { m.simplify(0.999f, 0, 0, nullptr); }, 1), tris);
  std::printf("simplified to %d triangles, %d quads\n", m.tris, m.quads);

  const size_t vtxs = size_t(grid.vtxs), indexes = size_t(grid.tris) * 3;
  std::vector<unsigned int> remap(vtxs), index(indexes), adjacency(indexes * 2);
  for (size_t i = 0; i < indexes; i++) index[i] = unsigned(OE::Corner(grid.triInd[i / 3], Int(i % 3)));
  size_t unique = 0;
  double peer = Best([] {}, [&] {
    unique = meshopt_generateVertexRemap(remap.data(), nullptr, vtxs, grid.vtxPos, vtxs, sizeof(OE::Vec));
  });
  Report("meshopt remap", peer, tris);
  double peerAdj = Best([] {}, [&] {
    meshopt_generateAdjacencyIndexBuffer(adjacency.data(), index.data(), indexes, &grid.vtxPos[0].x, vtxs,
                                         sizeof(OE::Vec));
  });
  Report("meshopt adjacency", peerAdj, tris);
  // The same classes: every vertex with its representative in one remap class, one class each.
  bool sameDups = true;
  Int reps = 0;
  for (size_t i = 0; i < vtxs; i++) {
    reps += dup[i] == Int(i);
    sameDups &= remap[i] == remap[size_t(dup[i])];
  }
  sameDups &= size_t(reps) == unique;
  // Sides with a neighbour: meshopt gives a border side the side's own first corner.
  Int peerLinked = 0;
  for (size_t t = 0; t < indexes / 3; t++)
    for (size_t k = 0; k < 3; k++) {
      const OE::Vec &own = grid.vtxPos[index[t * 3 + k]], &across = grid.vtxPos[adjacency[t * 6 + k * 2 + 1]];
      peerLinked += !(own.x == across.x && own.y == across.y && own.z == across.z);
    }
  std::printf("unique vertices: weldVtx %d, findVtxDups %d, meshopt %zu; sides with a neighbour: %d, meshopt %d\n",
              welded, reps, unique, linked, peerLinked);
  char extra[64];
  std::snprintf(extra, sizeof extra, ", %d vertices", welded);
  Row("weldVtx, tolerance 0, 1 M triangles", weld, "meshoptimizer vertex remap", peer, 1.5,
      size_t(welded) == unique && sameDups, extra);
  Row("findVtxDups, tolerance 0, 1 M triangles", dups, "meshoptimizer vertex remap", peer, 2, sameDups);
  Row("setAdjacencies of the shared positions, 1 M triangles", adj, "meshoptimizer adjacency index buffer", peerAdj,
      2, linked == peerLinked);
  return 0;
}
