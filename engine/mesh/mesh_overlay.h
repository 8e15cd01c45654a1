#pragma once

// Decals cut out of a mesh: the part of the mesh's surface inside an oriented box, one piece
// of geometry per level of detail, drawn with its own material through the "Overlay" shader.

#include "engine/core/array.h"
#include "engine/graphics/material.h"
#include "engine/math/box.h"
#include "engine/math/matrix.h"
#include "engine/mesh/mesh_render.h"

namespace OE {

struct File;
struct Mesh;
struct ShaderTech;

// The geometry of one level of detail, used from that LOD factor on.
struct MeshOverlayPart {
  float dist = 0;
  MeshRender render;
};

struct MeshOverlay {
  Vec center{0, 0, 0};
  Box box{Vec(0, 0, 0), Vec(0, 0, 0)};  // of LOD 0, in the space the mesh matrix places the mesh in
  Matrix matrix;                         // the volume: the cube (-1..1) placed by this matrix
  Mems<MeshOverlayPart> parts;           // one per level of detail
  MaterialPtr material;
  ShaderTech* technique = nullptr;

  MeshOverlay();
  ~MeshOverlay() { del(); }
  MeshOverlay(const MeshOverlay&) = delete;
  MeshOverlay& operator=(const MeshOverlay&) = delete;

  // No parts, no material, no technique, zero centre and box, the identity matrix.
  void del();
  // Keeps the first parts; removed parts are destroyed, added ones empty.
  void setParts(Int n);

  // The overlay of the mesh (placed by meshMatrix, or as it is when null) for the volume
  // matrix; parts whose first material is blended, alpha-tested or fur get none. True when
  // the overlay has geometry; false leaves it empty.
  Bool create(const Mesh& mesh, const MaterialPtr& material, const Matrix& matrix, const Matrix* meshMatrix);
  // "Overlay" technique "T0" + 0, or 1 with the material's second base texture; null
  // without parts, material or first base texture.
  void setTechnique();

  // The overlay record; false when a write failed.
  Bool save(File& f) const;
  // Reads a record written by save (material by its cache name); false, and an empty
  // overlay, for an unknown version or a damaged record.
  Bool load(File& f);
};

}  // namespace OE
