// Pixels of the locked level: raw values, 8-bit and float colours, DXT blocks, sampling.
#include <cstring>

#include "engine/app/display.h"
#include "engine/core/memory.h"
#include "engine/graphics/image.h"
#include "engine/math/scalar.h"

namespace OE {

namespace {

// Nearest float to 1/255; the readers below multiply by it to turn a stored byte into 0..1.
constexpr float INV255 = 0.003921569f;

// B(v): rounded, then clamped to a byte. S(v): clamped to 0..1, then rounded.
inline Byte B(float v) {
  // Here the rounding runs on the unclamped product, so v * 255 has to fit in an Int. S clamps
  // first and has no such limit.
  Int i = Round(v * 255);
  // The clamp must come before the cast: 1.2 gives 306, which a bare cast to Byte would wrap to 50
  // instead of 255.
  return Byte(i < 0 ? 0 : i > 255 ? 255 : i);
}
inline Byte S(float v) { return Byte(Round(Sat(v) * 255)); }

inline UInt ToI16(float v) { return UInt(Round(Sat(v) * 65535)); }
// Near full scale the float sum of the rounding reaches 2^24: clamped, not wrapped to 0.
inline UInt ToI24(float v) {
  UInt i = UInt(Round(Sat(v) * 16777215));
  return i > 0xFFFFFFu ? 0xFFFFFFu : i;
}
// Full scale is 2^32; products from 0.5 up do not fit a signed conversion, and 1.0
// does not fit at all: they are clamped to the largest value.
inline UInt ToI32(float v) {
  // Adding 0.5 before the truncating cast rounds to nearest: v = 0.5 gives 2147483648.5, stored as
  // 2147483648. A float could not hold that half, hence the double.
  double x = double(Sat(v)) * 4294967296.0 + 0.5;
  return x >= 4294967295.0 ? 0xFFFFFFFFu : UInt(x);
}

inline Bool IsHalf(ImageType t) {
  return t == IMAGE_F16 || t == IMAGE_F16_2 || t == IMAGE_F16_3 || t == IMAGE_F16_4;
}
inline Bool IsFloat(ImageType t) {
  return t == IMAGE_F32 || t == IMAGE_F32_2 || t == IMAGE_F32_3 || t == IMAGE_F32_4;
}
// Returns 0 for every type that is neither half nor float; callers use that 0 both as a test and
// as a loop count that does nothing.
inline Int FloatChannels(ImageType t) {
  switch (t) {
    case IMAGE_F16: case IMAGE_F32: return 1;
    case IMAGE_F16_2: case IMAGE_F32_2: return 2;
    case IMAGE_F16_3: case IMAGE_F32_3: return 3;
    case IMAGE_F16_4: case IMAGE_F32_4: return 4;
    default: return 0;
  }
}

// The Get and Put helpers work byte by byte, lowest byte first, so p needs no alignment: bytes 34
// 12 (hex) read as 0x1234. Each touches exactly its own width, so Put24 leaves the next packed
// pixel alone.
inline UInt Get16(const Byte* p) { return UInt(p[0]) | UInt(p[1]) << 8; }
inline UInt Get24(const Byte* p) { return Get16(p) | UInt(p[2]) << 16; }
inline UInt Get32(const Byte* p) { return Get24(p) | UInt(p[3]) << 24; }
inline void Put16(Byte* p, UInt v) { p[0] = Byte(v), p[1] = Byte(v >> 8); }
inline void Put24(Byte* p, UInt v) { Put16(p, v), p[2] = Byte(v >> 16); }
inline void Put32(Byte* p, UInt v) { Put24(p, v), p[3] = Byte(v >> 24); }
inline float GetF32(const Byte* p) {
  float f;
  // Copying the bytes avoids a float access through a Byte pointer, which could be misaligned and
  // would break the aliasing rules.
  std::memcpy(&f, p, 4);
  return f;
}
inline void PutF32(Byte* p, float f) { std::memcpy(p, &f, 4); }

// Reads channel i of a half or float pixel.
inline float GetChannel(const Byte* p, Bool half, Int i) {
  return half ? F16To32(Get16(p + 2 * i)) : GetF32(p + 4 * i);
}
inline void PutChannel(Byte* p, Bool half, Int i, float v) {
  if (half) Put16(p + 2 * i, F32To16(v));
  else PutF32(p + 4 * i, v);
}

// The two end colours and the selected mix, per the 2-bit index.
Color BlockColor(const Byte* c, UInt index) {
  // A colour block starts with two little-endian 5:6:5 end colours, red in the top bits.
  UInt c0 = Get16(c), c1 = Get16(c + 2);
  // The fields are shifted up to byte scale with zeros below, so a full red of 31 becomes 248 and
  // a full green of 63 becomes 252.
  Int r0 = Int((c0 >> 11) & 31) << 3, g0 = Int((c0 >> 5) & 63) << 2, b0 = Int(c0 & 31) << 3;
  Int r1 = Int((c1 >> 11) & 31) << 3, g1 = Int((c1 >> 5) & 63) << 2, b1 = Int(c1 & 31) << 3;
  // Both mixes are used whatever the order of c0 and c1. With r0 = 248 and r1 = 0, index 2 gives
  // red 165 and index 3 gives 82, since each term is truncated separately. Alpha is left 0 here
  // because decodeBlockAt fills it from the other half of the block.
  switch (index) {
    case 0: return Color(Byte(r0), Byte(g0), Byte(b0), 0);
    case 1: return Color(Byte(r1), Byte(g1), Byte(b1), 0);
    case 2: return Color(Byte(2 * r0 / 3 + r1 / 3), Byte(2 * g0 / 3 + g1 / 3), Byte(2 * b0 / 3 + b1 / 3), 0);
    default: return Color(Byte(r0 / 3 + 2 * r1 / 3), Byte(g0 / 3 + 2 * g1 / 3), Byte(b0 / 3 + 2 * b1 / 3), 0);
  }
}

}  // namespace

// ---------------------------------------------------------------- raw values and colours

Color RawToColor(UInt raw, ImageType type) {
  // b0 is the byte at the lowest address of the pixel, matching the order in which ReadRaw
  // assembles the value.
  Byte b0 = Byte(raw), b1 = Byte(raw >> 8), b2 = Byte(raw >> 16), b3 = Byte(raw >> 24);
  switch (type) {
    case IMAGE_B8G8R8A8: case IMAGE_PVRTC2: case IMAGE_PVRTC4: return Color(b2, b1, b0, b3);
    // The DXT types appear here because ReadRaw returns the bytes of an already decoded Color for
    // them, not block data.
    case IMAGE_R8G8B8A8: case IMAGE_DXT3: case IMAGE_DXT5: return Color(b0, b1, b2, b3);
    case IMAGE_R8G8B8: return Color(b0, b1, b2, 255);
    case IMAGE_R8G8: return Color(b0, b1, 0, 255);
    case IMAGE_R8: return Color(b0, 0, 0, 255);
    case IMAGE_A8: return Color(0, 0, 0, b0);
    case IMAGE_L8: case IMAGE_I8: return Color(b0, b0, b0, 255);
    case IMAGE_L8A8: return Color(b0, b0, b0, b1);
    // Wide integer types keep only their top byte: 0x12FF gives 0x12 in all three channels.
    case IMAGE_I16: return Color(b1, b1, b1, 255);
    case IMAGE_I24: return Color(b2, b2, b2, 255);
    case IMAGE_I32: return Color(b3, b3, b3, 255);
    default: return Color(0, 0, 0, 0);
  }
}

// Packs a colour so that storing the low byte_pp bytes of the result gives the pixel. Types
// without a case, the half and float ones included, give 0, so setColor sends those through the
// float routines instead.
UInt ColorToRaw(ImageType type, Color c) {
  switch (type) {
    case IMAGE_B8G8R8A8: case IMAGE_PVRTC2: case IMAGE_PVRTC4:
      return UInt(c.a) << 24 | UInt(c.r) << 16 | UInt(c.g) << 8 | c.b;
    case IMAGE_R8G8B8A8: case IMAGE_DXT3: case IMAGE_DXT5:
      return UInt(c.a) << 24 | UInt(c.b) << 16 | UInt(c.g) << 8 | c.r;
    // The top byte is filler: WriteRaw stores three bytes for this type and drops it.
    case IMAGE_R8G8B8: return 0xFF000000u | UInt(c.b) << 16 | UInt(c.g) << 8 | c.r;
    case IMAGE_R8G8: return UInt(c.g) << 8 | c.r;
    case IMAGE_R8: return c.r;
    case IMAGE_A8: return c.a;
    case IMAGE_L8: return UInt(Max(Int(c.r), Int(c.g), Int(c.b)));
    case IMAGE_I8: return c.r;
    case IMAGE_L8A8: return UInt(Max(Int(c.r), Int(c.g), Int(c.b))) | UInt(c.a) << 8;
    // The byte goes to the top of the value, where RawToColor looks for it, so a colour survives
    // the round trip. 255 becomes 0xFF00, slightly below full scale.
    case IMAGE_I16: return UInt(c.r) << 8;
    case IMAGE_I24: return UInt(c.r) << 16;
    case IMAGE_I32: return UInt(c.r) << 24;
    default: return 0;
  }
}

// ---------------------------------------------------------------- addressing

Byte* Image::pixelAddress(UInt x, UInt y, UInt z) const {
  // The unsigned comparison also rejects negative coordinates, which arrive as huge values. z is
  // not checked here: callers pass 0 or compare it with ld first.
  if (!data || x >= UInt(lw) || y >= UInt(lh)) return nullptr;
  // For block types pitch spans a row of 4x4 blocks, and the result is the start of the block
  // holding the pixel: x = 5, y = 6 gives block row 1, block 1, that is pitch + 16 bytes into the
  // slice.
  if (ImageTypes[type].compressed)
    return data + ULong(z) * slice_pitch + ULong(y >> 2) * pitch + ULong(x >> 2) * 16;
  return data + ULong(z) * slice_pitch + ULong(y) * pitch + ULong(x) * byte_pp;
}

// ---------------------------------------------------------------- DXT

Color Image::decodeBlockAt(const Byte* block, UInt x, UInt y) const {
  // Texel number inside the block, row by row: x = 5, y = 6 gives 1 + 4 * 2 = 9.
  UInt i = (x & 3) + 4 * (y & 3);
  // The first 8 bytes of a block hold alpha; the last 8 hold the two end colours and then 32 bits
  // of 2-bit indexes. Texel 9 uses index bits 18 and 19.
  const Byte* colors = block + 8;
  Color c = BlockColor(colors, (Get32(colors + 4) >> (2 * i)) & 3);
  if (type == IMAGE_DXT3) {
    // Two 4-bit alphas share a byte, the even texel in the low half: texel 9 is the high half of
    // byte 4. The scaling below maps 15 to 255 and 8 to 136.
    UInt a4 = (block[i >> 1] >> (4 * (i & 1))) & 15;
    c.a = Byte(a4 * 255 / 15);
  } else {
    Int a0 = block[0], a1 = block[1];
    // The sixteen 3-bit alpha indexes fill bytes 2 to 7. They are joined into one 48-bit number
    // because some straddle a byte boundary; texel 9 sits at bits 27 to 29.
    ULong bits = ULong(Get24(block + 2)) | ULong(Get24(block + 5)) << 24;
    Int k = Int((bits >> (3 * i)) & 7);
    Int a;
    // Indexes 0 and 1 are the ends themselves and must be handled before the mixes, whose weights
    // start at index 2. The order of the ends selects the ramp: a0 > a1 gives six mixes, so 210
    // and 70 with k = 3 yield 150 + 20 = 170. Otherwise there are four mixes, and 6 and 7 mean 0
    // and 255; 50 and 100 with k = 2 yield 40 + 20 = 60.
    if (k == 0) a = a0;
    else if (k == 1) a = a1;
    else if (a0 > a1) a = (8 - k) * a0 / 7 + (k - 1) * a1 / 7;
    else if (k <= 5) a = (6 - k) * a0 / 5 + (k - 1) * a1 / 5;
    else a = k == 6 ? 0 : 255;
    c.a = Byte(a);
  }
  return c;
}

Color Image::decodeBlock(UInt x, UInt y) const {
  // decodeBlockAt treats whatever is not DXT3 as DXT5, so other types have to be turned away here.
  if (type != IMAGE_DXT3 && type != IMAGE_DXT5) return Color(0, 0, 0, 0);
  const Byte* p = pixelAddress(x, y, 0);
  return p ? decodeBlockAt(p, x, y) : Color(0, 0, 0, 0);
}

Color Image::decodeBlock(UInt x, UInt y, UInt z) const {
  if ((type != IMAGE_DXT3 && type != IMAGE_DXT5) || z >= UInt(ld)) return Color(0, 0, 0, 0);
  const Byte* p = pixelAddress(x, y, z);
  return p ? decodeBlockAt(p, x, y) : Color(0, 0, 0, 0);
}

// ---------------------------------------------------------------- raw pixels

static UInt ReadRaw(const Image& img, const Byte* p, UInt x, UInt y) {
  if (!p) return 0;
  // This branch ignores p and decodes from slice 0; the three-coordinate pixel() therefore handles
  // compressed types itself before calling here.
  if (ImageTypes[img.type].compressed) {
    Color c = img.decodeBlock(x, y);
    UInt v;
    std::memcpy(&v, &c, 4);
    return v;
  }
  switch (img.byte_pp) {
    case 1: return p[0];
    case 2: return Get16(p);
    case 3: return Get24(p);
    case 4: return Get32(p);
    // Pixels of 6 bytes and more do not fit in a UInt and read as 0; colorF reads them.
    default: return 0;
  }
}

static void WriteRaw(const Image& img, Byte* p, UInt raw) {
  // A single texel cannot be set without encoding its block again, so compressed types are left
  // unchanged. Their byte_pp is 1, so without this test the write would overwrite the first alpha
  // byte of the block.
  if (!p || ImageTypes[img.type].compressed) return;
  switch (img.byte_pp) {
    case 1: p[0] = Byte(raw); break;
    case 2: Put16(p, raw); break;
    case 3: Put24(p, raw); break;
    case 4: Put32(p, raw); break;
    default: break;
  }
}

UInt Image::pixel(UInt x, UInt y) const { return ReadRaw(*this, pixelAddress(x, y, 0), x, y); }

UInt Image::pixel(UInt x, UInt y, UInt z) const {
  if (z >= UInt(ld)) return 0;
  const Byte* p = pixelAddress(x, y, z);
  if (p && ImageTypes[type].compressed) {
    Color c = decodeBlock(x, y, z);
    UInt v;
    std::memcpy(&v, &c, 4);
    return v;
  }
  return ReadRaw(*this, p, x, y);
}

void Image::setPixel(UInt x, UInt y, UInt raw) { WriteRaw(*this, pixelAddress(x, y, 0), raw); }

void Image::setPixel(UInt x, UInt y, UInt z, UInt raw) {
  if (z < UInt(ld)) WriteRaw(*this, pixelAddress(x, y, z), raw);
}

// ---------------------------------------------------------------- float colours

static Vec4 ReadF(const Image& img, const Byte* p, UInt x, UInt y, UInt z, Bool has_z) {
  if (!p) return Vec4(0, 0, 0, 0);
  switch (img.type) {
    case IMAGE_B8G8R8A8: case IMAGE_PVRTC2: case IMAGE_PVRTC4:
      return Vec4(p[2] * INV255, p[1] * INV255, p[0] * INV255, p[3] * INV255);
    case IMAGE_R8G8B8A8: return Vec4(p[0] * INV255, p[1] * INV255, p[2] * INV255, p[3] * INV255);
    case IMAGE_R8G8B8: return Vec4(p[0] * INV255, p[1] * INV255, p[2] * INV255, 1);
    case IMAGE_R8G8: return Vec4(p[0] * INV255, p[1] * INV255, 0, 1);
    case IMAGE_R8: return Vec4(p[0] * INV255, 0, 0, 1);
    case IMAGE_A8: return Vec4(0, 0, 0, p[0] * INV255);
    case IMAGE_L8: {
      float l = p[0] * INV255;
      return Vec4(l, l, l, 1);
    }
    case IMAGE_L8A8: {
      float l = p[0] * INV255;
      return Vec4(l, l, l, p[1] * INV255);
    }
    case IMAGE_DXT3: case IMAGE_DXT5: {
      // decodeBlock finds the block again from the coordinates, so z must be passed on or a volume
      // would read its first slice.
      Color c = has_z ? img.decodeBlock(x, y, z) : img.decodeBlock(x, y);
      return Vec4(c.r * INV255, c.g * INV255, c.b * INV255, c.a * INV255);
    }
    case IMAGE_I8: {
      float v = p[0] * INV255;
      return Vec4(v, v, v, 1);
    }
    case IMAGE_I16: {
      float v = float(Get16(p)) * 1.5259022e-5f;
      return Vec4(v, v, v, 1);
    }
    case IMAGE_I24: {
      // A 24-bit integer converts to float exactly; the 32-bit case below already loses its low
      // bits in the conversion.
      float v = float(Get24(p)) * 5.960465e-8f;
      return Vec4(v, v, v, 1);
    }
    case IMAGE_I32: {
      float v = float(Get32(p)) * 2.3283064e-10f;
      return Vec4(v, v, v, 1);
    }
    default: break;
  }
  Int n = FloatChannels(img.type);
  // Depth types and others without a colour reading end here as zero.
  if (!n) return Vec4(0, 0, 0, 0);
  Bool half = IsHalf(img.type);
  // Missing colour channels read as 0 and missing alpha as 1: an F16_2 pixel gives (r, g, 0, 1).
  // The loop fills the vector through a pointer to x, so the four members must lie in a row.
  Vec4 c(0, 0, 0, 1);
  float* out = &c.x;
  for (Int i = 0; i < n; i++) out[i] = GetChannel(p, half, i);
  return c;
}

static void WriteF(const Image& img, Byte* p, const Vec4& c) {
  if (!p) return;
  switch (img.type) {
    case IMAGE_B8G8R8A8: case IMAGE_PVRTC2: case IMAGE_PVRTC4:
      p[0] = B(c.z), p[1] = B(c.y), p[2] = B(c.x), p[3] = B(c.w);
      return;
    case IMAGE_R8G8B8A8: p[0] = B(c.x), p[1] = B(c.y), p[2] = B(c.z), p[3] = B(c.w); return;
    case IMAGE_R8G8B8: p[0] = B(c.x), p[1] = B(c.y), p[2] = B(c.z); return;
    case IMAGE_R8G8: p[0] = B(c.x), p[1] = B(c.y); return;
    case IMAGE_R8: p[0] = B(c.x); return;
    case IMAGE_A8: p[0] = S(c.w); return;
    // As in ColorToRaw, luminance is the largest channel: (0.2, 0.6, 0.4) stores 153.
    case IMAGE_L8: p[0] = S(Vec(c.x, c.y, c.z).max()); return;
    case IMAGE_L8A8: p[0] = B(Vec(c.x, c.y, c.z).max()), p[1] = B(c.w); return;
    case IMAGE_I8: p[0] = S(c.x); return;
    case IMAGE_I16: Put16(p, ToI16(c.x)); return;
    case IMAGE_I24: Put24(p, ToI24(c.x)); return;
    case IMAGE_I32: Put32(p, ToI32(c.x)); return;
    default: break;
  }
  // For DXT and depth types n is 0, so the loop does not run and the pixel stays as it was.
  Int n = FloatChannels(img.type);
  Bool half = IsHalf(img.type);
  const float* in = &c.x;
  for (Int i = 0; i < n; i++) PutChannel(p, half, i, in[i]);
}

Vec4 Image::colorF(UInt x, UInt y) const { return ReadF(*this, pixelAddress(x, y, 0), x, y, 0, false); }

Vec4 Image::colorF(UInt x, UInt y, UInt z) const {
  return z < UInt(ld) ? ReadF(*this, pixelAddress(x, y, z), x, y, z, true) : Vec4(0, 0, 0, 0);
}

void Image::setColorF(UInt x, UInt y, const Vec4& c) { WriteF(*this, pixelAddress(x, y, 0), c); }

void Image::setColorF(UInt x, UInt y, UInt z, const Vec4& c) {
  if (z < UInt(ld)) WriteF(*this, pixelAddress(x, y, z), c);
}

// ---------------------------------------------------------------- 8-bit colours

// Types whose pixels hold a colour only as floats (the half and float types, and
// everything over 4 bytes) convert through the float routines.
static Bool ThroughFloat(const Image& img) {
  // The size test alone would miss F16, F32 and F16_2, which take 4 bytes or fewer; their bits
  // would then be treated as an integer pixel.
  return img.byte_pp > 4 || IsHalf(img.type) || IsFloat(img.type);
}

Color Image::color(UInt x, UInt y) const {
  const Byte* p = pixelAddress(x, y, 0);
  if (!p) return Color(0, 0, 0, 0);
  // p already points to the right block, so it is decoded directly. Non-float types that
  // RawToColor has no case for, such as depth, come out as all zero below.
  if (ImageTypes[type].compressed) return decodeBlockAt(p, x, y);
  if (ThroughFloat(*this)) return Color(colorF(x, y));
  return RawToColor(ReadRaw(*this, p, x, y), type);
}

Color Image::color(UInt x, UInt y, UInt z) const {
  const Byte* p = z < UInt(ld) ? pixelAddress(x, y, z) : nullptr;
  if (!p) return Color(0, 0, 0, 0);
  if (ImageTypes[type].compressed) return decodeBlockAt(p, x, y);
  if (ThroughFloat(*this)) return Color(colorF(x, y, z));
  return RawToColor(ReadRaw(*this, p, x, y), type);
}

void Image::setColor(UInt x, UInt y, Color c) {
  // Without this return ColorToRaw would give 0 for such a type, and setPixel would wipe the
  // stored value.
  if (type > IMAGE_PVRTC4) return;  // raw bytes without colour meaning
  if (ThroughFloat(*this)) setColorF(x, y, c.asVec4());
  else setPixel(x, y, ColorToRaw(type, c));
}

void Image::setColor(UInt x, UInt y, UInt z, Color c) {
  if (type > IMAGE_PVRTC4) return;
  if (ThroughFloat(*this)) setColorF(x, y, z, c.asVec4());
  else setPixel(x, y, z, ColorToRaw(type, c));
}

// ---------------------------------------------------------------- one channel

void Image::setPixelF(UInt x, UInt y, float v) {
  Byte* p = pixelAddress(x, y, 0);
  if (!p) return;
  switch (type) {
    case IMAGE_B8G8R8A8: case IMAGE_R8G8B8A8: case IMAGE_PVRTC2: case IMAGE_PVRTC4:
      // The value goes to every channel, alpha included: 0.2 stores 51 in all four bytes.
      p[0] = p[1] = p[2] = p[3] = S(v);
      return;
    case IMAGE_R8G8B8: p[0] = p[1] = p[2] = S(v); return;
    case IMAGE_R8G8: case IMAGE_L8A8: p[0] = p[1] = S(v); return;
    case IMAGE_R8: case IMAGE_A8: case IMAGE_L8: case IMAGE_I8: p[0] = S(v); return;
    case IMAGE_I16: Put16(p, ToI16(v)); return;
    case IMAGE_I24: Put24(p, ToI24(v)); return;
    case IMAGE_I32: Put32(p, ToI32(v)); return;
    default: break;
  }
  Int n = FloatChannels(type);
  Bool half = IsHalf(type);
  for (Int i = 0; i < n; i++) PutChannel(p, half, i, v);
}

float Image::pixelF(UInt x, UInt y) const {
  const Byte* p = pixelAddress(x, y, 0);
  if (!p) return 0;
  switch (type) {
    // The single value is the first channel; in this byte order red is the third byte.
    case IMAGE_B8G8R8A8: case IMAGE_PVRTC2: case IMAGE_PVRTC4: return p[2] * INV255;
    case IMAGE_R8G8B8A8: case IMAGE_R8G8B8: case IMAGE_R8G8: case IMAGE_R8: case IMAGE_A8: case IMAGE_L8:
    case IMAGE_L8A8: case IMAGE_I8:
      return p[0] * INV255;
    case IMAGE_DXT3: case IMAGE_DXT5: return decodeBlockAt(p, x, y).r * INV255;
    case IMAGE_I16: return float(Get16(p)) * 1.5259022e-5f;
    // The product is formed in double and rounded to float once, while ReadF multiplies in float,
    // so the two may differ in the last digit.
    case IMAGE_I24: return float(double(Get24(p)) * 5.960464832810452e-8);
    case IMAGE_I32: return float(double(Get32(p)) * 2.3283064370807974e-10);
    default: break;
  }
  if (!FloatChannels(type)) return 0;
  return GetChannel(p, IsHalf(type), 0);
}

// ---------------------------------------------------------------- sampling

namespace {

// Column (or row) indexes of the bilinear pair.
void LinearPair(float v, Int size, Bool clamp, Int& i0, Int& i1) {
  // Floor, not truncation, keeps the pair correct left of zero: -0.5 lies between -1 and 0. When
  // clamping with size 4, it gives 0 and 0, and 3.5 gives 3 and 3.
  Long a = Floor(v), b = a + 1;
  if (clamp) {
    i0 = Int(a < 0 ? 0 : a >= size ? size - 1 : a);
    i1 = Int(b < 0 ? 0 : b >= size ? size - 1 : b);
  } else {
    // The remainder is taken in Long before narrowing, so a far coordinate still fits an Int. With
    // size 4, 3.5 gives 3 and then wraps to 0. size must not be 0, which the samplers check first.
    i0 = Mod(Int(a % size), size);
    i1 = (i0 + 1) % size;
  }
}

// Column (or row) indexes of the bicubic neighbourhood.
void CubicIndexes(float v, Int size, Bool clamp, Int (&i)[4]) {
  // The four indexes run from one before the floor to two after it. With size 8, 6.5 covers 5, 6,
  // 7 and 8: the last becomes 7 when clamped and 0 when wrapped.
  Long f = Floor(v);
  if (clamp) {
    for (Int k = 0; k < 4; k++) {
      Long a = f - 1 + k;
      i[k] = Int(a < 0 ? 0 : a >= size ? size - 1 : a);
    }
  } else {
    i[0] = Mod(Int((f - 1) % size), size);
    for (Int k = 1; k < 4; k++) i[k] = (i[0] + k) % size;
  }
}

// Uses the same floor as the index functions, so the weight always belongs to the pair they chose:
// -0.25 gives 0.75, not -0.25.
inline float Fraction(float v) { return v - float(Floor(v)); }

}  // namespace

float Image::pixelFLinear(float x, float y, Bool clamp) const {
  // An empty level would make the wrap divide by zero and the clamp return -1.
  if (lw <= 0 || lh <= 0) return 0;
  Int x0, x1, y0, y1;
  LinearPair(x, lw, clamp, x0, x1);
  LinearPair(y, lh, clamp, y0, y1);
  // Coordinates are in pixels, with whole numbers exactly on a pixel: x = 2 reads column 2 with
  // weight 0 for column 3. Between values 0.2 and 0.6, fx = 0.25 gives 0.3.
  float fx = Fraction(x), fy = Fraction(y);
  return (pixelF(x1, y1) * fx + pixelF(x0, y1) * (1 - fx)) * fy +
         (pixelF(x1, y0) * fx + pixelF(x0, y0) * (1 - fx)) * (1 - fy);
}

Vec4 Image::colorFLinear(float x, float y, Bool clamp) const {
  if (lw <= 0 || lh <= 0) return Vec4(0, 0, 0, 0);
  Int x0, x1, y0, y1;
  LinearPair(x, lw, clamp, x0, x1);
  LinearPair(y, lh, clamp, y0, y1);
  float fx = Fraction(x), fy = Fraction(y);
  // Each corner is fetched once, before the channel loop, since a fetch may have to decode a
  // block.
  Vec4 c00 = colorF(x0, y0), c10 = colorF(x1, y0), c01 = colorF(x0, y1), c11 = colorF(x1, y1);
  Vec4 r;
  const float *a = &c00.x, *b = &c10.x, *c = &c01.x, *d = &c11.x;
  float* o = &r.x;
  for (Int i = 0; i < 4; i++) o[i] = (d[i] * fx + c[i] * (1 - fx)) * fy + (b[i] * fx + a[i] * (1 - fx)) * (1 - fy);
  return r;
}

float Image::getPixelF(float x, float y, Bool clamp) const {
  if (lw <= 0 || lh <= 0) return 0;
  Int xs[4], ys[4];
  CubicIndexes(x, lw, clamp, xs);
  CubicIndexes(y, lh, clamp, ys);
  float fx = Fraction(x), fy = Fraction(y), rows[4];
  // Blends each of the four rows along x, then the four results along y, which takes 16 pixel
  // reads.
  for (Int j = 0; j < 4; j++)
    rows[j] = Lerp4(pixelF(xs[0], ys[j]), pixelF(xs[1], ys[j]), pixelF(xs[2], ys[j]), pixelF(xs[3], ys[j]), fx);
  return Lerp4(rows[0], rows[1], rows[2], rows[3], fy);
}

Vec4 Image::colorFCubic(float x, float y, Bool clamp) const {
  if (lw <= 0 || lh <= 0) return Vec4(0, 0, 0, 0);
  Int xs[4], ys[4];
  CubicIndexes(x, lw, clamp, xs);
  CubicIndexes(y, lh, clamp, ys);
  float fx = Fraction(x), fy = Fraction(y);
  Vec4 rows[4];
  for (Int j = 0; j < 4; j++)
    rows[j] = Lerp4(colorF(xs[0], ys[j]), colorF(xs[1], ys[j]), colorF(xs[2], ys[j]), colorF(xs[3], ys[j]), fx);
  return Lerp4(rows[0], rows[1], rows[2], rows[3], fy);
}

// ---------------------------------------------------------------- clearing

Image& Image::clear() {
  if (mode != IMAGE_MODE_TEXTURE && mode != IMAGE_MODE_VOLUME && mode != IMAGE_MODE_SOFT &&
      mode != IMAGE_MODE_SURF_SCRATCH && mode != IMAGE_MODE_SURF_SYSTEM && mode != IMAGE_MODE_SURF)
    return *this;
  // data is valid only while the level is locked; if the lock fails, the image is returned
  // unchanged.
  if (!lock(LOCK_WRITE, 0, 0)) return *this;
  // Clears whole slices, row padding included. Zero bytes suit the block types too: a zero DXT3 or
  // DXT5 block decodes to black with alpha 0.
  ZeroMem(data, Int(ULong(slice_pitch) * ULong(d)));
  unlock();
  // Only one level was cleared, so the mip levels are refreshed from it, after the lock has been
  // released.
  return updateMipMaps();
}

void Image::clearHw(const Vec4& color) {
  if (!surface || !D3DDevice) return;
  // The colour is reduced to 8 bits per channel because ColorFill takes a packed D3DCOLOR; the
  // null rectangle means the whole surface.
  Color c(color);
  D3DDevice->ColorFill(surface, nullptr, D3DCOLOR_ARGB(c.a, c.r, c.g, c.b));
}

}  // namespace OE
