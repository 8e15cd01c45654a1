// Mesh files ("MESH", "MSHB", "MSHR", "MSHL", "MSHG"; first byte odd) and mesh groups (even).
// Materials and skeletons named there are required through their caches; technique
// selection is replaced by hooks that choose none (no shader files here).
#include "engine/app/display.h"
#include "engine/core/file.h"
#include "engine/mesh/mesh.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  if (!OEFuzz::Device() || !size) return;
  OE::D.meshTechHook = [](OE::Int, const OE::Material* const*, OE::UInt, OE::Int, OE::Byte) -> OE::ShaderTech* { return nullptr; };
  OE::D.forwardSetHook = [](const OE::Material* const*, OE::UInt, OE::Int, OE::Byte) -> OE::ForwardTechSet* { return nullptr; };
  OE::D.blendLightSetHook = [](const OE::Material* const*, OE::UInt, OE::Int, OE::Byte) -> OE::BlendLightTechSet* {
    return nullptr;
  };
  OE::File f;
  f.openMemory(data + 1, OE::Int(size - 1));
  if (data[0] & 1) {
    OE::Mesh m;
    if (m.load(f, u"")) m.setBox();
  } else {
    OE::MeshGroup g;
    g.load(f, u"");
  }
}
