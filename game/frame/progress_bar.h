#pragma once

// A flat time bar drawn beside the park's request icons: a box at a centre, optionally
// outlined, whose fill shrinks from the right as the value grows towards the maximum.

#include "engine/core/types.h"
#include "engine/math/color.h"
#include "engine/math/vec.h"

namespace SVGame {

struct ProgressBar {
  OE::Byte visible = 0;
  float max = 0;
  float value = 0;
  OE::Vec2 center{0, 0};
  OE::Vec2 size{0, 0};  // screen units
  float border = 0;
  OE::Byte hasBorder = 0;
  OE::Color borderColor{0, 0, 0, 0};
  OE::Color fillColor{0, 0, 0, 0};
};

// Nothing when not visible. A maximum of 0 or less counts as the value (the bar is empty).
// Leaves the fill colour's alpha at 255 - 128 x value / max for the next frame.
void DrawProgressBar(ProgressBar& bar);

}  // namespace SVGame
