#include "engine/render/noop.h"

namespace OE {

void NoOp() {}
void NoOp(void*) {}

}  // namespace OE
