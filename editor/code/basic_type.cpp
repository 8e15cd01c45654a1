/*
 * Rates how well a value of one basic class converts to another, chosen by the target class, with
 * 0 for no conversion.
 */
#include "editor/code/basic_type.h"

namespace OE {
namespace Edit {

Int ConversionScore(Int from, Int to) {
  // None and enum fall through to the switch, so enum to enum scores 0 while enum to int scores 3.
  if (from == to && from != BT_NONE && from != BT_ENUM) return 4;
  switch (to) {
    case BT_BOOL:
      return (from == BT_INT || from == BT_FLOAT || from == BT_DOUBLE || from == BT_CHAR) ? 2 : 0;
    case BT_INT:
      if (from == BT_BOOL || from == BT_CHAR || from == BT_ENUM) return 3;
      return (from == BT_FLOAT || from == BT_DOUBLE) ? 2 : 0;
    case BT_FLOAT:
      if (from == BT_BOOL || from == BT_INT) return 3;
      return from == BT_DOUBLE ? 2 : 0;
    case BT_DOUBLE:
      return (from == BT_BOOL || from == BT_INT || from == BT_FLOAT) ? 3 : 0;
    case BT_CHAR:
      return from == BT_INT ? 2 : 0;
    default:
      return 0;
  }
}

}  // namespace Edit
}  // namespace OE
