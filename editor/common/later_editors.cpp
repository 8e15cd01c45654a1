// Stand-in: the later editors' operations that the frame calls, recording each call.

#include "editor/common/later_editors.h"

#include "editor/common/stand_in_log.h"

namespace OE {
namespace Edit {

void DataBrowserClass::visible(Bool on) { StandInCall("Browser.visible", Int(on)); }
void DataBrowserClass::goTo(Str name) { StandInCall("Browser.goTo", name); }

void GuiEditorClass::visible(Bool on) { StandInCall("GuiEditor.visible", Int(on)); }
void GuiEditorClass::load(Str name) {
  StandInCall("GuiEditor.load", name);
  fileName = name;
}

void OpenTextStyle(PropWin&, Str name) { StandInCall("TextStyleWindow.open", name); }
void OpenGuiStyle(PropWin&, Str name) { StandInCall("GuiStyleWindow.open", name); }

void ModelSnapshotTake() { StandInCall("ModelSnapshot.take"); }
void DataBrowserPreviewMaterials(_Memc<MaterialPtr>& out) {
  StandInCall("Browser.previewMaterials");
  out.clear();
}

}  // namespace Edit
}  // namespace OE
