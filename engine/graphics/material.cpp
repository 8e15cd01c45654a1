/*
 * Classifies materials by technique through a flag table, turns their shading values and textures
 * into the derived values used for drawing, and counts references to cached materials. Changes to
 * a material are meant to end in validate, which also drops it from the render slots so that the
 * next set call uploads it again. Those slots and the map of four-material combinations hold plain
 * pointers, so the destructor removes the material from both. MaterialPtr owns one cache reference
 * at a time and gives it back in clear.
 */
#include "engine/graphics/material.h"

#include <cstdint>

#include "engine/core/memory.h"
#include "engine/core/registry_order.h"
#include "engine/math/scalar.h"

namespace OE {

const Char8* const MaterialTechNames[MTECH_NUM] = {
    "Default",           "Alpha Test",        "Fur",
    "Grass",             "Leaf",              "Blend",
    "Blend Light",       "Blend Light Grass", "Blend Light Leaf",
    "Test Blend Light",  "Test Blend Light Grass", "Test Blend Light Leaf",
};

namespace {

// Membership of each technique kind: alpha, alpha test, blend, blend light, grass, leaf.
enum : Byte { T_ALPHA = 1, T_TEST = 2, T_BLEND = 4, T_LIGHT = 8, T_GRASS = 16, T_LEAF = 32 };
// Indexed by MaterialTech, so the rows must keep the enum's order. Fur has no flags and therefore
// counts as having no alpha.
constexpr Byte TechFlags[MTECH_NUM] = {
    0,
    T_ALPHA | T_TEST,
    0,
    T_ALPHA | T_TEST | T_GRASS,
    T_ALPHA | T_TEST | T_LEAF,
    T_ALPHA | T_BLEND,
    T_ALPHA | T_BLEND | T_LIGHT,
    T_ALPHA | T_BLEND | T_LIGHT | T_GRASS,
    T_ALPHA | T_BLEND | T_LIGHT | T_LEAF,
    T_ALPHA | T_TEST | T_BLEND | T_LIGHT,
    T_ALPHA | T_TEST | T_BLEND | T_LIGHT | T_GRASS,
    T_ALPHA | T_TEST | T_BLEND | T_LIGHT | T_LEAF,
};

// Files store the technique as a byte that may exceed the last kind; such a value answers false to
// every test instead of reading past the table.
Bool TechIs(UInt technique, Byte flag) { return technique < MTECH_NUM && (TechFlags[technique] & flag); }

// Fills a new map entry from its key; -1 marks that no group is queued yet.
Bool CreateMultiMaterial(void* value, const void* key, void*) {
  const MultiMaterialKey& k = *static_cast<const MultiMaterialKey*>(key);
  MultiMaterialData& d = *static_cast<MultiMaterialData*>(value);
  for (Int i = 0; i < 4; i++) d.m[i] = k.m[i];
  d.firstInstance = -1;
  return true;
}

Bool LoadMaterialByName(void* m, Str name) { return static_cast<Material*>(m)->load(name); }

}  // namespace

// Defined in this order so that they go in the reverse one: materials take their
// combinations out of the map when they are destroyed.
OE_REGISTRY(2) Map<MultiMaterialKey, MultiMaterialData> MultiMaterialMap(64, CreateMultiMaterial);
OE_REGISTRY(3) Cache<Material> MaterialCache(64, LoadMaterialByName);
Material MaterialDefault;
Material MaterialDefaultNoCull;

// Compares slot by slot by address, as integers because < on unrelated pointers has no guaranteed
// order. The same materials in other slots form a different key.
Bool MultiMaterialKey::operator<(const MultiMaterialKey& o) const {
  for (Int i = 0; i < 4; i++) {
    uintptr_t a = reinterpret_cast<uintptr_t>(m[i]), b = reinterpret_cast<uintptr_t>(o.m[i]);
    if (a != b) return a < b;
  }
  return false;
}

MultiMaterialData::~MultiMaterialData() {
  for (Int i = 0; i < 4; i++) m[i] = nullptr;
  firstInstance = -1;
}

Material::Material()
    : color(0, 0, 0, 0),
      lightMapColor(0, 0, 0),
      specular(0),
      param1(0),
      glow(0),
      normal(0),
      bump(0),
      param2(0),
      detScale(0),
      detPower(0),
      param3(0),
      cull(true),
      technique(MTECH_DEFAULT),
      userShader(0),
      userType(0),
      depthWrite(true),
      blendFactor(0, 0, 0, 0),
      multiParams{},
      instanceCount(0),
      firstInstance{-1, -1, -1, -1} {}

Material::~Material() {
  // Combinations that hold this material go with it.
  MultiMaterialMap.lock();
  // Runs backwards so that a removal cannot shift an entry that is still to be visited.
  for (Int i = MultiMaterialMap.elements.count() - 1; i >= 0; i--) {
    const MultiMaterialKey& k = MultiMaterialMap.key(i);
    if (k.m[0] == this || k.m[1] == this || k.m[2] == this || k.m[3] == this) MultiMaterialMap.remove(i);
  }
  MultiMaterialMap.unlock();
  // A stale pointer here could match a later material created at the same address, whose set call
  // would then skip its upload.
  for (Int i = 0; i < 4; i++)
    if (MaterialCurrentMulti[i] == this) MaterialCurrentMulti[i] = nullptr;
  if (MaterialCurrent == this) MaterialCurrent = nullptr;
}

void Material::setFileValues(const Material& src) {
  color = src.color;
  lightMapColor = src.lightMapColor;
  specular = src.specular;
  param1 = src.param1;
  glow = src.glow;
  normal = src.normal;
  bump = src.bump;
  param2 = src.param2;
  detScale = src.detScale;
  detPower = src.detPower;
  param3 = src.param3;
  cull = src.cull;
  technique = src.technique;
  base0 = src.base0;
  base1 = src.base1;
  detailMap = src.detailMap;
  macroMap = src.macroMap;
  reflectionMap = src.reflectionMap;
  lightMap = src.lightMap;
  userShader = src.userShader;
  userType = src.userType;
  userShaderName = src.userShaderName;
  userTypeName = src.userTypeName;
}

// Copies the derived values too, so the copy needs no validate for them. The render slots are not
// touched, which is why reset validates after assigning.
Material& Material::operator=(const Material& src) {
  if (this == &src) return *this;
  setFileValues(src);
  depthWrite = src.depthWrite;
  blendFactor = src.blendFactor;
  for (Int i = 0; i < 24; i++) multiParams[i] = src.multiParams[i];
  // The draw-list bookkeeping stays: it counts this material's own queued groups.
  return *this;
}

Material& Material::reset() {
  *this = MaterialDefault;
  return validate();
}

Bool Material::hasAlpha() const { return TechIs(technique, T_ALPHA); }
Bool Material::isAlphaTest() const { return TechIs(technique, T_TEST); }
Bool Material::isBlend() const { return TechIs(technique, T_BLEND); }
Bool Material::isBlendLight() const { return TechIs(technique, T_LIGHT); }
Bool Material::isGrass() const { return TechIs(technique, T_GRASS); }
Bool Material::isLeaf() const { return TechIs(technique, T_LEAF); }

Material& Material::validate() {
  if (MaterialCurrent == this) MaterialCurrent = nullptr;
  for (Int i = 0; i < 4; i++)
    if (MaterialCurrentMulti[i] == this) MaterialCurrentMulti[i] = nullptr;

  // Blend kinds 5 to 8 leave depth unwritten; kinds 9 to 11 also blend but are alpha tested, and
  // keep writing it.
  depthWrite = !(technique >= MTECH_BLEND && technique <= MTECH_BLEND_LIGHT_LEAF);
  // Clamping before rounding keeps huge values within Int range: glow 0.2 gives 51, glow 2 is held
  // at 256 and then stored as 255, and -3 ends as 0.
  Int a = glow == glow ? Round(Clamp(glow * 255.0f, -1.0f, 256.0f)) : 0;  // NaN gives 0
  blendFactor = Color(0, 0, 0, Byte(a < 0 ? 0 : a > 255 ? 255 : a));

  float* p = multiParams;
  p[0] = color.x;
  p[1] = color.y;
  p[2] = color.z;
  p[3] = color.w;
  // The shorter side scales its axis down. With base0 at 512x256 and bump 0.03, p[12..17] become
  // 0.015, 0.03, -0.0075, -0.015, 0.03 and 256. Otherwise they are zeroed so that no earlier
  // values remain.
  if (bump != 0 && base0 && base1) {
    float w = float(base0->w), h = float(base0->h);
    float sx = h < w ? h / w : 1.0f;
    float sy = h > w ? w / h : 1.0f;
    p[12] = sx * bump;
    p[13] = sy * bump;
    p[14] = -0.5f * p[12];
    p[15] = -0.5f * p[13];
    p[16] = bump;
    p[17] = Min(w, h);
  } else {
    for (Int i = 12; i <= 17; i++) p[i] = 0;
  }
  // p[4..7] act as factors and p[8..11] as offsets, in base1's channel order. With normal 0.5 the
  // pair 1 and -0.5 takes a stored 0..1 to -0.5..0.5. Without base1 the factors are zero and
  // specular and glow become constants.
  if (base1) {
    p[4] = specular;
    p[5] = 2 * normal;
    p[6] = glow;
    p[7] = 2 * normal;
    p[8] = 0;
    p[9] = -normal;
    p[10] = 0;
    p[11] = -normal;
  } else {
    p[4] = p[5] = p[6] = p[7] = 0;
    p[8] = specular;
    p[9] = 0;
    p[10] = glow;
    p[11] = 0;
  }
  p[18] = param2;
  p[19] = detScale;
  // The offset of minus half centres the map: detPower 0.3 gives 0.3 and -0.15, so a texel of 0.5
  // adds nothing.
  if (detailMap) {
    p[20] = detPower;
    p[21] = -0.5f * detPower;
  } else {
    p[20] = p[21] = 0;
  }
  p[22] = macroMap ? 1.0f : 0.0f;
  return *this;
}

Material& Material::fitToTextures(Bool bumpOn, Bool normalOn, Bool specularOn, Bool glowOn, Bool alphaOn,
                                  Bool keep) {
  // This part applies even with keep set. A normal texture forces normal to 1 over any earlier
  // value, while a bump already above the unset limit stays.
  if (bumpOn) {
    if (bump <= MATERIAL_UNSET) bump = MaterialDefault.bump;
    if (normalOn)
      normal = 1.0f;
    else if (normal <= MATERIAL_UNSET)
      normal = MaterialDefault.normal;
  } else {
    bump = 0;
    normal = normalOn ? 1.0f : 0.0f;
  }
  if (!keep) {
    if (specularOn && specular <= MATERIAL_UNSET) specular = 1.0f;
    if (glowOn && glow <= MATERIAL_UNSET) glow = 1.0f;
    if (alphaOn) {
      Bool blendKind = technique >= MTECH_BLEND && technique <= MTECH_TEST_BLEND_LIGHT_LEAF;
      // Outside the blend kinds, a practically opaque colour alpha of 0.9998 or more is lowered to
      // 0.9. The kind is taken before the technique changes below.
      if (!blendKind && color.w >= 0.9998f) color.w = 0.9f;
      if (!hasAlpha()) technique = MTECH_ALPHA_TEST;
    } else if (hasAlpha()) {
      // Grass, leaf and blend kinds all fall back to default once alpha is gone; fur stays, since
      // it has no alpha flag.
      technique = MTECH_DEFAULT;
    }
  }
  return validate();
}

Bool MaterialCanDelete(const Material& m) {
  if (m.instanceCount) return false;
  for (Int i = 0; i < 4; i++)
    if (m.firstInstance[i] != -1) return false;
  return true;
}

// ---- counted references

MaterialPtr::MaterialPtr(Material* m) : material(m) {
  if (material) MaterialCache.incRef(material);
}

// The equality test comes first because releasing and retaking the same material could drop its
// last reference in between.
MaterialPtr& MaterialPtr::operator=(Material* m) {
  if (m == material) return *this;
  clear();
  material = m;
  if (material) MaterialCache.incRef(material);
  return *this;
}

MaterialPtr& MaterialPtr::require(Str name, const Char* folder) {
  clear();
  // The reference comes back already counted, so no incRef follows.
  material = MaterialCache.require(name, folder, true);
  return *this;
}

MaterialPtr& MaterialPtr::clear() {
  if (material) {
    Material* m = material;
    // Emptied before the release, so a repeated clear finds nothing to give back.
    material = nullptr;
    MaterialCache.decRef(m);
  }
  return *this;
}

}  // namespace OE
