// Mesh overlay records.
#include "engine/core/file.h"
#include "engine/mesh/mesh_overlay.h"
#include "fuzz/support/target.h"

// Loads one overlay from the input in memory, or does nothing without a device.
FUZZ_TARGET(data, size) {
  if (!OEFuzz::Device()) return;
  OE::File f;
  f.openMemory(data, OE::Int(size));
  OE::MeshOverlay overlay;
  overlay.load(f);
}
