#pragma once

#include "engine/core/array.h"
#include "engine/core/cache.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/graphics/material.h"
#include "engine/math/matrix.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/object_param.h"
#include "engine/mesh/phys_body.h"

namespace OE {

struct File;
struct Object;
struct Skeleton;

// Fields a template sets itself rather than inheriting them from its base.
enum : Byte {
  OBJ_OVR_SCALE = 1,
  OBJ_OVR_MESH = 2,
  OBJ_OVR_MATERIAL = 4,
  OBJ_OVR_ALIGN = 8,
  OBJ_OVR_PHYS = 16,
  OBJ_OVR_TYPE = 32,
  OBJ_OVR_ACCESS = 64,
  OBJ_OVR_SKELETON = 128,
};

// Access modes of placed objects.
enum : Byte {
  OBJ_ACCESS_DEFAULT = 0,
  OBJ_ACCESS_CONST = 1,
  OBJ_ACCESS_TERRAIN = 2,
  OBJ_ACCESS_GRASS = 3,
};

// A counted reference into the object cache.
struct ObjectPtr {
  Object* object = nullptr;

  constexpr ObjectPtr() = default;
  ObjectPtr(Object* o);
  ObjectPtr(const ObjectPtr& other) : ObjectPtr(other.object) {}
  ~ObjectPtr() { clear(); }

  ObjectPtr& operator=(const ObjectPtr& other) { return *this = other.object; }
  ObjectPtr& operator=(Object* o);
  ObjectPtr& require(Str name, const Char* path = nullptr);
  ObjectPtr& clear();

  Object* operator->() const { return object; }
  Object& operator*() const { return *object; }
  operator Object*() const { return object; }
};

// A template of something placed in the world. Fields whose override bit is clear are derived
// from the base template again after every change.
struct Object {
  Matrix matrix;
  _Memc<Param> params;  // sorted by sortParams
  _Memc<Object> subs;
  Byte overrides = 0;
  Byte access = 0;
  Byte align = 12;  // x in bits 0-1, y in 2-3, z in 4-5
  Str type;
  ObjectPtr base;
  MeshPtr mesh;
  MaterialPtr material;
  Skeleton* skeleton = nullptr;  // not counted
  PhysBodyPtr physBody;

  Object();
  Object(const Object& other) : Object() { *this = other; }
  Object& operator=(const Object& other);

  Object& del();
  Object& updateBase();
  Object& updateBaseAll();
  // Takes the base; one whose chain leads back to this template is refused (no change).
  Object& setBase(const ObjectPtr& base);
  Object& setType(Bool override, const NarrowStr& name);
  Object& setScale(Bool override, float scale);
  Object& setMesh(Bool override, const MeshPtr& mesh);
  Object& setMaterial(Bool override, const MaterialPtr& material);
  Object& setPhysBody(Bool override, const PhysBodyPtr& body);
  Object& setSkeleton(Bool override, Skeleton* skeleton);
  Object& setAccess(Bool override, Byte mode);
  Object& setModes(Bool override, Byte x, Byte y, Byte z);
  Int getMode0() const { return align & 3; }
  Int getMode1() const { return (align >> 2) & 3; }
  Int getMode2() const { return (align >> 4) & 3; }
  float scale() const;

  Object& sortParams();
  // By name regardless of case, here and then up the chain of bases (each visited once).
  Param* findParam(const Str& name);
  // Whether a base up the chain is held by the object cache under that file name.
  Bool hasBase(const Str& fileName) const;
  // Whether the chain of bases starting at b reaches this template.
  Bool chainReaches(const Object* b) const;

  Matrix& alignedMatrix(Matrix& out) const;

  // "OBJ\0" files; records of version 4 written, 0 to 4 read.
  Bool save(File& f, const Char* path) const;
  Bool save(Str name) const;
  Bool load(File& f, const Char* path);
  Bool load(Str name);

 private:
  Bool loadRecord(File& f, const Char* path, Int depth);
};

extern Cache<Object> ObjectCache;
void ClearObjectCache();

}  // namespace OE
