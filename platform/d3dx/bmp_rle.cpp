// Run-length BMP files (8-bit and 4-bit indexes), which stb_image does not read.
#include <cstring>

#include "platform/d3dx/image_file.h"

namespace d3dx {
namespace {

uint32_t Le16(const uint8_t* p) { return p[0] | (uint32_t)p[1] << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

constexpr uint32_t kRle8 = 1, kRle4 = 2;

}  // namespace

bool IsRleBmp(const uint8_t* d, size_t n) {
  if (n < 14 + 40 || d[0] != 'B' || d[1] != 'M' || Le32(d + 14) < 40) return false;
  uint32_t bits = Le16(d + 28), compression = Le32(d + 30);
  return (compression == kRle8 && bits == 8) || (compression == kRle4 && bits == 4);
}

// Pixels that no run reaches (skipped by a delta or an early end of line or file) take
// palette entry 0. Every run is cut at the end of its row; the file may end early.
HRESULT ReadRleBmp(const uint8_t* d, size_t n, bool headerOnly, ImageData& out) {
  uint32_t headerSize = Le32(d + 14), offset = Le32(d + 10);
  int32_t width = (int32_t)Le32(d + 18), height = (int32_t)Le32(d + 22);
  uint32_t bits = Le16(d + 28), used = Le32(d + 46);
  if (width <= 0 || height == 0 || height == INT32_MIN) return D3DXERR_INVALIDDATA;
  bool topDown = height < 0;
  uint32_t w = (uint32_t)width, h = (uint32_t)(topDown ? -height : height);
  if (w > kMaxImageSize || h > kMaxImageSize || (uint64_t)w * h > (64ull << 20)) return D3DXERR_INVALIDDATA;
  uint32_t colors = used && used <= (1u << bits) ? used : 1u << bits;
  uint64_t palette = 14ull + headerSize;
  if (palette + 4ull * colors > n || offset > n) return D3DXERR_INVALIDDATA;
  ImageData img;
  img.file = D3DXIFF_BMP;
  img.format = D3DFMT_A8R8G8B8;
  img.w = w, img.h = h;
  if (!headerOnly) {
    uint32_t bgra[256];
    for (uint32_t i = 0; i < 256; i++) {
      const uint8_t* e = d + palette + 4 * (i < colors ? i : 0);
      bgra[i] = i < colors ? (e[0] | (uint32_t)e[1] << 8 | (uint32_t)e[2] << 16 | 0xFF000000u) : 0xFF000000u;
    }
    std::vector<uint8_t> px((size_t)w * h * 4);
    for (size_t i = 0; i < (size_t)w * h; i++) memcpy(&px[i * 4], &bgra[0], 4);
    auto put = [&](uint64_t x, uint64_t row, uint32_t index) {
      if (x >= w || row >= h) return;
      uint64_t y = topDown ? row : h - 1 - row;
      memcpy(&px[(size_t)(y * w + x) * 4], &bgra[index], 4);
    };
    // Index i of a run (one byte repeated: RLE4 alternates its two halves) or of an
    // absolute run (bytes in order).
    auto index = [&](const uint8_t* at, uint32_t i, bool run) -> uint32_t {
      const uint8_t b = run ? at[0] : bits == 8 ? at[i] : at[i / 2];
      return bits == 8 ? b : i & 1 ? b & 15 : b >> 4;
    };
    uint64_t x = 0, row = 0;
    size_t p = offset;
    while (row < h && p + 2 <= n) {
      uint32_t count = d[p], value = d[p + 1];
      p += 2;
      if (count) {  // a run of one index (RLE4: two alternating)
        for (uint32_t i = 0; i < count && x < w; i++, x++) put(x, row, index(d + p - 1, i, true));
      } else if (value == 0) {  // end of line
        x = 0, row++;
      } else if (value == 1) {  // end of bitmap
        break;
      } else if (value == 2) {  // delta: right and down (towards the top of a bottom-up file)
        if (p + 2 > n) break;
        x += d[p], row += d[p + 1];
        p += 2;
      } else {  // absolute run, padded to 16 bits
        size_t bytes = bits == 8 ? value : (value + 1) / 2;
        if (p + bytes > n) break;
        for (uint32_t i = 0; i < value && x < w; i++, x++) put(x, row, index(d + p, i, false));
        p += (bytes + 1) & ~(size_t)1;
      }
    }
    img.subs.push_back(std::move(px));
  }
  out = std::move(img);
  return D3D_OK;
}

}  // namespace d3dx
