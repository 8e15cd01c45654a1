#pragma once

// A world object: one object template placed in the world, with its selection state, its place
// in the grid of areas and an optional type-specific companion. Also the helpers the world
// build, the brushes and the global objects use on objects and their boxes.

#include "engine/core/grid.h"
#include "engine/math/box.h"
#include "engine/mesh/object.h"

namespace OE {
namespace Edit {

struct WorldObject;

// The type-specific companion of a world object.
struct ObjClass {
  virtual void attach(WorldObject& owner) = 0;  // once, right after creation
  virtual void shadersChanged() = 0;            // the world editor's technique refresh
  virtual ~ObjClass() = default;
};

// One kind of companion, recognised by the world build for "OBJ_MESH_OVERLAY" objects.
struct ObjDecal : ObjClass {
  WorldObject* owner = nullptr;

  void attach(WorldObject& o) override { owner = &o; }
  void shadersChanged() override {}
};

// Stores a new instance into the slot, or leaves it null.
using ObjClassCreator = void (*)(ObjClass*& instance);

struct WorldObject : Object {
  Bool selected = false;
  Bool visible = true;
  ObjClass* instance = nullptr;  // owned
  Grid::Cell* areaCell = nullptr;  // the leaf whose area lists this object; null while not placed

  WorldObject() = default;
  ~WorldObject();
  WorldObject(const WorldObject&) = delete;
  WorldObject& operator=(const WorldObject&) = delete;

  // One record of an area's "Object" chunk (no base path); placed even when the read failed.
  Bool load(File& f);
  // The part of load after the read: placed without an undo copy, instance, visibility.
  void place();
  Bool attach(Bool undo);
  void detach(Bool undo);
  void changed(Bool refreshProperties = true);
  void setPosition(const Vec& position);
  void saveUndo();
  void createInstance();
  void updateVisible();
  Matrix& finalMatrix(Matrix& out) const { return alignedMatrix(out); }
  Bool onTerrain() const;
  VecI2 areaXY() const;
};

// Called at the start of every WorldObject::changed (null: nothing); tests watch the threads.
extern void (*WorldObjectChangedHook)(const WorldObject& object);

// Area coordinates of a position: Floor of x and z times the reciprocal of the area size.
VecI2 ObjectAreaXY(const Vec& position);

// The x axis's length over the y and z axes' lengths are both 1 under the engine's tolerance.
Bool HasUniformScale(const Matrix& m);
// The mesh's box, the body's box, or the union of both; false when neither gives one.
Bool ObjectBox(const MeshPtr& mesh, const PhysBodyPtr& body, Box& out);

}  // namespace Edit
}  // namespace OE
