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
  // White titles without the shadow: at bar heights under 20 pixels the shadow greys the
  // strokes of the letters over the blue bar.
  s[GUI_TS_TITLE].shade = 255;
  s[GUI_TS_TITLE].shadow = 0;
}

void RestoreTextStyles() {
  if (!HaveSaved) return;
  for (Int i = 0; i < GUI_TEXT_STYLES; i++) TheGui.textStyles[i] = Saved[i];
  HaveSaved = false;
}

}  // namespace Edit
}  // namespace OE
