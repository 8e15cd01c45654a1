/*
 * Works out option numbers from a mesh part's materials and vertex flags, builds a technique name
 * from them and fetches that technique through ShaderCache. The look-ups give null for empty
 * flags, then hand over to a hook in D if one is set, else to the default builders. GetOptions
 * applies the display settings for the mode and forward builders, while the blend-light builder
 * works out its own key. Forward and blend-light sets are cached by key. Their loaders read
 * D.shaderModel, which is in neither key, so a set keeps the choice made at loading until
 * ClearMeshTechSets empties the maps.
 */
#include "engine/graphics/mesh_tech.h"

#include <cstring>

#include "engine/app/display.h"
#include "engine/core/registry_order.h"
#include "engine/graphics/material.h"
#include "engine/graphics/shader.h"
#include "engine/mesh/mesh_base.h"
#include "engine/render/renderer.h"

namespace OE {

namespace {

// A value counts as set above this.
Bool IsSet(float v) { return v > MATERIAL_UNSET; }

template <typename K>
Int CompareKeyBytes(const void* a, const void* b) {
  // Comparing raw bytes works because the keys hold nothing but Byte members: there is no padding
  // whose content could make equal keys differ. A wider member would bring padding and host byte
  // order into the result.
  return std::memcmp(a, b, sizeof(K));  // unsigned bytes, first byte first
}

ShaderTech* Tech(const char16_t* file, const NarrowStr& name) {
  return ShaderCache.require(Str(file))->getTech(name.data);
}

// ---- options

Byte TexOption(const Material& m, UInt f) {
  // base1 counts only on top of base0: a material with base1 alone gives 0, the same as an
  // untextured one.
  if (!(f & MESH_VTX_UV0) || !m.base0) return 0;
  return m.base1 ? 2 : 1;
}

// The result grows with the vertex data and settings available: 0 without normals, 1 for plain
// vertex normals, 2 for normal mapping, and 3 to 5 only when first is true. GetOptions relies on
// this ordering when it merges materials with Larger and when it caps the number.
Byte BumpOption(const Material& m, UInt f, Bool first) {
  if (!(f & MESH_VTX_NORMAL)) return 0;
  if (!(f & MESH_VTX_UV0) || !(f & MESH_VTX_TANGENT)) return 1;
  if (!D.bumpMode || !m.base0 || !m.base1 || !TheRenderer.flagR) return 1;
  // With bumpMode 2 and first true, a set bump of 0.05 gives 4 and one of 0.03 gives 3, as the
  // comparison is strict. If first is false the same material falls through to the last line and
  // gets 2 or 1.
  if (D.bumpMode > 1 && IsSet(m.bump) && first) {
    if (D.bumpMode == 3 && D.shaderModel != 2) return 5;
    return m.bump > 0.03f ? 4 : 3;
  }
  return IsSet(m.normal) ? 2 : 1;
}

Byte DetailOption(const Material& m, UInt f, Bool first) {
  // Detail needs first, so it is dropped at lower levels of detail; a detScale of 0 turns it off
  // as well.
  return m.detailMap && IsSet(m.detPower) && m.detScale != 0 && (f & MESH_VTX_UV0) && first;
}

// The reverse of detail: macro maps start at lod 1 and are left out at lod 0.
Byte MacroOption(const Material& m, UInt f, Int lod) { return m.macroMap && (f & MESH_VTX_UV0) && lod > 0; }

Byte ReflectOption(const Material& m, UInt f) { return m.reflectionMap && IsSet(m.param3) && (f & MESH_VTX_UV0); }

Byte Larger(Byte a, Byte b) { return a > b ? a : b; }

// The numbers that go into technique names and set keys. m0 is not null once GetOptions has filled
// it, because the default material replaces a missing first one.
struct Options {
  const Material* m0;
  Byte skin, count, tex, normal, bump, alpha, detail, macro, reflect, colour, fx, tess, lightMap, fur;
  Bool blend;
};

// The options of a look-up; forward: the forward sets' variant of the display settings.
Options GetOptions(const Material* const* materials, UInt f, Int lod, Byte tess, Bool first, Bool forward) {
  // Zeroing matters: lightMap is assigned only for single-material parts outside forward
  // rendering, and otherwise has to read as 0.
  Options o{};
  const Material* m0 = materials[0] ? materials[0] : &MaterialDefault;
  o.m0 = m0;
  o.tex = TexOption(*m0, f);
  o.bump = BumpOption(*m0, f, first);
  o.detail = DetailOption(*m0, f, first);
  o.macro = MacroOption(*m0, f, lod);
  o.reflect = ReflectOption(*m0, f);
  o.count = 1;
  // Stops at the first gap, so materials[2] is ignored when materials[1] is missing or has no
  // base0. Two usable materials give count 2, three give 3.
  for (Int i = 1; i <= 2; i++) {
    const Material* m = materials[i];
    if (!m || !m->base0 || !(f & MESH_VTX_MAT_WEIGHTS)) break;
    o.count = Byte(i + 1);
    // One technique draws all the blended materials, so each option takes the largest number that
    // any of them needs.
    o.tex = Larger(o.tex, TexOption(*m, f));
    o.bump = Larger(o.bump, BumpOption(*m, f, first));
    o.detail = Larger(o.detail, DetailOption(*m, f, first));
    if (!forward) o.macro = Larger(o.macro, MacroOption(*m, f, lod));
    o.reflect = Larger(o.reflect, ReflectOption(*m, f));
  }

  const Byte reflection = D.reflection();
  if (!forward) {
    // Mode 1 keeps detail for single-material parts only; reflection level 1 works the same way on
    // the next line.
    if (D.detailMode == 0 || (D.detailMode == 1 && o.count > 1)) o.detail = 0;
    if (reflection == 0 || (reflection == 1 && o.count > 1)) o.reflect = 0;
    if (!D.macroOn) o.macro = 0;
    // Blended parts lose reflection at every setting, and bump 4 steps down to 3. A 5 is left as
    // it is.
    if (o.count > 1) {
      o.reflect = 0;
      if (o.bump == 4) o.bump = 3;
    }
  } else {
    if (D.detailMode == 0 || o.count > 1) o.detail = 0;
    if (reflection == 0 || o.count > 1) o.reflect = 0;
    // Forward names go no higher than bump 2, so 3, 4 and 5 all become 2 here.
    if (o.bump > 2) o.bump = 2;
  }

  o.normal = (f & MESH_VTX_NORMAL) != 0;
  o.colour = (f & MESH_VTX_COLOR) != 0;
  o.fur = o.normal && (f & MESH_VTX_UV0) && o.count == 1 && m0->technique == MTECH_FUR;
  const Bool grass = o.normal && o.count == 1 && o.tex > 0 && m0->isGrass();
  const Bool leaf = o.normal && (f & MESH_VTX_ALT_POSITION) && o.count == 1 && o.tex > 0 && m0->isLeaf() && D.leafOn;
  o.alpha = o.count == 1 && o.tex > 0 && m0->isAlphaTest();
  o.blend = m0->isBlend();

  // Skinning and fx exclude each other: a grass or leaf part with bone data still gets skin 0, and
  // a skinned part gets fx 0.
  if ((f & MESH_VTX_BONE_INDEXES) && (f & MESH_VTX_BONE_WEIGHT) && o.count == 1 && !grass && !leaf) {
    o.skin = 1;
    o.fx = 0;
  } else {
    o.skin = 0;
    o.fx = grass ? 1 : leaf ? ((f & MESH_VTX_POINT_SIZE) ? 3 : 2) : 0;
  }
  // Has to come after fx is settled, since a nonzero fx rules tessellation out.
  o.tess = first && tess && D.shaderModel >= 6 && o.fx == 0;
  if (!forward && o.count == 1 && m0->lightMap)
    o.lightMap = (f & MESH_VTX_UV1) ? 2 : (f & MESH_VTX_UV0) ? 1 : 0;
  return o;
}

// ---- set loaders

Bool LoadForwardSet(void* value, const void* key, void*) {
  ForwardTechSet& set = *static_cast<ForwardTechSet*>(value);
  const ForwardTechKey& k = *static_cast<const ForwardTechKey*>(key);
  auto name = [&](std::initializer_list<Int> lights) {
    // Layout of the name: nine options from the key, then nine light numbers, then tess last. Each
    // list passed in must hold exactly nine numbers; a longer one would run into the tess place
    // and beyond.
    Int n[19] = {k.skin, k.count, k.tex, k.bump, k.alpha, k.detail, k.reflect, k.colour, k.fx};
    Int i = 9;
    for (Int l : lights) n[i++] = l;
    n[18] = k.tess;
    return ShaderTechName("T", {n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9], n[10], n[11], n[12],
                                n[13], n[14], n[15], n[16], n[17], n[18]});
  };
  // Bump is 0 only for parts without normals, because BumpOption gives at least 1 when they are
  // present. That makes it a sufficient test here.
  if (k.bump == 0) {
    // No normals: one unlit technique for every light.
    ShaderTech* t = Tech(u"Forward", ShaderTechName("T", {k.skin, k.count, k.tex, 0, k.alpha, k.detail, k.reflect,
                                                          k.colour, k.fx, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    for (ShaderTech*& s : set.tech) s = t;
    set.unlit = 1;
    return true;
  }
  set.unlit = 0;
  set.tech[FORWARD_NONE] = Tech(u"Forward", name({0, 0, 0, 0, 0, 0, 0, 0, 0}));
  set.tech[FORWARD_DIR] = Tech(u"Forward", name({1, 0, 0, 0, 0, 0, 0, 0, 0}));
  set.tech[FORWARD_POINT] = Tech(u"Forward", name({0, 0, 0, 1, 0, 0, 0, 0, 0}));
  set.tech[FORWARD_SQUARE] = Tech(u"Forward", name({0, 0, 0, 0, 0, 1, 0, 0, 0}));
  set.tech[FORWARD_CONE] = Tech(u"Forward", name({0, 0, 0, 0, 0, 0, 0, 1, 0}));
  if (D.shaderModel != 2) {
    // The name carries the split count rounded up to an even number: 1 and 2 give 2, 3 and 4 give
    // 4, 5 and 6 give 6. Neighbouring slots therefore share a technique.
    for (Int splits = 6; splits >= 1; splits--)
      set.tech[FORWARD_DIR + splits] = Tech(u"Forward", name({1, 1, (splits + 1) / 2 * 2, 0, 0, 0, 0, 0, 0}));
    set.tech[FORWARD_POINT + 1] = Tech(u"Forward", name({0, 0, 0, 1, 1, 0, 0, 0, 0}));
    set.tech[FORWARD_SQUARE + 1] = Tech(u"Forward", name({0, 0, 0, 0, 0, 1, 1, 0, 0}));
    set.tech[FORWARD_CONE + 1] = Tech(u"Forward", name({0, 0, 0, 0, 0, 0, 0, 1, 1}));
  }
  return true;
}

Bool LoadBlendLightSet(void* value, const void* key, void*) {
  BlendLightTechSet& set = *static_cast<BlendLightTechSet*>(value);
  const BlendLightTechKey& k = *static_cast<const BlendLightTechKey*>(key);
  auto name = [&](Int shadow) {
    return ShaderTechName("T", {k.skin, k.colour, k.tex, k.bump, k.alpha, k.fx, k.r, shadow});
  };
  set.tech[0] = Tech(u"Blend Light", name(0));
  // Every slot starts with the unshadowed technique, so a caller may index by split count even
  // when the shadowed ones are not fetched below.
  for (Int i = 1; i < BLEND_LIGHT_SLOTS; i++) set.tech[i] = set.tech[0];
  if (D.shaderModel != 2 && k.r)
    for (Int i = BLEND_LIGHT_SLOTS - 1; i >= 1; i--) set.tech[i] = Tech(u"Blend Light", name(i));
  return true;
}

}  // namespace

OE_REGISTRY(3) Map<ForwardTechKey, ForwardTechSet> ForwardTechSets(64, LoadForwardSet, CompareKeyBytes<ForwardTechKey>);
OE_REGISTRY(3) Map<BlendLightTechKey, BlendLightTechSet> BlendLightTechSets(64, LoadBlendLightSet,
                                                             CompareKeyBytes<BlendLightTechKey>);

// The sets are made under their lock with the display lock given up (the shader cache hands it
// off while it loads): emptying them gives it up too, so that no thread takes a set's lock while
// holding the display lock (the display's delete holds it when it empties them).
void ClearMeshTechSets() {
  Int levels = 0;
  // The lock can be held several levels deep by one thread, so each level is left and counted, and
  // the same number is entered again after the maps are emptied.
  while (D.lock.ownedByCaller() && levels < 65536) {
    D.lock.leave();
    levels++;
  }
  ForwardTechSets.del();
  BlendLightTechSets.del();
  while (levels-- > 0) D.lock.enter();
}

NarrowStr ShaderTechName(const Char8* stem, std::initializer_list<Int> numbers) {
  NarrowStr s(stem);
  // {1, 0, 2} with stem T gives T102. Without separators a number above 9 could make two lists
  // collide: {1, 10} and {11, 0} both give T110.
  for (Int n : numbers) s += n;
  return s;
}

// ---- look-ups

ShaderTech* GetShaderTechMode(Int mode, const Material* const* materials, UInt flags, Int lod, Byte tess) {
  if (!flags) return nullptr;
  // The hook replaces the default choice completely. Calling GetDefaultShader directly bypasses
  // it.
  if (D.meshTechHook) return D.meshTechHook(mode, materials, flags, lod, tess);
  return GetDefaultShader(mode, materials, flags, lod, tess);
}

ShaderTech* GetShaderTechMain(Int mode, const Material* material, UInt flags, Int lod, Byte tess) {
  const Material* materials[4] = {material, nullptr, nullptr, nullptr};
  return GetShaderTechMode(mode, materials, flags, lod, tess);
}

ForwardTechSet* GetForwardSet(const Material* const* materials, UInt flags, Int lod, Byte tess) {
  if (!flags) return nullptr;
  if (D.forwardSetHook) return D.forwardSetHook(materials, flags, lod, tess);
  return GetDefaultForwardSet(materials, flags, lod, tess);
}

ForwardTechSet* GetForwardSet(const Material* material, UInt flags, Int lod, Byte tess) {
  const Material* materials[4] = {material, nullptr, nullptr, nullptr};
  return GetForwardSet(materials, flags, lod, tess);
}

BlendLightTechSet* GetBlendLightSet(const Material* const* materials, UInt flags, Int lod, Byte tess) {
  if (!flags) return nullptr;
  if (D.blendLightSetHook) return D.blendLightSetHook(materials, flags, lod, tess);
  return GetDefaultBlendLightSet(materials, flags, lod, tess);
}

ShaderTech* GetDefaultShader(Int mode, const Material* const* materials, UInt flags, Int lod, Byte tess) {
  if (mode < 0 || mode >= MESH_MODES) return nullptr;
  // The no-detail deferred mode passes first as false even at lod 0, which removes detail,
  // tessellation and bump numbers above 2 while the rest of the options stay the same.
  const Options o = GetOptions(materials, flags, lod, tess, lod == 0 && mode != MESH_MODE_DEFERRED_NO_DETAIL, false);
  const Material& m0 = *o.m0;
  const Int r = TheRenderer.flagR;
  // Stays 0 for opaque parts, so they share one technique whatever their textures are.
  const Int at = o.alpha ? o.tex : 0;  // the texture of alpha-tested parts
  switch (mode) {
    case MESH_MODE_SIMPLE:
      if (o.blend) return nullptr;
      if (o.fx) return Tech(u"Simple", ShaderTechName("T", {o.skin, o.count, o.tex, 1, o.alpha, 0, o.fx, r, o.tess}));
      // With several materials the texture number is fixed at 1, which keeps the number of name
      // variants down.
      if (o.normal)
        return Tech(u"Simple", ShaderTechName("T", {o.skin, o.count, o.count > 1 ? 1 : o.tex, 1, o.alpha, o.colour,
                                                    0, r, o.tess}));
      return Tech(u"Simple", ShaderTechName("T", {o.skin, 1, 0, 0, 0, o.colour, 0, r, 0}));
    case MESH_MODE_EARLY_Z:
      // The name has room for skinning alone, so parts whose shape or coverage depends on anything
      // else are refused.
      if (o.fx || o.alpha || o.blend || o.tess) return nullptr;
      return Tech(u"Early Z", ShaderTechName("T", {o.skin}));
    case MESH_MODE_DEFERRED:
    case MESH_MODE_DEFERRED_NO_DETAIL:
      if (!TheRenderer.usesDeferred() || o.blend) return nullptr;
      if (o.fur) return Tech(u"Fur", ShaderTechName("Base", {o.skin, o.tex > 0}));
      // The fx names take bump up to 2 and hold zeros for detail, macro, reflection and colour.
      if (o.fx)
        return Tech(u"Deferred", ShaderTechName("T", {o.skin, o.count, o.tex, o.bump < 2 ? o.bump : 2, o.alpha, 0, 0,
                                                      0, 0, o.fx, o.tess}));
      if (o.normal)
        return Tech(u"Deferred", ShaderTechName("T", {o.skin, o.count, o.tex, o.bump, o.alpha, o.detail, o.macro,
                                                      o.reflect, o.colour, 0, o.tess}));
      return Tech(u"Deferred", ShaderTechName("T", {o.skin, 1, 0, 0, 0, 0, 0, 0, o.colour, 0, 0}));
    case MESH_MODE_AMBIENT: {
      const Vec& c = m0.lightMapColor;
      float largest = c.x > c.y ? c.x : c.y;
      if (c.z > largest) largest = c.z;
      // Drawn only if the brightest component of lightMapColor counts as set; one bright channel
      // is enough.
      if (o.fx || o.blend || o.count > 1 || !IsSet(largest)) return nullptr;
      return Tech(u"Ambient", ShaderTechName("T", {o.skin, o.lightMap, at}));
    }
    case MESH_MODE_TATTOO:
      return Tech(u"Tattoo", ShaderTechName("T", {o.skin, o.tess}));
    case MESH_MODE_SET_COLOR:
      if (o.fx || o.blend) return nullptr;
      return Tech(u"Set Color", ShaderTechName("T", {o.skin, at, o.tess}));
    case MESH_MODE_BEHIND:
      if (o.fx) return nullptr;
      return Tech(u"Behind", ShaderTechName("T", {o.skin, at}));
    case MESH_MODE_FUR:
      if (!o.fur) return nullptr;
      return Tech(u"Fur", ShaderTechName("Soft", {o.skin, (flags & MESH_VTX_POINT_SIZE) && o.count == 1, o.tex > 0}));
    case MESH_MODE_BLEND:
      if (m0.isBlendLight()) return nullptr;
      return Tech(u"Blend", ShaderTechName("T", {o.skin, o.colour, o.tex}));
    case MESH_MODE_POSITION: {
      // Blended parts are refused unless they also alpha-test.
      if (o.blend && !m0.isAlphaTest()) return nullptr;
      const Int t2 = o.alpha && m0.isBlendLight() && m0.isAlphaTest();
      return Tech(u"Position", ShaderTechName("T", {o.skin, at, t2, o.fx, o.tess}));
    }
  }
  return nullptr;
}

ForwardTechSet* GetDefaultForwardSet(const Material* const* materials, UInt flags, Int lod, Byte tess) {
  if (!TheRenderer.usesForward()) return nullptr;
  return GetShaderTechForMaterial(materials, flags, lod, tess);
}

ForwardTechSet* GetShaderTechForMaterial(const Material* const* materials, UInt flags, Int lod, Byte tess) {
  if (!flags) return nullptr;
  const Options o = GetOptions(materials, flags, lod, tess, lod == 0, true);
  // Blended materials get no forward set; their lit sets come from GetBlendLightSet.
  if (o.blend) return nullptr;
  ForwardTechKey key{};
  // Only the options that the chosen kind of technique uses go into the key; the rest stay 0.
  // Parts that differ in an unused option then share one set: without normals, just skin tells the
  // keys apart.
  if (o.fx) {
    key.count = o.count, key.tex = o.tex, key.bump = o.bump, key.alpha = o.alpha, key.fx = o.fx;
  } else if (!o.normal) {
    key.skin = o.skin, key.count = 1;
  } else {
    key = {o.skin, o.count, o.tex, o.bump, o.alpha, o.detail, o.reflect, o.colour, o.fx, o.tess};
  }
  return ForwardTechSets(key);
}

BlendLightTechSet* GetDefaultBlendLightSet(const Material* const* materials, UInt flags, Int, Byte) {
  // Lit blending needs normals, which is why bump below starts at 1 and not 0.
  if (!flags || !(flags & MESH_VTX_NORMAL)) return nullptr;
  // Only the first material counts; lod and tess are ignored, so every level of detail shares a
  // set.
  const Material& m0 = materials[0] ? *materials[0] : MaterialDefault;
  BlendLightTechKey key{};
  key.tex = TexOption(m0, flags);
  key.bump = (flags & MESH_VTX_UV0) && (flags & MESH_VTX_TANGENT) && D.bumpMode >= 1 && m0.base0 && m0.base1 &&
                     TheRenderer.flagR && IsSet(m0.normal)
                 ? 2
                 : 1;
  const Bool grass = key.tex > 0 && m0.isGrass();
  const Bool leaf = (flags & MESH_VTX_ALT_POSITION) && key.tex > 0 && m0.isLeaf() && D.leafOn;
  key.alpha = key.tex > 0 && m0.isAlphaTest();
  if ((flags & MESH_VTX_BONE_INDEXES) && (flags & MESH_VTX_BONE_WEIGHT) && !grass && !leaf) key.skin = 1;
  else key.fx = grass ? 1 : leaf ? ((flags & MESH_VTX_POINT_SIZE) ? 3 : 2) : 0;
  key.colour = (flags & MESH_VTX_COLOR) != 0;
  // Kept in the key because the loader's choice of shadowed techniques depends on it: a change of
  // flagR leads to a different set.
  key.r = TheRenderer.flagR;
  return BlendLightTechSets(key);
}

}  // namespace OE
