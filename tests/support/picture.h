#pragma once

// Test pictures: PNG files as RGBA bytes (rows top first), the comparison with a reference
// picture, and the mode in which `make references` writes the references.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb_image.h>
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace TestSupport {

// RGBA bytes of a PNG file; empty when it cannot be read.
inline std::vector<uint8_t> LoadPng(const std::string& path, int* w, int* h) {
  int c = 0;
  uint8_t* p = stbi_load(path.c_str(), w, h, &c, 4);
  std::vector<uint8_t> out;
  if (p) out.assign(p, p + size_t(*w) * *h * 4);
  stbi_image_free(p);
  return out;
}

inline bool WritePng(const std::string& path, const uint8_t* rgba, int w, int h) {
  return stbi_write_png(path.c_str(), w, h, 4, rgba, w * 4) != 0;
}

// True only under `make references`, which runs the registered picture tests with
// OE_WRITE_REFERENCES=1 (cmake/targets.cmake: oe_reference_writer): they then write their
// references instead of comparing with them. Plain test runs never write a reference.
inline bool WritingReferences() {
  const char* v = std::getenv("OE_WRITE_REFERENCES");
  return v && !std::strcmp(v, "1");
}

// How far a picture is from its reference. A pixel is far when some channel is more than
// `tolerance` away. Two pictures of the same size match when at most 0.5 % of the pixels are
// far (rasterisers may round an edge or a filtered texel differently) and no block of 16 x 16
// pixels, anywhere, holds more than a third of far pixels: such differences lie along edges
// (a frame's corner drawn a pixel further fills about a quarter of a block), while a missing
// text line or a recoloured icon packs them into one place.
struct PictureDifference {
  static constexpr int kBlock = 16;  // side of the searched blocks (less on a smaller picture)

  bool sameSize = true;
  size_t pixels = 0;  // pixels compared
  size_t far = 0;     // pixels with a channel beyond the tolerance
  int largest = 0;    // largest channel difference seen
  int tolerance = 0;
  int blockW = 0, blockH = 0;      // the searched block
  int blockFar = 0;                // far pixels in the block holding the most
  int blockX = 0, blockY = 0;      // that block's top left corner

  bool clustered() const { return size_t(blockFar) * 3 > size_t(blockW) * blockH; }
  bool matches() const { return sameSize && far * 1000 <= pixels * 5 && !clustered(); }

  // For a failure message: how many pixels differ and where they cluster most.
  std::string describe() const {
    if (!sameSize) return "the pictures differ in size";
    char s[256];
    std::snprintf(s, sizeof s,
                  "%zu of %zu pixels differ by more than %d/255 (largest %d); the most in one %dx%d block: %d at "
                  "(%d, %d)-(%d, %d)",
                  far, pixels, tolerance, largest, blockW, blockH, blockFar, blockX, blockY, blockX + blockW - 1,
                  blockY + blockH - 1);
    return s;
  }
};

// Compares two RGBA pictures of w x h pixels (rows top first).
inline PictureDifference ComparePictures(const std::vector<uint8_t>& got, const std::vector<uint8_t>& ref, int w,
                                         int h, int tolerance = 3) {
  PictureDifference d;
  d.tolerance = tolerance;
  const size_t n = w > 0 && h > 0 ? size_t(w) * h : 0;
  d.pixels = n;
  if (!n || got.size() != n * 4 || ref.size() != n * 4) {
    d.sameSize = false;
    return d;
  }
  // Far pixels summed over the rectangle above and left of each pixel: sums[(y + 1) * (w + 1)
  // + x + 1] counts those of columns 0..x in rows 0..y.
  const size_t stride = size_t(w) + 1;
  std::vector<uint32_t> sums(stride * (size_t(h) + 1), 0);
  for (int y = 0; y < h; y++) {
    uint32_t row = 0;
    for (int x = 0; x < w; x++) {
      const size_t i = size_t(y) * w + x;
      int worst = 0;
      for (int c = 0; c < 4; c++) {
        int v = std::abs(int(got[i * 4 + c]) - int(ref[i * 4 + c]));
        if (v > worst) worst = v;
      }
      if (worst > d.largest) d.largest = worst;
      const bool far = worst > tolerance;
      d.far += far;
      row += far;
      sums[(y + 1) * stride + x + 1] = sums[y * stride + x + 1] + row;
    }
  }
  d.blockW = w < PictureDifference::kBlock ? w : PictureDifference::kBlock;
  d.blockH = h < PictureDifference::kBlock ? h : PictureDifference::kBlock;
  if (!d.far) return d;
  for (int y = 0; y + d.blockH <= h; y++)
    for (int x = 0; x + d.blockW <= w; x++) {
      const size_t y0 = y * stride, y1 = (y + d.blockH) * stride;
      const int count = int(sums[y1 + x + d.blockW] - sums[y0 + x + d.blockW] - sums[y1 + x] + sums[y0 + x]);
      if (count > d.blockFar) d.blockFar = count, d.blockX = x, d.blockY = y;
    }
  return d;
}

}  // namespace TestSupport
