/*
 * Reads, writes and compares one member of an untyped record, using a type code, a byte offset and
 * a byte size. The as... methods turn the member's bytes into text, a number or a color, the
 * from... methods go the other way, and compare orders two records. These first refuse a null
 * record, then let textFunc or setFunc take over if one is set, and, some DATA_HEX readings aside,
 * only then check with Fits that the size suits the type. That order matters: the helpers behind
 * it rely on the size and choose the width of an access from it.
 */
#include "engine/core/data_member.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "engine/app/keyboard.h"
#include "engine/core/chars.h"
#include "engine/core/date_time.h"
#include "engine/core/number_text.h"
#include "engine/graphics/image_cache.h"
#include "engine/math/color.h"
#include "engine/math/scalar.h"

namespace OE {

namespace {

const Byte* At(const void* record, UInt offset) { return static_cast<const Byte*>(record) + offset; }
Byte* At(void* record, UInt offset) { return static_cast<Byte*>(record) + offset; }

// Copies the bytes out, so the member may lie at any offset, even one that T's alignment forbids.
// Class types such as Str and ImagePtr are reached in place instead, because a byte copy would
// bypass their copy rules.
template <typename T>
T Load(const void* record, UInt offset) {
  T v;
  std::memcpy(static_cast<void*>(&v), At(record, offset), sizeof(T));
  return v;
}

// Writes sizeof(T) bytes, with T taken from the argument. The caller must cast to the member's
// exact width: a double stored into a 4-byte float would run over the next 4 bytes.
template <typename T>
void Store(void* record, UInt offset, const T& v) {
  std::memcpy(At(record, offset), static_cast<const void*>(&v), sizeof(T));
}

// Whether the size is one that the code knows (code 7 is always one byte, and the readings of
// code 11 take 32 bits whatever the size: their callers do not ask).
Bool Fits(UInt type, UInt size) {
  // DATA_CHAR and DATA_CHAR8 take any size because it is the array's length in bytes. Where two
  // sizes are allowed, as 4 and 8 for DATA_REAL, the callers test the size again to tell float
  // from double or bytes from Ints.
  switch (type) {
    case DATA_CHAR:
    case DATA_CHAR8:
    case DATA_BOOL:
    case DATA_IMAGE: return true;
    case DATA_CHAR_PTR:
    case DATA_CHAR8_PTR:
    case DATA_IMAGE_PTR: return size == sizeof(void*);
    case DATA_IMAGE_HANDLE: return size == sizeof(ImagePtr);
    case DATA_STR: return size == sizeof(Str);
    case DATA_NARROW_STR: return size == sizeof(NarrowStr);
    case DATA_INT:
    case DATA_UINT:
    case DATA_HEX: return size == 1 || size == 2 || size == 4 || size == 8;
    case DATA_REAL: return size == 4 || size == 8;
    case DATA_VEC2: return size == sizeof(Vec2) || size == sizeof(DoubleVec2);
    case DATA_VEC: return size == sizeof(Vec) || size == sizeof(DoubleVec);
    case DATA_VEC4: return size == sizeof(Vec4) || size == sizeof(DoubleVec4);
    case DATA_VECI2: return size == sizeof(VecI2);
    case DATA_VECI: return size == sizeof(VecI);
    case DATA_VECB4: return size == sizeof(ByteVec4) || size == sizeof(VecI4);
    case DATA_COLOR: return size == 4;
    case DATA_CHECK_UINT: return size == 4 || size == 8;  // 8: a pointer-sized value
    case DATA_DATE_TIME: return size == sizeof(DateTime);
    case DATA_SHORTCUT: return size == sizeof(KeyShortcut);
    case DATA_CHECK: return size == 1;
    default: return false;
  }
}

// A text held in a record's array of at most max characters, which need not be terminated.
template <typename S, typename C>
S Bounded(const C* p, Int max) {
  // Stops at a zero or at max, whichever comes first, so an 8-byte array of Char filled with ABCD
  // gives all 4 characters without reading a fifth.
  Int n = 0;
  while (n < max && p[n]) n++;
  S s;
  if (!n) return s;
  s.reserve(n + 1);
  std::memcpy(s.data, p, size_t(n) * sizeof(C));
  s.data[n] = 0;
  s.length = n;
  return s;
}

Str Number(Long v) { return FormatLong(v); }

Str Number(ULong v) {
  Char temp[NUMBER_TEXT_SIZE];
  return Str(FormatULong(v, temp));
}

Str Real(double v, Int precision) { return FormatReal(v, precision, 0); }

// Components separated by ", ".
template <typename T>
Str Join(const T* c, Int n, Int precision) {
  // Integer components pass through Long, so Bytes print as numbers: {255, 128} gives "255, 128".
  // Precision counts only for floating-point types.
  Str s;
  for (Int i = 0; i < n; i++) {
    if (i) s += u", ";
    if constexpr (std::is_floating_point_v<T>)
      s += Real(c[i], precision);
    else
      s += Number(Long(c[i]));
  }
  return s;
}

// The components of a vector member: n floats, or n doubles when the size is the double one.
Bool ReadReals(const void* record, UInt offset, UInt size, Int n, double* out) {
  // For n = 3 a size of 12 means floats; anything else is read as doubles, so Fits must have
  // passed first. The result tells the caller which it was, true for doubles.
  if (size == UInt(n) * 4) {
    for (Int i = 0; i < n; i++) out[i] = Load<float>(record, offset + UInt(i) * 4);
    return false;
  }
  for (Int i = 0; i < n; i++) out[i] = Load<double>(record, offset + UInt(i) * 8);
  return true;
}

void WriteReals(void* record, UInt offset, UInt size, Int n, const double* in) {
  if (size == UInt(n) * 4) {
    for (Int i = 0; i < n; i++) Store(record, offset + UInt(i) * 4, float(in[i]));
  } else {
    for (Int i = 0; i < n; i++) Store(record, offset + UInt(i) * 8, in[i]);
  }
}

// n numbers scanned one after another in double precision.
void ScanReals(const Char* t, Int n, double* out) {
  for (Int i = 0; i < n; i++) {
    CalcValue v;
    // The scan goes on where the last number ended. Once t is null, the remaining components come
    // from a fresh CalcValue.
    if (t) t = TextNumber(t, v);
    out[i] = v.asReal();
  }
}

// One number as a 64-bit integer. An Int is taken as TextToInt gives it (code 9 keeps a zero
// high word); a larger value, which the scanner gives as a real, is rounded half away from
// zero and clamped, so that 64-bit and unsigned 32-bit members read back their own text.
Long ScanInteger(const Char* t, Bool isSigned) {
  CalcValue v;
  TextNumber(t, v);
  if (v.type != CalcValue::REAL) {
    Int i = v.asInt();
    // The unsigned path goes through UInt, so -1 becomes 4294967295 and not a value with all 64
    // bits set.
    return isSigned ? Long(i) : Long(UInt(i));
  }
  double r = v.r;
  // NaN, the one value unequal to itself, gives 0; the casts below are undefined for it.
  if (r != r) return 0;
  r = r < 0 ? std::ceil(r - 0.5) : std::floor(r + 0.5);
  if (isSigned) {
    // As a double this literal is 2^63, one past the largest Long. Testing with >= keeps that
    // value out of the cast, which would be undefined.
    if (r >= 9223372036854775807.0) return std::numeric_limits<Long>::max();
    if (r <= -9223372036854775808.0) return std::numeric_limits<Long>::min();
    return Long(r);
  }
  if (r <= 0) return 0;
  if (r >= 18446744073709551615.0) return Long(std::numeric_limits<ULong>::max());
  // The ULong bits travel in a Long, and StoreInteger keeps the ones that the member has room for:
  // 4000000000 reaches a 4-byte member whole.
  return Long(ULong(r));
}

// Looks at the first character alone: "0.5" is false, while "no" and an empty text that is not
// null are true.
Bool FirstNotZero(const Char* t) { return t && t[0] != u'0'; }

Int Unsigned(ULong a, ULong b) { return a > b ? 1 : a < b ? -1 : 0; }

// An integer of 1, 2, 4 or 8 bytes, sign- or zero-extended.
Long LoadInteger(const void* record, UInt offset, UInt size, Bool isSigned) {
  switch (size) {
    case 1: return isSigned ? Long(Load<std::int8_t>(record, offset)) : Long(Load<Byte>(record, offset));
    case 2: return isSigned ? Long(Load<Short>(record, offset)) : Long(Load<UShort>(record, offset));
    case 4: return isSigned ? Long(Load<Int>(record, offset)) : Long(Load<UInt>(record, offset));
    // 8 bytes fill the Long, so the sign makes no difference to the bits.
    default: return Load<Long>(record, offset);
  }
}

// Keeps the low bytes and does not clamp: 300 stored in 1 byte becomes 44.
void StoreInteger(void* record, UInt offset, UInt size, Long v) {
  switch (size) {
    case 1: Store(record, offset, Byte(v)); break;
    case 2: Store(record, offset, UShort(v)); break;
    case 4: Store(record, offset, UInt(v)); break;
    default: Store(record, offset, v); break;
  }
}

Int ColorChannel(float c) {
  // Clamped after rounding, so 1.2 (306) gives 255 and -0.1 gives 0.
  Int v = Round(c * 255);
  return v < 0 ? 0 : v > 255 ? 255 : v;
}

Image* ImageAt(const void* record, UInt type, UInt offset) {
  if (type == DATA_IMAGE_PTR) return Load<Image*>(record, offset);
  // Reads the pointer inside the handle in place; the caller gets no reference of its own.
  return reinterpret_cast<const ImagePtr*>(At(record, offset))->image;
}

}  // namespace

// Clears both functions, so textFunc and setFunc have to be assigned after set.
void DataMember::set(UInt t, UInt o, UInt s) {
  type = t;
  offset = o;
  size = s;
  textFunc = nullptr;
  setFunc = nullptr;
}

// Depends on the numeric order of the type codes: codes below DATA_BOOL give true, DATA_BOOL to
// DATA_VEC4 false, and later ones true except DATA_SHORTCUT. A new code placed in between takes
// the answer of its range.
Bool DataMember::columnDefault(UInt t) {
  if (t < DATA_BOOL) return true;
  if (t <= DATA_VEC4) return false;
  return t != DATA_SHORTCUT;
}

// Gives 1 for a set DATA_CHECK, 2 for a nonzero DATA_CHECK_UINT and 0 otherwise, so the result
// also tells the two kinds apart.
Int DataMember::checkState(const void* record) const {
  if (!record || !Fits(type, size)) return 0;
  if (type == DATA_CHECK) return Load<Byte>(record, offset) ? 1 : 0;
  if (type == DATA_CHECK_UINT) return (size == 8 ? Load<ULong>(record, offset) != 0 : Load<UInt>(record, offset) != 0) ? 2 : 0;
  return 0;
}

// For DATA_IMAGE the image is part of the record, so the result points into the record and lasts
// no longer than it. The other two types give the pointer they hold, which may be null.
Image* DataMember::asImage(const void* record) const {
  if (!record || !Fits(type, size)) return nullptr;
  if (type == DATA_IMAGE) return reinterpret_cast<Image*>(const_cast<Byte*>(At(record, offset)));
  if (type == DATA_IMAGE_PTR || type == DATA_IMAGE_HANDLE) return ImageAt(record, type, offset);
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Reading

Str DataMember::asText(const void* record, Int precision) const {
  if (!record) return Str();
  if (textFunc) return textFunc(record);
  if (type == DATA_HEX) {
    Char temp[NUMBER_TEXT_SIZE];
    return Str(FormatHex(Load<UInt>(record, offset), temp, 8, 0, true));
  }
  if (!Fits(type, size)) return Str();
  const Byte* p = At(record, offset);
  switch (type) {
    case DATA_CHAR: return Bounded<Str>(reinterpret_cast<const Char*>(p), Int(size / 2));
    case DATA_CHAR_PTR: return Str(Load<const Char*>(record, offset));
    case DATA_CHAR8: return Str(Bounded<NarrowStr>(reinterpret_cast<const Char8*>(p), Int(size)));
    case DATA_CHAR8_PTR: return Str(Load<const Char8*>(record, offset));
    case DATA_STR: return *reinterpret_cast<const Str*>(p);
    case DATA_NARROW_STR: return Str(*reinterpret_cast<const NarrowStr*>(p));
    case DATA_BOOL: return Number(Long(*p));
    case DATA_INT: return Number(LoadInteger(record, offset, size, true));
    case DATA_UINT:
      // Passing this through Long would print values from 2^63 up as negative.
      return size == 8 ? Number(Load<ULong>(record, offset))
                       : Number(LoadInteger(record, offset, size, false));
    case DATA_REAL:
      // A precision below -9 asks for the default, 3 for floats and 9 for doubles. Vector members
      // use these defaults whatever the caller passes.
      if (size == 4) return Real(Load<float>(record, offset), precision < -9 ? 3 : precision);
      return Real(Load<double>(record, offset), precision < -9 ? 9 : precision);
    case DATA_VEC2:
    case DATA_VEC:
    case DATA_VEC4: {
      // Gives 2, 3 or 4 components, which needs DATA_VEC2, DATA_VEC and DATA_VEC4 to be
      // consecutive codes. The same sum appears in the other methods.
      Int n = Int(type - DATA_VEC2) + 2;
      double c[4];
      Bool doubles = ReadReals(record, offset, size, n, c);
      return Join(c, n, doubles ? 9 : 3);
    }
    case DATA_VECI2: {
      VecI2 v = Load<VecI2>(record, offset);
      Int c[2] = {v.x, v.y};
      return Join(c, 2, 0);
    }
    case DATA_VECI: {
      VecI v = Load<VecI>(record, offset);
      Int c[3] = {v.x, v.y, v.z};
      return Join(c, 3, 0);
    }
    case DATA_VECB4: {
      if (size == 4) {
        Byte c[4];
        std::memcpy(c, p, 4);
        return Join(c, 4, 0);
      }
      VecI4 v = Load<VecI4>(record, offset);
      Int c[4] = {v.x, v.y, v.z, v.w};
      return Join(c, 4, 0);
    }
    case DATA_COLOR: {
      // The text lists the bytes from last to first, so memory 4, 3, 2, 1 reads "1, 2, 3, 4".
      // fromText reverses them again before it stores.
      Byte c[4] = {p[3], p[2], p[1], p[0]};
      return Join(c, 4, 0);
    }
    case DATA_IMAGE_PTR:
    case DATA_IMAGE_HANDLE: {
      Image* image = ImageAt(record, type, offset);
      return Str(image ? Images.name(image) : nullptr);
    }
    case DATA_DATE_TIME: return Load<DateTime>(record, offset).toText(true);
    case DATA_SHORTCUT: return reinterpret_cast<const KeyShortcut*>(p)->asText();
    default: return Str();
  }
}

Bool DataMember::asBool(const void* record) const {
  if (!record) return false;
  if (textFunc) return TextToBool(textFunc(record).data);
  if (type == DATA_HEX) return Load<UInt>(record, offset) != 0;
  if (!Fits(type, size)) return false;
  const Byte* p = At(record, offset);
  switch (type) {
    case DATA_CHAR: return size < 2 || Load<Char>(record, offset) != u'0';
    case DATA_CHAR_PTR: return FirstNotZero(Load<const Char*>(record, offset));
    case DATA_CHAR8: return size < 1 || *p != '0';
    case DATA_CHAR8_PTR: {
      const Char8* t = Load<const Char8*>(record, offset);
      return t && t[0] != '0';
    }
    case DATA_STR: return FirstNotZero(reinterpret_cast<const Str*>(p)->data);
    case DATA_NARROW_STR: {
      const Char8* t = reinterpret_cast<const NarrowStr*>(p)->data;
      return t && t[0] != '0';
    }
    case DATA_BOOL: return *p != 0;
    case DATA_INT:
    case DATA_UINT: return LoadInteger(record, offset, size, false) != 0;
    case DATA_REAL: return size == 4 ? Load<float>(record, offset) != 0 : Load<double>(record, offset) != 0;
    case DATA_VEC2:
    case DATA_VEC:
    case DATA_VEC4: {
      Int n = Int(type - DATA_VEC2) + 2;
      if (size == UInt(n) * 4) {
        // A bit other than the sign: -0 is false, NaN true.
        for (Int i = 0; i < n; i++)
          if (Load<UInt>(record, offset + UInt(i) * 4) & 0x7FFFFFFFu) return true;
        return false;
      }
      if (type == DATA_VEC2) return Load<DoubleVec2>(record, offset).any();
      if (type == DATA_VEC) return Load<DoubleVec>(record, offset).any();
      return Load<DoubleVec4>(record, offset).any();
    }
    case DATA_VECI2: return Load<VecI2>(record, offset).any();
    case DATA_VECI: return Load<VecI>(record, offset).any();
    case DATA_VECB4:
      if (size == 4) return Load<UInt>(record, offset) != 0;
      return Load<VecI4>(record, offset).any();
    case DATA_COLOR: return Load<UInt>(record, offset) != 0;
    case DATA_SHORTCUT: return reinterpret_cast<const KeyShortcut*>(p)->key != 0;
    default: return false;
  }
}

Int DataMember::asInt(const void* record) const {
  if (!record) return 0;
  if (textFunc) return TextToInt(textFunc(record).data);
  if (type == DATA_HEX) return Load<Int>(record, offset);
  if (!Fits(type, size)) return 0;
  const Byte* p = At(record, offset);
  switch (type) {
    case DATA_CHAR: return TextToInt(Bounded<Str>(reinterpret_cast<const Char*>(p), Int(size / 2)).data);
    case DATA_CHAR_PTR: return TextToInt(Load<const Char*>(record, offset));
    case DATA_CHAR8:
      return TextToInt(Bounded<NarrowStr>(reinterpret_cast<const Char8*>(p), Int(size)).data);
    case DATA_CHAR8_PTR: return TextToInt(Load<const Char8*>(record, offset));
    case DATA_STR: return TextToInt(reinterpret_cast<const Str*>(p)->data);
    case DATA_NARROW_STR: return TextToInt(reinterpret_cast<const NarrowStr*>(p)->data);
    case DATA_BOOL: return *p;
    case DATA_INT: return Int(LoadInteger(record, offset, size, true));
    // Keeps the low 32 bits, so an unsigned 4294967295 comes back as -1.
    case DATA_UINT: return Int(LoadInteger(record, offset, size, false));
    case DATA_REAL:
      return size == 4 ? TruncToInt(Load<float>(record, offset)) : TruncToInt(Load<double>(record, offset));
    case DATA_VEC2:
    case DATA_VEC:
    case DATA_VEC4: {
      double c[4];
      Int n = Int(type - DATA_VEC2) + 2;
      ReadReals(record, offset, size, n, c);
      // A vector counts as its first component with the fraction cut off: (2.9, 5) gives 2.
      return TruncToInt(c[0]);
    }
    case DATA_VECI2:
    case DATA_VECI: return Load<Int>(record, offset);
    case DATA_VECB4: return size == 4 ? Int(*p) : Load<Int>(record, offset);
    case DATA_COLOR: return *p;
    case DATA_SHORTCUT: return reinterpret_cast<const KeyShortcut*>(p)->key != 0 ? 1 : 0;
    default: return 0;
  }
}

Vec4 DataMember::asColor(const void* record) const {
  Vec4 zero(0, 0, 0, 0);
  if (!record) return zero;
  if (textFunc) return TextToVec4(textFunc(record).data);
  if (!Fits(type, size)) return zero;
  const Byte* p = At(record, offset);
  const float inv255 = 1.0f / 255;
  switch (type) {
    case DATA_BOOL: return Vec4(*p, *p, *p, *p);
    case DATA_VEC:
    case DATA_VEC4: {
      // DATA_VEC fills three entries and keeps the alpha of 1 set here.
      double c[4] = {0, 0, 0, 1};
      ReadReals(record, offset, size, type == DATA_VEC ? 3 : 4, c);
      return Vec4(float(c[0]), float(c[1]), float(c[2]), float(c[3]));
    }
    case DATA_VECI: {
      VecI v = Load<VecI>(record, offset);
      // Integer channels run from 0 to 255 but are not clamped on reading: 510 gives about 2.
      return Vec4(float(v.x) * inv255, float(v.y) * inv255, float(v.z) * inv255, 1);
    }
    case DATA_VECB4: {
      if (size == 4) return Vec4(p[0] * inv255, p[1] * inv255, p[2] * inv255, p[3] * inv255);
      VecI4 v = Load<VecI4>(record, offset);
      return Vec4(float(v.x) * inv255, float(v.y) * inv255, float(v.z) * inv255, float(v.w) * inv255);
    }
    case DATA_COLOR: return Load<Color>(record, offset).asVec4();
    default: return zero;
  }
}

// ---------------------------------------------------------------------------------------------
// Storing

void DataMember::fromText(void* record, const Char* text) const {
  if (!record) return;
  if (setFunc) {
    // The function gets the text as it came, null included, and no type or size check is made.
    setFunc(record, text);
    return;
  }
  if (!Fits(type, size)) return;
  Byte* p = At(record, offset);
  switch (type) {
    // The size passed includes the terminator, so an 8-byte array keeps at most 3 characters,
    // though Bounded would read 4.
    case DATA_CHAR: Set(reinterpret_cast<Char*>(p), text, Int(size / 2)); break;
    case DATA_CHAR8: Set(reinterpret_cast<Char8*>(p), text, Int(size)); break;
    case DATA_STR: *reinterpret_cast<Str*>(p) = text; break;
    case DATA_NARROW_STR: *reinterpret_cast<NarrowStr*>(p) = text; break;
    case DATA_BOOL: *p = TextToBool(text); break;
    case DATA_INT:
    case DATA_UINT: StoreInteger(record, offset, size, ScanInteger(text, type == DATA_INT)); break;
    case DATA_REAL:
      if (size == 4) {
        Store(record, offset, TextToReal(text));
      } else {
        // Doubles are scanned in double precision, so that their own text gives them back.
        double c;
        ScanReals(text, 1, &c);
        Store(record, offset, c);
      }
      break;
    case DATA_VEC2:
    case DATA_VEC:
    case DATA_VEC4: {
      Int n = Int(type - DATA_VEC2) + 2;
      double c[4];
      ScanReals(text, n, c);
      WriteReals(record, offset, size, n, c);
      break;
    }
    case DATA_VECI2: Store(record, offset, TextToVecI2(text)); break;
    case DATA_VECI: Store(record, offset, TextToVecI(text)); break;
    case DATA_VECB4:
      if (size == 4)
        Store(record, offset, TextToByteVec4(text));
      else
        Store(record, offset, TextToVecI4(text));
      break;
    case DATA_COLOR: Store(record, offset, TextToByteVec4(text).reverse()); break;
    case DATA_IMAGE_PTR: Store(record, offset, GetImageByName(Str(text))); break;
    // The handle loads through its own get. Writing an image pointer over it with Store would
    // bypass whatever the handle does about the image it held.
    case DATA_IMAGE_HANDLE: reinterpret_cast<ImagePtr*>(p)->get(Str(text)); break;
    // Types without a case, such as DATA_CHAR_PTR, DATA_HEX and DATA_DATE_TIME, can be read but
    // stay unchanged here unless setFunc is set.
    default: break;
  }
}

namespace {

// The stores of fromBool and fromInt: value, and for a Bool the flag.
void StoreValue(const DataMember& m, void* record, Int value, Bool isBool) {
  Char temp[NUMBER_TEXT_SIZE];
  // Made before the type is looked at, because both setFunc and the text types need it. It lives
  // in temp, so setFunc must copy what it wants to keep.
  const Char* text = FormatInt(value, temp);
  if (m.setFunc) {
    m.setFunc(record, text);
    return;
  }
  if (!Fits(m.type, m.size)) return;
  Byte* p = At(record, m.offset);
  switch (m.type) {
    case DATA_CHAR:
    case DATA_CHAR8:
    case DATA_STR:
    case DATA_NARROW_STR: m.fromText(record, text); break;
    case DATA_BOOL: *p = value != 0; break;
    case DATA_INT:
    // Widened with its sign, so -1 sets every bit of an 8-byte member, unsigned ones included.
    case DATA_UINT: StoreInteger(record, m.offset, m.size, Long(value)); break;
    case DATA_REAL:
      if (m.size == 4)
        Store(record, m.offset, float(value));
      else
        Store(record, m.offset, double(value));
      break;
    case DATA_VEC2:
    case DATA_VEC:
    case DATA_VEC4: {
      Int n = Int(m.type - DATA_VEC2) + 2;
      double c[4] = {double(value), double(value), double(value), double(value)};
      WriteReals(record, m.offset, m.size, n, c);
      break;
    }
    case DATA_VECI2: Store(record, m.offset, VecI2(value, value)); break;
    case DATA_VECI: Store(record, m.offset, VecI(value, value, value)); break;
    case DATA_VECB4:
      // memset takes the low byte, so 300 puts 44 in each of the four.
      if (m.size == 4)
        std::memset(p, Byte(value), 4);
      else
        Store(record, m.offset, VecI4(value, value, value, value));
      break;
    // A Bool of true fills the color with 255, full in all channels, while fromInt with 1 writes
    // bytes of 1.
    case DATA_COLOR: std::memset(p, isBool ? (value ? 255 : 0) : Byte(value), 4); break;
    default: break;
  }
}

}  // namespace

void DataMember::fromBool(void* record, Bool value) const {
  // StoreValue does not test the record itself, so the null check has to be made here.
  if (record) StoreValue(*this, record, value ? 1 : 0, true);
}

void DataMember::fromInt(void* record, Int value) const {
  if (record) StoreValue(*this, record, value, false);
}

void DataMember::fromColor(void* record, const Vec4& color) const {
  if (!record) return;
  if (setFunc) {
    const float c[4] = {color.x, color.y, color.z, color.w};
    // The joined text lives only until this call returns, so setFunc must not keep the pointer.
    setFunc(record, Join(c, 4, 3).data);
    return;
  }
  if (!Fits(type, size)) return;
  Byte* p = At(record, offset);
  double c[4] = {color.x, color.y, color.z, color.w};
  switch (type) {
    // Alpha is dropped, and floating-point channels are stored unclamped: 1.2 stays 1.2, where
    // integer members get 255.
    case DATA_VEC: WriteReals(record, offset, size, 3, c); break;
    case DATA_VEC4: WriteReals(record, offset, size, 4, c); break;
    case DATA_VECI:
      Store(record, offset, VecI(ColorChannel(color.x), ColorChannel(color.y), ColorChannel(color.z)));
      break;
    case DATA_VECB4:
      if (size == 4) {
        p[0] = Byte(ColorChannel(color.x));
        p[1] = Byte(ColorChannel(color.y));
        p[2] = Byte(ColorChannel(color.z));
        p[3] = Byte(ColorChannel(color.w));
      } else {
        Store(record, offset, VecI4(ColorChannel(color.x), ColorChannel(color.y),
                                    ColorChannel(color.z), ColorChannel(color.w)));
      }
      break;
    case DATA_COLOR: Store(record, offset, Color(color)); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------
// Comparing

Int DataMember::compare(const void* a, const void* b) const {
  // A null on either side counts as equal, which gives such records no place of their own in a
  // sort.
  if (!a || !b) return 0;
  if (textFunc) return Compare(textFunc(a).data, textFunc(b).data);
  if (!Fits(type, size)) return 0;
  const Byte* pa = At(a, offset);
  const Byte* pb = At(b, offset);
  switch (type) {
    case DATA_CHAR:
      return Compare(Bounded<Str>(reinterpret_cast<const Char*>(pa), Int(size / 2)).data,
                     Bounded<Str>(reinterpret_cast<const Char*>(pb), Int(size / 2)).data);
    // Compares the texts pointed to, not the addresses.
    case DATA_CHAR_PTR: return Compare(Load<const Char*>(a, offset), Load<const Char*>(b, offset));
    case DATA_STR:
      return Compare(reinterpret_cast<const Str*>(pa)->data, reinterpret_cast<const Str*>(pb)->data);
    case DATA_CHAR8:
      return Compare(Bounded<NarrowStr>(reinterpret_cast<const Char8*>(pa), Int(size)).data,
                     Bounded<NarrowStr>(reinterpret_cast<const Char8*>(pb), Int(size)).data);
    case DATA_CHAR8_PTR: return Compare(Load<const Char8*>(a, offset), Load<const Char8*>(b, offset));
    case DATA_NARROW_STR:
      return Compare(reinterpret_cast<const NarrowStr*>(pa)->data,
                     reinterpret_cast<const NarrowStr*>(pb)->data);
    case DATA_BOOL: return Unsigned(*pa, *pb);
    case DATA_INT: {
      Long x = LoadInteger(a, offset, size, true), y = LoadInteger(b, offset, size, true);
      // Compared and not subtracted, since the difference of two Longs can overflow.
      return x > y ? 1 : x < y ? -1 : 0;
    }
    case DATA_UINT:
    case DATA_HEX:
      // As ULong, 8-byte values from 2^63 up sort above the smaller ones; as Long they would be
      // negative.
      return Unsigned(ULong(LoadInteger(a, offset, size, false)), ULong(LoadInteger(b, offset, size, false)));
    case DATA_REAL:
      if (size == 4) return Sign(Load<float>(a, offset) - Load<float>(b, offset));
      return Sign(Load<double>(a, offset) - Load<double>(b, offset));
    case DATA_VEC2:
    case DATA_VEC:
    case DATA_VEC4: {
      Int n = Int(type - DATA_VEC2) + 2;
      double ca[4], cb[4];
      ReadReals(a, offset, size, n, ca);
      ReadReals(b, offset, size, n, cb);
      // The first component that differs decides: (1, 9) comes before (2, 0).
      for (Int i = 0; i < n; i++) {  // a NaN never differs
        if (ca[i] < cb[i]) return -1;
        if (ca[i] > cb[i]) return 1;
      }
      return 0;
    }
    case DATA_VECI2:
    case DATA_VECI:
    case DATA_VECB4: {
      Int n = type == DATA_VECI2 ? 2 : type == DATA_VECI ? 3 : 4;
      for (Int i = 0; i < n; i++) {
        Long x, y;
        // The compact form holds unsigned bytes, so 200 sorts above 100; the other forms hold Ints
        // 4 bytes apart.
        if (type == DATA_VECB4 && size == 4) {
          x = pa[i];
          y = pb[i];
        } else {
          x = Load<Int>(a, offset + UInt(i) * 4);
          y = Load<Int>(b, offset + UInt(i) * 4);
        }
        if (x != y) return x < y ? -1 : 1;
      }
      return 0;
    }
    case DATA_DATE_TIME: return Compare(Load<DateTime>(a, offset), Load<DateTime>(b, offset));
    // The rest have no order: records compare as equal by DATA_COLOR, DATA_IMAGE_PTR or
    // DATA_CHECK, for example.
    default: return 0;
  }
}

}  // namespace OE
