// 3D Studio chunk files; parts that fail the importers' shared check are findings.
#include <cstdlib>

#include "engine/import/import_check.h"
#include "engine/import/import_mesh.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  OE::Str name = OEFuzz::TempFile(data, size, "3ds");
  OE::_Memc<OE::MeshBase> parts;
  OE::_Memc<OE::ImportMaterial> mats;
  OE::_Memc<OE::Int> partMats;
  if (!OE::Import3DSParts(name, &parts, &mats, &partMats)) return;
  if (partMats.count != parts.count || OE::ImportCheckParts(parts.elements(), parts.count, 255).length)
    std::abort();
}
