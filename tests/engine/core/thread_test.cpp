#include "engine/core/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/core/frame_clock.h"
#include "engine/core/lock.h"
#include "address_space.h"
#include "tests/support/wait_for.h"

using namespace OE;
using Ms = std::chrono::milliseconds;

namespace {

auto Now() { return std::chrono::steady_clock::now(); }

// A generous bound on a wait for another thread.
const Int WAIT_MS = Int(TestSupport::WAIT_SECONDS * 1000);

// Waits (bounded) until a condition holds.
template <typename F>
Bool Eventually(F f) {
  return TestSupport::WaitFor(f);
}

// A thread whose time stands still except where the test moves it: the function "takes"
// its duration and every sleep slice is recorded and advances the time by its length.
struct FakeTime {
  static inline std::atomic<UInt> ms{0};
  static inline std::vector<Int> slices;
  static Bool frequency(ULong& f) {
    f = 1000;
    return true;
  }
  static ULong counter() { return ms; }
  static UInt milliseconds() { return ms; }
  static void sleep(Int n) {
    slices.push_back(n);
    ms += UInt(n);
  }
};
const TimeSource fakeTime = {FakeTime::frequency, FakeTime::counter, FakeTime::milliseconds,
                             FakeTime::sleep};

// A time source whose sleeps are recorded and last until the test lets them end.
struct GatedTime {
  static inline std::mutex lock;
  static inline std::condition_variable changed;
  static inline std::vector<Int> slices;
  static inline bool open = false;
  static Bool frequency(ULong& f) {
    f = 1000;
    return true;
  }
  static ULong counter() { return 0; }
  static UInt milliseconds() { return 0; }
  static void sleep(Int n) {
    std::unique_lock<std::mutex> hold(lock);
    slices.push_back(n);
    changed.notify_all();
    changed.wait(hold, [] { return open; });
  }
  static size_t slept() {
    std::lock_guard<std::mutex> hold(lock);
    return slices.size();
  }
  static void letSleepsEnd() {
    std::lock_guard<std::mutex> hold(lock);
    open = true;
    changed.notify_all();
  }
};
const TimeSource gatedTime = {GatedTime::frequency, GatedTime::counter, GatedTime::milliseconds,
                              GatedTime::sleep};

struct Timed {
  UInt duration = 0;
  Int calls = 0, maxCalls = 0;
  std::vector<UInt> starts;
  Thread* stopAt = nullptr;  // requests a stop from inside after maxCalls
};

Bool TimedStep(Thread& t) {
  Timed& d = *static_cast<Timed*>(t.user);
  d.starts.push_back(FakeTime::ms);
  FakeTime::ms += d.duration;
  return ++d.calls < d.maxCalls;
}

Bool Counting(Thread& t) {
  ++*static_cast<std::atomic<Int>*>(t.user);
  std::this_thread::sleep_for(Ms(1));
  return true;
}

Bool RecordId(Thread& t) {
  *static_cast<std::atomic<UInt>*>(t.user) = CurrentThreadId();
  std::this_thread::sleep_for(Ms(1));
  return true;
}

Bool Once(Thread& t) {
  ++*static_cast<std::atomic<Int>*>(t.user);
  return false;
}

}  // namespace

TEST(CriticalSection, RecursiveAndOwnedByCaller) {
  CriticalSection cs;
  EXPECT_FALSE(cs.ownedByCaller());
  cs.enter();
  cs.enter();
  EXPECT_TRUE(cs.ownedByCaller());
  Bool otherOwns = true, otherEntered = false;
  std::thread other([&] {
    otherOwns = cs.ownedByCaller();
    cs.enter();  // blocks until the main thread has left twice
    otherEntered = true;
    cs.leave();
  });
  cs.leave();
  EXPECT_TRUE(cs.ownedByCaller());  // still held once
  std::this_thread::sleep_for(Ms(20));
  EXPECT_FALSE(otherEntered);
  cs.leave();
  other.join();
  EXPECT_FALSE(otherOwns);
  EXPECT_TRUE(otherEntered);
  EXPECT_FALSE(cs.ownedByCaller());
}

TEST(CriticalSection, ExcludesOtherThreads) {
  CriticalSection cs;
  Int counter = 0;  // guarded by cs only
  auto work = [&] {
    for (Int i = 0; i < 100000; i++) {
      cs.enter();
      counter++;
      cs.leave();
    }
  };
  std::thread a(work), b(work);
  work();
  a.join();
  b.join();
  EXPECT_EQ(counter, 300000);
}

TEST(SignalEvent, AutoResetWakesOneWaiter) {
  SignalEvent e;
  EXPECT_TRUE(e.created());
  EXPECT_FALSE(e.wait(0));  // created unset
  e.set();
  EXPECT_TRUE(e.wait(0));
  EXPECT_FALSE(e.wait(10));  // reset by the wait

  std::atomic<Int> woken{0};
  // The second waiter is still waiting when the second set comes, however busy the machine.
  std::thread a([&] { woken += e.wait(2 * WAIT_MS); }), b([&] { woken += e.wait(2 * WAIT_MS); });
  std::this_thread::sleep_for(Ms(20));
  e.set();
  EXPECT_TRUE(Eventually([&] { return woken == 1; }));
  e.set();
  a.join();
  b.join();
  EXPECT_EQ(woken, 2);
}

TEST(Thread, NullFunctionAndSingleCall) {
  Thread t;
  EXPECT_TRUE(t.start(nullptr));
  EXPECT_EQ(t.handle, nullptr);
  EXPECT_TRUE(t.waitEnd(0));

  std::atomic<Int> calls{0};
  ASSERT_TRUE(t.start(Once, 0, 0, 0, &calls));
  EXPECT_NE(t.handle, nullptr);
  EXPECT_TRUE(t.waitEnd(WAIT_MS));
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(t.running);
  EXPECT_NE(t.handle, nullptr);  // ended, not yet shut down

  // A new start stops the old thread first; a null function leaves none.
  std::atomic<Int> more{0};
  ASSERT_TRUE(t.start(Counting, 0, 0, 0, &more));
  EXPECT_TRUE(Eventually([&] { return more > 0; }));
  EXPECT_TRUE(t.start(nullptr));
  EXPECT_EQ(t.handle, nullptr);
  EXPECT_FALSE(t.running);
  Int seen = more;
  std::this_thread::sleep_for(Ms(10));
  EXPECT_EQ(more, seen);
}

TEST(Thread, PeriodAndSleepDecideTheWait) {
  struct Case {
    UInt period, sleep, duration;
    std::vector<Int> slices;  // per pause between two calls
  };
  const Case cases[] = {
      {53, 0, 20, {33}},         // the rest of the period, one slice
      {53, 50, 20, {50}},        // the longer of the two
      {53, 0, 60, {}},           // over the period: no sleep
      {0, 250, 5, {100, 100, 50}},  // slices of at most 100 ms
      {0, 0, 5, {}},             // back to back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.period << "/" << c.sleep << "/" << c.duration);
    FakeTime::ms = 1000;
    FakeTime::slices.clear();
    SetTimeSource(&fakeTime);
    Timed d;
    d.duration = c.duration;
    d.maxCalls = 3;
    Thread t;
    ASSERT_TRUE(t.start(TimedStep, 0, c.period, c.sleep, &d));
    EXPECT_TRUE(t.waitEnd(WAIT_MS));
    t.shutdown(-1);
    SetTimeSource(nullptr);
    std::vector<Int> all;
    for (Int i = 0; i < 2; i++) all.insert(all.end(), c.slices.begin(), c.slices.end());
    EXPECT_EQ(FakeTime::slices, all);  // the last call returned false: no sleep after it
    ASSERT_EQ(d.starts.size(), 3u);
    UInt gap = d.starts[1] - d.starts[0];
    UInt want = c.duration;
    for (Int s : c.slices) want += UInt(s);
    EXPECT_EQ(gap, want);
  }
}

TEST(Thread, RealPeriodAndStopLatency) {
  std::atomic<Int> calls{0};
  Thread t;
  auto t0 = Now();
  ASSERT_TRUE(t.start(Counting, 0, 25, 0, &calls));
  EXPECT_TRUE(Eventually([&] { return calls >= 4; }));
  EXPECT_GE(Now() - t0, Ms(3 * 25 - 4));  // three full periods before the fourth call
  t.shutdown(-1);
  EXPECT_EQ(t.handle, nullptr);
  EXPECT_EQ(t.func, nullptr);
}

// A long sleep is cut by a stop request within one slice: a stop made during the first slice
// of a second's sleep ends the thread when that slice ends.
TEST(Thread, StopCutsASleepAfterItsSlice) {
  GatedTime::slices.clear();
  GatedTime::open = false;
  SetTimeSource(&gatedTime);
  Thread sleeper;
  std::atomic<Int> n{0};
  ASSERT_TRUE(sleeper.start(Counting, 0, 0, 1000, &n));
  EXPECT_TRUE(Eventually([] { return GatedTime::slept() == 1; }));
  sleeper.requestStop();
  EXPECT_TRUE(sleeper.wantStop());
  GatedTime::letSleepsEnd();
  EXPECT_TRUE(sleeper.waitEnd(WAIT_MS));
  sleeper.shutdown(-1);
  SetTimeSource(nullptr);
  EXPECT_EQ(GatedTime::slices, std::vector<Int>{100});  // one slice is 100 ms
  EXPECT_EQ(n, 1);                                      // never called again
}

TEST(Thread, PauseAndResume) {
  std::atomic<Int> calls{0};
  Thread t;
  ASSERT_TRUE(t.start(Counting, 0, 0, 0, &calls, true));
  std::this_thread::sleep_for(Ms(20));
  EXPECT_EQ(calls, 0);  // created suspended
  EXPECT_TRUE(t.suspended);
  EXPECT_TRUE(t.running);

  // requestStop resumes it; it sees the stop before its first call.
  t.requestStop();
  EXPECT_TRUE(t.waitEnd(WAIT_MS));
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(t.suspended);

  ASSERT_TRUE(t.start(Counting, 0, 0, 0, &calls));
  EXPECT_TRUE(Eventually([&] { return calls > 2; }));
  t.pauseRequest = true;
  EXPECT_TRUE(Eventually([&] { return t.suspended.load(); }));
  EXPECT_FALSE(t.pauseRequest);
  Int at = calls;
  std::this_thread::sleep_for(Ms(20));
  EXPECT_EQ(calls, at);
  t.shutdown(5000);  // resumes, stops, ends
  EXPECT_EQ(t.handle, nullptr);
  EXPECT_LE(calls, at + 1);
}

TEST(Thread, PriorityIsClampedAndApplied) {
  Thread none;
  none.setPriority(2);
  EXPECT_EQ(none.priority, 0);  // no thread: nothing stored

  std::atomic<UInt> tid{0};
  Thread t;
  ASSERT_TRUE(t.start(RecordId, -1, 0, 0, &tid));
  EXPECT_EQ(t.priority, -1);
  ASSERT_TRUE(Eventually([&] { return tid != 0; }));
  errno = 0;
  EXPECT_EQ(getpriority(PRIO_PROCESS, id_t(tid.load())), 5);
  t.setPriority(-5);
  EXPECT_EQ(t.priority, -2);
  EXPECT_EQ(getpriority(PRIO_PROCESS, id_t(tid.load())), 10);
  t.setPriority(7);
  EXPECT_EQ(t.priority, 2);  // raising may be refused by the system: best effort
  t.shutdown(-1);
}

namespace {

struct Blocker {
  std::atomic<Bool> release{false};
  std::atomic<Bool> inside{false};
  std::atomic<Bool> returned{false};
};

Bool Blocking(Thread& t) {
  Blocker& b = *static_cast<Blocker*>(t.user);
  b.inside = true;
  while (!b.release) std::this_thread::sleep_for(Ms(1));
  b.returned = true;
  return true;
}

}  // namespace

TEST(Thread, ShutdownTimeOutDetachesAStuckThread) {
  Blocker b;
  {
    Thread t;
    ASSERT_TRUE(t.start(Blocking, 0, 0, 0, &b));
    EXPECT_TRUE(Eventually([&] { return b.inside.load(); }));
    auto t0 = Now();
    t.shutdown(50);
    EXPECT_GE(Now() - t0, Ms(45));
    EXPECT_EQ(t.handle, nullptr);
    EXPECT_FALSE(t.running);
  }  // the object is gone while its thread is still inside the function
  b.release = true;
  EXPECT_TRUE(Eventually([&] { return b.returned.load(); }));
  std::this_thread::sleep_for(Ms(10));  // the thread ends without touching the object
}

TEST(ThreadDeathTest, StartFailsCleanlyWhenNoThreadCanBeMade) {
  EXPECT_EXIT(
      {
        if (!LimitAddressSpace()) _exit(3);
        std::atomic<Int> calls{0};
        Thread t;
        Bool ok = t.start(Counting, 0, 0, 0, &calls);
        _exit(!ok && !t.handle && !t.running && !t.func ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
