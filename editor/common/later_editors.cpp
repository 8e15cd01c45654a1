// Stand-in: the later editors' operations that the frame calls, recording each call.

#include "editor/common/later_editors.h"

#include <string>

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

void MaterialEditorClass::open(Str name) { StandInCall("MaterialEditor.open", name); }

void ParticleEditorClass::visible(Bool on) { StandInCall("ParticleEditor.visible", Int(on)); }

void OpenTextStyle(PropWin&, Str name) { StandInCall("TextStyleWindow.open", name); }
void OpenGuiStyle(PropWin&, Str name) { StandInCall("GuiStyleWindow.open", name); }

void ToolWindowStandIn::show() {
  shown = true;
  StandInCall((std::string(name) + ".show").c_str());
}
void ToolWindowStandIn::hide() {
  shown = false;
  StandInCall((std::string(name) + ".hide").c_str());
}

void DestructGenerateSetMaterial(MaterialPtr) { StandInCall("DestructGenerate.setMaterial"); }
void ModelSnapshotTake() { StandInCall("ModelSnapshot.take"); }

}  // namespace Edit
}  // namespace OE
