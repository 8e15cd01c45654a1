/*
 * Keeps the named shader constants and texture slots in two maps, and turns engine values into the
 * four-float register layout that techniques upload. A setter writes into a record's storage and
 * raises its change byte; ShaderTech::begin() sends every constant of a technique, and commit()
 * sends the flagged ones. Whole structures go through setData(), which reads the copy list, so
 * buildCopyList() must run after the translation list changes. Array elements are views that share
 * the array's storage and change byte, so the array must be laid out before an element is looked
 * up, and its storage must outlive the views.
 */
#include "engine/graphics/shader_param.h"

#include <cstring>

#include "engine/app/fatal.h"
#include "engine/core/chars.h"
#include "engine/core/memory.h"
#include "engine/core/number_text.h"
#include "engine/core/registry_order.h"
#include "engine/core/sort.h"
#include "engine/math/color.h"
#include "engine/math/matrix.h"
#include "engine/math/vec.h"

namespace OE {

namespace {

Bool CreateShaderParam(void* value, const void* key, void*) {
  static_cast<ShaderParam*>(value)->name = *static_cast<const NarrowStr*>(key);
  return true;
}

Bool CreateShaderImage(void* value, const void* key, void*) {
  static_cast<ShaderImage*>(value)->name = *static_cast<const NarrowStr*>(key);
  return true;
}

// Compares instead of subtracting, because the difference of two unsigned offsets could come out
// with the wrong sign as an Int.
Int CompareBySource(const void* a, const void* b) {
  UInt x = static_cast<const ShaderTranslation*>(a)->src, y = static_cast<const ShaderTranslation*>(b)->src;
  return x < y ? -1 : x > y ? 1 : 0;
}

// Holds the constant map's lock for a scope.
struct ParamMapLock {
  ParamMapLock() { ShaderParamMap.lock(); }
  ~ParamMapLock() { ShaderParamMap.unlock(); }
};

}  // namespace

Int CompareShaderName(const void* a, const void* b) {
  return Compare(static_cast<const NarrowStr*>(a)->data, static_cast<const NarrowStr*>(b)->data, true);
}

OE_REGISTRY(1) Map<NarrowStr, ShaderParam> ShaderParamMap(64, CreateShaderParam, CompareShaderName);
OE_REGISTRY(1) Map<NarrowStr, ShaderImage> ShaderImageMap(64, CreateShaderImage, CompareShaderName);

void ShaderParam::del() {
  // External records and element views point at storage that belongs elsewhere, so only a record
  // with both marks clear frees it. The marks are reset afterwards, which means this test has to
  // come first.
  if (!external && !element) {
    Free(data);
    Free(changed);
  }
  data = nullptr;
  changed = nullptr;
  gpuSize = size = elements = 0;
  external = element = 0;
  translation.del();
  copyList.del();
  name.del();
}

// ---- setters

void ShaderParam::set(Int i) { set(float(i)); }

// The scalar and vector setters raise the flag even if the value did not fit, while the matrix
// setters return before raising it.
void ShaderParam::set(float f) {
  if (fits(4)) reinterpret_cast<float*>(data)[0] = f;
  raise();
}

void ShaderParam::set(const Vec2& v) {
  if (fits(8)) CopyMem(data, &v, 8);
  raise();
}

void ShaderParam::set(const VecI2& v) { set(Vec2(float(v.x), float(v.y))); }

void ShaderParam::set(const Vec& v) {
  if (fits(12)) CopyMem(data, &v, 12);
  raise();
}

void ShaderParam::set(const Vec4& v) {
  if (fits(16)) CopyMem(data, &v, 16);
  raise();
}

// Maps channels 0..255 to 0..1, so 255 becomes 1.0 and 51 becomes 0.2.
void ShaderParam::set(const Color& c) {
  set(Vec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f));
}

// Stores the matrix transposed: register r takes component r of the x, y and z axes. The fourth
// float of each register keeps its old value.
void ShaderParam::set(const Matrix3& m) {
  if (!fits(48)) return;
  float* f = reinterpret_cast<float*>(data);
  for (Int r = 0; r < 3; r++) {
    f[r * 4 + 0] = (&m.x.x)[r];
    f[r * 4 + 1] = (&m.y.x)[r];
    f[r * 4 + 2] = (&m.z.x)[r];
  }
  raise();
}

// Each register holds one output coordinate, with the translation in its fourth float. A position
// of (5, 6, 7) lands in f[3], f[7] and f[11].
void ShaderParam::set(const Matrix& m) {
  if (!fits(48)) return;
  float* f = reinterpret_cast<float*>(data);
  for (Int r = 0; r < 3; r++) {
    f[r * 4 + 0] = (&m.x.x)[r];
    f[r * 4 + 1] = (&m.y.x)[r];
    f[r * 4 + 2] = (&m.z.x)[r];
    f[r * 4 + 3] = (&m.pos.x)[r];
  }
  raise();
}

void ShaderParam::set(const Matrix& a, const Matrix& b) {
  if (!fits(48)) return;
  GpuMatrix g;
  g.setMul(a, b);
  CopyMem(data, &g, 48);
  raise();
}

// Vector c of the matrix becomes column c of the registers, so m.y.z (c = 1, r = 2) goes to f[9].
void ShaderParam::set(const Matrix4& m) {
  if (!fits(64)) return;
  float* f = reinterpret_cast<float*>(data);
  const Vec4* rows[4] = {&m.x, &m.y, &m.z, &m.w};
  for (Int r = 0; r < 4; r++)
    for (Int c = 0; c < 4; c++) f[r * 4 + c] = (&rows[c]->x)[r];
  raise();
}

void ShaderParam::set(const GpuMatrix& m, Int i) {
  // The end of the element is computed in ULong so that a large index cannot wrap past the check.
  // With 96 bytes of storage, indices 0 and 1 pass, while index 2 would need 144.
  if (i < 0 || !data || ULong(48) * UInt(i) + 48 > size) return;
  CopyMem(data + 48 * i, &m, 48);
  raise();
}

// Elements lie one register (16 bytes) apart, but only 12 bytes are written, so the fourth float
// is kept.
void ShaderParam::set(const Vec& v, Int i) {
  if (i < 0 || !data || ULong(16) * UInt(i) + 16 > size) return;
  CopyMem(data + 16 * i, &v, 12);
  raise();
}

void ShaderParam::set(const Vec* v, Int n) {
  raise();
  if (!data || !v) return;
  // Only whole registers count: 40 bytes of storage take two vectors, however large n is. A
  // negative n copies nothing.
  Int fit = Int(size / 16);
  if (n < fit) fit = n;
  for (Int k = 0; k < fit; k++) CopyMem(data + 16 * k, v + k, 12);
}

void ShaderParam::set(const GpuMatrix* m, Int n) {
  raise();
  if (!data || !m || n <= 0) return;
  ULong bytes = ULong(48) * UInt(n);
  if (bytes > size) bytes = size;
  bytes = (bytes + 3) & ~ULong(3);
  if (bytes > size) bytes = size;  // never past the storage, even for an odd size
  CopyMem(data, m, Int(bytes));
}

// Compares bits, not values, so 0.0 and -0.0 count as different. The word is stored without
// conversion: an integer keeps its integer bits here, whereas set(Int) turns it into a float.
void ShaderParam::setConditionalWord(const void* value) {
  if (!fits(4)) return;
  if (std::memcmp(data, value, 4) != 0) {
    CopyMem(data, value, 4);
    raise();
  }
}

void ShaderParam::setConditional(const Vec& v) {
  if (!fits(12)) return;
  const float* f = reinterpret_cast<const float*>(data);
  if (f[0] != v.x || f[1] != v.y || f[2] != v.z) {
    CopyMem(data, &v, 12);
    raise();
  }
}

// The source must cover every entry of the copy list, with sizes rounded up to whole words, since
// no length is checked against it.
void ShaderParam::setData(const void* src, Int) {
  raise();
  if (!data || !src) return;
  const Byte* s = static_cast<const Byte*>(src);
  for (Int i = copyList.count - 1; i >= 0; i--) {
    const ShaderTranslation& t = copyList[i];
    // Skipping entries that start beyond the storage also keeps the unsigned size - t.dest below
    // from wrapping.
    if (t.dest >= size) continue;
    UInt bytes = (t.size + 3) & ~3u;
    if (bytes > size - t.dest) bytes = size - t.dest;
    CopyMem(data + t.dest, s + t.src, Int(bytes));
  }
}

// ---- layout

void ShaderParam::buildCopyList() {
  copyList.setCount(translation.count);
  for (Int i = 0; i < translation.count; i++) copyList[i] = translation[i];
  if (copyList.count > 1) Sort(copyList.data, copyList.count, Int(sizeof(ShaderTranslation)), CompareBySource);
  // Neighbours merge only if they touch in both source and destination. Going backwards lets a run
  // collapse in one pass: (src 0, dest 0, size 4), (4, 4, 4), (8, 16, 4) becomes (0, 0, 8), (8,
  // 16, 4).
  for (Int i = copyList.count - 1; i >= 1; i--) {
    ShaderTranslation& p = copyList[i - 1];
    const ShaderTranslation& c = copyList[i];
    if (p.src + p.size == c.src && p.dest + p.size == c.dest) {
      p.size += c.size;
      copyList.remove(i, true);
    }
  }
}

void ShaderParam::initAsElement(const ShaderParam& a, Int i) {
  // A record that is already a view keeps its first binding, so a repeated call changes nothing.
  if (element) return;
  element = 1;
  external = a.external;
  gpuSize = a.elements ? a.gpuSize / a.elements : 0;
  data = a.data;
  changed = a.changed;
  elements = 0;
  if (!a.elements || a.translation.count % Int(a.elements)) Exit("Shader Mod");
  // The array's translation list is grouped by element. With 8 entries and 4 elements, per is 2
  // and element 3 takes entries 6 and 7.
  Int per = a.translation.count / Int(a.elements);
  translation.setCount(per);
  for (Int k = 0; k < per; k++) translation[k] = a.translation[per * i + k];
  if (per) {
    // Offsets become relative to the element's first entry, which must therefore have the lowest
    // source and destination of its group, or the unsigned subtraction would wrap.
    UInt d0 = translation[0].dest, s0 = translation[0].src;
    data += d0;
    for (Int k = 0; k < per; k++) {
      translation[k].dest -= d0;
      translation[k].src -= s0;
    }
  }
  buildCopyList();
  // The size is the furthest end of an entry, not a whole number of registers: a single 12-byte
  // entry gives 12, and the setters are held to that.
  size = 0;
  for (Int k = 0; k < copyList.count; k++) {
    UInt end = copyList[k].dest + copyList[k].size;
    if (end > size) size = end;
  }
}

// ---- lookup

ShaderParam* FindShaderParam(const Char8* name) {
  if (!name) return nullptr;
  NarrowStr key(name);
  // Finds plain constants as well as element views made by an earlier call.
  if (ShaderParam* p = ShaderParamMap.find(key)) return p;
  const Char8* open = name;
  while (*open && *open != '[') open++;
  // Without a bracket the name is simply unknown; nothing is created for it.
  if (!*open) return nullptr;
  Int i = TextToInt(open + 1);
  Char8 base[260];
  Int n = Int(open - name);
  if (n >= Int(sizeof(base))) return nullptr;  // outside the contract: never overflow the buffer
  CopyMem(base, name, n);
  base[n] = 0;
  ShaderParam* array = ShaderParamMap.find(NarrowStr(base));
  // The cast turns a negative index into a huge one, so one comparison rejects both ends. A plain
  // constant with elements 0 has no views.
  if (!array || UInt(i) >= array->elements) return nullptr;
  // The record is created and turned into a view under one lock. If it has become a view since the
  // lookup above, initAsElement() leaves it as it is.
  ParamMapLock hold;
  ShaderParam* e = ShaderParamMap.get(key);
  if (e) e->initAsElement(*array, i);
  return e;
}

ShaderParam* GetShaderParam(const Char8* name) {
  if (ShaderParam* p = FindShaderParam(name)) return p;
  // Relies on Exit not returning, as there is no value to hand back after it.
  Exit(Str("Shader Param \"") + name + "\" not found.");
}

ShaderImage* GetShaderImage(const Char8* name) { return ShaderImageMap(NarrowStr(name)); }

}  // namespace OE
