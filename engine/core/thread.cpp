#include "engine/core/thread.h"

#include <pthread.h>
#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <new>

#include "engine/app/cpu.h"
#include "engine/core/frame_clock.h"
#include "engine/core/lock.h"
#include "platform/os/window.h"

namespace OE {

// The platform side of one thread. Owned jointly by the object and the thread; the last
// of the two to let go deletes it, so a detached thread never touches freed memory.
struct Thread::Handle {
  pthread_t thread{};
  std::mutex mutex;              // guards the fields below and the object's flags' changes
  std::condition_variable wake;  // the gate of a suspended thread, and its end
  Thread* owner = nullptr;
  UInt tid = 0;                  // kernel id, published before the thread first waits
  Bool released = false;         // a resume is pending at the gate
  Bool abandoned = false;        // the object let go of the running thread
  Bool ended = false;            // the procedure has finished
  Int refs = 2;
};

namespace {

constexpr UInt SLEEP_SLICE = 100;  // ms

void Release(Thread::Handle* h) {
  Bool last;
  {
    std::lock_guard<std::mutex> hold(h->mutex);
    last = --h->refs == 0;
  }
  if (last) delete h;
}

// Waits at the gate until resumed (the lock is held on entry and on return).
void Suspend(Thread::Handle* h, std::unique_lock<std::mutex>& lock) {
  while (!h->released && !h->abandoned) h->wake.wait(lock);
  h->released = false;
}

void* Procedure(void* arg) {
  Thread::Handle* h = static_cast<Thread::Handle*>(arg);
  Thread& t = *h->owner;
  SetFpuPrecision();
  std::unique_lock<std::mutex> lock(h->mutex);
  h->tid = CurrentThreadId();
  h->wake.notify_all();
  Suspend(h, lock);  // created suspended
  // Every look at the object happens under the lock and after checking that it was not
  // abandoned: after that it may no longer exist.
  while (!h->abandoned && !t.stopRequest) {
    if (t.pauseRequest) {
      t.suspended = true;
      t.pauseRequest = false;
      Suspend(h, lock);
      if (h->abandoned) break;
      t.suspended = false;
    }
    UInt period = t.period, sleep = t.sleep;
    Thread::Func func = t.func;
    lock.unlock();

    UInt t0 = period ? Clock.milliseconds() : 0;
    Bool more = func(t);
    UInt wait = sleep;
    if (more && period) {
      UInt elapsed = Clock.milliseconds() - t0;
      if (period > elapsed && period - elapsed > wait) wait = period - elapsed;
    }
    lock.lock();
    if (!more) break;
    while (Int(wait) > 0 && !h->abandoned && !t.stopRequest) {
      lock.unlock();
      UInt slice = wait < SLEEP_SLICE ? wait : SLEEP_SLICE;
      SleepMs(Int(slice));
      wait -= slice;
      lock.lock();
    }
  }
  if (!h->abandoned) t.running = false;
  h->ended = true;
  h->wake.notify_all();
  Bool last = --h->refs == 0;
  lock.unlock();
  if (last) delete h;
  return nullptr;
}

// Thread priorities as nice values: -2 lowest .. 2 highest. Raising needs privileges;
// where they are missing the thread keeps its priority.
void ApplyPriority(Thread::Handle* h, Int p) {
  UInt tid;
  {
    std::unique_lock<std::mutex> lock(h->mutex);
    while (!h->tid && !h->ended) h->wake.wait(lock);
    if (h->ended) return;
    tid = h->tid;
  }
  setpriority(PRIO_PROCESS, id_t(tid), -5 * p);
}

}  // namespace

Bool Thread::start(Func f, Int pri, UInt per, UInt slp, void* usr, Bool paused) {
  shutdown(-1);
  if (!f) return true;
  func = f;
  suspended = true;
  running = true;
  priority = 0;
  period = per;
  sleep = slp;
  user = usr;
  Handle* h = new (std::nothrow) Handle;
  if (!h) {
    clear();
    return false;
  }
  h->owner = this;
  if (pthread_create(&h->thread, nullptr, Procedure, h) != 0) {
    delete h;
    clear();
    return false;
  }
  handle = h;
  setPriority(pri);
  if (!paused) {
    pauseRequest = false;
    resume();
  }
  return true;
}

void Thread::resume() {
  if (!handle) return;
  std::lock_guard<std::mutex> hold(handle->mutex);
  if (suspended) {
    suspended = false;
    handle->released = true;
    handle->wake.notify_all();
  }
}

void Thread::requestStop() {
  if (!handle) return;
  stopRequest = true;
  pauseRequest = false;
  resume();
}

void Thread::setPriority(Int p) {
  p = p < -2 ? -2 : p > 2 ? 2 : p;
  if (!handle || !running || p == priority) return;
  priority = p;
  ApplyPriority(handle, p);
}

Bool Thread::waitEnd(Int time) {
  if (!handle || !running) return true;
  pauseRequest = false;
  resume();
  Handle* h = handle;
  std::unique_lock<std::mutex> lock(h->mutex);
  auto ended = [h] { return h->ended; };
  if (time < 0) {
    h->wake.wait(lock, ended);
    return true;
  }
  return h->wake.wait_for(lock, std::chrono::milliseconds(time), ended);
}

void Thread::terminate() {
  if (!handle) return;
  Handle* h = handle;
  Bool abandon;
  {
    std::lock_guard<std::mutex> hold(h->mutex);
    abandon = !h->ended;
    if (abandon) {
      h->abandoned = true;
      h->wake.notify_all();
    }
  }
  if (abandon) {
    pthread_detach(h->thread);
    std::fputs("Thread: still running after the stop time-out; detached, it ends on its own.\n",
               stderr);
  } else {
    pthread_join(h->thread, nullptr);
  }
  Release(h);
  clear();
}

void Thread::shutdown(Int time) {
  if (!handle) return;
  if (running) {
    stopRequest = true;
    pauseRequest = false;
    resume();
    if (priority < 0) setPriority(0);
    waitEnd(time);
  }
  terminate();
}

void Thread::clear() {
  user = nullptr;
  stopRequest = false;
  pauseRequest = false;
  running = false;
  suspended = false;
  priority = 0;
  period = 0;
  sleep = 0;
  handle = nullptr;
  func = nullptr;
}

UInt WindowThreadId(void* window) { return OS::WindowThread(static_cast<OS::WindowHandle>(window)); }

}  // namespace OE
