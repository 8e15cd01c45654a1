/*
 * Keeps dated versions of files, and merged sets, in a directory tree under one root, where a
 * name's prefix tells its kind: "d_" a folder, "f_" the folder of one file's numbered versions,
 * "s_" a single pak file. A path is resolved part by part from the root, so open must set the root
 * first. Content is written to a ".tmp-" file beside its target and renamed into place. Writers of
 * one entry take turns through EntryLock, and treeLock covers making shared folders. A map of
 * newest versions, guarded by newestLock, spares rereading unchanged folders and is saved as an
 * index in the root.
 */
#include "server/sync_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstring>

#include "engine/core/chars.h"
#include "engine/core/file_system.h"
#include "platform/os/utf.h"

namespace OE {

namespace {

const Byte MAGIC[4] = {'O', 'E', 'S', 'V'};
constexpr Byte FORMAT = 1;
// Together with the process id this gives each temporary file a name of its own, even when several
// threads write into one folder.
std::atomic<UInt> TemporaryCounter{0};

// Uses lstat, so a symbolic link to a folder does not count as one and a path walk cannot leave
// the tree through it.
Bool IsRealFolder(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Bool IsRealFile(const std::string& path, struct stat& st) {
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The entry of folder named prefix + a name equal to name without case (NameKey); "" when none.
std::string FindChild(const std::string& folder, const char* prefix, const std::u16string& name) {
  // The name as sent is the one stored, nearly always: the store never holds two names that
  // differ only in case, so an entry of exactly that name is the one.
  const std::string exact = folder + "/" + prefix + OS::Utf16ToUtf8(name);
  struct stat st;
  // Anything of that name is returned, even a plain file or a dangling link; callers check the
  // kind themselves.
  if (lstat(exact.c_str(), &st) == 0) return exact;
  DIR* d = opendir(folder.c_str());
  if (!d) return {};
  size_t p = std::strlen(prefix);
  const std::u16string key = NameKey(name);
  std::string found;
  while (dirent* e = readdir(d)) {
    if (std::strncmp(e->d_name, prefix, p) != 0) continue;
    if (NameKey(OS::Utf8ToUtf16(e->d_name + p)) == key) {
      found = folder + "/" + e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

// A write may take only part of the bytes, so the rest is offered again until all are gone. An
// interrupted call is repeated; a write of zero bytes counts as failure, to avoid looping forever.
Bool WriteAll(int fd, const Byte* data, size_t n) {
  while (n) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= size_t(w);
  }
  return true;
}

// Fills nine bytes: five single-byte fields, then the year as four bytes in the machine's own
// order. memcpy is used because offset 5 need not be aligned for a UInt. GetDate must mirror this
// layout.
void PutDate(Byte* at, const DateTime& d) {
  at[0] = d.second;
  at[1] = d.minute;
  at[2] = d.hour;
  at[3] = d.day;
  at[4] = d.month;
  UInt y = UInt(d.year);
  std::memcpy(at + 5, &y, 4);
}

DateTime GetDate(const Byte* at) {
  DateTime d;
  d.second = at[0];
  d.minute = at[1];
  d.hour = at[2];
  d.day = at[3];
  d.month = at[4];
  std::memcpy(&d.year, at + 5, 4);
  return d;
}


// The head of the version named name in the folder open as dir.
Bool ReadHeaderAt(int dir, const char* name, SyncVersion& v) {
  // Only a regular file is opened: a FIFO or device would block the open or the read.
  struct stat before;
  if (fstatat(dir, name, &before, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(before.st_mode)) return false;
  // The name may come to stand for something else after the check above, so the open itself
  // refuses links and does not block, and fstat looks at the kind once more on the opened file.
  int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  Byte h[SYNC_VERSION_HEADER];
  struct stat st;
  Bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::read(fd, h, sizeof h) == ssize_t(sizeof h);
  ::close(fd);
  if (!ok || std::memcmp(h, MAGIC, 4) != 0 || h[4] != FORMAT) return false;
  // The layout is the one store writes: magic at 0, format at 4, packed at 5, version time at 8 to
  // 16, modified time at 17 to 25, content size at 26 to 33.
  v.packed = h[5];
  v.versionTime = GetDate(h + 8);
  v.modified = GetDate(h + 17);
  std::memcpy(&v.size, h + 26, 8);
  // The inode and change time are not in the head. They are taken from the open file, so that
  // StillHolds can later tell whether this very file is still there untouched.
  v.inode = ULong(st.st_ino);
  v.changedSeconds = Long(st.st_ctim.tv_sec);
  v.changedNanoseconds = Long(st.st_ctim.tv_nsec);
  // The size in the head must match the file's length: with a recorded size of 100, the file must
  // be exactly 100 bytes longer than the head. A file cut short or grown is therefore not a whole
  // version.
  return v.size == ULong(st.st_size) - SYNC_VERSION_HEADER;
}

std::string FolderError() { return std::string("cannot create its folder (") + std::strerror(errno) + ")"; }

// Removes the temporary files that killed writes left in folder and the store folders below it;
// links are never followed. The count removed is added to removed.
void SweepTemporaries(const std::string& folder, Int depth, Int& removed) {
  DIR* d = opendir(folder.c_str());
  if (!d) return;
  // Subfolders are collected first and entered after closedir, so the recursion holds no more than
  // one directory open at a time.
  std::vector<std::string> below;
  while (dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    const std::string path = folder + "/" + n;
    struct stat st;
    if (n == "." || n == ".." || lstat(path.c_str(), &st) != 0) continue;
    if (n.rfind(".tmp-", 0) == 0 && S_ISREG(st.st_mode)) {
      if (::unlink(path.c_str()) == 0) removed++;
    } else if (S_ISDIR(st.st_mode) && (n.rfind("d_", 0) == 0 || n.rfind("f_", 0) == 0)) {
      below.push_back(path);
    }
  }
  closedir(d);
  // The root is depth 0, so an entry's own folder lies at a depth equal to the number of parts in
  // its path. The bound also stops the recursion on a tree nested deeper than that.
  if (depth < CLIENT_PATH_MAX_PARTS + 1)
    for (const std::string& b : below) SweepTemporaries(b, depth + 1, removed);
}

}  // namespace

Str StorePath(const std::string& utf8) { return Str(OS::Utf8ToUtf16(utf8).c_str()); }

// A rename or mkdir survives a power loss only once the folder holding the name is synced too.
// This is best effort: a failure is not reported.
void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  ::close(fd);
}

// Writes head and then the rest of data, if given, so that target appears complete or not at all.
// The order is write, fsync, close, rename, sync the folder. On failure the temporary file is
// removed and errno tells the reason. target must contain a slash.
Bool WriteThrough(const std::string& target, const Byte* head, Int headSize, File* data) {
  size_t slash = target.rfind('/');
  std::string folder = target.substr(0, slash);
  // The temporary file lies in the target's own folder because a rename is atomic only within one
  // file system.
  std::string temporary = folder + "/.tmp-" + std::to_string(getpid()) + "-" + std::to_string(++TemporaryCounter);
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  Bool ok = WriteAll(fd, head, size_t(headSize));
  if (data) {
    Byte piece[65536];
    while (ok && data->left() > 0) {
      Int n = data->getUpTo(piece, Int(sizeof piece));
      // Bytes are still due here, so getting none means the source failed; without this check the
      // loop would never end.
      if (n <= 0) ok = false;
      else ok = WriteAll(fd, piece, size_t(n));
    }
  }
  // The first failure's errno is put aside, since the close and unlink that follow may overwrite
  // it before the caller reads it.
  int failure = ok ? 0 : errno;
  // The content must reach the disk before the rename, or a crash could leave the final name on an
  // empty or partial file.
  if (ok && fsync(fd) != 0) ok = false, failure = errno;
  if (::close(fd) != 0 && ok) ok = false, failure = errno;
  if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) ok = false, failure = errno;
  if (!ok) {
    ::unlink(temporary.c_str());
    errno = failure;
    return false;
  }
  SyncFolder(folder);
  return true;
}

Bool SyncStore::open(const std::string& folder, std::string& error) {
  if (folder.empty()) {
    error = "no store folder given";
    return false;
  }
  FolderCreateTree(StorePath(folder));
  // Resolves links and relative parts once, so the root stays valid if the working directory
  // changes and passes the lstat check below even when the given path is a link. The result is
  // allocated by realpath and must be freed.
  char* real = realpath(folder.c_str(), nullptr);
  if (!real) {
    error = "cannot open the store folder " + folder;
    return false;
  }
  root = real;
  free(real);
  if (!IsRealFolder(root)) {
    error = "the store " + root + " is no folder";
    return false;
  }
  // Needs root to be set: the index holds paths relative to it.
  loadListIndex();
  return true;
}

// Any regular file starting with ".tmp-" goes, whichever process made it. A write in progress
// would lose its file and fail at the rename, so call this while nothing is being written.
Int SyncStore::sweepTemporaries() {
  Int removed = 0;
  SweepTemporaries(root, 0, removed);
  return removed;
}

// Walks the first count parts down from the root; a count of 0 gives the root itself. out is set
// only on success. With create, missing folders are made on the way, and those already made stay
// if a later one fails.
Bool SyncStore::folder(const PathParts& parts, size_t count, Bool create, std::string& out) {
  std::string at = root;
  for (size_t i = 0; i < count; i++) {
    std::string next = FindChild(at, "d_", parts[i]);
    if (next.empty()) {
      if (!create) return false;
      next = at + "/d_" + OS::Utf16ToUtf8(parts[i]);
      // EEXIST is no failure: another session may have made the folder since the lookup. The check
      // below still makes sure that it is a real one.
      if (mkdir(next.c_str(), 0755) != 0 && errno != EEXIST) return false;
      SyncFolder(at);
    }
    if (!IsRealFolder(next)) return false;  // a link or a file where a folder belongs
    at = next;
  }
  out = at;
  return true;
}

namespace {

// The number of a version file's name "0000000001.ver"; 0 for any other name.
ULong VersionNumber(const char* n) {
  // Ten digits and ".ver" make 14 characters, so "0000000012.ver" gives 12, while "12.ver" or a
  // temporary file's name gives 0.
  if (std::strlen(n) != 14 || std::strcmp(n + 10, ".ver") != 0) return 0;
  ULong number = 0;
  for (int i = 0; i < 10; i++) {
    if (n[i] < '0' || n[i] > '9') return 0;
    number = number * 10 + ULong(n[i] - '0');
  }
  return number;
}

// Goes by names alone and opens no version, so damaged ones count as well. An empty folder gives
// 0, which makes the first stored version number 1.
ULong HighestVersionNumber(const std::string& fileFolder) {
  ULong highest = 0;
  DIR* d = opendir(fileFolder.c_str());
  if (!d) return 0;
  while (dirent* e = readdir(d)) highest = std::max(highest, VersionNumber(e->d_name));
  closedir(d);
  return highest;
}

}  // namespace

Bool SyncStore::folderExists(const PathParts& parts) {
  std::string f;
  return folder(parts, parts.size(), false, f);
}

// Calls visit for each readable version from the highest number down until it returns false. A
// most of 0 sets no upper limit. highest receives the largest number found among the names within
// that limit, even if its head cannot be read, which lets the caller notice a damaged newest
// version.
void SyncStore::NewestFirst(const std::string& fileFolder, ULong most,
                            const std::function<Bool(const SyncVersion&)>& visit, ULong* highest) {
  if (highest) *highest = 0;
  // The heads are read relative to the folder, each name looked up in it alone.
  const int dir = ::open(fileFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return;
  // From here the stream owns the descriptor and closedir closes it; only when fdopendir fails
  // must it be closed by hand.
  DIR* d = fdopendir(dir);
  if (!d) {
    ::close(dir);
    return;
  }
  std::vector<ULong> numbers;
  while (dirent* e = readdir(d))
    if (const ULong number = VersionNumber(e->d_name); number && (!most || number <= most)) numbers.push_back(number);
  // readdir returns names in no particular order, so all numbers are gathered before the first
  // head is read.
  std::sort(numbers.begin(), numbers.end(), [](ULong a, ULong b) { return a > b; });
  if (highest && !numbers.empty()) *highest = numbers[0];
  char name[32];
  for (ULong number : numbers) {
    std::snprintf(name, sizeof name, "%010llu.ver", static_cast<unsigned long long>(number));
    SyncVersion v;
    // A version without a valid head is passed over, and the next older one takes its place.
    if (!ReadHeaderAt(dirfd(d), name, v)) continue;
    v.number = number;
    v.file = fileFolder + "/" + name;
    if (!visit(v)) break;
  }
  closedir(d);
}

namespace {

// Begins with a slash because it is appended to root. The name has neither a "d_" nor an "f_"
// prefix, so listings of the root leave it out.
const char LIST_INDEX[] = "/.list-index";
const Byte INDEX_MAGIC[4] = {'O', 'E', 'S', 'I'};
constexpr size_t INDEX_MAX_BYTES = size_t(1) << 28;

// Whether a record still tells what the folder (stat st) holds.
Bool StillHolds(const SyncNewest& n, const struct stat& st, const std::string& folder) {
  // Adding, removing or renaming an entry moves the folder's change time, and a folder put in its
  // place normally has another inode.
  if (n.inode != ULong(st.st_ino) || n.changedSeconds != Long(st.st_ctim.tv_sec) ||
      n.changedNanoseconds != Long(st.st_ctim.tv_nsec))
    return false;
  // A new version is numbered right after the highest: one there means a change within the
  // change time's resolution.
  char name[32];
  struct stat v;
  std::snprintf(name, sizeof name, "/%010llu.ver", static_cast<unsigned long long>(n.highest + 1));
  // Only ENOENT proves that no newer version is there; after any other error the record is not
  // relied on and the folder is read again.
  if (lstat((folder + name).c_str(), &v) == 0 || errno != ENOENT) return false;
  // A record without a whole version is kept only for a folder with no versions, where highest is
  // 0, so the look for "0000000001.ver" above was enough.
  if (!n.whole) return true;
  std::snprintf(name, sizeof name, "/%010llu.ver", static_cast<unsigned long long>(n.version.number));
  // Changing a file in place does not touch its folder's change time, so the version file's own
  // inode, times and length are compared as well.
  return lstat((folder + name).c_str(), &v) == 0 && S_ISREG(v.st_mode) && ULong(v.st_ino) == n.version.inode &&
         Long(v.st_ctim.tv_sec) == n.version.changedSeconds && Long(v.st_ctim.tv_nsec) == n.version.changedNanoseconds &&
         ULong(v.st_size) == n.version.size + SYNC_VERSION_HEADER;
}

// Gathers the index in memory so that the checksum can cover all of it. Numbers go lowest byte
// first whatever the machine: 0x0102 becomes 02 01 and six zero bytes.
struct IndexOut {
  std::vector<Byte> bytes;
  void put(const void* p, size_t n) { bytes.insert(bytes.end(), static_cast<const Byte*>(p), static_cast<const Byte*>(p) + n); }
  void u64(ULong v) {
    Byte b[8];
    for (Int i = 0; i < 8; i++) b[i] = Byte(v >> (8 * i));
    put(b, 8);
  }
  void date(const DateTime& d) {
    Byte b[9];
    PutDate(b, d);
    put(b, 9);
  }
};

// Reads back what IndexOut wrote without passing end. The first short read clears ok for good, and
// every later read then fails and yields zeros, so a caller may read a whole record and check ok
// once.
struct IndexIn {
  const Byte* at;
  const Byte* end;
  Bool ok = true;
  Bool take(void* p, size_t n) {
    if (!ok || size_t(end - at) < n) return ok = false;
    std::memcpy(p, at, n);
    at += n;
    return true;
  }
  ULong u64() {
    Byte b[8] = {};
    take(b, 8);
    ULong v = 0;
    for (Int i = 7; i >= 0; i--) v = v << 8 | b[i];
    return v;
  }
  DateTime date() {
    Byte b[9] = {};
    take(b, 9);
    return GetDate(b);
  }
};

}  // namespace

// The layout is magic, format and record count (four bytes each), then the records, then a CRC-32
// of everything before it. SyncReadListIndex must be changed in step with any change here.
std::vector<Byte> SyncWriteListIndex(const std::vector<std::pair<std::string, SyncNewest>>& records) {
  IndexOut o;
  o.put(INDEX_MAGIC, 4);
  const Byte format[4] = {1, 0, 0, 0};
  o.put(format, 4);
  Byte count[4];
  for (Int i = 0; i < 4; i++) count[i] = Byte(records.size() >> (8 * i));
  o.put(count, 4);
  for (const auto& [path, n] : records) {
    // Two bytes hold the length, so a path may have at most 65535 bytes; saveListIndex leaves
    // longer ones out.
    const Byte length[2] = {Byte(path.size()), Byte(path.size() >> 8)};
    o.put(length, 2);
    o.put(path.data(), path.size());
    o.u64(n.inode);
    o.u64(ULong(n.changedSeconds));
    o.u64(ULong(n.changedNanoseconds));
    o.u64(n.highest);
    const Byte whole = n.whole ? 1 : 0;
    o.put(&whole, 1);
    // The whole byte tells the reader whether version fields follow, so a record without a version
    // ends here.
    if (!n.whole) continue;
    o.u64(n.version.number);
    o.put(&n.version.packed, 1);
    o.date(n.version.versionTime);
    o.date(n.version.modified);
    o.u64(n.version.size);
    o.u64(n.version.inode);
    o.u64(ULong(n.version.changedSeconds));
    o.u64(ULong(n.version.changedNanoseconds));
  }
  const UInt crc = UInt(crc32(0, o.bytes.data(), uInt(o.bytes.size())));
  const Byte c[4] = {Byte(crc), Byte(crc >> 8), Byte(crc >> 16), Byte(crc >> 24)};
  o.put(c, 4);
  return o.bytes;
}

// All or nothing: on any damage records is left empty and false is returned. most limits how many
// records the caller will take.
Bool SyncReadListIndex(const Byte* data, size_t size, size_t most, std::vector<std::pair<std::string, SyncNewest>>& records) {
  records.clear();
  // An index with no records has 16 bytes: twelve of head and four of checksum. Checking the size
  // first also keeps the fixed offsets below within the data.
  if (size < 16 || size > INDEX_MAX_BYTES || std::memcmp(data, INDEX_MAGIC, 4) != 0 || data[4] != 1 || data[5] ||
      data[6] || data[7])
    return false;
  const UInt crc = UInt(data[size - 4]) | UInt(data[size - 3]) << 8 | UInt(data[size - 2]) << 16 | UInt(data[size - 1]) << 24;
  if (UInt(crc32(0, data, uInt(size - 4))) != crc) return false;
  const UInt count = UInt(data[8]) | UInt(data[9]) << 8 | UInt(data[10]) << 16 | UInt(data[11]) << 24;
  // Each record takes at least 43 bytes: a count beyond what the bytes can hold is damage.
  if (count > most || count > (size - 16) / 43) return false;
  IndexIn in{data + 12, data + size - 4};
  records.reserve(count);
  for (UInt i = 0; i < count && in.ok; i++) {
    Byte length[2] = {};
    in.take(length, 2);
    // The length is stored low byte first: bytes 05 01 mean 5 + 256 = 261 characters.
    std::string path(size_t(length[0] | length[1] << 8), '\0');
    in.take(path.data(), path.size());
    SyncNewest n;
    n.inode = in.u64();
    n.changedSeconds = Long(in.u64());
    n.changedNanoseconds = Long(in.u64());
    n.highest = in.u64();
    Byte whole = 0;
    in.take(&whole, 1);
    if (whole > 1) in.ok = false;
    n.whole = whole == 1;
    if (n.whole) {
      n.version.number = in.u64();
      in.take(&n.version.packed, 1);
      n.version.versionTime = in.date();
      n.version.modified = in.date();
      n.version.size = in.u64();
      n.version.inode = in.u64();
      n.version.changedSeconds = Long(in.u64());
      n.version.changedNanoseconds = Long(in.u64());
      // The newest whole version is the highest: a record of any other is never kept.
      if (n.version.number != n.highest || n.version.size > ULong(LLONG_MAX) - SYNC_VERSION_HEADER) in.ok = false;
    } else if (n.highest) {
      // Without a whole version the highest number must be 0; newest does not keep a record of a
      // folder whose versions could not be read.
      in.ok = false;
    }
    // An empty path would name no entry below the root, and a zero character would cut the path
    // short in system calls.
    if (path.empty() || path.find('\0') != std::string::npos) in.ok = false;
    if (in.ok) records.emplace_back(std::move(path), n);
  }
  // Bytes left over after the last record are damage too, just as missing ones are.
  if (!in.ok || in.at != in.end) {
    records.clear();
    return false;
  }
  return true;
}

// The index only saves work: when it is missing or fails its checks nothing is loaded, and newest
// reads the folders themselves.
void SyncStore::loadListIndex() {
  const std::string file = root + LIST_INDEX;
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  std::vector<Byte> bytes;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ULong(st.st_size) <= INDEX_MAX_BYTES) {
    bytes.resize(size_t(st.st_size));
    size_t got = 0;
    // A read may return fewer bytes than asked for. If the file ends early, the shorter buffer is
    // left for SyncReadListIndex to refuse.
    while (got < bytes.size()) {
      const ssize_t r = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += size_t(r);
    }
    bytes.resize(got);
  }
  ::close(fd);
  std::vector<std::pair<std::string, SyncNewest>> records;
  if (!SyncReadListIndex(bytes.data(), bytes.size(), NEWEST_KEPT, records)) return;
  std::lock_guard<std::mutex> l(newestLock);
  for (auto& [path, n] : records) {
    char name[32];
    std::snprintf(name, sizeof name, "/%010llu.ver", static_cast<unsigned long long>(n.version.number));
    // The version's full path is not in the index and is rebuilt here: "d_a/f_b" with number 3
    // becomes root + "/d_a/f_b/0000000003.ver".
    if (n.whole) n.version.file = root + "/" + path + name;
    // newestChanged is left alone, so loading by itself does not cause the index to be written
    // again.
    newestSeen[root + "/" + path] = n;
  }
}

void SyncStore::saveListIndex() {
  // Held for the whole save, so that an older snapshot cannot be renamed over a newer one by a
  // slower thread.
  std::lock_guard<std::mutex> saving(indexLock);
  std::vector<std::pair<std::string, SyncNewest>> records;
  {
    std::lock_guard<std::mutex> l(newestLock);
    if (!newestChanged) return;
    // Cleared under the same lock as the copy is taken: a change made while the file is being
    // written sets it again and is left for the next save.
    newestChanged = false;
    records.reserve(newestSeen.size());
    for (const auto& [folder, n] : newestSeen)
      if (folder.size() > root.size() + 1 && folder.size() - root.size() - 1 <= 0xFFFF)
        records.emplace_back(folder.substr(root.size() + 1), n);
  }
  const std::vector<Byte> bytes = SyncWriteListIndex(records);
  const std::string temporary = root + "/.tmp-index-" + std::to_string(getpid()) + "-" + std::to_string(++TemporaryCounter);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const Bool ok = WriteAll(fd, bytes.data(), bytes.size());
  // No fsync is needed here: an index torn by a crash fails its checksum when loaded, and the
  // folders are read instead.
  if (::close(fd) != 0 || !ok || ::rename(temporary.c_str(), (root + LIST_INDEX).c_str()) != 0) ::unlink(temporary.c_str());
}

// Answers from the remembered record while StillHolds confirms it, and otherwise reads the folder
// and renews the record. version is set only when true is returned.
Bool SyncStore::newest(const std::string& fileFolder, SyncVersion& version) {
  struct stat st;
  // The stat is taken before the folder is read. A version arriving during the read then leaves an
  // older change time in the record, so the next call sees a difference and reads again.
  if (lstat(fileFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  {
    std::lock_guard<std::mutex> l(newestLock);
    auto at = newestSeen.find(fileFolder);
    if (at != newestSeen.end() && StillHolds(at->second, st, fileFolder)) {
      if (at->second.whole) version = at->second.version;
      return at->second.whole;
    }
  }
  foldersRead++;
  SyncNewest found;
  found.inode = ULong(st.st_ino);
  found.changedSeconds = Long(st.st_ctim.tv_sec);
  found.changedNanoseconds = Long(st.st_ctim.tv_nsec);
  NewestFirst(
      fileFolder, 0,
      [&](const SyncVersion& v) {
        found.version = v;
        // Sets whole and returns false in one step, which ends the walk at the first readable
        // version.
        return !(found.whole = true);
      },
      &found.highest);
  if (found.whole) version = found.version;
  // Kept only when the highest numbered version was whole (or there is none): one that could
  // not be read is tried again at the next list.
  std::lock_guard<std::mutex> l(newestLock);
  // With versions 1 to 5 where 5 is damaged, version 4 is returned but not remembered, since 4
  // differs from the highest, 5. With no readable version, any highest above 0 also prevents
  // keeping.
  if (found.whole ? found.version.number != found.highest : found.highest != 0) {
    // erase stands first so that it runs even when the flag is already set; the index needs saving
    // only if a record really went.
    newestChanged = newestSeen.erase(fileFolder) > 0 || newestChanged;
    return found.whole;
  }
  // The map is emptied when full, which bounds memory and keeps the record count within what
  // loadListIndex accepts. Dropped records are found again by reading their folders.
  if (newestSeen.size() >= NEWEST_KEPT) newestSeen.clear();
  newestSeen[fileFolder] = found;
  newestChanged = true;
  return found.whole;
}

// Gives the subfolders and file folders of a path. Links and plain files are left out, and so are
// sets, whose "s_" prefix is not looked for.
Bool SyncStore::folderItems(const PathParts& parts, std::vector<FolderItem>& items) {
  items.clear();
  std::string at;
  if (!folder(parts, parts.size(), false, at)) return false;
  DIR* d = opendir(at.c_str());
  if (!d) return false;
  // Entries the folder reports as folders are taken as they are; any other type is looked at.
  std::vector<std::string> names;
  while (dirent* e = readdir(d))
    if ((std::strncmp(e->d_name, "d_", 2) == 0 || std::strncmp(e->d_name, "f_", 2) == 0) &&
        (e->d_type == DT_DIR || (e->d_type == DT_UNKNOWN && IsRealFolder(at + "/" + e->d_name))))
      names.push_back(e->d_name);
  closedir(d);
  // Sorting the stored names puts all folders before all files, because "d_" comes before "f_".
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) items.push_back({n[0] == 'd', StorePath(n.substr(2)), at + "/" + n});
  return true;
}

// Without history, gives the subfolders and the newest version of each file; with history, every
// readable version of each file and no folders. A file without a readable version has no entry.
Bool SyncStore::list(const PathParts& parts, Bool history, _Memc<Edit::SyncListEntry>& entries) {
  entries.clear();
  std::vector<FolderItem> items;
  if (!folderItems(parts, items)) return false;
  for (const FolderItem& item : items) {
    if (item.isFolder) {
      if (history) continue;
      Edit::SyncListEntry& e = *entries.addNew();
      e.kind = Edit::SYNC_KIND_FOLDER;
      e.name = item.name;
      continue;
    }
    NewestFirst(item.path, 0, [&](const SyncVersion& v) {
      Edit::SyncListEntry& e = *entries.addNew();
      e.kind = Edit::SYNC_KIND_FILE;
      e.name = item.name;
      e.version.versionTime = v.versionTime;
      e.version.modified = v.modified;
      // The visitor's result decides how far the walk goes: true continues to the older versions,
      // false stops after the newest.
      return history;
    });
  }
  return true;
}

// parts must hold at least one name, the last being the file's. version is left untouched when
// nothing is found.
Bool SyncStore::find(const PathParts& parts, const DateTime* notAfter, SyncVersion& version) {
  std::string at;
  if (!folder(parts, parts.size() - 1, false, at)) return false;
  std::string file = FindChild(at, "f_", parts.back());
  if (file.empty() || !IsRealFolder(file)) return false;
  Bool found = false;
  NewestFirst(file, 0, [&](const SyncVersion& v) {
    // Versions past the limit are skipped: with versions of 10:00, 11:00 and 12:00 and a limit of
    // 11:30, the one of 11:00 is found. A null notAfter takes the newest.
    if (notAfter && Compare(v.versionTime, *notAfter) > 0) return true;
    version = v;
    found = true;
    return false;
  });
  return found;
}

// Called before anything is made, so that a path too long for a later step leaves no folders
// behind.
Bool SyncStore::fits(const PathParts& parts) const {
  // The longest name written into an entry's folder: a temporary ".tmp-<pid>-<count>".
  constexpr size_t LEAF = 1 + 32;
  size_t total = root.size() + LEAF;
  for (const std::u16string& p : parts) {
    // Limits count UTF-8 bytes, not characters: "é" takes two, so a part of that one letter needs
    // 4 bytes with its prefix and 5 with the slash.
    const size_t n = 2 + OS::Utf16ToUtf8(p).size();  // with its "d_", "f_" or "s_"
    if (n > NAME_MAX) return false;
    total += 1 + n;
  }
  // Strictly less, because PATH_MAX includes the terminating zero.
  return total < PATH_MAX;
}

// Finds where an entry belongs: at receives the folder above it, entry its full path. With
// entryFolder the entry is made as a folder if missing; without it, only the path is worked out.
// The caller must hold the entry's lock.
Bool SyncStore::place(const PathParts& parts, const char* prefix, Bool entryFolder, std::string& at,
                      std::string& entry) {
  // The folders above the entry are shared with other files: one that must be made is looked
  // for again under the tree lock, so that two sessions never make two folders of one name in
  // other cases. The entry itself is the caller's alone (it holds the entry's lock, named
  // without case), so its folder is made without the tree lock and other files' folders are
  // made and synced meanwhile.
  if (!folder(parts, parts.size() - 1, false, at)) {
    std::lock_guard<std::mutex> l(treeLock);
    if (!folder(parts, parts.size() - 1, true, at)) return false;
  }
  entry = FindChild(at, prefix, parts.back());
  if (entry.empty()) {
    entry = at + "/" + prefix + OS::Utf16ToUtf8(parts.back());
    if (entryFolder) {
      if (mkdir(entry.c_str(), 0755) != 0 && errno != EEXIST) return false;
      SyncFolder(at);
    }
  }
  // errno is set by hand because the caller builds its message from it through FolderError, and no
  // system call need have failed here.
  if (entryFolder && !IsRealFolder(entry)) return errno = ENOTDIR, false;
  return true;
}

// The key is the kind followed by each part's NameKey after a backslash, so spellings that differ
// only in case share one lock, while a file and a set of the same name do not.
SyncStore::EntryLock::EntryLock(SyncStore& store, char kind, const PathParts& parts) : s(store) {
  key += char16_t(kind);
  for (const std::u16string& p : parts) {
    key += u'\\';
    key += NameKey(p);
  }
  {
    std::lock_guard<std::mutex> l(s.locksLock);
    auto& slot = s.locks[key];
    if (!slot) slot = std::make_unique<Lock>();
    lock = slot.get();
    // Counted before waiting on the mutex, so that a holder who finishes meanwhile does not erase
    // the lock this thread is about to take.
    lock->users++;
  }
  // Taken after locksLock is released; waiting inside it would hold up sessions that work on other
  // entries.
  lock->m.lock();
}

SyncStore::EntryLock::~EntryLock() {
  // The mutex is released before the count drops, because erasing the slot destroys it. The last
  // user removes the slot, so the map holds only locks in use.
  lock->m.unlock();
  std::lock_guard<std::mutex> l(s.locksLock);
  if (--lock->users == 0) s.locks.erase(key);
}

Bool SyncStore::store(const PathParts& parts, Byte packed, const DateTime& modified, File& data,
                      DateTime& versionTime, std::string& error) {
  if (!fits(parts)) return error = "path too long for the store's file system", false;
  // Held until the version is in place: two writers of one file would otherwise choose the same
  // number, and the second rename would replace the first version.
  EntryLock hold(*this, 'f', parts);
  std::string at, file;
  if (!place(parts, "f_", true, at, file)) return error = FolderError(), false;
  if (!IsRealFolder(file)) return error = "its file folder is no folder", false;
  // The version time is now: versions stored within one second share it and are ordered by
  // their numbers, the next after the highest number in the folder (damaged ones included, so
  // that nothing is ever written over).
  versionTime.setNowUTC();
  const ULong number = HighestVersionNumber(file) + 1;
  char name[32];
  std::snprintf(name, sizeof name, "/%010llu.ver", static_cast<unsigned long long>(number));
  Byte head[SYNC_VERSION_HEADER] = {};
  std::memcpy(head, MAGIC, 4);
  head[4] = FORMAT;
  head[5] = packed ? 1 : 0;
  PutDate(head + 8, versionTime);
  PutDate(head + 17, modified);
  // Taken before copying, which uses up data. ReadHeaderAt later compares this size with the
  // file's length.
  ULong size = data.left();
  std::memcpy(head + 26, &size, 8);
  if (WriteThrough(file + name, head, SYNC_VERSION_HEADER, &data)) return true;
  // Built before the rmdir below, which may change errno.
  error = std::string("cannot write it (") + std::strerror(errno) + ")";
  if (number == 1) ::rmdir(file.c_str());  // a file folder made for nothing (kept when not empty)
  return false;
}

// Clears all outputs first, so a failure leaves f closed and pak empty. On success f stays open
// for reading the entries. A merge replaces the set by rename, so a file already open keeps
// showing the old content.
Bool SyncStore::openSet(const PathParts& parts, File& f, Pak& pak, DateTime& changed) {
  pak.del();
  f.close();
  changed.zero();
  std::string at;
  if (!folder(parts, parts.size() - 1, false, at)) return false;
  std::string file = FindChild(at, "s_", parts.back());
  struct stat st;
  if (file.empty() || !IsRealFile(file, st)) return false;
  if (!f.openReadOS(StorePath(file)) || !pak.loadHeader(f)) {
    f.close();
    return false;
  }
  changed.fromUnixTime(Long(st.st_mtime));
  return true;
}

namespace {

// Turns 32 hexadecimal digits into two 64-bit halves, the first 16 digits being high. Fifteen
// zeros and a 1, then fifteen zeros and an A, give high 1 and low 10. The caller must make sure
// that 32 characters are there.
Bool HexValue(const char16_t* name, ULong& high, ULong& low) {
  high = low = 0;
  for (Int i = 0; i < 32; i++) {
    const Int v = HexDigitValue(name[i]);
    if (v < 0) return false;
    ULong& half = i < 16 ? high : low;
    half = half << 4 | ULong(v);
  }
  return true;
}

// The 32 characters of a record's name, read from the message.
Bool RecordName(File& message, const SyncSetRecord& r, char16_t name[33]) {
  Byte raw[64];
  const Int bytes = r.wide ? 64 : 32;
  if (!message.seek(Long(r.nameAt)) || !message.get(raw, bytes)) return false;
  // A wide name has two bytes per character, low byte first, so 41 00 is "A"; a narrow one has a
  // single byte each.
  for (Int i = 0; i < 32; i++) name[i] = r.wide ? char16_t(raw[2 * i] | raw[2 * i + 1] << 8) : char16_t(raw[i]);
  name[32] = 0;
  return true;
}

// Buffered writing to a file descriptor; the first failure's errno is kept.
struct Output {
  int fd = -1;
  std::vector<Byte> buffer = std::vector<Byte>(size_t(1) << 18);
  size_t used = 0;
  int failure = 0;

  void flush() {
    // WriteAll can fail on a write of zero bytes without errno being set, so EIO stands in to keep
    // failure from staying 0. After a failure nothing more is written, and the caller may check
    // once at the end.
    if (used && !failure && !WriteAll(fd, buffer.data(), used)) failure = errno ? errno : EIO;
    used = 0;
  }
  void put(const void* data, size_t n) {
    const Byte* p = static_cast<const Byte*>(data);
    while (n && !failure) {
      if (used == buffer.size()) flush();
      const size_t take = std::min(n, buffer.size() - used);
      std::memcpy(buffer.data() + used, p, take);
      used += take;
      p += take;
      n -= take;
    }
  }
  // size bytes of source from its position; false when the source gives fewer.
  Bool copy(File& source, ULong size) {
    // A write failure also ends the loop but still returns true: false speaks only of the source,
    // and failure must be checked separately.
    while (size && !failure) {
      if (used == buffer.size()) flush();
      const Int want = Int(std::min<ULong>(size, buffer.size() - used));
      if (source.getUpTo(buffer.data() + used, want) != want) return false;
      used += size_t(want);
      size -= ULong(want);
    }
    return true;
  }
};

void PutU32(Byte* p, UInt v) {
  for (Int i = 0; i < 4; i++) p[i] = Byte(v >> (8 * i));
}

void PutU64(Byte* p, ULong v) {
  PutU32(p, UInt(v));
  PutU32(p + 4, UInt(v >> 32));
}

}  // namespace

// Accepts only a present item whose name is 32 hexadecimal digits. The record keeps the name's
// value and its position, not its text, so the message must stay readable until mergeSet is done.
// A position beyond 32 bits would not fit nameAt.
Bool SyncSetRecordOf(File& message, const Edit::SyncFileSetItem& item, SyncSetRecord& r) {
  if (!item.present || item.nameChars != 32 || item.nameAt > 0xFFFFFFFFu) return false;
  r.nameAt = UInt(item.nameAt);
  r.wide = item.nameWide;
  r.size = item.size;
  r.modified = item.modified;
  char16_t name[33];
  return RecordName(message, r, name) && HexValue(name, r.high, r.low);
}

// Merges records into the stored set in four steps: choose one record per name, plan the new
// table, write a complete new pak, rename it over the old one. records is sorted and cut down in
// the caller's vector.
Bool SyncStore::mergeSet(const PathParts& parts, File& message, std::vector<SyncSetRecord>& records, ULong maxHeader,
                         std::string& error) {
  error.clear();
  if (!fits(parts)) return error = "path too long for the store's file system", false;
  // The record that wins for each name: the latest time, the first sent of equal times.
  std::sort(records.begin(), records.end(), [](const SyncSetRecord& a, const SyncSetRecord& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    if (const Int c = Compare(a.modified, b.modified)) return c > 0;
    return a.nameAt < b.nameAt;
  });
  // Winners are moved to the front in place. The write position never passes the read position, so
  // no record is overwritten before it is looked at.
  size_t winners = 0;
  for (const SyncSetRecord& r : records)
    if (!winners || r.high != records[winners - 1].high || r.low != records[winners - 1].low) records[winners++] = r;
  records.resize(winners);
  if (records.empty()) return true;

  // Held from reading the stored set to the rename. Two merges starting from the same set would
  // otherwise each write a full copy, and the later would lose what the earlier added.
  EntryLock hold(*this, 's', parts);
  std::string at, file;
  if (!place(parts, "s_", false, at, file)) return error = FolderError(), false;
  Pak pak;
  File stored;
  struct stat st;
  if (IsRealFile(file, st)) {
    // pak supplies the table of entries, and stored supplies their bytes when they are copied
    // further down.
    if (!pak.load(StorePath(file)) || !stored.openReadOS(StorePath(file))) return error = "the stored set cannot be read", false;
  } else if (lstat(file.c_str(), &st) == 0) {
    return error = "something other than a file stands where it belongs", false;
  }
  const UInt count = UInt(pak.files.count);
  // The new table gives every entry no parent, so an existing tree could not be carried over.
  for (UInt i = 0; i < count; i++)
    if (pak.files[Int(i)].parent != PAK_NO_PARENT || pak.files[Int(i)].children)
      return error = "the stored set holds folders, which a set of this server never does", false;

  // The stored entries in name order (as a pak keeps them; sorted here when they are not).
  std::vector<UInt> order(count);
  for (UInt i = 0; i < count; i++) order[i] = i;
  auto nameOf = [&](UInt i) { return pak.files[Int(i)].name; };
  Bool sorted = true;
  for (UInt i = 1; i < count && sorted; i++) sorted = Compare(nameOf(i - 1), nameOf(i)) <= 0;
  if (!sorted) std::stable_sort(order.begin(), order.end(), [&](UInt a, UInt b) { return Compare(nameOf(a), nameOf(b)) < 0; });

  // The new table in name order: a name of 32 hexadecimal digits sorts as its value, so the
  // stored entries and the winners merge in one pass. Each item: a stored entry's index, or a
  // winner's with the top bit set.
  constexpr UInt WINNER = 0x80000000u;
  std::vector<UInt> plan;
  plan.reserve(size_t(count) + winners);
  Bool changed = false;
  char16_t winnerName[33];
  size_t i = 0, w = 0;
  while (i < count || w < winners) {
    // The sign tells which side comes next: negative the stored entry, positive the winner, zero
    // both under one name. A side that has run out lets the other through.
    Int c;
    if (i == count) {
      c = 1;
    } else if (w == winners) {
      c = -1;
    } else {
      const SyncSetRecord& r = records[w];
      ULong high, low;
      const Char* name = nameOf(order[i]);
      if (Length(name) == 32 && HexValue(name, high, low)) {
        // Compared by value, so digits in upper and lower case count as the same name.
        c = high != r.high ? (high < r.high ? -1 : 1) : low != r.low ? (low < r.low ? -1 : 1) : 0;
      } else {
        if (!RecordName(message, r, winnerName)) return error = "the file set cannot be read again", false;
        c = Compare(name, winnerName) < 0 ? -1 : 1;  // another name never equals one of 32 digits
      }
    }
    if (c < 0) {
      plan.push_back(order[i++]);
    } else if (c > 0) {
      plan.push_back(UInt(w++) | WINNER);
      changed = true;
    } else {
      // Only a strictly later time replaces the stored entry; at equal times it stays. Sending the
      // same set twice therefore changes nothing. Either way the name takes one place in the plan.
      const Bool later = Compare(records[w].modified, pak.files[Int(order[i])].modified) > 0;
      plan.push_back(later ? UInt(w) | WINNER : order[i]);
      changed = changed || later;
      i++;
      w++;
    }
  }
  // Nothing new means no write, so the file's modification time, which openSet reports, stays as
  // it was.
  if (!changed) return true;

  ULong namesLength = 0;
  // Counts characters, with one more per name for its ending zero. For two names of 32 digits this
  // is 66, so the header takes 17 + 66 * 2 + 2 * 48 = 245 bytes.
  for (UInt k : plan) namesLength += (k & WINNER ? 32 : ULong(Length(nameOf(k)))) + 1;
  const ULong headerBytes = 17 + namesLength * 2 + ULong(plan.size()) * 48;
  if (headerBytes > maxHeader)
    return error = "the merged set's header would take " + std::to_string(headerBytes) + " bytes, more than the " +
                   std::to_string(maxHeader) + " its information may take in one message",
           false;

  const std::string temporary = at + "/.tmp-set-" + std::to_string(getpid()) + "-" + std::to_string(++TemporaryCounter);
  Output out;
  out.fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (out.fd < 0) return error = std::string("cannot write it (") + std::strerror(errno) + ")", false;
  Byte head[17];
  PutU32(head, 0x014B4150u);  // "PAK" 01
  head[4] = 1;                // the version, one variable-length byte
  PutU32(head + 5, UInt(plan.size()));
  PutU32(head + 9, UInt(plan.size()));
  PutU32(head + 13, UInt(namesLength));
  out.put(head, sizeof head);
  Bool read = true;
  for (UInt k : plan) {
    if (!(k & WINNER)) {
      out.put(nameOf(k), size_t(Length(nameOf(k)) + 1) * 2);
    } else if ((read = RecordName(message, records[k & ~WINNER], winnerName))) {
      out.put(winnerName, 33 * 2);
    } else {
      break;
    }
  }
  // Running sums that must follow the plan's order, as the names above and the bytes below do.
  // Three 32-digit names start at characters 0, 33 and 66; sizes of 10, 20 and 5 give offsets 0,
  // 10 and 30.
  ULong nameAt = 0, offset = 0;
  for (UInt k : plan) {
    // Starts as zeros, so the bytes that no field fills are written as zero.
    Byte raw[48] = {};
    const Bool winner = k & WINNER;
    const PakEntry* e = winner ? nullptr : &pak.files[Int(k)];
    const SyncSetRecord* r = winner ? &records[k & ~WINNER] : nullptr;
    const ULong size = winner ? r->size : e->size;
    const DateTime& t = winner ? r->modified : e->modified;
    raw[0] = winner ? 0 : e->type;
    PutU32(raw + 4, UInt(nameAt));
    PutU32(raw + 8, PAK_NO_PARENT);
    PutU64(raw + 20, offset);
    PutU64(raw + 28, size);
    raw[36] = t.second;
    raw[37] = t.minute;
    raw[38] = t.hour;
    raw[39] = t.day;
    raw[40] = t.month;
    PutU32(raw + 44, UInt(t.year));
    out.put(raw, sizeof raw);
    nameAt += (winner ? 32 : ULong(Length(e->name))) + 1;
    offset += size;
  }
  // The entries' bytes: a stored entry's from the stored pak, a winner's from the message.
  for (UInt k : plan) {
    if (out.failure || !read) break;
    if (k & WINNER) {
      const SyncSetRecord& r = records[k & ~WINNER];
      read = message.seek(Long(r.dataAt())) && out.copy(message, r.size);
    } else if (const PakEntry& e = pak.files[Int(k)]; e.size) {
      // A stored entry's offset counts from the start of the old pak's data, not of the file; its
      // place in the new pak is the offset written above.
      read = stored.seek(Long(pak.dataStart + e.offset)) && out.copy(stored, e.size);
    }
  }
  // The last part of the buffer goes out here, so failure is final only after this call.
  out.flush();
  int failure = out.failure;
  if (!failure && read && fsync(out.fd) != 0) failure = errno;
  if (::close(out.fd) != 0 && !failure) failure = errno;
  // Reached with a rename only when everything was read, written, synced and closed; until then
  // the old set stays as it was.
  if (!failure && read && ::rename(temporary.c_str(), file.c_str()) != 0) failure = errno;
  if (failure || !read) {
    ::unlink(temporary.c_str());
    error = failure ? std::string("cannot write it (") + std::strerror(failure) + ")" : "the stored set cannot be read";
    return false;
  }
  SyncFolder(at);
  return true;
}

}  // namespace OE
