#pragma once

#include "engine/core/array.h"
#include "engine/core/types.h"
#include "engine/math/box.h"
#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vec.h"

struct ID3DXMesh;

namespace OE {

struct Ball;
struct File;
struct IndexGroups;
struct Mesh;
struct MeshLod;
struct MeshRender;
struct PhysPart;

// Components of mesh geometry: one bit per optional array.
enum : UInt {
  MESH_VTX_POSITION = 0x00000001,
  MESH_VTX_NORMAL = 0x00000002,
  MESH_VTX_TANGENT = 0x00000004,
  MESH_VTX_BINORMAL = 0x00000008,
  MESH_VTX_UV0 = 0x00000010,
  MESH_VTX_UV1 = 0x00000020,
  MESH_VTX_BONE_INDEXES = 0x00000040,
  MESH_VTX_BONE_WEIGHT = 0x00000080,
  MESH_VTX_POINT_SIZE = 0x00000100,
  MESH_VTX_FIRST_DUP = 0x00000200,
  MESH_EDGE_INDEXES = 0x00000400,
  MESH_EDGE_FACES = 0x00000800,
  MESH_EDGE_NORMAL = 0x00001000,
  MESH_EDGE_FLAGS = 0x00002000,
  MESH_EDGE_IDS = 0x00004000,
  MESH_TRI_INDEXES = 0x00008000,
  MESH_TRI_ADJ_FACES = 0x00010000,
  MESH_TRI_ADJ_EDGES = 0x00020000,
  MESH_TRI_NORMAL = 0x00040000,
  MESH_TRI_FLAGS = 0x00080000,
  MESH_TRI_IDS = 0x00100000,
  MESH_QUAD_INDEXES = 0x00200000,
  MESH_QUAD_ADJ_FACES = 0x00400000,
  MESH_QUAD_ADJ_EDGES = 0x00800000,
  MESH_QUAD_NORMAL = 0x01000000,
  MESH_QUAD_FLAGS = 0x02000000,
  MESH_QUAD_IDS = 0x04000000,
  MESH_VTX_MAT_WEIGHTS = 0x08000000,
  MESH_VTX_ALT_POSITION = 0x10000000,
  MESH_VTX_COLOR = 0x20000000,
  MESH_VTX_FLAGS = 0x40000000,
  MESH_VTX_UV2 = 0x80000000,

  MESH_VTX_ALL = 0xF80003FF,
  MESH_EDGE_ALL = 0x00007C00,
  MESH_TRI_ALL = 0x001F8000,
  MESH_QUAD_ALL = 0x07E00000,
  MESH_BASIC = 0x00208401,
  MESH_ADJACENCY = 0x00C30800,               // what depends on the face topology
  MESH_ADJACENCY_DUP = 0x00C30A00,           // the same and the first-duplicate indexes
  MESH_ALL = 0xFFFFFFFF,
};

// Face references of adjacency data: a triangle index, or a quad index with this bit.
constexpr UInt MESH_QUAD_BIT = 0x80000000;

// One vertex with every vertex component.
struct MeshVertex {
  Vec pos, nrm, tan, bin, pos2;
  Vec2 tex0, tex1, tex2;
  Color color;
  ByteVec4 material;  // weights of the four material slots
  ByteVec4 bone;      // bone indexes
  float blend;        // weight of the bone in byte 0
  float size;         // point size

  // this = a + (b - a) * f; directions renormalised, bytes rounded, bone bytes the larger.
  MeshVertex& lerp(const MeshVertex& a, const MeshVertex& b, float f);
  // Points by m, directions by m3 (not renormalised).
  MeshVertex& transform(const Matrix& m, const Matrix3& m3);
};

// One bone influence of an imported vertex.
struct BoneInfluence {
  Byte bone;
  float weight;
};

// The two strongest influences as bone bytes and the weight of the first; sorts the list
// by weight, largest first.
void ReduceBoneWeights(BoneInfluence* influences, Int count, ByteVec4& bones, float& weight);

// Editable geometry of a mesh part: counts of vertices, edges, triangles and quads, and for
// each kind optional parallel arrays selected by the component bits. Moved by raw bytes.
struct MeshBase {
  Int vtxs = 0;
  Vec* vtxPos = nullptr;
  Vec* vtxNrm = nullptr;
  Vec* vtxTan = nullptr;
  Vec* vtxBin = nullptr;
  Vec* vtxPos2 = nullptr;
  Vec2* vtxTex0 = nullptr;
  Vec2* vtxTex1 = nullptr;
  Vec2* vtxTex2 = nullptr;
  Color* vtxColor = nullptr;
  ByteVec4* vtxMaterial = nullptr;
  ByteVec4* vtxBone = nullptr;
  float* vtxBlend = nullptr;
  float* vtxSize = nullptr;
  Byte* vtxFlag = nullptr;
  Int* vtxDup = nullptr;

  Int edges = 0;
  VecI2* edgeInd = nullptr;
  VecI2* edgeAdjFace = nullptr;
  Vec* edgeNrm = nullptr;
  Byte* edgeFlag = nullptr;
  VecI2* edgeId = nullptr;

  Int tris = 0;
  VecI* triInd = nullptr;
  VecI* triAdjFace = nullptr;
  VecI* triAdjEdge = nullptr;
  Vec* triNrm = nullptr;
  Byte* triFlag = nullptr;
  VecI2* triId = nullptr;

  Int quads = 0;
  VecI4* quadInd = nullptr;
  VecI4* quadAdjFace = nullptr;
  VecI4* quadAdjEdge = nullptr;
  Vec* quadNrm = nullptr;
  Byte* quadFlag = nullptr;
  VecI2* quadId = nullptr;

  MeshBase() = default;
  MeshBase(Int vtxs, Int edges, Int tris, Int quads, UInt flag = 0);
  MeshBase(const MeshBase& src);
  MeshBase& operator=(const MeshBase& src);
  ~MeshBase() { del(); }

  // Components.
  MeshBase& create(Int vtxs, Int edges, Int tris, Int quads, UInt flag = 0);
  UInt flag() const;
  MeshBase& include(UInt flag);
  MeshBase& exclude(UInt flag);
  MeshBase& retainOnly(UInt flag);
  MeshBase& del();
  MeshBase& swap(MeshBase& other);  // exchanges the whole records

  // The geometry stored in render data: vertices (packed directions unpacked, bones of split
  // parts made global again) and triangles (mesh_render.cpp).
  MeshBase& create(const MeshRender& src);

  // Copies and joins.
  MeshBase& create(const MeshBase& src, UInt flag = MESH_ALL);
  MeshBase& create(const MeshBase* srcs, Int n, UInt flag = MESH_ALL, Bool setIds = false);
  MeshBase& create(const MeshBase* const* srcs, Int n, UInt flag = MESH_ALL, Bool setIds = false);
  // The arrays both hold, element by element; with a selection (a byte per source element)
  // only the selected elements, packed to the front.
  static void copyVtxs(MeshBase& dest, const MeshBase& src, const Byte* select = nullptr);
  static void copyEdges(MeshBase& dest, const MeshBase& src, const Byte* select = nullptr);
  static void copyTris(MeshBase& dest, const MeshBase& src, const Byte* select = nullptr);
  static void copyQuads(MeshBase& dest, const MeshBase& src, const Byte* select = nullptr);
  // The selected faces and edges with the vertices they use; dest may be this.
  const MeshBase& copySelected(MeshBase& dest, const Byte* edgeSelect, const Byte* triSelect,
                               const Byte* quadSelect, UInt flag = MESH_ALL) const;
  // The faces and edges of a part id, with scratch selections of edges, tris and quads
  // elements; edge flag bits 1 and 0 tell which side belongs to the part.
  const MeshBase& extractPartIdTo(Byte* edgeSelect, Byte* triSelect, Byte* quadSelect, Int id,
                                  MeshBase& dest, UInt flag = MESH_ALL) const;
  const MeshBase& extractPartId(MeshBase& dest, Int id, UInt flag = MESH_ALL) const;

  // Single vertices: past the count, getVtx gives zeros and setVtx does nothing.
  MeshVertex getVtx(Int i) const;
  MeshBase& setVtx(const MeshVertex& v, Int i);

  // Bounds and part ids.
  Bool getBox(Box& box) const;
  Bool getRect(Rect& rect) const;
  Int maxId() const;
  Bool hasId(Int id) const;

  // Normals, tangents, duplicates, vertex lists and adjacency.
  MeshBase& setFaceNormals();
  MeshBase& setNormals();
  MeshBase& setTangents();
  MeshBase& setBinormals();
  MeshBase& findVtxDups(UInt flag, float eps);
  MeshBase& findVtxDups2D(UInt flag, float eps);
  void setVtxFaces(IndexGroups& out) const;
  void setVtxNeighbors(IndexGroups& out, Bool sort) const;
  void setVtxEdges(IndexGroups& out, Bool sort) const;
  MeshBase& setAdjacencies();

  // Transforms.
  void scale(const Vec& s);
  void scaleMove(const Vec& scale, const Vec& move);
  MeshBase& transform(const Matrix& m);
  MeshBase& mirrorX();
  MeshBase& changeAxes();
  MeshBase& reverse();
  MeshBase& animate(const Matrix* matrices, Int count);

  // Welding and small operations.
  MeshBase& weldVtx(UInt flag, float eps, Bool removeDegenerate);
  MeshBase& weldVtx(UInt flag, float eps, Bool removeDegenerate, Bool planar);
  MeshBase& removeDegenerateFaces();
  MeshBase& texMap(float scale, Int channel);
  MeshBase& texScale(const Vec2& scale, Int channel);
  MeshBase& boneRemap(const _Memc<>& remap);

  // Faces: joining triangles into quads and splitting quads.
  MeshBase& trisToQuads(float cos);
  MeshBase& quadsToTris(float cos);

  // Simplification.
  MeshBase& simplify(float normalCos, float posDistance, float normalDistance, MeshBase* dest);
  MeshBase& simplifyEdges(float cos, float vtxNormalCos, Bool bordersOnly);
  MeshBase& keepTris(const Bool* keep);
  MeshBase& keepQuads(const Bool* keep);
  MeshBase& removeUnusedVtx(Bool keepEdgeVertices);

  // Shapes.
  MeshBase& createGrid(Int x, Int y, UInt flag = 0);
  MeshBase& createBox(const Box& box);
  MeshBase& createBall(const Ball& ball, UInt flag = 0, Int around = -1, Int rings = -1);
  MeshBase& createBoxBall(const Ball& ball, UInt flag = 0, Int resolution = -1);
  MeshBase& createHalfBall(const Ball& ball, UInt flag = 0, Int resolution = -1);

  // The convex hull of the points, limited to maxVertices (0 or less: no limit).
  MeshBase& createConvex(const Vec* points, Int count, Int maxVertices = 0);

  // The representative of a vertex: its first duplicate when known.
  Int rep(Int i) const { return vtxDup ? vtxDup[i] : i; }

  // Geometry records of mesh files: saveData writes the record, save the "MSHB" tag and the
  // record; load reads a record (false, and an empty base, for an unknown version or a
  // damaged record).
  Bool saveData(File& f) const;
  Bool save(File& f) const;
  Bool load(File& f);

  // Conversions: the vertices and triangles of a D3DX mesh (an empty pointer gives an empty
  // base); false when its buffers cannot be read.
  Bool createFromD3DX(ID3DXMesh* mesh, Bool makeBinormals);
  // The join of the bases of all parts of the LOD, in part order (ids: the part index).
  MeshBase& create(const MeshLod& lod, UInt flag = MESH_ALL, Bool setIds = false);
  // The welded positions and faces of the parts that take part in a physical body.
  MeshBase& createPhys(const MeshLod& lod);
  // Outlines and rivers (mesh_outline.cpp): the regions bounded by flagged edges filled with
  // triangles by ear clipping; a graph of river points replaced by its surface or outline.
  MeshBase& createFromOutline(Bool ids);
  MeshBase& createRiver(Bool outline, Bool textured);
  // A copy of the part's source; else the runtime's convex or triangle mesh; else empty.
  MeshBase& create(const PhysPart& part);
  // Spreads the faces over the parts of the LOD by part id (one part per id up to the
  // largest); the LOD keeps its distance.
  MeshBase& splitToLod(MeshLod& lod, UInt flag = MESH_ALL);
  // The mesh deleted, then its LOD 0 split from this base by part id, and its box.
  MeshBase& copyToMesh(Mesh& mesh, UInt flag = MESH_ALL);
};

// Component bookkeeping shared by the mesh operations.
namespace MeshComponents {
// Group of a component bit (0 vertices, 1 edges, 2 triangles, 3 quads) and element size.
Int Group(Int bit);
Int ElementSize(Int bit);
// The array of component bit i of the base (null when absent).
void* Array(const MeshBase& m, Int bit);
// Exchanges the triangle and quad sets (counts and arrays) of two bases.
void SwapFaces(MeshBase& a, MeshBase& b);
}  // namespace MeshComponents

}  // namespace OE
