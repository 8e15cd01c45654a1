/*
 * Draws the bar's outline and its remaining part, working from the ratio of value to max.
 */
#include "game/frame/progress_bar.h"

#include "engine/math/rect.h"

namespace SVGame {

void DrawProgressBar(ProgressBar& bar) {
  if (!bar.visible) return;
  const OE::Vec2 half(bar.size.x / 2, bar.size.y / 2);
  OE::Rect box(OE::Vec2(bar.center.x - half.x, bar.center.y - half.y),
               OE::Vec2(bar.center.x + half.x, bar.center.y + half.y));
  if (bar.hasBorder) {
    OE::Rect outline = box;
    outline.extend(bar.border);
    outline.draw(bar.borderColor, false);
  }
  const float f = bar.max > 0 ? bar.value / bar.max : 1.0f;
  OE::Rect fill = box;
  // With a width of 10 and a value of 25 out of 100, the right edge moves left by 2.5.
  fill.max.x = box.max.x - bar.size.x * f;
  // Nothing is filled once the value reaches the maximum.
  if (fill.max.x > fill.min.x) fill.draw(bar.fillColor, true);
  // A ratio of 0.25 gives 255 - 32 = 223.
  const float a = 255 - f * 128;
  bar.fillColor.a = OE::Byte(a < 0 ? 0 : a > 255 ? 255 : OE::Int(a));
}

}  // namespace SVGame
