#pragma once

#include "engine/core/types.h"

namespace OE {

constexpr UInt CPU_SSE2 = 0x8;

// The processor check made first at application create.
struct Cpu {
  Int cores = 0;     // processors in the process's affinity mask, at least 1
  UInt features = 0; // CPU_* bits

  // Finds the features (fatal without SSE2), counts the usable cores and sets the
  // calling thread's floating-point precision.
  void create();
};

extern constinit Cpu TheCpu;

// The number of usable cores found by the processor check.
inline Int CpuCores() { return TheCpu.cores; }

// Double (53-bit) precision for the calling thread's floating-point unit. The x86-64
// build computes float and double with SSE2, whose precision has no setting: nothing
// to do there.
void SetFpuPrecision();

}  // namespace OE
