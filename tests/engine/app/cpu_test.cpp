/*
 * Checks that Cpu::create finds SSE2 and takes its core count from the calling thread's affinity
 * mask.
 */
#include "engine/app/cpu.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>

using namespace OE;

TEST(Cpu, FindsSse2AndCountsTheAffinityMask) {
  Cpu cpu;
  cpu.create();
  EXPECT_TRUE(cpu.features & CPU_SSE2);
  cpu_set_t set;
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  EXPECT_EQ(cpu.cores, CPU_COUNT(&set));
  EXPECT_GE(cpu.cores, 1);

  if (CPU_COUNT(&set) < 2) GTEST_SKIP() << "one processor only";
  // A thread limited to two processors reports two cores.
  Int limited = 0;
  // The narrowed mask goes on a separate thread because sched_setaffinity with pid 0 changes only
  // the calling thread; the test's own thread keeps its mask.
  std::thread t([&] {
    cpu_set_t two;
    CPU_ZERO(&two);
    for (Int i = 0, n = 0; i < CPU_SETSIZE && n < 2; i++) {
      if (CPU_ISSET(i, &set)) {
        CPU_SET(i, &two);
        n++;
      }
    }
    if (sched_setaffinity(0, sizeof two, &two) != 0) return;
    Cpu c;
    c.create();
    limited = c.cores;
  });
  t.join();
  EXPECT_EQ(limited, 2);
}
