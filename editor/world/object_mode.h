#pragma once

// The object mode's own windows: "Object Position", which moves the selected objects by a typed
// position, and "Set Grid Size", which holds the grid sizes and the two aligning switches;
// the drag scale rule of the world views.

#include "engine/core/array.h"
#include "engine/graphics/text_style.h"
#include "engine/gui/button.h"
#include "engine/gui/edit_widgets.h"
#include "engine/gui/property.h"
#include "engine/gui/text.h"
#include "engine/gui/text_line.h"
#include "engine/gui/value_widgets.h"
#include "engine/gui/window.h"

namespace OE {
namespace Edit {

struct ObjectPos : Window {
  Memb<Property> rows{32};  // "X", "Y", "Z"
  TextStyle textStyle;
  Button okButton, cancelButton;
  Bool applying = false;
  Vec pendingMove{0, 0, 0};

  void hide() override;  // applies the pending move first when visible
  void show() override;  // refreshes when it was hidden

  void create();
  void refresh();
  void rowChanged();
  void apply();
  void ok();
  void cancel();
};

struct ObjectGrid : ClosableWindow {
  OE::Text labels[2];
  CheckBox alignHorizontal, alignVertical;
  TextLine horizontal, vertical;
  Button okButton;

  void activate() override;
  void update(const GuiCtx& ctx) override;

  void create();
};

extern ObjectPos ObjPos;
extern ObjectGrid ObjGrid;

// The scale for dragging points in the world views: 1 (false) in an orthographic view, left
// to the caller (true) with the first-person camera, else the camera's distance (false).
Bool DragScale(float& scale);

}  // namespace Edit
}  // namespace OE
