// Stand-in: the model editor's file opening and import, recording each call until the
// editor opens, imports and saves model files itself.

#include "editor/common/model_editor.h"
#include "editor/common/stand_in_log.h"

namespace OE {
namespace Edit {

void ModelEditorClass::openMesh(Str name) { StandInCall("ModelEditor.openMesh", name); }
void ModelEditorClass::openSkeleton(Str name) { StandInCall("ModelEditor.openSkeleton", name); }
void ModelEditorClass::openAnim(Str name) { StandInCall("ModelEditor.openAnim", name); }
void ModelEditorClass::openPhys(Str name) { StandInCall("ModelEditor.openPhys", name); }
void ModelEditorClass::openParticles(Str name) { StandInCall("ModelEditor.openParticles", name); }
void ModelEditorClass::editObject(const Object&) { StandInCall("ModelEditor.editObject"); }
void ModelEditorClass::importModel(Str name) { StandInCall("ModelEditor.importModel", name); }

}  // namespace Edit
}  // namespace OE
