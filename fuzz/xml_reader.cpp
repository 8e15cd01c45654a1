// The XML pull reader: elements entered, skipped or left alone as the input's own bits say.
#include "engine/core/xml.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  OE::XmlReader reader;
  if (!reader.open(OEFuzz::TempFile(data, size, "xml"))) return;
  size_t bit = 0;
  auto choice = [&] { return size ? (data[(bit / 8) % size] >> (bit++ % 8) & 3) : 0; };
  for (int depth = 0, steps = 0; steps < 100000; steps++) {
    if (reader.next()) {
      if (reader.kind != OE::XML_ELEMENT) continue;
      int c = choice();
      if (c == 1) {
        reader.enterElement();
        depth++;
      } else if (c == 2) {
        reader.skipElement();
      }
    } else if (depth-- <= 0) {
      break;
    }
  }
}
