// World-global objects: the base record, the kind look-up and the per-step undo copy.

#include "editor/world/obj_global.h"

#include <cstring>

#include "editor/world/world_editor.h"
#include "engine/core/file.h"

namespace OE {
namespace Edit {

ObjGlobal::ObjGlobal() {
  uid.generate();
  modTime.setNowUTC();
}

// kind() finds the owner by this object's address in a pool, so it still works during destruction.
// The list is walked backwards because removing an entry shifts the ones after it.
ObjGlobal::~ObjGlobal() {
  if (ObjGlobalKind* k = kind()) {
    if (Memb<ObjGlobal*>* list = k->list) {
      for (Int i = list->count - 1; i >= 0; i--)
        if ((*list)[i] == this) list->remove(i, true);
    }
  }
}

void ObjGlobal::changed() {
  setBounds();
  modTime.setNowUTC();
}

// Neither the UID nor the time is written, since load gets both from its caller. The area range is
// left out too, as version 1 recomputes it from the bounds.
Bool ObjGlobal::save(File& f) {
  f.putVarUInt(1);
  return f.put(&bounds, 16);
}

Bool ObjGlobal::load(File& f, const UID& id, const DateTime& time) {
  UInt version = 0;
  if (f.left() < 1) return false;
  f.getVarUInt(version);
  float size = WorldEdit.settings.areaSize;
  switch (version) {
    case 1: {
      Rect r;
      if (!f.get(&r, 16)) return false;
      bounds = r;
      areaRange = WorldEdit.areaRect(bounds);
    } break;
    // Version 0 stored whole areas, so the bounds are made to lie a quarter area inside them. With
    // an area size of 64, area 2 alone gives 144 to 176.
    case 0: {
      RectI r;
      if (!f.get(&r, 16)) return false;
      areaRange = r;
      bounds = Rect((float(r.min.x) + 0.25f) * size, (float(r.min.y) + 0.25f) * size,
                    (float(r.max.x) + 0.75f) * size, (float(r.max.y) + 0.75f) * size);
    } break;
    default:
      return false;
  }
  uid = id;
  modTime = time;
  return true;
}

ObjGlobalKind* ObjGlobal::kind() {
  const Byte* slot = reinterpret_cast<const Byte*>(this) - MemPool::HEADER_SIZE;
  for (Int i = WorldEdit.kinds.count - 1; i >= 0; i--) {
    ObjGlobalKind& k = WorldEdit.kinds[i];
    // The slot's place in the pool's blocks (its header is already cleared while the pool
    // destroys the object).
    if (!k.pool) continue;
    Int s = k.pool->slots.index(slot);
    if (s >= 0 && k.pool->slots[s] == slot) return &k;
  }
  return nullptr;
}

void ObjGlobal::saveUndo() {
  ObjGlobalKind* k = kind();
  if (!k || !k->copy) return;
  // The first copy of a step wins: it holds the state before the step's first change, and a later
  // copy would spoil what undo returns to.
  for (Int i = 0; i < k->undo.count; i++)
    if (!std::memcmp(&k->undoCopy(i).uid, &uid, sizeof(UID))) return;
  k->copy(k->undo.addNew(), this);
}

ObjGlobalRemoved::ObjGlobalRemoved() {
  std::memset(&uid, 0, sizeof(uid));
  time.setNowUTC();
}

void ObjGlobalKind::setElement(Int elementSize, ElementFunc c, ElementFunc d, CopyFunc cp) {
  // The element size is given at construction, so the list is emptied, destroyed and built again
  // in the same place. Undo copies held until then are lost.
  undo.del();
  undo.~_Memb();
  new (&undo) _Memb(elementSize, 32, c, d);
  construct = c;
  destruct = d;
  copy = cp;
}

}  // namespace Edit
}  // namespace OE
