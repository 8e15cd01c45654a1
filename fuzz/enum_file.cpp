// Enum files, and enum headers (text) read by the enum step.
#include "engine/core/enum.h"
#include "engine/core/file.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  if (size < 1) return;
  OE::Enum e;
  if (data[0] & 1) {
    e.create(OEFuzz::TempFile(data + 1, size - 1, "h"));
  } else {
    OE::File f;
    f.openMemory(data + 1, OE::Int(size - 1));
    e.load(f);
  }
  for (OE::Int i = 0; i < e.count; i++) e.find(e.elements[i].name);
}
