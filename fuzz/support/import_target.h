#pragma once
// One import target: the input written as a file with the given extension, imported with
// every output given; outputs that fail the importers' shared check are findings.
#include <cstdlib>

#include "engine/import/import_check.h"
#include "engine/mesh/mesh.h"
#include "fuzz/support/target.h"

namespace OEFuzz {
inline void ImportAndCheck(const uint8_t* data, size_t size, const char* ext) {
  OE::Str name = TempFile(data, size, ext);
  OE::Mesh mesh;
  OE::Skeleton skel;
  OE::_Memc<OE::ImportAnimation> anims;
  OE::_Memc<OE::ImportMaterial> mats;
  OE::_Memc<OE::Int> partMats;
  if (OE::Import(name, &mesh, &skel, &anims, &mats, &partMats) &&
      OE::ImportCheck(name, &mesh, &skel, &anims, &mats, &partMats).length)
    std::abort();
}
}  // namespace OEFuzz
