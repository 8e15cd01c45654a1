#pragma once

// Lakes and rivers: world-global water bodies. A lake is a set of closed outlines filled as a
// flat surface, a river a graph of points with widths joined by edges; both carry a depth and
// a water material (null: the default one) and build their water surface on request.

#include "editor/world/obj_global.h"
#include "engine/core/array.h"
#include "engine/math/vec.h"
#include "engine/render/water.h"

namespace OE {
namespace Edit {

// A counted reference of the water-material cache (null stays null).
WaterMaterial* WaterMaterialRef(WaterMaterial* m);
void WaterMaterialRelease(WaterMaterial*& m);
// The cache's name of a material: empty for none or one the cache does not hold.
Str WaterMaterialName(const WaterMaterial* m);

// What lakes and rivers share: the depth, the water material and the surface, built on request
// and built again on a change once it exists.
struct WaterBody : ObjGlobal {
  float depth = 3.0f;
  WaterMesh* mesh = nullptr;
  WaterMaterial* material = nullptr;  // counted; null is the default material

  WaterBody() = default;
  ~WaterBody() override;
  WaterBody(const WaterBody&) = delete;
  WaterBody& operator=(const WaterBody&) = delete;

  void changed() override;
  virtual void buildMesh() = 0;
  // The material given, counted (null: the default).
  void setMaterial(WaterMaterial* m);
};

struct Lake : WaterBody {
  Memb<_Memc<Vec>> outlines{32};

  ~Lake() override;

  Bool valid() override;
  void setBounds() override;
  Bool save(File& f) override;
  Bool load(File& f, const UID& id, const DateTime& time) override;
  void buildMesh() override;

  // The kind's copy function: everything but the mesh, which the target drops.
  static void Copy(void* dest, const void* src);
  // An undo copy put back: copied, and the surface rebuilt when the object had one.
  static void Restore(void* dest, const void* src);
};

struct River : WaterBody {
  struct Point {
    float width;
    Vec pos;
  };

  _Memc<Point> points;
  _Memc<VecI2> edges;

  ~River() override;

  Bool valid() override;
  void setBounds() override;
  Bool save(File& f) override;
  Bool load(File& f, const UID& id, const DateTime& time) override;
  void buildMesh() override;

  static void Copy(void* dest, const void* src);
  static void Restore(void* dest, const void* src);
};

// The water surface of every lake and river of the main object's pools.
void BuildWaterMeshes();

}  // namespace Edit
}  // namespace OE
