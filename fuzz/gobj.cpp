// GUI object files: the GUI editor's reader of "gobj" files of both versions, with the widget
// records of the thirteen editable types and the parent links into the GUI's desktop.
#include "editor/assets/gui_editor.h"
#include "engine/app/display.h"
#include "engine/app/game_hooks.h"
#include "engine/core/file.h"
#include "engine/gui/gui.h"
#include "fuzz/support/target.h"

// The target runs no game: no start-up hooks.
const OE::GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};

FUZZ_TARGET(data, size) {
  static bool gui = [] {
    OE::D.w = 800.0f / 600.0f;
    OE::D.h = 1;
    OE::D.resW = 800;
    OE::D.resH = 600;
    OE::TheGui.create();
    return true;
  }();
  (void)gui;
  OE::File f;
  f.openMemory(data, OE::Int(size));
  OE::Edit::GuiEditor.loadObjects(f);
  OE::Edit::GuiEditor.clear();
}
