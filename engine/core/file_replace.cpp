/*
 * Keeps a save in progress marked by a non-empty temporary name: open sets it last, commit clears
 * it, and cancel relies on it.
 */
#include "engine/core/file_replace.h"

#include "engine/core/file_system.h"

namespace OE {

Bool FileReplace::open(Str name, Secure* cipher) {
  cancel();
  if (!name.length) return false;
  Str t = UnusedFileName(name + u'~', u"tmp");
  if (!t.length || !file.openWrite(t, cipher)) return false;
  target = name;
  temporary = t;
  return true;
}

Bool FileReplace::commit(Bool ok) {
  if (!temporary.length) return false;
  // Closing comes before the rename because it can still fail while writing buffered bytes.
  if (!file.close()) ok = false;
  if (ok) ok = FileRename(temporary, target);
  if (!ok) FileDelete(temporary);
  temporary.del();
  target.del();
  return ok;
}

void FileReplace::cancel() {
  if (temporary.length) commit(false);
}

}  // namespace OE
