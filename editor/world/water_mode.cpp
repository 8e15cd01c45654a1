// The water edit mode: the "Lakes" and "Rivers" kinds.

#include "editor/common/editor_mode.h"
#include "editor/world/edit_mode.h"
#include "editor/world/world_editor.h"

namespace OE {
namespace Edit {

void EditModeWater::createWindows() {
  WorldEditor& w = WorldEdit;
  RegisterGlobalKind(u"Lakes", w.lakes, w.lakeList, Int(sizeof(Lake)), ElementConstructor<Lake>(),
                     ElementDestructor<Lake>(), Lake::Copy, Lake::Restore);
  RegisterGlobalKind(u"Rivers", w.rivers, w.riverList, Int(sizeof(River)), ElementConstructor<River>(),
                     ElementDestructor<River>(), River::Copy, River::Restore);
  if (MainMenu.exists(u"Water")) MainMenu.show(u"Water", false);
  StandInEditMode::createWindows();
}

}  // namespace Edit
}  // namespace OE
