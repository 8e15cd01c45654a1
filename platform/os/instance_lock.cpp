/*
 * Lets one holder at a time keep an exclusive flock on a file named after the executable's path.
 * The open descriptor is the lock, so acquire stores it in fd only on success and release closes
 * it. The file stays on disk afterwards; only the lock on it counts.
 */
#include "platform/os/instance_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <string>

#include "platform/os/folders.h"
#include "platform/os/os_error.h"

namespace OS {

namespace {

// FNV-1a over the lower-cased path.
std::uint64_t pathHash(const char* path) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p; ++p) {
    // The byte is read as unsigned because tolower is undefined for negative values other than
    // EOF.
    h ^= static_cast<std::uint64_t>(std::tolower(*p));
    h *= 0x100000001b3ull;
  }
  return h;
}

void failure(const std::string& what, int err) {
  std::string e = what + ": " + strerror(err);
  SetLastError(e.c_str());
}

}  // namespace

std::string InstanceLockPath(const char* exePath) {
  std::string folder = AppDataFolder();
  if (folder.empty() || !exePath) return {};
  // Sixteen hex digits for 64 bits, and the end mark.
  char hex[17];
  snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(pathHash(exePath)));
  return folder + "/.instance-" + hex + ".lock";
}

InstanceLockResult InstanceLock::acquire(const char* exePath, bool wait) {
  // flock treats separately opened descriptors as rivals even within one process, so a second
  // waiting call on this object would otherwise block on its own lock.
  release();
  std::string path = InstanceLockPath(exePath);
  if (path.empty()) {
    SetLastError("no application-data folder for the instance lock");
    return InstanceLockResult::Failed;
  }
  std::string folder = path.substr(0, path.rfind('/'));
  // Makes each parent in turn: for /home/u/.local it tries /home, /home/u and /home/u/.local.
  // Starting at 1 skips the leading slash, and EEXIST means that step is already done.
  for (size_t i = 1; i <= folder.size(); ++i) {
    if (i == folder.size() || folder[i] == '/') {
      std::string part = folder.substr(0, i);
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
        failure("can't make " + part, errno);
        return InstanceLockResult::Failed;
      }
    }
  }
  int f = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (f < 0) {
    failure("can't open " + path, errno);
    return InstanceLockResult::Failed;
  }
  int rc;
  do {
    // A signal can break off a waiting flock, which is then simply asked again.
    rc = flock(f, LOCK_EX | (wait ? 0 : LOCK_NB));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // Saved first, as close may change errno.
    int err = errno;
    close(f);
    if (err == EWOULDBLOCK) return InstanceLockResult::Held;
    failure("can't lock " + path, err);
    return InstanceLockResult::Failed;
  }
  fd = f;
  return InstanceLockResult::Acquired;
}

void InstanceLock::release() {
  if (fd < 0) return;
  flock(fd, LOCK_UN);
  close(fd);
  fd = -1;
}

}  // namespace OS
