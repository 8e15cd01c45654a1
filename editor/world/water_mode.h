#pragma once

// The water edit mode's windows: "Water Modes", whose tabs say whether lakes or rivers are
// edited, and the water material window with the material's parameter rows, its "File" menu
// and the pick buttons that get a material from, apply it to or reset a lake or river.

#include "engine/graphics/text_style.h"
#include "engine/gui/menu.h"
#include "engine/gui/property.h"
#include "engine/gui/tabs.h"
#include "engine/gui/window.h"
#include "engine/render/water.h"

namespace OE {
namespace Edit {

struct Lake;
struct River;

inline constexpr Int WATER_MODE_INDEX = 4;
inline constexpr float LAKE_HOVER_REACH = 0.1f;    // screen units: beyond it nothing is hovered
inline constexpr float RIVER_HOVER_REACH = 0.06f;  // a river point must be strictly nearer

struct WaterEdit : Window {
  Tabs tabs;  // "Lake" (0), "River" (1)

  void create();
};

// Pick modes of the water material window's buttons.
enum : Int { WATER_PICK_GET = 0, WATER_PICK_APPLY = 1, WATER_PICK_DEFAULT = 2 };

struct WaterParamsEditor : Window {
  Tabs pickTabs;
  Memb<Property> rows{32};
  Menu menu;
  WaterMaterial* current = nullptr;  // never null after create
  WaterMaterial temp;                // the unnamed material "New" starts
  TextStyle textStyle;

  void create();
  // Null starts a new temporary material.
  void setMaterial(WaterMaterial* m);
  void refresh();
  void update(const GuiCtx& ctx) override;

  void newMaterial();
  // The current material's name in the water-material cache (empty for the temporary one).
  Str currentName() const;
  // The material file dialog's answers.
  void saveAs(Str path);
  void loadFrom(Str path);
  void reload();
  void overwrite();
};

// Selects the "Lake" (0) or "River" (1) tab and applies the tab rule: at most one lake or one
// river is hovered and selected.
void SelectWaterTab(Int tab);

extern WaterEdit WaterModes;
extern WaterParamsEditor WaterParams;

// The extension of water material files.
inline constexpr const Char* WATER_MATERIAL_EXT = u"wmtl";

// The scales of lake and river drags, kept from the push in first person.
extern float LakeDragScale, RiverDragScale;

}  // namespace Edit
}  // namespace OE
