// Direct3D formats and the GL storage that holds each of them.
#include "platform/d3d9/gl_device.h"

namespace d3d9gl {
namespace {

// Short names keep the swizzle column readable. Each swizzle lists what a shader reads as red,
// green, blue and alpha, where Z and O are the constants 0 and 1 rather than stored channels.
constexpr GLint R = GL_RED, G = GL_GREEN, B = GL_BLUE, A = GL_ALPHA, Z = GL_ZERO, O = GL_ONE;
constexpr DWORD kColor = kCapTexture | kCapCube | kCapVolume | kCapFilter | kCapVertexTexture | kCapSurface;
// Kept apart from kColor because some formats here, such as R5G6B5 and L8, can be sampled but are
// not offered for rendering or blending.
constexpr DWORD kTarget = kColor | kCapRenderTarget | kCapBlend;
// Leaves out the cube, volume and vertex texture bits that kColor has.
constexpr DWORD kDepthTex = kCapTexture | kCapDepth | kCapSurface | kCapFilter;

// Rows are filled by position, so their order of values must match the fields of FormatInfo. The
// byte count is per pixel, or per 4x4 block when the block flag is set. Block rows have 0 for
// format and type because GL uploads compressed data by internal format alone. The swizzle
// separates formats that share storage: X8R8G8B8 is held as GL_RGBA8 like A8R8G8B8, but its O
// makes alpha read as 1 whatever the unused byte holds.
const FormatInfo kFormats[] = {
    // format, bytes, block, depth, stencil, internal, format, type, swizzle, caps
    {D3DFMT_A8R8G8B8, 4, false, false, false, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, A}, kTarget},
    {D3DFMT_X8R8G8B8, 4, false, false, false, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, O}, kTarget},
    {D3DFMT_A8B8G8R8, 4, false, false, false, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, A}, kTarget},
    {D3DFMT_X8B8G8R8, 4, false, false, false, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, O}, kTarget},
    {D3DFMT_A2B10G10R10, 4, false, false, false, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV,
     {R, G, B, A}, kTarget},
    {D3DFMT_R5G6B5, 2, false, false, false, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {R, G, B, O}, kColor},
    {D3DFMT_A1R5G5B5, 2, false, false, false, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {R, G, B, A},
     kColor},
    {D3DFMT_X1R5G5B5, 2, false, false, false, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {R, G, B, O},
     kColor},
    {D3DFMT_A4R4G4B4, 2, false, false, false, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {R, G, B, A},
     kColor},
    // Signed, as Direct3D samples it; bytes pass through locks unchanged.
    {D3DFMT_V8U8, 2, false, false, false, GL_RG8_SNORM, GL_RG, GL_BYTE, {R, G, O, O}, kColor},
    {D3DFMT_A8, 1, false, false, false, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {Z, Z, Z, R}, kColor},
    {D3DFMT_L8, 1, false, false, false, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {R, R, R, O}, kColor},
    {D3DFMT_A8L8, 2, false, false, false, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {R, R, R, G}, kColor},
    {D3DFMT_L16, 2, false, false, false, GL_R16, GL_RED, GL_UNSIGNED_SHORT, {R, R, R, O}, kColor},
    {D3DFMT_G16R16, 4, false, false, false, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, {R, G, O, O}, kTarget},
    {D3DFMT_A16B16G16R16, 8, false, false, false, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, {R, G, B, A}, kTarget},
    // Missing channels of float formats read as 1.
    {D3DFMT_R16F, 2, false, false, false, GL_R16F, GL_RED, GL_HALF_FLOAT, {R, O, O, O}, kTarget},
    {D3DFMT_G16R16F, 4, false, false, false, GL_RG16F, GL_RG, GL_HALF_FLOAT, {R, G, O, O}, kTarget},
    {D3DFMT_A16B16G16R16F, 8, false, false, false, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, {R, G, B, A}, kTarget},
    {D3DFMT_R32F, 4, false, false, false, GL_R32F, GL_RED, GL_FLOAT, {R, O, O, O}, kTarget},
    {D3DFMT_G32R32F, 8, false, false, false, GL_RG32F, GL_RG, GL_FLOAT, {R, G, O, O}, kTarget},
    {D3DFMT_A32B32G32R32F, 16, false, false, false, GL_RGBA32F, GL_RGBA, GL_FLOAT, {R, G, B, A}, kTarget},
    // Compressed 3D textures are not offered by GL's S3TC.
    {D3DFMT_DXT1, 8, true, false, false, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, {R, G, B, A},
     kCapTexture | kCapCube | kCapFilter | kCapSurface},
    {D3DFMT_DXT3, 16, true, false, false, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, {R, G, B, A},
     kCapTexture | kCapCube | kCapFilter | kCapSurface},
    {D3DFMT_DXT5, 16, true, false, false, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, {R, G, B, A},
     kCapTexture | kCapCube | kCapFilter | kCapSurface},
    // Depth: 32-bit words with depth in the high 24 bits and stencil in the low 8.
    {D3DFMT_D24S8, 4, false, true, true, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8,
     {R, G, B, A}, kDepthTex},
    {D3DFMT_INTZ, 4, false, true, true, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8,
     {R, R, R, R}, kDepthTex},
    {D3DFMT_RAWZ, 4, false, true, true, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8,
     {R, R, R, R}, kDepthTex},
    {D3DFMT_D24X8, 4, false, true, false, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
     {R, G, B, A}, kDepthTex},
    {D3DFMT_DF24, 4, false, true, false, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
     {R, R, R, R}, kDepthTex},
    {D3DFMT_D32, 4, false, true, false, GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, {R, G, B, A},
     kDepthTex},
    {D3DFMT_D16, 2, false, true, false, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
     {R, G, B, A}, kDepthTex},
    // A colour target without pixels (depth-only passes).
    {D3DFMT_NULL, 0, false, false, false, 0, 0, 0, {R, G, B, A}, kCapTexture | kCapRenderTarget | kCapSurface},
};

}  // namespace

// Scans the table in order and returns a pointer into it, so the result stays valid for the whole
// run and must not be freed. D3DFMT_NULL has a row of its own and is found like the others.
const FormatInfo* FindFormat(D3DFORMAT format) {
  for (const FormatInfo& f : kFormats)
    if (f.format == format) return &f;
  // Null means the format has no row; both functions below turn that into 0.
  return nullptr;
}

}  // namespace d3d9gl

// Gives the bytes in one tightly packed row, with no padding: three R5G6B5 pixels take 6 bytes,
// where GL's default row alignment of 4 would expect 8.
UINT D3D9GlRowPitch(D3DFORMAT format, UINT width) {
  const d3d9gl::FormatInfo* f = d3d9gl::FindFormat(format);
  if (!f) return 0;
  // Rounds up to whole blocks, since a partly covered block is still stored in full. A DXT1 row 5
  // pixels wide needs (5 + 3) / 4 = 2 blocks, or 16 bytes.
  if (f->block) return ((width + 3) / 4) * f->bytes;
  // D3DFMT_NULL has 0 bytes per pixel, so a result of 0 does not prove that the format is unknown.
  return width * f->bytes;
}

// Counts rows in the same unit as the pitch, so pitch times count is the size of a 2D image: DXT5
// at 10x6 has a pitch of 48 and 2 rows, 96 bytes in all.
UINT D3D9GlRowCount(D3DFORMAT format, UINT height) {
  const d3d9gl::FormatInfo* f = d3d9gl::FindFormat(format);
  if (!f) return 0;
  return f->block ? (height + 3) / 4 : height;
}
