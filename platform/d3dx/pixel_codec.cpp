// Direct3D pixel formats to and from float RGBA; DXT through libsquish and the fast cluster fit.
#include "platform/d3dx/pixel_codec.h"

#include <squish.h>

#include "platform/d3dx/block_fit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace d3dx {

// Converts rectangles of pixels between Direct3D memory layouts and rows of float RGBA, with no
// padding on the float side. Decode and Encode branch on the format: plain formats go pixel by
// pixel through ReadPixel and WritePixel, block formats through 4x4 tiles of 8-bit RGBA.
// EncodeBlockRows8 takes 8-bit source pixels to the same block compressor without the float step.
// BytesPerPixel is the base of the size arithmetic and also decides, by returning 0, which formats
// are refused. No state is kept between calls.
uint16_t FloatToHalf(float f) {
  uint32_t x;
  memcpy(&x, &f, 4);
  uint32_t sign = (x >> 16) & 0x8000;
  // Moves the exponent from the float bias of 127 to the half bias of 15: 1.0 has 127 stored,
  // giving 15 and the result 0x3C00.
  int32_t exp = (int32_t)((x >> 23) & 0xFF) - 127 + 15;
  uint32_t mant = x & 0x7FFFFF;
  if (((x >> 23) & 0xFF) == 0xFF) return (uint16_t)(sign | 0x7C00 | (mant ? 0x200 : 0));  // inf / nan
  if (exp >= 31) return (uint16_t)(sign | 0x7C00);
  // Too small for a normal half, so the result is a subnormal counted in steps of 2^-24. Below
  // 2^-25 even rounding cannot reach the first step, and a signed zero is returned.
  if (exp <= 0) {
    if (exp < -10) return (uint16_t)sign;
    // Subnormals have no implied leading 1, so it is put into the mantissa before the shift. For
    // 2^-24, exp is -9, the shift is 23 and h becomes 1.
    mant |= 0x800000;
    uint32_t shift = (uint32_t)(14 - exp);
    uint32_t h = mant >> shift;
    uint32_t rem = mant & ((1u << shift) - 1), half = 1u << (shift - 1);
    // Rounds to nearest, with ties to even. A carry to 0x400 is correct as it stands, being the
    // smallest normal half.
    if (rem > half || (rem == half && (h & 1))) h++;
    return (uint16_t)(sign | h);
  }
  uint32_t h = ((uint32_t)exp << 10) | (mant >> 13);
  uint32_t rem = mant & 0x1FFF;
  // The same rounding for normal values. A carry runs on into the exponent bits as it should:
  // 65520 gives 0x7BFF with an exact tie, and becomes 0x7C00, infinity.
  if (rem > 0x1000 || (rem == 0x1000 && (h & 1))) h++;
  return (uint16_t)(sign | h);
}

float HalfToFloat(uint16_t h) {
  uint32_t sign = (uint32_t)(h & 0x8000) << 16, exp = (h >> 10) & 31, mant = h & 1023, x;
  if (exp == 0) {
    // Covers zero and the subnormals, which have no implied leading 1. The sign is applied to the
    // float, so negative zero survives.
    float f = std::ldexp((float)mant, -24);
    return sign ? -f : f;
  }
  if (exp == 31)
    x = sign | 0x7F800000 | (mant << 13);
  else
    x = sign | ((exp - 15 + 127) << 23) | (mant << 13);
  float f;
  memcpy(&f, &x, 4);
  return f;
}

namespace {

// DXT2 and DXT4 share the block layouts of DXT3 and DXT5, and their colours are passed on as
// stored. Anything unrecognised falls to DXT5, so callers check IsBlockFormat first.
int SquishFlags(D3DFORMAT f) {
  return f == D3DFMT_DXT1 ? squish::kDxt1 : f == D3DFMT_DXT3 || f == D3DFMT_DXT2 ? squish::kDxt3 : squish::kDxt5;
}

// One block by the cluster fit: through the fast fit where it applies, else through libsquish
// (the same bytes either way).
void CompressBlock(const uint8_t* px, int mask, uint8_t* block, int flags) {
  const int format = flags & squish::kDxt1 ? 1 : flags & squish::kDxt3 ? 3 : 5;
  if (ClusterFitBlock(px, mask, format, block)) return;
  squish::CompressMasked(px, mask, block, flags);
}

float Sat(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
// Rounds to the nearest step after clamping: 0.5 with a maximum of 31 is 15.5 and gives 16.
uint32_t Unorm(float v, uint32_t max) { return (uint32_t)std::lround(Sat(v) * (float)max); }
// The weights add up to 1, so a grey pixel keeps its value when written as luminance.
float Lum(const Rgba& c) { return 0.2125f * c.r + 0.7154f * c.g + 0.0721f * c.b; }

// Reads n bytes, at most 4, into the low end of a word. This relies on a little-endian machine, as
// Put does; memcpy also allows unaligned addresses.
uint32_t Get(const uint8_t* p, UINT n) {
  uint32_t v = 0;
  memcpy(&v, p, n);
  return v;
}

void Put(uint8_t* p, uint32_t v, UINT n) { memcpy(p, &v, n); }

// Channels the format lacks are filled in: alpha becomes 1, missing colours become 1, and A8 alone
// gets black. Float formats are passed on unclamped. Returns false for block formats, which Decode
// handles itself.
bool ReadPixel(D3DFORMAT f, const uint8_t* p, Rgba& c) {
  auto u8 = [&](int i) { return p[i] / 255.0f; };
  auto u16 = [&](int i) { return Get(p + 2 * i, 2); };
  auto f32 = [&](int i) {
    float v;
    memcpy(&v, p + 4 * i, 4);
    return v;
  };
  // The packed word holds only this pixel's bytes: the last pixel of a level may end its buffer.
  uint32_t w = Get(p, std::min(BytesPerPixel(f), 4u));
  switch (f) {
    // The format name lists channels from the highest bits down, so in little-endian memory blue
    // is byte 0 and alpha is byte 3.
    case D3DFMT_A8R8G8B8: c = {u8(2), u8(1), u8(0), u8(3)}; return true;
    case D3DFMT_X8R8G8B8: c = {u8(2), u8(1), u8(0), 1}; return true;
    case D3DFMT_A8B8G8R8: c = {u8(0), u8(1), u8(2), u8(3)}; return true;
    case D3DFMT_X8B8G8R8: c = {u8(0), u8(1), u8(2), 1}; return true;
    case D3DFMT_R8G8B8: c = {u8(2), u8(1), u8(0), 1}; return true;
    case D3DFMT_R5G6B5:
      w &= 0xFFFF;
      c = {(w >> 11) / 31.0f, ((w >> 5) & 63) / 63.0f, (w & 31) / 31.0f, 1};
      return true;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
      w &= 0xFFFF;
      c = {((w >> 10) & 31) / 31.0f, ((w >> 5) & 31) / 31.0f, (w & 31) / 31.0f,
           f == D3DFMT_A1R5G5B5 ? (float)(w >> 15) : 1.0f};
      return true;
    case D3DFMT_A4R4G4B4:
      w &= 0xFFFF;
      c = {((w >> 8) & 15) / 15.0f, ((w >> 4) & 15) / 15.0f, (w & 15) / 15.0f, (w >> 12) / 15.0f};
      return true;
    case D3DFMT_A2B10G10R10:
      c = {(w & 1023) / 1023.0f, ((w >> 10) & 1023) / 1023.0f, ((w >> 20) & 1023) / 1023.0f, (w >> 30) / 3.0f};
      return true;
    case D3DFMT_V8U8:
      // Signed bytes reach down to -128, which would give about -1.008, so the result is held at
      // -1. Both -128 and -127 therefore read as -1.
      c = {std::max((int8_t)p[0] / 127.0f, -1.0f), std::max((int8_t)p[1] / 127.0f, -1.0f), 1, 1};
      return true;
    case D3DFMT_A8: c = {0, 0, 0, u8(0)}; return true;
    case D3DFMT_L8: c = {u8(0), u8(0), u8(0), 1}; return true;
    case D3DFMT_A8L8: c = {u8(0), u8(0), u8(0), u8(1)}; return true;
    case D3DFMT_L16: {
      float l = u16(0) / 65535.0f;
      c = {l, l, l, 1};
      return true;
    }
    case D3DFMT_G16R16: c = {u16(0) / 65535.0f, u16(1) / 65535.0f, 1, 1}; return true;
    case D3DFMT_A16B16G16R16:
      c = {u16(0) / 65535.0f, u16(1) / 65535.0f, u16(2) / 65535.0f, u16(3) / 65535.0f};
      return true;
    case D3DFMT_R16F: c = {HalfToFloat((uint16_t)u16(0)), 1, 1, 1}; return true;
    case D3DFMT_G16R16F: c = {HalfToFloat((uint16_t)u16(0)), HalfToFloat((uint16_t)u16(1)), 1, 1}; return true;
    case D3DFMT_A16B16G16R16F:
      c = {HalfToFloat((uint16_t)u16(0)), HalfToFloat((uint16_t)u16(1)), HalfToFloat((uint16_t)u16(2)),
           HalfToFloat((uint16_t)u16(3))};
      return true;
    case D3DFMT_R32F: c = {f32(0), 1, 1, 1}; return true;
    case D3DFMT_G32R32F: c = {f32(0), f32(1), 1, 1}; return true;
    case D3DFMT_A32B32G32R32F: c = {f32(0), f32(1), f32(2), f32(3)}; return true;
    default: return false;
  }
}

// The counterpart of ReadPixel: integer formats clamp and round, float formats keep values outside
// 0 to 1, and unused X bits are written as ones.
bool WritePixel(D3DFORMAT f, const Rgba& c, uint8_t* p) {
  auto b = [](float v) { return (uint8_t)Unorm(v, 255); };
  auto s16 = [&](int i, uint32_t v) { Put(p + 2 * i, v, 2); };
  auto f32 = [&](int i, float v) { memcpy(p + 4 * i, &v, 4); };
  auto h = [](float v) { return (uint32_t)FloatToHalf(v); };
  auto snorm = [](float v) {
    float x = std::max(-1.0f, std::min(1.0f, v));
    // Scaling by 127 keeps the two ends symmetric, so -1 is written as -127 and the byte -128 is
    // not produced.
    return (uint8_t)(int8_t)std::lround(x * 127.0f);
  };
  switch (f) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      p[0] = b(c.b), p[1] = b(c.g), p[2] = b(c.r), p[3] = f == D3DFMT_X8R8G8B8 ? 255 : b(c.a);
      return true;
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
      p[0] = b(c.r), p[1] = b(c.g), p[2] = b(c.b), p[3] = f == D3DFMT_X8B8G8R8 ? 255 : b(c.a);
      return true;
    case D3DFMT_R8G8B8: p[0] = b(c.b), p[1] = b(c.g), p[2] = b(c.r); return true;
    case D3DFMT_R5G6B5: Put(p, Unorm(c.r, 31) << 11 | Unorm(c.g, 63) << 5 | Unorm(c.b, 31), 2); return true;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
      // One bit of alpha is a threshold by rounding: 0.5 and above is stored as 1.
      uint32_t a = f == D3DFMT_X1R5G5B5 ? 1 : Unorm(c.a, 1);
      Put(p, a << 15 | Unorm(c.r, 31) << 10 | Unorm(c.g, 31) << 5 | Unorm(c.b, 31), 2);
      return true;
    }
    case D3DFMT_A4R4G4B4:
      Put(p, Unorm(c.a, 15) << 12 | Unorm(c.r, 15) << 8 | Unorm(c.g, 15) << 4 | Unorm(c.b, 15), 2);
      return true;
    case D3DFMT_A2B10G10R10:
      Put(p, Unorm(c.a, 3) << 30 | Unorm(c.b, 1023) << 20 | Unorm(c.g, 1023) << 10 | Unorm(c.r, 1023), 4);
      return true;
    case D3DFMT_V8U8: p[0] = snorm(c.r), p[1] = snorm(c.g); return true;
    case D3DFMT_A8: p[0] = b(c.a); return true;
    // Luminance formats store the weighted sum of the colours rather than the red channel.
    case D3DFMT_L8: p[0] = b(Lum(c)); return true;
    case D3DFMT_A8L8: p[0] = b(Lum(c)), p[1] = b(c.a); return true;
    case D3DFMT_L16: s16(0, Unorm(Lum(c), 65535)); return true;
    case D3DFMT_G16R16: s16(0, Unorm(c.r, 65535)), s16(1, Unorm(c.g, 65535)); return true;
    case D3DFMT_A16B16G16R16:
      s16(0, Unorm(c.r, 65535)), s16(1, Unorm(c.g, 65535)), s16(2, Unorm(c.b, 65535)), s16(3, Unorm(c.a, 65535));
      return true;
    case D3DFMT_R16F: s16(0, h(c.r)); return true;
    case D3DFMT_G16R16F: s16(0, h(c.r)), s16(1, h(c.g)); return true;
    case D3DFMT_A16B16G16R16F: s16(0, h(c.r)), s16(1, h(c.g)), s16(2, h(c.b)), s16(3, h(c.a)); return true;
    case D3DFMT_R32F: f32(0, c.r); return true;
    case D3DFMT_G32R32F: f32(0, c.r), f32(1, c.g); return true;
    case D3DFMT_A32B32G32R32F: f32(0, c.r), f32(1, c.g), f32(2, c.b), f32(3, c.a); return true;
    default: return false;
  }
}

}  // namespace

bool IsBlockFormat(D3DFORMAT f) {
  return f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 || f == D3DFMT_DXT5;
}

// A plain format listed here must also have a case in both ReadPixel and WritePixel, because
// Decode and Encode do not look at what those return.
UINT BytesPerPixel(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_DXT1: return 8;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return 16;
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_A8:
    case D3DFMT_L8: return 1;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_V8U8:
    case D3DFMT_A8L8:
    case D3DFMT_L16:
    case D3DFMT_R16F: return 2;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_G16R16:
    case D3DFMT_G16R16F:
    case D3DFMT_R32F: return 4;
    case D3DFMT_A16B16G16R16:
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_G32R32F: return 8;
    case D3DFMT_A32B32G32R32F: return 16;
    default: return 0;
  }
}

bool CanCode(D3DFORMAT f) { return BytesPerPixel(f) != 0; }

UINT RowPitch(D3DFORMAT f, UINT width) {
  // The tightly packed row size, with widths rounded up to whole blocks: a DXT1 row of 5 pixels is
  // (5 + 3) / 4 = 2 blocks, or 16 bytes.
  return IsBlockFormat(f) ? (width + 3) / 4 * BytesPerPixel(f) : width * BytesPerPixel(f);
}

UINT RowCount(D3DFORMAT f, UINT height) { return IsBlockFormat(f) ? (height + 3) / 4 : height; }

bool Decode(D3DFORMAT f, const uint8_t* data, UINT pitch, UINT w, UINT h, std::vector<Rgba>& out) {
  if (!CanCode(f)) return false;
  out.resize((size_t)w * h);
  if (IsBlockFormat(f)) {
    int flags = SquishFlags(f);
    UINT bytes = BytesPerPixel(f);
    uint8_t px[64];
    for (UINT by = 0; by < (h + 3) / 4; by++)
      for (UINT bx = 0; bx < (w + 3) / 4; bx++) {
        squish::Decompress(px, data + (size_t)by * pitch + (size_t)bx * bytes, flags);
        for (UINT i = 0; i < 16; i++) {
          UINT x = bx * 4 + i % 4, y = by * 4 + i / 4;
          // Blocks on the right and bottom edges can reach past the region, and those pixels have
          // no place in out.
          if (x >= w || y >= h) continue;
          const uint8_t* q = px + 4 * i;
          out[(size_t)y * w + x] = {q[0] / 255.0f, q[1] / 255.0f, q[2] / 255.0f, q[3] / 255.0f};
        }
      }
    return true;
  }
  UINT bpp = BytesPerPixel(f);
  for (UINT y = 0; y < h; y++)
    for (UINT x = 0; x < w; x++) ReadPixel(f, data + (size_t)y * pitch + (size_t)x * bpp, out[(size_t)y * w + x]);
  return true;
}

// For block formats pitch is the distance between rows of blocks, not rows of pixels. Blocks are
// written whole, even where the region covers just part of one.
bool Encode(D3DFORMAT f, const std::vector<Rgba>& in, UINT w, UINT h, uint8_t* data, UINT pitch) {
  if (!CanCode(f) || in.size() < (size_t)w * h) return false;
  if (IsBlockFormat(f)) {
    int flags = SquishFlags(f) | squish::kColourClusterFit;
    UINT bytes = BytesPerPixel(f);
    uint8_t px[64];
    for (UINT by = 0; by < (h + 3) / 4; by++)
      for (UINT bx = 0; bx < (w + 3) / 4; bx++) {
        int mask = 0;
        for (UINT i = 0; i < 16; i++) {
          UINT x = bx * 4 + i % 4, y = by * 4 + i / 4;
          bool inside = x < w && y < h;
          // Pixels past the edge repeat the nearest one inside, while the mask marks them as not
          // counting. With w = 5, the second block of a full row reads x = 4 for all its columns
          // and has the mask 0x1111.
          const Rgba& c = in[(size_t)std::min(y, h - 1) * w + std::min(x, w - 1)];
          px[4 * i] = (uint8_t)Unorm(c.r, 255), px[4 * i + 1] = (uint8_t)Unorm(c.g, 255);
          px[4 * i + 2] = (uint8_t)Unorm(c.b, 255), px[4 * i + 3] = (uint8_t)Unorm(c.a, 255);
          if (inside) mask |= 1 << i;
        }
        CompressBlock(px, mask, data + (size_t)by * pitch + (size_t)bx * bytes, flags);
      }
    return true;
  }
  UINT bpp = BytesPerPixel(f);
  for (UINT y = 0; y < h; y++)
    for (UINT x = 0; x < w; x++) WritePixel(f, in[(size_t)y * w + x], data + (size_t)y * pitch + (size_t)x * bpp);
  return true;
}

bool EncodeBlockRows8(D3DFORMAT f, const uint8_t* src, UINT srcPitch, UINT srcW, UINT srcH, bool bgra, UINT w,
                      UINT h, uint8_t* data, UINT pitch, UINT firstRow, UINT rows) {
  // A zero size must stop here, as w - 1 and h - 1 below would wrap around.
  if (!IsBlockFormat(f) || !w || !h) return false;
  int flags = SquishFlags(f) | squish::kColourClusterFit;
  UINT bytes = BytesPerPixel(f), blocksX = (w + 3) / 4, blocksY = (h + 3) / 4;
  uint8_t px[64];
  // data is the start of the whole image whatever firstRow is, so calls for separate row ranges
  // fill separate parts of one buffer. Rows past the last block row are ignored.
  for (UINT by = firstRow; by < firstRow + rows && by < blocksY; by++)
    for (UINT bx = 0; bx < blocksX; bx++) {
      int mask = 0;
      for (UINT i = 0; i < 16; i++) {
        UINT x = bx * 4 + i % 4, y = by * 4 + i / 4;
        if (x < w && y < h) mask |= 1 << i;
        // Must come after the mask test, which needs the unclamped position. The source bounds
        // below are then tested against the clamped one.
        x = std::min(x, w - 1), y = std::min(y, h - 1);  // as Encode: the nearest pixel of the region
        uint8_t* out = px + 4 * i;
        if (x < srcW && y < srcH) {
          const uint8_t* p = src + (size_t)y * srcPitch + (size_t)x * 4;
          out[0] = p[bgra ? 2 : 0], out[1] = p[1], out[2] = p[bgra ? 0 : 2], out[3] = p[3];
        } else {
          out[0] = out[1] = out[2] = out[3] = 0;
        }
      }
      CompressBlock(px, mask, data + (size_t)by * pitch + (size_t)bx * bytes, flags);
    }
  return true;
}

}  // namespace d3dx
