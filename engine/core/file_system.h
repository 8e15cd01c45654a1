#pragma once

// The engine's services on the file system: the data folder, the current folder, facts about
// one entry, listing a folder or the drives, walking a tree, and creating, moving, deleting
// and recycling. Names are engine paths: "/" and "\" both separate components. No operation
// reports an error itself: each returns false, an empty string or an empty list.

#include "engine/core/array.h"
#include "engine/core/date_time.h"
#include "engine/core/str.h"

namespace OE {

constexpr Int DATA_FOLDER_SIZE = 260;  // characters, terminator included

// The data folder: names that cannot be opened as they stand are tried again under it. Empty
// when none is set, else ending with a slash.
const Char* GetDataFolder();
// The absolute form of an existing entry's name, with "." and ".." resolved and symbolic links
// followed; empty when the entry does not exist. A relative name starts at the current folder.
Str CanonicalPathOS(Str name);
// The canonical path lies inside the canonical folder (or is that folder).
Bool CanonicalInside(const Str& path, const Str& folder);

// Sets the data folder: a path starting with "../" is taken from the executable's folder, two-dot
// components are resolved, and a "\" is appended when it does not end with a slash. An empty
// path clears it.
void SetDataFolder(Str path);
// Data folder + name for a non-empty name that is not absolute, else the name.
Str InDataFolder(Str name);

// The process's current folder; empty when it cannot be read.
Str CurrentFolder();
// Makes the executable's folder the current folder.
void SetCurrentFolderToExe();
// The folder of the running program's file (the application's executable path, or the
// system's answer while the application has none).
Str ExeFolder();

// Types of FileStat.
enum : Byte {
  FSTAT_NOTHING = 0,
  FSTAT_DRIVE = 1,
  FSTAT_FOLDER = 2,
  FSTAT_FILE = 3,
};

// Attribute bits of FileStat.
enum : UInt {
  FATTRIB_READ_ONLY = 1,
  FATTRIB_HIDDEN = 2,
};

// What a folder search or a look-up by name reports of one entry.
struct FindData {
  Bool folder = false;
  Bool hidden = false;     // its name starts with "."
  Bool readOnly = false;   // nobody may write it
  ULong size = 0;
  Long writeTime = 0;      // last write, seconds since 1970-01-01 UTC
};

// Information on one file system entry.
struct FileStat {
  Byte type = FSTAT_NOTHING;
  UInt attributes = 0;  // FATTRIB_*
  ULong size = 0;       // bytes of a file; 0 for folders and drives
  DateTime modified;    // last write, UTC; zero for drives

  FileStat() = default;
  explicit FileStat(Str name) { readOS(name); }

  // Fills the record for the name (one trailing separator ignored); false when nothing exists
  // there. A drive root ("/" here) is a drive.
  Bool readOS(Str name);
  void setFromFind(const FindData& find);
};

// Drive types.
enum : UInt {
  DRIVE_OTHER = 0,
  DRIVE_FIXED = 1,
  DRIVE_OPTICAL = 2,
  DRIVE_REMOVABLE = 3,
};

struct Drive {
  UInt type = DRIVE_OTHER;
  Str path;  // where the drive's tree starts
  Str name;  // the volume name
};

// The drives: on this system the one file tree, whose root "/" is a fixed drive.
void ListDrives(_Memc<Drive>& drives);

// Lists a folder, optionally only the entries of one extension, or the drives:
//   FolderIterator it(folder, ext); while (it.next()) use it.stat, it.name, it.fullPath().
// The order is the one in which the system lists the folder.
struct FolderIterator {
  FileStat stat;          // the current entry
  Str name;               // the current entry's name (a drive's path while listing drives)
  Str folder;             // the listed folder, with a trailing separator
  Str extensionFilter;    // empty: every entry
  Byte state = 0;         // 0 ended or not started, 1 first entry loaded, 2 iterating
  Byte driveIndex = 0;    // n + 1 while listing drives, n the next drive to return
  UInt driveType = DRIVE_OTHER;
  void* find = nullptr;   // the open folder search

  FolderIterator() = default;
  FolderIterator(Str folder, Str extension) { start(folder, extension); }
  ~FolderIterator() { closeFind(); }
  FolderIterator(const FolderIterator&) = delete;
  FolderIterator& operator=(const FolderIterator&) = delete;

  void start(Str folder, Str extension);
  void startDrives();
  // True when the iterator now stands on an entry.
  Bool next();
  Str fullPath() const;

 private:
  void closeFind();
  Bool findValid();
};

// Called for each entry of a walk with its full path; false stops the walk.
using FileCallback = Bool (*)(const Char* path, FileStat& stat, void* user);

// Walks the folder in listing order: a folder is passed to the callback when folders is set
// and, with recurse, walked into (a symbolic link is never walked into); a file is passed.
// False when the callback stopped the walk; a null callback gives true.
Bool ForEachFile(Str folder, FileCallback callback, Bool folders, Bool recurse, void* user);

// True when the system reports the name (data paks are not searched).
Bool FileExistsOS(Str name);
// True when a mounted data pak holds the name (relative names only), when it exists on disk,
// or when a relative name exists under the data folder.
Bool FileExists(Str name);
// The first of name + 0 .. name + 9999 (with "." and the extension when it is not empty) that
// does not exist on disk; empty when all do.
Str UnusedFileName(Str name, Str extension);
// Sets the last-write time (UTC) of an existing file or folder.
Bool SetFileModified(Str name, const DateTime& time);

// Moves or renames, replacing an existing target; a move to another file system copies and
// deletes. Returns once the move is on the disk.
Bool FileRename(Str from, Str to);
Bool FileDelete(Str name);
// One folder; its parent must exist.
Bool FolderCreate(Str name);
// Every missing folder of the path; false when the last one already existed.
Bool FolderCreateTree(Str name);
// A folder with everything in it. Symbolic links inside are removed, never followed.
Bool FolderDelete(Str name);
// Moves a file or folder to the trash; a relative name is taken beside the executable.
Bool FileRecycle(Str name, Bool silent);

}  // namespace OE
