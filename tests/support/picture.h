#pragma once

// Test pictures: PNG files as RGBA bytes (rows top first), the comparison with a reference
// picture, and the mode in which `make references` writes the references.

#include <cstdint>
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

// How far a picture is from its reference: pixels with some channel more than `tolerance`
// away. Two pictures match when at most 0.5 % of the pixels are that far (rasterisers may
// round an edge or a filtered texel differently).
struct PictureDifference {
  size_t pixels = 0;  // pixels compared
  size_t far = 0;     // pixels with a channel beyond the tolerance
  int largest = 0;    // largest channel difference seen

  bool matches() const { return far * 1000 <= pixels * 5; }
};

inline PictureDifference ComparePictures(const std::vector<uint8_t>& got, const std::vector<uint8_t>& ref,
                                         int tolerance = 3) {
  PictureDifference d;
  size_t n = (got.size() < ref.size() ? got.size() : ref.size()) / 4;
  d.pixels = n;
  for (size_t i = 0; i < n; i++) {
    int worst = 0;
    for (int c = 0; c < 4; c++) {
      int x = std::abs(int(got[i * 4 + c]) - int(ref[i * 4 + c]));
      if (x > worst) worst = x;
    }
    if (worst > d.largest) d.largest = worst;
    d.far += worst > tolerance;
  }
  return d;
}

}  // namespace TestSupport
