/*
 * Reads process facts from Linux's /proc and kernel calls: a sorted list of ids, the path of an
 * executable, and a blocking wait that also works for processes that are not children.
 */
#include "platform/os/process.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace OS {

Int ListProcessIds(UInt* ids, Int max) {
  DIR* dir = opendir("/proc");
  if (!dir) return -1;
  std::vector<UInt> found;
  while (dirent* e = readdir(dir)) {
    const char* n = e->d_name;
    if (*n < '1' || *n > '9') continue;
    unsigned long long v = 0;
    // The limit is checked before each digit, so v can't overflow: 4294967296 gets through the
    // loop but fails the test below.
    for (; *n >= '0' && *n <= '9' && v <= 0xFFFFFFFFull; n++) v = v * 10 + unsigned(*n - '0');
    if (*n || v > 0xFFFFFFFFull) continue;
    found.push_back(UInt(v));
  }
  closedir(dir);
  std::sort(found.begin(), found.end());
  Int count = Int(std::min<size_t>(found.size(), size_t(max > 0 ? max : 0)));
  std::copy(found.begin(), found.begin() + count, ids);
  return count;
}

std::string ProcessExecutable(UInt pid) {
  char link[32];
  std::snprintf(link, sizeof link, "/proc/%u/exe", pid);
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = readlink(link, buf.data(), buf.size());
    if (n < 0) return {};
    // readlink cuts long paths silently, so a full buffer may mean a truncated one; it is doubled
    // and read again, up to 1 MiB.
    if (size_t(n) < buf.size()) return std::string(buf.data(), size_t(n));
    if (buf.size() >= (1u << 20)) return {};
    buf.resize(buf.size() * 2);
  }
}

bool WaitForProcessEnd(UInt pid) {
  if (pid == 0 || pid > 0x7FFFFFFFu) return false;
  Int fd = Int(syscall(SYS_pidfd_open, pid_t(pid), 0));
  if (fd >= 0) {
    // The descriptor becomes readable when the process ends; a signal only restarts the poll.
    pollfd p = {fd, POLLIN, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
    close(fd);
    return true;
  }
  if (errno != ENOSYS) return false;
  // Kernels without process descriptors: look for the process now and then.
  if (kill(pid_t(pid), 0) != 0 && errno == ESRCH) return false;
  while (!(kill(pid_t(pid), 0) != 0 && errno == ESRCH)) usleep(50000);
  return true;
}

}  // namespace OS
