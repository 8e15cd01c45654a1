#pragma once

#include "engine/core/array.h"
#include "engine/core/cache.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/math/box.h"
#include "engine/math/color.h"
#include "engine/math/shape.h"
#include "platform/physx/physx.h"

namespace OE {

struct Capsule;
struct File;
struct MeshBase;
struct MeshLod;

// What a physical part is.
enum PhysPartKind : UInt {
  PHYS_NONE = 0,
  PHYS_SHAPE = 1,
  PHYS_CONVEX = 2,
  PHYS_MESH = 3,
};

// A further runtime mesh made from a part, released with it.
struct PhysSdkMesh {
  UInt key;
  void* mesh;
};

// One piece of a physical body: a shape, a convex hull or a triangle mesh. Convex and mesh
// parts keep up to three forms: the source geometry, the physics runtime's cooked stream and,
// for meshes, a serialised bounding-volume hierarchy.
struct PhysPart {
  float density = 0;
  Shape shape;
  PhysPartKind kind = PHYS_NONE;
  MeshBase* source = nullptr;  // owned
  Byte* cooked = nullptr;      // owned
  UInt cookedSize = 0;
  Byte* bvh = nullptr;         // owned, 16-byte aligned (Bullet's aligned allocator)
  UInt bvhSize = 0;
  Phys::ConvexMesh* convexMesh = nullptr;
  Phys::TriangleMesh* triangleMesh = nullptr;
  _Memc<PhysSdkMesh> sdkMeshes;

  PhysPart() = default;
  ~PhysPart();
  PhysPart(const PhysPart& other) { *this = other; }
  PhysPart& operator=(const PhysPart& other);

  PhysPart& del();
  PhysPart& create(const Shape& shape, float density);
  PhysPart& create(const Box& box, float density);
  PhysPart& create(const Capsule& capsule, float density);
  // Cooking ends the program without the physics runtime; empty input gives an empty part.
  Bool createConvex(MeshBase* mesh, float density, Bool faces);
  Bool createMesh(MeshBase* mesh);
  Bool createMesh(const MeshLod& lod);
  PhysPart& mustCreateMesh(MeshBase* mesh);
  // A triangle-mesh part whose source is a copy of the positions and faces, without cooking
  // (a program without the cooking interface saves it so); empty input gives an empty part,
  // false (and an empty part) when a face names a missing vertex.
  Bool createMeshSource(const MeshBase& mesh);
  // Brings the kept forms to the request; true when the result matches it.
  Bool createPhys(Bool keepSource, Bool keepCooked, Bool bvh);

  Bool getBox(Box& box) const;
  void draw(Color color) const;

  // A block of size bytes for the hierarchy, 16-byte aligned; false for a size too large.
  Bool allocBvh(UInt size);
  void freeBvh();
  void swap(PhysPart& other);

  // Files: "PHSP" and the part (version 3); load reads versions 0 to 3 of a part alone,
  // loadBody any body file into this part.
  Bool saveData(File& f) const;  // the part alone
  Bool save(File& f) const;      // "PHSP" and the part
  Bool load(File& f);            // the part alone
  Bool loadBody(File& f);

  // The runtime objects from the cooked data (nothing without the runtime).
  void createSdk();
};

// The collision description of a model.
struct PhysBody {
  float density = 1.0f;
  Mems<PhysPart> parts;

  PhysBody() = default;
  ~PhysBody() { del(); }
  PhysBody(const PhysBody& other) { *this = other; }
  PhysBody& operator=(const PhysBody& other);

  PhysBody& del();  // the density stays
  PhysBody& setParts(Int n);  // constructs new parts, destroys the tail
  PhysPart& addPart();

  Bool create(Bool keepSource, Bool keepCooked, Bool bvh);
  Bool getBox(Box& box) const;
  void draw(Color color) const;

  // "PHYS" files; load also takes a single-part file.
  Bool save(File& f) const;
  Bool save(Str name) const;
  Bool load(File& f);
  Bool load(Str name);
};

extern Cache<PhysBody> PhysBodyCache;
void ClearPhysBodyCache();

// A counted reference into the physical-body cache.
struct PhysBodyPtr {
  PhysBody* body = nullptr;

  constexpr PhysBodyPtr() = default;
  PhysBodyPtr(PhysBody* b);
  PhysBodyPtr(const PhysBodyPtr& other) : PhysBodyPtr(other.body) {}
  ~PhysBodyPtr() { clear(); }

  PhysBodyPtr& operator=(const PhysBodyPtr& other) { return *this = other.body; }
  PhysBodyPtr& operator=(PhysBody* b);
  PhysBodyPtr& require(Str name, const Char* path = nullptr);
  PhysBodyPtr& clear();

  PhysBody* operator->() const { return body; }
  PhysBody& operator*() const { return *body; }
  operator PhysBody*() const { return body; }
};

}  // namespace OE
