/*
 * Loads destructibles from disk and caches them by name. Loading by name opens the file and hands
 * the stream to the second load(), which empties the object, checks tag and version, then reads
 * the pieces and, only if they succeed, the links. Pieces sit in an array that runs no
 * constructors or destructors itself, so the code here does both by hand.
 */
#include "editor/assets/destructible.h"

#include <new>

#include "engine/core/file_name.h"
#include "engine/core/registry_order.h"
#include "engine/mesh/record_io.h"

namespace OE {

namespace {

// The smallest a piece can be: the mesh record's tag and the body record's tag.
constexpr ULong PIECE_MIN_BYTES = 8;

Bool LoadDestructible(void* resource, Str name) { return static_cast<Destructible*>(resource)->load(name); }

}  // namespace

OE_REGISTRY(5) Cache<Destructible> DestructibleCache(64, LoadDestructible);

void Destructible::delPieces() {
  for (Int i = pieces.count - 1; i >= 0; i--) pieces[i].~DestructPiece();
  pieces.del();
}

void Destructible::del() {
  delPieces();
  links.del();
}

Bool Destructible::loadPieces(File& f, const Char* path) {
  delPieces();
  UInt n = 0;
  if (!ReadCount(f, n, PIECE_MIN_BYTES)) return false;
  pieces.setCount(Int(n));
  // Every slot is constructed before the first record is read, because delPieces() destroys the
  // full count: a load that stops at piece 2 of 5 still leaves five objects that can be destroyed.
  for (Int i = 0; i < pieces.count; i++) new (&pieces[i]) DestructPiece;
  for (Int i = 0; i < pieces.count; i++) {
    DestructPiece& p = pieces[i];
    if (!p.mesh.load(f, path)) return false;
    if (!p.phys.loadBody(f)) return false;
  }
  return true;
}

Bool Destructible::loadLinks(File& f) {
  links.del();
  UInt m = 0;
  if (!ReadCount(f, m, sizeof(DestructLink))) return false;
  links.setCount(Int(m));
  return f.get(links.data, links.count * Int(sizeof(DestructLink)));
}

Bool Destructible::load(File& f, const Char* path) {
  del();
  UInt tag = 0, version = 0;
  if (!f.get(&tag, 4) || tag != DSTR_TAG) return false;
  if (!ReadVar(f, version) || version != 0) return false;
  return loadPieces(f, path) && loadLinks(f);
}

Bool Destructible::load(Str name) {
  del();
  File f;
  if (!f.openRead(name)) return false;
  // Names inside the mesh records are relative to the destructible's folder.
  const Str folder = FolderPart(name);
  return load(f, folder.data);
}

}  // namespace OE
