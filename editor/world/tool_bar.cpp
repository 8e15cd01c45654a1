#include "editor/world/tool_bar.h"

#include "engine/app/display.h"
#include "engine/graphics/text_style.h"
#include "engine/gui/gui.h"
#include "engine/math/scalar.h"

namespace OE {
namespace Edit {

namespace {
constexpr float BAR = 0.045f;
constexpr Int MIN_PIXELS = 17;
}  // namespace

float ToolBarHeight() {
  if (D.resH <= 0) return BAR;
  return Max(BAR, D.pixelToScreenSize(VecI2(0, MIN_PIXELS)).y);
}

float ToolBarExtra() { return ToolBarHeight() - BAR; }

float ToolTitleWidth(const Str& title) {
  const float bar = ToolBarHeight();
  TextStyle s = TheGui.textStyles[GUI_TS_TITLE];
  s.size = Vec2(0.87f * bar, 0.87f * bar);
  // The title starts 0.2 bars in from the left edge; a margin on its right.
  return s.textWidth(title) + 0.2f * bar + 0.03f;
}

float ToolFrame() { return TheGui.windowStyle.outerBorder(); }

}  // namespace Edit
}  // namespace OE
