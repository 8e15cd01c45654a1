// Motion-capture hierarchies through the import dispatch; outputs that fail the importers'
// shared check are findings.
#include <cstdlib>

#include "engine/import/import_check.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  OE::Str name = OEFuzz::TempFile(data, size, "bvh");
  OE::Skeleton skel;
  OE::_Memc<OE::ImportAnimation> anims;
  if (OE::Import(name, nullptr, &skel, &anims, nullptr, nullptr) &&
      OE::ImportCheck(name, nullptr, &skel, &anims, nullptr, nullptr).length)
    std::abort();
}
