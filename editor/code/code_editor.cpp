// Stand-in: the code editor's services that the editor frame calls, recording each call.

#include "editor/code/code_editor.h"

#include "editor/code/code_data.h"
#include "engine/core/fatal_error.h"
#include "engine/core/file.h"

#include "editor/common/editor_mode.h"
#include "editor/common/stand_in_log.h"
#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"

namespace OE {
namespace Edit {

CodeEditorClass::Filter& CodeEditorClass::Filter::setProject(const Str& n) {
  expanded = true;
  type = 2;
  name = FileNamePart(n);
  icon.get(u"gui/project.gfx");
  return *this;
}

CodeEditorClass::Filter& CodeEditorClass::Filter::setFolder(const Str& n) {
  type = 3;
  name = FileNamePart(n);
  icon.get(u"gui/folder.gfx");
  return *this;
}

CodeEditorClass::Filter& CodeEditorClass::Filter::setFile(const Str& p, Bool b) {
  path = p;
  type = 4;
  name = FileNamePart(p);
  icon.get(u"gui/file.gfx");
  builtin = b;
  return *this;
}

Bool CodeEditorClass::loadData(Str name) {
  File f;
  return f.openRead(name) && LoadCodeData(f, *this);
}

void CodeEditorClass::requireData(Str name) {
  if (!loadData(name)) Exit(u"Error loading \"Code Editor.dat\".");
}

void CodeEditorClass::requireData(File& f) {
  if (!LoadCodeData(f, *this)) Exit(u"Error loading \"Code Editor.dat\".");
}

void CodeEditorClass::visible(Bool on) { StandInCall("Code.visible", Int(on)); }

void CodeEditorClass::open(Str name) {
  StandInCall("Code.open", name);
  fileName = name;
  SetMode(4);
  UpdateTitle();
}

Str CodeEditorClass::title() const {
  if (!fileName.length) return Str();
  const Str rel = SkipStartPath(fileName, GetDataFolder());
  return Str(Equal(ExtensionPart(fileName).data, u"ovproj") ? u" - Project: " : u" - File: ") + rel;
}

}  // namespace Edit
}  // namespace OE
