#pragma once

// Stand-in: the data paks and their registry. Only what a file stream needs to open a pak
// entry is here: the pak's source, its cipher and data start, and the entry's place. The pak
// reader, the merged name tree and the registry lock replace this file.

#include "engine/core/str.h"
#include "engine/core/types.h"

namespace OE {

class Secure;
struct File;

// Source kinds of a pak.
enum : Byte {
  PAK_NOT_LOADED = 0,
  PAK_FILE = 1,    // read through an operating-system file
  PAK_MEMORY = 2,  // held in memory
};

// Stand-in: one entry of a pak (the fields a stream reads).
struct PakEntry {
  const Char* name = nullptr;  // as the pak stores it
  ULong offset = 0;            // from the pak's data start
  ULong size = 0;
};

// Stand-in: one loaded pak (the fields a stream reads).
struct Pak {
  ULong dataStart = 0;            // absolute position of the entries' bytes in the source
  Byte sourceKind = PAK_NOT_LOADED;
  Secure* cipher = nullptr;       // not owned
  Str sourceName;                 // the operating-system file to open for the entries
  const void* memory = nullptr;   // PAK_MEMORY: the block that holds the pak; not owned
};

// Stand-in: the registry look-up of a file open by name. Looks the name up in the mounted
// paks under the registry lock and opens the entry it finds into f; false when no pak holds
// the name (or the entry cannot be opened), so the caller goes on to the file system. With
// no registry yet, nothing is ever found.
Bool OpenFromLoadedPaks(File& f, const Char* name);

}  // namespace OE
