// A small device on a hidden window for programs that work on images without opening the
// display (tools, benchmarks, tests). Made once per process; each call attaches it to the
// display again and reads its capabilities.
#pragma once

#include "engine/core/types.h"

namespace OE {

Bool AttachBareDevice();

}  // namespace OE
