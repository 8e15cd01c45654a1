// The block compressor writes libsquish's own cluster-fit blocks: every block of images of
// several kinds, sizes and formats equals what libsquish's CompressMasked writes for the same
// pixels and mask.
#include <gtest/gtest.h>
#include <squish.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/d3dx/block_fit.h"
#include "platform/d3dx/pixel_codec.h"

namespace {

// The blocks libsquish writes for a w x h RGBA region, the edge pixels repeated into the
// partial blocks and left out of their masks.
std::vector<uint8_t> SquishBlocks(const std::vector<uint8_t>& rgba, int w, int h, int flags) {
  const int bw = (w + 3) / 4, bh = (h + 3) / 4, bytes = flags & squish::kDxt1 ? 8 : 16;
  std::vector<uint8_t> out(size_t(bw) * bh * bytes);
  for (int by = 0; by < bh; by++)
    for (int bx = 0; bx < bw; bx++) {
      uint8_t px[64];
      int mask = 0;
      for (int i = 0; i < 16; i++) {
        int x = bx * 4 + i % 4, y = by * 4 + i / 4;
        if (x < w && y < h) mask |= 1 << i;
        x = std::min(x, w - 1), y = std::min(y, h - 1);
        std::memcpy(px + 4 * i, &rgba[(size_t(y) * w + x) * 4], 4);
      }
      squish::CompressMasked(px, mask, &out[(size_t(by) * bw + bx) * bytes], flags | squish::kColourClusterFit);
    }
  return out;
}

TEST(BlockFit, ImagesGiveLibsquishBlocks) {
  std::mt19937 gen(11);
  // Pixel makers: channel c of pixel (x, y) from a random number r.
  using Maker = int (*)(int x, int y, int c, uint32_t r);
  const struct {
    const char* what;
    Maker make;
  } kinds[] = {
      {"noise", [](int, int, int, uint32_t r) { return int(r & 255); }},
      {"few colours", [](int, int, int c, uint32_t r) { return c == 3 ? 255 : int(r % 3) * 100; }},
      {"narrow range", [](int, int, int, uint32_t r) { return 120 + int(r & 7); }},
      {"gradient", [](int x, int y, int c, uint32_t) { return c == 0 ? x * 4 : c == 1 ? (x ^ y) & 255 : c == 2 ? y * 4 : 96; }},
      {"alpha ends", [](int x, int, int c, uint32_t r) { return c == 3 ? (x & 1 ? 255 : r % 4 ? 0 : int(r & 255)) : int(r & 255); }},
      {"one colour", [](int, int, int c, uint32_t) { return 40 + c * 50; }},
  };
  const struct {
    D3DFORMAT format;
    int flags;
  } formats[] = {{D3DFMT_DXT1, squish::kDxt1}, {D3DFMT_DXT3, squish::kDxt3}, {D3DFMT_DXT5, squish::kDxt5}};
  for (const auto& k : kinds)
    for (const auto& f : formats)
      for (const auto& size : {std::pair<int, int>{64, 64}, std::pair<int, int>{37, 21}}) {
        const int w = size.first, h = size.second;
        std::vector<uint8_t> rgba(size_t(w) * h * 4);
        for (int y = 0; y < h; y++)
          for (int x = 0; x < w; x++)
            for (int c = 0; c < 4; c++) rgba[(size_t(y) * w + x) * 4 + c] = uint8_t(k.make(x, y, c, gen()));
        const std::vector<uint8_t> expect = SquishBlocks(rgba, w, h, f.flags);
        std::vector<uint8_t> got(expect.size(), 0xAB);
        const UINT pitch = d3dx::RowPitch(f.format, UINT(w));
        ASSERT_TRUE(d3dx::EncodeBlockRows8(f.format, rgba.data(), UINT(w) * 4, UINT(w), UINT(h), false, UINT(w), UINT(h),
                                           got.data(), pitch, 0, d3dx::RowCount(f.format, UINT(h))));
        EXPECT_EQ(got, expect) << k.what << ", format " << f.format << ", " << w << "x" << h;

        // The float road writes the same blocks.
        std::vector<d3dx::Rgba> floats(size_t(w) * h);
        for (size_t i = 0; i < floats.size(); i++)
          floats[i] = {rgba[i * 4] / 255.0f, rgba[i * 4 + 1] / 255.0f, rgba[i * 4 + 2] / 255.0f, rgba[i * 4 + 3] / 255.0f};
        std::fill(got.begin(), got.end(), 0xAB);
        ASSERT_TRUE(d3dx::Encode(f.format, floats, UINT(w), UINT(h), got.data(), pitch));
        EXPECT_EQ(got, expect) << k.what << " as floats, format " << f.format << ", " << w << "x" << h;
      }
}

// Many single blocks with random masks (and for DXT1 transparent pixels); the blocks the fit
// leaves to libsquish stay untouched.
TEST(BlockFit, RandomBlocksAndMasks) {
  std::mt19937 gen(3);
  int left = 0;
  for (int t = 0; t < 40000; t++) {
    uint8_t px[64];
    const int spread = t % 4 == 0 ? 256 : t % 4 == 1 ? 4 : t % 4 == 2 ? 32 : 2;
    for (uint8_t& p : px) p = uint8_t(gen() % spread * (256 / spread));
    const int mask = t % 3 ? 0xFFFF : int(gen() & 0xFFFF);
    for (int format : {1, 3, 5}) {
      uint8_t expect[16], got[16];
      const int flags = format == 1 ? squish::kDxt1 : format == 3 ? squish::kDxt3 : squish::kDxt5;
      const int bytes = format == 1 ? 8 : 16;
      squish::CompressMasked(px, mask, expect, flags | squish::kColourClusterFit);
      std::memset(got, 0xAB, 16);
      if (!d3dx::ClusterFitBlock(px, mask, format, got)) {
        for (uint8_t b : got) ASSERT_EQ(b, 0xAB);
        left++;
        continue;
      }
      ASSERT_EQ(std::memcmp(got, expect, bytes), 0) << "block " << t << " DXT" << format << " mask " << mask;
      for (int i = bytes; i < 16; i++) ASSERT_EQ(got[i], 0xAB);
    }
  }
  EXPECT_GT(left, 0) << "single-colour blocks go to libsquish";
  EXPECT_LT(left, 12000);
}

}  // namespace
