#pragma once

// What a piece of work costs in CPU time, not in wall time: on a busy machine the wall clock
// also counts the time other programs had the processor, so a bound on the cost of an
// algorithm is checked on the CPU time it took.

#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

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

// The CPU time another running process (a server the test started) has used so far, in the
// kernel's ticks; zero when it cannot be read.
inline std::chrono::nanoseconds ProcessCpuTime(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');  // the program's name may hold spaces
  if (close == std::string::npos) return {};
  std::istringstream fields(text.substr(close + 2));
  std::string skip;
  for (int i = 3; i < 14; i++) fields >> skip;  // state .. cmajflt
  long long user = 0, system = 0;
  if (!(fields >> user >> system)) return {};
  const long perSecond = sysconf(_SC_CLK_TCK);
  return std::chrono::nanoseconds((user + system) * 1000000000LL / (perSecond > 0 ? perSecond : 100));
}

// The time the calling thread spends blocked (in a sleep, a poll, a wait for an event) between
// its construction and seconds(): the wall time less what the thread ran and what it stood
// ready for a processor that other programs held. A bound on how long a call waits holds on a
// busy machine too.
class BlockedTime {
 public:
  BlockedTime() : wall_(Wall()), scheduled_(Scheduled()) {}
  double seconds() const {
    const std::chrono::nanoseconds wall = Wall() - wall_, scheduled = Scheduled() - scheduled_;
    return std::chrono::duration<double>(wall - scheduled).count();
  }

 private:
  static std::chrono::nanoseconds Wall() { return cpu_time_detail::Read(CLOCK_MONOTONIC); }
  // Time on a processor plus time waiting in the run queue (the kernel's scheduler statistics).
  static std::chrono::nanoseconds Scheduled() {
    std::ifstream in("/proc/thread-self/schedstat");
    long long run = 0, waited = 0;
    in >> run >> waited;
    return std::chrono::nanoseconds(run + waited);
  }
  std::chrono::nanoseconds wall_, scheduled_;
};

}  // namespace TestSupport
