// String tables, then indexes read against them from the rest of the stream.
#include "engine/core/file.h"
#include "engine/core/str_table.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  OE::File f;
  f.openMemory(data, OE::Int(size));
  OE::StrTable table;
  if (!table.load(f)) return;
  OE::Str s;
  for (int i = 0; i < 64 && f.left(); i++) table.getStr(f, s);
}
