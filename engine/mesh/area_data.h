#pragma once

#include "engine/core/array.h"
#include "engine/core/file.h"
#include "engine/math/vec.h"
#include "engine/core/types.h"
#include "engine/graphics/image.h"
#include "engine/graphics/material.h"
#include "engine/mesh/area_objects.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/mesh_overlay.h"
#include "engine/mesh/object.h"
#include "engine/mesh/phys_body.h"
#include "engine/render/water.h"
#include "platform/physx/physx.h"

namespace OE::Game {

struct Area;

// An area of the engine world: its grid coordinates, state, streamed data and per-area data.
struct Area {
  struct Data;

  VecI2 xy{0, 0};
  UInt state = 0;
  _Memc<UInt> entries;
  File file;  // the area's streamed data, in memory
  Data* data = nullptr;  // owned

  Area();
  ~Area();
  Area(const Area&) = delete;
  Area& operator=(const Area&) = delete;
};

// Everything one area of the engine world holds. A game derives from it; the engine's hooks
// do nothing.
struct Area::Data {
  Area* area;
  MaterialPtr* materials = nullptr;  // owned array of materialCount
  UInt materialCount = 0, materialsUsed = 0;
  Image image0, image1;
  MeshGroup meshes;
  PhysBody phys;
  Phys::Actor* actor = nullptr;
  AreaPath* path = nullptr;  // owned
  _Memc<WaterMesh> waters;  // lakes and rivers
  _Memc<AreaDecal> decals;
  _Memc<MeshOverlay> overlays;
  _Memc<Object> objects, objects2;
  _Memc<AreaObj> objs;
  _Memc<AreaEmbed> embeds;

  explicit Data(Area* area);
  Data(const Data&) = delete;
  Data& operator=(const Data&) = delete;

  // The game's hooks, in slot order; the deleting destructor is the last slot.
  virtual Int hook0() { return 0; }
  virtual void hook1() {}
  virtual void hook2() {}
  virtual void hook3(void*, void*, void*) {}
  virtual void hook4() {}
  virtual void hook5() {}
  virtual void hook6() {}
  virtual void hook7() {}
  virtual ~Data();
};

// Releases an area's actor under the physics lock (only with a scene); the pointer becomes
// null in every case.
void ReleasePhysActor(Phys::Actor*& actor);

}  // namespace OE::Game
