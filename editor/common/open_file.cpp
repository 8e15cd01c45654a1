/*
 * Sends a file to the editor for its extension, copies saved resources back over the cached ones,
 * tests whether paths lie inside folders and prepares meshes for saving. The store functions work
 * on the shared caches and then refresh the matching list in ObjProps, so the editors pick up a
 * save without reading the file again. Folder tests bring both sides to canonical form first,
 * which lets a file that is yet to be written be checked too.
 */
#include "editor/common/open_file.h"

#include <string>
#include <vector>

#include "editor/code/code_editor.h"
#include "editor/common/data_browser.h"
#include "editor/common/editor_mode.h"
#include "editor/common/gui_editor.h"
#include "engine/core/str.h"
#include "engine/graphics/material.h"
#include "engine/gui/edit_widgets.h"
#include "engine/math/matrix.h"
#include "editor/common/material_editor.h"
#include "editor/common/model_editor.h"
#include "editor/world/object_properties.h"
#include "editor/sync/sync_message.h"
#include "engine/mesh/object.h"
#include "editor/world/world_editor.h"
#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "engine/core/shell_open.h"

namespace OE {
namespace Edit {

namespace {

Bool ExtIs(const Str& ext, std::initializer_list<const Char*> names) {
  for (const Char* n : names)
    if (Equal(ext.data, n)) return true;
  return false;
}

}  // namespace

void OpenFile(Str name, Bool shellOpenOthers) {
  if (!name.length) return;
  const Str ext = ExtensionPart(name);
  if (ExtIs(ext, {u"pak", u"gfx", u"font"})) {
    // The archive, image or font is not opened; the browser goes to its folder with the file's
    // name, and mode 0 brings the browser up.
    DataBrowser.go(FolderPart(name), FileNamePart(name));
    SetMode(0);
    return;
  }
  if (ExtIs(ext, {u"ov", u"ovproj"})) {
    CodeEditor.open(name);
    return;
  }
  if (ExtIs(ext, {u"txds"})) {
    // Without a window the file still counts as handled, so it never reaches ShellOpen.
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
    // Only a successful load ends here. An object that fails to load runs on through the tests
    // below and can reach ShellOpen.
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
  // This test stands after the mesh and mshg case, so those two are opened directly and only other
  // mesh formats are imported.
  if (KindOfExtension(ext) == FILE_KIND_MESH) {
    ModelEditor.importFile(name);
    return;
  }
  if (shellOpenOthers) ShellOpen(name, Str(), false);
}

// ---------------------------------------------------------------- store-back

void StoreMesh(const Mesh& mesh, Str name) {
  if (Mesh* held = MeshCache.find(name, nullptr, true)) {
    // When the saved mesh is itself the cached one there is nothing to copy, and create would be
    // reading from the mesh it is rebuilding.
    if (held != &mesh) {
      held->create(mesh, MESH_ALL);
      held->setShader();
    }
    // Pairs with the successful find above, on the self-copy path as well; an early return before
    // it would leave the count raised.
    MeshCache.decRef(held);
  }
  ObjProps.refreshMeshList();
}

void StoreSkeleton(const Skeleton& skel, Str name) {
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
  // The grid hands over untyped cell data; a cell without an area is skipped.
  const Area* a = static_cast<const Area*>(cell.data);
  if (!a) return;
  for (Int k = a->objects.count - 1; k >= 0; k--)
    if (WorldObject* o = a->objects[k]) {
      // The base data is brought up to date first, so that the new instance is made from the
      // reloaded values.
      o->updateBase().updateBaseAll();
      o->createInstance();
    }
}

}  // namespace

// Replaces the cached template, then updates what derives from it: first the cached templates,
// then the placed objects. The order matters because placed objects read the templates.
void ReloadObject(const Object& obj, Str path) {
  // Cache names are compared relative to the data folder, so a full path has that start removed.
  const Str rel = SkipStartPath(path, GetDataFolder());
  Bool found = false;
  // Held for the whole walk, because elements are reached by index and the nested loop goes over
  // the same cache.
  ObjectCache.lock();
  for (Int i = ObjectCache.elms() - 1; i >= 0; i--) {
    // ComparePath gives zero for equal paths, so a nonzero result means another object.
    if (ComparePath(ObjectCache.elm(i).name.data, rel.data)) continue;
    found = true;
    Object& held = ObjectCache[i];
    if (&held != &obj) held = obj;
    // Every cached template is updated, not just this one, since others may use it as their base.
    for (Int k = ObjectCache.elms() - 1; k >= 0; k--) ObjectCache[k].updateBase().updateBaseAll();
    WorldEdit.areas.grid.func(UpdatePlacedObjects, nullptr);
    break;
  }
  ObjectCache.unlock();
  if (!found) ObjProps.refreshObjectList();
}

// ---------------------------------------------------------------- folders

namespace {

Bool IsSep(Char c) { return c == u'/' || c == u'\\'; }

// The canonical form of a path that may not exist: its nearest existing parent made
// canonical, then the missing components added with "." and ".." applied to the text.
Str CanonicalAnyPath(const Str& path) {
  if (!path.length) return Str();
  // A relative path starts at the current folder.
  const Str absolute = IsSep(path.data[0]) ? path : CurrentFolder() + u"/" + path;
  std::u16string p(absolute.data, size_t(absolute.length));
  // Filled from the end of the path towards its root, hence read backwards when the path is put
  // together. With only /data existing, /data/new/../x gives x, .., new; rebuilding goes
  // /data/new, /data, /data/x.
  std::vector<std::u16string> missing;
  for (;;) {
    const Str c = CanonicalPathOS(Str(p.c_str()));
    if (c.length) {
      std::u16string out(c.data, size_t(c.length));
      for (Int i = Int(missing.size()) - 1; i >= 0; i--) {
        const std::u16string& part = missing[size_t(i)];
        if (part.empty() || part == u".") continue;
        if (part == u"..") {
          const size_t cut = out.find_last_of(u"/\\");
          // A cut at index 0 is the root's separator, which is kept: /data followed by .. becomes
          // / and not an empty path.
          if (cut != std::u16string::npos) out.erase(cut == 0 ? 1 : cut);
          continue;
        }
        if (out.empty() || !IsSep(out.back())) out += u'/';
        out += part;
      }
      return Str(out.c_str());
    }
    // Strip the last component (and the separators before it).
    size_t end = p.size();
    while (end > 0 && IsSep(p[end - 1])) end--;
    const size_t cut = p.find_last_of(u"/\\", end ? end - 1 : 0);
    // This ends the loop: each round shortens p, and once only separators remain end is 0.
    if (end == 0 || cut == std::u16string::npos) return Str();  // not even the root exists
    missing.push_back(p.substr(cut + 1, end - cut - 1));
    p.resize(cut == 0 ? 1 : cut);
  }
}

// path must already be canonical; only folder is converted here. An empty or unresolvable folder
// contains nothing.
Bool Inside(const Str& path, const Str& folder) {
  if (!folder.length) return false;
  const Str f = CanonicalAnyPath(folder);
  return f.length && CanonicalInside(path, f);
}

}  // namespace

Bool InsideFolder(Str path, Str folder) {
  const Str canonical = CanonicalAnyPath(path);
  return canonical.length && Inside(canonical, folder);
}

// The canonical form serves the test only; the caller gets back its own spelling of path. A path
// that cannot be resolved gives folder.
Str ChooseFolder(Str path, Str folder) {
  const Str canonical = CanonicalAnyPath(path);
  if (canonical.length && (Inside(canonical, Str(GetDataFolder())) || Inside(canonical, folder))) return path;
  return folder;
}

// ---------------------------------------------------------------- saving a mesh

void FinalizeMesh(Mesh& mesh) {
  // Runs before setRender so that the render data is built without the excluded components.
  mesh.exclude(0x1C77E00);
  mesh.setRender();
  mesh.setBox();
  // The LODs' base data goes last, after the render data and the box have been made. The main mesh
  // keeps its own.
  for (Int i = mesh.lods.count - 1; i >= 0; i--) mesh.lods[i].delBase();
}

}  // namespace Edit
}  // namespace OE
