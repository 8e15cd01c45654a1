#pragma once

#include "engine/core/types.h"
#include "platform/d3d9/d3d9.h"

namespace OE {

// Pixel types of images, as stored in GFX files.
enum ImageType : Int {
  IMAGE_NONE = 0,
  IMAGE_B8G8R8A8 = 1,
  IMAGE_R8G8B8A8 = 2,
  IMAGE_R8G8B8 = 3,
  IMAGE_R8G8 = 4,
  IMAGE_R8 = 5,
  IMAGE_A8 = 6,
  IMAGE_L8 = 7,
  IMAGE_L8A8 = 8,
  IMAGE_DXT3 = 9,
  IMAGE_DXT5 = 10,
  IMAGE_I8 = 11,
  IMAGE_I16 = 12,
  IMAGE_I24 = 13,
  IMAGE_I32 = 14,
  IMAGE_F16 = 15,
  IMAGE_F32 = 16,
  IMAGE_F16_2 = 17,
  IMAGE_F32_2 = 18,
  IMAGE_F16_3 = 19,
  IMAGE_F32_3 = 20,
  IMAGE_F16_4 = 21,
  IMAGE_F32_4 = 22,
  IMAGE_PVRTC2 = 23,
  IMAGE_PVRTC4 = 24,
  // 25 is not assigned
  IMAGE_R10G10B10A2 = 26,
  IMAGE_D24X8 = 27,
  IMAGE_D24S8 = 28,
  IMAGE_D32 = 29,
  IMAGE_RAWZ = 30,
  IMAGE_INTZ = 31,
  IMAGE_DF24 = 32,
  IMAGE_NULL = 33,
  IMAGE_TYPES = 34,  // rows of the type table
};

// One row of the type table.
struct ImageTypeInfo {
  const Char* name;  // null for the unassigned row
  Byte compressed;   // 4x4 blocks of 16 bytes
  Byte byte_pp;      // 1 for the block types
  Byte bit_pp;       // 8 for the block types
  Byte r, g, b, a;   // channel bit depths
  Byte d, s;         // depth and stencil bit depths
  Byte channels;
  UInt format;       // D3DFORMAT; 0 when the type cannot live on the card
};

extern const ImageTypeInfo ImageTypes[IMAGE_TYPES];

// The Direct3D format of a type; 0 for numbers outside the table.
D3DFORMAT ImageTypeFormat(ImageType type);
// The type of a Direct3D format (X8R8G8B8 and A8R8G8B8 give B8G8R8A8); IMAGE_NONE when none.
ImageType ImageTypeFromFormat(D3DFORMAT format);
// Levels of a full mip chain for the largest of the three sizes.
Int MipCount(Int w, Int h, Int d);
// The two PVRTC types (stored on square power-of-two textures).
constexpr Bool IsPVRTC(Int type) { return type == IMAGE_PVRTC2 || type == IMAGE_PVRTC4; }
// A block-compressed type; false for numbers outside the table.
inline Bool IsCompressed(Int type) { return UInt(type) < UInt(IMAGE_TYPES) && ImageTypes[type].compressed; }

}  // namespace OE
