// Creating and removing world-global objects, their kinds' pointer lists and putting an undo
// step of a kind back.

#include <cstring>

#include "editor/world/obj_global.h"
#include "editor/world/world_editor.h"

namespace OE {
namespace Edit {

namespace {

Bool SameUID(const UID& a, const UID& b) { return std::memcmp(&a, &b, sizeof(UID)) == 0; }

ObjGlobal* FindInPool(const ObjGlobalKind& kind, const UID& id) {
  for (Int i = kind.pool->count() - 1; i >= 0; i--)
    if (SameUID(kind.object(i).uid, id)) return &kind.object(i);
  return nullptr;
}

}  // namespace

ObjGlobalKind& RegisterGlobalKind(const Char* name, MemPool& pool, Memb<ObjGlobal*>& list, Int elementSize,
                                  ElementFunc construct, ElementFunc destruct, ObjGlobalKind::CopyFunc copy,
                                  ObjGlobalKind::CopyFunc restore) {
  WorldEditor& w = WorldEdit;
  for (Int i = 0; i < w.kinds.count; i++)
    if (w.kinds[i].pool == &pool) return w.kinds[i];
  ObjGlobalKind& k = *w.kinds.addNew();
  k.name = name;
  k.pool = &pool;
  k.list = &list;
  k.setElement(elementSize, construct, destruct, copy);
  k.restore = restore;
  return k;
}

ObjGlobal* CreateGlobal(ObjGlobalKind& kind) {
  if (!kind.pool) return nullptr;
  ObjGlobal* o = static_cast<ObjGlobal*>(kind.pool->addNew());
  if (kind.list) *kind.list->addNew() = o;
  kind.created.add(o->uid);
  return o;
}

void RemoveGlobal(ObjGlobal& o) {
  ObjGlobalKind* kind = o.kind();
  if (!kind) return;
  o.saveUndo();
  kind->removed.addNew()->uid = o.uid;
  // The destructor takes it off the list and clears the hover and selection pointing at it.
  kind->pool->removeData(&o, true);
}

void FillKindList(ObjGlobalKind& kind) {
  if (!kind.list || !kind.pool) return;
  kind.list->clear();
  for (Int i = 0; i < kind.pool->count(); i++) *kind.list->addNew() = &kind.object(i);
}

void UndoKind(ObjGlobalKind& kind) {
  if (!kind.pool || !kind.copy) return;
  const ObjGlobalKind::CopyFunc put = kind.restore ? kind.restore : kind.copy;
  for (Int i = 0; i < kind.undo.count; i++) {
    const ObjGlobal& copy = kind.undoCopy(i);
    ObjGlobal* live = FindInPool(kind, copy.uid);
    if (!live) {
      // Removed in this step: back with its UID, and its removal record dropped.
      live = static_cast<ObjGlobal*>(kind.pool->addNew());
      if (kind.list) *kind.list->addNew() = live;
      for (Int r = kind.removed.count - 1; r >= 0; r--)
        if (SameUID(kind.removed[r].uid, copy.uid)) kind.removed.remove(r, true);
    }
    put(live, &copy);
  }
  for (Int i = 0; i < kind.created.count; i++) {
    if (ObjGlobal* o = FindInPool(kind, kind.created[i])) {
      kind.removed.addNew()->uid = o->uid;
      kind.pool->removeData(o, true);
    }
  }
}

}  // namespace Edit
}  // namespace OE
