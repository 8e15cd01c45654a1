// The engine's registries are constructed before a program's own objects of static storage
// and so destroyed after them: a global that still holds a material, mesh or image at exit
// releases it into a cache that exists. A global of this program records what it found.

#include <gtest/gtest.h>

#include "engine/app/gpu_buffer.h"
#include "engine/core/enum.h"
#include "engine/graphics/font.h"
#include "engine/graphics/image_cache.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh_tech.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/shader_param.h"
#include "engine/graphics/text_style.h"
#include "engine/gui/gui_style.h"
#include "engine/mesh/animation.h"
#include "engine/mesh/area_res.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/object.h"
#include "engine/mesh/phys_body.h"
#include "engine/mesh/skeleton.h"
#include "engine/mesh/waypoint.h"
#include "engine/render/particles.h"
#include "engine/render/water.h"

using namespace OE;

namespace {

// Built during the program's static initialisation, like the editor's windows and snapshots:
// each registry's constructor has run when its loader (a cache) or compare function (a map)
// is set.
struct RegistryProbe {
  static constexpr Int MAX = 32;
  const char* names[MAX] = {};
  Bool built[MAX] = {};
  Int count = 0;

  void add(const char* name, const Cache<void>& c) {
    names[count] = name;
    built[count++] = c.load != nullptr;
  }
  void add(const char* name, const Map<>& m) {
    names[count] = name;
    built[count++] = m.compare != nullptr;
  }

  RegistryProbe() {
    add("Images", Images);
    add("Fonts", Fonts);
    add("ShaderParamMap", ShaderParamMap);
    add("ShaderImageMap", ShaderImageMap);
    add("VtxDeclCache", VtxDeclCache);
    add("SkeletonCache", SkeletonCache);
    add("EnumCache", EnumCache);
    add("WaypointCache", WaypointCache);
    add("ShaderCache", ShaderCache);
    add("TextStyles", TextStyles);
    add("AnimationCache", AnimationCache);
    add("MultiMaterialMap", MultiMaterialMap);
    add("MaterialCache", MaterialCache);
    add("ForwardTechSets", ForwardTechSets);
    add("BlendLightTechSets", BlendLightTechSets);
    add("GuiStyles", GuiStyles);
    add("WaterMaterials", WaterMaterials);
    add("MeshCache", MeshCache);
    add("PhysBodyCache", PhysBodyCache);
    add("ObjectCache", ObjectCache);
    add("ParticlesCache", ParticlesCache);
    add("SfbdResCache", SfbdResCache);
    add("AreaMeshResCache", AreaMeshResCache);
  }
};

RegistryProbe Probe;

}  // namespace

TEST(RegistryOrder, EveryRegistryIsBuiltBeforeTheProgramsOwnGlobals) {
  ASSERT_EQ(Probe.count, 23);
  for (Int i = 0; i < Probe.count; i++) EXPECT_TRUE(Probe.built[i]) << Probe.names[i];
}
