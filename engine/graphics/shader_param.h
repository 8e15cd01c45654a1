#pragma once

#include "engine/core/array.h"
#include "engine/core/map.h"
#include "engine/core/str.h"
#include "engine/core/types.h"

namespace OE {

struct Vec2;
struct Vec;
struct Vec4;
struct VecI2;
struct Color;
struct Matrix3;
struct Matrix;
struct Matrix4;
struct GpuMatrix;
struct Image;
struct ShaderSampler;

// Where one member of an engine structure goes in a constant's register layout
// (12 bytes in memory and in shader files).
struct ShaderTranslation {
  UInt src = 0;   // byte offset in the caller's structure
  UInt dest = 0;  // byte offset in the value storage
  UInt size = 0;  // bytes
};
static_assert(sizeof(ShaderTranslation) == 12, "translation entries are 12 bytes");

// One named shader constant. Its value lives once, in the layout of four-float
// registers; every technique that uploads it points at the value and the change flag.
struct ShaderParam {
  Byte* data = nullptr;
  UInt gpuSize = 0;   // 0: registered by name, not declared by any file yet
  UInt size = 0;      // bytes of the value storage
  UInt elements = 0;  // array elements (0 or 1 for a plain constant)
  Byte* changed = nullptr;
  Byte external = 0;  // data and changed are not owned
  Byte element = 0;   // a view of one element of an array constant
  _Memc<ShaderTranslation> translation;
  _Memc<ShaderTranslation> copyList;  // translation sorted by source and merged
  NarrowStr name;

  ShaderParam() = default;
  ~ShaderParam() { del(); }
  ShaderParam(const ShaderParam&) = delete;
  ShaderParam& operator=(const ShaderParam&) = delete;

  void del();

  // Every setter writes at offset 0 (or at the given element) and raises the change flag.
  // A value that does not fit the storage is not written.
  void set(Int i);
  void set(float f);
  void set(const Vec2& v);
  void set(const VecI2& v);
  void set(const Vec& v);
  void set(const Vec4& v);
  void set(const Color& c);
  void set(const Matrix3& m);
  void set(const Matrix& m);
  void set(const Matrix& a, const Matrix& b);
  void set(const Matrix4& m);
  void set(const GpuMatrix& m, Int i);
  void set(const Vec& v, Int i);
  void set(const Vec* v, Int n);
  void set(const GpuMatrix* m, Int n);
  void setConditional(const Vec& v);
  template <typename T>
    requires(sizeof(T) == 4)
  void setConditional(const T& value) {
    setConditionalWord(&value);
  }
  // Copies a caller's structure through the copy list (size is not used).
  void setData(const void* src, Int size);

  // Sorts and merges the translation list into the copy list.
  void buildCopyList();
  // Makes this record a view of element i of the array constant a.
  void initAsElement(const ShaderParam& a, Int i);

 private:
  void raise() {
    if (changed) *changed = 1;
  }
  Bool fits(UInt bytes) const { return data && size >= bytes; }
  void setConditionalWord(const void* value);
};

// A sampler preset, in Direct3D 9 numbering (filters 1 point, 2 linear; address 1 wrap,
// 3 clamp).
struct ShaderSampler {
  UInt filterMin = 0, filterMag = 0;
  UInt addressU = 0, addressV = 0, addressW = 0;
};

// One named texture slot. Whoever binds a texture stores the image here (no reference).
struct ShaderImage {
  NarrowStr name;
  const Image* image = nullptr;
  ShaderSampler* sampler = nullptr;  // states forced while a technique uses the slot
};

// 8-bit names compared case-sensitively by code unit.
Int CompareShaderName(const void* a, const void* b);

// The "Shader Constants Map" and the image-parameter map; records never move.
extern Map<NarrowStr, ShaderParam> ShaderParamMap;
extern Map<NarrowStr, ShaderImage> ShaderImageMap;

// The constant of that name or null; element names ("Color[1]") of declared arrays are
// created on first use.
ShaderParam* FindShaderParam(const Char8* name);
// The same; a missing constant ends the program.
ShaderParam* GetShaderParam(const Char8* name);
// The texture slot of that name, created on first use.
ShaderImage* GetShaderImage(const Char8* name);

}  // namespace OE
