// What the engine takes from D3DX 9: image information and loading from files and
// memory, surface copies with format conversion (DXT through libsquish), box-filtered
// mip maps, and meshes with vertex-cache optimisation (meshoptimizer).
//
// Files: PNG, JPEG, BMP, TGA, GIF, PSD, HDR and PNM through stb_image; DDS by the
// layer's own reader (DXT1/3/5, uncompressed RGB, luminance, alpha, bump and float
// formats; 2D, cube and volume; mip chains). 8-bit files load as A8R8G8B8, HDR
// files as A32B32G32R32F. Damaged or truncated files fail with D3DXERR_INVALIDDATA.
// Paths are UTF-16; backslashes are taken as folder separators.
#pragma once

#include "platform/d3d9/d3d9.h"

constexpr HRESULT D3DXERR_INVALIDDATA = (HRESULT)0x88760B59u;

#define D3DX_DEFAULT ((UINT)-1)
#define D3DX_DEFAULT_NONPOW2 ((UINT)-2)
#define D3DX_FROM_FILE ((UINT)-3)
#define D3DFMT_FROM_FILE ((D3DFORMAT)-3)

#define D3DX_FILTER_NONE 1u
#define D3DX_FILTER_POINT 2u
#define D3DX_FILTER_LINEAR 3u
#define D3DX_FILTER_TRIANGLE 4u
#define D3DX_FILTER_BOX 5u
#define D3DX_FILTER_DITHER 0x00080000u

enum D3DXIMAGE_FILEFORMAT : DWORD {
  D3DXIFF_BMP = 0, D3DXIFF_JPG = 1, D3DXIFF_TGA = 2, D3DXIFF_PNG = 3, D3DXIFF_DDS = 4, D3DXIFF_PPM = 5,
  D3DXIFF_DIB = 6, D3DXIFF_HDR = 7, D3DXIFF_PFM = 8,
  // This layer's additions.
  D3DXIFF_GIF = 100, D3DXIFF_PSD = 101
};

struct D3DXIMAGE_INFO {
  UINT Width, Height, Depth, MipLevels;
  D3DFORMAT Format;
  D3DRESOURCETYPE ResourceType;
  D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

struct PALETTEENTRY {
  BYTE peRed, peGreen, peBlue, peFlags;
};

HRESULT D3DXGetImageInfoFromFileW(LPCWSTR file, D3DXIMAGE_INFO* info);
HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info);

HRESULT D3DXCreateTextureFromFileExW(IDirect3DDevice9* device, LPCWSTR file, UINT width, UINT height, UINT mipLevels,
                                     DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                     D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                     IDirect3DTexture9** texture);
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                            IDirect3DTexture9** texture);

HRESULT D3DXLoadSurfaceFromFileW(IDirect3DSurface9* dest, const PALETTEENTRY* destPalette, const RECT* destRect,
                                 LPCWSTR file, const RECT* srcRect, DWORD filter, D3DCOLOR colorKey,
                                 D3DXIMAGE_INFO* srcInfo);
HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9* dest, const PALETTEENTRY* destPalette,
                                        const RECT* destRect, const void* data, UINT size, const RECT* srcRect,
                                        DWORD filter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo);
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* dest, const PALETTEENTRY* destPalette, const RECT* destRect,
                                   IDirect3DSurface9* src, const PALETTEENTRY* srcPalette, const RECT* srcRect,
                                   DWORD filter, D3DCOLOR colorKey);
HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* dest, const PALETTEENTRY* destPalette, const RECT* destRect,
                                  const void* src, D3DFORMAT srcFormat, UINT srcPitch,
                                  const PALETTEENTRY* srcPalette, const RECT* srcRect, DWORD filter,
                                  D3DCOLOR colorKey);

// Rebuilds the levels after srcLevel of a 2D, cube or volume texture from the level
// before each (box filter; DXT levels are expanded, filtered and compressed again).
HRESULT D3DXFilterTexture(IDirect3DBaseTexture9* texture, const PALETTEENTRY* palette, UINT srcLevel, DWORD filter);

// ---- meshes ----

#define D3DXMESH_32BIT 0x001u
#define D3DXMESH_SYSTEMMEM 0x110u
#define D3DXMESH_MANAGED 0x220u

#define D3DXMESHOPT_COMPACT 0x01000000u
#define D3DXMESHOPT_ATTRSORT 0x02000000u
#define D3DXMESHOPT_VERTEXCACHE 0x04000000u
#define D3DXMESHOPT_STRIPREORDER 0x08000000u
#define D3DXMESHOPT_IGNOREVERTS 0x10000000u
#define D3DXMESHOPT_DONOTSPLIT 0x20000000u
#define D3DXMESHOPT_DEVICEINDEPENDENT 0x00400000u

struct D3DXATTRIBUTERANGE {
  DWORD AttribId, FaceStart, FaceCount, VertexStart, VertexCount;
};

// A triangle mesh whose vertices, indexes and per-face attributes live in memory.
struct ID3DXMesh : IUnknown {
  virtual DWORD GetNumFaces() = 0;
  virtual DWORD GetNumVertices() = 0;
  virtual DWORD GetNumBytesPerVertex() = 0;
  virtual DWORD GetOptions() = 0;
  virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9 declaration[MAXD3DDECLLENGTH]) = 0;
  virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
  // System-memory buffers of the device holding the mesh data (counted references).
  virtual HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** buffer) = 0;
  virtual HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** buffer) = 0;
  virtual HRESULT LockVertexBuffer(DWORD flags, void** data) = 0;
  virtual HRESULT UnlockVertexBuffer() = 0;
  virtual HRESULT LockIndexBuffer(DWORD flags, void** data) = 0;
  virtual HRESULT UnlockIndexBuffer() = 0;
  virtual HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) = 0;
  virtual HRESULT UnlockAttributeBuffer() = 0;
  virtual HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) = 0;
  // Three neighbouring faces per face (0xFFFFFFFF for none); positions closer
  // than epsilon count as the same point.
  virtual HRESULT GenerateAdjacency(float epsilon, DWORD* adjacency) = 0;
  // Reorders faces (by attribute, then for the vertex cache) and vertices (in
  // first use order, dropping unused ones); builds the attribute table.
  virtual HRESULT OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                                  void** vertexRemap) = 0;
};

HRESULT D3DXCreateMesh(DWORD numFaces, DWORD numVertices, DWORD options, const D3DVERTEXELEMENT9* declaration,
                       IDirect3DDevice9* device, ID3DXMesh** mesh);
