#pragma once

// What a piece of work costs in CPU time, not in wall time: on a busy machine the wall clock
// also counts the time other programs had the processor, so a bound on the cost of an
// algorithm is checked on the CPU time it took.

#include <time.h>

#include <chrono>

namespace TestSupport {

namespace cpu_time_detail {

inline std::chrono::nanoseconds Read(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

}  // namespace cpu_time_detail

// The CPU time the calling thread has used so far.
inline std::chrono::nanoseconds ThreadCpuTime() { return cpu_time_detail::Read(CLOCK_THREAD_CPUTIME_ID); }

// The CPU time every thread of the process has used so far (work a library hands to its own
// threads included).
inline std::chrono::nanoseconds ProcessCpuTime() { return cpu_time_detail::Read(CLOCK_PROCESS_CPUTIME_ID); }

}  // namespace TestSupport
