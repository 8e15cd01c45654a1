// XML documents loaded whole, and saved again.
#include "engine/core/xml.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  OE::XmlDocument doc;
  if (doc.load(OEFuzz::TempFile(data, size, "xml")))
    doc.save(OE::Str((OEFuzz::TempFolder() + "/out.xml").c_str()), size & 1, OE::TEXT_UTF16);
}
