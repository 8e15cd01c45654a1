// A pak file mounted in the registry (plain, or enciphered when the first byte is odd),
// and every entry opened by its path through the merged tree.
#include "engine/core/file.h"
#include "engine/core/pak.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  if (size < 1) return;
  OE::Str name = OEFuzz::TempFile(data + 1, size - 1, "pak");
  if (OE::LoadedPaks.add(name, data[0] & 1 ? &OEFuzz::Cipher() : nullptr)) {
    OE::Pak& pak = OE::LoadedPaks.pak(0);
    for (OE::Int i = 0; i < pak.files.count && i < 256; i++) {
      OE::File f;
      if (OE::OpenFromLoadedPaks(f, pak.entryPath(i).data)) OEFuzz::Drain(f);
    }
  }
  OE::LoadedPaks.clear();
}
