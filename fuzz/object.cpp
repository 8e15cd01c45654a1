// Object-template files ("OBJ\0" and a record of versions 0 to 4 with parameters and
// sub-objects), then the derived fields and a parameter search.
#include "engine/core/file.h"
#include "engine/mesh/object.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  OE::File f;
  f.openMemory(data, OE::Int(size));
  OE::UInt tag = 0;
  if (!f.get(&tag, 4) || tag != 0x004A424F) return;
  OE::Object o;
  if (!o.load(f, nullptr)) return;
  o.sortParams().updateBaseAll();
  o.findParam(u"name");
  OE::Matrix m;
  o.alignedMatrix(m);
  for (OE::Int i = 0; i < o.params.count; i++) {
    OE::Param p = o.params[i];
    p.asColor();
    p.asText();
    p.setType(OE::PARAM_STR);
    p.setType(OE::PARAM_VEC4);
  }
}
