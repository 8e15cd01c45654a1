/*
 * Turns numbers into text and scans them back. The formatters write into a caller's buffer,
 * integers backwards from its end and reals outwards from a fixed point position, so the returned
 * pointer usually lies inside the buffer and not at its start. Scanning goes through one template,
 * ScanNumber, for both character widths; it also swallows the character that ends a number, and
 * the vector readers rely on that to step over separators.
 */
#include "engine/core/number_text.h"

#include "engine/math/scalar.h"

namespace OE {

namespace {

constexpr Char HexDigits[] = u"0123456789ABCDEF";
// A finite real spreads both ways from here: up to 126 characters of integer part and a sign go
// before it, and the point, at most 15 digits, their spaces and the final zero after it.
constexpr Int FRACTION_POINT = 128;  // FormatReal: integer part before, fraction from here

constexpr double Power10[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Writes the digits of value backwards so that they end just before end;
// returns the first character.
Char* WriteDigits(Char* end, ULong value, UInt base, Int digits, Int separate) {
  // The lowest digit comes first, so groups are counted from the right: 1234567 with separate 3
  // gives "1 234 567". With digits 4, 12 becomes "0012" and 12345 becomes "2345".
  Char* p = end;
  // The loop below runs while value is non-zero, so a plain zero would come out empty.
  if (digits == -1 && value == 0) {
    *--p = u'0';
    return p;
  }
  Int sinceSpace = 0;
  for (Int n = 0; digits == -1 ? value != 0 : n < digits; n++) {
    if (separate > 0 && sinceSpace == separate) {
      *--p = u' ';
      sinceSpace = 0;
    }
    *--p = HexDigits[value % base];
    value /= base;
    sinceSpace++;
  }
  return p;
}

const Char* FormatInteger(Char* temp, ULong magnitude, Bool negative, UInt base, Int digits, Int separate,
                          Bool prefix) {
  Char* end = temp + NUMBER_TEXT_SIZE - 1;
  *end = 0;
  Char* p = WriteDigits(end, magnitude, base, digits, separate);
  // Still backwards: x before 0, and the sign last, so that it stands in front of everything.
  if (prefix) {
    *--p = u'x';
    *--p = u'0';
  }
  if (negative) *--p = u'-';
  return p;
}

}  // namespace

const Char* FormatUInt(UInt value, Char* temp, Int digits, Int separate) {
  return FormatInteger(temp, value, false, 10, digits, separate, false);
}

const Char* FormatULong(ULong value, Char* temp, Int digits, Int separate) {
  return FormatInteger(temp, value, false, 10, digits, separate, false);
}

const Char* FormatInt(Int value, Char* temp, Int digits, Int separate) {
  // Negating as unsigned keeps the lowest value defined: -2147483648 gives the magnitude
  // 2147483648, which an Int cannot hold.
  UInt magnitude = value < 0 ? 0u - UInt(value) : UInt(value);
  return FormatInteger(temp, magnitude, value < 0, 10, digits, separate, false);
}

const Char* FormatLong(Long value, Char* temp, Int digits, Int separate) {
  ULong magnitude = value < 0 ? 0ull - ULong(value) : ULong(value);
  return FormatInteger(temp, magnitude, value < 0, 10, digits, separate, false);
}

const Char* FormatHex(UInt value, Char* temp, Int digits, Int separate, Bool prefix) {
  return FormatInteger(temp, value, false, 16, digits, separate, prefix);
}

const Char* FormatHex64(ULong value, Char* temp, Int digits, Int separate, Bool prefix) {
  return FormatInteger(temp, value, false, 16, digits, separate, prefix);
}

const Char* FormatReal(double value, Char* temp, Int precision, Int separate) {
  // These results are constants outside temp, so callers must use the returned pointer and not
  // temp itself.
  if (NaN(value)) return u"NaN";
  if (Inf(value)) return value < 0 ? u"-Inf" : u"Inf";

  Int d;
  Bool trimmed;
  if (precision >= 15) {
    d = 15;
    trimmed = false;
  } else if (precision >= 0) {
    d = precision;
    trimmed = false;
  } else if (precision >= -8) {
    d = -precision;
    trimmed = true;
  } else {
    d = 9;
    trimmed = true;
  }
  double r = 0.5 * Pow(0.1, double(d));  // half a unit of the last digit
  double a = value < 0 ? -value : value;

  // Fraction, forwards from the point.
  Char* q = temp + FRACTION_POINT;
  if (d > 0) {
    double f = Frac(Frac(a) + r);
    if (trimmed) {
      // n holds the d digits as one integer. With precision -3, 0.05 gives n = 50, padded to "050"
      // and trimmed to "05"; n = 0 leaves out the point as well.
      ULong n = ULong(Power10[d] * f);
      if (n) {
        Char digits[16];
        for (Int k = d - 1; k >= 0; k--, n /= 10) digits[k] = Char(u'0' + n % 10);
        Int last = d;
        while (last > 0 && digits[last - 1] == u'0') last--;
        *q++ = u'.';
        for (Int k = 0; k < last; k++) *q++ = digits[k];
      }
    } else {
      Char digits[16];
      if (d <= 9) {
        ULong n = ULong(Power10[d] * f);
        for (Int k = d - 1; k >= 0; k--, n /= 10) digits[k] = Char(u'0' + n % 10);
      } else {
        double rest = f;
        for (Int k = 0; k < d; k++) {
          rest *= 10;
          Int digit = Int(rest);
          rest -= digit;
          digits[k] = Char(u'0' + digit);
        }
      }
      *q++ = u'.';
      for (Int k = 0; k < d; k++) {
        if (separate > 0 && k > 0 && k % separate == 0) *q++ = u' ';
        *q++ = digits[k];
      }
    }
  }
  *q = 0;

  // Integer part, backwards from the point.
  Char* end = temp + FRACTION_POINT;
  Char* p;
  double i = Trunc(a + r);
  if (i <= 4294967295.0) {
    p = WriteDigits(end, ULong(i), 10, -1, separate);
  } else {
    p = end;
    Int sinceSpace = 0;
    // Stopping at 126 characters leaves room for the sign before them; digits of still higher
    // place are dropped.
    for (double v = i; v >= 1 && end - p < 126;) {
      if (separate > 0 && sinceSpace == separate) {
        *--p = u' ';
        sinceSpace = 0;
        continue;
      }
      v *= 0.1;
      double frac = Frac(v);
      v -= frac;
      // Multiplying by 0.1 is inexact, so the digit is rounded and not cut, and a 10 is held down
      // to 9.
      Int digit = Int(frac * 10 + 0.5);
      if (digit > 9) digit = 9;
      *--p = Char(u'0' + digit);
      sinceSpace++;
    }
  }

  // A negative value that rounds to a lone "0" loses its sign, while "-0.000" with fixed digits
  // keeps it.
  Bool bareZero = p[0] == u'0' && p[1] == 0;
  if (value < 0 && !bareZero) *--p = u'-';
  return p;
}

Str FormatInt(Int value, Int digits, Int separate) {
  Char temp[NUMBER_TEXT_SIZE];
  return Str(FormatInt(value, temp, digits, separate));
}

Str FormatLong(Long value, Int digits, Int separate) {
  Char temp[NUMBER_TEXT_SIZE];
  return Str(FormatLong(value, temp, digits, separate));
}

Str FormatHex(UInt value, Int digits, Int separate, Bool prefix) {
  Char temp[NUMBER_TEXT_SIZE];
  return Str(FormatHex(value, temp, digits, separate, prefix));
}

Str FormatReal(double value, Int precision, Int separate) {
  Char temp[NUMBER_TEXT_SIZE];
  return Str(FormatReal(value, temp, precision, separate));
}

// Two arguments select this overload, so the second one is the group size, not the precision.
Str FormatReal(double value, Int separate) { return FormatReal(value, 3, separate); }

namespace {

// The place values of decimal fraction digits: each the one before divided by 10, as the
// scan divides, so that a look-up gives the same doubles.
constexpr Int TENTHS = 32;
// v[k] is the weight of a digit with k fraction digits before it: v[0] is 0.1, v[1] is 0.01.
constexpr struct Tenths {
  double v[TENTHS] = {};
  constexpr Tenths() {
    double scale = 1;
    for (Int k = 0; k < TENTHS; k++) v[k] = scale /= 10;
  }
} Tenths;

template <typename C>
const C* ScanNumber(const C* t, CalcValue& value) {
  value.type = CalcValue::NONE;
  if (!t) return nullptr;
  while (*t == C(' ')) t++;
  Bool negative = false;
  if (*t == C('-')) {
    negative = true;
    t++;
  }
  UInt base = 10;
  if (t[0] == C('0') && (t[1] == C('b') || t[1] == C('B'))) {
    base = 2;
    t += 2;
  } else if (t[0] == C('0') && (t[1] == C('x') || t[1] == C('X'))) {
    base = 16;
    t += 2;
  }

  if (base == 10) {
    // Plain decimals in a loop of their own: at most 9 whole digits (all kept in the Int) and
    // a point with up to TENTHS digits, ended by a character the loop below stops at, give the
    // value and position that loop gives with the same operations.
    const C* s = t;
    Int whole = 0, iv = 0;
    // Nine digits make at most 999999999, which fits an Int.
    for (; whole < 9 && *s >= C('0') && *s <= C('9'); s++, whole++) iv = iv * 10 + Int(*s - C('0'));
    Bool point = *s == C('.');
    Int places = 0;
    double dv = 0;
    if (point) {
      dv = double(UInt(iv));
      for (s++; places < TENTHS && *s >= C('0') && *s <= C('9'); s++, places++)
        dv += UInt(*s - C('0')) * Tenths.v[places];
    }
    C end = *s;
    Bool goesOn = end == C('.') || end == C('e') || end == C('E') || (end >= C('0') && end <= C('9')) ||
                  (end >= C('a') && end <= C('f')) || (end >= C('A') && end <= C('F'));
    if ((whole || places) && !goesOn) {
      if (point) {
        value.type = CalcValue::REAL;
        value.r = negative ? -dv : dv;
      } else {
        value.type = CalcValue::INT;
        value.i = negative ? -iv : iv;
      }
      // The ending character is consumed, but a terminating zero is not, so a further scan stays
      // at the end of the text.
      return end ? s + 1 : s;
    }
  }

  Int iv = 0;
  double dv = 0;
  Bool real = false, fraction = false, anyDigit = false, exponent = false;
  double scale = 1;
  Int places = 0;  // fraction digits so far
  for (;;) {
    C c = *t;
    if (!c) break;
    t++;
    // The first point moves the whole digits into dv; later ones are skipped, so "1.2.3" reads as
    // 1.23.
    if (c == C('.')) {
      if (!fraction) {
        fraction = true;
        if (!real) {
          dv = double(UInt(iv));
          real = true;
        }
      }
      continue;
    }
    if ((c == C('e') || c == C('E')) && base == 10) {
      exponent = true;
      break;
    }
    UInt digit;
    if (c >= C('0') && c <= C('9'))
      digit = UInt(c - C('0'));
    else if (c >= C('a') && c <= C('f'))
      digit = UInt(c - C('a')) + 10;
    else if (c >= C('A') && c <= C('F'))
      digit = UInt(c - C('A')) + 10;
    else
      break;
    if (digit >= base) break;
    anyDigit = true;
    if (fraction) {
      // Beyond the table the division goes on from its last value, which scale still holds.
      scale = base == 10 && places < TENTHS ? Tenths.v[places] : scale / base;
      places++;
      dv += digit * scale;
    } else if (!real && iv < (1 << 27)) {
      // Below 2^27 one more digit still fits, in base 16 just barely: 134217727 * 16 + 15 is
      // 2147483647. From there on the number continues in dv and ends as REAL: 0xFFFFFFFF gives
      // 4294967295.0.
      iv = iv * Int(base) + Int(digit);
    } else {
      if (!real) {
        dv = double(UInt(iv));
        real = true;
      }
      dv = dv * base + digit;
    }
  }

  if (exponent) {
    if (!real) {
      dv = double(UInt(iv));
      real = true;
    }
    Bool down = false;
    if (*t == C('-') || *t == C('+')) {
      down = *t == C('-');
      t++;
    }
    Int e = 0;
    for (;;) {
      C c = *t;
      if (!c) break;
      t++;
      if (c < C('0') || c > C('9')) break;
      if (e < 100000) e = e * 10 + Int(c - C('0'));  // far beyond any double exponent
    }
    if (e) {
      double p = Pow(10.0, double(e));
      dv = down ? dv / p : dv * p;
    }
  }

  // Exponent digits do not count: "e5" consumes its characters but stays NONE.
  if (!anyDigit) return t;
  if (real) {
    value.type = CalcValue::REAL;
    value.r = negative ? -dv : dv;
  } else {
    value.type = CalcValue::INT;
    value.i = negative ? -iv : iv;
  }
  return t;
}

template <typename C>
const C* ScanReals(const C* t, float* out, Int n) {
  // Each scan skips leading spaces and consumes one ending character, so "1, 2, 3" fills three
  // elements. Once the text is used up, the remaining elements are filled from NONE values.
  for (Int k = 0; k < n; k++) {
    CalcValue v;
    t = ScanNumber(t, v);
    out[k] = float(v.asReal());
  }
  return t;
}

template <typename C>
const C* ScanInts(const C* t, Int* out, Int n) {
  for (Int k = 0; k < n; k++) {
    CalcValue v;
    t = ScanNumber(t, v);
    out[k] = v.asInt();
  }
  return t;
}

}  // namespace

const Char* TextNumber(const Char* t, CalcValue& value) { return ScanNumber(t, value); }
const Char8* TextNumber(const Char8* t, CalcValue& value) { return ScanNumber(t, value); }

Int TextToInt(const Char* t) {
  CalcValue v;
  ScanNumber(t, v);
  return v.asInt();
}

Int TextToInt(const Char8* t) {
  CalcValue v;
  ScanNumber(t, v);
  return v.asInt();
}

float TextToReal(const Char* t) {
  CalcValue v;
  ScanNumber(t, v);
  return float(v.asReal());
}

Bool TextToBool(const Char* t) { return TextToInt(t) != 0; }

Vec2 TextToVec2(const Char* t) {
  float c[2];
  ScanReals(t, c, 2);
  return Vec2(c[0], c[1]);
}

Vec TextToVec(const Char* t) {
  float c[3];
  ScanReals(t, c, 3);
  return Vec(c[0], c[1], c[2]);
}

Vec4 TextToVec4(const Char* t) {
  float c[4];
  ScanReals(t, c, 4);
  return Vec4(c[0], c[1], c[2], c[3]);
}

VecI2 TextToVecI2(const Char* t) {
  Int c[2];
  ScanInts(t, c, 2);
  return VecI2(c[0], c[1]);
}

VecI TextToVecI(const Char* t) {
  Int c[3];
  ScanInts(t, c, 3);
  return VecI(c[0], c[1], c[2]);
}

VecI4 TextToVecI4(const Char* t) {
  Int c[4];
  ScanInts(t, c, 4);
  return VecI4(c[0], c[1], c[2], c[3]);
}

ByteVec4 TextToByteVec4(const Char* t) {
  Int c[4];
  ScanInts(t, c, 4);
  // Each component keeps its low 8 bits: 256 becomes 0 and -1 becomes 255; nothing is clamped.
  return ByteVec4(Byte(c[0]), Byte(c[1]), Byte(c[2]), Byte(c[3]));
}

}  // namespace OE
