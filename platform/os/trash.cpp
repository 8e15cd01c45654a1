/*
 * Moves a file system entry into a trash folder by rename, after writing a record of its old path
 * and deletion time. TrashMove resolves the path and lets chooseTrash pick a folder on the entry's
 * own device, because rename can't cross file systems. It then reserves a name by creating the
 * record and moves the entry last, so a failed move only has the record to take back.
 */
#include "platform/os/trash.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "platform/os/folders.h"
#include "platform/os/os_error.h"

namespace OS {

namespace {

// Takes the error number as an argument so that a caller can save errno before clean-up calls
// change it.
void failure(const std::string& what, int err) {
  std::string e = what + ": " + strerror(err);
  SetLastError(e.c_str());
}

// Makes each leading part of the path in turn: "/a/b" gives "" (skipped), "/a" and "/a/b". EEXIST
// is also the answer for a plain file of that name, so the closing stat checks that the result
// really is a folder.
bool makeFolders(const std::string& path, mode_t mode) {
  std::string cur;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    cur = path.substr(0, j);
    if (!cur.empty() && mkdir(cur.c_str(), mode) != 0 && errno != EEXIST) return false;
    i = j + 1;
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Percent-encodes everything but unreserved characters and "/".
std::string urlEncode(const std::string& s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type keeps bytes from 0x80 up positive, so c >> 4 is a valid index into hex: the
  // byte 0xC3 becomes "%C3".
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

// The absolute path of `path` with its folder part resolved and its last component kept.
bool absolutePath(const std::string& path, std::string& out) {
  // Cleared so that TrashMove can tell a refused name (errno still 0, reported as ENOENT) from a
  // realpath failure.
  errno = 0;
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t slash = p.rfind('/');
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
  std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  // The root leaves an empty name, and "." and ".." are not entries that can be renamed.
  if (name.empty() || name == "." || name == "..") return false;
  char buf[PATH_MAX];
  // Resolving the whole path would follow a symbolic link in the last component and move its
  // target instead.
  if (!realpath(folder.c_str(), buf)) return false;
  std::string f = buf;
  out = (f == "/" ? "" : f) + "/" + name;
  return true;
}

// The top folder of the mount that holds `path` (its folder part walked up while the
// device stays the same).
std::string mountTop(const std::string& absPath, dev_t dev) {
  std::string cur = absPath.substr(0, absPath.rfind('/'));
  if (cur.empty()) return "/";
  // With a mount at /mnt/usb, the path /mnt/usb/a/b starts at /mnt/usb/a, goes up to /mnt/usb and
  // stops there, because /mnt is on another device. A parent that can't be read ends the walk too.
  for (;;) {
    size_t slash = cur.rfind('/');
    std::string parent = slash == 0 ? "/" : cur.substr(0, slash);
    struct stat st;
    if (stat(parent.c_str(), &st) != 0 || st.st_dev != dev) return cur;
    if (parent == "/") return "/";
    cur = parent;
  }
}

// files takes the moved entries and info their records; an entry and its record share one name,
// the record with ".trashinfo" added.
struct TrashPlace {
  std::string files, info;
  std::string pathPrefix;  // removed from the recorded path ("" for the home trash)
};

bool chooseTrash(const std::string& absPath, dev_t dev, TrashPlace& place) {
  std::string home = TrashHomeFolder();
  if (home.empty()) {
    SetLastError("no trash: the data folder is unknown");
    return false;
  }
  // The home trash serves the file system of the user's data folder.
  std::string dataFolder = AppDataFolder();
  // The folder has to exist before stat can tell its device; if it can't be made, the stat fails
  // and the mount's own trash is used.
  makeFolders(dataFolder, 0700);
  struct stat st;
  if (stat(dataFolder.c_str(), &st) == 0 && st.st_dev == dev) {
    place = TrashPlace{home + "/files", home + "/info", ""};
  } else {
    std::string top = mountTop(absPath, dev);
    std::string trash = (top == "/" ? "" : top) + "/.Trash-" + std::to_string(getuid());
    // For a mount at /mnt/usb and user id 1000 the trash is /mnt/usb/.Trash-1000 and the prefix
    // "/mnt/usb/", so recorded paths are relative to the mount. For a mount at "/" they stay
    // absolute.
    place = TrashPlace{trash + "/files", trash + "/info", top == "/" ? "" : top + "/"};
  }
  if (!makeFolders(place.files, 0700) || !makeFolders(place.info, 0700)) {
    failure("can't make the trash folders", errno);
    return false;
  }
  return true;
}

}  // namespace

std::string TrashHomeFolder() {
  std::string data = AppDataFolder();
  return data.empty() ? std::string() : data + "/Trash";
}

bool TrashMove(const char* path) {
  if (!path || !path[0]) {
    SetLastError("nothing to move to the trash");
    return false;
  }
  std::string abs;
  if (!absolutePath(path, abs)) {
    failure(std::string("can't find ") + path, errno ? errno : ENOENT);
    return false;
  }
  struct stat st;
  // lstat looks at a link itself, so a link whose target is missing can still be moved.
  if (lstat(abs.c_str(), &st) != 0) {
    failure(std::string("can't find ") + abs, errno);
    return false;
  }
  TrashPlace place;
  if (!chooseTrash(abs, st.st_dev, place)) return false;
  // Refuses the files folder, anything inside it and any folder above it. The added "/" keeps a
  // neighbour such as "files2" from matching.
  if (abs == place.files || abs.rfind(place.files + "/", 0) == 0 ||
      place.files.rfind(abs + "/", 0) == 0) {
    SetLastError("can't move the trash into itself");
    return false;
  }

  // Local time of the deletion, as the record wants it.
  time_t now = time(nullptr);
  struct tm lt;
  localtime_r(&now, &lt);
  char date[32];
  strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &lt);
  std::string recorded = abs;
  if (!place.pathPrefix.empty() && recorded.rfind(place.pathPrefix, 0) == 0)
    recorded = recorded.substr(place.pathPrefix.size());
  std::string record =
      "[Trash Info]\nPath=" + urlEncode(recorded) + "\nDeletionDate=" + date + "\n";

  // Reserve a free name by creating its record exclusively, then move the entry.
  std::string base = abs.substr(abs.rfind('/') + 1);
  // For "a.txt" the names tried are "a.txt", "a.txt.2", "a.txt.3" and so on up to "a.txt.9999".
  for (int n = 1; n < 10000; ++n) {
    std::string name = n == 1 ? base : base + "." + std::to_string(n);
    std::string info = place.info + "/" + name + ".trashinfo";
    // O_EXCL makes the check and the creation one step: when two processes want the same name, one
    // gets EEXIST and goes on to the next number.
    int fd = open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      failure("can't write the trash record", errno);
      return false;
    }
    bool written = write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
    if (close(fd) != 0) written = false;
    std::string target = place.files + "/" + name;
    struct stat exists;
    // rename would silently replace a file already at the target, so this name is given up
    // together with its new record.
    if (written && lstat(target.c_str(), &exists) == 0) {  // a stray entry without a record
      unlink(info.c_str());
      continue;
    }
    if (!written) {
      unlink(info.c_str());
      SetLastError("can't write the trash record");
      return false;
    }
    if (rename(abs.c_str(), target.c_str()) != 0) {
      // Saved first because unlink may change errno.
      int err = errno;
      unlink(info.c_str());
      failure("can't move " + abs + " to the trash", err);
      return false;
    }
    return true;
  }
  SetLastError("no free name in the trash");
  return false;
}

}  // namespace OS
