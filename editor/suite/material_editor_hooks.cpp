// The suite's material editor: how its edits reach the data browser, the model editor, the
// world editor's terrain material brush and the world editor's selected objects.

#include "editor/assets/data_browser.h"
#include "editor/frame/editor_mode.h"
#include "engine/core/str.h"
#include "engine/graphics/material.h"
#include "engine/gui/edit_widgets.h"
#include "engine/math/matrix.h"
#include "editor/assets/material_editor.h"
#include "editor/assets/model_editor.h"
#include "editor/assets/model_snapshot.h"
#include "editor/world/material_brush.h"
#include "editor/world/object_properties.h"
#include "editor/sync/sync_message.h"
#include "engine/mesh/object.h"
#include "editor/world/world_editor.h"
#include "engine/app/display.h"
#include "engine/app/fatal.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "engine/gui/gui.h"

namespace OE {
namespace Edit {

namespace {

// The first-slot materials of the parts, each once, in part order.
void FirstSlotMaterials(const MeshLod& lod, Int only, _Memc<MaterialPtr>& out) {
  // A negative `only` takes every part. Otherwise just that part counts, and an index past the end
  // leaves the list empty.
  for (Int i = 0; i < lod.parts.count; i++)
    if (only < 0 || i == only) out.include(lod.parts[i].materials[0]);
}

}  // namespace

void MaterialEditor2::beforeChange() { ModelSnapshot.take(); }

void MaterialEditor2::setDialogFolder() {
  // In the model editor the open mesh's folder comes first, so a new material is offered a place
  // beside it. Otherwise the folder of the material's own file is used. A material without a name
  // in the cache leaves the dialog's folder unchanged.
  if (CurrentMode() == 1 && ModelEditor.meshName.length) {
    io.path(FolderPart(ModelEditor.meshName), Str());
    return;
  }
  const Char* name = MaterialCache.name(edited.material);
  if (name && *name) io.path(FolderPart(InDataFolder(name)), Str());
}

// The target depends on the mode: the model editor in mode 1, and in mode 2 either the selected
// brush slot (edit mode 0) or the selected objects (edit mode 1). Elsewhere the call does nothing.
void MaterialEditor2::apply() {
  switch (CurrentMode()) {
    case 1:
      ModelEditor.applyMaterial(edited);
      break;
    case 2:
      if (WorldEdit.curEditMode == 0) {
        // `own` is the material held inside this editor. The brush would be left pointing at it,
        // so the user is told to save first and the brush keeps its present material.
        if (edited.material == &own) {
          TheGui.msgBox(PickLanguageText(u"Message", 21, u"Informacja", 25, u"\u0421\u043e\u043e\u0431\u0449\u0435\u043d\u0438\u0435", 22,
                                         u"Mensagem"),
                        PickLanguageText(u"Please save the material first", 21,
                                         u"Prosz\u0119 pierw zapisa\u0107 materia\u0142", 7,
                                         u"Bitte speichern Sie das Material zuerst", 25,
                                         u"\u041f\u043e\u0436\u0430\u043b\u0443\u0439\u0441\u0442\u0430, \u0441\u043e\u0445\u0440\u0430\u043d\u0438\u0442\u0435 "
                                         u"\u0441\u043f\u0435\u0440\u0432\u0430 \u043c\u0430\u0442\u0435\u0440\u0438\u0430\u043b",
                                         22, u"Por favor grave primeiro o material"));
          return;
        }
        MaterialBrush.setMaterial(MaterialBrush.selected, edited);
      } else if (WorldEdit.curEditMode == 1) {
        // Earlier undo steps are dropped first, and each object then saves its state before it is
        // altered, so what can be undone is this one change over the whole selection.
        WorldEdit.clearUndo();
        for (Int i = WorldEdit.selection.count - 1; i >= 0; i--) {
          WorldObject* o = WorldEdit.selection[i];
          if (!o) continue;
          o->saveUndo();
          o->setMaterial(true, edited);
          o->changed();
        }
        // Once after the loop, when all the objects have their new material.
        ObjProps.refresh();
      }
      break;
    default:
      break;
  }
}

void MaterialEditor2::pickNext() {
  switch (CurrentMode()) {
    case 0: {
      _Memc<MaterialPtr> list;
      DataBrowserPreviewMaterials(list);
      cycle(list);
    } break;
    case 1: {
      const Mesh& mesh = ModelEditor.mesh;
      // An index that doesn't fit the present mesh turns into -1, which FirstSlotMaterials reads
      // as all parts: part 5 of a mesh with three parts cycles through the materials of all three.
      const Int part = ModelEditor.part >= 0 && ModelEditor.part < mesh.parts.count ? ModelEditor.part : -1;
      _Memc<MaterialPtr> list;
      FirstSlotMaterials(mesh, part, list);
      cycle(list);
    } break;
    case 2:
      if (WorldEdit.curEditMode == 0) {
        set(MaterialBrush.material(true));
      } else if (WorldEdit.curEditMode == 1 && WorldEdit.selection.count && WorldEdit.selection[0]) {
        // Only the first selected object is asked. Its own material wins if it overrides the
        // mesh's; otherwise the materials of its mesh are cycled through, and without a mesh
        // nothing is picked.
        const Object& o = *WorldEdit.selection[0];
        if (o.overrides & OBJ_OVR_MATERIAL) {
          set(o.material);
        } else if (o.mesh) {
          _Memc<MaterialPtr> list;
          FirstSlotMaterials(*o.mesh, -1, list);
          cycle(list);
        }
      }
      break;
    default:
      break;
  }
}

void MaterialEditor2::saved() {
  Mesh& mesh = ModelEditor.mesh;
  // Parts that used the editor's own material move over to the one `edited` now refers to, in any
  // of their four slots. Otherwise they would go on following later edits to `own`.
  for (Int i = 0; i < mesh.parts.count; i++)
    for (Int s = 3; s >= 0; s--)
      if (mesh.parts[i].materials[s].material == &own) mesh.parts[i].materials[s] = edited;
  ObjProps.refreshMaterialList();
}

void MaterialEditor2::changed() {
  Mesh& mesh = ModelEditor.mesh;
  for (Int l = mesh.lodCount() - 1; l >= 0; l--) {
    // The further LODs from the last, then LOD 0.
    MeshLod& lod = l == 0 ? static_cast<MeshLod&>(mesh) : mesh.lods[l - 1];
    for (Int i = 0; i < lod.parts.count; i++) {
      MeshPart& p = lod.parts[i];
      // Only the first slot counts here. A part using the material gets its tangents settled
      // before its render data is made, as the render data is built from the part's vertices.
      if (p.materials[0] != edited) continue;
      p.setAutoTanBin();
      p.setRender(true);
    }
  }
  D.setShaders(0);
  MaterialBrush.refreshSlots();
}

}  // namespace Edit
}  // namespace OE
