#pragma once

// What an editor calls of one beside it, declared here below the editors so that no editor
// includes another: the suite above them defines the calls (editor/suite/editor_calls.cpp), the
// world editor's synchronisation client the two it holds itself.

#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/graphics/material.h"

namespace OE {
namespace Edit {

// ---- the world editor's, as the asset editors reach them
// The terrain material brush's selected slot takes the material (the material list's pick in
// the world editor's mode).
void SetBrushMaterial(const MaterialPtr& material);
// The synchronisation server's address, the last one the world editor connected to (its
// client defines it); the data browser's link connects there too.
extern Str SyncServerAddress;
// One path component a server may name: not empty, no "." or "..", no separator, ':' or NUL
// (the world editor's client defines it; the data browser's server list checks with it too).
Bool SyncSafeName(const Str& name);

// ---- the asset editors', as the world editor reaches them
// The material editor shows the material and comes to the front.
void EditMaterial(const MaterialPtr& material);
// The material editor cycles through the materials, starting at the first.
void CycleMaterials(_Memc<MaterialPtr> list);
// The material list shows or hides itself.
void ToggleMaterialList();
// The model editor opens the mesh and the physical body, then (when skeleton is given and differs
// from the one it has open) the skeleton, and switches to its mode (0 mesh, 1 skeleton,
// 3 physics).
void EditModel(const Str& mesh, const Str& phys, const Str* skeleton, Int mode);

}  // namespace Edit
}  // namespace OE
