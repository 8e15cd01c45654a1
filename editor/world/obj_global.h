#pragma once

// World-global objects (lakes, rivers, waypoints): the common base with its bounds, area
// range, UID and time, the per-kind record through which generic code reaches a kind's
// objects, undo copies and removals, and the removal record.

#include "engine/core/array.h"
#include "engine/core/date_time.h"
#include "engine/core/pool.h"
#include "engine/core/str.h"
#include "engine/core/uid.h"
#include "engine/math/rect.h"

namespace OE {

struct File;

namespace Edit {

struct ObjGlobalKind;

struct ObjGlobal {
  Rect bounds{0, 0, 0, 0};     // min x, min z, max x, max z
  RectI areaRange{0, 0, 0, 0};
  UID uid;
  DateTime modTime;

  ObjGlobal();
  virtual ~ObjGlobal();

  virtual Bool valid() = 0;
  virtual void changed();
  virtual void setBounds() = 0;
  virtual Bool save(File& f);
  virtual Bool load(File& f, const UID& id, const DateTime& time);

  // The kind whose pool holds this object, or null.
  ObjGlobalKind* kind();
  // One undo copy per UID and undo step.
  void saveUndo();
};

struct ObjGlobalRemoved {
  UID uid;
  DateTime time;

  ObjGlobalRemoved();
};

struct ObjGlobalKind {
  using CopyFunc = void (*)(void* dest, const void* src);

  Str name;  // also the pak's name
  MemPool* pool = nullptr;
  _Memb undo{1, 32, nullptr, nullptr};
  Memb<ObjGlobalRemoved> removed{32};
  Memb<ObjGlobal*>* list = nullptr;
  ElementFunc construct = nullptr;
  ElementFunc destruct = nullptr;
  CopyFunc copy = nullptr;
  // Puts an undo copy back over the live object; null uses copy.
  CopyFunc restore = nullptr;
  _Memc<UID> created;  // objects made in the current undo step: its undo removes them
  // The kind's pak that could not be read when the world was loaded (empty when none): the
  // kind holds none of its objects, so the pak is never written over or deleted; the kind's
  // own entries are merged into it instead.
  Str unread;
  Str unreadTold;  // the last such pak the user was told of

  // Sets the element callbacks and the copy function and recreates the undo list with the
  // kind's element size.
  void setElement(Int elementSize, ElementFunc construct, ElementFunc destruct, CopyFunc copy);
  // The object at i of the undo copies.
  ObjGlobal& undoCopy(Int i) const { return *static_cast<ObjGlobal*>(undo[i]); }
  ObjGlobal& object(Int i) const { return *static_cast<ObjGlobal*>((*pool)[i]); }
};

// The kind of that name, registered with the main object when it is not yet (the undo list
// recreated with the element size).
ObjGlobalKind& RegisterGlobalKind(const Char* name, MemPool& pool, Memb<ObjGlobal*>& list, Int elementSize,
                                  ElementFunc construct, ElementFunc destruct, ObjGlobalKind::CopyFunc copy,
                                  ObjGlobalKind::CopyFunc restore);
// Creating and removing objects of a kind (obj_global_edit.cpp). A new object joins the pool
// and the list and is removed again by the step's undo; a removed one leaves the pool and the
// list with an undo copy and its removal record for the next pak.
ObjGlobal* CreateGlobal(ObjGlobalKind& kind);
void RemoveGlobal(ObjGlobal& o);
// The list holds every object of the pool again (after a pak was read).
void FillKindList(ObjGlobalKind& kind);
// The kind's undo copies put back (removed objects come back with their UIDs), then the
// objects made in the step removed.
void UndoKind(ObjGlobalKind& kind);

}  // namespace Edit
}  // namespace OE
