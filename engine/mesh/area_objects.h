#pragma once

#include "engine/core/array.h"
#include "engine/core/types.h"
#include "engine/graphics/image.h"
#include "engine/graphics/material.h"
#include "engine/math/matrix.h"
#include "engine/math/vec.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/phys_body.h"
#include "platform/physx/physx.h"

namespace OE {

struct File;
struct Object;

namespace Game {

// One placed object with its own matrix.
struct AreaObj {
  Matrix matrix;
  MaterialPtr material;
  MeshPtr mesh;
  PhysBodyPtr phys;
  Phys::Actor* actor = nullptr;  // released with the record

  AreaObj();
  ~AreaObj();
  AreaObj(const AreaObj&) = delete;
  AreaObj& operator=(const AreaObj&) = delete;

  AreaObj& create(const Object& object);  // placed at the template's aligned matrix
  Bool save(File& f) const;
  Bool load(File& f);
};

struct AreaEmbedInstance {
  Matrix matrix;
  Phys::Actor* actor = nullptr;

  AreaEmbedInstance() = default;
  ~AreaEmbedInstance();
  AreaEmbedInstance(const AreaEmbedInstance&) = delete;
  AreaEmbedInstance& operator=(const AreaEmbedInstance&) = delete;
};

// Placements embedded into the terrain that share one mesh, material and physical body.
struct AreaEmbed {
  Byte flag = 0;
  MaterialPtr material;
  MeshPtr mesh;
  PhysBodyPtr phys;
  _Memc<AreaEmbedInstance> instances;

  Bool save(File& f) const;
};

// A decal placed in an area.
struct AreaDecal {
  Byte flags = 0;
  Vec4 color{1, 1, 1, 1};
  Matrix matrix;
  MaterialPtr material;

  AreaDecal();
  Bool save(File& f) const;
};

// The path map of an area: one byte per cell (255 blocked, else the cell's region after
// buildGraph) and the neighbourhood of the regions with a cost per pair.
struct AreaPathEdge {
  Byte a, b;  // a < b
  Byte cost;
};

struct AreaPath {
  Byte changed = 0;
  Byte regionCount = 0;
  Image image;  // I8, software
  _Memc<AreaPathEdge> edges;

  // A res x res map, all walkable, with its graph; false when it cannot be made.
  Bool create(Int res);
  Bool resize(Int res);
  // Groups the walkable cells into numbered regions and links neighbouring regions. False
  // when more than 255 regions form: the cells of the groups past number 254 become blocked.
  Bool buildGraph();

  Bool save(File& f);
  Bool load(File& f);
};

}  // namespace Game
}  // namespace OE
