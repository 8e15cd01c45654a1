// GFX image files: tag, version 3 written, versions 0 to 3 read.
#include <cstdlib>

#include "engine/app/display.h"
#include "engine/app/fatal.h"
#include "engine/core/file.h"
#include "engine/core/memory.h"
#include "engine/graphics/image.h"

namespace OE {

// Both hooks are null until set elsewhere, and RequirePVRTC tests them before use. Each returns
// its result in a block that the callers here release with std::free.
PVRTCCompressFunc PVRTCCompress = nullptr;
PVRTCDecompressFunc PVRTCDecompress = nullptr;

namespace {

constexpr UInt GFX_TAG = 0x00584647;  // "GFX\0"
// Written by saveData; loadData refuses anything higher.
constexpr UInt GFX_VERSION = 3;

void RequirePVRTC() {
  if (!PVRTCCompress || !PVRTCDecompress)
    Exit("Can't process IMAGE_PVRTC Image.\n\"SUPPORT_PVRTC\" must be used inside \"InitPre\".\n"
         "This is available only for Windows 32-bit.");
}

// Rows and bytes per row of one slice of a level of width w and height h. Version 1
// (and version 0) compressed rows are not rounded up to whole blocks.
void LevelRows(ImageType type, Int w, Int h, UInt version, ULong& rows, ULong& bytes) {
  const ImageTypeInfo& t = ImageTypes[type];
  if (t.compressed) {
    // Compressed rows are rows of 4 by 4 blocks, so a height of 5 gives 2.
    rows = (ULong(h) + 3) / 4;
    // At 8 bits per pixel and width 6, the old layout has max(24, 16) = 24 bytes a row, while the
    // current one rounds the width to 8 and has 32.
    bytes = version <= 1 ? ULong(t.bit_pp) * ULong(4 * ULong(w) > 16 ? 4 * ULong(w) : 16) / 8
                         : ULong(t.bit_pp) * 4 * ((ULong(w) + 3) & ~3ull) / 8;
  } else {
    rows = ULong(h);
    bytes = ULong(t.bit_pp) * ULong(w) / 8;
  }
}

// PVRTC level sizes: Wp, Hp and the compressed byte count P.
void PVRTCLevel(const Image& img, Int level, Int& wp, Int& hp, Int& p) {
  // Starts from the hardware size and stops at the smallest size allowed, 16 by 8 for two bits and
  // 8 by 8 for four. A four-bit 32 by 32 texture at level 3 is raised from 4 by 4 to 8 by 8, so p
  // is 32.
  Bool two = img.type == IMAGE_PVRTC2;
  wp = img.hw_w >> level;
  if (wp < (two ? 16 : 8)) wp = two ? 16 : 8;
  hp = img.hw_h >> level;
  if (hp < 8) hp = 8;
  p = Int(ULong(two ? 2 : 4) * ULong(wp) * ULong(hp) / 8);
}

// Reads or writes the rows of the locked level (every slice for a volume).
Bool ReadLevel(File& f, Image& img, UInt version) {
  ULong rows, bytes;
  LevelRows(img.type, img.lw, img.lh, version, rows, bytes);
  // A row longer than the locked pitch would spill over into the next one.
  if (bytes > img.pitch) return false;
  Int slices = img.mode == IMAGE_MODE_VOLUME ? img.ld : 1;
  for (Int z = 0; z < slices; z++)
    for (ULong y = 0; y < rows; y++)
      if (!f.get(img.data + ULong(z) * img.slice_pitch + y * img.pitch, Int(bytes))) return false;
  return true;
}

Bool WriteLevel(File& f, const Image& img) {
  ULong rows, bytes;
  // Uses the current layout, the one ReadLevel expects for version 3.
  LevelRows(img.type, img.lw, img.lh, GFX_VERSION, rows, bytes);
  Int slices = img.mode == IMAGE_MODE_VOLUME ? img.ld : 1;
  for (Int z = 0; z < slices; z++)
    for (ULong y = 0; y < rows; y++)
      if (!f.put(img.data + ULong(z) * img.slice_pitch + y * img.pitch, Int(bytes))) return false;
  return true;
}

// Stops at the largest value instead of wrapping, so an absurd size compares as too big rather
// than small. Testing a first avoids dividing by zero.
ULong MulCapped(ULong a, ULong b) { return a && b > ~0ull / a ? ~0ull : a * b; }

// Least bytes of pixels a file with this header holds: every level of every face or
// slice the reader fills, in the smaller of its row layouts (the converting path reads
// the current one). A type without bytes is loaded as B8G8R8A8 and counts as such, so
// no image is made larger than the file can fill.
ULong PixelBytes(ImageType type, Int w, Int h, Int d, ImageMode mode, Int mips, UInt version) {
  if (type < 1 || !ImageTypes[type].bit_pp) type = IMAGE_B8G8R8A8;
  Int full = MipCount(w, h, d);
  // A count below 1 or beyond the full chain means the full chain.
  Int levels = mips < 1 || mips > full ? full : mips;
  // Software images hold one level, and cubes before version 3 stored just the first.
  if (mode == IMAGE_MODE_SOFT || (mode == IMAGE_MODE_CUBE && version < 3)) levels = 1;
  ULong faces = mode == IMAGE_MODE_CUBE ? 6 : 1, total = 0;
  for (Int level = 0; level < levels; level++) {
    // Sizes halve down to 1: a width of 5 gives 5, 2, 1.
    Int lw = w >> level > 1 ? w >> level : 1, lh = h >> level > 1 ? h >> level : 1;
    // A software image keeps its full depth, while a volume halves it with each level.
    ULong slices = mode == IMAGE_MODE_SOFT ? ULong(d) : mode == IMAGE_MODE_VOLUME && d >> level > 1 ? ULong(d >> level) : 1;
    ULong rows, bytes, rows3, bytes3;
    LevelRows(type, lw, lh, version, rows, bytes);
    LevelRows(type, lw, lh, GFX_VERSION, rows3, bytes3);
    ULong one = MulCapped(rows, bytes), one3 = MulCapped(rows3, bytes3);
    ULong add = MulCapped(MulCapped(one < one3 ? one : one3, slices), faces);
    // The sum is capped like the products.
    total = add > ~0ull - total ? ~0ull : total + add;
  }
  return total;
}

}  // namespace

// Turns the type codes of versions 0 to 2 into current types. Several old codes share one type,
// and unlisted codes give IMAGE_NONE.
ImageType ImageTypeFromOld(Byte code) {
  switch (code) {
    case 1: case 2: return IMAGE_B8G8R8A8;
    // Software images of this type have their first and third bytes exchanged after reading, in
    // loadData.
    case 3: return IMAGE_R8G8B8;
    case 7: case 8: return IMAGE_A8;
    case 9: return IMAGE_L8;
    case 10: case 16: return IMAGE_I16;
    case 12: return IMAGE_L8A8;
    case 13: return IMAGE_DXT3;
    case 14: return IMAGE_DXT5;
    case 15: return IMAGE_I8;
    case 17: return IMAGE_I24;
    case 18: return IMAGE_I32;
    case 19: return IMAGE_F16;
    case 20: return IMAGE_F32;
    case 21: return IMAGE_F16_2;
    case 22: return IMAGE_F32_2;
    case 23: return IMAGE_F16_3;
    case 24: return IMAGE_F32_3;
    case 25: return IMAGE_F16_4;
    case 26: return IMAGE_F32_4;
    default: return IMAGE_NONE;
  }
}

// ---------------------------------------------------------------- saving

Bool Image::save(File& f) {
  // The unsigned comparison also refuses negative modes.
  if (UInt(mode) > UInt(IMAGE_MODE_SOFT)) return false;
  if (IsPVRTC(type)) RequirePVRTC();
  if (!f.put(&GFX_TAG, 4)) return false;
  return saveData(f);
}

Bool Image::save(Str name) {
  // Tested before the file is opened, so that a missing codec does not cost an existing file.
  if (IsPVRTC(type)) RequirePVRTC();
  if (UInt(mode) > UInt(IMAGE_MODE_SOFT)) return false;  // before the file is truncated
  File f;
  if (!f.openWrite(name)) return false;
  Bool ok = save(f);
  // flush stands first so that it runs even when saving failed.
  return f.flush() && ok;
}

// Writes the version, three sizes and three bytes without the tag, then the pixels; loadData reads
// the same sequence back.
Bool Image::saveData(File& f) {
  if (IsPVRTC(type)) RequirePVRTC();
  f.putVarUInt(GFX_VERSION);
  f.putInt(w);
  f.putInt(h);
  f.putInt(d);
  Byte header[3] = {Byte(type), Byte(mode), mips};
  if (!f.put(header, 3)) return false;
  if (UInt(mode) > UInt(IMAGE_MODE_SOFT)) return false;
  // One block with any row padding included; loadData computes the same byte count from its own
  // image.
  if (mode == IMAGE_MODE_SOFT) return f.put(data, Int(ULong(slice_pitch) * ULong(d)));
  Int faces = mode == IMAGE_MODE_CUBE ? 6 : 1;
  // Levels outside, faces inside: the file holds no offsets, so the loader has to walk in the same
  // order.
  for (Int level = 0; level < mips; level++)
    for (Int face = 0; face < faces; face++) {
      if (!lock(LOCK_READ, level, face)) return false;
      Bool ok = IsPVRTC(type) ? savePVRTC(f) : WriteLevel(f, *this);
      // Unlocks before looking at ok, so a failed write does not leave the level locked.
      unlock();
      if (!ok) return false;
    }
  return true;
}

// Needs the level locked by the caller, for it reads lock_level and the locked size. Pads the
// level to the codec's size, compresses it and writes the packed bytes.
Bool Image::savePVRTC(File& f) {
  Int wp, hp, p;
  PVRTCLevel(*this, lock_level, wp, hp, p);
  Image src;
  if (!src.create(wp, hp, 1, IMAGE_R8G8B8A8, IMAGE_MODE_SOFT, 1)) return false;
  for (Int y = 0; y < hp; y++)
    for (Int x = 0; x < wp; x++) src.setColor(x, y, color(x < lw ? x : lw - 1, y < lh ? y : lh - 1));
  void* out = nullptr;
  Int size = 0;
  Bool ok;
  {
    // The display is locked for the codec call alone.
    DisplayLocker locker;
    ok = PVRTCCompress(wp, hp, src.data, type == IMAGE_PVRTC2, out, size);
  }
  // The size is not stored in the file; the loader derives p again, so any other count would put
  // it out of step.
  if (ok) ok = size == p && f.put(out, size);
  std::free(out);
  return ok;
}

// ---------------------------------------------------------------- loading

Bool Image::load(File& f) {
  UInt tag = 0;
  // Failure leaves an empty image, as it does in loadData.
  if (!f.get(&tag, 4) || tag != GFX_TAG) {
    del();
    return false;
  }
  return loadData(f);
}

Bool Image::load(Str name) {
  File f;
  if (!f.openRead(name)) {
    del();
    return false;
  }
  return load(f);
}

Bool Image::loadData(File& f) {
  // Clearing first means that the early returns below leave the image empty.
  del();
  if (f.left() < 1) return false;
  UInt version = 0;
  f.getVarUInt(version);
  if (version > GFX_VERSION) return false;

  // Version 0 stores no depth, so it keeps this 1.
  Int w = 0, h = 0, d = 1;
  Byte file_type, mode_byte, mips_byte;
  Byte head[17];
  // Version 3 is 15 packed bytes: three sizes, then type, mode and level count.
  if (version == 3) {
    if (!f.get(head, 15)) return false;
    CopyMem(&w, head, 4);
    CopyMem(&h, head + 4, 4);
    CopyMem(&d, head + 8, 4);
    file_type = head[12];
    mode_byte = head[13];
    mips_byte = head[14];
  } else if (version >= 1) {
    // Versions 1 and 2 take 17 bytes, of which bytes 0 and 13 are not used.
    if (!f.get(head, 17)) return false;
    CopyMem(&w, head + 1, 4);
    CopyMem(&h, head + 5, 4);
    CopyMem(&d, head + 9, 4);
    file_type = head[14];
    mode_byte = head[15];
    mips_byte = head[16];
  } else {
    // Version 0 takes 13 bytes, with the level count ahead of the mode; its mode 1 means a
    // software image.
    if (!f.get(head, 13)) return false;
    CopyMem(&w, head + 1, 4);
    CopyMem(&h, head + 5, 4);
    file_type = head[10];
    mips_byte = head[11];
    mode_byte = head[12] == 1 ? Byte(IMAGE_MODE_SOFT) : head[12];
  }
  ImageType stored = version == 3 ? ImageType(file_type) : ImageTypeFromOld(file_type);
  ImageMode stored_mode = ImageMode(mode_byte);
  // The old type codes have no PVRTC entry, so just version 3 can hold it.
  Bool pvrtc = version == 3 && IsPVRTC(file_type);
  if (pvrtc) RequirePVRTC();
  // Only textures, volumes, cubes and software images carry pixels; version 0 stores
  // pixels of software images and 2D textures only.
  if (version == 0 ? stored_mode != IMAGE_MODE_TEXTURE && stored_mode != IMAGE_MODE_SOFT
                   : UInt(stored_mode) > UInt(IMAGE_MODE_SOFT))
    return false;
  // Has to come before PixelBytes, which indexes ImageTypes with this value.
  if (UInt(stored) >= UInt(IMAGE_TYPES)) return false;
  // Cube faces are square: a cube whose sides differ is damage.
  if (stored_mode == IMAGE_MODE_CUBE && w != h) return false;
  // A damaged size must not make an image larger than the file can fill.
  if (w > 0 && h > 0 && d > 0 && !pvrtc &&
      PixelBytes(stored, w, h, d, stored_mode, mips_byte, version) > f.left())
    return false;

  // When no image of the stored type can be made, the pixels are converted instead. The file
  // stands at the first pixel in both cases.
  if (!create(w, h, d, stored, stored_mode, mips_byte))
    return loadDataConverted(f, w, h, d, mips_byte, stored, stored_mode);

  if (mode == IMAGE_MODE_SOFT) {
    if (!f.get(data, Int(ULong(slice_pitch) * ULong(this->d)))) {
      del();
      return false;
    }
    if (version < 3 && type == IMAGE_R8G8B8) {
      // Counts pixels as three packed bytes across rows and slices.
      ULong n = ULong(this->w) * ULong(this->h) * ULong(this->d);
      for (ULong i = 0; i < n; i++) {
        Byte t = data[i * 3];
        data[i * 3] = data[i * 3 + 2];
        data[i * 3 + 2] = t;
      }
    }
    return true;
  }
  // Older cubes carry one level in the file, whatever the image has.
  Int levels = mode == IMAGE_MODE_CUBE && version < 3 ? 1 : mips;
  Int faces = mode == IMAGE_MODE_CUBE ? 6 : 1;
  for (Int level = 0; level < levels; level++)
    for (Int face = 0; face < faces; face++) {
      if (!lock(LOCK_WRITE, level, face)) {
        del();
        return false;
      }
      Bool ok = pvrtc ? loadPVRTC(f) : ReadLevel(f, *this, version);
      unlock();
      if (!ok) {  // a file that ends inside its pixels
        del();
        return false;
      }
    }
  return true;
}

// Works on the locked level. Reads the byte count that PVRTCLevel derives, unpacks it to four
// bytes a pixel and sets the colours one by one.
Bool Image::loadPVRTC(File& f) {
  Int wp, hp, p;
  PVRTCLevel(*this, lock_level, wp, hp, p);
  Byte* packed = static_cast<Byte*>(Alloc(UInt(p)));
  Bool ok = f.get(packed, p);
  void* out = nullptr;
  Int size = 0;
  if (ok) {
    DisplayLocker locker;
    ok = PVRTCDecompress(wp, hp, packed, type == IMAGE_PVRTC2, out, size);
  }
  // packed came from Alloc and goes back through Free, while out belongs to the C heap and goes to
  // std::free.
  Free(packed);
  // The loop below reads exactly this many bytes.
  if (ok) ok = out && size == wp * hp * 4;
  if (ok) {
    const Byte* c = static_cast<const Byte*>(out);
    for (Int y = 0; y < hp; y++)
      for (Int x = 0; x < wp; x++, c += 4) setColor(x, y, Color(c[0], c[1], c[2], c[3]));
  }
  std::free(out);
  return ok;
}

// Loads pixels whose type could not be created: rows go into a software image of the stored type,
// and their colours are then copied into a B8G8R8A8 image.
Bool Image::loadDataConverted(File& f, Int w, Int h, Int d, Int mips, ImageType type, ImageMode mode) {
  if (UInt(mode) > UInt(IMAGE_MODE_CUBE)) return false;
  if (!create(w, h, d, IMAGE_B8G8R8A8, mode, mips)) return false;
  Image temp;
  // One software image of full size serves all levels and faces in turn; a smaller level fills its
  // top left corner.
  if (!temp.create(w, h, mode == IMAGE_MODE_CUBE ? 1 : d, type, IMAGE_MODE_SOFT, 1)) {
    del();
    return false;
  }
  Int faces = mode == IMAGE_MODE_CUBE ? 6 : 1;
  for (Int level = 0; level < this->mips; level++)
    for (Int face = 0; face < faces; face++) {
      Int lw_ = temp.w >> level > 1 ? temp.w >> level : 1;
      Int lh_ = temp.h >> level > 1 ? temp.h >> level : 1;
      Int ld_ = mode == IMAGE_MODE_VOLUME ? (temp.d >> level > 1 ? temp.d >> level : 1) : 1;
      ULong rows, bytes;
      LevelRows(temp.type, lw_, lh_, GFX_VERSION, rows, bytes);
      for (Int z = 0; z < ld_; z++)
        for (ULong y = 0; y < rows; y++)
          if (!f.get(temp.data + ULong(z) * temp.slice_pitch + y * temp.pitch, Int(bytes))) {
            del();
            return false;
          }
      // The rows have already been read, so skipping a level that cannot be locked leaves the file
      // at the next one.
      if (!lock(LOCK_WRITE, level, face)) continue;
      for (Int z = 0; z < (mode == IMAGE_MODE_CUBE ? 1 : ld); z++)
        for (Int y = 0; y < lh; y++)
          for (Int x = 0; x < lw; x++) {
            if (mode == IMAGE_MODE_CUBE) setColor(x, y, temp.color(x, y));
            else setColor(x, y, z, temp.color(x, y, z));
          }
      unlock();
    }
  return true;
}

}  // namespace OE
