/*
 * Runs a callback once for each index or list element, spread over several threads. The public
 * overloads pack their callback into a Job and pass it to Run, which either loops on the calling
 * thread or starts workers that share one Pool. Workers take indexes from the pool's counter under
 * its lock, so uneven work balances itself but completion order is not fixed.
 */
#include "engine/core/parallel_for.h"

#include <new>

#include "engine/core/lock.h"
#include "engine/core/memory.h"
#include "engine/core/thread.h"

namespace OE {

namespace {

using IndexFunc = void (*)(Int i, void* user);
using IndexThreadFunc = void (*)(Int i, Int thread, void* threadData, void* user);
using ElementFunc1 = void (*)(void* elm, void* user);
using ElementThreadFunc = void (*)(void* elm, Int thread, void* threadData, void* user);

// What one call of a loop does: one of the four callback forms.
struct Job {
  IndexFunc index = nullptr;
  IndexThreadFunc indexThread = nullptr;
  ElementFunc1 element = nullptr;
  ElementThreadFunc elementThread = nullptr;
  _Memb* elements = nullptr;  // the block array of element pointers
  void* user = nullptr;

  // The first callback set wins and elementThread is called without a test, so a job needs one of
  // the four.
  void call(Int i, Int thread, void* threadData) const {
    if (index) {
      index(i, user);
    } else if (indexThread) {
      indexThread(i, thread, threadData, user);
    } else {
      // The list slot holds a pointer, so it is read once more to hand the callback the element
      // itself.
      void* elm = *static_cast<void**>((*elements)[i]);
      if (element) {
        element(elm, user);
      } else {
        elementThread(elm, thread, threadData, user);
      }
    }
  }
};

struct Pool {
  Int elms = 0;
  Int next = 0;  // the lowest index not yet claimed
  Job job;
  CriticalSection lock;
  Mems<Thread> threads;
  _Memc<>* threadData = nullptr;
};

// Claims free indexes in increasing order and runs them; the lock is held only to claim.
void RunIndexes(Pool& pool, Int thread) {
  void* data = pool.threadData ? (*pool.threadData)[thread] : nullptr;
  for (;;) {
    pool.lock.enter();
    // With elms 3, successive claims give 0, 1, 2 and then -1; next stops at elms.
    Int i = pool.next < pool.elms ? pool.next++ : -1;
    pool.lock.leave();
    if (i < 0) return;
    // Runs outside the lock, so callbacks overlap and must guard whatever they share through user.
    pool.job.call(i, thread, data);
  }
}

Bool Worker(Thread& t) {
  Pool& pool = *static_cast<Pool*>(t.user);
  // The worker number is the thread's position in the array, which therefore must not be resized
  // while workers run.
  RunIndexes(pool, Int(&t - pool.threads.data));
  return false;
}

// A thread count of zero or less runs nothing at all, not a serial loop.
void Run(Int elms, const Job& job, Int threads, _Memc<>* threadData) {
  if (threads <= 0 || elms <= 0) return;
  if (elms == 1 || threads == 1) {
    void* data = nullptr;
    if (threadData) data = (*threadData)[threadData->addCount(1)];
    for (Int i = 0; i < elms; i++) job.call(i, 0, data);
    return;
  }
  Pool pool;
  pool.elms = elms;
  pool.job = job;
  // 3 elements with 8 threads need only 3 workers.
  Int n = elms < threads ? elms : threads;
  if (threadData) {
    // Sized before any worker starts, since each reads its own slot.
    threadData->setCount(n);
    pool.threadData = threadData;
  }
  pool.threads.setCount(n);
  for (Int i = 0; i < n; i++) new (&pool.threads[i]) Thread;
  Int started = 0;
  for (Int i = n - 1; i >= 0; i--) started += pool.threads[i].start(Worker, 0, 0, 0, &pool) ? 1 : 0;
  // Without any worker the calling thread does the work (as worker 0).
  if (!started) RunIndexes(pool, 0);
  // The pool lives in this stack frame and workers point into it, so they are waited for before it
  // is torn down.
  for (Int i = n - 1; i >= 0; i--) pool.threads[i].waitEnd(-1);
  for (Int i = n - 1; i >= 0; i--) pool.threads[i].~Thread();
  pool.threads.del();
}

}  // namespace

void ParallelFor(Int elms, void (*func)(Int i, void* user), void* user, Int threads) {
  Job job;
  job.index = func;
  job.user = user;
  Run(elms, job, threads, nullptr);
}

void ParallelFor(Int elms, void (*func)(Int i, Int thread, void* threadData, void* user),
                 void* user, Int threads, _Memc<>& threadData) {
  Job job;
  job.indexThread = func;
  job.user = user;
  Run(elms, job, threads, &threadData);
}

void ParallelFor(_Memb& elms, void (*func)(void* elm, void* user), void* user, Int threads) {
  Job job;
  job.element = func;
  job.elements = &elms;
  job.user = user;
  Run(elms.count, job, threads, nullptr);
}

void ParallelFor(_Memb& elms, void (*func)(void* elm, Int thread, void* threadData, void* user),
                 void* user, Int threads, _Memc<>& threadData) {
  Job job;
  job.elementThread = func;
  job.elements = &elms;
  job.user = user;
  Run(elms.count, job, threads, &threadData);
}

}  // namespace OE
