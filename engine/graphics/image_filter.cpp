// In-place filters over level 0: soft blur, channel minimum and maximum, multiply-add
// and level normalisation.
#include "engine/graphics/image.h"
#include "engine/math/scalar.h"

namespace OE {

namespace {

// Faces of level 0 that a filter visits: six for a cube, else one.
Int FaceCount(const Image& img) { return img.mode == IMAGE_MODE_CUBE ? 6 : 1; }

// Slices of the locked level; a cube face reports none but holds one.
Int Slices(const Image& img) { return img.ld > 0 ? img.ld : 1; }

// Pixel access of a locked level by (x, y, z), through the 2D forms for a cube face.
Color GetColor(const Image& img, Int x, Int y, Int z) {
  return img.ld > 0 ? img.color(UInt(x), UInt(y), UInt(z)) : img.color(UInt(x), UInt(y));
}
Vec4 GetColorF(const Image& img, Int x, Int y, Int z) {
  return img.ld > 0 ? img.colorF(UInt(x), UInt(y), UInt(z)) : img.colorF(UInt(x), UInt(y));
}
// raw must already be encoded for the type of img, as ColorToRaw does in BlurPass.
void SetRaw(Image& img, Int x, Int y, Int z, UInt raw) {
  if (img.ld > 0) img.setPixel(UInt(x), UInt(y), UInt(z), raw);
  else img.setPixel(UInt(x), UInt(y), raw);
}
void SetColorF(Image& img, Int x, Int y, Int z, const Vec4& c) {
  if (img.ld > 0) img.setColorF(UInt(x), UInt(y), UInt(z), c);
  else img.setColorF(UInt(x), UInt(y), c);
}

// The widest channel decides, so one channel above 8 bits sends the whole image through the float
// path.
Bool EightBit(ImageType type) {
  const ImageTypeInfo& t = ImageTypes[type];
  return Max(Int(t.r), Int(t.g), Int(t.b), Int(t.a)) <= 8;
}

// One blur pass along axis 0 (x), 1 (y) or 2 (z) of an uncompressed image.
void BlurPass(Image& img, Byte range, Bool clamp, Int axis) {
  if (!range || !img.type) return;
  Int size = axis == 0 ? img.w : axis == 1 ? img.h : img.d;
  // An axis of one pixel has no neighbours to mix. This lets blur run its z pass on flat images at
  // no cost.
  if (size <= 1) return;

  // The largest range, 255, gives 511 taps, just what the weight arrays hold.
  Int taps = 2 * range + 1;
  float weights[2 * 255 + 1];
  Byte byte_weights[2 * 255 + 1];
  for (Int i = 0; i < taps; i++) {
    // Dividing by range + 1 keeps the outermost taps inside the falloff: range 2 samples it at
    // -2/3, -1/3, 0, 1/3 and 2/3.
    weights[i] = SmoothFalloff(float(i - range) / float(range + 1));
    byte_weights[i] = Byte(Round(weights[i] * 255));
  }
  Bool integer = EightBit(img.type);
  // Pixels of up to four bytes fit one raw value and skip the conversion to float.
  Bool raw_out = img.byte_pp <= 4;

  // Results go to a second image, since blurred pixels written in place would be read again by the
  // taps that follow.
  Image temp;
  for (Int face = 0; face < FaceCount(img); face++) {
    // Leaving before the swap keeps the caller's image as it was.
    if (!img.lock(LOCK_READ, 0, face)) return;
    if (!temp.type) temp.mustCreate(img.w, img.h, img.d, img.type, img.mode, img.mips);
    if (!temp.lock(LOCK_READ_WRITE, 0, face)) {
      img.unlock();
      return;
    }
    Int slices = Slices(img);
    for (Int z = 0; z < slices; z++)
      for (Int y = 0; y < img.lh; y++)
        for (Int x = 0; x < img.lw; x++) {
          // Position and length along the blurred axis; the other two coordinates stay fixed for
          // all taps.
          Int at = axis == 0 ? x : axis == 1 ? y : z;
          Int n = axis == 0 ? img.lw : axis == 1 ? img.lh : slices;
          UInt sum[4] = {0, 0, 0, 0}, total = 0;
          Vec4 sumF(0, 0, 0, 0);
          float totalF = 0;
          for (Int i = 0; i < taps; i++) {
            Int p = at - range + i;
            // Clamped taps outside the image are left out, and the division by the weights really
            // used keeps the edges from darkening. Otherwise they wrap round to the opposite edge.
            if (clamp) {
              if (p < 0 || p >= n) continue;
            } else {
              p = Mod(p, n);
            }
            Int sx = axis == 0 ? p : x, sy = axis == 1 ? p : y, sz = axis == 2 ? p : z;
            if (integer) {
              Color c = GetColor(img, sx, sy, sz);
              UInt wt = byte_weights[i];
              // The sum stays below 255 * 255 * 511, about 33 million, so it cannot overflow 32
              // bits.
              sum[0] += c.r * wt;
              sum[1] += c.g * wt;
              sum[2] += c.b * wt;
              sum[3] += c.a * wt;
              total += wt;
            } else {
              Vec4 c = GetColorF(img, sx, sy, sz);
              c *= weights[i];
              sumF += c;
              totalF += weights[i];
            }
          }
          if (integer) {
            Color out(0, 0, 0, 0);
            if (total)
              out = Color(Byte((sum[0] + total / 2) / total), Byte((sum[1] + total / 2) / total),
                          Byte((sum[2] + total / 2) / total), Byte((sum[3] + total / 2) / total));
            if (raw_out) SetRaw(temp, x, y, z, ColorToRaw(temp.type, out));
            else SetColorF(temp, x, y, z, out.asVec4());
          } else {
            if (totalF != 0) sumF /= totalF;
            SetColorF(temp, x, y, z, sumF);
          }
        }
    temp.unlock();
    img.unlock();
  }
  // The loop filled level 0 alone, so the smaller levels are rebuilt before the result is handed
  // over.
  temp.updateMipMaps();
  // After the swap temp holds the old pixels, which del then frees.
  Swap(img, temp);
  temp.del();
}

// A pass on its own expands block compression around itself.
void BlurAlone(Image& img, Byte range, Bool clamp, Int axis) {
  if (!range || !img.type) return;
  ImageType type;
  ImageMode mode;
  Int mips;
  // Keeps the former type, mode and level count for recompress to restore.
  if (!img.uncompress(type, mode, mips)) return;
  BlurPass(img, range, clamp, axis);
  img.recompress(type, mode, mips);
}

}  // namespace

// Blurs the axes one after another, which costs three rows of taps a pixel instead of a full cube
// of them. Expanding once around all three passes avoids compressing blocks between them.
Image& Image::blur(Byte range, Bool clamp) {
  if (!range || !type) return *this;
  ImageType old_type;
  ImageMode old_mode;
  Int old_mips;
  if (!uncompress(old_type, old_mode, old_mips)) return *this;
  BlurPass(*this, range, clamp, 0);
  BlurPass(*this, range, clamp, 1);
  BlurPass(*this, range, clamp, 2);
  recompress(old_type, old_mode, old_mips);
  return *this;
}

Image& Image::blurX(Byte range, Bool clamp) {
  BlurAlone(*this, range, clamp, 0);
  return *this;
}

Image& Image::blurY(Byte range, Bool clamp) {
  BlurAlone(*this, range, clamp, 1);
  return *this;
}

Image& Image::blurZ(Byte range, Bool clamp) {
  BlurAlone(*this, range, clamp, 2);
  return *this;
}

Bool Image::minMax(Vec4& min, Vec4& max) {
  // The zeros are what the caller gets when the result is false.
  min = max = Vec4(0, 0, 0, 0);
  if (!type || w < 1 || h < 1 || d < 1) return false;
  Image expanded;
  Image* src = this;
  if (compressed()) {
    // Compressed pixels are read from an expanded copy, so the image itself stays untouched.
    if (!copy(expanded, -1, -1, IMAGE_B8G8R8A8, IMAGE_MODE_SOFT, 1, 1)) return false;
    src = &expanded;
  }
  Bool any = false;
  for (Int face = 0; face < FaceCount(*src); face++) {
    if (!src->lock(LOCK_READ, 0, face)) break;
    for (Int z = 0; z < Slices(*src); z++)
      for (Int y = 0; y < src->lh; y++)
        for (Int x = 0; x < src->lw; x++) {
          Vec4 c = GetColorF(*src, x, y, z);
          // The first pixel seeds both bounds, so no extreme start values are needed for float
          // images.
          if (!any) {
            min = max = c;
            any = true;
            continue;
          }
          // Walks x, y, z and w of each vector as four consecutive floats.
          const float* v = &c.x;
          float *lo = &min.x, *hi = &max.x;
          for (Int i = 0; i < 4; i++) {
            if (v[i] < lo[i]) lo[i] = v[i];
            if (v[i] > hi[i]) hi[i] = v[i];
          }
        }
    src->unlock();
  }
  return any;
}

Image& Image::mulAdd(const Vec4& mul, const Vec4& add) {
  if (!type) return *this;
  ImageType old_type;
  ImageMode old_mode;
  Int old_mips;
  if (!uncompress(old_type, old_mode, old_mips)) return *this;
  for (Int face = 0; face < FaceCount(*this); face++) {
    // Breaks instead of returning, so that the smaller levels and the former type are still
    // restored below.
    if (!lock(LOCK_READ_WRITE, 0, face)) break;
    for (Int z = 0; z < Slices(*this); z++)
      for (Int y = 0; y < lh; y++)
        for (Int x = 0; x < lw; x++) {
          Vec4 c = GetColorF(*this, x, y, z);
          c *= mul;
          c += add;
          SetColorF(*this, x, y, z, c);
        }
    unlock();
  }
  updateMipMaps();
  recompress(old_type, old_mode, old_mips);
  return *this;
}

Image& Image::normalize(Bool r, Bool g, Bool b, Bool a) {
  if (!type) return *this;
  ImageType old_type;
  ImageMode old_mode;
  Int old_mips;
  // Expanding out here lets minMax and mulAdd work on the same plain pixels, with recompression
  // once the stretch is done.
  if (!uncompress(old_type, old_mode, old_mips)) return *this;
  Vec4 min, max;
  if (minMax(min, max)) {
    Bool chosen[4] = {r, g, b, a};
    Vec4 mul(1, 1, 1, 1), add(0, 0, 0, 0);
    const float *lo = &min.x, *hi = &max.x;
    float *m = &mul.x, *o = &add.x;
    for (Int i = 0; i < 4; i++)
      if (chosen[i] && lo[i] != hi[i]) {
        // For a channel from 0.2 to 0.7 the factor is 2 and the offset -0.4, which takes 0.2 to 0
        // and 0.7 to 1.
        m[i] = 1 / (hi[i] - lo[i]);
        o[i] = -lo[i] * m[i];
      }
    mulAdd(mul, add);
  }
  recompress(old_type, old_mode, old_mips);
  return *this;
}

}  // namespace OE
