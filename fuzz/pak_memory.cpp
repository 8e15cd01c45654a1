// A pak in memory, plain or enciphered (first byte odd), and every entry read.
#include "engine/core/file.h"
#include "engine/core/pak.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  if (size < 1) return;
  OE::Pak pak;
  if (!pak.loadFromMemory(data + 1, OE::Int(size - 1), data[0] & 1 ? &OEFuzz::Cipher() : nullptr)) return;
  for (OE::Int i = 0; i < pak.files.count; i++) {
    pak.entryPath(i);
    OE::File f;
    if (f.openRead(pak, pak.files[i])) OEFuzz::Drain(f);
  }
  pak.find(u"a\\b");
}
