// Compressed blocks of every method, expanded into memory.
#include "engine/core/compress.h"
#include "engine/core/file.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  OE::File src, dest;
  src.openMemory(data, OE::Int(size));
  dest.openGrowingMemory(1 << 16);
  OE::Decompress(src, dest);
}
