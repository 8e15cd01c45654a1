/*
 * Runs ParallelFor over index ranges and block arrays with callbacks that write down what they
 * saw: the index, the calling thread, the worker number and the per-thread data. The user pointer
 * carries one Record shared by the workers, so the callbacks count in atomics or under its mutex.
 * The tests read the results without a lock once ParallelFor has returned, and so rely on it to
 * wait for its workers. Thread counts of zero, one and several are covered, as is a process with a
 * limited address space.
 */
#include "engine/core/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <vector>

#include "engine/core/lock.h"
#include "address_space.h"

using namespace OE;

namespace {

// Per-thread data with a constructor: the array builds new elements.
struct Tally {
  Int n = 0;
};

struct Record {
  std::vector<std::atomic<Int>> hits;
  std::mutex m;
  std::vector<Int> order;  // indexes in call order
  std::set<UInt> callers;  // kernel ids of the threads that ran calls
  std::set<Int> workers;   // worker numbers seen
  std::vector<const void*> data;  // thread data per call
  // Each counter starts at zero. The size is fixed here because atomics cannot be copied or moved,
  // so n must exceed the highest index passed to note.
  explicit Record(Int n) : hits(size_t(n)) {}
  void note(Int i, Int thread = -1, const void* d = nullptr) {
    hits[size_t(i)]++;
    std::lock_guard<std::mutex> hold(m);
    order.push_back(i);
    callers.insert(CurrentThreadId());
    // Hit passes no thread number, so the default -1 leaves workers empty for loops without
    // per-thread data.
    if (thread >= 0) workers.insert(thread);
    data.push_back(d);
  }
  Bool eachOnce() const {
    for (const auto& h : hits) {
      if (h != 1) return false;
    }
    return true;
  }
};

void Hit(Int i, void* user) { static_cast<Record*>(user)->note(i); }

void HitWithData(Int i, Int thread, void* data, void* user) {
  static_cast<Tally*>(data)->n++;  // each worker owns its element
  static_cast<Record*>(user)->note(i, thread, data);
}

}  // namespace

TEST(ParallelFor, CoversEveryIndexOnceOnWorkers) {
  Record r(5000);
  ParallelFor(5000, Hit, &r, 4);
  EXPECT_TRUE(r.eachOnce());
  EXPECT_EQ(r.callers.count(CurrentThreadId()), 0u);  // the workers did the work
  EXPECT_LE(r.callers.size(), 4u);
}

TEST(ParallelFor, SmallCasesRunOnTheCallingThread) {
  struct Case {
    Int elms, threads;
    std::vector<Int> order;
  };
  const Case cases[] = {
      {10, 0, {}},           // no threads: nothing at all
      {5, -1, {}},
      {0, 4, {}},
      {-3, 4, {}},
      {1, 8, {0}},           // one element
      {4, 1, {0, 1, 2, 3}},  // one thread: in order
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.elms << " elements, " << c.threads << " threads");
    // A count of -3 turned into size_t would ask for a huge vector, so it is clamped to zero.
    Record r(c.elms > 0 ? c.elms : 0);
    ParallelFor(c.elms, Hit, &r, c.threads);
    EXPECT_EQ(r.order, c.order);
    if (!c.order.empty()) {
      EXPECT_EQ(r.callers, std::set<UInt>{CurrentThreadId()});
    }
  }
}

TEST(ParallelFor, PerThreadDataGivesEachWorkerItsElement) {
  _Memc<Tally> data;
  Record r(1000);
  ParallelFor(1000, HitWithData, &r, 3, data);
  EXPECT_TRUE(r.eachOnce());
  ASSERT_EQ(data.count, 3);
  EXPECT_EQ(data[0].n + data[1].n + data[2].n, 1000);
  for (Int w : r.workers) EXPECT_TRUE(w >= 0 && w < 3);
  // The addresses seen during the calls still match the elements afterwards, so the array must not
  // move once the calls have begun.
  for (const void* d : r.data) EXPECT_TRUE(d == &data[0] || d == &data[1] || d == &data[2]);

  // Three elements on eight cores: three workers.
  _Memc<Tally> few;
  Record f(3);
  ParallelFor(3, HitWithData, &f, 8, few);
  EXPECT_TRUE(f.eachOnce());
  EXPECT_EQ(few.count, 3);
}

TEST(ParallelFor, PerThreadDataOnTheCallingThreadAppendsOneElement) {
  _Memc<Tally> data;
  data.setCount(2);
  data[0].n = data[1].n = 50;
  Record r(4);
  ParallelFor(4, HitWithData, &r, 1, data);
  ASSERT_EQ(data.count, 3);
  EXPECT_EQ(data[2].n, 4);  // every call got the new element
  EXPECT_EQ(data[0].n, 50);
  // The worker number is 0 although its element is data[2]: it counts the workers of this loop,
  // not the elements of the array.
  EXPECT_EQ(r.workers, std::set<Int>{0});

  Record one(1);
  ParallelFor(1, HitWithData, &one, 6, data);
  EXPECT_EQ(data.count, 4);
  EXPECT_EQ(one.data[0], &data[3]);

  Record none(0);
  ParallelFor(5, HitWithData, &none, 0, data);
  EXPECT_EQ(data.count, 4);
}

namespace {

void Bump(void* elm, void*) { ++*static_cast<std::atomic<Int>*>(elm); }

void BumpWithData(void* elm, Int thread, void* data, void*) {
  ++*static_cast<std::atomic<Int>*>(elm);
  static_cast<Tally*>(data)->n++;
}

}  // namespace

TEST(ParallelFor, BlockArraysPassTheStoredPointers) {
  std::vector<std::atomic<Int>> targets(300);
  Memb<std::atomic<Int>*> ptrs(16);
  for (auto& t : targets) *ptrs.addNew() = &t;
  ParallelFor(ptrs, Bump, nullptr, 4);
  for (auto& t : targets) EXPECT_EQ(t, 1);

  _Memc<Tally> data;
  ParallelFor(ptrs, BumpWithData, nullptr, 2, data);
  for (auto& t : targets) EXPECT_EQ(t, 2);
  ASSERT_EQ(data.count, 2);
  EXPECT_EQ(data[0].n + data[1].n, 300);
}

namespace {


Int calledHere[64];

void CountHere(Int i, void*) { calledHere[i] += Int(CurrentThreadId()) > 0 ? 1 : 0; }

}  // namespace

TEST(ParallelForDeathTest, WithoutWorkersTheCallingThreadDoesTheWork) {
  // The block runs in a child process, so the limit does not reach the other tests. Exit code 3
  // means the limit could not be set, 1 that an index did not run exactly once.
  EXPECT_EXIT(
      {
        if (!LimitAddressSpace()) _exit(3);
        ParallelFor(64, CountHere, nullptr, 4);
        for (Int c : calledHere) {
          if (c != 1) _exit(1);
        }
        _exit(0);
      },
      testing::ExitedWithCode(0), "");
}
