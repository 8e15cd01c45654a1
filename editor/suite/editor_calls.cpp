// The calls between the editors (editor/frame/editor_calls.h), wired to the editors they reach.

#include "editor/frame/editor_calls.h"

#include "editor/assets/material_editor.h"
#include "editor/assets/material_list.h"
#include "editor/assets/model_editor.h"
#include "editor/world/material_brush.h"
#include "engine/core/chars.h"

namespace OE {
namespace Edit {

namespace {

// A Str may hold a null pointer; the comparison below gets an empty string instead.
const Char* OrEmpty(const Str& s) { return s.data ? s.data : u""; }

}  // namespace

void SetBrushMaterial(const MaterialPtr& material) { MaterialBrush.setMaterial(MaterialBrush.selected, material); }

void EditMaterial(const MaterialPtr& material) {
  MaterialEditor.set(material);
  MaterialEditor.activate();
}

void CycleMaterials(_Memc<MaterialPtr> list) { MaterialEditor.cycle(list); }

void ToggleMaterialList() { MaterialList.toggleActivate(); }

void EditModel(const Str& mesh, const Str& phys, const Str* skeleton, Int mode) {
  ModelEditor.openMesh(mesh);
  ModelEditor.openPhys(phys);
  // skelName is read after openMesh, so what the mesh left there is compared with the wanted
  // skeleton. An equal path is not opened again, and a null pointer leaves the skeleton alone.
  if (skeleton && !EqualPath(OrEmpty(*skeleton), OrEmpty(ModelEditor.skelName))) ModelEditor.openSkeleton(*skeleton);
  // Set last, once everything the mode shows has been opened.
  ModelEditor.setMode(mode);
}

}  // namespace Edit
}  // namespace OE
