// Area resource files: batched "SFBD" resources and "CLMS" mesh pieces; the first byte
// chooses the reader.
#include "engine/core/file.h"
#include "engine/mesh/area_res.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  if (!size || !OEFuzz::Device()) return;
  OE::File f;
  f.openMemory(data + 1, OE::Int(size - 1));
  if (data[0] & 1) {
    OE::SfbdRes r;
    r.load(f, nullptr);
  } else {
    OE::UInt tag = 0;
    if (!f.get(&tag, 4) || tag != 0x534D4C43) return;
    OE::AreaMeshRes r;
    r.load(f, nullptr);
  }
}
