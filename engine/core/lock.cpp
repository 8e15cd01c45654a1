/*
 * Provides a recursive mutex that records its owner's thread id, and an event on a condition
 * variable that one wait consumes. The owner may be read without the mutex, because a thread finds
 * its own id there only if it stored it itself.
 */
#include "engine/core/lock.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

namespace OE {

UInt CurrentThreadId() {
  static thread_local UInt id = 0;
  if (!id) id = UInt(gettid());
  return id;
}

CriticalSection::~CriticalSection() {
  if (!created) return;
  pthread_mutex_destroy(&mutex);
  // Volatile: a plain store in a destructor is dropped as dead by the optimiser.
  *static_cast<volatile Bool*>(&created) = false;
}

void CriticalSection::enter() {
  if (!created) return;
  pthread_mutex_lock(&mutex);
  // depth changes only while the mutex is held; just the outermost enter records the owner.
  if (depth++ == 0) owner.store(CurrentThreadId(), std::memory_order_relaxed);
}

void CriticalSection::leave() {
  if (!created || owner.load(std::memory_order_relaxed) != CurrentThreadId()) return;
  // Clear the owner before unlocking, or the store could overwrite the next owner's id.
  if (--depth == 0) owner.store(0, std::memory_order_relaxed);
  pthread_mutex_unlock(&mutex);
}

struct SignalEvent::Handle {
  std::mutex mutex;
  std::condition_variable wake;
  Bool signalled = false;
};

SignalEvent::SignalEvent() { handle = new (std::nothrow) Handle; }

SignalEvent::~SignalEvent() {
  delete handle;
  handle = nullptr;
}

void SignalEvent::set() {
  if (!handle) return;
  {
    std::lock_guard<std::mutex> hold(handle->mutex);
    handle->signalled = true;
  }
  handle->wake.notify_one();
}

Bool SignalEvent::wait(Int time) {
  if (!handle) return false;
  std::unique_lock<std::mutex> hold(handle->mutex);
  // The flag is tested under the mutex, so a set made before the wait is not lost and a spurious
  // wake-up goes back to waiting.
  auto isSet = [this] { return handle->signalled; };
  if (time < 0) {
    handle->wake.wait(hold, isSet);
  } else if (!handle->wake.wait_for(hold, std::chrono::milliseconds(time), isSet)) {
    return false;
  }
  handle->signalled = false;
  return true;
}

}  // namespace OE
