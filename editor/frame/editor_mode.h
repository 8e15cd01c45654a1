#pragma once

// The editor suite's frame: the editor mode and what switching it shows, hides and hands
// over, the window title, the environment reset of the asset editors, the main menu bar and
// the mode tabs with their layout anchor.

#include "engine/core/str.h"
#include "engine/gui/combo_box.h"
#include "engine/gui/menu.h"
#include "engine/gui/tabs.h"
#include "engine/mesh/mesh.h"

namespace OE {
namespace Edit {

// -1 no editor, 0 data browser, 1 model editor, 2 world editor, 3 GUI editor, 4 code editor.
extern Int EditorMode;

Int CurrentMode();
// Stores, applies, retitles and selects the mode's tab quietly; the current mode does nothing.
void SetMode(Int mode);
// Shows the mode's editor and hides the others, with the menu bar and the keyboard hand-over
// (both reach every editor; the suite defines them: editor/suite/mode_switch.cpp).
void ApplyMode(Int mode);
// The application's name and what the current mode's editor has open, on the main window.
void UpdateTitle();
// The editors' neutral sky and no sun, clouds, fog or water.
void ResetEnvironment();
// Adds the editors' views' sun, a warm white light from above, in the renderer's collecting
// pass (the model editor's is a little dimmer).
void AddEditorSun(const Vec& color = Vec(0.9f, 0.9f, 0.85f));
// The parts' forward techniques from their materials. The editors' views draw forward whatever
// the main render type; under the deferred type the parts have none and would go to the blend
// list, drawn flat (unlit by the sun).
void UseForwardTechniques(Mesh& mesh);

// The editor main menu bar: below the corner square, the mode tabs right of it.
struct MainMenuClass : Menu {
  void parentChanged() override;
};

// The mode tabs: drawn over a grey strip across the whole clip width.
struct ModeTabsClass : Tabs {
  void draw(const GuiCtx& ctx) override;
};

extern MainMenuClass MainMenu;
extern ModeTabsClass ModeTabs;
extern ComboBox CornerCombo;

}  // namespace Edit
}  // namespace OE
