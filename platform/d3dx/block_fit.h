// DXT1, DXT3 and DXT5 blocks by the cluster fit, written for speed: for every block it handles it
// writes the bytes libsquish's CompressMasked writes with kColourClusterFit (the same steps
// and every float operation in the same order, the colour fit's four components at once).
#pragma once

#include <cstdint>

namespace d3dx {

// Compresses 16 RGBA pixels (pixel i at rgba + 4 i; only those whose bit is set in mask
// count) into an 8-byte DXT1 block (format 1) or a 16-byte DXT3 or DXT5 block (format 3 or
// 5). False, with the block untouched, for the blocks it leaves to libsquish: one colour or
// none, or no fit with a finite error.
bool ClusterFitBlock(const uint8_t* rgba, int mask, int format, uint8_t* block);

}  // namespace d3dx
