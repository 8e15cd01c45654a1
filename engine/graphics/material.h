#pragma once

// Materials: technique kind, the sixteen shading values handed to the shader as one block,
// culling, six textures and two user tags, with the values derived from them; MTRL files,
// the material cache, the render slots that make a material current, and the builders of
// a material's packed textures.

#include <cstddef>

#include "engine/core/array.h"
#include "engine/core/cache.h"
#include "engine/core/map.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/graphics/image_cache.h"
#include "engine/math/color.h"
#include "engine/math/vec.h"

namespace OE {

struct Enum;
struct File;

constexpr UInt MTRL_TAG = 0x4C52544D;  // "MTRL"
constexpr UInt MTRL_VERSION = 7;       // written; 0 to 7 are read

// Technique kinds.
enum MaterialTech : UInt {
  MTECH_DEFAULT = 0,
  MTECH_ALPHA_TEST = 1,
  MTECH_FUR = 2,
  MTECH_GRASS = 3,
  MTECH_LEAF = 4,
  MTECH_BLEND = 5,
  MTECH_BLEND_LIGHT = 6,
  MTECH_BLEND_LIGHT_GRASS = 7,
  MTECH_BLEND_LIGHT_LEAF = 8,
  MTECH_TEST_BLEND_LIGHT = 9,
  MTECH_TEST_BLEND_LIGHT_GRASS = 10,
  MTECH_TEST_BLEND_LIGHT_LEAF = 11,
  MTECH_NUM = 12,
};

// The names the material editor shows, by technique kind.
extern const Char8* const MaterialTechNames[MTECH_NUM];

// Values up to this count as unset when textures are fitted.
constexpr float MATERIAL_UNSET = 0.0002f;

struct Material {
  // The block copied to the shader's "Material" constant and to files; its order is fixed.
  Vec4 color;
  Vec lightMapColor;
  float specular, param1, glow, normal, bump, param2, detScale, detPower, param3;

  Bool cull;
  UInt technique;  // MaterialTech
  ImagePtr base0, base1, detailMap, macroMap, reflectionMap, lightMap;
  Int userShader, userType;  // indexes in the user enums (-1 not in it, 0 without the enum)
  NarrowStr userShaderName, userTypeName;

  // Derived by validate.
  Bool depthWrite;
  Color blendFactor;
  float multiParams[24];

  // The renderer's bookkeeping of its per-frame draw lists.
  UInt instanceCount;
  Int firstInstance[4];

  Material();
  ~Material();
  Material(const Material& src) : Material() { *this = src; }
  Material& operator=(const Material& src);

  // The default material's values, validated.
  Material& reset();
  // Recomputes the derived values; needed after any change of the shading values, the
  // technique or the textures.
  Material& validate();

  Bool hasAlpha() const;
  Bool isAlphaTest() const;
  Bool isBlend() const;
  Bool isBlendLight() const;
  Bool isGrass() const;
  Bool isLeaf() const;

  // Adjusts the values to the channels the packed textures carry, then validates.
  Material& fitToTextures(Bool bump, Bool normal, Bool specular, Bool glow, Bool alpha, Bool keep);

  // ---- files (texture names relative to folder)
  File& save(File& f, const Char* folder) const;
  Bool save(Str name) const;
  Bool load(File& f, const Char* folder);
  Bool load(Str name);
  // The same with the textures taken through get: a texture that cannot be loaded fails the
  // load (material reset) instead of ending the program. For workers that meet any file.
  Bool loadLenient(Str name);

  // ---- render state (main thread)
  void setSolid() const;
  void setAlphaTexture() const;
  void setBlend() const;
  void setAlphaTextureAll() const;
  void setMulti(Int i) const;

  // ---- packed textures (editor operations); true when the texture was built and assigned
  Bool createBaseTextures(Str color, Str alpha, Str bump, Str normal, Str specular, Str glow, Str folder,
                          Bool compress, Bool pow2);
  Bool createReflection(Str source, Str folder, Bool compress, Bool pow2);
  Bool createLightMap(Str source, Str folder, Bool compress, Bool pow2);

 private:
  void setFileValues(const Material& src);
  Bool loadBody(File& f, const Char* folder, Bool lenient);
  Bool loadNamed(Str name, Bool lenient);
};
static_assert(offsetof(Material, param3) - offsetof(Material, color) == 60,
              "the shading values form one 64-byte block");

// Test of the material cache: deletable only while no draw list refers to it.
Bool MaterialCanDelete(const Material& m);

// The default material and its copy without culling (depth-only passes).
extern Material MaterialDefault;
extern Material MaterialDefaultNoCull;

// Materials shared by file name.
extern Cache<Material> MaterialCache;
void ClearMaterialCache();

// The user enums that give the materials' user tags their indexes; null when absent.
extern Enum* MaterialUserShaderEnum;
extern Enum* MaterialUserTypeEnum;

// Renderer creation: the default materials, the user enums and the cache's delete test.
void LoadMaterialEnums();

// A counted reference into the material cache.
struct MaterialPtr {
  Material* material = nullptr;

  constexpr MaterialPtr() = default;
  MaterialPtr(Material* m);
  MaterialPtr(const MaterialPtr& other) : MaterialPtr(other.material) {}
  ~MaterialPtr() { clear(); }

  MaterialPtr& operator=(const MaterialPtr& other) { return *this = other.material; }
  MaterialPtr& operator=(Material* m);
  // The held reference released, then a counted reference to the named material (loaded
  // when needed; one that cannot be loaded ends the program).
  MaterialPtr& require(Str name, const Char* folder = nullptr);
  MaterialPtr& clear();

  Material* operator->() const { return material; }
  Material& operator*() const { return *material; }
  operator Material*() const { return material; }
  Bool operator==(const MaterialPtr& other) const { return material == other.material; }
};

// A combination of four materials (slots without one are null).
struct MultiMaterialKey {
  const Material* m[4] = {nullptr, nullptr, nullptr, nullptr};
  Bool operator<(const MultiMaterialKey& o) const;
};

// Its draw-list entry.
struct MultiMaterialData {
  const Material* m[4] = {nullptr, nullptr, nullptr, nullptr};
  Int firstInstance = -1;

  MultiMaterialData() = default;
  ~MultiMaterialData();
  MultiMaterialData(const MultiMaterialData&) = delete;
  MultiMaterialData& operator=(const MultiMaterialData&) = delete;
};

extern Map<MultiMaterialKey, MultiMaterialData> MultiMaterialMap;

// ---- render slots
extern const Material* MaterialCurrent;
extern const Material* MaterialCurrentMulti[4];
extern Int BumpSize[2];  // base0 size of the last "BumpAspectSteps" upload
// Forgets all five slots, so that the next set uploads again.
void MaterialClear();

}  // namespace OE
