#pragma once

// Basic type classes of values and how well one converts to another.

#include "engine/core/types.h"

namespace OE {
namespace Edit {

using BasicType = Int;
enum : Int {
  BT_NONE = 0,
  BT_VOID = 1,
  BT_BOOL = 2,
  BT_INT = 3,
  BT_FLOAT = 4,
  BT_DOUBLE = 5,
  BT_CHAR = 6,
  BT_ENUM = 7,
};

// 4 for the same class (not none or enum), 3 or 2 for good and lesser conversions, else 0.
Int ConversionScore(Int from, Int to);

}  // namespace Edit
}  // namespace OE
