// Copying images into other sizes, pixel types, modes and mip counts; cube strips;
// resizing; height maps turned into normal maps.
#include <cstring>

#include "engine/app/display.h"
#include "engine/app/draw_batch.h"
#include "engine/app/fatal.h"
#include "engine/app/cpu.h"
#include "engine/core/integer.h"
#include "engine/core/parallel_for.h"
#include "engine/graphics/image.h"
#include "engine/graphics/shader_main.h"
#include "engine/math/scalar.h"
#include "engine/render/renderer.h"
#include "engine/render/view.h"
#include "platform/d3dx/d3dx9.h"
#include "platform/d3dx/pixel_codec.h"

namespace OE {

namespace {

// The cube face at each position of a strip, from the left.
constexpr D3DCUBEMAP_FACES StripFaces[6] = {
    D3DCUBEMAP_FACE_NEGATIVE_X, D3DCUBEMAP_FACE_POSITIVE_Z, D3DCUBEMAP_FACE_POSITIVE_X,
    D3DCUBEMAP_FACE_NEGATIVE_Z, D3DCUBEMAP_FACE_NEGATIVE_Y, D3DCUBEMAP_FACE_POSITIVE_Y,
};

// The modes that copy converts between: textures, software images and plain surfaces.
Bool CopyMode(ImageMode mode) {
  return mode == IMAGE_MODE_TEXTURE || mode == IMAGE_MODE_SOFT || mode == IMAGE_MODE_SURF_SCRATCH ||
         mode == IMAGE_MODE_SURF_SYSTEM || mode == IMAGE_MODE_SURF;
}

// D3DX surface load under the display lock.
Bool LoadSurface(IDirect3DSurface9* dest, const RECT* dest_rect, IDirect3DSurface9* src, const RECT* src_rect,
                 DWORD filter) {
  if (!dest || !src) return false;
  DisplayLocker locker;
  return SUCCEEDED(D3DXLoadSurfaceFromSurface(dest, nullptr, dest_rect, src, nullptr, src_rect, filter, 0));
}

// Scale and offset that map new pixel positions onto old ones along one axis.
void AxisMapping(Int old_size, Int new_size, Bool keep_edges, float& s, float& o) {
  if (keep_edges) {
    if (new_size > 1) {
      s = float(old_size - 1) / float(new_size - 1);
      o = 0;
    } else {  // one pixel: the middle of the old row
      s = 0;
      o = float(old_size - 1) * 0.5f;
    }
  } else {
    s = float(old_size) / float(new_size);
    o = (s - 1) * 0.5f;
  }
}

// Every pixel of dest's locked level samples src's at (x * sx + ox, y * sy + oy), clamped
// at the edges: filter 0 nearest, 2 bicubic, else bilinear. Types of one channel are
// sampled as one float.
void Resample(const Image& src, Image& dest, float sx, float ox, float sy, float oy, Int filter) {
  Bool one = ImageTypes[dest.type].channels < 2;
  for (Int y = dest.lh - 1; y >= 0; y--) {
    float fy = float(y) * sy + oy;
    for (Int x = dest.lw - 1; x >= 0; x--) {
      float fx = float(x) * sx + ox;
      if (one) {
        float v = filter == 0   ? src.pixelF(UInt(Round(fx)), UInt(Round(fy)))
                  : filter == 2 ? src.getPixelF(fx, fy, true)
                                : src.pixelFLinear(fx, fy, true);
        dest.setPixelF(UInt(x), UInt(y), v);
      } else {
        Vec4 c = filter == 0   ? src.colorF(UInt(Round(fx)), UInt(Round(fy)))
                 : filter == 2 ? src.colorFCubic(fx, fy, true)
                               : src.colorFLinear(fx, fy, true);
        dest.setColorF(UInt(x), UInt(y), c);
      }
    }
  }
}

// Block compression of 8-bit pixels, one block row per call.
struct BlockJob {
  D3DFORMAT format;
  const Byte* src;
  UInt srcPitch, srcW, srcH;
  Bool bgra;
  UInt w, h;  // the destination surface
  Byte* data;
  UInt pitch;
  Bool ok;
};

void CompressBlockRow(Int row, void* user) {
  BlockJob& job = *static_cast<BlockJob*>(user);
  if (!d3dx::EncodeBlockRows8(job.format, job.src, job.srcPitch, job.srcW, job.srcH, job.bgra, job.w, job.h,
                              job.data, job.pitch, UInt(row), 1))
    job.ok = false;
}

// Fills level 0 of dest, of a DXT type, from an uncompressed 8-bit RGBA or BGRA image of the
// same size: the blocks D3DX writes from the same pixels, the block rows spread over the
// cores. False when dest is no DXT surface (the caller then goes through D3DX).
Bool CompressBlocks(Image& src, Image& dest, Bool& done) {
  done = false;
  D3DSURFACE_DESC desc{};
  if (!dest.surface || FAILED(dest.surface->GetDesc(&desc)) || !d3dx::IsBlockFormat(desc.Format)) return true;
  done = true;
  if (!src.lock(LOCK_READ)) return false;
  D3DLOCKED_RECT rect{};
  HRESULT locked;
  {
    DisplayLocker locker;
    locked = dest.surface->LockRect(&rect, nullptr, 0);
  }
  if (FAILED(locked)) {
    src.unlock();
    return false;
  }
  BlockJob job{desc.Format, src.data, src.pitch, UInt(src.lw), UInt(src.lh), src.type == IMAGE_B8G8R8A8,
               desc.Width, desc.Height, static_cast<Byte*>(rect.pBits), UInt(rect.Pitch), true};
  Int threads = CpuCores() > 0 ? CpuCores() : 1;
  ParallelFor(Int((desc.Height + 3) / 4), CompressBlockRow, &job, threads);
  {
    DisplayLocker locker;
    dest.surface->UnlockRect();
  }
  src.unlock();
  return job.ok;
}

}  // namespace

// ---------------------------------------------------------------- copy

Bool Image::copy(Image& dest, Int w, Int h, ImageType type, ImageMode mode, Int mips, Int filter) {
  if (!this->type) {
    dest.del();
    return true;
  }
  if (w < 1) w = this->w;
  if (h < 1) h = this->h;
  if (type < 0) type = this->type;
  if (type == IMAGE_NONE) type = IMAGE_B8G8R8A8;
  if (UInt(type) >= UInt(IMAGE_TYPES)) return false;
  if (mode < 0) mode = this->mode;
  if (mips < 0) mips = w == this->w && h == this->h ? this->mips : this->mips == 1 ? 1 : 0;
  if (mips == 0)
    mips = IsPVRTC(type) ? MipCount(Int(NextPowerOf2(UInt(w))), Int(NextPowerOf2(UInt(h))), d) : MipCount(w, h, d);

  if (mode == IMAGE_MODE_SOFT) {
    if (ImageTypes[type].compressed) type = IMAGE_B8G8R8A8;
  } else if (!ImageTypeFormat(type)) {
    type = IMAGE_B8G8R8A8;
  }
  if (&dest == this && w == this->w && h == this->h && type == this->type && mips == this->mips &&
      mode == this->mode)
    return true;

  if (mode == IMAGE_MODE_CUBE) {  // through the strip of the faces; size and mips stay
    if (this->mode != IMAGE_MODE_CUBE) return false;
    Image strip;
    if (!strip.fromCube(*this, this->type, IMAGE_MODE_SOFT)) return false;
    return dest.toCube(strip, type);
  }
  if (!CopyMode(mode) || !CopyMode(this->mode)) return false;

  Image temp;
  if (!temp.create(w, h, 1, type, mode, mips)) return false;
  Image expanded;
  Image* src = this;
  if (compressed()) {  // block data is expanded by D3DX from the source's surface
    if (!surface || !expanded.create(this->w, this->h, 1, IMAGE_B8G8R8A8, IMAGE_MODE_SURF_SCRATCH, 1) ||
        !LoadSurface(expanded.surface, nullptr, surface, nullptr, D3DX_FILTER_NONE))
      return false;
    src = &expanded;
  }
  if (!temp.compressed()) {
    if (!src->copySoft(temp, filter)) return false;
  } else {  // plain 8-bit pixels (resampled when the size changes), then compressed
    Image plain;
    Image* from = src;
    if (w != src->w || h != src->h || (src->type != IMAGE_B8G8R8A8 && src->type != IMAGE_R8G8B8A8)) {
      if (!plain.create(w, h, 1, IMAGE_B8G8R8A8, IMAGE_MODE_SURF_SCRATCH, 1) || !src->copySoft(plain, filter))
        return false;
      from = &plain;
    }
    Bool done;
    if (!CompressBlocks(*from, temp, done)) return false;
    if (!done) {  // no DXT surface: D3DX compresses from a plain surface
      if (from != &plain && (!plain.create(w, h, 1, IMAGE_B8G8R8A8, IMAGE_MODE_SURF_SCRATCH, 1) ||
                             !src->copySoft(plain, filter)))
        return false;
      if (!LoadSurface(temp.surface, nullptr, plain.surface, nullptr, D3DX_FILTER_NONE)) return false;
    }
  }
  temp.updateMipMaps();
  Swap(temp, dest);
  temp.del();
  return true;
}

Image& Image::mustCopy(Image& dest, Int w, Int h, ImageType type, ImageMode mode, Int mips, Int filter) {
  if (!copy(dest, w, h, type, mode, mips, filter))
    Exit(PickLanguageText("Can't copy texture", 21, u"Nie można skopiować tekstury"));
  return *this;
}

Bool Image::copySoft(Image& dest, Int filter) {
  if (!lock(LOCK_READ)) return false;
  if (!dest.lock(LOCK_WRITE)) {
    unlock();
    return false;
  }
  if (w == dest.w && h == dest.h) {
    if (type == dest.type) {  // rows as they are (rows of blocks for the block types)
      UInt bytes = pitch < dest.pitch ? pitch : dest.pitch;
      Int rows = compressed() ? (lh + 3) / 4 : lh;
      for (Int y = 0; y < rows; y++)
        std::memmove(dest.data + ULong(y) * dest.pitch, data + ULong(y) * pitch, bytes);
    } else if (!highPrecision() && !dest.highPrecision()) {
      for (Int y = h - 1; y >= 0; y--)
        for (Int x = w - 1; x >= 0; x--) dest.setColor(UInt(x), UInt(y), color(UInt(x), UInt(y)));
    } else {
      for (Int y = h - 1; y >= 0; y--)
        for (Int x = w - 1; x >= 0; x--) dest.setColorF(UInt(x), UInt(y), colorF(UInt(x), UInt(y)));
    }
  } else {
    float sx = float(w) / float(dest.w), sy = float(h) / float(dest.h);
    Resample(*this, dest, sx, (sx - 1) * 0.5f, sy, (sy - 1) * 0.5f, filter);
  }
  dest.unlock();
  unlock();
  return true;
}

// ---------------------------------------------------------------- cube maps

Bool Image::fromCube(const Image& cube, ImageType type, ImageMode mode) {
  if (cube.mode != IMAGE_MODE_CUBE || !cube.cube) return false;
  if (type <= 0) type = cube.type;
  if (mode == IMAGE_MODE_CUBE) mode = IMAGE_MODE_SOFT;
  Int h = cube.h;
  Image strip;
  strip.mustCreate(6 * h, h, 1, type, IMAGE_MODE_SURF_SCRATCH, 1);
  for (Int i = 5; i >= 0; i--) {
    DisplayLocker locker;
    IDirect3DSurface9* face = nullptr;
    if (FAILED(cube.cube->GetCubeMapSurface(StripFaces[i], 0, &face)) || !face) continue;
    D3DSURFACE_DESC desc{};
    face->GetDesc(&desc);
    RECT rect = {LONG(i * h), 0, LONG((i + 1) * h), LONG(h)};
    D3DXLoadSurfaceFromSurface(strip.surface, nullptr, &rect, face, nullptr, nullptr,
                               desc.Height == UInt(h) ? D3DX_FILTER_POINT : D3DX_FILTER_LINEAR, 0);
    face->Release();
  }
  strip.mustCopy(*this, -1, -1, type, mode, -1, 1);
  return true;
}

Bool Image::toCube(const Image& src, ImageType type) {
  if (src.mode == IMAGE_MODE_CUBE || !src.type) return false;
  Image temp;
  const Image* from = &src;
  if (!src.surface) {  // software pixels go through a scratch surface
    const_cast<Image&>(src).mustCopy(temp, -1, -1, ImageType(-1), IMAGE_MODE_SURF_SCRATCH, 1, 1);
    from = &temp;
  }
  if (type <= 0) type = from->type;
  Int edge = from->h;
  Image cube;
  if (!cube.create(edge, edge, 1, type, IMAGE_MODE_CUBE, 1)) return false;
  Bool strip = float(from->w) / float(from->h) >= 3.5f;
  for (Int i = 5; i >= 0; i--) {
    DisplayLocker locker;
    IDirect3DSurface9* face = nullptr;
    if (FAILED(cube.cube->GetCubeMapSurface(StripFaces[i], 0, &face)) || !face) continue;
    RECT rect = strip ? RECT{LONG(i * edge), 0, LONG((i + 1) * edge), LONG(edge)}
                      : RECT{0, 0, LONG(from->w), LONG(edge)};
    D3DXLoadSurfaceFromSurface(face, nullptr, nullptr, from->surface, nullptr, &rect,
                               rect.right - rect.left == from->w ? D3DX_FILTER_POINT : D3DX_FILTER_LINEAR, 0);
    face->Release();
  }
  Swap(*this, cube);
  return true;
}

// ---------------------------------------------------------------- block compression around work

Bool Image::uncompress(ImageType& type, ImageMode& mode, Int& mips) {
  type = this->type;
  mode = this->mode;
  mips = this->mips;
  if (!this->type) return false;
  if (!compressed()) return true;
  return copy(*this, -1, -1, IMAGE_B8G8R8A8, IMAGE_MODE_SOFT, 1, 1);
}

Bool Image::recompress(ImageType type, ImageMode mode, Int mips) {
  if (!IsCompressed(type)) return true;
  return copy(*this, -1, -1, type, mode, mips, 1);
}

// ---------------------------------------------------------------- resizing

Image& Image::resize(Int w, Int h, Int filter, Bool keep_edges) {
  if (!type || (w == this->w && h == this->h) || w < 1 || h < 1) return *this;
  Bool was_compressed = compressed();
  ImageType old_type;
  ImageMode old_mode;
  Int old_mips;
  if (!uncompress(old_type, old_mode, old_mips)) return *this;
  if (old_mips > 1) old_mips = 0;

  float sx, ox, sy, oy;
  AxisMapping(this->w, w, keep_edges, sx, ox);
  AxisMapping(this->h, h, keep_edges, sy, oy);
  Image temp;
  Int faces = mode == IMAGE_MODE_CUBE ? 6 : 1;  // every face of a cube, not just the first
  for (Int face = 0; face < faces; face++) {
    if (!lock(LOCK_READ, 0, face)) return *this;
    if (!temp.type) temp.mustCreate(w, h, 1, type, mode, was_compressed ? 1 : old_mips);
    if (!temp.lock(LOCK_WRITE, 0, face)) {
      unlock();
      return *this;
    }
    Resample(*this, temp, sx, ox, sy, oy, filter);
    temp.unlock();
    unlock();
  }
  temp.updateMipMaps();
  Swap(*this, temp);
  if (was_compressed) recompress(old_type, old_mode, old_mips);
  temp.del();
  return *this;
}

// ---------------------------------------------------------------- normal maps

Image& Image::bumpToNormal(Image& dest, float scale) {
  if (!type) return dest;
  Image expanded;
  Image* src = this;
  if (compressed()) {
    if (!copy(expanded, -1, -1, IMAGE_B8G8R8A8, IMAGE_MODE_SOFT, 1, 1)) return dest;
    src = &expanded;
  }
  if (!src->lock(LOCK_READ)) return dest;
  Image result;
  if (!result.create(w, h, 1, IMAGE_B8G8R8A8, mode, 0) || !result.lock(LOCK_WRITE)) {
    src->unlock();
    return dest;
  }

  // Heights: the raw value of one-channel types (floats for the float types), else red.
  ImageType t = src->type;
  Bool one = ImageTypes[t].channels == 1;
  Bool floats = t == IMAGE_F16 || t == IMAGE_F32;
  double k = one && !floats ? 1.0 / (double(1ull << (8 * src->byte_pp)) - 1.0) : one ? 1.0 : 1.0 / 255;
  scale *= float(k);
  auto height = [&](Int x, Int y) -> float {
    if (floats) return src->pixelF(UInt(x), UInt(y));
    if (one) return float(src->pixel(UInt(x), UInt(y)));
    return float(src->color(UInt(x), UInt(y)).r);
  };
  Int w = this->w, h = this->h;
  for (Int y = 0; y < h; y++)
    for (Int x = 0; x < w; x++) {
      float left = height((x - 1 + w) % w, y), right = height((x + 1) % w, y);
      float up = height(x, (y - 1 + h) % h), down = height(x, (y + 1) % h);
      Vec n((left - right) * scale, (up - down) * scale, 2);
      n.normalize();
      float here = height(x, y);
      Byte alpha = floats ? Byte(Round(Sat(here) * 255)) : one ? Byte(Round(float(here * 255 * k))) : Byte(here);
      Color c(Byte(Round(n.x * 127) + 128), Byte(Round(n.y * 127) + 128), Byte(Round(n.z * 127) + 128), alpha);
      result.setPixel(UInt(x), UInt(y), ColorToRaw(IMAGE_B8G8R8A8, c));
    }
  src->unlock();
  result.unlock();
  result.updateMipMaps();
  Swap(result, dest);
  result.del();
  return dest;
}

// ---------------------------------------------------------------- copies on the card

namespace {

// A rectangle of pixels for StretchRect: scaled by the render scale when asked, clamped to
// the image; false when nothing of it is left.
Bool StretchRectOf(const RectI& given, const Image& img, Bool scale, RECT& out) {
  RectI r = given;
  if (scale) ScaleToRenderRes(r, img.scale_mode);
  if (r.min.x < 0) r.min.x = 0;
  if (r.min.y < 0) r.min.y = 0;
  if (r.max.x > img.w) r.max.x = img.w;
  if (r.max.y > img.h) r.max.y = img.h;
  if (r.max.x <= r.min.x || r.max.y <= r.min.y) return false;
  out = RECT{r.min.x, r.min.y, r.max.x, r.max.y};
  return true;
}

}  // namespace

void Image::copyHw(Image& dest, Bool restore_targets, const RectI* src_rect, const RectI* dest_rect,
                   Bool scale_rects) {
  if (&dest == this) return;
  Renderer& r = TheRenderer;

  if (this == &r.backBuffer) {  // the back buffer is copied by the device, not drawn
    if (!surface || !dest.surface || !D3DDevice) return;
    RECT from, to;
    if (src_rect && !StretchRectOf(*src_rect, *this, scale_rects, from)) return;
    if (dest_rect && !StretchRectOf(*dest_rect, dest, scale_rects, to)) return;
    D3DDevice->StretchRect(surface, src_rect ? &from : nullptr, dest.surface, dest_rect ? &to : nullptr,
                           D3DTEXF_LINEAR);
    return;
  }

  Image* saved[5] = {r.boundCol[0], r.boundCol[1], r.boundCol[2], r.boundCol[3], r.boundDepth};
  // Binding a target resets the viewport to the whole of it: restoring puts back the view the
  // drawing was in (one of several views on the screen, say).
  D3DVIEWPORT9 savedViewport{};
  const Bool viewportSaved = restore_targets && D3DDevice && D3DDevice->GetViewport(&savedViewport) == D3D_OK;
  const Bool savedPartial = ViewPartial;
  r.setRT(&dest, nullptr, nullptr, nullptr, nullptr, false);
  const Byte blending = D.alpha(ALPHA_NONE);

  DrawBatch& batch = TheDrawBatch;
  batch.image(this);
  batch.shader(MainShader.Draw);
  batch.begin(3, 2);
  if (float* v = reinterpret_cast<float*>(batch.addVtx(4))) {
    float x0 = -1, y0 = 1, x1 = 1, y1 = -1;  // top-left and bottom-right corners
    if (dest_rect) {
      RectI d = *dest_rect;
      if (scale_rects) ScaleToRenderRes(d, dest.scale_mode);
      x0 = 2.0f * float(d.min.x) / float(dest.hw_w) - 1;
      x1 = 2.0f * float(d.max.x) / float(dest.hw_w) - 1;
      y0 = 1 - 2.0f * float(d.min.y) / float(dest.hw_h);
      y1 = 1 - 2.0f * float(d.max.y) / float(dest.hw_h);
    }
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (src_rect) {
      RectI s = *src_rect;
      if (scale_rects) ScaleToRenderRes(s, scale_mode);
      u0 = float(s.min.x) / float(hw_w);
      u1 = float(s.max.x) / float(hw_w);
      v0 = float(s.min.y) / float(hw_h);
      v1 = float(s.max.y) / float(hw_h);
    }
    const float quad[16] = {x0, y0, u0, v0, x1, y0, u1, v0, x0, y1, u0, v1, x1, y1, u1, v1};
    std::memcpy(v, quad, sizeof(quad));
    batch.end();
  } else {
    batch.clear();
  }

  D.alpha(blending);
  if (restore_targets) {
    r.setRT(saved[0], saved[1], saved[2], saved[3], saved[4], false);
    if (viewportSaved) D3DDevice->SetViewport(&savedViewport);
    ViewPartial = savedPartial;
    if (MainShader.PixelOffset) MainShader.PixelOffset->set(PixelOffset);
  }
}

}  // namespace OE
