// Chunk files: every chunk walked and its body read.
#include "engine/core/chunk.h"
#include "engine/core/file.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  OE::File f;
  f.openMemory(data, OE::Int(size));
  OE::ChunkReader reader;
  if (!reader.start(f)) return;
  for (int i = 0; i < 4096; i++) {
    OE::File* body = reader.next();
    if (!body) break;
    OEFuzz::Drain(*body);
  }
}
