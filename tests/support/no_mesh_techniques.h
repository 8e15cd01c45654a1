#pragma once

// Meshes read without the shader files: the display's hooks choose no technique for a part,
// so loading a mesh needs no shader pack.

#include "engine/app/display.h"

namespace TestSupport {

inline void ChooseNoMeshTechniques() {
  using namespace OE;
  D.meshTechHook = [](Int, const Material* const*, UInt, Int, Byte) -> ShaderTech* { return nullptr; };
  D.forwardSetHook = [](const Material* const*, UInt, Int, Byte) -> ForwardTechSet* { return nullptr; };
  D.blendLightSetHook = [](const Material* const*, UInt, Int, Byte) -> BlendLightTechSet* { return nullptr; };
}

}  // namespace TestSupport
