// The stored forms of vertex buffers (first byte even) and index buffers (odd).
#include "engine/app/gpu_buffer.h"
#include "engine/core/file.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  if (!OEFuzz::Device() || !size) return;
  OE::File f;
  f.openMemory(data + 1, OE::Int(size - 1));
  if (data[0] & 1) {
    OE::IndBuf b;
    b.load(f);
  } else {
    OE::VtxBuf b;
    b.load(f);
  }
}
