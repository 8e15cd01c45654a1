// The selection of world objects: selecting and deselecting, the store list of objects
// deselected outside the loaded rectangle, the end of a selection change and the start of an
// undoable edit of the selection.

#include <string>
#include <vector>

#include "editor/world/object_mode.h"
#include "editor/world/object_properties.h"
#include "editor/sync/sync_message.h"
#include "engine/graphics/material.h"
#include "engine/mesh/object.h"
#include "editor/world/world_editor.h"

namespace OE {
namespace Edit {

namespace {

// Removes the match nearest the end; the last element takes its place.
void RemoveFrom(Memb<WorldObject*>& list, const WorldObject* o) {
  for (Int i = list.count - 1; i >= 0; i--)
    if (list[i] == o) {
      list.remove(i, false);
      return;
    }
}

Bool Contains(const Memb<WorldObject*>& list, const WorldObject* o) {
  for (Int i = list.count - 1; i >= 0; i--)
    if (list[i] == o) return true;
  return false;
}

void Include(Memb<WorldObject*>& list, WorldObject* o) {
  if (!Contains(list, o)) *list.addNew() = o;
}

// The stored form of an object (its record in an area file).
std::string StoredForm(const WorldObject& o) {
  File f;
  if (!f.openGrowingMemory(256) || !o.save(f, nullptr) || !f.seek(0)) return std::string();
  std::string bytes(size_t(f.size), '\0');
  return f.get(bytes.data(), Int(bytes.size())) ? bytes : std::string();
}

struct KeptObject {
  VecI2 area;
  std::string stored;
};
std::vector<KeptObject> KeptSelection;

}  // namespace

void WorldEditor::keepSelection() {
  KeptSelection.clear();
  for (Int i = 0; i < selection.count; i++) {
    const WorldObject* o = selection[i];
    const Area* a = o && o->areaCell ? static_cast<const Area*>(o->areaCell->data) : nullptr;
    if (a) KeptSelection.push_back({a->xy(), StoredForm(*o)});
  }
}

void WorldEditor::restoreSelection() {
  if (KeptSelection.empty()) return;
  selectionChangeDepth++;
  for (const KeptObject& k : KeptSelection) {
    Area* a = areaFind(k.area);
    if (!a || !a->loaded || k.stored.empty()) continue;
    for (Int i = 0; i < a->objects.count; i++) {
      WorldObject* o = a->objects[i];
      if (o && !o->selected && StoredForm(*o) == k.stored) {
        setSelected(o, true);
        break;
      }
    }
  }
  KeptSelection.clear();
  endSelectionChange();
}

Grid::Cell* WorldEditor::areaCell(const VecI2& xy) {
  // A position far outside any world (or not a number) has no area: its object stays unplaced.
  constexpr Int LIMIT = 1 << 20;
  if (xy.x <= -LIMIT || xy.x >= LIMIT || xy.y <= -LIMIT || xy.y >= LIMIT) return nullptr;
  areaGet(xy);
  return areas.grid.find(xy);
}

void WorldEditor::setSelected(WorldObject* o, Bool on) {
  if (!o || o->selected == on) return;
  o->selected = on;
  ObjPos.apply();  // on the selection as it was
  if (on)
    Include(selection, o);
  else
    RemoveFrom(selection, o);
  Bool inside = false;
  if (const Area* a = o->areaCell ? static_cast<const Area*>(o->areaCell->data) : nullptr)
    inside = a->x >= loadedRect.min.x && a->x <= loadedRect.max.x && a->y >= loadedRect.min.y && a->y <= loadedRect.max.y;
  if (!on && !inside)
    Include(storeList, o);
  else
    RemoveFrom(storeList, o);
}

void WorldEditor::deselectAll() {
  selectionChangeDepth++;
  for (Int i = selection.count - 1; i >= 0; i--) setSelected(selection[i], false);
  endSelectionChange();
}

void WorldEditor::endSelectionChange() {
  if (--selectionChangeDepth != 0) return;
  _Memc<WorldObject*> group;
  while (storeList.count) {
    Grid::Cell* c = storeList[storeList.count - 1]->areaCell;
    group.clear();
    for (Int i = storeList.count - 1; i >= 0; i--)
      if (storeList[i]->areaCell == c) {
        group.add(storeList[i]);
        storeList.remove(i, false);
      }
    if (c && group.count)
      if (Area* a = static_cast<Area*>(c->data)) {
        a->load();
        a->saveTemp();
        a->unloadData(false);
      }
  }
  ObjProps.refresh();
  ObjPos.refresh();
}

void WorldEditor::beginObjectEdit() {
  clearUndo();
  for (Int i = selection.count - 1; i >= 0; i--)
    if (selection[i]) selection[i]->saveUndo();
}

}  // namespace Edit
}  // namespace OE
