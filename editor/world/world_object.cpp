// World objects: reading, placing in the areas, moving, type instances, visibility, and the
// box and scale helpers.

#include "editor/world/world_object.h"

#include <cmath>

#include "editor/frame/editor_mode.h"
#include "editor/world/object_mode.h"
#include "editor/world/object_properties.h"
#include "editor/sync/sync_message.h"
#include "engine/graphics/material.h"
#include "engine/mesh/object.h"
#include "editor/world/world_editor.h"
#include "engine/app/display.h"
#include "engine/math/scalar.h"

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

// Null both for no cell and for a cell without an area, so callers need one test.
Area* CellArea(Grid::Cell* cell) { return cell ? static_cast<Area*>(cell->data) : nullptr; }

}  // namespace

// Floor, not truncation, keeps negative positions apart: at area size 64, x = -1 lies in area -1,
// not 0. World z becomes the area's y.
VecI2 ObjectAreaXY(const Vec& p) {
  const float r = 1.0f / WorldEdit.settings.areaSize;
  return VecI2(Floor(p.x * r), Floor(p.z * r));
}

VecI2 WorldObject::areaXY() const { return ObjectAreaXY(matrix.pos); }

// The selection, the store list and the area hold plain pointers to this object, so it must leave
// all three before it goes.
WorldObject::~WorldObject() {
  RemoveFrom(WorldEdit.selection, this);
  RemoveFrom(WorldEdit.storeList, this);
  detach(false);
  delete instance;
  instance = nullptr;
  if (selected) ObjProps.refresh();
}

Bool WorldObject::load(File& f) {
  const Bool ok = Object::load(f, nullptr);
  // Placing happens even after a failed load; the result only reports the failure.
  place();
  return ok;
}

void WorldObject::place() {
  attach(false);
  createInstance();
  updateVisible();
}

// Fails without touching areaCell when no area exists at the position.
Bool WorldObject::attach(Bool undo) {
  Grid::Cell* cell = WorldEdit.areaCell(areaXY());
  Area* a = CellArea(cell);
  if (!a) return false;
  if (undo) a->changed(true, nullptr);
  areaCell = cell;
  return a->objects.include(this);
}

// Goes by the remembered areaCell, not the position, so it still finds the old area after
// matrix.pos has changed.
void WorldObject::detach(Bool undo) {
  if (Area* a = CellArea(areaCell)) {
    for (Int i = a->objects.count - 1; i >= 0; i--)
      if (a->objects[i] == this) {
        a->changed(undo, nullptr);
        a->objects.remove(i, false);
        break;
      }
  }
  areaCell = nullptr;
}

void (*WorldObjectChangedHook)(const WorldObject& object) = nullptr;

void WorldObject::changed(Bool refreshProperties) {
  if (WorldObjectChangedHook) WorldObjectChangedHook(*this);
  sortParams();
  createInstance();
  updateVisible();
  Grid::Cell* cell = WorldEdit.areaCell(areaXY());
  // Still in its cell, the object only marks the area changed; otherwise it moves to the area its
  // position now calls for.
  if (cell && cell == areaCell) {
    CellArea(cell)->changed(false, nullptr);
  } else {
    detach(false);
    attach(true);
  }
  if (refreshProperties && ObjProps.cur == this) ObjProps.toGui();
  if (selected) ObjPos.refresh();
}

void WorldObject::setPosition(const Vec& p) {
  // Undo is saved before the position changes, so that it holds the old one.
  if (Area* a = CellArea(areaCell)) a->saveUndo();
  Grid::Cell* cell = WorldEdit.areaCell(ObjectAreaXY(p));
  if (cell == areaCell) {
    matrix.pos = p;
    changed(true);
  } else {
    // Leaving the old area comes before the move and joining the new one after it. When the new
    // cell has an area, changed() finds the cells equal and doesn't move the object again.
    detach(true);
    matrix.pos = p;
    attach(true);
    changed(true);
  }
}

void WorldObject::saveUndo() {
  if (Area* a = CellArea(areaCell)) a->saveUndo();
}

// An unknown type, or one without a creator, leaves instance null.
void WorldObject::createInstance() {
  delete instance;
  instance = nullptr;
  const Int index = WorldEdit.objTypeIndex(type);
  if (index >= 0 && index < WorldEdit.creators.count && WorldEdit.creators[index]) WorldEdit.creators[index](instance);
  if (instance) instance->attach(*this);
}

// Grass is hidden at a near-zero grass range whatever the menu says. Types without a menu item are
// visible.
void WorldObject::updateVisible() {
  if (access == OBJ_ACCESS_GRASS && D.grassRange <= 0.0002f) {
    visible = false;
    return;
  }
  const Str path = Str(u"WE View/Objects/") + type;
  visible = MainMenu.exists(path) ? MainMenu.get(path) : true;
}

// The 0.1 tolerance applies above and below the ground; an object in no area gives false.
Bool WorldObject::onTerrain() const {
  const Area* a = CellArea(areaCell);
  if (!a) return false;
  return std::fabs(matrix.pos.y - a->height(matrix.pos.x, matrix.pos.z)) <= 0.1f;
}

Bool HasUniformScale(const Matrix& m) {
  const float x = m.x.length(), y = m.y.length(), z = m.z.length();
  // Ratios make the comparison independent of size: a scale of 5 on each axis passes just as 1
  // does.
  return Equal(x / y, 1.0f) && Equal(x / z, 1.0f);
}

// Joins the mesh and body boxes, or takes whichever exists. With neither, it returns false and
// leaves out untouched.
Bool ObjectBox(const MeshPtr& mesh, const PhysBodyPtr& body, Box& out) {
  Bool have = false;
  if (mesh.mesh && mesh->lodCount() >= 1) {
    out = mesh->box;
    have = true;
  }
  Box b;
  if (body.body && body->getBox(b)) {
    if (have) {
      out.include(b);
    } else {
      out = b;
    }
    have = true;
  }
  return have;
}

}  // namespace Edit
}  // namespace OE
