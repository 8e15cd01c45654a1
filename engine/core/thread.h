#pragma once

#include <atomic>

#include "engine/core/types.h"

namespace OE {

// A worker thread that calls its function until the function returns false. Between
// calls it keeps a minimum period (from the start of one call to the start of the next)
// and a minimum sleep, sleeping in slices of at most 100 ms so that a stop request is
// seen quickly. Setting pauseRequest makes the thread suspend itself before its next
// call; every resume (waitEnd, requestStop, shutdown) clears it.
// The object must not move while its thread exists.
class Thread {
 public:
  using Func = Bool (*)(Thread& thread);

  void* user = nullptr;                 // given to start
  std::atomic<Bool> stopRequest{false};
  std::atomic<Bool> pauseRequest{false};
  std::atomic<Bool> running{false};     // the thread procedure has not ended
  std::atomic<Bool> suspended{false};
  Int priority = 0;                     // -2 lowest .. 2 highest
  UInt period = 0;                      // ms from call start to call start; 0 none
  UInt sleep = 0;                       // ms after each call; 0 none
  struct Handle;
  Handle* handle = nullptr;             // null when no thread exists
  Func func = nullptr;

  Thread() = default;
  ~Thread() { shutdown(-1); }
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Stops an earlier thread, then starts func; a null func gives true and no thread.
  // false (and an empty object) when no thread could be made.
  Bool start(Func func, Int priority = 0, UInt period = 0, UInt sleep = 0, void* user = nullptr,
             Bool paused = false);
  // Asks the thread to stop (resuming it when suspended); does not wait.
  void requestStop();
  // A thread exists and a stop was requested.
  Bool wantStop() const { return handle && stopRequest; }
  // Clamped to -2..2; applied only to a running thread and when it changes.
  void setPriority(Int p);
  // Resumes the thread and waits for its end (time in ms, negative without limit);
  // false when the time ran out.
  Bool waitEnd(Int time);
  // Lets go of the thread and zeroes the object. A thread still running cannot be
  // killed safely: it is detached (reported on standard error), touches this object
  // no more and ends once its function returns.
  void terminate();
  // Stop request, wait (time in ms, negative without limit), then terminate.
  void shutdown(Int time);

 private:
  void resume();
  void clear();
};

// The kernel id of the thread that created the window; 0 when it is not this program's.
UInt WindowThreadId(void* window);

}  // namespace OE
