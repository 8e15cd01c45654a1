// MTRL files, the material cache and the user enums.
#include "engine/core/chars.h"
#include "engine/core/enum.h"
#include "engine/core/file.h"
#include "engine/graphics/material.h"

namespace OE {

namespace {

Bool CanDeleteMaterial(void* m) { return MaterialCanDelete(*static_cast<Material*>(m)); }

constexpr Int OLD_NAME_FIELD = 80;  // version 0's fixed texture-name fields

// Reads a material body and notes whether every field was whole in the stream.
struct MaterialReader {
  // Failure is sticky: after the first short read ok stays false and later reads are skipped, so
  // the caller can read a whole body and test once at the end.
  File& f;
  Bool ok = true;

  void bytes(void* dest, Int n) {
    if (ok && !f.get(dest, n)) ok = false;
  }
  Byte byte() {
    Byte b = 0;
    bytes(&b, 1);
    return b;
  }
  // True when the stored string at the position (engine form, or the old 8-bit form with
  // its terminator) lies whole inside the stream.
  Bool stringFits(Bool oldForm) {
    if (!ok) return false;
    ULong at = f.pos;
    UInt stored = 0;
    if (!f.get(&stored, 4)) return ok = false;
    // The top bit of the stored count selects two-byte characters: 0x80000005 needs 10 bytes,
    // 0x00000005 needs 5. The old form adds one for its terminator. The 64-bit arithmetic cannot
    // overflow.
    ULong need = oldForm ? ULong(stored) + 1 : ULong(stored & 0x7FFFFFFFu) * (stored & 0x80000000u ? 2 : 1);
    f.seek(Long(at));
    // The position is back before the count, so its 4 bytes are taken off what is left.
    if (need > f.left() - 4) ok = false;
    return ok;
  }
  Str string() { return stringFits(false) ? f.getString() : Str(); }
  NarrowStr narrow() {
    NarrowStr s;
    if (stringFits(false)) f.getString(s);
    return s;
  }
  Str oldString() { return stringFits(true) ? Str(f.getStringOldNarrow()) : Str(); }
  NarrowStr oldNarrow() { return stringFits(true) ? f.getStringOldNarrow() : NarrowStr(); }
  Str fixedName() {
    // The extra zeroed byte terminates a name that fills all 80.
    Char8 field[OLD_NAME_FIELD + 1] = {};
    bytes(field, OLD_NAME_FIELD);
    return Str(field);
  }
};

// The 64-byte block of the sixteen shading values.
void* ValueBlock(Material& m) { return &m.color; }
const void* ValueBlock(const Material& m) { return &m.color; }

// Float list A (with param1) or B (without) of the old versions.
void ReadFloatList(MaterialReader& r, Material& m, Bool withParam1) {
  r.bytes(&m.specular, 4);
  if (withParam1) r.bytes(&m.param1, 4);
  r.bytes(&m.glow, 4);
  r.bytes(&m.normal, 4);
  r.bytes(&m.bump, 4);
  r.bytes(&m.detScale, 4);
  r.bytes(&m.detPower, 4);
  r.bytes(&m.param3, 4);
}

// Maps version 0's own numbering; a number not listed becomes the default technique.
UInt OldTechnique(Byte t) {
  switch (t) {
    case 1: return MTECH_ALPHA_TEST;
    case 4: return MTECH_FUR;
    case 5: return MTECH_GRASS;
    default: return MTECH_DEFAULT;
  }
}

void RequireTexture(ImagePtr& slot, const Str& name, const Char* folder) {
  if (name.length)
    slot.require(name, folder);
  else
    slot.clear();
}

Int UserIndex(const Enum* e, const NarrowStr& name) { return e ? e->find(name) : 0; }

}  // namespace

constinit Enum* MaterialUserShaderEnum = nullptr;
constinit Enum* MaterialUserTypeEnum = nullptr;

void ClearMaterialCache() { MaterialCache.del(); }

// Until this runs the default material holds the constructor's zeros, and reset would hand those
// out.
void LoadMaterialEnums() {
  Material& d = MaterialDefault;
  d.color = Vec4(1, 1, 1, 1);
  d.lightMapColor = Vec(0, 0, 0);
  d.specular = 0;
  d.param1 = 0;
  d.glow = 0;
  d.normal = 0.5f;
  d.bump = 0.03f;
  d.param2 = 1.0f;
  d.detScale = 4.0f;
  d.detPower = 0.3f;
  d.param3 = 0.2f;
  d.cull = true;
  d.technique = MTECH_DEFAULT;
  d.validate();
  // Copied after validate so that the derived values come along; culling is not an input to them,
  // so the change below needs no second validate.
  MaterialDefaultNoCull = d;
  MaterialDefaultNoCull.cull = false;
  MaterialUserShaderEnum = EnumCache.get(u"Enum/material_user_shader.enum");
  MaterialUserTypeEnum = EnumCache.get(u"Enum/material_user_type.enum");
  MaterialCache.canDelete = CanDeleteMaterial;
}

// Writes the body without the leading tag, which save by name puts first. The field order must
// match what loadBody reads for version 7.
File& Material::save(File& f, const Char* folder) const {
  f.putVarUInt(MTRL_VERSION);
  f.put(ValueBlock(*this), 64);
  Byte b[2] = {Byte(cull ? 1 : 0), Byte(technique)};
  f.put(b, 2);
  for (const ImagePtr* t : {&base0, &base1, &detailMap, &macroMap, &reflectionMap, &lightMap}) {
    // A texture without a name is written as an empty string, which loads back as a cleared slot.
    const Char* name = t->image ? Images.name(t->image, folder) : nullptr;
    f.putString(name ? name : u"");
  }
  f.putString(userShaderName.data ? userShaderName.data : "");
  f.putString(userTypeName.data ? userTypeName.data : "");
  return f;
}

Bool Material::save(Str name) const {
  File f;
  if (!f.openWrite(name)) return false;
  Char folder[260];
  GetPath(name.data, folder);
  UInt tag = MTRL_TAG;
  Bool ok = f.put(&tag, 4);
  save(f, folder);
  // A write that did not reach the system is a failed save.
  return f.flush() && ok && f.close();
}

Bool Material::load(File& f, const Char* folder) { return loadBody(f, folder, false); }

// Reads any version up to the current one. Values go straight into the members, but texture names
// are collected first and fetched only once the whole body has proved complete. Failures reported
// by return leave the material reset, not half loaded.
Bool Material::loadBody(File& f, const Char* folder, Bool lenient) {
  // An empty stream leaves this impossible version in place, so it is refused below.
  UInt version = ~0u;
  if (!f.atEnd()) f.getVarUInt(version);
  if (version > MTRL_VERSION) {
    reset();
    return false;
  }
  MaterialReader r{f};
  Str tex[6];  // base0, base1, detailMap, macroMap, reflectionMap, lightMap
  NarrowStr shaderName, typeName;
  if (version >= 4) {
    r.bytes(ValueBlock(*this), 64);
    cull = r.byte() != 0;
    technique = r.byte();
    if (version >= 6) {
      for (Str& t : tex) t = r.string();
    } else {
      // Versions 4 and 5 have no macroMap name; index 3 stays empty and its slot is cleared.
      for (Int i : {0, 1, 2, 4, 5}) tex[i] = r.string();
    }
    if (version == 7) {
      shaderName = r.narrow();
      typeName = r.narrow();
    } else if (version >= 5) {
      // Versions 5 and 6 carry only the shader name, in the old string form; version 4 has
      // neither.
      shaderName = r.oldNarrow();
    }
  } else {
    if (version <= 2) r.byte();  // ignored
    r.bytes(&color, 16);
    if (version == 3)
      r.bytes(&lightMapColor, 12);
    else
      lightMapColor = Vec(0, 0, 0);
    param1 = 0;
    ReadFloatList(r, *this, version >= 2);
    param2 = 1.0f;
    cull = r.byte() != 0;
    Byte t = r.byte();
    // Versions 1 to 3 already store the current numbering.
    technique = version == 0 ? OldTechnique(t) : t;
    if (version == 3) {
      for (Int i : {0, 1, 2, 4, 5}) tex[i] = r.oldString();
    } else if (version >= 1) {
      // Versions 0 to 2 have no light map, so index 5 is skipped too.
      for (Int i : {0, 1, 2, 4}) tex[i] = r.oldString();
    } else {
      for (Int i : {0, 1, 2, 4}) tex[i] = r.fixedName();
    }
    // Old fur files keep the detail strength in the colour's alpha: a stored 0.6 replaces the
    // detPower just read, and alpha becomes 1.
    if (technique == MTECH_FUR) {
      detPower = color.w;
      color.w = 1.0f;
    }
  }
  // A body cut short is a damaged file, not a material.
  if (!r.ok) {
    reset();
    return false;
  }
  ImagePtr* slots[6] = {&base0, &base1, &detailMap, &macroMap, &reflectionMap, &lightMap};
  for (Int i = 0; i < 6; i++) {
    if (!lenient) {
      RequireTexture(*slots[i], tex[i], folder);
    } else if (!tex[i].length) {
      slots[i]->clear();
    } else if (!slots[i]->get(tex[i], folder)) {
      // Earlier slots may already hold new textures, so everything goes back to the defaults.
      reset();
      return false;
    }
  }
  userShaderName = shaderName;
  userTypeName = typeName;
  // The names are kept as read even when no enum is loaded, so saving writes them back unchanged.
  userShader = version >= 5 ? UserIndex(MaterialUserShaderEnum, userShaderName) : 0;
  userType = version == 7 ? UserIndex(MaterialUserTypeEnum, userTypeName) : 0;
  // Must follow the texture slots, since the derived values depend on which textures exist and on
  // base0's size.
  validate();
  return true;
}

Bool Material::load(Str name) { return loadNamed(name, false); }

Bool Material::loadLenient(Str name) { return loadNamed(name, true); }

Bool Material::loadNamed(Str name, Bool lenient) {
  File f;
  UInt tag = 0;
  // A missing file, one shorter than the tag and one with another tag all end alike: the default
  // values and false.
  if (!f.openRead(name) || !f.get(&tag, 4) || tag != MTRL_TAG) {
    reset();
    return false;
  }
  Char folder[260];
  GetPath(name.data, folder);
  return loadBody(f, folder, lenient);
}

}  // namespace OE
