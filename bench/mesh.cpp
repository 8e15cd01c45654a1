// The mesh geometry operations on a noisy grid of 1,000,000 triangles whose triangles have
// their own corners: milliseconds and triangles per second of each, and the exact-position
// weld beside meshoptimizer's vertex remap on the same vertices, as a ratio.

#include <meshoptimizer.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/mesh/index_groups.h"
#include "engine/mesh/mesh_base.h"

namespace {

using OE::Int;

constexpr Int SIDE = 707;  // 707 x 707 squares of 2 triangles: 999,698 triangles

// Heights from a small hash: noise everywhere, flat in a quarter so that joining and
// simplifying have work to do.
float Height(Int x, Int y) {
  if (x < SIDE / 2 && y < SIDE / 2) return 0;
  OE::UInt h = OE::UInt(x) * 73856093u ^ OE::UInt(y) * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return float(h % 1000) * 0.0002f;
}

void MakeGrid(OE::MeshBase& m) {
  m.create(SIDE * SIDE * 6, 0, SIDE * SIDE * 2, 0);
  Int v = 0, t = 0;
  for (Int y = 0; y < SIDE; y++)
    for (Int x = 0; x < SIDE; x++) {
      OE::Vec p[4] = {OE::Vec(float(x), float(y), Height(x, y)),
                      OE::Vec(float(x + 1), float(y), Height(x + 1, y)),
                      OE::Vec(float(x + 1), float(y + 1), Height(x + 1, y + 1)),
                      OE::Vec(float(x), float(y + 1), Height(x, y + 1))};
      const Int order[6] = {0, 1, 2, 0, 2, 3};
      for (Int k = 0; k < 6; k++) m.vtxPos[v++] = p[order[k]];
      m.triInd[t++] = OE::VecI(v - 6, v - 5, v - 4);
      m.triInd[t++] = OE::VecI(v - 3, v - 2, v - 1);
    }
}

template <typename F>
double Millis(F f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void Report(const char* name, double ms, Int tris) {
  std::printf("%-16s %10.1f ms %14.0f triangles/s\n", name, ms, double(tris) / (ms / 1000));
}

}  // namespace

int main() {
  OE::MeshBase grid;
  MakeGrid(grid);
  const Int tris = grid.tris;
  std::printf("noisy grid: %d triangles, %d vertices\n", tris, grid.vtxs);

  OE::MeshBase m(grid);
  Report("setNormals", Millis([&] { m.setNormals(); }), tris);
  m = grid;
  Report("findVtxDups", Millis([&] { m.findVtxDups(0, 0); }), tris);
  m = grid;
  Report("setAdjacencies", Millis([&] { m.setAdjacencies(); }), tris);

  m = grid;
  double weld = Millis([&] { m.weldVtx(0, 0, false); });
  Report("weldVtx", weld, tris);
  Int welded = m.vtxs;
  Report("trisToQuads", Millis([&] { m.trisToQuads(0.999f); }), tris);
  m.quadsToTris(2);
  Report("simplify", Millis([&] { m.simplify(0.999f, 0, 0, nullptr); }), tris);
  std::printf("simplified to %d triangles, %d quads\n", m.tris, m.quads);

  std::vector<unsigned int> remap(size_t(grid.vtxs));
  size_t unique = 0;
  double peer = Millis([&] {
    unique = meshopt_generateVertexRemap(remap.data(), nullptr, size_t(grid.vtxs), grid.vtxPos,
                                         size_t(grid.vtxs), sizeof(OE::Vec));
  });
  Report("meshopt remap", peer, tris);
  std::printf("unique vertices: weldVtx %d, meshopt %zu\n", welded, unique);
  std::printf("weldVtx(tolerance 0) / meshopt_generateVertexRemap = %.2f\n", weld / peer);
  return 0;
}
