// What the engine takes from D3DX 9: image information and loading from files and
// memory, surface copies with format conversion (DXT through libsquish), box-filtered
// mip maps, and meshes with vertex-cache optimisation (meshoptimizer).
//
// Files: PNG, JPEG, BMP, TGA, GIF, PSD and HDR through stb_image; binary PGM and PPM (8 and
// 16 bits) by our own reader; DDS by the layer's own reader (DXT1/3/5, uncompressed RGB,
// luminance, alpha, bump and float formats; 2D, cube and volume; mip chains). Files other
// than DDS load as A8R8G8B8, HDR files as A32B32G32R32F. Damaged or truncated files fail with
// D3DXERR_INVALIDDATA.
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

// ---- .X model files (x_file.cpp reads them, x_hierarchy.cpp builds frames, meshes, skins
// and animation sets from them) ----
//
// Text, binary and MSZIP-compressed files of versions 0302 and 0303 with 32- or 64-bit
// floats. Templates are read and passed over; data objects nest, and "{ name }" references
// name objects read earlier (a reference to an object that encloses it fails the file).
// Meshes are held in memory and need no device: faces are fanned into triangles, a position
// used with different normals becomes several vertices, and faces are grouped stably by
// material id into the attribute table. Matrices are row-vector 4x4 (v' = v * M).

struct D3DXMATRIX {
  FLOAT m[4][4];
};
struct D3DXVECTOR3 {
  FLOAT x, y, z;
};
struct D3DXQUATERNION {
  FLOAT x, y, z, w;
};
struct D3DCOLORVALUE {
  FLOAT r, g, b, a;
};
struct D3DMATERIAL9 {
  D3DCOLORVALUE Diffuse, Ambient, Specular, Emissive;
  FLOAT Power;
};
struct D3DXMATERIAL {
  D3DMATERIAL9 MatD3D;
  char* pTextureFilename;
};
struct D3DXKEY_VECTOR3 {
  FLOAT Time;  // ticks
  D3DXVECTOR3 Value;
};
struct D3DXKEY_QUATERNION {
  FLOAT Time;  // ticks
  D3DXQUATERNION Value;
};

enum D3DXMESHDATATYPE : DWORD { D3DXMESHTYPE_MESH = 1, D3DXMESHTYPE_PMESH = 2, D3DXMESHTYPE_PATCHMESH = 3 };
struct D3DXMESHDATA {
  D3DXMESHDATATYPE Type;
  ID3DXMesh* pMesh;
};
struct D3DXEFFECTINSTANCE;
struct ID3DXSkinInfo;
struct D3DXMESHCONTAINER;

struct D3DXFRAME {
  char* Name;
  D3DXMATRIX TransformationMatrix;  // relative to the parent frame
  D3DXMESHCONTAINER* pMeshContainer;
  D3DXFRAME* pFrameSibling;
  D3DXFRAME* pFrameFirstChild;
};
struct D3DXMESHCONTAINER {
  char* Name;
  D3DXMESHDATA MeshData;
  D3DXMATERIAL* pMaterials;
  D3DXEFFECTINSTANCE* pEffects;
  DWORD NumMaterials;
  DWORD* pAdjacency;
  ID3DXSkinInfo* pSkinInfo;
  D3DXMESHCONTAINER* pNextMeshContainer;  // the further meshes of the same frame
};

// The caller's allocation of frames and mesh containers: the loader hands every frame and
// mesh over through it, and D3DXFrameDestroy gives them back. The loader keeps nothing it
// passes in: names and materials are copied by the callee; a mesh or skin it wants to keep
// takes a reference.
struct ID3DXAllocateHierarchy {
  virtual HRESULT CreateFrame(const char* name, D3DXFRAME** newFrame) = 0;
  virtual HRESULT CreateMeshContainer(const char* name, const D3DXMESHDATA* meshData, const D3DXMATERIAL* materials,
                                      const D3DXEFFECTINSTANCE* effects, DWORD numMaterials,
                                      const DWORD* adjacency, ID3DXSkinInfo* skinInfo,
                                      D3DXMESHCONTAINER** newMeshContainer) = 0;
  virtual HRESULT DestroyFrame(D3DXFRAME* frame) = 0;
  virtual HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* meshContainer) = 0;

 protected:
  ~ID3DXAllocateHierarchy() = default;
};

struct ID3DXBuffer : IUnknown {
  virtual void* GetBufferPointer() = 0;
  virtual DWORD GetBufferSize() = 0;
};

// Bones of a skinned mesh: names, model-to-bone offset matrices and the vertices each moves.
struct ID3DXSkinInfo : IUnknown {
  virtual DWORD GetNumBones() = 0;
  virtual const char* GetBoneName(DWORD bone) = 0;
  virtual D3DXMATRIX* GetBoneOffsetMatrix(DWORD bone) = 0;
  virtual DWORD GetNumBoneInfluences(DWORD bone) = 0;
  virtual HRESULT GetBoneInfluence(DWORD bone, DWORD* vertices, FLOAT* weights) = 0;
  // A copy of the mesh (which must be the one the skin was loaded with) whose vertices add
  // BLENDWEIGHT (FLOAT3) and BLENDINDICES (UBYTE4): up to four influences, heaviest first,
  // weights summing to 1, indexes of the skin's bones. The bone-combination table has one
  // entry for the whole mesh (no palette split); a skin of more bones than the palette fails.
  virtual HRESULT ConvertToIndexedBlendedMesh(ID3DXMesh* mesh, DWORD options, DWORD paletteSize,
                                              const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                                              ID3DXBuffer** vertexRemap, DWORD* maxFaceInfl,
                                              DWORD* numBoneCombinations, ID3DXBuffer** boneCombinationTable,
                                              ID3DXMesh** newMesh) = 0;
};

enum D3DXPLAYBACK_TYPE : DWORD { D3DXPLAY_LOOP = 0, D3DXPLAY_ONCE = 1, D3DXPLAY_PINGPONG = 2 };

struct ID3DXAnimationSet : IUnknown {
  virtual const char* GetName() = 0;
  virtual double GetPeriod() = 0;  // seconds
  virtual UINT GetNumAnimations() = 0;
  virtual HRESULT GetAnimationNameByIndex(UINT index, const char** name) = 0;
};

// An animation set of keys: per animation (target frame) rotation, scale and translation
// keys in ticks. An .X set is looped unless an AnimationOptions of one of its animations
// marks it open (then it plays once); its period is its last key's time.
struct ID3DXKeyframedAnimationSet : ID3DXAnimationSet {
  virtual D3DXPLAYBACK_TYPE GetPlaybackType() = 0;
  virtual double GetSourceTicksPerSecond() = 0;
  virtual UINT GetNumRotationKeys(UINT animation) = 0;
  virtual HRESULT GetRotationKey(UINT animation, UINT key, D3DXKEY_QUATERNION* value) = 0;
  virtual UINT GetNumScaleKeys(UINT animation) = 0;
  virtual HRESULT GetScaleKey(UINT animation, UINT key, D3DXKEY_VECTOR3* value) = 0;
  virtual UINT GetNumTranslationKeys(UINT animation) = 0;
  virtual HRESULT GetTranslationKey(UINT animation, UINT key, D3DXKEY_VECTOR3* value) = 0;
};

// Plays the file's animation sets on the loaded frames. Track 0 starts with the first set.
// After AdvanceTime every frame an animation of the track's set targets holds that set's
// pose at the track position: scale and translation linear, rotation spherical, keys held
// before the first and after the last, composed scale, then rotation, then translation; a
// channel without keys keeps the frame's loaded value. Looped sets wrap past their period
// (the period itself gives the end pose). Other frames keep their matrices.
struct ID3DXAnimationController : IUnknown {
  virtual UINT GetNumAnimationSets() = 0;
  virtual HRESULT GetAnimationSet(UINT index, ID3DXAnimationSet** set) = 0;  // a counted reference
  virtual HRESULT SetTrackAnimationSet(UINT track, ID3DXAnimationSet* set) = 0;
  virtual HRESULT SetTrackPosition(UINT track, double position) = 0;
  virtual HRESULT AdvanceTime(double timeDelta, void* callbackHandler) = 0;
};

HRESULT D3DXLoadMeshHierarchyFromXW(LPCWSTR file, DWORD options, IDirect3DDevice9* device,
                                    ID3DXAllocateHierarchy* alloc, void* userDataLoader, D3DXFRAME** rootFrame,
                                    ID3DXAnimationController** animController);
// Every mesh of the file placed by its frames, joined into one mesh.
HRESULT D3DXLoadMeshFromXW(LPCWSTR file, DWORD options, IDirect3DDevice9* device, ID3DXBuffer** adjacency,
                           ID3DXBuffer** materials, ID3DXBuffer** effectInstances, DWORD* numMaterials,
                           ID3DXMesh** mesh);
D3DXFRAME* D3DXFrameFind(const D3DXFRAME* root, const char* name);
HRESULT D3DXFrameDestroy(D3DXFRAME* root, ID3DXAllocateHierarchy* alloc);
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
