// Image files decoded into Direct3D pixel layouts.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3dx/d3dx9.h"

namespace d3dx {

struct ImageData {
  D3DFORMAT format = D3DFMT_UNKNOWN;
  UINT w = 0, h = 0, d = 1, levels = 1, faces = 1;
  D3DRESOURCETYPE type = D3DRTYPE_TEXTURE;
  D3DXIMAGE_FILEFORMAT file = D3DXIFF_BMP;
  // One entry per face and level (face * levels + level), rows top first in the
  // format's Direct3D pitch; a volume level holds all its slices.
  std::vector<std::vector<uint8_t>> subs;

  UINT levelW(UINT l) const { return w >> l ? w >> l : 1; }
  UINT levelH(UINT l) const { return h >> l ? h >> l : 1; }
  UINT levelD(UINT l) const { return d >> l ? d >> l : 1; }
  D3DXIMAGE_INFO info() const { return {w, h, d, levels, format, type, file}; }
};

// Largest width or height accepted from a file.
constexpr UINT kMaxImageSize = 16384;

// Reads the header only (subs stay empty) or the whole image. A damaged or
// truncated file gives D3DXERR_INVALIDDATA.
HRESULT ReadImage(const uint8_t* data, size_t size, bool headerOnly, ImageData& out);
HRESULT ReadDds(const uint8_t* data, size_t size, bool headerOnly, ImageData& out);
// Run-length BMP files: 8-bit (RLE8) and 4-bit (RLE4) indexes.
bool IsRleBmp(const uint8_t* data, size_t size);
HRESULT ReadRleBmp(const uint8_t* data, size_t size, bool headerOnly, ImageData& out);

// The whole file; backslashes in the UTF-16 name are folder separators.
HRESULT ReadWholeFile(LPCWSTR path, std::vector<uint8_t>& out);

}  // namespace d3dx
