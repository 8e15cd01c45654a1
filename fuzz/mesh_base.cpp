// Mesh geometry records (MSHB).
#include "engine/core/file.h"
#include "engine/mesh/mesh_base.h"
#include "fuzz/support/target.h"

// Loads the input as one mesh record and, only if that succeeds, computes its bounding box.
FUZZ_TARGET(data, size) {
  OE::File f;
  f.openMemory(data, OE::Int(size));
  OE::MeshBase mesh;
  if (mesh.load(f)) {
    OE::Box box;
    mesh.getBox(box);
  }
}
