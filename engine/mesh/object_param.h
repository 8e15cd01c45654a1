#pragma once

#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/math/color.h"
#include "engine/math/vec.h"

namespace OE {

struct Enum;
struct File;

// Types of an object parameter, as stored.
enum ParamType : UInt {
  PARAM_BOOL = 0,
  PARAM_INT = 1,
  PARAM_REAL = 2,
  PARAM_STR = 3,
  PARAM_ENUM = 4,
  PARAM_VEC2 = 5,
  PARAM_VEC = 6,
  PARAM_VEC4 = 7,
  PARAM_COLOR = 8,
  PARAM_NUM = 9,
};

// The names the editors list the types under.
const Char* ParamTypeName(UInt type);

// One named, typed value of an object template.
struct Param {
  struct Value {
    Byte data[16] = {};  // bool byte, i32, f32, vector components or colour bytes
    Str text;            // a string, or an enum's element name

    Value() = default;
    Value(const Value& other) { *this = other; }
    Value& operator=(const Value& other);

    Byte& b() { return data[0]; }
    Byte b() const { return data[0]; }
    Int i() const;
    float r() const;
    float c(Int n) const;  // vector component n
    Color color() const;
  };

  UInt type = PARAM_BOOL;
  Enum* enumType = nullptr;  // the enumeration of an Enum parameter
  Str name;
  Value value;

  Param() = default;
  Param(const Param& other) { *this = other; }
  Param& operator=(const Param& other);

  Param& reset();  // zeroes the value of the current type

  Int asInt() const;
  float asReal() const;
  Vec2 asVec2() const;
  Vec asVec() const;
  Vec4 asVec4() const;
  Color asColor() const;
  Str asText() const;
  Bool isNonZero() const;

  void setInt(Int v);
  void setReal(float v);
  void setVec4(const Vec4& v, Int n);  // the first n components
  void setColor(Color c);

  // Converts the value to the new type.
  Param& setType(UInt type, Enum* enumType = nullptr);

  // Name (case-insensitively), then type, then value.
  static Int compare(const Param& a, const Param& b);

  // Records: version 2 written; versions 0 to 2 read; loadOld reads the oldest form of the
  // first object files. Reads fail on a stream that ends early.
  Bool save(File& f) const;
  Bool load(File& f);
  Bool loadOld(File& f);
};

}  // namespace OE
