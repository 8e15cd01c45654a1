#include "engine/render/noop.h"

namespace OE {

void NoOp() {}

}  // namespace OE
