#pragma once

// An area's terrain: a square grid of samples (the world's heightmap resolution) with a height,
// an optional colour, up to three material indexes with their weights per sample, the material
// list the indexes refer to, the material combinations of the terrain mesh and the mesh itself.
// Neighbouring areas share their border samples. The "Heightmap" chunk of an area file holds
// its body.

#include "engine/core/array.h"
#include "engine/graphics/image.h"
#include "engine/graphics/material.h"
#include "engine/mesh/mesh.h"

namespace OE {

struct File;

namespace Edit {

struct Area;

// One material set of the terrain mesh: the part of each LOD at the same index draws it.
struct MaterialCombination {
  Byte key[4] = {0, 0, 0, 0};  // material indexes ascending, unused bytes 0
  Byte used = 0;
  Int vtxs = 0, tris = 0, quads = 0;
  // Byte offsets in the part's vertex of position, normal, two further components, colour and
  // material blend weights (-1 when absent).
  Int posOfs = -1, nrmOfs = -1, ofs2 = -1, ofs3 = -1, colourOfs = -1, weightOfs = -1;
  Byte* vtxData = nullptr;  // while the build has the buffers locked
  void* indData = nullptr;
};

// Per sample of the build's work buffer: position, normal and the (combination, vertex)
// pairs of the vertices the sample gave, 65535 ending the table.
struct TerrainSample {
  static constexpr Int PAIRS = 24;
  Vec pos;
  Vec nrm;
  UShort pairs[PAIRS][2];
};
static_assert(sizeof(TerrainSample) == 120, "the work buffer holds 120 bytes per sample");

inline constexpr Int HEIGHTMAP_MAX_RES = 129;
inline constexpr Int HEIGHTMAP_MAX_MATERIALS = 256;
// Bytes of a build's work buffer: 129 x 129 samples.
inline constexpr Int TERRAIN_WORK_SIZE = HEIGHTMAP_MAX_RES * HEIGHTMAP_MAX_RES * Int(sizeof(TerrainSample));

struct Heightmap {
  Image heights;  // F32, software: heights in units of the area size
  Image colours;  // R8G8B8 colour map, or no image
  Image indexes;  // B8G8R8A8, software: three material indexes, fourth byte 0
  Image weights;  // F32_3, software: the indexes' weights
  Memb<MaterialPtr> materials{32};  // index 0 is the null material
  Memb<MaterialCombination> combinations{32};
  Mesh mesh;

  Heightmap() = default;
  ~Heightmap();
  Heightmap(const Heightmap&) = delete;
  Heightmap& operator=(const Heightmap&) = delete;

  Int res() const { return heights.w; }

  // A new flat or neighbour-matched terrain for the area, painted with one material.
  void create(Area& area, const MaterialPtr& material, Bool matchNeighbours);
  // The chunk body. load fails on another version, a damaged image or material list; it
  // resizes the images to the world's resolution.
  Bool load(File& f);
  Bool save(File& f);
  void resize(Int resolution);

  // The index of a material, added when absent; -1 when absent and the list is full.
  Int materialIndex(const MaterialPtr& material);
  // The material at an index (null outside the list).
  MaterialPtr material(Int index) const;
  // Drops an index no combination uses, renumbering keys and samples.
  void removeMaterial(Int index);

  // ---- the terrain mesh
  // Builds the whole mesh; work holds TERRAIN_WORK_SIZE bytes.
  void build(Area& area, void* work, Bool ambientOcclusion, Bool compactAfter);
  // Normals of the existing mesh's vertices from the current heights.
  void updateHeights(Area& area);
  // The mesh box's height range from every 4th sample of every 4th row.
  void updateBox();
  // Drops the combinations (and their parts) no LOD used and the materials no combination uses.
  void compact();
  // The terrain for the brush overlay, placed at the area.
  void drawOverlay(const Area& area);

  // ---- samples
  float height(Int x, Int y) const { return reinterpret_cast<const float*>(heights.data + heights.pitch * UInt(y))[x]; }
  float& height(Int x, Int y) { return reinterpret_cast<float*>(heights.data + heights.pitch * UInt(y))[x]; }
  Byte* index(Int x, Int y) const { return indexes.data + indexes.pitch * UInt(y) + UInt(x) * 4; }
  float* weight(Int x, Int y) const { return reinterpret_cast<float*>(weights.data + weights.pitch * UInt(y)) + x * 3; }
  // Whether the images have the layout the samples are read with.
  Bool valid() const;
};

// The neighbour's heightmap in one of the eight slots (null when absent or not of resolution res).
Heightmap* NeighbourHeightmap(const Area& area, Int slot, Int res);

}  // namespace Edit
}  // namespace OE
