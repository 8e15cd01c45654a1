// Open-by-type and the store-back of saved resources, declared in the frame
// (editor/frame/open_file.h): each file goes to the editor of its kind, and the world editor's
// lists and placed objects follow what was saved.

#include <initializer_list>

#include "editor/assets/data_browser.h"
#include "editor/assets/gui_editor.h"
#include "editor/assets/material_editor.h"
#include "editor/assets/model_editor.h"
#include "editor/code/code_editor.h"
#include "editor/frame/editor_mode.h"
#include "editor/frame/open_file.h"
#include "editor/world/object_properties.h"
#include "editor/world/world_editor.h"
#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "engine/core/shell_open.h"
#include "engine/core/str.h"
#include "engine/graphics/material.h"
#include "engine/mesh/object.h"

namespace OE {
namespace Edit {


namespace {

Bool ExtIs(const Str& ext, std::initializer_list<const Char*> names) {
  for (const Char* n : names)
    if (Equal(ext.data, n)) return true;
  return false;
}

}  // namespace

// The first matching extension wins and the function returns there. Only the browser and world
// branches set the mode here; the others leave that to the editor they call.
void OpenFile(Str name, Bool shellOpenOthers) {
  if (!name.length) return;
  const Str ext = ExtensionPart(name);
  // For these the browser goes to the file in its folder.
  if (ExtIs(ext, {u"pak", u"gfx", u"font"})) {
    DataBrowser.go(FolderPart(name), FileNamePart(name));
    SetMode(0);
    return;
  }
  if (ExtIs(ext, {u"ov", u"ovproj"})) {
    CodeEditor.open(name);
    return;
  }
  if (ExtIs(ext, {u"txds"})) {
    // The window pointer starts as null, and while it is null the file is passed over without a
    // message.
    if (TextStyleWindow) TextStyleWindow->openTextStyle(name);
    return;
  }
  if (ExtIs(ext, {u"gstl"})) {
    if (GuiStyleWindow) GuiStyleWindow->openGuiStyle(name);
    return;
  }
  if (ExtIs(ext, {u"gobj"})) {
    GuiEditor.load(name);
    return;
  }
  if (ExtIs(ext, {u"mtrl"})) {
    MaterialEditor.open(name);
    return;
  }
  if (ExtIs(ext, {u"mesh", u"mshg"})) {
    ModelEditor.openMesh(name);
    return;
  }
  if (ExtIs(ext, {u"skel"})) {
    ModelEditor.openSkeleton(name);
    return;
  }
  if (ExtIs(ext, {u"anim"})) {
    ModelEditor.openAnimation(name);
    return;
  }
  if (ExtIs(ext, {u"phys"})) {
    ModelEditor.openPhys(name);
    return;
  }
  if (ExtIs(ext, {u"particle"})) {
    ModelEditor.openParticles(name);
    return;
  }
  if (ExtIs(ext, {u"obj"})) {
    Object obj;
    // A file that doesn't load as an object goes on to the tests below, where its extension may
    // still count as a mesh to import.
    if (obj.load(name)) {
      ModelEditor.editObject(obj);
      return;
    }
  }
  if (ExtIs(ext, {u"world"})) {
    OpenWorld(name);
    SetMode(2);
    return;
  }
  // Tested after the engine's own mesh extensions, so that those are opened and not imported.
  if (KindOfExtension(ext) == FILE_KIND_MESH) {
    ModelEditor.importFile(name);
    return;
  }
  if (shellOpenOthers) ShellOpen(name, Str(), false);
}

// ---------------------------------------------------------------- store-back

void StoreMesh(const Mesh& mesh, Str name) {
  // Users of the mesh hold pointers to the cached one, so the new data is copied into it in place.
  // The `true` asks find for a counted reference, which decRef gives back. A mesh the cache
  // doesn't hold needs no copy, and one edited in place must not be copied onto itself.
  if (Mesh* held = MeshCache.find(name, nullptr, true)) {
    if (held != &mesh) {
      held->create(mesh, MESH_ALL);
      held->setShader();
    }
    MeshCache.decRef(held);
  }
  ObjProps.refreshMeshList();
}

void StoreSkeleton(const Skeleton& skel, Str name) {
  // Looked up with `false`, so no reference is taken and there is none to give back.
  if (Skeleton* held = SkeletonCache.find(name, nullptr, false))
    if (held != &skel) *held = skel;
  ObjProps.refreshSkeletonList();
}

void StoreMaterial(const Material& mat, Str name) {
  if (Material* held = MaterialCache.find(name, nullptr, true)) {
    if (held != &mat) *held = mat;
    MaterialCache.decRef(held);
  }
  ObjProps.refreshMaterialList();
}

void StorePhysBody(const PhysBody& body, Str name) {
  if (PhysBody* held = PhysBodyCache.find(name, nullptr, true)) {
    if (held != &body) *held = body;
    PhysBodyCache.decRef(held);
  }
  ObjProps.refreshPhysList();
}

namespace {

// The world objects of one area take the reloaded template again.
void UpdatePlacedObjects(Grid::Cell& cell, void*) {
  const Area* a = static_cast<const Area*>(cell.data);
  // A grid cell may have no area in memory.
  if (!a) return;
  for (Int k = a->objects.count - 1; k >= 0; k--)
    if (WorldObject* o = a->objects[k]) {
      // The template's values come first, since the instance is then made from them.
      o->updateBase().updateBaseAll();
      o->createInstance();
    }
}

}  // namespace

void ReloadObject(const Object& obj, Str path) {
  // Names in the cache are relative to the data folder, so the path is cut down the same way
  // before it is compared.
  const Str rel = SkipStartPath(path, GetDataFolder());
  Bool found = false;
  // Held over the whole search and update, so that the indices keep meaning the same objects.
  ObjectCache.lock();
  for (Int i = ObjectCache.elms() - 1; i >= 0; i--) {
    // ComparePath gives 0 for equal paths, so anything else is passed over.
    if (ComparePath(ObjectCache.elm(i).name.data, rel.data)) continue;
    found = true;
    Object& held = ObjectCache[i];
    if (&held != &obj) held = obj;
    // Other templates may be based on this one, so all of them are brought up to date before the
    // placed objects in the world read from them.
    for (Int k = ObjectCache.elms() - 1; k >= 0; k--) ObjectCache[k].updateBase().updateBaseAll();
    WorldEdit.areas.grid.func(UpdatePlacedObjects, nullptr);
    break;
  }
  ObjectCache.unlock();
  // A path the cache doesn't hold may be a newly saved object, which the list has yet to show.
  if (!found) ObjProps.refreshObjectList();
}

}  // namespace Edit
}  // namespace OE
