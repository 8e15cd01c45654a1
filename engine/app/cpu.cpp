#include "engine/app/cpu.h"

#include <sched.h>

#include <cerrno>

#include "engine/app/fatal.h"

namespace OE {

constinit Cpu TheCpu;

namespace {

// Processors in the calling thread's affinity mask; 0 when it cannot be read.
Int AffinityCount() {
  for (Int n = 1024; n <= (1 << 20); n *= 2) {
    cpu_set_t* set = CPU_ALLOC(n);
    if (!set) return 0;
    size_t size = CPU_ALLOC_SIZE(n);
    Int count = -1;
    if (sched_getaffinity(0, size, set) == 0) count = CPU_COUNT_S(size, set);
    Int error = errno;
    CPU_FREE(set);
    if (count >= 0) return count;
    if (error != EINVAL) return 0;  // EINVAL: the kernel's mask is larger
  }
  return 0;
}

}  // namespace

void Cpu::create() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("sse2")) features |= CPU_SSE2;
  if (!(features & CPU_SSE2)) Exit(u"SSE2 instruction set not detected in your CPU.");
  cores = AffinityCount();
  if (cores < 1) cores = 1;
  SetFpuPrecision();
}

void SetFpuPrecision() {
  // float and double use SSE2 on x86-64: there is no precision control to set.
}

}  // namespace OE
