// Wavefront OBJ files (with the material library the input may name beside it); parts that
// fail the importers' shared check are findings.
#include <cstdlib>

#include "engine/import/import_check.h"
#include "engine/mesh/mesh.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  OE::Str name = OEFuzz::TempFile(data, size, "obj");
  OE::Mesh mesh;
  OE::Skeleton skel;
  OE::_Memc<OE::ImportAnimation> anims;
  OE::_Memc<OE::ImportMaterial> mats;
  OE::_Memc<OE::Int> partMats;
  if (OE::Import(name, &mesh, &skel, &anims, &mats, &partMats) &&
      OE::ImportCheck(name, &mesh, &skel, &anims, &mats, &partMats).length)
    std::abort();
}
