/*
 * Describes the pixel types in one constant table and translates between them and Direct3D
 * formats. The table is indexed by the enum value, and pixel code reads sizes and the compressed
 * flag straight from it. Both translations use the format column, one by index and one by search.
 * The mip count is plain arithmetic and does not use the table.
 */
#include "engine/graphics/image_type.h"

namespace OE {

// Row order must follow the ImageType values; the row with a null name holds the place of 25 so
// that later rows stay aligned.
const ImageTypeInfo ImageTypes[IMAGE_TYPES] = {
    // name, compressed, byte_pp, bit_pp, r, g, b, a, d, s, channels, format
    {u"Unknown", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, D3DFMT_UNKNOWN},
    {u"B8G8R8A8", 0, 4, 32, 8, 8, 8, 8, 0, 0, 4, D3DFMT_A8R8G8B8},
    {u"R8G8B8A8", 0, 4, 32, 8, 8, 8, 8, 0, 0, 4, D3DFMT_A8B8G8R8},
    {u"R8G8B8", 0, 3, 24, 8, 8, 8, 0, 0, 0, 3, D3DFMT_UNKNOWN},
    {u"R8G8", 0, 2, 16, 8, 8, 0, 0, 0, 0, 2, D3DFMT_V8U8},
    {u"R8", 0, 1, 8, 8, 0, 0, 0, 0, 0, 1, D3DFMT_UNKNOWN},
    {u"A8", 0, 1, 8, 0, 0, 0, 8, 0, 0, 1, D3DFMT_A8},
    {u"L8", 0, 1, 8, 0, 0, 0, 0, 0, 0, 1, D3DFMT_L8},
    {u"L8A8", 0, 2, 16, 0, 0, 0, 8, 0, 0, 2, D3DFMT_A8L8},
    {u"DXT3", 1, 1, 8, 5, 6, 5, 4, 0, 0, 4, D3DFMT_DXT3},
    {u"DXT5", 1, 1, 8, 5, 6, 5, 8, 0, 0, 4, D3DFMT_DXT5},
    {u"I8", 0, 1, 8, 8, 0, 0, 0, 0, 0, 1, D3DFMT_UNKNOWN},
    {u"I16", 0, 2, 16, 16, 0, 0, 0, 0, 0, 1, D3DFMT_L16},
    {u"I24", 0, 3, 24, 24, 0, 0, 0, 0, 0, 1, D3DFMT_UNKNOWN},
    {u"I32", 0, 4, 32, 32, 0, 0, 0, 0, 0, 1, D3DFMT_UNKNOWN},
    {u"F16", 0, 2, 16, 16, 0, 0, 0, 0, 0, 1, D3DFMT_R16F},
    {u"F32", 0, 4, 32, 32, 0, 0, 0, 0, 0, 1, D3DFMT_R32F},
    {u"F16_2", 0, 4, 32, 16, 16, 0, 0, 0, 0, 2, D3DFMT_G16R16F},
    {u"F32_2", 0, 8, 64, 32, 32, 0, 0, 0, 0, 2, D3DFMT_G32R32F},
    {u"F16_3", 0, 6, 48, 16, 16, 16, 0, 0, 0, 3, D3DFMT_UNKNOWN},
    {u"F32_3", 0, 12, 96, 32, 32, 32, 0, 0, 0, 3, D3DFMT_UNKNOWN},
    {u"F16_4", 0, 8, 64, 16, 16, 16, 16, 0, 0, 4, D3DFMT_A16B16G16R16F},
    {u"F32_4", 0, 16, 128, 32, 32, 32, 32, 0, 0, 4, D3DFMT_A32B32G32R32F},
    {u"PVRTC2", 0, 4, 32, 8, 8, 8, 8, 0, 0, 4, D3DFMT_A8R8G8B8},
    {u"PVRTC4", 0, 4, 32, 8, 8, 8, 8, 0, 0, 4, D3DFMT_A8R8G8B8},
    {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, D3DFMT_UNKNOWN},
    {u"R10G10B10A2", 0, 4, 32, 10, 10, 10, 2, 0, 0, 4, D3DFMT_A2B10G10R10},
    {u"D24X8", 0, 4, 32, 0, 0, 0, 0, 24, 0, 1, D3DFMT_D24X8},
    {u"D24S8", 0, 4, 32, 0, 0, 0, 0, 24, 8, 2, D3DFMT_D24S8},
    {u"D32", 0, 4, 32, 0, 0, 0, 0, 32, 0, 1, D3DFMT_D32},
    {u"RAWZ", 0, 4, 32, 0, 0, 0, 0, 24, 8, 2, D3DFMT_RAWZ},
    {u"INTZ", 0, 4, 32, 0, 0, 0, 0, 24, 8, 2, D3DFMT_INTZ},
    {u"DF24", 0, 4, 32, 0, 0, 0, 0, 24, 0, 1, D3DFMT_DF24},
    {u"NULL", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, D3DFMT_NULL},
};

D3DFORMAT ImageTypeFormat(ImageType type) {
  // The unsigned cast turns negative numbers into large ones, so one comparison covers both ends.
  return UInt(type) < UInt(IMAGE_TYPES) ? D3DFORMAT(ImageTypes[type].format) : D3DFMT_UNKNOWN;
}

ImageType ImageTypeFromFormat(D3DFORMAT format) {
  // X8R8G8B8 has no row of its own and would otherwise find nothing.
  if (format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8) return IMAGE_B8G8R8A8;
  // The first match wins, so where rows share a format the lowest type is returned.
  for (Int i = 0; i < IMAGE_TYPES; i++)
    if (ImageTypes[i].format == UInt(format)) return ImageType(i);
  return IMAGE_NONE;
}

Int MipCount(Int w, Int h, Int d) {
  Int size = w;
  if (h > size) size = h;
  if (d > size) size = d;
  Int n = 0;
  // Counts halvings down to 1: 256 gives 9 levels, 5 gives 3 (5, 2, 1), and sizes of zero or less
  // give 0.
  for (; size > 0; size >>= 1) n++;
  return n;
}

}  // namespace OE
