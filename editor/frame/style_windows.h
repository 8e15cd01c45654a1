#pragma once

// Property windows whose rows edit a GUI style or a text style, and load one from a file.

#include "engine/core/str.h"
#include "engine/graphics/text_style.h"
#include "engine/gui/edit_widgets.h"
#include "engine/gui/gui_style.h"

namespace OE {
namespace Edit {

struct GuiStylePropWin : PropWin {
  GuiStyle style;

  // Loads the style (whatever the load gives), copies it into every row and activates.
  void openGuiStyle(Str name);
};

struct TextStylePropWin : PropWin {
  TextStyle style;

  void openTextStyle(Str name);
};

}  // namespace Edit
}  // namespace OE
