#pragma once

// The techniques mesh parts draw with. Nothing is named by materials: a technique's name is
// a stem and a few option numbers (skinning, blended materials, textures, bump mapping, ...)
// worked out from the materials and the vertex components, and it is fetched from the shader
// file of the render mode. Forward rendering and lit blending use sets of techniques, one per
// kind of light, kept in two maps for the whole run.

#include <initializer_list>

#include "engine/core/map.h"
#include "engine/core/str.h"
#include "engine/core/types.h"

namespace OE {

struct Material;
struct ShaderTech;

// Render modes of a mesh part's technique table.
enum : Int {
  MESH_MODE_SIMPLE = 0,
  MESH_MODE_EARLY_Z = 1,
  MESH_MODE_DEFERRED = 2,
  MESH_MODE_DEFERRED_NO_DETAIL = 3,
  MESH_MODE_AMBIENT = 4,
  MESH_MODE_TATTOO = 5,
  MESH_MODE_SET_COLOR = 6,
  MESH_MODE_BEHIND = 7,
  MESH_MODE_FUR = 8,
  MESH_MODE_BLEND = 9,
  MESH_MODE_POSITION = 10,
  MESH_MODES = 11,
};

// Slots of a forward set.
enum : Int {
  FORWARD_NONE = 0,         // no light: the base pass
  FORWARD_DIR = 1,          // directional light; 2 to 7 with shadows of 1 to 6 splits
  FORWARD_POINT = 8,        // point light; 9 with shadow
  FORWARD_SQUARE = 10,      // square light; 11 with shadow
  FORWARD_CONE = 12,        // cone light; 13 with shadow
  FORWARD_SLOTS = 14,
};
constexpr Int BLEND_LIGHT_SLOTS = 7;  // 0 without shadow, 1 to 6 with shadows of 1 to 6 splits

// A technique name: the stem and the numbers in decimal, with no separator.
NarrowStr ShaderTechName(const Char8* stem, std::initializer_list<Int> numbers);

// Key of a forward set, compared byte by byte in this order.
struct ForwardTechKey {
  Byte skin, count, tex, bump, alpha, detail, reflect, colour, fx, tess;
};
static_assert(sizeof(ForwardTechKey) == 10);

struct ForwardTechSet {
  Byte unlit;                        // one technique in every slot: the part has no normals
  ShaderTech* tech[FORWARD_SLOTS];  // null where the shader model has no shadows
};

// Key of a blend-light set, compared byte by byte in this order.
struct BlendLightTechKey {
  Byte skin, colour, tex, bump, alpha, fx, r;
};
static_assert(sizeof(BlendLightTechKey) == 7);

struct BlendLightTechSet {
  ShaderTech* tech[BLEND_LIGHT_SLOTS];
};

// The sets by key, made on first use and kept (their techniques live as long as the shader
// cache: the maps are emptied with it).
extern Map<ForwardTechKey, ForwardTechSet> ForwardTechSets;
extern Map<BlendLightTechKey, BlendLightTechSet> BlendLightTechSets;
void ClearMeshTechSets();

// The look-ups. materials: four entries (a null first one stands for the default material;
// entries 1 and 2 are the blended second and third materials); flags: the part's vertex
// components; lod: the level of detail; tess: the tessellation permission. All give null for
// vertex flags 0; otherwise the display's hook when it is set, else the default builder.
ShaderTech* GetShaderTechMode(Int mode, const Material* const* materials, UInt flags, Int lod, Byte tess);
ShaderTech* GetShaderTechMain(Int mode, const Material* material, UInt flags, Int lod, Byte tess);
ForwardTechSet* GetForwardSet(const Material* const* materials, UInt flags, Int lod, Byte tess);
ForwardTechSet* GetForwardSet(const Material* material, UInt flags, Int lod, Byte tess);
BlendLightTechSet* GetBlendLightSet(const Material* const* materials, UInt flags, Int lod, Byte tess);

// The default builders. A shader file that cannot be loaded or a generated name missing from
// it ends the program; a mode the options do not support gives null.
ShaderTech* GetDefaultShader(Int mode, const Material* const* materials, UInt flags, Int lod, Byte tess);
ForwardTechSet* GetDefaultForwardSet(const Material* const* materials, UInt flags, Int lod, Byte tess);
// The materials' forward set whatever the main render type: for a caller that always draws
// forward (the default builder gives null while neither the main nor the reflection type is).
ForwardTechSet* GetShaderTechForMaterial(const Material* const* materials, UInt flags, Int lod, Byte tess);
BlendLightTechSet* GetDefaultBlendLightSet(const Material* const* materials, UInt flags, Int lod, Byte tess);

}  // namespace OE
