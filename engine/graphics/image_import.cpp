// Importing image files: GFX, the engine's own BMP, TGA and layered-document readers, and
// every other format through D3DX.
#include "engine/graphics/image_import.h"

#include <cstdlib>
#include <cstring>

#include "engine/app/display.h"
#include "engine/app/fatal.h"
#include "engine/core/chars.h"
#include "engine/core/file.h"
#include "engine/core/file_name.h"
#include "engine/core/pak.h"
#include "engine/graphics/image.h"
#include "engine/graphics/psd.h"
#include "platform/d3dx/d3dx9.h"

namespace OE {

namespace {

// Also the largest count that fits the Int passed to File::get.
constexpr ULong MAX_FILE = 0x7FFFFFFF;  // bytes of a file handed to D3DX in one block

// Builds the value byte by byte, lowest first, so p needs no alignment: 0x34, 0x12 gives 0x1234.
UInt Get16(const Byte* p) { return UInt(p[0]) | UInt(p[1]) << 8; }
UInt Get32(const Byte* p) { return Get16(p) | Get16(p + 2) << 16; }

// Rounds up to whole bytes, so 15 bits take 2.
Int TGABytes(Int depth) { return (depth + 7) / 8; }

// One TGA pixel (or colour-map entry) of depth bits as a colour.
Color TGAColor(const Byte* p, Int depth) {
  switch (depth) {
    case 15:
    case 16: {
      UInt v = Get16(p);
      // Five bits a channel, scaled by 8, so the brightest value is 31 * 8 = 248. The top bit is
      // ignored and the colour is opaque.
      return Color(Byte(((v >> 10) & 31) * 8), Byte(((v >> 5) & 31) * 8), Byte((v & 31) * 8), 255);
    }
    // The file stores blue first.
    case 24: return Color(p[2], p[1], p[0], 255);
    case 32: return Color(p[2], p[1], p[0], p[3]);
    default: return Color(0, 0, 0, 255);
  }
}

void TGAPut(Image& image, const TGAFormat& format, Int x, Int y, const Byte* p) {
  if (format.depth != 8) {
    image.setColor(UInt(x), UInt(y), TGAColor(p, format.depth));
  } else if (format.palette) {
    // The map may start above zero: with paletteFirst 16, index 18 picks entry 2. An index outside
    // the map gives opaque black.
    Int i = Int(p[0]) - format.paletteFirst;
    image.setColor(UInt(x), UInt(y), i >= 0 && i < format.paletteCount ? format.palette[i] : Color(0, 0, 0, 255));
  } else {
    // A grey pixel goes in unconverted, matching the one-byte L8 image that importTGA creates for
    // it.
    image.setPixel(UInt(x), UInt(y), p[0]);
  }
}

// The bytes of a file for the D3DX loaders, in a block of the C heap: the pak entry of a
// relative name, else the file on disk (tried under the data folder when not found as
// named). Null when there is none or it is too large for one block.
Byte* ReadWholeFile(const Str& name, UInt& size) {
  if (!name.length) return nullptr;
  File f;
  // Absolute names skip the paks and go straight to the disk.
  Bool open = !IsAbsolutePath(name.data) && OpenFromLoadedPaks(f, name.data);
  if (!open) open = f.openReadOS(name);
  if (!open || f.size > MAX_FILE) return nullptr;
  size = UInt(f.size);
  // An empty file still gets one byte, so that null keeps meaning failure. The caller releases the
  // block with std::free.
  Byte* data = static_cast<Byte*>(std::malloc(size ? size : 1));
  if (data && !f.get(data, Int(size))) {
    std::free(data);
    data = nullptr;
  }
  return data;
}

// The type a file is loaded in: the requested one when the device can hold it, else the
// file's own; none or a block type give B8G8R8A8 unless block types are kept.
ImageType FileType(Int requested, D3DFORMAT file_format, Bool keep_compressed) {
  ImageType type = requested > 0 && ImageTypeFormat(ImageType(requested)) ? ImageType(requested)
                                                                           : ImageTypeFromFormat(file_format);
  if (type == IMAGE_NONE || (!keep_compressed && ImageTypes[type].compressed)) type = IMAGE_B8G8R8A8;
  return type;
}

}  // namespace

// ---------------------------------------------------------------- entry points

Bool Image::import(Str name, Int type, Int mode, Int mips) {
  // A name ending in gfx whose load fails still goes on to importFile.
  Bool loaded = ExtensionPart(name) == "gfx" && load(name);
  if (!loaded && !importFile(name, type, mode, mips)) return false;
  // A request for 0 levels is met by an image that already has more than one; with a single level
  // the values differ below and copy is called.
  if (mips == 0 && this->mips > 1) mips = this->mips;
  // Negative arguments mean no preference, so the copy is made just when a stated wish is not met.
  if ((type >= 0 && type != this->type) || (mode >= 0 && mode != this->mode) || (mips >= 0 && mips != this->mips))
    return copy(*this, -1, -1, ImageType(type), ImageMode(mode), mips, 1);
  return true;
}

void Image::mustImport(Str name, Int type, Int mode, Int mips) {
  if (import(name, type, mode, mips)) return;
  Exit(PickLanguageText(Str("Can't import image \"") + name + "\"", 21,
                        Str(u"Nie można zaimportować obrazka \"") + name + "\""));
}

// Tries the engine's own readers first and then D3DX. Success leaves the image in the requested
// mode, failure leaves it empty.
Bool Image::importFile(Str name, Int type, Int mode, Int mips) {
  // With no mode given the result is a software image, for which a block type is replaced by
  // B8G8R8A8.
  if (mode < 0) mode = IMAGE_MODE_SOFT;
  if (mode == IMAGE_MODE_SOFT && IsCompressed(type)) type = IMAGE_B8G8R8A8;
  if (mode != IMAGE_MODE_TEXTURE && mode != IMAGE_MODE_CUBE && mode != IMAGE_MODE_SOFT &&
      mode != IMAGE_MODE_SURF_SCRATCH && mode != IMAGE_MODE_SURF_SYSTEM && mode != IMAGE_MODE_SURF) {
    del();
    return false;
  }

  // BMP and layered documents are tried whatever the extension. importTGA tests no signature, so
  // it has to rely on the name.
  if (importBMP(name) || importPSD(name) || (ExtensionPart(name) == "tga" && importTGA(name))) {
    if (mode == IMAGE_MODE_CUBE) {
      if (toCube(*this, ImageType(type))) return true;
      del();
      return false;
    }
    return copy(*this, -1, -1, ImageType(type), ImageMode(mode), mips, 1);
  }

  // Needed because importTGA can fail with some of its rows already in the image.
  del();
  UInt size = 0;
  Byte* file = ReadWholeFile(name, size);
  if (!file) return false;
  Bool ok = false;
  {
    // Held through all the Direct3D work and released at the closing brace, before the file block
    // is freed.
    DisplayLocker locker;
    D3DXIMAGE_INFO info{};
    if (!D3DDevice) {
      ok = false;
    } else if (mode == IMAGE_MODE_TEXTURE) {
      // A zero format lets D3DX take the one in the file, which is why unsupported formats must be
      // replaced below.
      D3DFORMAT format = ImageTypeFormat(ImageType(type));
      // A file format that no image type holds (DXT1 among them) is converted on loading.
      if (!format && SUCCEEDED(D3DXGetImageInfoFromFileInMemory(file, size, &info)) &&
          !ImageTypeFromFormat(info.Format))
        format = info.Format == D3DFMT_DXT1 ? D3DFMT_DXT5 : D3DFMT_A8R8G8B8;
      IDirect3DTexture9* tex = nullptr;
      // Size and pixels stay as in the file, without rounding to powers of two or filtering. A
      // negative mips also takes the level count from the file.
      if (SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(D3DDevice, file, size, D3DX_DEFAULT_NONPOW2,
                                                        D3DX_DEFAULT_NONPOW2, mips < 0 ? D3DX_FROM_FILE : UINT(mips),
                                                        0, format, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT,
                                                        0, &info, nullptr, &tex))) {
        // The image owns the texture from here on, so the del at the end releases it if the type
        // comes out as IMAGE_NONE.
        texture = tex;
        setInfo(Int(info.Width), Int(info.Height), 1, IMAGE_NONE, IMAGE_MODE_TEXTURE);
        ok = this->type != IMAGE_NONE;
      }
    } else if (SUCCEEDED(D3DXGetImageInfoFromFileInMemory(file, size, &info))) {
      Bool cube_map = mode == IMAGE_MODE_CUBE;
      // A cube may ask for a block type. The surface is then loaded as plain A8R8G8B8, and toCube
      // receives the block type as its target.
      ImageType t = FileType(type, info.Format, cube_map);
      D3DFORMAT format = ImageTypes[t].compressed ? D3DFMT_A8R8G8B8 : ImageTypeFormat(t);
      // Software and cube imports use a scratch surface, as a mere stop on the way.
      D3DPOOL pool = mode == IMAGE_MODE_SURF_SYSTEM ? D3DPOOL_SYSTEMMEM
                     : mode == IMAGE_MODE_SURF      ? D3DPOOL_DEFAULT
                                                    : D3DPOOL_SCRATCH;
      IDirect3DSurface9* s = nullptr;
      if (SUCCEEDED(D3DDevice->CreateOffscreenPlainSurface(info.Width, info.Height, format, pool, &s, nullptr)) &&
          SUCCEEDED(
              D3DXLoadSurfaceFromFileInMemory(s, nullptr, nullptr, file, size, nullptr, D3DX_FILTER_NONE, 0, nullptr))) {
        if (mode == IMAGE_MODE_SOFT) {
          D3DLOCKED_RECT rect{};
          if (SUCCEEDED(s->LockRect(&rect, nullptr, D3DLOCK_READONLY))) {
            createSoft(Int(info.Width), Int(info.Height), t);
            // The two pitches may differ, so rows are copied one by one with the shorter length.
            UInt bytes = pitch < UInt(rect.Pitch) ? pitch : UInt(rect.Pitch);
            for (Int y = 0; y < h; y++)
              std::memcpy(data + ULong(y) * pitch, static_cast<const Byte*>(rect.pBits) + ULong(y) * rect.Pitch,
                          bytes);
            s->UnlockRect();
            ok = true;
          }
        } else {
          surface = s;
          // Ownership has moved to the image; clearing s keeps SafeRelease from releasing it as
          // well.
          s = nullptr;
          setInfo(Int(info.Width), Int(info.Height), 1, IMAGE_NONE,
                  cube_map ? IMAGE_MODE_SURF_SCRATCH : ImageMode(mode));
          ok = !cube_map || toCube(*this, t);
        }
      }
      SafeRelease(s);
    }
  }
  std::free(file);
  if (!ok) del();
  return ok;
}

// ---------------------------------------------------------------- BMP

Bool Image::importBMP(Str name) {
  del();
  File f;
  if (!f.openRead(name)) return false;
  Byte head[14], info[40];
  // A 14-byte file header, then the first 40 bytes of the information header; longer headers are
  // allowed for by header_size.
  if (!f.get(head, 14) || head[0] != 'B' || head[1] != 'M' || !f.get(info, 40)) return false;
  UInt data_offset = Get32(head + 10), header_size = Get32(info);
  Int width = Int(Get32(info + 4)), height = Int(Get32(info + 8));
  UInt bits = Get16(info + 14), compression = Get32(info + 16), colors_used = Get32(info + 32);
  if (bits != 8 && bits != 24 && bits != 32) return false;
  if (header_size < 40 || header_size > f.size) return false;
  // Plain pixels only; 32-bit files may name the standard masks.
  if (compression == 3 && bits == 32) {
    Byte masks[12];
    // The masks follow the 40 bytes just read. Only the order blue, green, red is accepted,
    // because the pixel loop assumes it.
    if (!f.get(masks, 12) || Get32(masks) != 0x00FF0000 || Get32(masks + 4) != 0x0000FF00 ||
        Get32(masks + 8) != 0x000000FF)
      return false;
  } else if (compression != 0) {
    return false;
  }
  Bool top_down = height < 0;
  // A negative height marks rows stored from the top. The lowest Int has no positive counterpart,
  // so it becomes 0 and is refused below.
  if (top_down) height = height == Int(0x80000000) ? 0 : -height;
  if (width <= 0 || height <= 0) return false;

  Color palette[256] = {};
  if (bits == 8) {  // the palette follows the information header
    // Zero, or anything from 256 up, means the full 256 entries, which also keeps the read inside
    // the buffer.
    UInt count = colors_used && colors_used < 256 ? colors_used : 256;
    Byte entries[256 * 4];
    if (!f.seek(Long(14 + header_size)) || !f.get(entries, Int(count * 4))) return false;
    for (UInt i = 0; i < count; i++)
      palette[i] = Color(entries[i * 4 + 2], entries[i * 4 + 1], entries[i * 4], entries[i * 4 + 3]);
  }
  // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, which gives 16 bytes.
  ULong row_bytes = (ULong(width) * bits + 31) / 32 * 4;
  // Proves that the file holds all the rows before memory is taken for them. The offset is
  // compared with the size first, so the subtraction cannot wrap.
  if (data_offset < 14 + header_size || data_offset > f.size ||
      row_bytes * ULong(height) > f.size - data_offset || !f.seek(Long(data_offset)))
    return false;
  if (!create(width, height, 1, bits == 32 ? IMAGE_B8G8R8A8 : IMAGE_R8G8B8, IMAGE_MODE_SOFT, 1)) return false;

  Byte* row = static_cast<Byte*>(std::malloc(row_bytes));
  Bool ok = row != nullptr;
  for (Int r = 0; ok && r < height; r++) {
    // Rows normally run from the bottom up, so the first one read is the last of the image.
    Int y = top_down ? r : height - 1 - r;
    if (!f.get(row, Int(row_bytes))) {
      ok = false;
      break;
    }
    for (Int x = 0; x < width; x++) {
      const Byte* p = row + ULong(x) * (bits / 8);
      Color c = bits == 8 ? palette[p[0]] : bits == 24 ? Color(p[2], p[1], p[0], 255) : Color(p[2], p[1], p[0], p[3]);
      setColor(UInt(x), UInt(y), c);
    }
  }
  std::free(row);
  if (!ok) del();
  return ok;
}

// ---------------------------------------------------------------- TGA

Bool TGAReadRaw(File& f, Image& image, const TGAFormat& format, Int x, Int y, Int n) {
  Int bytes = TGABytes(format.depth);
  // Holds 256 pixels of at most four bytes, which is why longer rows are read in pieces.
  Byte chunk[256 * 4];
  while (n > 0) {
    Int count = n < 256 ? n : 256;
    if (!f.get(chunk, count * bytes)) return false;
    for (Int i = 0; i < count; i++) TGAPut(image, format, x + i, y, chunk + i * bytes);
    x += count;
    n -= count;
  }
  return true;
}

// Decodes one row. state carries a packet that crosses the row's end, as the header of its
// remaining pixels, and 255 means none. At least one pixel is used before the split, so at most
// 127 remain and a stored header stays at 254 or below.
Bool TGAReadRLE(File& f, Image& image, const TGAFormat& format, Int y, Byte& state) {
  Int bytes = TGABytes(format.depth), width = image.w;
  for (Int x = 0; x < width;) {
    Byte header;
    if (state != 255) {
      header = state;
      state = 255;
    } else if (!f.get(&header, 1)) {
      return false;
    }
    Bool run = header & 128;
    // The top bit marks a run, and the low seven bits hold the count less one.
    Int n = (header & 127) + 1, count = n;
    if (x + n > width) {  // the rest of the packet goes on in the next row
      count = width - x;
      Int rest = n - count;
      // With width 10, a run of 5 starting at x = 8 puts 2 pixels here and leaves 3, stored as 128
      // + 3 - 1 = 130.
      state = Byte(run ? 128 + rest - 1 : rest - 1);
    }
    if (run) {
      Long at = Long(f.pos);  // the run's value, read again by the next row
      Byte value[4];
      if (!f.get(value, bytes)) return false;
      for (Int i = 0; i < count; i++) TGAPut(image, format, x + i, y, value);
      // The next row reads the value again, so the file steps back to it. Raw packets need no step
      // back, as their remaining pixels come next in the file.
      if (state != 255) f.seek(at);
    } else if (!TGAReadRaw(f, image, format, x, y, count)) {
      return false;
    }
    x += count;
  }
  return true;
}

Bool Image::importTGA(Str name) {
  del();
  File f;
  if (!f.openRead(name)) return false;
  Byte head[18];
  if (!f.get(head, 18)) return false;
  Int id_length = head[0], map_type = head[1], image_type = head[2];
  Int map_first = Int(Get16(head + 3)), map_length = Int(Get16(head + 5)), map_entry = head[7];
  Int width = Int(Get16(head + 12)), height = Int(Get16(head + 14)), depth = head[16], descriptor = head[17];
  if (image_type != 1 && image_type != 2 && image_type != 3 && image_type != 9 && image_type != 10 &&
      image_type != 11)
    return false;
  // The limit on map_length matches the 256 entries of the palette and of the read buffer below.
  if (!width || !height || !depth || map_length > 256) return false;
  if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) return false;
  if (!f.skip(id_length)) return false;

  // The colour map: applied to the 8-bit indexes of colour-mapped files, else skipped.
  Color palette[256];
  TGAFormat format;
  format.depth = depth;
  if (map_type) {
    Int entry_bytes = TGABytes(map_entry);
    Bool mapped = (image_type == 1 || image_type == 9) && depth == 8 &&
                  (map_entry == 15 || map_entry == 16 || map_entry == 24 || map_entry == 32);
    // A map that does not apply still has to be passed over, because the pixels come after it.
    if (mapped) {
      Byte entries[256 * 4];
      if (!f.get(entries, map_length * entry_bytes)) return false;
      for (Int i = 0; i < map_length; i++) palette[i] = TGAColor(entries + i * entry_bytes, map_entry);
      format.palette = palette;
      format.paletteFirst = map_first;
      format.paletteCount = map_length;
    } else if (!f.skip(Long(map_length) * entry_bytes)) {
      return false;
    }
  }
  // A packet of at least two bytes gives at most 128 pixels: larger claims are damage.
  if (ULong(width) * ULong(height) > (f.left() / ULong(1 + TGABytes(depth)) + 1) * 128) return false;

  // Eight-bit pixels without a map stay grey, and mapped ones take alpha only from 32-bit entries.
  ImageType type = depth == 32 ? IMAGE_B8G8R8A8 : depth > 8 ? IMAGE_R8G8B8
                   : !format.palette ? IMAGE_L8
                   : map_entry == 32 ? IMAGE_B8G8R8A8
                                     : IMAGE_R8G8B8;
  if (!create(width, height, 1, type, IMAGE_MODE_SOFT, 1)) return false;
  // Types 9, 10 and 11 are the run-length forms of 1, 2 and 3.
  Bool rle = image_type >= 9;
  // Lives outside the row loop so that a packet can continue in the next row.
  Byte state = 255;
  for (Int r = 0; r < height; r++) {
    // Bit 32 of the descriptor means that the first row is the top one.
    Int y = descriptor & 32 ? r : height - 1 - r;
    if (f.atEnd()) return false;  // the rows read so far stay
    if (!(rle ? TGAReadRLE(f, *this, format, y, state) : TGAReadRaw(f, *this, format, 0, y, width))) return false;
  }
  return true;
}

// ---------------------------------------------------------------- layered documents

Bool Image::importPSD(Str name) {
  File f;
  if (!f.openRead(name)) {
    del();
    return false;
  }
  PsdReader reader;
  // LoadPSD fills this image directly, so a failed read is cleared below.
  if (LoadPSD(reader, f, *this)) return true;
  del();
  return false;
}

}  // namespace OE
