#pragma once

// The GPU form of a mesh part: a vertex and an index buffer built from its geometry, the
// vertex components they hold (packed normals and tangents in four bytes each), and, for
// skinned parts whose bones do not fit one array of bone matrices, the split parts with
// their own bone tables.

#include "engine/app/gpu_buffer.h"
#include "engine/math/box.h"
#include "engine/mesh/mesh_base.h"

struct ID3DXMesh;

namespace OE {

struct File;

// Storage flags of render data.
enum : UInt {
  RENDER_PACKED = 1,       // normals and tangents in four bytes each
  RENDER_SIGNED = 2,       // packed directions stored signed (older data, converted at load)
  RENDER_LOCAL_BONES = 4,  // vertex bone indexes are local to their split part
};

// The vertex components render data can hold (no first-duplicate index, no vertex flags).
constexpr UInt MESH_RENDER_COMPONENTS = 0xB80001FF;
// Bone matrices one draw can use: bone indexes from this on split the render data.
constexpr Int MESH_BONE_MATRICES = 60;
constexpr UInt MESH_RENDER_VERSION = 4;

// One split part: its vertices and triangles follow those of the parts before it.
struct RenderSplit {
  Byte bones[256];  // the bone-matrix index that local bone index i stands for
  Int vtxs;
  Int tris;
  Int boneCount;
};

// Gathers the faces of one split part while splitting.
struct SplitPart {
  Int taken;        // bones taken
  Int tempCount;    // bones in the temporary list
  Byte temp[16];
  Byte takenFlag[256];

  SplitPart();
  // Gathers the bones (bytes 0 and 1 of n vertex bone words) that are not taken yet into the
  // temporary list; true when the part can take them (at most 60 bones). More than 16 new
  // bones end the program.
  Bool addTemp(const ByteVec4* bones, Int n);
  // Takes the bones of the words.
  Bool add(const ByteVec4* bones, Int n);
};

struct MeshRender {
  UInt storage = 0;
  Int tris = 0;
  Int splits = 0;
  UInt flags = 0;  // the vertex components in the vertex buffer
  VtxBuf vb;
  IndBuf ib;
  RenderSplit* split = nullptr;  // owned
  IDirect3DVertexDeclaration9* decl = nullptr;  // of the declaration cache

  MeshRender() = default;
  ~MeshRender() { del(); }
  MeshRender(const MeshRender&) = delete;
  MeshRender& operator=(const MeshRender&) = delete;

  Bool packed() const { return storage & RENDER_PACKED; }
  Int vtxs() const { return vb.vtxCount; }
  Int stride() const { return vb.vtxSize; }

  void del();
  // Empty buffers for the counts and the layout of the components.
  Bool create(Int vtxs, Int tris, UInt flags, Bool packed);
  // From geometry without splitting: the components of flag that the base has; quads as two
  // triangles. False when a buffer cannot be made or written.
  Bool createDirect(const MeshBase& base, UInt flag, Bool optimize, Bool packed);
  // The same, split into parts of at most 60 bones when some bone index reaches 60.
  Bool create(const MeshBase& base, UInt flag, Bool optimize, Bool packed);
  // A copy (true at once for this object).
  Bool create(const MeshRender& src);

  // Byte offset of a component in the vertex, -1 when it is not stored.
  Int vtxOfs(UInt component) const;

  // Reorders vertices and triangles for the vertex cache (split parts keep their ranges).
  Bool optimize();
  // A D3DX mesh of the data (32-bit indexes, split part i as attribute i); null on failure.
  ID3DXMesh* toD3DXMesh();
  // Older stored data: signed packed directions and global bone indexes of split parts.
  void convertOldStorage();

  // Binds the buffers (stream 0) and the declaration.
  void set();
  // Draws the triangles with the technique begun, split part by split part.
  void draw();

  Bool getBox(Box& box);
  void texScale(const Vec2& scale, Byte uv);
  void scaleMove(const Vec& scale, const Vec& move);
  void allocSplitParts(Int count);
  Bool saveData(File& f);
  // "MSHR" and the record.
  Bool save(File& f);
  // A render record of any stored version; false (and empty render data) on an unknown
  // version or a damaged record.
  Bool load(File& f);
  void afterLoad() {}
};

}  // namespace OE
