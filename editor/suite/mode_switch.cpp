// The mode switch's reach into the editors, declared in the frame (editor/frame/editor_mode.h):
// which editor each mode shows, and what the title names of what it has open.

#include "editor/assets/data_browser.h"
#include "editor/assets/gui_editor.h"
#include "editor/assets/model_editor.h"
#include "editor/code/code_editor.h"
#include "editor/frame/editor_mode.h"
#include "editor/world/world_editor.h"
#include "engine/app/app.h"
#include "engine/app/keyboard.h"
#include "engine/app/window.h"
#include "engine/core/file_system.h"

namespace OE {
namespace Edit {

// Modes 0 to 4 are the browser, model, world, GUI and code editors, and -1 is none of them, which
// hides them all.
void ApplyMode(Int mode) {
  if (mode >= 1 && mode <= 4)
    MainMenu.show();
  else
    MainMenu.hide();
  // The browser hides the bar but leaves it enabled; only -1 disables it.
  MainMenu.disabled = mode == -1;
  if (mode == 0 || mode == 1) ResetEnvironment();
  // The order is fixed, whichever editor was open: going from world to model shows the model
  // editor before the world editor is hidden.
  DataBrowser.visible(mode == 0);
  ModelEditor.visible(mode == 1);
  WorldEdit.visible(mode == 2);
  GuiEditor.visible(mode == 3);
  CodeEditor.visible(mode == 4);
  // The code editor keeps Alt+Enter for itself; in the other modes it switches the display.
  if (mode != 4)
    TheApp.flags |= APP_ALT_ENTER_SWITCH;
  else
    TheApp.flags &= ~UInt(APP_ALT_ENTER_SWITCH);
  TheKeyboard.exclusive(mode >= 1 && mode <= 3);
}

namespace {

// Paths inside the data folder lose that prefix, which keeps the title short.
Str Rel(const Str& path) { return SkipStartPath(path, GetDataFolder()); }

}  // namespace

void UpdateTitle() {
  Str title = TheApp.appName;
  switch (EditorMode) {
    case 1:
      title = title + u" - Mesh: " + Rel(ModelEditor.meshName) + u" (Linked Skeleton: " + Rel(ModelEditor.skelName) +
              u"), Animation: " + Rel(ModelEditor.animName);
      break;
    case 2:
      // A world that has no folder yet is titled "Temp".
      title = title + u" - World: " + (WorldEdit.worldFolder.length ? WorldEdit.worldFolder : Str(u"Temp"));
      break;
    case 3:
      title = title + u" - Gui Objects: " + Rel(GuiEditor.fileName);
      break;
    case 4:
      // The code editor supplies its own separator along with its text. Modes without a case show
      // just the application's name.
      title = title + CodeEditor.title();
      break;
    default:
      break;
  }
  WindowSetText(TheApp.window, title);
}

}  // namespace Edit
}  // namespace OE
