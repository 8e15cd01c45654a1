#pragma once
// The server's store: every version of every file the clients sent, and the merged global
// packs, under one root folder.
//
// Layout (names in UTF-8; a client's folder or file name is matched without case):
//   <root>/d_<folder>/...            a client folder
//   <root>/.../f_<file>/             a client file: one folder holding its versions
//   <root>/.../f_<file>/0000000001.ver, 0000000002.ver, ...   one version each, oldest first
//   <root>/.../s_<set>               a merged global pack (a pak file)
//   <root>/.list-index               the list index (below), derived from the versions
// A version file: "OESV", u8 format 1, u8 packed, 2 zero bytes, DateTime version time,
// DateTime modification time (9 bytes each), u64 data size, then the data as the client sent
// it. Every file is written under a temporary name starting with ".", written through to
// the disk and renamed; names starting with "." are never read as versions.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <string>
#include <vector>

#include "editor/sync/sync_message.h"
#include "engine/core/date_time.h"
#include "engine/core/file.h"
#include "engine/core/pak.h"
#include "server/client_path.h"

namespace OE {

constexpr Int SYNC_VERSION_HEADER = 34;

struct SyncVersion {
  ULong number = 0;
  Byte packed = 0;
  DateTime versionTime;
  DateTime modified;
  ULong size = 0;
  std::string file;  // the version file
  // The version file's inode and change time when its head was read.
  ULong inode = 0;
  Long changedSeconds = 0, changedNanoseconds = 0;
};

// What a file folder was found to hold: its newest whole version and highest number, with the
// folder's inode and change time when it was read.
struct SyncNewest {
  ULong inode = 0;
  Long changedSeconds = 0, changedNanoseconds = 0;
  ULong highest = 0;
  Bool whole = false;  // version holds the newest whole one
  SyncVersion version;
};

// The list index, "<root>/.list-index": what file folders were last found to hold, so that a
// list after a start reads only the folders that changed since. Derived from the versions and
// never trusted beyond them: a record is used only while its folder and version file keep their
// inodes, change times and size. "OESI", u8 format 1, 3 zero bytes, u32 count, then per folder
// u16 path length, its path under the root (UTF-8), u64 inode, i64 change seconds and
// nanoseconds, u64 highest number, u8 whole, and when whole u64 number, u8 packed, DateTime
// version time and modification time (9 bytes each), u64 data size, u64 inode, i64 change
// seconds and nanoseconds of the version file; then the CRC-32 of all the bytes before it.
std::vector<Byte> SyncWriteListIndex(const std::vector<std::pair<std::string, SyncNewest>>& records);
// False, with records empty, for an index that is damaged, truncated or holds more than most.
Bool SyncReadListIndex(const Byte* data, size_t size, size_t most, std::vector<std::pair<std::string, SyncNewest>>& records);

// A file-set record that can be merged: present, named by 32 hexadecimal digits (their value
// in high and low). Its item lies in the message: the name's characters at nameAt (two bytes
// each when wide), the data of size bytes after them, their present byte, size and time.
struct SyncSetRecord {
  ULong high = 0, low = 0;
  DateTime modified;
  UInt nameAt = 0;
  UInt size = 0;
  Bool wide = false;

  ULong dataAt() const { return ULong(nameAt) + (wide ? 64 : 32) + 1 + 4 + 9; }
};

// The record of a file-set item when it can be merged; false for one not present or not named
// by 32 hexadecimal digits.
Bool SyncSetRecordOf(File& message, const Edit::SyncFileSetItem& item, SyncSetRecord& record);

struct SyncStore {
  std::string root;  // canonical, no trailing slash
  // Reads take no lock: a version or set is written under a temporary name and renamed into
  // place, and a version is never written again. A write holds its file's or set's own lock,
  // so that writes of other files go on at once; making a folder that other files share holds
  // the tree lock.
  std::mutex treeLock;

  // Creates the root when missing; false when it cannot be created or is no folder.
  Bool open(const std::string& folder, std::string& error);
  // Removes the temporary files that writes of a killed server left behind (never while a
  // server writes into the store); the count removed.
  Int sweepTemporaries();

  Bool folderExists(const PathParts& folder);
  // One entry directly in a client folder: a sub-folder or a file, with its store folder.
  struct FolderItem {
    Bool isFolder = false;
    Str name;          // as first sent
    std::string path;  // its store folder
  };
  // The entries directly in a folder in the order of their store names; no version is read.
  // False when the folder does not exist.
  Bool folderItems(const PathParts& folder, std::vector<FolderItem>& items);
  // The entries directly in a folder: sub-folders (kind 2) and files (kind 3, newest version);
  // with history, every version of every file instead, newest first per name. False when the
  // folder does not exist.
  Bool list(const PathParts& folder, Bool history, _Memc<Edit::SyncListEntry>& entries);
  // The newest version, or with notAfter the newest whose version time is not later; false
  // when there is none.
  Bool find(const PathParts& file, const DateTime* notAfter, SyncVersion& version);
  // Stores the rest of data as a new version numbered after the file's others; its version
  // time is now (UTC), never moved ahead of the clock (versions of one second share it).
  // False when it could not be written whole.
  Bool store(const PathParts& file, Byte packed, const DateTime& modified, File& data, DateTime& versionTime,
             std::string& error);

  // A set: its pak header, read from file (kept open, so the entries read from it later are
  // this pak's even when a merge replaces it), and its last change time; false when the store
  // has none.
  Bool openSet(const PathParts& set, File& file, Pak& pak, DateTime& changed);
  // Merges the records of a file set into the set entry by entry, the later modification time
  // winning (of records of one name, the latest, the first of equal times); empty entries
  // (removals) are kept like any other. The records are sorted here; their data is copied from
  // the message while the new pak is written, so that a merge holds the records' keys and the
  // set's table, never their data. Refused (false, error set) when the merged pak's header
  // would be larger than maxHeader: the set's information could no longer be sent.
  Bool mergeSet(const PathParts& set, File& message, std::vector<SyncSetRecord>& records, ULong maxHeader,
                std::string& error);

  // The versions of a file folder numbered at most most (any for 0), newest first, each one's
  // head read only when visit took the one before (damaged ones passed over); visit returns
  // false to stop. highest, when given, gets the highest number in the folder (damaged or not).
  static void NewestFirst(const std::string& fileFolder, ULong most, const std::function<Bool(const SyncVersion&)>& visit,
                          ULong* highest = nullptr);
  // The newest whole version of a file folder; false when it has none. What the folder was last
  // found to hold is kept while its change time stays and the version after its highest number
  // does not exist (a new version is always numbered right after the highest), so that a list
  // reads no folder and no head of a file that did not change (a folder whose highest numbered
  // version is damaged is read each time).
  // What the folders were found to hold is read from the list index when the store is opened
  // and written to it by saveListIndex when a list found something new.
  Bool newest(const std::string& fileFolder, SyncVersion& version);
  // Writes the list index when newest found something since the last write (not through to the
  // disk: a damaged or missing index is only read again from the folders).
  void saveListIndex();
  // File folders whose version names newest read (it reads none for a folder it knows).
  std::atomic<ULong> foldersRead{0};

 private:
  static constexpr size_t NEWEST_KEPT = 200000;  // folders remembered; beyond it they are forgotten
  std::mutex newestLock;
  std::unordered_map<std::string, SyncNewest> newestSeen;
  Bool newestChanged = false;  // under newestLock
  std::mutex indexLock;        // one index write at a time
  void loadListIndex();

  struct Lock {
    std::mutex m;
    Int users = 0;  // under locksLock
  };
  std::mutex locksLock;
  std::unordered_map<std::u16string, std::unique_ptr<Lock>> locks;
  // Holds the lock of one file (kind 'f') or set ('s'), named without case.
  struct EntryLock {
    SyncStore& s;
    std::u16string key;
    Lock* lock = nullptr;
    EntryLock(SyncStore& store, char kind, const PathParts& parts);
    ~EntryLock();
  };

  // Whether the store path of these parts, and of the temporary files written beside its last
  // component, fits the file system's name and path lengths; nothing is made before.
  Bool fits(const PathParts& parts) const;
  // The folder of an entry's last component (made when missing) and the entry there with the
  // prefix ("f_", "s_"; named as sent when there is none); a file's own folder made too when
  // entryFolder. The caller holds the entry's lock. False (errno set) when a folder cannot be
  // made or is not a real folder.
  Bool place(const PathParts& parts, const char* prefix, Bool entryFolder, std::string& at, std::string& entry);
  // The folder of the first count components (as d_ folders), created when asked; false when
  // missing or not a real folder.
  Bool folder(const PathParts& parts, size_t count, Bool create, std::string& out);
};

// Writes the file's remaining bytes, after the given head, through to the disk under a
// temporary name in the same folder and renames it to target; false leaves nothing behind.
Bool WriteThrough(const std::string& target, const Byte* head, Int headSize, File* data);
// A store path (UTF-8) as the engine's file calls take it.
Str StorePath(const std::string& utf8);
// Writes the folder's entries through to the disk.
void SyncFolder(const std::string& folder);

}  // namespace OE
