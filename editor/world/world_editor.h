#pragma once

// Stand-in: the world editor as the editor frame and the model editor reach it: its visible
// operation, world name, edit mode and world opening, the object-properties quick-select
// refreshes, the terrain material brush, the placed world objects with their undo hooks, and
// the server's folder-list request. Each operation records its call (stand_in_log.h) and
// keeps only the state the frame reads; the world editor's own build replaces this file.

#include <deque>

#include "engine/graphics/material.h"
#include "engine/mesh/object.h"

namespace OE {
namespace Edit {

struct WorldObject {
  Object object;  // the placed object's template

  void createInstance();
  void saveUndo();
  void changed();
};

struct WorldEditorClass {
  struct Custom {
    void visible(Bool on);
  };

  Custom custom;
  Str worldName;               // empty for a temporary world
  Int editMode = 0;            // 0 heightmap, 1 objects, 2 water, 3 waypoints
  std::deque<WorldObject> objects;  // the pool of placed objects
  _Memc<WorldObject*> selection;

  void clearUndo();
};
extern WorldEditorClass WorldEditor;

void OpenWorld(Str folder);

struct ObjectProperties {
  static void refreshMeshList();
  static void refreshSkeletonList();
  static void refreshMaterialList();
  static void refreshPhysList();
  static void refreshObjectList();
  static void refresh();
};

struct MaterialBrushClass {
  static constexpr Int SLOTS = 14;
  MaterialPtr slots[SLOTS];
  Int selected = 0;

  void setMaterial(Int slot, MaterialPtr material);
  // The selected slot's material; with the fallback, slot 0's when the selected one is empty.
  MaterialPtr material(Bool firstSlotFallback);
  void refreshSlots();
};
extern MaterialBrushClass MaterialBrush;

// Asks the synchronisation server for the list of a folder (relative to the data folder).
void SyncRequestList(void* link, Str folder);

}  // namespace Edit
}  // namespace OE
