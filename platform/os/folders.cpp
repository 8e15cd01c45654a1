/*
 * Finds the user's folders and the program's own path from environment variables, the password
 * database and /proc. Environment values count only when they are absolute, and each function
 * returns an empty string when its sources fail.
 */
#include "platform/os/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace OS {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no size to suggest; 16 KiB serves then.
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd pw, *found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return {};
}

std::string AppDataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') {  // relative values are invalid and ignored
    std::string s = xdg;
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
  }
  std::string home = HomeFolder();
  if (home.empty()) return {};
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  // A home of "/" is dropped here, as it would give "//.local/share".
  return (home == "/" ? "" : home) + "/.local/share";
}

std::string ExecutablePath() {
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    // readlink cuts a long path without an error and adds no end mark, so a completely filled
    // buffer may hold a truncated path. It is doubled and read again, up to 1 MiB.
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), n);
    if (buf.size() >= (1u << 20)) return {};
    buf.resize(buf.size() * 2);
  }
}

}  // namespace OS
