/*
 * Saves a file through a temporary one, with the rename reached only after write, flush, sync and
 * close have all succeeded.
 */
#include "game/frame/text_write.h"

#include <unistd.h>

#include "engine/core/file.h"
#include "engine/core/file_system.h"

namespace SVGame {

using namespace OE;

Bool WriteBytesReplacing(const Str& path, const void* data, Int size) {
  const Str temporary = path + ".tmp";
  File out;
  if (!path.length || !out.openWrite(temporary)) return false;
  Bool ok = out.put(data, size);
  if (ok) ok = out.flush();
  if (ok && out.descriptor >= 0 && fsync(out.descriptor) != 0) ok = false;
  // Runs even after a failed write, before the temporary is deleted.
  if (!out.close()) ok = false;
  if (ok) ok = FileRename(temporary, path);
  if (!ok) FileDelete(temporary);
  return ok;
}

}  // namespace SVGame
