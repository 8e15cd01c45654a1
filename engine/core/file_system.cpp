/*
 * Implements the engine's file and folder operations on POSIX calls. Names are converted by
 * SystemPath just before a call, and names coming from the system return through FromSystem. Both
 * a direct query and a folder listing pass their stat result through FromStat and setFromFind, so
 * they describe an entry alike. The data folder is shared state: SetDataFolder writes it, and
 * InDataFolder and FileExists put it in front of relative names. Moving and deleting are built so
 * that links are not followed into other folders and a failed copy is not left behind.
 */
#include "engine/core/file_system.h"

#include <dirent.h>
#include <stdlib.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "engine/core/chars.h"
#include "engine/core/fatal_error.h"
#include "engine/core/file_name.h"
#include "engine/core/pak.h"
#include "platform/os/file_path.h"
#include "platform/os/folders.h"
#include "platform/os/trash.h"
#include "platform/os/utf.h"

namespace OE {

namespace {

// Stored with its ending separator, so a relative name can be appended directly.
Char DataFolder[DATA_FOLDER_SIZE];

// The oldest modification time every file system of the project stores: ext4 keeps nothing
// before the lowest 32-bit second (1901-12-13 20:45:52 UTC). Older times, the earliest
// DateTime (1601-01-02) among them, are written as it, and it reads back as the earliest
// DateTime, so that a time set and read again compares equal on any file system.
constexpr Long OLDEST_FILE_TIME = -2147483648LL;

Str FromSystem(const std::string& utf8) { return Str(OS::Utf8ToUtf16(utf8).c_str()); }

std::string SystemPath(const Str& name) { return OS::SystemPath(name.data); }

// What stat reports, in the form of a folder search's entry; the name decides "hidden".
FindData FromStat(const struct stat& st, const Char* name) {
  FindData f;
  f.folder = S_ISDIR(st.st_mode);
  f.hidden = name && name[0] == u'.';
  // Set when nobody has a write bit: mode 0444 is read-only, 0464 is not. It does not tell whether
  // this process may write.
  f.readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  f.size = f.folder ? 0 : ULong(st.st_size);
  f.writeTime = Long(st.st_mtime);
  return f;
}

// stat of an entry, or of the link itself when it leads nowhere.
Bool StatEntry(const std::string& path, struct stat& st) {
  // A link that leads nowhere therefore still counts as existing, and UnusedFileName passes over
  // its name.
  return stat(path.c_str(), &st) == 0 || lstat(path.c_str(), &st) == 0;
}

Bool IsSymbolicLink(const Str& name) {
  struct stat st;
  return lstat(SystemPath(name).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Writes the folder's entries (a rename within it) through to the disk.
void SyncFolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  // "/a/b" gives "/a", "/b" gives "/", and a bare "b" gives the current folder.
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Copies a regular file to a new file and writes it through; false leaves no target behind.
Bool CopyFileThrough(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  // The check uses the open descriptor, so it describes the very file that is copied. Folders and
  // devices are refused.
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    return false;
  }
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    close(in);
    return false;
  }
  Bool ok = true;
  char buffer[65536];
  for (;;) {
    ssize_t r = read(in, buffer, sizeof buffer);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      ok = r == 0;
      break;
    }
    // write may take fewer bytes than asked: if 40000 of 65536 are taken, the next round writes
    // the remaining 25536. An interrupted call is repeated.
    for (ssize_t done = 0; ok && done < r;) {
      ssize_t w = write(out, buffer + done, size_t(r - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) ok = false;
      else done += w;
    }
    if (!ok) break;
  }
  // Write errors can surface as late as fsync or close. Both must count, because FileRename
  // deletes the source once this returns true.
  if (fsync(out) != 0) ok = false;
  if (close(out) != 0) ok = false;
  close(in);
  if (!ok) unlink(to.c_str());
  return ok;
}

// Deletes everything inside the open folder fd (which it closes), without following links.
void DeleteContents(int fd) {
  // On success the stream owns fd and closedir closes it; on failure fd must be closed here.
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return;
  }
  while (dirent* e = readdir(dir)) {
    const char* n = e->d_name;
    if ((n[0] == '.' && n[1] == 0) || (n[0] == '.' && n[1] == '.' && n[2] == 0)) continue;
    struct stat st;
    if (fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // Opened relative to fd and without following links, so the recursion stays inside this
      // folder even if the entry was replaced by a link after fstatat.
      int sub = openat(fd, n, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) DeleteContents(sub);
      // Fails if something inside could not be deleted. The parent then stays non-empty too, so
      // the failure shows in FolderDelete's final rmdir.
      unlinkat(fd, n, AT_REMOVEDIR);
    } else {
      unlinkat(fd, n, 0);
    }
  }
  closedir(dir);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Data folder and current folder

const Char* GetDataFolder() { return DataFolder; }

void SetDataFolder(Str path) {
  Str base = path;
  // Only a path that starts with ".." is taken from the program's folder: with "/opt/game/bin",
  // "../data" resolves to "/opt/game/data" plus the ending separator. Other relative paths stay
  // relative.
  if (path.length >= 3 && path.data[0] == u'.' && path.data[1] == u'.' && IsSeparator(path.data[2]))
    base = ExeFolder() + u'\\' + path;
  base = ResolveDotDot(base);
  base.tailSlash(true);
  Set(DataFolder, base.data, DATA_FOLDER_SIZE);
}

Str InDataFolder(Str name) {
  if (!name.length || IsAbsolutePath(name.data)) return name;
  return Str(DataFolder) + name;
}

Str CanonicalPathOS(Str name) {
  if (!name.length) return Str();
  std::string path = SystemPath(name);
  // realpath allocates the result itself, hence the free below. It fails for a path that does not
  // exist, which gives an empty string.
  char* full = realpath(path.c_str(), nullptr);
  if (!full) return Str();
  Str out = FromSystem(full);
  free(full);
  return out;
}

// Compares text only, case-sensitively, so both names must already be canonical. The character
// after the common part must be a separator: "/a/b" is inside "/a", but "/ab" is not. For the root
// "/" the folder's own separator serves instead. A folder counts as inside itself.
Bool CanonicalInside(const Str& path, const Str& folder) {
  if (!path.length || !folder.length) return false;
  Int n = folder.length;
  while (n > 1 && IsSeparator(folder.data[n - 1])) n--;  // "/" stays the root
  if (path.length < n) return false;
  for (Int i = 0; i < n; i++)
    if (path.data[i] != folder.data[i]) return false;
  return path.length == n || IsSeparator(path.data[n]) || IsSeparator(folder.data[n - 1]);
}

Str CurrentFolder() {
  std::string buffer(256, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size())) return FromSystem(buffer.c_str());
    // ERANGE means the buffer was too small; it doubles from 256 bytes and gives up once 1 MiB is
    // not enough.
    if (errno != ERANGE || buffer.size() >= (1u << 20)) return Str();
    buffer.resize(buffer.size() * 2);
  }
}

Str ExeFolder() {
  // A path set in the hooks takes precedence over the one the system reports.
  if (const Str* exe = TheCoreHooks.exePath; exe && exe->length) return FolderPart(*exe);
  return FolderPart(FromSystem(OS::ExecutablePath()));
}

void SetCurrentFolderToExe() {
  std::string folder = SystemPath(ExeFolder());
  if (!folder.empty() && chdir(folder.c_str()) != 0) return;
}

// ---------------------------------------------------------------------------------------------
// Information

Bool FileStat::readOS(Str name) {
  *this = FileStat();
  name.tailSlash(false);
  if (!name.length) return false;
  // Roots are looked up in the drive list and get the drive type; other names go to stat.
  if (IsDriveRoot(name.data) || EqualPath(name.data, u"/")) {
    _Memc<Drive> drives;
    ListDrives(drives);
    for (Int i = 0; i < drives.count; i++) {
      if (EqualPath(drives[i].path.data, name.data)) {
        type = FSTAT_DRIVE;
        return true;
      }
    }
    return false;
  }
  struct stat st;
  if (!StatEntry(SystemPath(name), st)) return false;
  setFromFind(FromStat(st, FileNamePart(static_cast<const Char*>(name.data))));
  return true;
}

void FileStat::setFromFind(const FindData& find) {
  type = find.folder ? FSTAT_FOLDER : FSTAT_FILE;
  size = find.folder ? 0 : find.size;
  attributes = (find.hidden ? UInt(FATTRIB_HIDDEN) : 0u) | (find.readOnly ? UInt(FATTRIB_READ_ONLY) : 0u);
  if (find.writeTime <= OLDEST_FILE_TIME)
    modified.setEarliest();
  else
    modified.fromUnixTime(find.writeTime);
}

void ListDrives(_Memc<Drive>& drives) {
  // There is one file tree and so a single entry, its root. Whatever the caller's array held is
  // dropped.
  drives.clear();
  Drive& root = *drives.addNew();
  root.type = DRIVE_FIXED;
  root.path = u"/";
}

Bool FileExistsOS(Str name) {
  if (!name.length) return false;
  struct stat st;
  return StatEntry(SystemPath(name), st);
}

Bool FileExists(Str name) {
  // Paks and the data folder are consulted for relative names only. Without a data folder the last
  // lookup would just repeat the one before it.
  Bool relative = !IsAbsolutePath(name.data);
  if (relative && LoadedPaks.find(name.data)) return true;
  if (FileExistsOS(name)) return true;
  if (relative && NotEmpty(DataFolder)) return FileExistsOS(Str(DataFolder) + name);
  return false;
}

// Tries 0 to 9999: "save~" with "tmp" gives "save~0.tmp", then "save~1.tmp". It creates nothing,
// and returns an empty string when all 10000 names are taken.
Str UnusedFileName(Str name, Str extension) {
  for (Int n = 0; n <= 9999; n++) {
    Str candidate = name + n;
    if (extension.length) candidate = candidate + u'.' + extension;
    if (!FileExistsOS(candidate)) return candidate;
  }
  return Str();
}

Bool SetFileModified(Str name, const DateTime& time) {
  if (!name.length || !time.isValid()) return false;
  struct timespec times[2];
  times[0].tv_sec = 0;
  // UTIME_OMIT leaves the access time as it is; only the modification time changes.
  times[0].tv_nsec = UTIME_OMIT;
  const Long seconds = time.toUnixTime();
  times[1].tv_sec = time_t(seconds < OLDEST_FILE_TIME ? OLDEST_FILE_TIME : seconds);
  times[1].tv_nsec = 0;
  return utimensat(AT_FDCWD, SystemPath(name).c_str(), times, 0) == 0;
}

// ---------------------------------------------------------------------------------------------
// Listing

void FolderIterator::closeFind() {
  if (find) closedir(static_cast<DIR*>(find));
  find = nullptr;
}

// Reads the first match ahead. State 1 means that entry waits to be handed out, 2 that next must
// search on, and 0 that there is nothing left, which is also the result for a folder that is empty
// or cannot be opened.
void FolderIterator::start(Str folderName, Str extension) {
  closeFind();
  state = 0;
  driveIndex = 0;
  driveType = DRIVE_OTHER;
  extensionFilter = extension;
  folder = folderName;
  folder.tailSlash(true);
  std::string path = folder.length ? SystemPath(folder) : std::string(".");
  find = opendir(path.c_str());
  if (find && findValid()) state = 1;
}

Bool FolderIterator::findValid() {
  DIR* dir = static_cast<DIR*>(find);
  if (!dir) return false;
  while (dirent* e = readdir(dir)) {
    const char* n = e->d_name;
    if ((n[0] == '.' && n[1] == 0) || (n[0] == '.' && n[1] == '.' && n[2] == 0)) continue;
    Str entry = FromSystem(n);
    // The filter applies to folders as well as files, and runs before the stat call to spare it
    // for names that don't match.
    if (extensionFilter.length) {
      const Char* ext = ExtensionPart(static_cast<const Char*>(entry.data));
      if (!ext || Compare(ext, extensionFilter.data) != 0) continue;
    }
    struct stat st;
    // Links are followed first, so a link to a folder is listed as a folder; one that leads
    // nowhere is described as itself.
    if (fstatat(dirfd(dir), n, &st, 0) != 0 && fstatat(dirfd(dir), n, &st, AT_SYMLINK_NOFOLLOW) != 0)
      continue;  // gone since it was listed
    name = entry;
    stat.setFromFind(FromStat(st, name.data));
    return true;
  }
  closeFind();
  return false;
}

void FolderIterator::startDrives() {
  closeFind();
  // One-based, because 0 marks a folder search. State 2 is set directly, as no entry was read
  // ahead.
  driveIndex = 1;
  state = 2;
}

// The public fields hold an entry only after this returned true. Once it returns false the state
// is 0, and further calls return false until a new start.
Bool FolderIterator::next() {
  if (state == 1) {
    state = 2;
    return true;
  }
  if (state != 2) return false;
  if (driveIndex) {
    _Memc<Drive> drives;
    ListDrives(drives);
    if (driveIndex - 1 >= drives.count) {
      state = 0;
      return false;
    }
    const Drive& d = drives[driveIndex - 1];
    name = d.path;
    driveType = d.type;
    stat = FileStat();
    stat.type = FSTAT_DRIVE;
    driveIndex++;
    return true;
  }
  if (findValid()) return true;
  state = 0;
  return false;
}

Str FolderIterator::fullPath() const { return folder + name; }

// Returns false only when a callback asked to stop, and passes that up through all levels of
// recursion. A folder is reported before its contents. One that cannot be opened simply yields no
// entries.
Bool ForEachFile(Str folder, FileCallback callback, Bool folders, Bool recurse, void* user) {
  if (!callback) return true;
  FolderIterator it(folder, Str());
  while (it.next()) {
    Str path = it.fullPath();
    if (it.stat.type == FSTAT_FOLDER) {
      if (folders && !callback(path.data, it.stat, user)) return false;
      // Links to folders are reported but not entered; a link to a parent folder would otherwise
      // make the walk circle.
      if (recurse && !IsSymbolicLink(path) && !ForEachFile(path, callback, folders, recurse, user))
        return false;
    } else if (!callback(path.data, it.stat, user)) {
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Creating, moving and deleting

Bool FileRename(Str from, Str to) {
  if (!from.length || !to.length) return false;
  std::string a = SystemPath(from), b = SystemPath(to);
  if (rename(a.c_str(), b.c_str()) != 0) {
    // rename cannot cross file systems and reports EXDEV; the file is then copied and the source
    // deleted. Only regular files can be copied, so a folder cannot be moved this way.
    if (errno != EXDEV || !CopyFileThrough(a, b)) return false;
    if (unlink(a.c_str()) != 0) {
      // The source could not be removed, so the copy goes, and the file does not end up in both
      // places.
      unlink(b.c_str());
      return false;
    }
    SyncFolderOf(a);
  }
  SyncFolderOf(b);
  return true;
}

Bool FileDelete(Str name) {
  if (!name.length) return false;
  // Removes a link itself, not what it points to, and fails for a folder.
  return unlink(SystemPath(name).c_str()) == 0;
}

Bool FolderCreate(Str name) {
  if (!name.length) return false;
  // Fails when the name already exists. The process's umask reduces the 0777.
  return mkdir(SystemPath(name).c_str(), 0777) == 0;
}

Bool FolderCreateTree(Str name) {
  name.tailSlash(false);
  if (!name.length) return true;
  Int scan = name.length < PATH_BUFFER ? name.length : PATH_BUFFER;
  for (Int i = 0; i < scan; i++) {
    // Creates each parent from the top: "/a/b/c" makes "/a", then "/a/b", and the last call makes
    // the whole name. Failures of parents are ignored, since they usually exist already. Only the
    // last result counts, so an existing folder gives false. A separator right after ":" ends a
    // drive and is skipped.
    if (IsSeparator(name.data[i]) && (i == 0 || name.data[i - 1] != u':')) {
      Str part = name;
      part.clip(i);
      FolderCreate(part);
    }
  }
  // Too long a name fails, though parents within its first 260 characters have been tried by then.
  if (name.length >= PATH_BUFFER) return false;
  return FolderCreate(name);
}

Bool FolderDelete(Str name) {
  if (!name.length) return false;
  std::string path = SystemPath(name);
  // A name that is itself a link is not opened, so the contents of its target stay.
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) DeleteContents(fd);
  // rmdir removes only an empty folder, so its result also tells whether the contents went.
  return rmdir(path.c_str()) == 0;
}

Bool FileRecycle(Str name, Bool silent) {
  if (!name.length) return false;
  // A relative name is completed with the program's folder, not the current one.
  if (!IsAbsolutePath(name.data)) name = ExeFolder() + u'\\' + name;
  // Only names in this system's own file tree can go to the trash: there are no drive letters.
  if (name.data[0] != u'/') return false;
  return OS::TrashMove(SystemPath(name).c_str());
}

}  // namespace OE
