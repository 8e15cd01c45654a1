#pragma once

#include "engine/core/array.h"
#include "engine/core/cache.h"
#include "engine/core/str.h"
#include "engine/core/types.h"

namespace OE {

struct File;
struct FileStat;

constexpr Int ENUM_NAME_SIZE = 64;  // bytes of a name, terminator included

// One enumerator's name: zero-terminated 8-bit text.
struct EnumName {
  Char8 name[ENUM_NAME_SIZE];
};

// A named list of names, written once as a C++ header (X.enum.h), compiled into an enum file
// (X.enum) and loaded by name. An element's index, its place in declaration order, is the
// enumerator's value.
//
// The file: "ENUM", the variable-length version 0, a reserved byte 0, the name (64 bytes), the
// u32 count n, the n names (64 bytes each) in declaration order, then n u32: the indexes of
// the names sorted case-insensitively.
struct Enum {
  Char8 name[ENUM_NAME_SIZE] = {};
  Int* order = nullptr;     // count element indexes, their names ascending case-insensitively
  Mems<EnumName> elements;  // sized exactly to count
  Int count = 0;

  Enum() = default;
  ~Enum() { del(); }
  Enum(const Enum&) = delete;
  Enum& operator=(const Enum&) = delete;

  void del();

  // The stream form behind the signature; save returns the result of its writes. load fails
  // on a version other than 0 and on a count, an order or a name that the stream cannot
  // hold, leaving the enum empty.
  Bool save(File& f) const;
  Bool load(File& f);
  // The whole file; load reads paks first.
  Bool save(const Str& fileName) const;
  Bool load(const Str& fileName);

  // The index of the element of that name (compared case-insensitively), or -1.
  Int find(const Char8* name) const;
  Int find(const NarrowStr& name) const { return find(name.data); }

  // Builds the enum from the first outermost "enum" of a C++ header: its name, then one
  // enumerator per line up to the closing brace; trailing commas and comments are ignored.
  // False when the header cannot be read or declares no list, and (reported on standard
  // error) when an enumerator is given an explicit value.
  Bool create(const Str& fileName);

 private:
  void buildOrder();
};

// The enum files loaded by name.
extern Cache<Enum> EnumCache;
void ClearEnumCache();

// The editor's enum step over a folder (the data folder's "Enum"): every X.enum.h under it
// becomes X.enum with the header's modification time, "_enums.h" (UTF-8 with its BOM) is
// written to include them all, keeping its old modification time, and the two material user
// enums are refreshed from their files.
void WriteEnumsHeader(Str folder);
// The per-file step of the walk: headers named X.enum.h are compiled and added to the list
// (a Memb<Str>). True, so that the walk goes on.
Bool CompileEnumHeader(const Char* fileName, FileStat& entry, void* headers);

}  // namespace OE
