/*
 * Converts, compares and serialises a typed value that lives in 16 raw bytes plus a text, with the
 * type field deciding which of the two counts. The as* readers view the value as another type
 * without changing it, and setType uses them on a copy to rewrite the value in its new form.
 * Saving writes one layout, while load picks its text reader by the version at the start of the
 * record. loadOld reads a form without a version, so its caller has to know which one the stream
 * holds.
 */
#include "engine/mesh/object_param.h"

#include <cstring>

#include "engine/core/chars.h"
#include "engine/core/enum.h"
#include "engine/core/file.h"
#include "engine/core/number_text.h"
#include "engine/math/scalar.h"
#include "engine/mesh/record_io.h"

namespace OE {

namespace {

// Raising this also means extending the reader choice in load, which tests for exactly 2 and would
// hand a version 3 text to the oldest reader.
constexpr UInt PARAM_VERSION = 2;

// A vector component as a colour byte.
Byte ColorByte(float v) {
  // Clamped before the cast because a byte would wrap: 1.2 gives 306, which would be stored as 50
  // instead of 255.
  Int c = Round(v * 255);
  return Byte(c < 0 ? 0 : c > 255 ? 255 : c);
}

Int SignOf(Int d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

// Anything that is not Vec2 or Vec counts as 4, so callers must have checked for a vector type
// first.
Int VectorSize(UInt type) { return type == PARAM_VEC2 ? 2 : type == PARAM_VEC ? 3 : 4; }

// The bytes of a value of the type in its record; -1 for a text.
Int ValueBytes(UInt type) {
  switch (type) {
    case PARAM_BOOL:
      return 1;
    case PARAM_INT:
    case PARAM_REAL:
    case PARAM_COLOR:
      return 4;
    case PARAM_VEC2:
      return 8;
    case PARAM_VEC:
      return 12;
    case PARAM_VEC4:
      return 16;
    // Enums and unknown types end here too; load relies on that to refuse a type byte it does not
    // know.
    default:
      return -1;
  }
}

Enum* RequireEnum(const Str& name) {
  // An empty name stands for no enumeration, so the cache is not asked for it.
  return name.length ? EnumCache.require(name) : nullptr;
}

}  // namespace

const Char* ParamTypeName(UInt type) {
  // Indexed by the type value, so the order must match ParamType.
  static const Char* const names[PARAM_NUM] = {u"Bool", u"Int",  u"Real", u"String", u"Enum",
                                               u"Vec2", u"Vec", u"Vec4", u"Color"};
  return type < PARAM_NUM ? names[type] : nullptr;
}

Param::Value& Param::Value::operator=(const Value& other) {
  // memcpy must not be given overlapping ranges, so self-assignment leaves early.
  if (this == &other) return *this;
  std::memcpy(data, other.data, 16);
  text = other.text;
  return *this;
}

Int Param::Value::i() const {
  Int v;
  // Copied out because a byte array may not be read through an Int pointer: neither alignment nor
  // aliasing rules allow it.
  std::memcpy(&v, data, 4);
  return v;
}

float Param::Value::r() const { return c(0); }

float Param::Value::c(Int n) const {
  float v;
  std::memcpy(&v, data + n * 4, 4);
  return v;
}

Color Param::Value::color() const { return Color(data[0], data[1], data[2], data[3]); }

Param& Param::operator=(const Param& other) {
  if (this == &other) return *this;
  // Set directly rather than through setType, since the value is copied as it is and needs no
  // conversion.
  type = other.type;
  enumType = other.enumType;
  name = other.name;
  value = other.value;
  return *this;
}

Param& Param::reset() {
  // Clears just the storage the current type uses; name, type and enumeration stay.
  switch (type) {
    case PARAM_BOOL:
      value.data[0] = 0;
      break;
    case PARAM_INT:
    case PARAM_REAL:
    case PARAM_COLOR:
      std::memset(value.data, 0, 4);
      break;
    case PARAM_STR:
    case PARAM_ENUM:
      value.text.clear();
      break;
    case PARAM_VEC2:
    case PARAM_VEC:
    case PARAM_VEC4:
      std::memset(value.data, 0, size_t(VectorSize(type)) * 4);
      break;
    default:
      break;
  }
  return *this;
}

Int Param::asInt() const {
  switch (type) {
    case PARAM_BOOL:
      return value.b();
    case PARAM_INT:
      return value.i();
    case PARAM_STR:
      return value.text.data ? TextToInt(value.text.data) : 0;
    case PARAM_COLOR:
      // A colour is represented by its red byte alone, as a vector is by its first component.
      return value.data[0];
    case PARAM_REAL:
    case PARAM_VEC2:
    case PARAM_VEC:
    case PARAM_VEC4:
      return Round(value.r());
    default:
      return 0;
  }
}

float Param::asReal() const {
  switch (type) {
    case PARAM_BOOL:
      return value.b();
    case PARAM_INT:
      return float(value.i());
    case PARAM_STR:
      return value.text.data ? TextToReal(value.text.data) : 0;
    case PARAM_COLOR:
      // Maps the byte to 0..1, so a red of 51 gives 0.2.
      return value.data[0] / 255.0f;
    case PARAM_REAL:
    case PARAM_VEC2:
    case PARAM_VEC:
    case PARAM_VEC4:
      return value.r();
    default:
      return 0;
  }
}

Vec4 Param::asVec4() const {
  switch (type) {
    case PARAM_BOOL:
    case PARAM_INT:
    case PARAM_REAL: {
      // One number fills all four components, so an Int of 3 becomes (3, 3, 3, 3), whereas a Vec2
      // leaves the last two at 0.
      float v = asReal();
      return Vec4(v, v, v, v);
    }
    case PARAM_STR:
      return value.text.data ? TextToVec4(value.text.data) : Vec4(0, 0, 0, 0);
    case PARAM_VEC2:
    case PARAM_VEC:
    case PARAM_VEC4: {
      Vec4 v(0, 0, 0, 0);
      // Stepping from x by index relies on the four components lying next to each other as floats.
      float* c = &v.x;
      for (Int n = 0; n < VectorSize(type); n++) c[n] = value.c(n);
      return v;
    }
    case PARAM_COLOR:
      return Vec4(value.data[0] / 255.0f, value.data[1] / 255.0f, value.data[2] / 255.0f,
                  value.data[3] / 255.0f);
    default:
      return Vec4(0, 0, 0, 0);
  }
}

Vec2 Param::asVec2() const {
  // Text goes to the two-component parser; other types take the front of asVec4, so a Real of 0.5
  // gives (0.5, 0.5).
  if (type == PARAM_STR) return value.text.data ? TextToVec2(value.text.data) : Vec2(0, 0);
  Vec4 v = asVec4();
  return Vec2(v.x, v.y);
}

Vec Param::asVec() const {
  if (type == PARAM_STR) return value.text.data ? TextToVec(value.text.data) : Vec(0, 0, 0);
  Vec4 v = asVec4();
  return Vec(v.x, v.y, v.z);
}

Color Param::asColor() const {
  switch (type) {
    case PARAM_BOOL:
      // False is transparent as well as black, unlike an Int or Real of 0, which gives opaque
      // black.
      return value.b() ? Color(255, 255, 255, 255) : Color(0, 0, 0, 0);
    case PARAM_INT: {
      // Keeps the low 8 bits rather than clamping: 300 becomes a grey of 44.
      Byte l = Byte(value.i() & 0xFF);
      return Color(l, l, l, 255);
    }
    case PARAM_REAL: {
      Int c = Round(value.r() * 255);
      // Reals do clamp: 1.5 gives white and -0.5 gives opaque black.
      if (c >= 255) return Color(255, 255, 255, 255);
      Byte b = Byte(c < 0 ? 0 : c);
      return Color(b, b, b, 255);
    }
    case PARAM_STR: {
      if (!value.text.data) return Color(0, 0, 0, 0);
      ByteVec4 v = TextToByteVec4(value.text.data);
      return Color(v.x, v.y, v.z, v.w);
    }
    case PARAM_VEC2:
      return Color(ColorByte(value.c(0)), ColorByte(value.c(1)), 0, 255);
    case PARAM_VEC:
      return Color(ColorByte(value.c(0)), ColorByte(value.c(1)), ColorByte(value.c(2)), 255);
    case PARAM_VEC4:
      return Color(ColorByte(value.c(0)), ColorByte(value.c(1)), ColorByte(value.c(2)),
                   ColorByte(value.c(3)));
    case PARAM_COLOR:
      return value.color();
    default:
      return Color(0, 0, 0, 0);
  }
}

Str Param::asText() const {
  switch (type) {
    case PARAM_BOOL:
      return FormatInt(value.b());
    case PARAM_INT:
      return FormatInt(value.i());
    case PARAM_REAL:
      return FormatReal(value.r(), -6, 0);
    case PARAM_STR:
    case PARAM_ENUM:
      return value.text;
    case PARAM_VEC2:
    case PARAM_VEC:
    case PARAM_VEC4: {
      Str s;
      for (Int n = 0; n < VectorSize(type); n++) {
        if (n) s += u", ";
        s += FormatReal(value.c(n), -6, 0);
      }
      return s;
    }
    case PARAM_COLOR: {
      Str s;
      for (Int n = 0; n < 4; n++) {
        if (n) s += u", ";
        s += FormatInt(value.data[n]);
      }
      return s;
    }
    default:
      return Str();
  }
}

Bool Param::isNonZero() const {
  switch (type) {
    case PARAM_BOOL:
      return value.b() != 0;
    case PARAM_INT:
      return value.i() != 0;
    case PARAM_REAL:
      return value.r() != 0;
    case PARAM_STR:
      // Tests the first character alone, so "0" counts as zero and "true" as set. The length check
      // comes first because an empty text may have no data.
      return value.text.length > 0 && value.text.data[0] != u'0';
    case PARAM_VEC2:
    case PARAM_VEC:
    case PARAM_VEC4:
      for (Int n = 0; n < VectorSize(type); n++)
        if (value.c(n) != 0) return true;
      return false;
    case PARAM_COLOR:
      return value.data[0] || value.data[1] || value.data[2] || value.data[3];
    default:
      return false;
  }
}

void Param::setInt(Int v) { std::memcpy(value.data, &v, 4); }
void Param::setReal(float v) { std::memcpy(value.data, &v, 4); }
// n may be at most 4, which fills the 16 bytes exactly.
void Param::setVec4(const Vec4& v, Int n) { std::memcpy(value.data, &v.x, size_t(n) * 4); }
void Param::setColor(Color c) {
  value.data[0] = c.r;
  value.data[1] = c.g;
  value.data[2] = c.b;
  value.data[3] = c.a;
}

Param& Param::setType(UInt t, Enum* e) {
  if (t == type) return *this;
  if (t < PARAM_NUM) {
    // The conversions below read the old type and value while this object is being overwritten, so
    // they need a copy.
    Param old(*this);
    switch (t) {
      case PARAM_BOOL:
        value.data[0] = old.isNonZero() ? 1 : 0;
        break;
      case PARAM_INT:
        setInt(old.asInt());
        break;
      case PARAM_REAL:
        setReal(old.asReal());
        break;
      case PARAM_VEC2:
      case PARAM_VEC:
      case PARAM_VEC4: {
        Vec4 v = old.asVec4();
        // Taken from asVec2 instead of cutting down v, so that a text is read by the parser for
        // its own size.
        if (t == PARAM_VEC2) v = Vec4(old.asVec2().x, old.asVec2().y, 0, 0);
        if (t == PARAM_VEC) v = Vec4(old.asVec().x, old.asVec().y, old.asVec().z, 0);
        setVec4(v, VectorSize(t));
        break;
      }
      case PARAM_COLOR:
        setColor(old.asColor());
        break;
      case PARAM_STR:
        // An Enum already keeps its element name in the text, so that stays. A zero value becomes
        // an empty text: Int 5 gives "5", Int 0 gives "".
        if (old.type != PARAM_ENUM) value.text = old.isNonZero() ? old.asText() : Str();
        break;
      case PARAM_ENUM:
        enumType = e;
        // A String's text carries over as the element name; for other types it could be a leftover
        // from an earlier form and is dropped.
        if (old.type != PARAM_STR) value.text.clear();
        break;
      default:
        break;
    }
  }
  type = t;
  return *this;
}

Int Param::compare(const Param& a, const Param& b) {
  static const Char empty[1] = {0};
  // A Str may hold a null pointer, which is compared as an empty text.
  auto text = [](const Str& s) { return s.data ? s.data : empty; };
  if (Int c = Compare(text(a.name), text(b.name))) return c;
  if (a.type != b.type) return a.type < b.type ? -1 : 1;
  const Param::Value &x = a.value, &y = b.value;
  switch (a.type) {
    case PARAM_BOOL:
      return SignOf(Int(x.b()) - Int(y.b()));
    case PARAM_INT:
      return x.i() < y.i() ? -1 : x.i() > y.i() ? 1 : 0;
    case PARAM_REAL: {
      float p = x.r(), q = y.r();
      return p < q ? -1 : p > q ? 1 : 0;
    }
    case PARAM_STR:
      return Compare(text(x.text), text(y.text));
    case PARAM_ENUM:
      // Enumerations are ordered by name, not by address, which keeps the order the same between
      // runs. A parameter without one sorts before a parameter with one.
      if (a.enumType && b.enumType) {
        if (Int c = Compare(a.enumType->name, b.enumType->name)) return c;
        return Compare(text(x.text), text(y.text));
      }
      if (a.enumType || b.enumType) return a.enumType ? 1 : -1;
      return Compare(text(x.text), text(y.text));
    case PARAM_VEC2:
      return Compare(a.asVec2(), b.asVec2());
    case PARAM_VEC:
      return Compare(a.asVec(), b.asVec());
    case PARAM_VEC4:
      return Compare(a.asVec4(), b.asVec4());
    case PARAM_COLOR:
      for (Int n = 0; n < 4; n++)
        if (x.data[n] != y.data[n]) return x.data[n] < y.data[n] ? -1 : 1;
      return 0;
    default:
      return 0;
  }
}

Bool Param::save(File& f) const {
  RecordWriter w(f);
  w.var(PARAM_VERSION).u8(Byte(type));
  // The enumeration's name goes before the parameter's own name, and load reads them in that
  // order.
  if (type == PARAM_ENUM) w.string(enumType ? EnumCache.name(enumType) : nullptr);
  w.string(name);
  if (type == PARAM_STR || type == PARAM_ENUM) {
    w.string(value.text);
  } else if (Int n = ValueBytes(type); n > 0) {
    w.put(value.data, n);
  }
  return w.ok;
}

Bool Param::load(File& f) {
  UInt version = 0;
  if (!ReadVar(f, version)) return false;
  // The layout of a newer record is unknown, so the parameter is left as a nameless, zeroed Bool
  // instead of keeping its former content.
  if (version > PARAM_VERSION) {
    type = PARAM_BOOL;
    enumType = nullptr;
    name.clear();
    value.text.clear();
    std::memset(value.data, 0, 16);
    return false;
  }
  Byte t = 0;
  if (!f.get(&t, 1)) return false;
  type = t;
  enumType = nullptr;
  // A value may fill fewer than 16 bytes, a Bool just one, so the rest must not keep old data.
  std::memset(value.data, 0, 16);
  // The texts of each version.
  auto read = [&](Str& s) {
    return version == 2 ? ReadStr(f, s) : version == 1 ? ReadStrOldWide(f, s) : ReadStrOld(f, s);
  };
  if (type == PARAM_ENUM) {
    Str enumName;
    if (!read(enumName)) return false;
    enumType = RequireEnum(enumName);
  }
  if (!read(name)) return false;
  if (type == PARAM_STR || type == PARAM_ENUM) {
    // Version 0 holds the value text in a fixed-size field, although its names use the older
    // string form.
    if (version == 0) return ReadFixedStr(f, 256, value.text);
    return read(value.text);
  }
  // The oldest versions know only the first three types.
  if (version < 2 && type > PARAM_REAL) return false;
  Int n = ValueBytes(type);
  // The size is -1 for an unknown type, which fails here before anything is read.
  return n > 0 && f.get(value.data, n);
}

Bool Param::loadOld(File& f) {
  Byte t = 0;
  if (!f.get(&t, 1)) return false;
  type = t;
  enumType = nullptr;
  std::memset(value.data, 0, 16);
  value.text.clear();
  if (!ReadFixedStr(f, 40, name)) return false;
  if (type == PARAM_ENUM) {
    Str enumName;
    if (!ReadFixedStr(f, 256, enumName)) return false;
    enumType = RequireEnum(enumName);
  }
  if (type == PARAM_STR || type == PARAM_ENUM) return ReadFixedStr(f, 256, value.text);
  if (type <= PARAM_REAL) return f.get(value.data, ValueBytes(type));
  // Later non-text types have no value read here: they are accepted with zeroed data.
  return true;
}

}  // namespace OE
