// Conversion of Direct3D pixel formats to and from float RGBA.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9.h"

namespace d3dx {

struct Rgba {
  float r, g, b, a;
};

bool IsBlockFormat(D3DFORMAT f);
// Formats this codec reads and writes (the device's colour formats, R8G8B8 and DXT1/3/5).
bool CanCode(D3DFORMAT f);
UINT BytesPerPixel(D3DFORMAT f);  // block formats: bytes per 4x4 block
UINT RowPitch(D3DFORMAT f, UINT width);
UINT RowCount(D3DFORMAT f, UINT height);

// Reads a w x h region starting at `data` (for block formats `data` is the block
// holding the region's top-left pixel, which lies on a block corner).
bool Decode(D3DFORMAT f, const uint8_t* data, UINT pitch, UINT w, UINT h, std::vector<Rgba>& out);
// Writes a w x h region the same way; block formats compress through libsquish.
bool Encode(D3DFORMAT f, const std::vector<Rgba>& in, UINT w, UINT h, uint8_t* data, UINT pitch);

// Compresses the block rows firstRow .. firstRow + rows - 1 of a w x h region of a block
// format straight from 8-bit pixels: srcW x srcH of 4 bytes each, srcPitch bytes per row, in
// B, G, R, A order when bgra, else R, G, B, A; pixels of the region outside them are
// transparent black. The blocks are those Encode writes for the same pixels as floats.
bool EncodeBlockRows8(D3DFORMAT f, const uint8_t* src, UINT srcPitch, UINT srcW, UINT srcH, bool bgra, UINT w,
                      UINT h, uint8_t* data, UINT pitch, UINT firstRow, UINT rows);

uint16_t FloatToHalf(float f);
float HalfToFloat(uint16_t h);

}  // namespace d3dx
