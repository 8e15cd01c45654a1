// VRML worlds; parts that fail the importers' shared check are findings.
#include <cstdlib>

#include "engine/import/import_check.h"
#include "engine/import/import_mesh.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  OE::Str name = OEFuzz::TempFile(data, size, "wrl");
  OE::_Memc<OE::MeshBase> parts;
  if (!OE::ImportVRMLParts(name, &parts)) return;
  if (OE::ImportCheckParts(parts.elements(), parts.count, 255).length) std::abort();
}
