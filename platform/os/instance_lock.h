#pragma once

// The single-instance check: copies of one executable share a lock file (flock) in the
// application-data folder, named after the executable's path compared without regard to
// case. The lock lasts until it is released or the process ends.

#include <string>

#include "base/types.h"

namespace OS {

using OE::Int;

enum class InstanceLockResult {
  Acquired,  // this process now holds the lock
  Held,      // another process holds it (only without waiting)
  Failed     // the lock file could not be made or locked (LastError tells why)
};

class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock() { release(); }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Takes the lock for the executable at `exePath`; with `wait` blocks until every other
  // holder has let go.
  InstanceLockResult acquire(const char* exePath, bool wait);
  void release();
  bool held() const { return fd >= 0; }

 private:
  Int fd = -1;
};

// The lock file used for an executable path.
std::string InstanceLockPath(const char* exePath);

}  // namespace OS
