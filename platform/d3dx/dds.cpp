// The DDS reader: 2D, cube and volume images with their mip chains.
#include <algorithm>
#include <cstring>

#include "platform/d3dx/image_file.h"
#include "platform/d3dx/pixel_codec.h"

namespace d3dx {
namespace {

// Turns a DDS file held in memory into an ImageData. ReadDds checks the fixed header, has FormatOf
// map the pixel description to one Direct3D format, then settles shape and level count. Those fix
// how many bytes the pixels need, and that total is compared with the file's size before pixels
// are copied. A header-only call passes the same checks but leaves the subs empty.
constexpr uint32_t kFourCC = 0x4, kRgb = 0x40, kAlphaPixels = 0x1, kAlpha = 0x2, kLuminance = 0x20000,
                   kBump = 0x80000;
constexpr uint32_t kFlagMipCount = 0x20000, kFlagDepth = 0x800000;
constexpr uint32_t kCaps2Cube = 0x200, kCaps2AllFaces = 0xFC00, kCaps2Volume = 0x200000;

// Copying with memcpy allows a field at any alignment; the bytes are taken in the host's order.
uint32_t U32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

D3DFORMAT FormatOf(const uint8_t* pf) {
  uint32_t flags = U32(pf + 4), fourcc = U32(pf + 8), bits = U32(pf + 12);
  uint32_t r = U32(pf + 16), g = U32(pf + 20), b = U32(pf + 24), a = U32(pf + 28);
  // Without either alpha flag the mask is ignored, so a leftover 0xFF000000 still gives X8R8G8B8
  // rather than A8R8G8B8.
  if (!(flags & kAlphaPixels) && !(flags & kAlpha)) a = 0;
  if (flags & kFourCC) {
    switch (fourcc) {
      case D3DFMT_DXT1: return D3DFMT_DXT1;
      // DXT2 and DXT4 differ from DXT3 and DXT5 only in premultiplied alpha, not in block layout,
      // so each pair shares a format.
      case D3DFMT_DXT2:
      case D3DFMT_DXT3: return D3DFMT_DXT3;
      case D3DFMT_DXT4:
      case D3DFMT_DXT5: return D3DFMT_DXT5;
      case D3DFMT_A16B16G16R16:
      case D3DFMT_R16F:
      case D3DFMT_G16R16F:
      case D3DFMT_A16B16G16R16F:
      case D3DFMT_R32F:
      case D3DFMT_G32R32F:
      case D3DFMT_A32B32G32R32F:
      case D3DFMT_L16:
      case D3DFMT_V8U8: return (D3DFORMAT)fourcc;
      default: return D3DFMT_UNKNOWN;  // DX10 headers and other codes
    }
  }
  if (flags & kRgb) {
    if (bits == 32 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF) return a ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    if (bits == 32 && r == 0xFF && g == 0xFF00 && b == 0xFF0000) return a ? D3DFMT_A8B8G8R8 : D3DFMT_X8B8G8R8;
    if (bits == 32 && r == 0x3FF && g == 0xFFC00 && b == 0x3FF00000) return D3DFMT_A2B10G10R10;
    if (bits == 32 && r == 0xFFFF && g == 0xFFFF0000) return D3DFMT_G16R16;
    if (bits == 24 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF) return D3DFMT_R8G8B8;
    if (bits == 16 && r == 0xF800 && g == 0x7E0 && b == 0x1F) return D3DFMT_R5G6B5;
    if (bits == 16 && r == 0x7C00 && g == 0x3E0 && b == 0x1F) return a ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
    if (bits == 16 && r == 0xF00 && g == 0xF0 && b == 0xF) return D3DFMT_A4R4G4B4;
    return D3DFMT_UNKNOWN;
  }
  if (flags & kLuminance) {
    if (bits == 8 && r == 0xFF) return D3DFMT_L8;
    if (bits == 16 && r == 0xFF && a == 0xFF00) return D3DFMT_A8L8;
    if (bits == 16 && r == 0xFFFF) return D3DFMT_L16;
    return D3DFMT_UNKNOWN;
  }
  if ((flags & kAlpha) && bits == 8) return D3DFMT_A8;
  if ((flags & kBump) && bits == 16) return D3DFMT_V8U8;
  return D3DFMT_UNKNOWN;
}

}  // namespace

HRESULT ReadDds(const uint8_t* data, size_t size, bool headerOnly, ImageData& out) {
  // The 4-byte magic plus the 124-byte header make 128. Testing the size first keeps every later
  // header read in bounds and stops size - 128 from wrapping.
  if (size < 128 || memcmp(data, "DDS ", 4) || U32(data + 4) != 124 || U32(data + 76) != 32)
    return D3DXERR_INVALIDDATA;
  const uint8_t* hd = data + 4;
  uint32_t flags = U32(hd + 4), height = U32(hd + 8), width = U32(hd + 12), depth = U32(hd + 20);
  uint32_t mips = U32(hd + 24), caps2 = U32(hd + 108);
  D3DFORMAT f = FormatOf(hd + 72);
  if (f == D3DFMT_UNKNOWN || !width || !height || width > kMaxImageSize || height > kMaxImageSize)
    return D3DXERR_INVALIDDATA;
  ImageData img;
  img.file = D3DXIFF_DDS;
  img.format = f;
  img.w = width, img.h = height;
  if (caps2 & kCaps2Cube) {
    // The copy below expects six square faces, so a partial cube is refused.
    if ((caps2 & kCaps2AllFaces) != kCaps2AllFaces || width != height) return D3DXERR_INVALIDDATA;
    img.faces = 6;
    img.type = D3DRTYPE_CUBETEXTURE;
  } else if ((caps2 & kCaps2Volume) && (flags & kFlagDepth) && depth > 1) {
    if (depth > 2048 || IsBlockFormat(f)) return D3DXERR_INVALIDDATA;
    img.d = depth;
    img.type = D3DRTYPE_VOLUMETEXTURE;
  }
  UINT full = 0;
  // Counts halvings of the largest side down to 1: 256 by 64 gives 9 levels. A larger mip count in
  // the header is cut to this.
  for (UINT m = std::max(width, std::max(height, img.d)); m; m >>= 1) full++;
  img.levels = (flags & kFlagMipCount) && mips ? std::min<UINT>(mips, full) : 1;
  // Every byte the levels need must be in the file.
  uint64_t need = 0;
  for (UINT l = 0; l < img.levels; l++)
    need += (uint64_t)RowPitch(f, img.levelW(l)) * RowCount(f, img.levelH(l)) * img.levelD(l);
  // The sum covers one face, so it is multiplied by the face count. Extra bytes after the pixels
  // are accepted.
  need *= img.faces;
  if (need > size - 128) return D3DXERR_INVALIDDATA;
  if (!headerOnly) {
    const uint8_t* p = data + 128;
    img.subs.resize((size_t)img.faces * img.levels);
    // The file stores a face's whole mip chain before the next face, matching the order of subs.
    for (UINT face = 0; face < img.faces; face++)
      for (UINT l = 0; l < img.levels; l++) {
        size_t n = (size_t)RowPitch(f, img.levelW(l)) * RowCount(f, img.levelH(l)) * img.levelD(l);
        img.subs[face * img.levels + l].assign(p, p + n);
        p += n;
      }
    // 24-bit pixels have no device format: widen them.
    if (f == D3DFMT_R8G8B8) {
      for (auto& s : img.subs) {
        std::vector<uint8_t> wide(s.size() / 3 * 4);
        for (size_t i = 0, j = 0; i + 2 < s.size(); i += 3, j += 4)
          wide[j] = s[i], wide[j + 1] = s[i + 1], wide[j + 2] = s[i + 2], wide[j + 3] = 255;
        s.swap(wide);
      }
    }
  }
  // Done for header-only reads too, so both modes report the same format. Sizes above use f, which
  // still describes the file's 3-byte pixels.
  if (f == D3DFMT_R8G8B8) img.format = D3DFMT_X8R8G8B8;
  // Reached only on success; a refused file leaves out untouched.
  out = std::move(img);
  return D3D_OK;
}

}  // namespace d3dx
