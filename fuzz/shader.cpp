// SHDR shader files: techniques compiled and linked on the device.
#include "engine/core/file.h"
#include "engine/graphics/shader.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  if (!OEFuzz::Device()) return;
  OE::File f;
  f.openMemory(data, OE::Int(size));
  OE::Shader s;
  s.load(f, u"Fuzz");
}
