#pragma once

#include "engine/app/gpu_buffer.h"
#include "engine/core/array.h"
#include "engine/core/cache.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/graphics/material.h"
#include "engine/math/vec.h"
#include "engine/mesh/mesh_base.h"
#include "engine/mesh/mesh_render.h"
#include "engine/mesh/phys_body.h"

namespace OE {

struct File;
struct ForwardTechSet;
struct ShaderTech;
struct Skeleton;

constexpr Int AREA_RENDER_MODES = 11;
constexpr UInt AREA_RES_FLAGS = 19;  // positions, normals, first texture coordinates
constexpr Int SFBD_RECORD_SIZE = 36;

// A render part of a batched area resource.
struct SfbdPart {
  Mems<Byte> records;  // SFBD_RECORD_SIZE bytes each, as read
  UInt value = 0;
  VtxBuf vb;
  IndBuf ib;
  MaterialPtr material;
  ShaderTech* tech[AREA_RENDER_MODES] = {};
  ForwardTechSet* forward = nullptr;

  void setShader(Int lod);
};

struct SfbdGroup {
  UInt value = 0;
  _Memc<SfbdPart> parts;
};

// Static geometry of world areas in "SFBD" files: shared positions and faces, and render
// groups of buffers with one material each.
struct SfbdRes {
  UInt vtxCount = 0, faceCount = 0;
  Vec* positions = nullptr;
  UInt (*faces)[4] = nullptr;
  _Memc<PhysSdkMesh> sdkShapes;
  _Memc<SfbdGroup> groups;

  SfbdRes() = default;
  ~SfbdRes() { del(); }
  SfbdRes(const SfbdRes&) = delete;
  SfbdRes& operator=(const SfbdRes&) = delete;

  SfbdRes& del();
  void setShader();
  Bool load(File& f, const Char* folder);
  Bool load(Str name);
};

struct AreaBone {
  Byte parent;      // 255 none
  UInt nameOffset;  // into the names block
};

// One mesh piece of a world area in "CLMS" files, optionally bound to a skeleton.
struct AreaMeshRes {
  MeshBase base;
  MeshRender render;
  _Memc<PhysSdkMesh> sdkShapes;
  MaterialPtr material;
  ShaderTech* tech[AREA_RENDER_MODES] = {};
  ShaderTech* tech19[AREA_RENDER_MODES] = {};
  ForwardTechSet* forward = nullptr;
  ForwardTechSet* forward19 = nullptr;
  Skeleton* skeleton = nullptr;
  Mems<AreaBone> bones;
  Mems<Char8> names;  // zero-terminated names

  AreaMeshRes() = default;
  ~AreaMeshRes() { del(); }
  AreaMeshRes(const AreaMeshRes&) = delete;
  AreaMeshRes& operator=(const AreaMeshRes&) = delete;

  AreaMeshRes& del();
  void setShader();
  // Binds to the skeleton by bone names, remapping the bones when they differ.
  void setSkeleton(Skeleton* skeleton);
  const Char8* boneName(Int i) const;
  Bool load(File& f, const Char* folder);  // after the signature
  Bool load(Str name);
};

extern Cache<SfbdRes> SfbdResCache;
extern Cache<AreaMeshRes> AreaMeshResCache;

}  // namespace OE
