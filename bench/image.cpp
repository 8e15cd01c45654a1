// Image throughput in one run: resizing a 4096x4096 B8G8R8A8 image to 1024x1024 with the
// engine's filters beside stb_image_resize, and compressing a 2048x2048 image to DXT5 through
// OE::Image::copy beside libsquish called directly with the same fit. MB/s of source pixels.
// Runs without a display (SDL's off-screen driver) when none is set.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <squish.h>

extern "C" void omp_set_num_threads(int);  // libgomp, which libsquish runs on

#include "engine/app/bare_device.h"
#include "engine/app/cpu.h"
#include "engine/graphics/image.h"

#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

using namespace OE;

namespace {

constexpr int ROUNDS = 3;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Best of the rounds, in MB/s of `bytes` source bytes.
template <typename F>
double Rate(double bytes, int rounds, F&& run) {
  double best = 1e30;
  for (int i = 0; i < rounds; i++) {
    auto start = std::chrono::steady_clock::now();
    run();
    double t = Seconds(start);
    if (t < best) best = t;
  }
  return bytes / (1 << 20) / best;
}

// Pixels with some structure, so that the compressor has work to do.
void Fill(std::vector<unsigned char>& rgba, int w, int h) {
  rgba.resize(size_t(w) * h * 4);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      unsigned char* p = &rgba[(size_t(y) * w + x) * 4];
      p[0] = (unsigned char)(x * 255 / (w - 1));
      p[1] = (unsigned char)((x ^ y) & 255);
      p[2] = (unsigned char)(y * 255 / (h - 1));
      p[3] = (unsigned char)(((x / 16 + y / 16) & 1) ? 255 : 96);
    }
}

// The same pixels as a B8G8R8A8 software image.
void ToImage(const std::vector<unsigned char>& rgba, int w, int h, Image& img) {
  img.createSoft(w, h, IMAGE_B8G8R8A8);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const unsigned char* p = &rgba[(size_t(y) * w + x) * 4];
      img.setColor(x, y, Color(p[0], p[1], p[2], p[3]));
    }
}

bool AttachDevice() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  return AttachBareDevice();
}

}  // namespace

int main() {
  // ---- resize 4096x4096 -> 1024x1024
  const int big = 4096, small = 1024;
  std::vector<unsigned char> rgba;
  Fill(rgba, big, big);
  Image source;
  ToImage(rgba, big, big, source);
  double bytes = double(big) * big * 4;
  std::printf("resize %dx%d -> %dx%d, B8G8R8A8 (MB/s of source)\n", big, big, small, small);
  const char* names[] = {"nearest", "bilinear", "bicubic"};
  for (int filter = 0; filter < 3; filter++) {
    double rate = Rate(bytes, ROUNDS, [&] {
      Image out;
      source.copy(out, small, small, ImageType(-1), ImageMode(-1), -1, filter);
    });
    std::printf("  OE::Image::copy %-8s        %8.1f\n", names[filter], rate);
  }
  Image copies[ROUNDS];  // resize works in place: one copy of the source per round
  for (Image& c : copies) source.copy(c, -1, -1, ImageType(-1), ImageMode(-1), -1, 1);
  int round = 0;
  double rate = Rate(bytes, ROUNDS, [&] { copies[round++].resize(small, small, 1, false); });
  std::printf("  OE::Image::resize bilinear       %8.1f\n", rate);
  std::vector<unsigned char> out(size_t(small) * small * 4);
  rate = Rate(bytes, ROUNDS, [&] {
    stbir_resize_uint8(rgba.data(), big, big, 0, out.data(), small, small, 0, 4);
  });
  std::printf("  stb_image_resize default         %8.1f\n", rate);
  rate = Rate(bytes, ROUNDS, [&] {
    stbir_resize_uint8_generic(rgba.data(), big, big, 0, out.data(), small, small, 0, 4, 3, 0, STBIR_EDGE_CLAMP,
                               STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
  });
  std::printf("  stb_image_resize triangle        %8.1f\n", rate);

  // ---- DXT5 of 2048x2048
  if (!AttachDevice()) {
    std::printf("no device: DXT5 compression skipped\n");
    return 0;
  }
  if (TheCpu.cores < 1) TheCpu.create();
  const Int cores = TheCpu.cores;
  const int side = 2048;
  Fill(rgba, side, side);
  Image plain;
  ToImage(rgba, side, side, plain);
  bytes = double(side) * side * 4;
  std::printf("compress %dx%d to DXT5, cluster fit (MB/s of source, best of %d)\n", side, side, ROUNDS);
  std::vector<unsigned char> blocks(size_t(squish::GetStorageRequirements(side, side, squish::kDxt5)));
  // libsquish spreads CompressImage over OpenMP threads: one for the one-thread figure.
  omp_set_num_threads(1);
  double squishRate = Rate(bytes, ROUNDS, [&] {
    squish::CompressImage(rgba.data(), side, side, blocks.data(), squish::kDxt5 | squish::kColourClusterFit);
  });
  omp_set_num_threads(int(cores));
  double squishAllRate = Rate(bytes, ROUNDS, [&] {
    squish::CompressImage(rgba.data(), side, side, blocks.data(), squish::kDxt5 | squish::kColourClusterFit);
  });
  omp_set_num_threads(1);
  // The engine's blocks against libsquish's, row of blocks by row of blocks.
  auto sameBlocks = [&](Image& dxt) {
    if (!dxt.lock(LOCK_READ)) return false;
    size_t row = size_t(side / 4) * 16;
    bool same = true;
    for (int by = 0; by < side / 4 && same; by++)
      same = std::memcmp(dxt.data + size_t(by) * dxt.pitch, blocks.data() + by * row, row) == 0;
    dxt.unlock();
    return same;
  };
  double engineRate[2];
  bool engineSame[2];
  for (int parallel = 0; parallel < 2; parallel++) {
    TheCpu.cores = parallel ? cores : 1;  // the engine spreads block rows over this many threads
    Image dxt;
    bool ok = true;
    engineRate[parallel] = Rate(bytes, ROUNDS, [&] {
      ok = plain.copy(dxt, -1, -1, IMAGE_DXT5, IMAGE_MODE_SURF_SCRATCH, 1, 1) && ok;
    });
    engineSame[parallel] = ok && sameBlocks(dxt);
  }
  TheCpu.cores = cores;
  double rangeRate = Rate(bytes, 1, [&] {
    std::vector<unsigned char> other(blocks.size());
    squish::CompressImage(rgba.data(), side, side, other.data(), squish::kDxt5 | squish::kColourRangeFit);
  });
  std::printf("  OE::Image::copy to DXT5, 1 thread    %8.1f  blocks %s libsquish's\n", engineRate[0],
              engineSame[0] ? "equal" : "DIFFER FROM");
  std::printf("  OE::Image::copy to DXT5, %d threads   %8.1f  blocks %s libsquish's\n", int(cores), engineRate[1],
              engineSame[1] ? "equal" : "DIFFER FROM");
  std::printf("  libsquish cluster fit, 1 thread      %8.1f\n", squishRate);
  std::printf("  libsquish cluster fit, %d threads     %8.1f  (OpenMP)\n", int(cores), squishAllRate);
  std::printf("  libsquish range fit, 1 thread        %8.1f\n", rangeRate);
  double one = engineRate[0] / squishRate, all = engineRate[1] / squishRate;
  std::printf("ROW | DXT5 compression 2048x2048, OE::Image::copy, 1 thread | %.1f MB/s | libsquish cluster fit %.1f MB/s | "
              "%.2f | >= 1.00 | %s | %s\n",
              engineRate[0], squishRate, one, one >= 1.0 ? "met" : "not met",
              engineSame[0] ? "same blocks" : "BLOCKS DIFFER");
  std::printf("ROW | DXT5 compression 2048x2048, OE::Image::copy, %d threads | %.1f MB/s | libsquish cluster fit 1 thread "
              "%.1f MB/s (%d threads %.1f) | %.2f | >= %.2f (0.8 x cores) | %s | %s\n",
              int(cores), engineRate[1], squishRate, int(cores), squishAllRate, all, 0.8 * cores, all >= 0.8 * cores ? "met" : "not met",
              engineSame[1] ? "same blocks" : "BLOCKS DIFFER");
  return engineSame[0] && engineSame[1] ? 0 : 1;
}
