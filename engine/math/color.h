#pragma once

#include "engine/core/types.h"
#include "engine/math/vec.h"

namespace OE {

// 8-bit RGBA colour: bytes r, g, b, a in this order (r is the low byte of the
// little-endian word). Float colours are Vec (r, g, b) and Vec4 (r, g, b, a) in 0..1.
struct Color {
  Byte r, g, b, a;

  Color() = default;
  constexpr Color(Byte r, Byte g, Byte b, Byte a) : r(r), g(g), b(b), a(a) {}
  explicit Color(const Vec& v);   // channels clamped to 0..1, alpha 255
  explicit Color(const Vec4& v);  // channels clamped to 0..1

  Color& copy(Color c) { return *this = c; }
  Vec asVec() const;
  Vec4 asVec4() const;
};

// Channel operations: each result channel is rounded half away from zero and
// clamped to 0..255.
Color ColorInverse(Color c);                // alpha kept
Color ColorAlpha(float f);                  // white with alpha f
Color ColorAlpha(Color c, float f);         // alpha times f
Color ColorBrightness(float v);             // grey, alpha 255
Color ColorMul(Color c, float f);           // r, g, b times f
Color ColorMulRGBA(Color c, float f);       // all four times f
Color Lerp(Color x, Color y, float f);      // x * (1 - f) + y * f
Color ColorLerp(Color a, Color b, float f);  // (b - a) * f + a
Color Lerp(Color x, Color y, Color z, const Vec& w);

// Hue, saturation, brightness in 0..1; the hue wraps (six sectors of 1/6 from red).
Vec RgbToHsb(const Vec& rgb);
Vec HsbToRgb(const Vec& hsb);
Color ColorHSB(float h, float s, float v);  // s and v in 0..1; alpha 255
Color ColorHue(float h);                    // full saturation and brightness

}  // namespace OE
