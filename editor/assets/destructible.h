#pragma once

// Destructibles: an object that breaks into pieces, each with its own mesh and physical
// body, followed by 8-byte link records kept as read. "DSTR" files are read (there is no
// writer): signature, version 0 (variable-length), u32 piece count, the pieces (a mesh
// record, then a physical-body record), u32 link count and the links.

#include "engine/core/array.h"
#include "engine/core/cache.h"
#include "engine/core/file.h"
#include "engine/core/str.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/phys_body.h"

namespace OE {

constexpr UInt DSTR_TAG = 0x52545344;  // "DSTR"

struct DestructPiece {
  Mesh mesh;
  PhysPart phys;
};

struct DestructLink {
  Byte data[8];
};

struct Destructible {
  Mems<DestructPiece> pieces;  // constructed and destroyed here
  Mems<DestructLink> links;

  Destructible() = default;
  ~Destructible() { del(); }
  Destructible(const Destructible&) = delete;
  Destructible& operator=(const Destructible&) = delete;

  // Pieces destroyed from the last to the first, both arrays freed.
  void del();
  // False for a missing file, a wrong signature, a version other than 0, a piece that does
  // not read, a count the rest of the file cannot hold, or links cut short; the pieces read
  // before a failure stay.
  Bool load(Str name);
  // The same from an open stream (path: the folder names inside the records are relative to).
  Bool load(File& f, const Char* path);
  // path: the folder that names inside the mesh records are relative to.
  Bool loadPieces(File& f, const Char* path = nullptr);
  Bool loadLinks(File& f);

 private:
  void delPieces();
};

// Destructibles loaded by name (64 elements per block).
extern Cache<Destructible> DestructibleCache;

}  // namespace OE
