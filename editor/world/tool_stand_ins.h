#pragma once

// Stand-in: the world editor's tools as the editor frame, the model editor and the world
// editor reach them: the object-properties window's template and refreshes, the brush windows'
// state, the terrain material brush and the server's folder-list request. Each operation records its call (stand_in_log.h) and keeps only the
// state the frame reads; the tools' own builds replace this file.

#include "engine/graphics/material.h"
#include "engine/mesh/object.h"

namespace OE {
namespace Edit {

struct ObjectProperties {
  static void refreshMeshList();
  static void refreshSkeletonList();
  static void refreshMaterialList();
  static void refreshPhysList();
  static void refreshObjectList();
  static void refresh();
  static void refreshWith(Str path);
  static Object templ;  // the window's template object
};

// The colour and material brushes' state that the view options read: their slots and the
// material brush window's three tool buttons (-1: nothing selected).
struct BrushToolsClass {
  Int colourSlot = -1;
  Int materialSlot = -1;
  Bool toolButtons[3] = {false, false, false};
};
extern BrushToolsClass BrushTools;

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
