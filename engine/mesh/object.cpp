// Object templates, their OBJ files and the object cache.

#include "engine/mesh/object.h"

#include <cstring>
#include <vector>

#include "engine/core/chars.h"
#include "engine/core/file.h"
#include "engine/core/file_replace.h"
#include "engine/core/file_system.h"
#include "engine/core/registry_order.h"
#include "engine/core/sort.h"
#include "engine/math/ball.h"
#include "engine/mesh/record_io.h"
#include "engine/mesh/skeleton.h"

namespace OE {

namespace {

constexpr UInt OBJ_TAG = 0x004A424F;  // "OBJ\0"
constexpr UInt OBJ_VERSION = 4;
constexpr Int OBJ_MAX_DEPTH = 64;        // nesting of sub-objects a file may hold
constexpr ULong OBJ_MIN_RECORD = 62;     // fewest bytes of any object record
constexpr ULong PARAM_MIN_RECORD = 7;    // fewest bytes of any parameter record

// The file names of templates being loaded by name on this thread: a base naming one of them
// would lead back to a template that is not loaded yet.
thread_local std::vector<Str> LoadingNames;
// Set when a base was refused for leading back to a template being loaded: the templates
// that required it fail too instead of ending the program.
thread_local Bool LoopFound = false;

// Cuts off the data folder so that a full path and one given from the root compare as equal; a
// null result becomes an empty text.
const Char* Relative(const Char* name) {
  const Char* r = SkipStartPath(name, GetDataFolder());
  return r ? r : u"";
}

// Tries the name both as it stands and joined to the folder of the referring file, as a reference
// may be meant either way. While "obj/a.obj" is loading, the reference "a.obj" from folder "obj"
// matches through the joined form. A match also sets LoopFound, which the callers further up rely
// on.
Bool IsLoading(const Str& name, const Char* path) {
  if (LoadingNames.empty()) return false;
  Str joined;
  if (path && path[0]) {
    joined = path;
    joined.tailSlash(true);
    joined += name;
  }
  for (const Str& loading : LoadingNames) {
    const Char* l = Relative(loading.data);
    if (EqualPath(l, Relative(name.data)) ||
        (joined.length && EqualPath(l, Relative(joined.data)))) {
      LoopFound = true;
      return true;
    }
  }
  return false;
}

// Keeps the name on the list exactly as long as the load runs, whichever return ends it. Copying
// is forbidden because a copy would pop a second name.
struct LoadingName {
  explicit LoadingName(const Str& name) { LoadingNames.push_back(name); }
  ~LoadingName() { LoadingNames.pop_back(); }
  LoadingName(const LoadingName&) = delete;
  LoadingName& operator=(const LoadingName&) = delete;
};

Int CompareParams(const void* a, const void* b) {
  return Param::compare(*static_cast<const Param*>(a), *static_cast<const Param*>(b));
}

const Char* NameOf(Cache<>& cache, const void* resource, const Char* path) {
  return resource ? cache.name(resource, path) : nullptr;
}

Bool LoadObject(void* o, Str name) { return static_cast<Object*>(o)->load(name); }

}  // namespace

OE_REGISTRY(5) Cache<Object> ObjectCache(64, LoadObject);

void ClearObjectCache() { ObjectCache.del(); }

// ---- references

ObjectPtr::ObjectPtr(Object* o) : object(o) {
  if (object) ObjectCache.incRef(object);
}

ObjectPtr& ObjectPtr::operator=(Object* o) {
  // Assigning the object already held must return here, as clear() might give back its last
  // reference before the new one is counted.
  if (o == object) return *this;
  clear();
  object = o;
  if (object) ObjectCache.incRef(object);
  return *this;
}

ObjectPtr& ObjectPtr::require(Str name, const Char* path) {
  clear();
  // No incRef follows: the reference obtained from the cache is the one that clear() later gives
  // back.
  object = ObjectCache.require(name, path, true);
  return *this;
}

ObjectPtr& ObjectPtr::clear() {
  if (object) {
    Object* o = object;
    // The pointer is emptied first, so it no longer names the object while decRef may be disposing
    // of it.
    object = nullptr;
    ObjectCache.decRef(o);
  }
  return *this;
}

// ---- the template

Object::Object() { matrix.identity(); }

Object& Object::del() {
  params.del();
  subs.del();
  type.del();
  overrides = 0;
  access = 0;
  // 12 is the packed form of modes 0, 3, 0 for x, y, z (see setModes): the lower Y side of the box
  // rests on the position. updateBase uses the same default.
  align = 12;
  matrix.identity();
  base.clear();
  mesh.clear();
  material.clear();
  physBody.clear();
  skeleton = nullptr;
  return *this;
}

// Settings are copied as they are, without asking the base again. Base, mesh, material and physics
// body stay shared, while parameters and sub-objects are copied one by one, the latter through
// this same operator down the tree.
Object& Object::operator=(const Object& other) {
  if (this == &other) return *this;
  del();
  matrix = other.matrix;
  type = other.type;
  overrides = other.overrides;
  access = other.access;
  align = other.align;
  base = other.base;
  mesh = other.mesh;
  material = other.material;
  physBody = other.physBody;
  skeleton = other.skeleton;
  for (Int i = 0; i < other.params.count; i++) *params.addNew() = other.params[i];
  for (Int i = 0; i < other.subs.count; i++) *subs.addNew() = other.subs[i];
  return *this;
}

// Refreshes each setting whose override bit is clear from the direct base, or from the default if
// there is no base. It reads what the base holds at this moment, so in a longer chain the bases
// have to be refreshed first.
Object& Object::updateBase() {
  const Object* b = base.object;
  if (!(overrides & OBJ_OVR_TYPE)) {
    if (b) {
      type = b->type;
    } else {
      type.clear();
    }
  }
  if (!(overrides & OBJ_OVR_MESH)) mesh = b ? b->mesh.mesh : nullptr;
  if (!(overrides & OBJ_OVR_MATERIAL)) material = b ? b->material.material : nullptr;
  if (!(overrides & OBJ_OVR_SKELETON)) skeleton = b ? b->skeleton : nullptr;
  if (!(overrides & OBJ_OVR_PHYS)) physBody = b ? b->physBody.body : nullptr;
  if (!(overrides & OBJ_OVR_ALIGN)) align = b ? b->align : 12;
  if (!(overrides & OBJ_OVR_ACCESS)) access = b ? b->access : 0;
  // Only the axis lengths are inherited. The object keeps its own rotation and position, and
  // without a base its axes return to length one.
  if (!(overrides & OBJ_OVR_SCALE)) {
    if (b) {
      matrix.x.setLength(b->matrix.x.length());
      matrix.y.setLength(b->matrix.y.length());
      matrix.z.setLength(b->matrix.z.length());
    } else {
      matrix.normalize();
    }
  }
  return *this;
}

// Covers everything below this object but not the object itself, which needs its own updateBase
// call.
Object& Object::updateBaseAll() {
  for (Int i = subs.count - 1; i >= 0; i--) subs[i].updateBase().updateBaseAll();
  return *this;
}

Bool Object::chainReaches(const Object* b) const {
  std::vector<const Object*> seen;
  for (; b; b = b->base.object) {
    // Finding this object means that taking b as base would close a loop. The list of visited
    // objects ends the walk if the chain already loops somewhere else.
    if (b == this) return true;
    for (const Object* s : seen)
      if (s == b) return false;
    seen.push_back(b);
  }
  return false;
}

Object& Object::setBase(const ObjectPtr& b) {
  // A base that leads back here is ignored and the old one stays in force. A null base is accepted
  // and sends the settings without override to their defaults.
  if (chainReaches(b.object)) return *this;
  base = b;
  return updateBase();
}

// The setters share this pattern: with override the bit is set and the value stored, and without
// it the bit is cleared, the value argument is ignored and updateBase fetches the inherited
// setting.
Object& Object::setType(Bool override, const NarrowStr& name) {
  if (override) {
    overrides |= OBJ_OVR_TYPE;
    type = name;
    return *this;
  }
  overrides &= ~OBJ_OVR_TYPE;
  return updateBase();
}

Object& Object::setScale(Bool override, float s) {
  if (override) {
    overrides |= OBJ_OVR_SCALE;
    matrix.normalize(s);
    return *this;
  }
  overrides &= ~OBJ_OVR_SCALE;
  return updateBase();
}

Object& Object::setMesh(Bool override, const MeshPtr& m) {
  if (override) {
    overrides |= OBJ_OVR_MESH;
    mesh = m;
    return *this;
  }
  overrides &= ~OBJ_OVR_MESH;
  return updateBase();
}

Object& Object::setMaterial(Bool override, const MaterialPtr& m) {
  if (override) {
    overrides |= OBJ_OVR_MATERIAL;
    material = m;
    return *this;
  }
  overrides &= ~OBJ_OVR_MATERIAL;
  return updateBase();
}

Object& Object::setPhysBody(Bool override, const PhysBodyPtr& b) {
  if (override) {
    overrides |= OBJ_OVR_PHYS;
    physBody = b;
    return *this;
  }
  overrides &= ~OBJ_OVR_PHYS;
  return updateBase();
}

// The skeleton is held as a plain pointer, unlike the mesh or material, so no reference is counted
// or given back here.
Object& Object::setSkeleton(Bool override, Skeleton* s) {
  if (override) {
    overrides |= OBJ_OVR_SKELETON;
    skeleton = s;
    return *this;
  }
  overrides &= Byte(~OBJ_OVR_SKELETON);
  return updateBase();
}

Object& Object::setAccess(Bool override, Byte mode) {
  if (override) {
    overrides |= OBJ_OVR_ACCESS;
    access = mode;
    return *this;
  }
  overrides &= ~OBJ_OVR_ACCESS;
  return updateBase();
}

Object& Object::setModes(Bool override, Byte x, Byte y, Byte z) {
  if (override) {
    overrides |= OBJ_OVR_ALIGN;
    // Two bits for each axis, X lowest: modes 2, 3, 1 give 16 + 12 + 2 = 30. Each mode must lie in
    // 0 to 3, or its upper bits spill into the next axis.
    align = Byte((z << 4) | (y << 2) | x);
    return *this;
  }
  overrides &= ~OBJ_OVR_ALIGN;
  return updateBase();
}

// Measures the X axis alone, so it speaks for the whole object only while the scale is uniform.
float Object::scale() const { return matrix.x.length(); }

// findParam searches by halves and depends on this order, so sort again after adding or renaming
// parameters and before looking one up.
Object& Object::sortParams() {
  Sort(params.data, params.count, params.elementSize, CompareParams);
  return *this;
}

// Looks through the object's own parameters, then those of each base in turn, so the nearest
// definition wins. The result may belong to a base, and writing through it then changes that
// shared template for its other users. A null name is treated as an empty one.
Param* Object::findParam(const Str& name) {
  static const Char empty[1] = {0};
  const Char* wanted = name.data ? name.data : empty;
  std::vector<const Object*> seen;
  for (Object* o = this; o; o = o->base.object) {
    for (const Object* s : seen)
      if (s == o) return nullptr;
    seen.push_back(o);
    Int lo = 0, hi = o->params.count - 1;
    while (lo <= hi) {
      Int mid = (lo + hi) / 2;
      const Str& n = o->params[mid].name;
      Int c = Compare(n.data ? n.data : empty, wanted);
      if (c == 0) return &o->params[mid];
      if (c < 0) {
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
  }
  return nullptr;
}

// Starts at the base, so the object's own file name does not count.
Bool Object::hasBase(const Str& fileName) const {
  std::vector<const Object*> seen;
  for (ObjectPtr b = base; b.object; b = b->base) {
    for (const Object* s : seen)
      if (s == b.object) return false;
    seen.push_back(b.object);
    const Char* n = ObjectCache.name(b.object);
    if (n && fileName.data && EqualPath(n, fileName.data)) return true;
  }
  return false;
}

Matrix& Object::alignedMatrix(Matrix& out) const {
  Box box;
  Bool have = false;
  if (const PhysBody* body = physBody.body) {
    for (Int i = 0; i < body->parts.count; i++) {
      const PhysPart& p = body->parts[i];
      // Only shape parts add to the box. With none of them the mesh box is used, and failing that
      // a ball around the position with half the largest scale as radius.
      if (p.kind != PHYS_SHAPE) continue;
      Box b(p.shape * matrix);
      if (have) {
        box.include(b);
      } else {
        box = b;
      }
      have = true;
    }
  }
  if (!have && mesh.mesh && mesh->parts.count) {
    box = mesh->box * matrix;
    have = true;
  }
  if (!have) box = Box(Ball(0.5f * matrix.maxScale(), matrix.pos));
  out = matrix;
  float* p = &out.pos.x;
  const float *lo = &box.min.x, *hi = &box.max.x;
  for (Int axis = 0; axis < 3; axis++) {
    // Shifts the object so that the chosen part of its box lands on the old position. With
    // position 10 and a box from 8 to 13, mode 1 gives 7 and the box ends at 10, mode 2 gives 9.5
    // and centres it on 10, and mode 3 gives 12 and the box starts at 10. Mode 0 leaves the axis
    // alone.
    switch ((align >> (axis * 2)) & 3) {
      case 1:
        p[axis] = 2 * p[axis] - hi[axis];
        break;
      case 2:
        p[axis] = 2 * p[axis] - (lo[axis] + hi[axis]) / 2;
        break;
      case 3:
        p[axis] = 2 * p[axis] - lo[axis];
        break;
      default:
        break;
    }
  }
  return out;
}

// ---- files

Bool Object::save(File& f, const Char* path) const {
  // The order of fields has to match loadRecord. Inherited values are left out, since the override
  // byte tells the reader which ones follow; the base name is written even when there is none.
  RecordWriter w(f);
  w.var(OBJ_VERSION).u8(overrides).matrix(matrix);
  w.string(NameOf(ObjectCache, base.object, path));
  if (overrides & OBJ_OVR_TYPE) w.string(type);
  if (overrides & OBJ_OVR_MESH) w.string(NameOf(MeshCache, mesh.mesh, path));
  if (overrides & OBJ_OVR_MATERIAL) w.string(NameOf(MaterialCache, material.material, path));
  if (overrides & OBJ_OVR_SKELETON) w.string(NameOf(SkeletonCache, skeleton, path));
  if (overrides & OBJ_OVR_PHYS) w.string(NameOf(PhysBodyCache, physBody.body, path));
  if (overrides & OBJ_OVR_ACCESS) w.u8(access);
  if (overrides & OBJ_OVR_ALIGN) w.u8(align);
  w.u32(UInt(params.count));
  for (Int i = 0; i < params.count && w.ok; i++) w.ok = params[i].save(f);
  w.u32(UInt(subs.count));
  for (Int i = 0; i < subs.count && w.ok; i++) w.ok = subs[i].save(f, path);
  return w.ok;
}

Bool Object::save(Str name) const {
  Char path[260];
  GetPath(name.data, path);
  FileReplace out;
  if (!out.open(name)) return false;
  UInt tag = OBJ_TAG;
  // The tag belongs to the file, not to the record: sub-objects go through the other save and
  // carry none.
  Bool ok = out.file.put(&tag, 4) && save(out.file, path);
  return out.commit(ok);
}

Bool Object::load(File& f, const Char* path) { return loadRecord(f, path, 0); }

// Reads one object and, by recursion, its sub-objects, each with its own version number. All names
// are read before the first reference is resolved. A failure leaves the object empty instead of
// half filled.
Bool Object::loadRecord(File& f, const Char* path, Int depth) {
  del();
  UInt version = 0;
  if (depth > OBJ_MAX_DEPTH || !ReadVar(f, version) || version > OBJ_VERSION) return false;
  auto fail = [this] {
    del();
    return false;
  };
  // The texts of each version.
  auto read = [&](Str& s) {
    switch (version) {
      case 4:
        return ReadStr(f, s);
      case 3:
        return ReadStrOldWide(f, s);
      case 0:
        return ReadFixedStr(f, 256, s);
      default:
        return ReadStrOld(f, s);
    }
  };
  Byte typeCode = 0;
  if (version <= 1 && !f.skip(1)) return fail();
  if (version == 0 && !f.get(&typeCode, 1)) return fail();
  if (!f.get(&overrides, 1) || !ReadMatrix(f, matrix)) return fail();
  Str baseName, meshName, materialName, skeletonName, physName;
  if (!read(baseName)) return fail();
  if (version == 0) {
    static const Char8* const codes[5] = {"OBJ_NONE", "OBJ_STATIC", "OBJ_CHR", "OBJ_ITEM",
                                          "OBJ_DOOR"};
    // Codes above 4 count as the first entry. The final updateBase replaces this type unless its
    // override bit is set.
    type = codes[typeCode <= 4 ? typeCode : 0];
  } else if ((overrides & OBJ_OVR_TYPE) && !read(type)) {
    return fail();
  }
  if ((overrides & OBJ_OVR_MESH) && !read(meshName)) return fail();
  if ((overrides & OBJ_OVR_MATERIAL) && !read(materialName)) return fail();
  if (version >= 3 && (overrides & OBJ_OVR_SKELETON) && !read(skeletonName)) return fail();
  if ((overrides & OBJ_OVR_PHYS) && !read(physName)) return fail();
  if (version >= 2 && (overrides & OBJ_OVR_ACCESS) && !f.get(&access, 1)) return fail();
  if ((overrides & OBJ_OVR_ALIGN) && !f.get(&align, 1)) return fail();
  // The bit is exchanged so that the final updateBase keeps this access mode and takes the
  // skeleton from the base.
  if (version <= 1 && (overrides & OBJ_OVR_SKELETON)) {
    // The old "constant" switch: the access mode 1, set here.
    overrides = Byte((overrides & ~OBJ_OVR_SKELETON) | OBJ_OVR_ACCESS);
    access = OBJ_ACCESS_CONST;
  }

  // References, relative to the file's folder (the oldest files name them from the root).
  const Char* refPath = version == 0 ? nullptr : path;
  if (baseName.length) {
    // Must come before the cache is asked, because asking for a template that is still loading
    // would lead back into the same load.
    if (IsLoading(baseName, refPath)) return fail();
    base.object = ObjectCache.get(baseName, refPath, true);
    if (!base.object) {
      // A null result has two causes: a loop further down fails quietly here, while for other
      // failures require is called.
      if (LoopFound) return fail();
      base.require(baseName, refPath);  // ends the program with the cache's message
    }
    // Catches a loop through bases that are already loaded, which the list of names cannot show.
    if (chainReaches(base.object)) {
      LoopFound = true;
      return fail();
    }
  }
  if (meshName.length) mesh.require(meshName, refPath);
  if (materialName.length) material.require(materialName, refPath);
  if (skeletonName.length) skeleton = SkeletonCache.require(skeletonName, refPath);
  if (physName.length) physBody.require(physName, refPath);

  UInt count = 0;
  if (!ReadCount(f, count, PARAM_MIN_RECORD)) return fail();
  params.setCount(Int(count));
  for (Int i = 0; i < params.count; i++) {
    Bool ok = version == 0 ? params[i].loadOld(f) : params[i].load(f);
    if (!ok) return fail();
  }
  if (!ReadCount(f, count, OBJ_MIN_RECORD)) return fail();
  subs.setCount(Int(count));
  for (Int i = 0; i < subs.count; i++) {
    Bool ok = subs[i].loadRecord(f, version == 0 ? nullptr : path, depth + 1);
    // The oldest files ignore a failed sub-object unless the file ended.
    if (!ok && (version != 0 || f.atEnd())) return fail();
  }
  // Comes last because it needs the override bits, the base and the matrix in place. The
  // sub-objects have already done the same at the end of their own records.
  updateBase();
  return true;
}

Bool Object::load(Str name) {
  File f;
  UInt tag = 0;
  if (!f.openRead(name) || !f.get(&tag, 4) || tag != OBJ_TAG) {
    del();
    return false;
  }
  Char path[260];
  GetPath(name.data, path);
  // Only the outermost load resets the flag. A nested one must leave it set, so that the templates
  // waiting above can tell a loop from a missing file.
  if (LoadingNames.empty()) LoopFound = false;
  // The name has to be listed before the record is read, since the bases are resolved during that
  // read.
  LoadingName loading(name);
  return load(f, path);
}

}  // namespace OE
