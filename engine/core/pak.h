#pragma once

// Data paks: one file (or memory block) holding a tree of named files, and the registry that
// merges every mounted pak into one name tree searched by File::openRead before the disk.
//
// The current form (read and written), all numbers little-endian:
//   "PAK" 01, version 1 (variable-length), u32 root count R, u32 entry count N, u32 name table
//   length L (characters), L UTF-16 characters (every name followed by a 0), N entries of 48
//   bytes, then the entries' bytes.
// Two older forms are read: version 0 with the same signature (36-byte entries, a base
// subtracted from stored offsets) and "PAK" 00 (84-byte entries with 64-byte 8-bit names).
// Entries 0 .. R - 1 are the top level; the children of an entry are contiguous, sorted by
// name in the case-insensitive collation order, and lie where its first-child index says.
//
// Every count, index and offset read from a pak is checked against the source: a damaged pak
// fails to load as a whole.

#include "engine/core/array.h"
#include "engine/core/date_time.h"
#include "engine/core/file.h"
#include "engine/core/linked_list.h"
#include "engine/core/lock.h"
#include "engine/core/str.h"

namespace OE {

class Secure;

// Source kinds of a pak.
enum : Byte {
  PAK_NOT_LOADED = 0,
  PAK_FILE = 1,    // read through an operating-system file
  PAK_MEMORY = 2,  // held in memory
};

constexpr UInt PAK_NO_PARENT = 0xFFFFFFFFu;

// Flags of Pak::create.
enum : UInt {
  PAK_EXPAND_SINGLE_ROOT = 1,  // one top-level record: its children become the top level
  PAK_HEADER_ONLY = 2,         // write no file data
  PAK_SKIP_UNDERSCORE = 4,     // leave out records whose name starts with "_"
  PAK_TABLE_ONLY = 8,          // build the entry table only: no file is written
};

struct PakEntry {
  const Char* name = nullptr;  // into the pak's names
  Byte type = 0;
  UInt parent = PAK_NO_PARENT;
  UInt firstChild = 0;
  UInt children = 0;
  ULong offset = 0;  // from the pak's data start
  ULong size = 0;
  DateTime modified;
};

// One input record of Pak::create: a file (with a stream) or a folder (without).
struct PakSource {
  Str name;              // one path component
  File* data = nullptr;  // read from its position 0; not owned
  DateTime modified;
  Memb<PakSource> children{32};

  PakSource& set(Str name, File* data, const DateTime* time = nullptr);
};

// One file of a pak update.
struct PakFileUpdate {
  Byte mode = 1;  // 1 store this file, 0 remove the file of this name
  Str name;       // path inside the pak, "/" or "\" between components
  DateTime modified;
  File data;      // its bytes
};

// The entries of a pak while it is written: what each entry takes from its record.
struct PakWriteEntry {
  const Char* name = nullptr;
  File* data = nullptr;
  ULong size = 0;
  DateTime modified;
  UInt parent = PAK_NO_PARENT;
  UInt firstChild = 0;
  UInt children = 0;
};

struct Pak {
  UInt rootCount = 0;
  UInt namesLength = 0;  // characters in names
  ULong dataStart = 0;   // absolute position of the entries' bytes in the source
  Char* names = nullptr;
  Mems<PakEntry> files;
  Byte sourceKind = PAK_NOT_LOADED;
  Secure* cipher = nullptr;      // every entry is read with it; not owned
  Str sourceName;                // the operating-system file to open for the entries
  const void* memory = nullptr;  // PAK_MEMORY: the block that holds the pak; not owned

  Pak() = default;
  ~Pak();
  Pak(const Pak&) = delete;
  Pak& operator=(const Pak&) = delete;

  void del();
  // Reads a header at the stream's position; false (pak emptied) for an unknown signature or
  // version and for a damaged header. Without data (a header sent on its own) the entries'
  // bytes are not looked for in the stream and none can be opened: the table only.
  Bool loadHeader(File& f, Bool withData = true);
  // Writes the current form's header; false when a write failed.
  Bool saveHeader(File& f) const;
  // Opens the name with File::openRead (so a pak may lie inside a mounted pak) and reads the
  // header; false (pak emptied) on failure.
  Bool load(Str name, Secure* cipher = nullptr);
  Bool loadFromMemory(const void* data, Int size, Secure* cipher = nullptr);

  // The entry of the path (either separator, any case), or null.
  PakEntry* find(const Char* name) const;
  // The names from the top level down to the entry, joined with "\"; empty for an entry
  // outside this pak.
  Str entryPath(const PakEntry& entry) const;
  Str entryPath(Int index) const;

  // Builds the entry table from the sources and writes the pak file (flags PAK_*). No sources:
  // nothing is written. The file is written beside the target and moved over it once whole;
  // written (when not null) tells whether that succeeded (true with PAK_TABLE_ONLY).
  Pak& create(Memb<PakSource>& sources, Str name, UInt flags = 0, Secure* cipher = nullptr,
              Bool* written = nullptr);
  // The same from update records: those of mode 1 become a tree by their paths.
  Pak& create(Memb<PakFileUpdate>& records, Str name, UInt flags = 0, Secure* cipher = nullptr,
              Bool* written = nullptr);

  // Takes over the other pak's contents; the other is left empty.
  void takeOver(Pak& other);

 private:
  Bool fail();  // empties the pak; false
};

// The writing step of Pak::create: fills the pak's table from the working list and writes the
// file; true when the file was written whole (or nothing was to be written).
Bool WritePak(_Memc<PakWriteEntry>& entries, Pak& pak, Str name, UInt flags, Secure* cipher);

// Rewrites the pak under name: entries named by no update keep their bytes, updates of mode 1
// add or replace, of mode 0 remove. On success the pak describes the new file. False when an
// old entry cannot be read or the new file cannot be written whole; the pak and the file on
// disk are then unchanged.
Bool WritePakUpdate(Pak& pak, Memb<PakFileUpdate>& updates, Str name, Secure* cipher = nullptr);

// One node of the merged name tree.
struct PakNode {
  Pak* pak = nullptr;
  PakEntry* entry = nullptr;
  UInt firstChild = 0;  // into the registry's nodes
  UInt children = 0;
};

// Every mounted pak, merged into one name tree: a later pak wins for a name, and the children
// of folders of the same name unite. The top-level nodes are nodes 0 .. rootCount - 1.
struct PakRegistry {
  UInt rootCount = 0;
  CriticalSection lock;
  MemList paks;           // Pak, in mounting order; a pak never moves while mounted
  _Memc<PakNode> nodes;

  PakRegistry();
  ~PakRegistry();
  PakRegistry(const PakRegistry&) = delete;
  PakRegistry& operator=(const PakRegistry&) = delete;

  // Mounts the pak of that name (or memory block, which must stay valid while mounted) and
  // merges the tree again when rebuild is set; false when it cannot be loaded.
  Bool add(Str name, Secure* cipher = nullptr, Bool rebuild = true);
  Bool addMemory(const void* data, Int size, Secure* cipher = nullptr, Bool rebuild = true);
  // The same, or the program ends with "Can't load pak ...".
  void addOrExit(Str name, Secure* cipher = nullptr, Bool rebuild = true);
  void addMemoryOrExit(const void* data, Int size, Secure* cipher = nullptr, Bool rebuild = true);

  void rebuild();
  // The node of the path, or null. Takes no lock: callers hold it.
  PakNode* find(const Char* name) const;
  // Unmounts every pak.
  void clear();

  Int pakCount() const { return paks.count; }
  Pak& pak(Int i) const { return *static_cast<Pak*>(paks[i]); }

 private:
  void mount(Pak& loaded, Bool rebuild);
};

extern PakRegistry LoadedPaks;

// Looks the name up in the mounted paks under the registry lock and opens the entry found into
// f; false when no pak holds it or the entry cannot be opened.
Bool OpenFromLoadedPaks(File& f, const Char* name);

}  // namespace OE
