/*
 * Turns engine paths into names for the file system and finds files whose letter case differs from
 * what was asked. SystemPath and OpenPath try the NativePath form as written and fall back to
 * ResolvePathCase, which walks the components and scans a folder only where the exact name is
 * missing. Names are compared by folded code points, not bytes. Nothing is cached, so each
 * fallback reads the folders again.
 */
#include "platform/os/file_path.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/utf.h"

namespace OS {

namespace {

// One code point from UTF-8 at i (advancing i); a byte that starts no valid sequence is
// taken on its own.
unsigned NextCodePoint(const std::string& s, size_t& i) {
  // The lead byte tells how many continuation bytes follow: one from 0xC0, two from 0xE0, three
  // from 0xF0 to 0xF7. A sequence that would run past the end of the text yields its lead byte
  // alone.
  unsigned char c = static_cast<unsigned char>(s[i]);
  int extra = c >= 0xF8 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  if (extra == 0 || i + extra >= s.size()) {
    i++;
    return c;
  }
  // Keeps the payload bits of the lead byte. For C3 89 the mask is 0x1F, leaving 3, and the loop
  // makes 3 << 6 | 9 = 0xC9.
  unsigned cp = c & (0x3F >> extra);
  for (int k = 1; k <= extra; k++) {
    unsigned char d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) {
      i++;
      return c;
    }
    cp = (cp << 6) | (d & 0x3F);
  }
  i += extra + 1;
  return cp;
}

// Where capitals and small letters alternate, the capital is even in some ranges (c | 1 gives the
// small one) and odd in others, where c + (c & 1) does it: 0x139 becomes 0x13A and 0x13A stays.
unsigned FoldCase(unsigned c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  // 0xD7 is the multiplication sign, which has no case.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c >= 0x100 && c <= 0x137) return c | 1;
  if (c >= 0x139 && c <= 0x148) return c + (c & 1);
  if (c >= 0x14A && c <= 0x177) return c | 1;
  if (c == 0x178) return 0xFF;
  if (c >= 0x179 && c <= 0x17E) return c + (c & 1);
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

// lstat doesn't follow links, so a link with a missing target still counts as existing.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of folder that equals name without regard to case (the smallest in byte order
// when several do); empty when none does.
std::string FindNoCase(const std::string& folder, const std::string& name) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return {};
  std::string best;
  while (dirent* e = readdir(dir)) {
    std::string entry = e->d_name;
    // readdir has no fixed order; taking the smallest name makes the choice the same on each run.
    if (EqualNoCase(entry, name) && (best.empty() || entry < best)) best = entry;
  }
  closedir(dir);
  return best;
}

}  // namespace

bool EqualNoCase(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (FoldCase(NextCodePoint(a, i)) != FoldCase(NextCodePoint(b, j))) return false;
  }
  // Both must end together, or "save" would equal "savegame".
  return i == a.size() && j == b.size();
}

std::string NativePath(const OE::Char* name) {
  std::string path = Utf16ToUtf8(name);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

std::string ResolvePathCase(const std::string& path) {
  std::string result;
  size_t i = 0;
  if (!path.empty() && path[0] == '/') {
    result.push_back('/');
    i = 1;
  }
  // Once a component has no match, nothing below it can be found either, so the rest is copied
  // without searching.
  bool matching = true;
  while (i <= path.size()) {
    size_t end = path.find('/', i);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(i, end - i);
    if (matching && !part.empty() && part != "." && part != ".." && !Exists(result + part)) {
      std::string found = FindNoCase(result, part);
      if (found.empty()) {
        matching = false;
      } else {
        part = found;
      }
    }
    result += part;
    if (end < path.size()) result += '/';
    i = end + 1;
  }
  return result;
}

std::string SystemPath(const OE::Char* name) {
  std::string path = NativePath(name);
  if (path.empty() || Exists(path)) return path;
  return ResolvePathCase(path);
}

int OpenPath(const OE::Char* name, int flags, int mode) {
  flags |= O_CLOEXEC;
  if (flags & O_CREAT) {
    // Creating "a.txt" beside "A.TXT" takes the existing file, as a case-blind system would.
    std::string path = SystemPath(name);
    return path.empty() ? -1 : open(path.c_str(), flags, mode);
  }
  std::string path = NativePath(name);
  if (path.empty()) return -1;
  int fd = open(path.c_str(), flags, mode);
  // Only a missing component can be cured by another spelling; for other errors the first result
  // stands.
  if (fd >= 0 || (errno != ENOENT && errno != ENOTDIR)) return fd;
  std::string resolved = ResolvePathCase(path);
  if (resolved == path) return -1;
  return open(resolved.c_str(), flags, mode);
}

}  // namespace OS
