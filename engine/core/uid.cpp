#include "engine/core/uid.h"

#include <sys/random.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "engine/app/fatal.h"

namespace OE {

namespace {

// Reads size random bytes from the kernel; false when no source answered.
bool KernelRandom(Byte* dest, Int size) {
  Int done = 0;
  while (done < size) {
    ssize_t n = getrandom(dest + done, size_t(size - done), 0);
    if (n > 0) {
      done += Int(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  if (done == size) return true;
  // Kernels without getrandom: the random device.
  Int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  while (done < size) {
    ssize_t n = read(fd, dest + done, size_t(size - done));
    if (n > 0) {
      done += Int(n);
    } else if (!(n < 0 && errno == EINTR)) {
      break;
    }
  }
  close(fd);
  return done == size;
}

}  // namespace

UID& UID::generate() {
  // The kernel always has random bytes; a system without any source cannot make UIDs.
  if (!KernelRandom(b, 16)) Exit(u"No source of random bytes for a UUID.");
  // Version 4, variant 1, in the memory layout of a Windows GUID (the version
  // lives in the high nibble of the 16-bit third field, bytes 6 and 7).
  b[7] = Byte((b[7] & 0x0F) | 0x40);
  b[8] = Byte((b[8] & 0x3F) | 0x80);
  return *this;
}

}  // namespace OE
