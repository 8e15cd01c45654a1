// The merged image of layered document files: header, colour-mode data, the skipped
// sections and the image data, raw or PackBits, converted into a software image.
#include "engine/graphics/psd.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/file.h"
#include "engine/graphics/image.h"
#include "engine/math/scalar.h"

namespace OE {

namespace {

// The largest Int, so that a total within the limit can be passed to f.getUpTo as an Int.
constexpr ULong MAX_DECODED = 0x7FFFFFFF;  // bytes of decoded samples one file may ask for
constexpr ULong PACKBITS_MAX_RATIO = 64;   // two bytes of a run give at most 128

// Half away from zero.
Int RoundD(double v) {
  // Converting NaN to an integer is undefined, so it is caught first. Otherwise 2.5 gives 3 and
  // -2.5 gives -3.
  if (v != v) return 0;  // NaN
  return Int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

// Clamps before scaling: 0.5 becomes 127.5 and rounds to 128, anything above 1 gives 255, and NaN
// passes both tests and ends as 0 in RoundD.
Byte ToByte(double v) { return Byte(RoundD(v < 0 ? 0 : v > 1 ? 255 : v * 255)); }

Bool ReadU16(File& f, UInt& v) {
  Byte b[2];
  if (!f.get(b, 2)) return false;
  v = PsdBigEndian(b, 2);
  return true;
}

Bool ReadU32(File& f, UInt& v) {
  Byte b[4];
  if (!f.get(b, 4)) return false;
  v = PsdBigEndian(b, 4);
  return true;
}

float SampleFloat(const Byte* p) {
  // The bits are assembled as a number first, then copied into the float, so the result does not
  // depend on the host's byte order.
  UInt bits = PsdBigEndian(p, 4);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Decodes one channel plane of PackBits data; false when the file ends first.
Bool UnpackChannel(File& f, Byte* out, ULong size) {
  // A header byte of 2 means 3 literal bytes follow; 254 means the next byte is repeated 257 - 254
  // = 3 times; 128 does nothing and the loop reads the next header.
  ULong done = 0;
  while (done < size) {
    Byte h;
    if (!f.get(&h, 1)) return false;
    if (h < 128) {  // literal bytes; those past the plane's end are dropped
      ULong n = ULong(h) + 1, take = n < size - done ? n : size - done;
      if (!f.get(out + done, Int(take))) return false;
      // The dropped literals still have to be passed over, or the next plane would take them for
      // header bytes.
      if (take < n && !f.skip(Long(n - take))) return false;
      done += take;
    } else if (h > 128) {  // a run of one byte
      ULong n = 257 - ULong(h), take = n < size - done ? n : size - done;
      Byte v;
      if (!f.get(&v, 1)) return false;
      std::memset(out + done, v, take);
      done += take;
    }
  }
  return true;
}

// Planes (channel after channel) into per-pixel order, b bytes per sample.
void Interleave(const Byte* planar, Byte* out, Int channels, ULong pixels, Int b) {
  // With 3 channels of 2 bytes, the sample of channel 1 for pixel 4 lies 8 bytes into its plane
  // and goes to byte 2 + 4 * 6 = 26 of the output.
  ULong plane = pixels * ULong(b);
  for (Int c = 0; c < channels; c++) {
    const Byte* src = planar + ULong(c) * plane;
    Byte* dst = out + ULong(c) * ULong(b);
    ULong step = ULong(channels) * ULong(b);
    for (ULong i = 0; i < pixels; i++, src += b, dst += step) std::memcpy(dst, src, ULong(b));
  }
}

}  // namespace

// The reader owns the colour data, which is why it cannot be copied: two copies would free the
// same block.
PsdReader::~PsdReader() { std::free(colorData); }

UInt PsdBigEndian(const Byte* p, Int n) {
  UInt v = 0;
  for (Int i = 0; i < n; i++) v = v << 8 | p[i];
  // The bytes 0x01 0x02 give 0x0102, that is 258.
  return v;
}

// The inputs are amounts of light let through, not of ink: 1 means no ink. Each colour is
// therefore just scaled by k, so c = 1 with k = 0.5 gives red 0.5.
void PsdCmykToRgb(double c, double m, double y, double k, double& r, double& g, double& b) {
  r = c * k;
  g = m * k;
  b = y * k;
}

void PsdXyzToRgb(double x, double y, double z, double& r, double& g, double& b) {
  double lin[3] = {3.2406 * x - 1.5372 * y - 0.4986 * z, -0.9689 * x + 1.8758 * y + 0.0415 * z,
                   0.0557 * x - 0.2040 * y + 1.0570 * z};
  // Negative values, which colours outside sRGB produce, take the linear branch, so pow is not
  // given a negative base.
  for (double& v : lin) v = v > 0.0031308 ? 1.055 * std::pow(v, 1 / 2.4) - 0.055 : 12.92 * v;
  r = lin[0];
  g = lin[1];
  b = lin[2];
}

void PsdLabToRgb(double l, double a, double b, double& red, double& green, double& blue) {
  // For l = 100 and a = b = 0 all three factors are 1, which gives the white point 95.047, 100,
  // 108.883 and comes out as white.
  double fy = (l + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
  // The straight part near black: l = 0 makes t 16/116, whose cube is about 0.0026, so this branch
  // is taken and gives 0.
  auto f = [](double t) { return t * t * t > 0.008856 ? t * t * t : (t - 16.0 / 116) / 7.787; };
  double x = f(fx) * 95.047, y = f(fy) * 100.0, z = f(fz) * 108.883;
  PsdXyzToRgb(x / 100, y / 100, z / 100, red, green, blue);
}

Bool PsdReadHeader(PsdReader& r, File& f) {
  Byte h[26];
  if (!f.get(h, 26)) return false;
  if (std::memcmp(h, "8BPS", 4) || PsdBigEndian(h + 4, 2) != 1) return false;
  // The six bytes after the version are reserved and have to be zero.
  for (Int i = 6; i < 12; i++)
    if (h[i]) return false;
  UInt channels = PsdBigEndian(h + 12, 2), rows = PsdBigEndian(h + 14, 4), columns = PsdBigEndian(h + 18, 4);
  UInt depth = PsdBigEndian(h + 22, 2), mode = PsdBigEndian(h + 24, 2);
  // Sizes that no image can have, and depths that are not whole bytes per sample.
  if (channels < 1 || channels > 0x7FFF || rows < 1 || rows > 0x7FFFFFFF || columns < 1 || columns > 0x7FFFFFFF)
    return false;
  if (depth != 8 && depth != 16 && depth != 24 && depth != 32) return false;
  // Stored only after every check has passed, so a refused header leaves the reader as it was. The
  // mode is not judged here but in PsdReadImageData.
  r.channels = Short(channels);
  r.rows = Int(rows);
  r.columns = Int(columns);
  r.depth = Short(depth);
  r.mode = Short(mode);
  return true;
}

Bool PsdReadColorData(PsdReader& r, File& f) {
  // Releases what an earlier read left behind, so one reader can be used for several files.
  std::free(r.colorData);
  r.colorData = nullptr;
  UInt length;
  // Checking the length against the bytes left keeps a damaged file from asking for a block larger
  // than itself.
  if (!ReadU32(f, length) || length > f.left() || length > 0x7FFFFFFF) return false;
  r.colorDataLength = Int(length);
  // An empty section is valid and leaves colorData null.
  if (!length) return true;
  r.colorData = static_cast<Byte*>(std::malloc(length));
  return r.colorData && f.get(r.colorData, Int(length));
}

Bool PsdSkipSection(File& f, Int& length) {
  UInt n;
  if (!ReadU32(f, n) || n > f.left()) return false;
  length = Int(n);
  return f.skip(Long(n));
}

Bool PsdReadImageData(const PsdReader& r, File& f, Byte*& decoded) {
  decoded = nullptr;
  UInt compression;
  // 0 is raw and 1 is PackBits; other methods are refused.
  if (!ReadU16(f, compression) || compression > 1) return false;
  // Only the colour modes that can be converted are decoded.
  if (r.mode != 1 && r.mode != 3 && r.mode != 4 && r.mode != 8 && r.mode != 9) return false;
  Int b = r.depth / 8;
  ULong pixels = ULong(r.columns) * ULong(r.rows), plane = pixels * ULong(b);
  ULong total = plane * ULong(r.channels);
  if (total > MAX_DECODED) return false;
  if (compression == 1) {
    // The table holds a 2-byte length for each row of each channel. It is skipped because
    // UnpackChannel stops by plane size, not by row.
    ULong table = ULong(r.channels) * ULong(r.rows) * 2;
    // The table is compared first so that the unsigned subtraction cannot wrap. With 100 bytes
    // after the table, at most 6400 decoded bytes are accepted.
    if (table > f.left() || total > (f.left() - table) * PACKBITS_MAX_RATIO) return false;
    f.skip(Long(table));
  } else if (total > f.left()) {  // the planes must all be in the file
    return false;
  }
  Byte* planar = static_cast<Byte*>(std::malloc(total));
  decoded = static_cast<Byte*>(std::malloc(total));
  Bool ok = planar && decoded;
  if (ok) {
    if (compression == 1) {
      for (Int c = 0; c < r.channels && ok; c++) ok = UnpackChannel(f, planar + ULong(c) * plane, plane);
    } else {
      ok = ULong(f.getUpTo(planar, Int(total))) == total;
    }
  }
  if (ok) Interleave(planar, decoded, r.channels, pixels, b);
  std::free(planar);
  // On failure the block is freed here and decoded goes back to null, so the caller frees it only
  // after success.
  if (!ok) {
    std::free(decoded);
    decoded = nullptr;
  }
  return ok;
}

Bool PsdConvert(const PsdReader& r, const Byte* decoded, Image& image) {
  Int b = r.depth / 8, channels = r.channels, w = r.columns, h = r.rows;
  // The largest sample value, used to scale to 0..1: 255 for depth 8, 65535 for depth 16.
  double m = std::ldexp(1.0, r.depth) - 1;
  auto sample = [&](Int x, Int y, Int c) { return decoded + ((ULong(y) * ULong(w) + ULong(x)) * channels + c) * b; };
  switch (r.mode) {
    case 1:    // grey
    case 8: {  // duotone: its first channel as grey
      ImageType type = b == 1 ? IMAGE_L8 : b == 2 ? IMAGE_I16 : b == 3 ? IMAGE_I24 : IMAGE_I32;
      image.mustCreate(w, h, 1, type, IMAGE_MODE_SOFT, 1);
      const float g = 4.0f / 7.0f;
      for (Int y = 0; y < h; y++)
        for (Int x = 0; x < w; x++) {
          const Byte* s = sample(x, y, 0);
          UInt raw;
          if (b == 4) {
            float v = Pow(SampleFloat(s), g);
            // The negated test also sends NaN to 0. Values from 1 up are handled apart because 1 *
            // 2^32 does not fit in a UInt; 0.5 gives 0x80000000.
            raw = !(v > 0) ? 0 : v >= 1 ? 0xFFFFFFFFu : UInt(double(v) * 4294967296.0);
          } else {
            raw = PsdBigEndian(s, b);
          }
          image.setPixel(UInt(x), UInt(y), raw);
        }
      return true;
    }
    case 3: {  // RGB, with the fourth channel as alpha
      // The channel count is checked before the image is created, so a refusal leaves the image
      // empty.
      if (channels < 3) return false;
      image.createSoft(w, h, channels < 4 ? IMAGE_R8G8B8 : IMAGE_B8G8R8A8);
      const float g = 1.0f / 2.12f;
      for (Int y = 0; y < h; y++)
        for (Int x = 0; x < w; x++) {
          Byte c[4] = {0, 0, 0, 0};
          for (Int i = 0; i < 4 && i < channels; i++) {
            const Byte* s = sample(x, y, i);
            // The first byte is the most significant, so 0x80FF becomes 0x80. Float samples get
            // the power curve for colour only; alpha is converted linearly.
            if (b != 4) c[i] = s[0];
            else if (i < 3) c[i] = ToByte(double(Pow(SampleFloat(s), g)));
            else c[i] = ToByte(double(SampleFloat(s)));
          }
          image.setColor(UInt(x), UInt(y), Color(c[0], c[1], c[2], c[3]));
        }
      return true;
    }
    case 4: {  // CMYK, samples stored inverted (full scale: no ink)
      if (channels < 4) return false;
      image.createSoft(w, h, IMAGE_R8G8B8);
      for (Int y = 0; y < h; y++)
        for (Int x = 0; x < w; x++) {
          double s[4];
          for (Int i = 0; i < 4; i++) s[i] = PsdBigEndian(sample(x, y, i), b) / m;
          double red, green, blue;
          PsdCmykToRgb(s[0], s[1], s[2], s[3], red, green, blue);
          // No clamping is needed: the factors lie in 0..1, so their products do too.
          image.setColor(UInt(x), UInt(y),
                         Color(Byte(RoundD(red * 255)), Byte(RoundD(green * 255)), Byte(RoundD(blue * 255)), 255));
        }
      return true;
    }
    case 9: {  // Lab, alpha from a fourth channel
      if (channels < 3) return false;
      image.createSoft(w, h, channels == 4 ? IMAGE_B8G8R8A8 : IMAGE_R8G8B8);
      for (Int y = 0; y < h; y++)
        for (Int x = 0; x < w; x++) {
          double l = PsdBigEndian(sample(x, y, 0), b) * 100 / m;
          // Zero maps to -128 and full scale to 128; l above runs from 0 to 100.
          double a = PsdBigEndian(sample(x, y, 1), b) * 256 / m - 128;
          double bb = PsdBigEndian(sample(x, y, 2), b) * 256 / m - 128;
          double red, green, blue;
          PsdLabToRgb(l, a, bb, red, green, blue);
          Byte alpha = channels == 4 ? sample(x, y, 3)[0] : 255;
          // Lab can describe colours outside sRGB, so ToByte has to clamp them.
          image.setColor(UInt(x), UInt(y), Color(ToByte(red), ToByte(green), ToByte(blue), alpha));
        }
      return true;
    }
    default: return false;
  }
}

Bool LoadPSD(PsdReader& r, File& f, Image& image) {
  image.del();
  // The steps follow the order of the file, each one leaving the position at the start of the next
  // section. The second skipped section holds the layers, whose length is not kept.
  if (!PsdReadHeader(r, f) || !PsdReadColorData(r, f) || !PsdSkipSection(f, r.resourcesLength)) return false;
  Int layers;
  if (!PsdSkipSection(f, layers)) return false;
  Byte* decoded = nullptr;
  if (!PsdReadImageData(r, f, decoded)) return false;
  Bool ok = PsdConvert(r, decoded, image);
  // Freed whether or not the conversion succeeded, as PsdConvert only reads the block.
  std::free(decoded);
  return ok;
}

}  // namespace OE
