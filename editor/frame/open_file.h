#pragma once

// Opening any file in the editor that handles its extension, and storing saved resources back
// into the caches that already hold them (both reach the editors, and the suite defines them:
// editor/suite/open_by_type.cpp); where generated files go, and a mesh made ready for saving.

#include "editor/frame/style_windows.h"
#include "engine/core/str.h"
#include "engine/graphics/material.h"
#include "engine/gui/edit_widgets.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/object.h"
#include "engine/mesh/phys_body.h"
#include "engine/mesh/skeleton.h"

namespace OE {
namespace Edit {

// The property windows that load text-style and GUI-style files; null unless a program sets
// them.
extern TextStylePropWin* TextStyleWindow;
extern GuiStylePropWin* GuiStyleWindow;

// By extension (without regard to case); files of no editor go to the system's associated
// program only with shellOpenOthers. An empty name does nothing.
void OpenFile(Str name, Bool shellOpenOthers);

// A held resource of that name becomes a copy of the saved one (nothing is loaded); the
// matching quick-select list is rebuilt in every case.
void StoreMesh(const Mesh& mesh, Str name);
void StoreSkeleton(const Skeleton& skel, Str name);
void StoreMaterial(const Material& mat, Str name);
void StorePhysBody(const PhysBody& body, Str name);
// After an object file was saved: the cached template of that path takes the saved object and
// every cached and placed object re-derives from its base; without one, the object list is
// rebuilt.
void ReloadObject(const Object& obj, Str path);

// path when it lies inside the data folder or inside folder, else folder. Folder boundaries
// are compared on canonical paths ("." and ".." resolved, links followed; a missing path
// resolved from its nearest existing parent).
Str ChooseFolder(Str path, Str folder);
// path lies inside folder, compared on canonical paths as ChooseFolder does.
Bool InsideFolder(Str path, Str folder);

// A copy of an edited mesh made ready for saving: editing-only components removed, render
// data and box rebuilt, the extra LODs' base data freed.
void FinalizeMesh(Mesh& mesh);

}  // namespace Edit
}  // namespace OE
