#pragma once

#include <pthread.h>

#include <atomic>

#include "engine/core/types.h"

namespace OE {

// The kernel id of the calling thread.
UInt CurrentThreadId();

// The engine's lock: recursive (one thread may enter again) and aware of its owner.
// Enter and leave do nothing on a section that is not created (after its destructor).
class CriticalSection {
 public:
  constexpr CriticalSection() : mutex(PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP), created(true) {}
  ~CriticalSection();
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void enter();
  void leave();
  // The calling thread holds the section.
  Bool ownedByCaller() const { return owner.load(std::memory_order_relaxed) == CurrentThreadId(); }

 private:
  pthread_mutex_t mutex;
  std::atomic<UInt> owner{0};  // kernel thread id, 0 when free
  Int depth = 0;               // nesting of the owner
  Bool created;
};

// Holds a section for a scope.
struct SectionHold {
  explicit SectionHold(CriticalSection& s) : section(s) { section.enter(); }
  ~SectionHold() { section.leave(); }
  SectionHold(const SectionHold&) = delete;
  SectionHold& operator=(const SectionHold&) = delete;
  CriticalSection& section;
};

// An auto-reset event, created unset: set wakes one waiter (or the next one to wait)
// and the event resets.
class SignalEvent {
 public:
  SignalEvent();
  ~SignalEvent();
  SignalEvent(const SignalEvent&) = delete;
  SignalEvent& operator=(const SignalEvent&) = delete;

  void set();
  // Waits until the event is set (time in milliseconds, negative without limit) and resets
  // it; false when the time ran out or the event was not created.
  Bool wait(Int time = -1);
  Bool created() const { return handle != nullptr; }

 private:
  struct Handle;
  Handle* handle = nullptr;
};

}  // namespace OE
