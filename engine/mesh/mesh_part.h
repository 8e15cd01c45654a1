#pragma once

// One drawable piece of a mesh: its editable geometry, its render data, a name, flags, a draw
// parameter, up to four materials and the techniques chosen for it per render mode.

#include "engine/core/array.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh_tech.h"
#include "engine/mesh/mesh_base.h"
#include "engine/mesh/mesh_render.h"

namespace OE {

// Flags of a mesh part.
enum : Byte {
  MESH_PART_NO_PHYS = 1,  // left out of the physical body built from the level of detail
  MESH_PART_HIDDEN = 4,   // not drawn
};

struct MeshPart {
  MeshBase base;
  MeshRender render;
  char name[32] = {};
  Byte flags = 0;
  float drawParam = 0;  // the heightmap value, 0 for ordinary parts
  MaterialPtr materials[4];
  ShaderTech* tech[MESH_MODES] = {};
  MultiMaterialData* multiMaterial = nullptr;
  ForwardTechSet* forwardSet = nullptr;
  BlendLightTechSet* blendLightSet = nullptr;

  MeshPart() = default;
  ~MeshPart() { del(); }
  MeshPart(const MeshPart&) = delete;
  MeshPart& operator=(const MeshPart&) = delete;

  void del();
  // Name, flags, draw parameter, multi-material entry, sets and materials to dest; dest's
  // techniques cleared.
  void copyParams(MeshPart& dest) const;
  // A copy with the components of flag; the render data is copied when the flag keeps all
  // its components, else rebuilt.
  MeshPart& create(const MeshPart& src, UInt flag = MESH_ALL);
  // Render data from the base (every component, packed), then the techniques for lod 0.
  MeshPart& setRender(Bool optimize);
  // The techniques for every render mode and the two sets.
  MeshPart& setShader(Int lod);
  MeshPart& setMaterial(const MaterialPtr& material, Int lod);
  MeshPart& setMultiMaterial();
  MeshPart& reorderMaterials(const Byte order[4]);
  // Tangents (and binormals when they differ from the computed ones) where slot 0's
  // material needs them; the render data is not rebuilt.
  MeshPart& setAutoTanBin();
  MeshPart& exclude(UInt flag);
  MeshPart& retainOnly(UInt flag);
  MeshPart& boneRemap(const _Memc<>& remap);
  MeshPart& scale(const Vec& scale);
  MeshPart& texScale(const Vec2& scale, Byte uv);
  Bool getBox(Box& box);
  void divideDrawParameter(float factor);
  void afterLoad() { render.afterLoad(); }

  // Part records of mesh files; material names relative to path. The readers clear the part
  // first and fail on an unknown version or a damaged record.
  Bool saveData(File& f, const Char* path) const;
  Bool loadData(File& f, const Char* path);
  Bool loadOld(File& f, const Char* path);
  Bool loadOldest(File& f);
};

}  // namespace OE
