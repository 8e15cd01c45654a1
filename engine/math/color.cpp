/*
 * Converts colours between bytes and floats, scales and blends them, and maps between RGB and hue,
 * saturation and brightness. Most float results return to bytes through Channel, which limits
 * them; ColorHSB uses ChannelUnclamped and so relies on s and v being in range. The conversions
 * from hue share HueSector, which picks one of six sectors and the position inside it.
 */
#include "engine/math/color.h"

#include "engine/math/scalar.h"

namespace OE {

namespace {

constexpr float INV_255 = 0.003921569f;

// Rounded half away from zero, then limited to 0..255.
Byte Channel(float v) {
  Int i = Round(v);
  // The limits are tested on the Int before the narrowing, so 300 becomes 255 instead of wrapping
  // to 44.
  if (i >= 255) return 255;
  if (i <= 0) return 0;
  return Byte(i);
}

// Rounded half away from zero, not limited (the value must lie in 0..255).
Byte ChannelUnclamped(float v) { return Byte(Round(v)); }

// The hue's sector position p in [0, 6] and the position t inside the sector.
void HueSector(float h, float& p, float& t) {
  // Subtracting the floor also wraps negative hues: h = -0.25 gives f = 0.75, then p = 4.5 and t =
  // 0.5.
  float f = h - float(Floor(h));
  p = f * 6;
  t = p - float(Floor(p));
}

}  // namespace

Color::Color(const Vec& v)
    : r(Channel(Sat(v.x) * 255)), g(Channel(Sat(v.y) * 255)), b(Channel(Sat(v.z) * 255)), a(255) {}

Color::Color(const Vec4& v)
    : r(Channel(Sat(v.x) * 255)), g(Channel(Sat(v.y) * 255)), b(Channel(Sat(v.z) * 255)),
      a(Channel(Sat(v.w) * 255)) {}

Vec Color::asVec() const { return Vec(r, g, b) * INV_255; }
Vec4 Color::asVec4() const { return Vec4(r, g, b, a) * INV_255; }

Color ColorInverse(Color c) { return Color(255 - c.r, 255 - c.g, 255 - c.b, c.a); }

Color ColorAlpha(float f) { return Color(255, 255, 255, Channel(f * 255)); }

Color ColorAlpha(Color c, float f) {
  c.a = Channel(c.a * f);
  return c;
}

Color ColorBrightness(float v) {
  Byte k = Channel(Sat(v) * 255);
  return Color(k, k, k, 255);
}

Color ColorMul(Color c, float f) { return Color(Channel(c.r * f), Channel(c.g * f), Channel(c.b * f), c.a); }

Color ColorMulRGBA(Color c, float f) {
  return Color(Channel(c.r * f), Channel(c.g * f), Channel(c.b * f), Channel(c.a * f));
}

Color Lerp(Color x, Color y, float f) {
  float g = 1 - f;
  return Color(Channel(x.r * g + y.r * f), Channel(x.g * g + y.g * f), Channel(x.b * g + y.b * f),
               Channel(x.a * g + y.a * f));
}

Color ColorLerp(Color a, Color b, float f) {
  // f is not limited, so it can extrapolate: from 100 to 150 with f = 2 gives 200.
  auto ch = [f](Byte from, Byte to) { return Channel(float(Int(to) - Int(from)) * f + float(from)); };
  return Color(ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), ch(a.a, b.a));
}

Color Lerp(Color x, Color y, Color z, const Vec& w) {
  auto ch = [&w](Byte cx, Byte cy, Byte cz) { return Channel(cx * w.x + cy * w.y + cz * w.z); };
  return Color(ch(x.r, y.r, z.r), ch(x.g, y.g, z.g), ch(x.b, y.b, z.b), ch(x.a, y.a, z.a));
}

Vec RgbToHsb(const Vec& rgb) {
  float r = rgb.x, g = rgb.y, b = rgb.z;
  float M = r, m = r;
  if (g > M) M = g;
  if (b > M) M = b;
  if (g < m) m = g;
  if (b < m) m = b;
  float d = M - m;
  float h;
  // A grey has no hue; 0 is chosen and the divisions by d are avoided.
  if (d <= 0) {
    h = 0;
  } else {
    if (r >= M) {
      h = (g - b) / d;
      // Keeps the hue from going negative between magenta and red: (1, 0, 0.5) gives -0.5, then
      // 5.5, and a final hue near 0.917.
      if (g < b) h += 6;
    } else if (g >= M) {
      h = (b - r) / d + 2;
    } else {
      h = (r - g) / d + 4;
    }
    h *= 0.16666667f;
  }
  // Black would divide 0 by 0, so its saturation is set to 1.
  float s = M == 0 ? 1 : 1 - m / M;
  return Vec(h, s, M);
}

Vec HsbToRgb(const Vec& hsb) {
  float p, t, s = hsb.y, v = hsb.z;
  HueSector(hsb.x, p, t);
  // Within a sector one channel stays at v, one at the low value P, and the third falls as Q or
  // rises as T.
  float P = (1 - s) * v, Q = (1 - s * t) * v, T = (1 - (1 - t) * s) * v;
  if (p < 1) return Vec(v, T, P);
  if (p < 2) return Vec(Q, v, P);
  if (p < 3) return Vec(P, v, T);
  if (p < 4) return Vec(P, Q, v);
  if (p < 5) return Vec(T, P, v);
  return Vec(v, P, Q);
}

Color ColorHSB(float h, float s, float v) {
  float p, t;
  HueSector(h, p, t);
  Byte V = ChannelUnclamped(v * 255), P = ChannelUnclamped((1 - s) * v * 255),
       Q = ChannelUnclamped((1 - s * t) * v * 255), T = ChannelUnclamped((1 - (1 - t) * s) * v * 255);
  if (p < 1) return Color(V, T, P, 255);
  if (p < 2) return Color(Q, V, P, 255);
  if (p < 3) return Color(P, V, T, 255);
  if (p < 4) return Color(P, Q, V, 255);
  if (p < 5) return Color(T, P, V, 255);
  return Color(V, P, Q, 255);
}

Color ColorHue(float h) {
  float p, t;
  HueSector(h, p, t);
  Byte k = Channel(t * 255), k1 = Byte(255 - k);
  if (p < 1) return Color(255, k, 0, 255);
  if (p < 2) return Color(k1, 255, 0, 255);
  if (p < 3) return Color(0, 255, k, 255);
  if (p < 4) return Color(0, k1, 255, 255);
  if (p < 5) return Color(k, 0, 255, 255);
  return Color(255, 0, k1, 255);
}

}  // namespace OE
