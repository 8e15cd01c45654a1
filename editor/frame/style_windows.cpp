/*
 * Loads a style file into the window's own style, then copies it to the rows before activating the
 * window.
 */
#include "editor/frame/style_windows.h"

namespace OE {
namespace Edit {

void GuiStylePropWin::openGuiStyle(Str name) {
  style.load(name);
  toGui(&style);
  activate();
}

void TextStylePropWin::openTextStyle(Str name) {
  style.load(name);
  toGui(&style);
  activate();
}

}  // namespace Edit
}  // namespace OE
