#pragma once

// The basic types live below the engine and the platform layers, which both include them.
#include "base/types.h"
