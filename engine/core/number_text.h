#pragma once

#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/math/calc_value.h"
#include "engine/math/vec.h"

namespace OE {

// Number to text. The temporary holds NUMBER_TEXT_SIZE characters; the result
// points into it (or is a constant text). digits: -1 as many as needed, else
// exactly that many (zero-padded, higher digits dropped). separate: above 0,
// a space between groups of that many digits.
constexpr Int NUMBER_TEXT_SIZE = 256;

const Char* FormatUInt(UInt value, Char* temp, Int digits = -1, Int separate = 0);
const Char* FormatULong(ULong value, Char* temp, Int digits = -1, Int separate = 0);
const Char* FormatInt(Int value, Char* temp, Int digits = -1, Int separate = 0);
const Char* FormatLong(Long value, Char* temp, Int digits = -1, Int separate = 0);
const Char* FormatHex(UInt value, Char* temp, Int digits = -1, Int separate = 0, Bool prefix = false);
const Char* FormatHex64(ULong value, Char* temp, Int digits = -1, Int separate = 0, Bool prefix = false);
// precision: 0..15 fixed digits after the point; -1..-8 at most that many,
// trailing zeros left out; below -8 as -9.
const Char* FormatReal(double value, Char* temp, Int precision, Int separate = 0);

Str FormatInt(Int value, Int digits = -1, Int separate = 0);
Str FormatLong(Long value, Int digits = -1, Int separate = 0);
Str FormatHex(UInt value, Int digits = -1, Int separate = 0, Bool prefix = false);
Str FormatReal(double value, Int precision, Int separate);
Str FormatReal(double value, Int separate = 0);  // precision 3

// Text to number. Scans one number (decimal, 0b binary, 0x hexadecimal,
// fraction, decimal exponent) and returns the position behind what it consumed.
const Char* TextNumber(const Char* t, CalcValue& value);
const Char8* TextNumber(const Char8* t, CalcValue& value);

Int TextToInt(const Char* t);
Int TextToInt(const Char8* t);
float TextToReal(const Char* t);
Bool TextToBool(const Char* t);
Vec2 TextToVec2(const Char* t);
Vec TextToVec(const Char* t);
Vec4 TextToVec4(const Char* t);
VecI2 TextToVecI2(const Char* t);
VecI TextToVecI(const Char* t);
VecI4 TextToVecI4(const Char* t);
ByteVec4 TextToByteVec4(const Char* t);

}  // namespace OE
