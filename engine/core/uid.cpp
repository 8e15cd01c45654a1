#include "engine/core/uid.h"

#include <pthread.h>
#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

#include "engine/core/fatal_error.h"
#include "engine/core/chars.h"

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

// Random bytes fetched from the kernel a page at a time, per thread: one call per UID made
// opening a large text one UID per line cost a system call each. A forked child starts a new
// pool, so that it never hands out the bytes its parent will.
std::atomic<unsigned> ForkGeneration{0};

struct RandomPool {
  Byte bytes[4096];
  Int left = 0;
  unsigned generation = 0;
};

thread_local RandomPool Pool;

bool PooledRandom(Byte* dest, Int size) {
  static std::once_flag registered;
  std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, [] { ForkGeneration.fetch_add(1); }); });
  RandomPool& p = Pool;
  const unsigned generation = ForkGeneration.load(std::memory_order_relaxed);
  if (p.generation != generation) {
    p.left = 0;
    p.generation = generation;
  }
  if (size > Int(sizeof p.bytes)) return KernelRandom(dest, size);
  if (p.left < size) {
    if (!KernelRandom(p.bytes, Int(sizeof p.bytes))) return false;
    p.left = Int(sizeof p.bytes);
  }
  Byte* from = p.bytes + (Int(sizeof p.bytes) - p.left);
  std::memcpy(dest, from, size_t(size));
  std::memset(from, 0, size_t(size));  // handed out once
  p.left -= size;
  return true;
}

}  // namespace

UID& UID::generate() {
  // The kernel always has random bytes; a system without any source cannot make UIDs.
  if (!PooledRandom(b, 16)) Exit(u"No source of random bytes for a UUID.");
  // Version 4, variant 1, in the memory layout of a Windows GUID (the version
  // lives in the high nibble of the 16-bit third field, bytes 6 and 7).
  b[7] = Byte((b[7] & 0x0F) | 0x40);
  b[8] = Byte((b[8] & 0x3F) | 0x80);
  return *this;
}

Str UID::toHex() const {
  static const Char digits[] = u"0123456789ABCDEF";
  Char text[33];
  for (Int k = 0; k < 16; k++) {
    Byte v = b[15 - k];
    text[2 * k] = digits[v >> 4];
    text[2 * k + 1] = digits[v & 15];
  }
  text[32] = 0;
  return Str(text);
}

Bool UID::parseHex(Str text) {
  Byte read[16];
  Bool ok = text.length >= 32;
  for (Int k = 0; ok && k < 16; k++) {
    Int hi = HexDigitValue(text.data[2 * k]), lo = HexDigitValue(text.data[2 * k + 1]);
    if (hi < 0 || lo < 0) ok = false;
    else read[15 - k] = Byte(hi * 16 + lo);
  }
  for (Int k = 0; k < 16; k++) b[k] = ok ? read[k] : 0;
  return ok;
}

}  // namespace OE
