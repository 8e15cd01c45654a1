#pragma once

// The drawable model: level of detail 0 held in the mesh itself, further levels of detail,
// a bounding box and centre, an optional skeleton with the bone map that names the bones its
// vertices refer to; and groups of meshes with a common box.

#include "engine/core/array.h"
#include "engine/core/cache.h"
#include "engine/math/box.h"
#include "engine/math/matrix.h"
#include "engine/mesh/mesh_part.h"

namespace OE {

struct AnimatedSkeleton;
struct Mesh;
struct MeshGroup;
struct Skeleton;

// One level of detail: used from this LOD factor on (a squared distance), and its parts.
// The part array is resized by moving the surviving parts as raw bytes.
struct MeshLod {
  float dist = 0;
  Mems<MeshPart> parts;

  MeshLod() = default;
  ~MeshLod() { del(); }
  MeshLod(const MeshLod&) = delete;
  MeshLod& operator=(const MeshLod&) = delete;

  // Every part destroyed, distance 0.
  MeshLod& del();
  // del, then n empty parts.
  MeshLod& create(Int n);
  // Keeps the first parts, destroys removed ones and adds empty ones.
  void setParts(Int n);
  // Appends one empty part and returns it.
  MeshPart& addPart();
  // Exchanges the whole records.
  void swap(MeshLod& other);

  // Sums over the parts' bases (trisTotal counts quads twice, faces counts them once).
  Int vtxs() const;
  Int tris() const;
  Int quads() const;
  Int faces() const { return tris() + quads(); }
  Int trisTotal() const { return tris() + 2 * quads(); }

  // Per-part loops, each from the last part to the first.
  MeshLod& delBase();
  MeshLod& exclude(UInt flag);
  MeshLod& retainOnly(UInt flag);
  MeshLod& setNormals();
  MeshLod& setAutoTanBin();
  MeshLod& setRender(Bool optimize);
  MeshLod& setShader(Int lod);
  MeshLod& setMaterial(const MaterialPtr& material, Int lod);
  MeshLod& texScale(const Vec2& scale, Byte uv);
  MeshLod& scale(const Vec& scale);
  MeshLod& transform(const Matrix& matrix);
  MeshLod& mirrorX();
  MeshLod& zUpToYUp();
  MeshLod& boneRemap(const _Memc<>& remap);
  MeshLod& afterLoad();

  // The simplified copy of every part's base into dest (another LOD), or in place when
  // dest is null or this; the simplified parts have no render data.
  MeshLod& simplify(float normalCos, float posDistance, float normalDistance, MeshLod* dest = nullptr);
  // Joins parts: all into one (neither option), or the parts that share materials and/or
  // names; the new parts have no render data.
  MeshLod& joinParts(Bool byMaterial, Bool byName);
  // Orders the material slots of multi-material parts by file name and brings parts that
  // share materials next to each other.
  MeshLod& orderByMaterials();

  // LOD records of mesh files (loadOld: the old form without version).
  Bool saveData(File& f, const Char* path) const;
  Bool loadData(File& f, const Char* path);
  Bool loadOld(File& f, const Char* path);
};

// One entry of a mesh's bone map; the bone's name lies in the names block after the entries.
struct MeshBoneEntry {
  Byte parent;      // as taken from the skeleton, BONE_NONE for none
  UInt nameOffset;  // counted from the end of the entry array
};
static_assert(sizeof(MeshBoneEntry) == 8);

struct Mesh : MeshLod {
  Box box{Vec(0, 0, 0), Vec(0, 0, 0)};
  Vec center{0, 0, 0};
  Skeleton* skeleton = nullptr;  // of the skeleton cache, not owned
  Mems<MeshLod> lods;            // the further LODs 1..n, in increasing distance
  Byte* boneMap = nullptr;       // entries, then the names (one allocation)
  Int boneMapCount = 0;

  Mesh() = default;
  ~Mesh() { del(); }
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  // Every LOD destroyed, bone map freed, box and centre zero, no skeleton.
  Mesh& del();
  // del, then LOD 0 with n empty parts.
  Mesh& create(Int parts);
  // A copy with the components of flag (retainOnly for this mesh).
  Mesh& create(const Mesh& src, UInt flag = MESH_ALL);
  // The join of the LOD 0 parts of the meshes; box, centre, skeleton and bone map of the first.
  Mesh& create(const Mesh* meshes, Int n, UInt flag = MESH_ALL);
  Mesh& create(const MeshGroup& group, UInt flag = MESH_ALL);
  // Box, centre, skeleton and a duplicate of the bone map to dest.
  void copyParams(Mesh& dest) const;
  // Exchanges the whole records.
  void swap(Mesh& other);

  // Levels of detail: LOD 0 is the mesh itself.
  Int lodCount() const { return lods.count + 1; }
  MeshLod& lod(Int i) { return i == 0 ? static_cast<MeshLod&>(*this) : lods[i - 1]; }
  const MeshLod& lod(Int i) const { return i == 0 ? static_cast<const MeshLod&>(*this) : lods[i - 1]; }
  Mesh& setLods(Int n);
  MeshLod& addLod();
  Mesh& removeLod(Int i);
  // The LOD to draw with that object matrix.
  MeshLod& getLod(const Matrix& matrix);
  // Mean of the vertex and triangle ratios of LOD a to LOD b; 0 for a missing LOD.
  float lodRatio(Int a, Int b) const;

  // The box of LOD 0's parts and its centre; false (and zeros) when no part has positions.
  Bool setBox();

  // Bone map.
  const Char8* boneName(Int i) const;
  // Links the skeleton; vertex bone indexes follow its bones by name.
  Mesh& setSkeleton(Skeleton* skeleton);
  Bool renameBone(const Char8* from, const Char8* to);
  // A new bone map block of the names and parents (count entries).
  void setBoneMap(const Char8* const* names, const Byte* parents, Int count);

  // Per-LOD loops, from the last LOD to LOD 0.
  Mesh& delBase();
  Mesh& exclude(UInt flag);
  Mesh& retainOnly(UInt flag);
  Mesh& setNormals();
  Mesh& setAutoTanBin();
  Mesh& setRender(Bool optimize = true);
  Mesh& setShader();
  Mesh& setMaterial(const MaterialPtr& material);
  Mesh& texScale(const Vec2& scale, Byte uv);
  Mesh& scale(const Vec& scale);
  Mesh& transform(const Matrix& matrix);
  Mesh& mirrorX();
  Mesh& zUpToYUp();
  Mesh& boneRemap(const _Memc<>& remap);
  Mesh& afterLoad();
  Mesh& simplify(float normalCos, float posDistance, float normalDistance);
  Mesh& joinParts(Bool byMaterial, Bool byName);
  Mesh& orderByMaterials();

  // Mesh files. save refuses a mesh with more than 255 further LODs; saving by name writes a
  // temporary file beside the target and renames it over the target. load takes "MESH",
  // "MSHB", "MSHR", "MSHL" and "MSHG" files; a failure leaves the mesh empty. Names inside
  // the file are relative to path (the file's folder when loading or saving by name).
  Bool saveData(File& f, const Char* path) const;
  Bool save(File& f, const Char* path) const;
  Bool save(Str name) const;
  Bool loadData(File& f, const Char* path);
  Bool load(File& f, const Char* path);
  Bool load(Str name);

  // Drawing in the scene renderer's passes (engine/render/mesh_draw.cpp): the parts of the
  // LOD for the matrix (for a skeleton, its root matrix) go into the instance lists, or are
  // drawn at once where their early-depth or shadow technique is the one begun. Velocities
  // are in world units per second.
  void draw(const Matrix& matrix, const Vec& vel, const Vec& angVel, Bool earlyZ);
  void draw(const AnimatedSkeleton& skeleton);
  void drawShadow(const Matrix& matrix);
  void drawShadow(const AnimatedSkeleton& skeleton);
  // Immediate blended drawing with the matrix as the static object matrix; the colour
  // multiplies the materials' colours.
  void drawBlend(const Matrix& matrix, const Vec4* colour);
};

// A list of meshes with a common box.
struct MeshGroup {
  Box box{Vec(0, 0, 0), Vec(0, 0, 0)};
  Mems<Mesh> meshes;

  MeshGroup() = default;
  ~MeshGroup() { del(); }
  MeshGroup(const MeshGroup&) = delete;
  MeshGroup& operator=(const MeshGroup&) = delete;

  MeshGroup& del();
  // Keeps the first meshes, destroys removed ones and adds empty ones.
  void setMeshes(Int n);
  Mesh& addMesh();
  void swap(MeshGroup& other);

  // Loops from the last mesh to the first.
  MeshGroup& delBase();
  MeshGroup& joinParts(Bool byMaterial, Bool byName);
  MeshGroup& setRender();
  MeshGroup& setShader();
  MeshGroup& orderByMaterials();
  // The union of the boxes of the meshes with geometry; false (and zeros) when none has.
  Bool setBox(Bool setMeshBoxes);

  // "MSHG" files (load also takes a "MESH" file as a group of one). loadAdd appends the
  // meshes of a file and leaves the group unchanged when it fails.
  Bool saveData(File& f, const Char* path) const;
  Bool save(File& f, const Char* path) const;
  Bool loadData(File& f, const Char* path);
  Bool load(File& f, const Char* path);
  Bool loadAdd(File& f, const Char* path);
};

// A counted reference into the mesh cache.
struct MeshPtr {
  Mesh* mesh = nullptr;

  constexpr MeshPtr() = default;
  MeshPtr(Mesh* m);
  MeshPtr(const MeshPtr& other) : MeshPtr(other.mesh) {}
  ~MeshPtr() { clear(); }

  MeshPtr& operator=(const MeshPtr& other) { return *this = other.mesh; }
  MeshPtr& operator=(Mesh* m);
  // The held reference released, then a counted reference to the named mesh (loaded when
  // needed; the cache's failure mode decides what a missing one does).
  MeshPtr& require(Str name, const Char* path = nullptr);
  MeshPtr& clear();

  Mesh* operator->() const { return mesh; }
  Mesh& operator*() const { return *mesh; }
  operator Mesh*() const { return mesh; }
};

// The global mesh cache, loading mesh files by name.
extern Cache<Mesh> MeshCache;
void ClearMeshCache();

}  // namespace OE
