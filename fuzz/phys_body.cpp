// Physical-body files ("PHYS", "PHSP", "PHSB"), then what an editor does with a loaded body:
// its box, the hierarchy of mesh parts and a copy.
#include "engine/core/file.h"
#include "engine/mesh/phys_body.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  OE::File f;
  f.openMemory(data, OE::Int(size));
  OE::PhysBody body;
  if (!body.load(f)) return;
  OE::Box box;
  body.getBox(box);
  OE::PhysBody copy(body);
  for (OE::Int i = 0; i < copy.parts.count; i++)
    if (copy.parts[i].kind == OE::PHYS_MESH && copy.parts[i].source) copy.parts[i].createPhys(true, false, true);
}
