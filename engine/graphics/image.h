#pragma once

#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/graphics/image_type.h"
#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vec.h"

namespace OE {

struct File;

// What an image is: a Direct3D resource of one kind, or pixels in memory.
enum ImageMode : Int {
  IMAGE_MODE_TEXTURE = 0,        // 2D texture, managed, with mips
  IMAGE_MODE_VOLUME = 1,         // volume texture, managed, with mips
  IMAGE_MODE_CUBE = 2,           // cube texture, managed, with mips
  IMAGE_MODE_SOFT = 3,           // memory block, always locked
  IMAGE_MODE_RT = 4,             // render-target texture
  IMAGE_MODE_SURF_SCRATCH = 5,   // plain surfaces, lockable
  IMAGE_MODE_SURF_SYSTEM = 6,
  IMAGE_MODE_SURF = 7,
  IMAGE_MODE_SURF_RT = 8,        // render-target surface, multisampled by the display setting
  IMAGE_MODE_RT_CUBE = 9,        // cube render target
  IMAGE_MODE_DS = 10,            // depth-stencil surface
  IMAGE_MODE_DS_MS = 11,         // depth-stencil surface, multisampled
  IMAGE_MODE_DS_TEXTURE = 12,    // depth texture (INTZ, RAWZ, DF24)
  IMAGE_MODE_DS_TEXTURE2 = 13,   // depth texture (D24S8, D24X8)
};

enum LockMode : Byte {
  LOCK_READ = 1,
  LOCK_WRITE = 2,
  LOCK_READ_WRITE = 3,
};

// Releases a counted Direct3D object and clears the pointer; null does nothing.
template <typename T>
inline void SafeRelease(T*& p) {
  if (p) {
    p->Release();
    p = nullptr;
  }
}

// The engine's image: a texture, volume, cube, render target, depth buffer, plain
// surface or software image, with its requested and hardware sizes and, while a
// level is locked, that level's pixels. Moved by raw byte copies; owns one reference
// of each Direct3D object and, in software mode, its pixel block.
struct Image {
  Int w = 0, h = 0, d = 0;           // requested size
  Int lw = 0, lh = 0, ld = 0;        // size of the locked level
  Int hw_w = 0, hw_h = 0, hw_d = 0;  // size of level 0 of the resource
  Byte mips = 0;
  Byte byte_pp = 0;
  Byte lock_level = 0;
  Byte lock_face = 0;
  Byte lock_mode = 0;
  Byte scale_mode = 0;
  UInt pitch = 0;        // bytes per row (per row of blocks for the block types)
  UInt slice_pitch = 0;  // bytes per depth slice
  Byte* data = nullptr;
  IDirect3DSurface9* surface = nullptr;
  IDirect3DBaseTexture9* base = nullptr;  // not a reference of its own
  IDirect3DTexture9* texture = nullptr;
  IDirect3DVolumeTexture9* volume = nullptr;
  IDirect3DCubeTexture9* cube = nullptr;
  ImageType type = IMAGE_NONE;
  ImageMode mode = IMAGE_MODE_TEXTURE;

  Image() = default;
  Image(Int w, Int h, Int d, ImageType type, ImageMode mode, Int mips);
  ~Image() { del(); }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // ---- the object
  Bool create(Int w, Int h, Int d, ImageType type, ImageMode mode, Int mips);
  void mustCreate(Int w, Int h, Int d, ImageType type, ImageMode mode, Int mips);
  void createSoft(Int w, Int h, ImageType type);
  Image& del();
  Bool lock(LockMode lock_mode = LOCK_READ_WRITE, Int level = 0, Int face = 0);
  Image& unlock();
  Image& updateMipMaps();
  Bool share(const Image& src);
  Bool setFromBackBuffer();
  Bool multiSample() const { return mode == IMAGE_MODE_SURF_RT || mode == IMAGE_MODE_DS_MS; }
  Bool highPrecision() const;
  Bool compressed() const { return ImageTypes[type].compressed != 0; }

  // ---- pixels of the locked level; outside or without data: nothing, zero
  UInt pixel(UInt x, UInt y) const;
  UInt pixel(UInt x, UInt y, UInt z) const;
  void setPixel(UInt x, UInt y, UInt raw);
  void setPixel(UInt x, UInt y, UInt z, UInt raw);
  Color color(UInt x, UInt y) const;
  Color color(UInt x, UInt y, UInt z) const;
  void setColor(UInt x, UInt y, Color c);
  void setColor(UInt x, UInt y, UInt z, Color c);
  Vec4 colorF(UInt x, UInt y) const;
  Vec4 colorF(UInt x, UInt y, UInt z) const;
  void setColorF(UInt x, UInt y, const Vec4& c);
  void setColorF(UInt x, UInt y, UInt z, const Vec4& c);
  void setPixelF(UInt x, UInt y, float v);
  float pixelF(UInt x, UInt y) const;
  // The pixel of a DXT3 or DXT5 image, decoded from its block.
  Color decodeBlock(UInt x, UInt y) const;
  Color decodeBlock(UInt x, UInt y, UInt z) const;

  // Bilinear and bicubic (Catmull-Rom) samples; clamp, else wrap.
  float pixelFLinear(float x, float y, Bool clamp = true) const;
  Vec4 colorFLinear(float x, float y, Bool clamp = true) const;
  float getPixelF(float x, float y, Bool clamp = true) const;
  Vec4 colorFCubic(float x, float y, Bool clamp = true) const;

  Image& clear();
  void clearHw(const Vec4& color);

  // ---- copy, conversion and resizing (negative arguments keep this image's values)
  Bool copy(Image& dest, Int w = -1, Int h = -1, ImageType type = ImageType(-1), ImageMode mode = ImageMode(-1),
            Int mips = -1, Int filter = 1);
  Image& mustCopy(Image& dest, Int w = -1, Int h = -1, ImageType type = ImageType(-1),
                  ImageMode mode = ImageMode(-1), Int mips = -1, Int filter = 1);
  // Level 0 into level 0 of dest, resampled to dest's size and converted to its type;
  // false when either cannot be locked.
  Bool copySoft(Image& dest, Int filter);
  // A cube texture from a strip of six faces (3.5 or more times as wide as high) or from
  // one picture shown on every face; the strip of a cube's faces.
  Bool toCube(const Image& src, ImageType type = IMAGE_NONE);
  Bool fromCube(const Image& cube, ImageType type = IMAGE_NONE, ImageMode mode = IMAGE_MODE_SOFT);
  // Around work on the pixels of a block-compressed image: an uncompressed software
  // image, and back to the remembered type, mode and mips.
  Bool uncompress(ImageType& type, ImageMode& mode, Int& mips);
  Bool recompress(ImageType type, ImageMode mode, Int mips);
  Image& resize(Int w, Int h, Int filter = 1, Bool keep_edges = false);
  Image& bumpToNormal(Image& dest, float scale);
  // Copies into dest on the graphics card: by StretchRect from the renderer's back buffer,
  // else by drawing this image as one quad into dest. Rectangles are in pixels of the
  // resources, scaled by each image's render scale when scale_rects is set.
  void copyHw(Image& dest, Bool restore_targets, const RectI* src_rect = nullptr, const RectI* dest_rect = nullptr,
              Bool scale_rects = false);

  // ---- immediate drawing in screen units (image_draw.cpp); c multiplies, a adds. The
  // coloured forms draw nothing when both alphas are 0 in the blending alpha mode.
  void draw(const Rect& r) const;
  void drawTinted(Color c, Color a, const Rect& r) const;
  void drawTransposed(Color c, Color a, const Rect& r) const;
  void drawFit(const Rect& r) const;
  void drawFit(Color c, Color a, const Rect& r) const;
  // y is the top edge.
  void drawPart(Color c, Color a, float x, float y, float w, float h, float tx0, float ty0, float tx1,
                float ty1) const;
  // Repeats every 1 / scale screen units.
  void drawTiled(Color c, Color a, const Rect& r, float scale) const;
  // A band of the given width along the inside of r, the image repeating along it.
  void drawFrameStrip(Color c, Color a, const Rect& r, float width) const;
  // Nine-slice grid without its centre cell, with it, and with u and v exchanged.
  void drawFrame(Color c, Color a, const Rect& r, float border, float texBorder) const;
  void drawBorder(Color c, Color a, const Rect& r, float border, float texBorder) const;
  void drawBorderTransposed(Color c, Color a, const Rect& r, float border, float texBorder) const;
  // The image over the whole target with the main shader's "DrawC", untinted.
  void drawC() const;
  // A camera-facing sprite at pos; sets the alpha mode and leaves it set.
  void drawBillboard(Color c, float sx, float sy, const Vec& pos, Byte alphaMode) const;

  // ---- filters over level 0 (every slice and face)
  Image& blur(Byte range, Bool clamp);
  Image& blurX(Byte range, Bool clamp);
  Image& blurY(Byte range, Bool clamp);
  Image& blurZ(Byte range, Bool clamp);
  Bool minMax(Vec4& min, Vec4& max);
  Image& mulAdd(const Vec4& mul, const Vec4& add);
  Image& normalize(Bool r, Bool g, Bool b, Bool a);

  // ---- import of image files (negative type, mode or mips: as loaded)
  Bool import(Str name, Int type = -1, Int mode = -1, Int mips = -1);
  void mustImport(Str name, Int type = -1, Int mode = -1, Int mips = -1);
  Bool importFile(Str name, Int type = -1, Int mode = -1, Int mips = -1);
  Bool importBMP(Str name);
  Bool importTGA(Str name);
  Bool importPSD(Str name);

  // ---- GFX files
  Bool save(File& f);
  Bool saveData(File& f);
  Bool save(Str name);
  Bool load(File& f);
  Bool loadData(File& f);
  Bool load(Str name);
  Bool loadDataConverted(File& f, Int w, Int h, Int d, Int mips, ImageType type, ImageMode mode);
  Bool savePVRTC(File& f);
  Bool loadPVRTC(File& f);

 private:
  Bool setInfo(Int w, Int h, Int d, ImageType type, ImageMode mode);
  Byte* pixelAddress(UInt x, UInt y, UInt z) const;
  Color decodeBlockAt(const Byte* block, UInt x, UInt y) const;
};

// The optional PVRTC codec of GFX files, never installed by this system. Outputs
// are blocks of the C heap, released by the caller with free.
//   compress: w x h R8G8B8A8 pixels -> compressed bytes
//   decompress: compressed bytes -> w x h colours of 4 bytes
typedef Bool (*PVRTCCompressFunc)(Int w, Int h, const void* pixels, Bool two_bit, void*& out, Int& out_size);
typedef Bool (*PVRTCDecompressFunc)(Int w, Int h, const void* data, Bool two_bit, void*& out, Int& out_size);
extern PVRTCCompressFunc PVRTCCompress;
extern PVRTCDecompressFunc PVRTCDecompress;

// The pixel type of a type code of GFX files of versions 0 to 2.
ImageType ImageTypeFromOld(Byte code);

// Exchanges every field of two images (ownership moves with them).
void Swap(Image& a, Image& b);

// An image array deletes its images, from the last to the first, before its block.
template <>
inline void Mems<Image>::del() {
  for (Int i = count - 1; i >= 0; i--) data[i].del();
  Free(data);
  count = 0;
}

// Resizing an image array releases the surplus images and starts new ones empty.
template <>
inline void Mems<Image>::setCount(Int n) {
  if (n < 0) n = 0;
  for (Int i = count - 1; i >= n; i--) data[i].del();
  Int old = count;
  void* p = data;
  ResizeMems(p, count, n, Int(sizeof(Image)));
  data = static_cast<Image*>(p);
  for (Int i = old; i < count; i++) new (&data[i]) Image;
}

// Raw pixel values and 8-bit colours.
Color RawToColor(UInt raw, ImageType type);
UInt ColorToRaw(ImageType type, Color c);

}  // namespace OE
