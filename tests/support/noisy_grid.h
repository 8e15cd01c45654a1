#pragma once
// The mesh benchmark's input: a noisy height grid of side x side squares of 2 triangles whose
// triangles each have their own 3 corners (6 vertices per square, every inner position shared
// by 6 vertices), heights from a small hash, flat in the quarter x, y < side / 2.

#include "engine/mesh/mesh_base.h"

namespace OE {

inline float NoisyGridHeight(Int side, Int x, Int y) {
  if (x < side / 2 && y < side / 2) return 0;
  UInt h = UInt(x) * 73856093u ^ UInt(y) * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return float(h % 1000) * 0.0002f;
}

inline void MakeNoisyGrid(MeshBase& m, Int side) {
  m.create(side * side * 6, 0, side * side * 2, 0);
  Int v = 0, t = 0;
  for (Int y = 0; y < side; y++)
    for (Int x = 0; x < side; x++) {
      const Vec p[4] = {Vec(float(x), float(y), NoisyGridHeight(side, x, y)),
                        Vec(float(x + 1), float(y), NoisyGridHeight(side, x + 1, y)),
                        Vec(float(x + 1), float(y + 1), NoisyGridHeight(side, x + 1, y + 1)),
                        Vec(float(x), float(y + 1), NoisyGridHeight(side, x, y + 1))};
      const Int order[6] = {0, 1, 2, 0, 2, 3};
      for (Int k = 0; k < 6; k++) m.vtxPos[v++] = p[order[k]];
      m.triInd[t++] = VecI(v - 6, v - 5, v - 4);
      m.triInd[t++] = VecI(v - 3, v - 2, v - 1);
    }
}

// The benchmark's side: 707 x 707 squares, 999,698 triangles.
constexpr Int NOISY_GRID_SIDE = 707;

}  // namespace OE
