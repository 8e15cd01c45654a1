// Stand-in: the code editor's services that the editor frame calls, recording each call.

#include "editor/code/code_editor.h"

#include "editor/common/editor_mode.h"
#include "editor/common/stand_in_log.h"
#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"

namespace OE {
namespace Edit {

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
