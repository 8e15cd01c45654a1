#include "game/frame/text_write.h"

#include <unistd.h>

#include "engine/core/file.h"
#include "engine/core/file_system.h"
#include "engine/core/frame_clock.h"
#include "engine/core/text_file.h"

namespace SVGame {

using namespace OE;

Bool WriteTextLines(const Str& path, const _Memc<Str>& lines) {
  // The text is made in memory first, so that the file sees one checked copy.
  TextFile text;
  text.file.openGrowingMemory(4096);
  text.encoding = TEXT_UTF16;
  WriteBOM(TEXT_UTF16, text.file);
  for (Int i = 0; i < lines.count; i++) text.putLine(lines[i]);

  const Str temporary = path + ".tmp";
  File out;
  if (!path.length || !out.openWrite(temporary)) return false;
  text.file.seek(0);
  Bool ok = text.file.copyTo(out);
  if (!out.close()) ok = false;
  if (ok) ok = FileRename(temporary, path);
  if (!ok) FileDelete(temporary);
  return ok;
}

Bool WriteBytesReplacing(const Str& path, const void* data, Int size, Int pauseMs) {
  const Str temporary = path + ".tmp";
  File out;
  if (!path.length || !out.openWrite(temporary)) return false;
  Bool ok = out.put(data, size);
  if (pauseMs > 0) SleepMs(pauseMs);
  if (ok) ok = out.flush();
  if (ok && out.descriptor >= 0 && fsync(out.descriptor) != 0) ok = false;
  if (!out.close()) ok = false;
  if (ok) ok = FileRename(temporary, path);
  if (!ok) FileDelete(temporary);
  return ok;
}

}  // namespace SVGame
