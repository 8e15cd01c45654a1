#include "editor/frame/editor_text_styles.h"

#include "engine/gui/gui.h"

namespace OE {
namespace Edit {

namespace {

TextStyle Saved[GUI_TEXT_STYLES] = {TextStyle(nullptr), TextStyle(nullptr), TextStyle(nullptr),
                                    TextStyle(nullptr), TextStyle(nullptr), TextStyle(nullptr),
                                    TextStyle(nullptr), TextStyle(nullptr), TextStyle(nullptr)};
bool HaveSaved = false;

}  // namespace

void ApplyEditorTextStyles() {
  TextStyle* s = TheGui.textStyles;
  if (!HaveSaved)
    for (Int i = 0; i < GUI_TEXT_STYLES; i++) Saved[i] = s[i];
  HaveSaved = true;
  // Grey captions are thinned by the font's contrast power at button heights of 10 pixels;
  // black ones are not.
  s[GUI_TS_BUTTON].color = Color(0, 0, 0, s[GUI_TS_BUTTON].color.a);
  s[GUI_TS_TITLE].shade = 255;
}

void RestoreTextStyles() {
  if (!HaveSaved) return;
  for (Int i = 0; i < GUI_TEXT_STYLES; i++) TheGui.textStyles[i] = Saved[i];
  HaveSaved = false;
}

}  // namespace Edit
}  // namespace OE
