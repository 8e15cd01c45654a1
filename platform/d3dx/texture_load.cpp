// Loading surfaces and textures from files, memory and other surfaces, and the mip filter.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3dx/d3dx9.h"
#include "platform/d3dx/image_file.h"
#include "platform/d3dx/pixel_codec.h"

namespace d3dx {
namespace {

// Brings an image from a file, memory or another surface into float pixels, resamples it and
// encodes it into a Direct3D surface. Each source is first decoded into a Pixels, and Store then
// does the resampling, colour key and encoding for every surface loader. Texture creation uses the
// file's own mip levels as far as they go and leaves the rest to D3DXFilterTexture, which builds
// each level from the one above it. Source locks are released before the destination is locked, so
// the two may be the same surface.
struct Pixels {
  std::vector<Rgba> px;
  UINT w = 0, h = 0;
};

// Area-weighted resampling along one axis (used for reductions).
void BoxAxis(const std::vector<Rgba>& in, UINT w, UINT h, UINT nw, bool alongX, std::vector<Rgba>& out) {
  // alongX picks the axis that shrinks from n to nw, while the other keeps its length. w is the
  // row length of the input in both cases.
  UINT n = alongX ? w : h, other = alongX ? h : w;
  out.assign((size_t)(alongX ? nw * h : w * nw), Rgba{0, 0, 0, 0});
  double scale = (double)n / nw;
  for (UINT i = 0; i < nw; i++) {
    double a = i * scale, b = (i + 1) * scale;
    for (UINT o = 0; o < other; o++) {
      Rgba s{0, 0, 0, 0};
      // Each source pixel counts by how much of it lies between a and b. Going from 3 to 2, the
      // scale is 1.5: the first output takes 1 and 0.5 of pixels 0 and 1, the second 0.5 and 1 of
      // pixels 1 and 2, each sum divided by 1.5. The test k < n guards against b rounding past the
      // end.
      for (UINT k = (UINT)a; k < n && k < b; k++) {
        float wgt = (float)(std::min<double>(b, k + 1) - std::max<double>(a, k));
        const Rgba& c = alongX ? in[(size_t)o * w + k] : in[(size_t)k * w + o];
        s.r += c.r * wgt, s.g += c.g * wgt, s.b += c.b * wgt, s.a += c.a * wgt;
      }
      float inv = (float)(1.0 / scale);
      Rgba& d = alongX ? out[(size_t)o * nw + i] : out[(size_t)i * w + o];
      d = {s.r * inv, s.g * inv, s.b * inv, s.a * inv};
    }
  }
}

Rgba Lerp(const Rgba& a, const Rgba& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Resamples to dw x dh with a D3DX filter.
void Resample(const Pixels& src, UINT dw, UINT dh, DWORD filter, std::vector<Rgba>& out) {
  UINT sw = src.w, sh = src.h;
  // The filter kind is in the low byte; the flag bits above it have no effect here.
  DWORD type = filter & 0xFF;
  // D3DX_DEFAULT has all bits set, so its low byte is no filter kind and it has to be compared
  // whole.
  if (filter == D3DX_DEFAULT || type == 0) type = D3DX_FILTER_TRIANGLE;
  // Equal sizes are copied whatever the filter, so no pixel changes.
  if (sw == dw && sh == dh) {
    out = src.px;
    return;
  }
  out.assign((size_t)dw * dh, Rgba{0, 0, 0, 0});
  if (type == D3DX_FILTER_NONE) {  // no scaling: what lies outside the source is transparent black
    for (UINT y = 0; y < std::min(sh, dh); y++)
      for (UINT x = 0; x < std::min(sw, dw); x++) out[(size_t)y * dw + x] = src.px[(size_t)y * sw + x];
    return;
  }
  if (type == D3DX_FILTER_POINT) {
    for (UINT y = 0; y < dh; y++)
      for (UINT x = 0; x < dw; x++) {
        // Samples at pixel centres: going from 4 to 2 pixels, x = 0 and 1 give 1.0 and 3.0, and so
        // source pixels 1 and 3. The min keeps rounding from stepping past the edge.
        UINT sx = std::min(sw - 1, (UINT)((x + 0.5) * sw / dw)), sy = std::min(sh - 1, (UINT)((y + 0.5) * sh / dh));
        out[(size_t)y * dw + x] = src.px[(size_t)sy * sw + sx];
      }
    return;
  }
  // Applies when neither axis grows. If one grows, as from 8x4 to 4x8, both axes use the bilinear
  // path below, as the remaining filter kinds do.
  if ((type == D3DX_FILTER_TRIANGLE || type == D3DX_FILTER_BOX) && dw <= sw && dh <= sh) {
    std::vector<Rgba> tmp;
    // Width first, then height, so the second pass works on rows that are already dw long.
    BoxAxis(src.px, sw, sh, dw, true, tmp);
    BoxAxis(tmp, dw, sh, dh, false, out);
    return;
  }
  for (UINT y = 0; y < dh; y++)
    for (UINT x = 0; x < dw; x++) {  // bilinear with clamped edges
      // The half-pixel shifts line up the centres of both images. From 2 to 4 pixels, x = 0 gives
      // -0.25, clamped to 0, and x = 1 gives 0.25, a mix of three quarters of pixel 0 and one
      // quarter of pixel 1.
      float u = std::clamp((x + 0.5f) * sw / dw - 0.5f, 0.0f, (float)(sw - 1));
      float v = std::clamp((y + 0.5f) * sh / dh - 0.5f, 0.0f, (float)(sh - 1));
      UINT x0 = (UINT)u, y0 = (UINT)v, x1 = std::min(x0 + 1, sw - 1), y1 = std::min(y0 + 1, sh - 1);
      float fx = u - x0, fy = v - y0;
      Rgba top = Lerp(src.px[(size_t)y0 * sw + x0], src.px[(size_t)y0 * sw + x1], fx);
      Rgba bot = Lerp(src.px[(size_t)y1 * sw + x0], src.px[(size_t)y1 * sw + x1], fx);
      out[(size_t)y * dw + x] = Lerp(top, bot, fy);
    }
}

// Rejects empty and reversed rectangles as well as those outside the surface, so later code can
// subtract the edges without wrapping.
bool ValidRect(const RECT& r, UINT w, UINT h, D3DFORMAT f) {
  if (r.left < 0 || r.top < 0 || r.right > (LONG)w || r.bottom > (LONG)h || r.left >= r.right || r.top >= r.bottom)
    return false;
  if (IsBlockFormat(f)) {
    // ORing the two values tests both for a multiple of 4 at once.
    if ((r.left | r.top) & 3) return false;
    // A rectangle may end inside a block just at the surface's own edge. With a width of 6, right
    // may be 4 or 6 but not 5, since encoding replaces whole blocks and would overwrite the
    // neighbouring column.
    if ((r.right & 3) && r.right != (LONG)w) return false;
    if ((r.bottom & 3) && r.bottom != (LONG)h) return false;
  }
  return true;
}

// r must be non-empty with no negative edges; callers check that first. For block formats the
// start is found in whole blocks, so pitch counts a row of blocks.
HRESULT DecodeRegion(const uint8_t* data, D3DFORMAT f, UINT pitch, const RECT& r, Pixels& out) {
  if (!CanCode(f)) return D3DERR_INVALIDCALL;
  UINT bytes = BytesPerPixel(f);
  const uint8_t* at = IsBlockFormat(f) ? data + (size_t)(r.top / 4) * pitch + (size_t)(r.left / 4) * bytes
                                       : data + (size_t)r.top * pitch + (size_t)r.left * bytes;
  out.w = (UINT)(r.right - r.left), out.h = (UINT)(r.bottom - r.top);
  return Decode(f, at, pitch, out.w, out.h, out.px) ? D3D_OK : D3DERR_INVALIDCALL;
}

void ApplyColorKey(std::vector<Rgba>& px, D3DCOLOR key) {
  // A key of 0 means no colour key, so transparent black itself cannot be chosen as one.
  if (!key) return;
  auto b = [](float v) { return (uint32_t)std::lround(std::clamp(v, 0.0f, 1.0f) * 255); };
  for (Rgba& c : px)
    if ((b(c.a) << 24 | b(c.r) << 16 | b(c.g) << 8 | b(c.b)) == key) c = {0, 0, 0, 0};
}

// Writes source pixels into a rectangle of a surface, resampled with the filter.
HRESULT Store(IDirect3DSurface9* dst, const RECT* dstRect, const Pixels& src, DWORD filter, D3DCOLOR key) {
  D3DSURFACE_DESC d;
  if (!dst || FAILED(dst->GetDesc(&d)) || !CanCode(d.Format)) return D3DERR_INVALIDCALL;
  // A null rectangle stands for the whole surface.
  RECT r = dstRect ? *dstRect : RECT{0, 0, (LONG)d.Width, (LONG)d.Height};
  if (!ValidRect(r, d.Width, d.Height, d.Format)) return D3DERR_INVALIDCALL;
  UINT dw = (UINT)(r.right - r.left), dh = (UINT)(r.bottom - r.top);
  std::vector<Rgba> px;
  // Resampling and keying are done on a private copy before the lock, so the surface is locked
  // just for the encoding.
  Resample(src, dw, dh, filter, px);
  ApplyColorKey(px, key);
  D3DLOCKED_RECT lr;
  // The whole surface is locked and the start of the rectangle worked out by hand below, in blocks
  // or pixels as the format needs.
  if (FAILED(dst->LockRect(&lr, nullptr, 0))) return D3DERR_INVALIDCALL;
  UINT bytes = BytesPerPixel(d.Format);
  uint8_t* at = IsBlockFormat(d.Format)
                    ? (uint8_t*)lr.pBits + (size_t)(r.top / 4) * lr.Pitch + (size_t)(r.left / 4) * bytes
                    : (uint8_t*)lr.pBits + (size_t)r.top * lr.Pitch + (size_t)r.left * bytes;
  bool ok = Encode(d.Format, px, dw, dh, at, (UINT)lr.Pitch);
  // Unlocked before the result is looked at, so a failed encode does not leave the surface locked.
  dst->UnlockRect();
  return ok ? D3D_OK : D3DERR_INVALIDCALL;
}

// Copies the pixels out and unlocks before returning, so the result does not depend on the surface
// any more.
HRESULT ReadSurface(IDirect3DSurface9* src, const RECT* srcRect, Pixels& out) {
  D3DSURFACE_DESC d;
  if (!src || FAILED(src->GetDesc(&d))) return D3DERR_INVALIDCALL;
  RECT r = srcRect ? *srcRect : RECT{0, 0, (LONG)d.Width, (LONG)d.Height};
  if (!ValidRect(r, d.Width, d.Height, d.Format)) return D3DERR_INVALIDCALL;
  D3DLOCKED_RECT lr;
  if (FAILED(src->LockRect(&lr, nullptr, D3DLOCK_READONLY))) return D3DERR_INVALIDCALL;
  HRESULT hr = DecodeRegion((const uint8_t*)lr.pBits, d.Format, (UINT)lr.Pitch, r, out);
  src->UnlockRect();
  return hr;
}

HRESULT LoadFirstImage(const void* data, UINT size, ImageData& img) {
  if (!data) return D3DERR_INVALIDCALL;
  return ReadImage((const uint8_t*)data, size, false, img);
}

// A level of the first face of a decoded file, or a rectangle of it.
HRESULT FileRegion(const ImageData& img, UINT level, const RECT* srcRect, Pixels& out) {
  UINT w = img.levelW(level), h = img.levelH(level);
  RECT r = srcRect ? *srcRect : RECT{0, 0, (LONG)w, (LONG)h};
  // The level test has to pass before subs is indexed below.
  if (level >= img.levels || !ValidRect(r, w, h, img.format)) return D3DERR_INVALIDCALL;
  // The file's levels are read as tightly packed rows, hence RowPitch instead of a stored pitch.
  return DecodeRegion(img.subs[level].data(), img.format, RowPitch(img.format, w), r, out);
}

// Rounds up and leaves exact powers alone: 300 gives 512, 256 stays 256, and 0 gives 1.
UINT NextPow2(UINT v) {
  UINT p = 1;
  while (p < v) p <<= 1;
  return p;
}

HRESULT FilterSurfaces(IDirect3DSurface9* from, IDirect3DSurface9* to) {
  Pixels src;
  HRESULT hr = ReadSurface(from, nullptr, src);
  if (FAILED(hr)) return hr;
  return Store(to, nullptr, src, D3DX_FILTER_BOX, 0);
}

// Works down the chain, each level made from the one before it, so srcLevel must be filled
// already. Block formats are refused. When srcLevel is the last level there is nothing to do and
// the call succeeds.
HRESULT FilterVolume(IDirect3DVolumeTexture9* vol, UINT srcLevel) {
  for (UINT l = srcLevel + 1; l < vol->GetLevelCount(); l++) {
    D3DVOLUME_DESC sd, dd;
    vol->GetLevelDesc(l - 1, &sd);
    vol->GetLevelDesc(l, &dd);
    if (IsBlockFormat(sd.Format) || !CanCode(sd.Format)) return D3DERR_INVALIDCALL;
    D3DLOCKED_BOX lb;
    if (FAILED(vol->LockBox(l - 1, &lb, nullptr, D3DLOCK_READONLY))) return D3DERR_INVALIDCALL;
    // Each source slice reduced in x and y, then the slices reduced in z.
    std::vector<std::vector<Rgba>> slices(sd.Depth);
    for (UINT z = 0; z < sd.Depth; z++) {
      Pixels p;
      RECT r = {0, 0, (LONG)sd.Width, (LONG)sd.Height};
      DecodeRegion((const uint8_t*)lb.pBits + (size_t)z * lb.SlicePitch, sd.Format, (UINT)lb.RowPitch, r, p);
      Resample(p, dd.Width, dd.Height, D3DX_FILTER_BOX, slices[z]);
    }
    // The source level is fully decoded by now and is released before the next level is locked.
    vol->UnlockBox(l - 1);
    size_t plane = (size_t)dd.Width * dd.Height;
    std::vector<Rgba> stack(plane * sd.Depth), reduced;
    for (UINT z = 0; z < sd.Depth; z++) std::copy(slices[z].begin(), slices[z].end(), stack.begin() + z * plane);
    // The stack is treated as an image whose rows are whole slices, so shrinking its height
    // averages in z. From 4x4x4 to 2x2x2, it is 4 pixels wide and 4 rows high, and comes out with
    // 2 rows.
    BoxAxis(stack, (UINT)plane, sd.Depth, dd.Depth, false, reduced);
    if (FAILED(vol->LockBox(l, &lb, nullptr, 0))) return D3DERR_INVALIDCALL;
    for (UINT z = 0; z < dd.Depth; z++) {
      std::vector<Rgba> one(reduced.begin() + z * plane, reduced.begin() + (z + 1) * plane);
      Encode(dd.Format, one, dd.Width, dd.Height, (uint8_t*)lb.pBits + (size_t)z * lb.SlicePitch, (UINT)lb.RowPitch);
    }
    vol->UnlockBox(l);
  }
  return D3D_OK;
}

}  // namespace
}  // namespace d3dx

using namespace d3dx;

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info) {
  if (!data || !info) return D3DERR_INVALIDCALL;
  ImageData img;
  // The flag is true here, where just info() is needed, and false in LoadFirstImage, whose callers
  // go on to read pixels.
  HRESULT hr = ReadImage((const uint8_t*)data, size, true, img);
  if (SUCCEEDED(hr)) *info = img.info();
  return hr;
}

HRESULT D3DXGetImageInfoFromFileW(LPCWSTR file, D3DXIMAGE_INFO* info) {
  std::vector<uint8_t> data;
  HRESULT hr = ReadWholeFile(file, data);
  if (FAILED(hr)) return hr;
  return D3DXGetImageInfoFromFileInMemory(data.data(), (UINT)data.size(), info);
}

HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* dest, const PALETTEENTRY*, const RECT* destRect, const void* src,
                                  D3DFORMAT srcFormat, UINT srcPitch, const PALETTEENTRY*, const RECT* srcRect,
                                  DWORD filter, D3DCOLOR colorKey) {
  if (!dest || !src || !srcRect) return D3DERR_INVALIDCALL;
  // The call carries no size for the source memory, so the right and bottom edges cannot be
  // checked; the caller must make sure they lie within it.
  if (srcRect->left < 0 || srcRect->top < 0 || srcRect->left >= srcRect->right || srcRect->top >= srcRect->bottom)
    return D3DERR_INVALIDCALL;
  Pixels p;
  HRESULT hr = DecodeRegion((const uint8_t*)src, srcFormat, srcPitch, *srcRect, p);
  if (FAILED(hr)) return hr;
  return Store(dest, destRect, p, filter, colorKey);
}

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* dest, const PALETTEENTRY*, const RECT* destRect,
                                   IDirect3DSurface9* src, const PALETTEENTRY*, const RECT* srcRect, DWORD filter,
                                   D3DCOLOR colorKey) {
  Pixels p;
  // The source is copied out in full before dest is touched, so overlapping rectangles of one
  // surface do not disturb each other.
  HRESULT hr = ReadSurface(src, srcRect, p);
  if (FAILED(hr)) return hr;
  return Store(dest, destRect, p, filter, colorKey);
}

HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9* dest, const PALETTEENTRY*, const RECT* destRect,
                                        const void* data, UINT size, const RECT* srcRect, DWORD filter,
                                        D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo) {
  if (!dest) return D3DERR_INVALIDCALL;
  ImageData img;
  HRESULT hr = LoadFirstImage(data, size, img);
  if (FAILED(hr)) return hr;
  Pixels p;
  hr = FileRegion(img, 0, srcRect, p);
  if (FAILED(hr)) return hr;
  hr = Store(dest, destRect, p, filter, colorKey);
  // The image info is filled in just on success; after a failure *srcInfo is left as it was.
  if (SUCCEEDED(hr) && srcInfo) *srcInfo = img.info();
  return hr;
}

HRESULT D3DXLoadSurfaceFromFileW(IDirect3DSurface9* dest, const PALETTEENTRY* pal, const RECT* destRect, LPCWSTR file,
                                 const RECT* srcRect, DWORD filter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo) {
  std::vector<uint8_t> data;
  HRESULT hr = ReadWholeFile(file, data);
  if (FAILED(hr)) return hr;
  return D3DXLoadSurfaceFromFileInMemory(dest, pal, destRect, data.data(), (UINT)data.size(), srcRect, filter,
                                         colorKey, srcInfo);
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                            PALETTEENTRY*, IDirect3DTexture9** texture) {
  if (!device || !texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  ImageData img;
  HRESULT hr = LoadFirstImage(data, size, img);
  if (FAILED(hr)) return hr;
  // Zero, D3DX_DEFAULT_NONPOW2 and D3DX_FROM_FILE keep the file's size, while D3DX_DEFAULT rounds
  // up to a power of two. A 300x200 file then becomes 512x256.
  UINT w = width == D3DX_DEFAULT_NONPOW2 || width == 0 || width == D3DX_FROM_FILE ? img.w
           : width == D3DX_DEFAULT                                               ? NextPow2(img.w)
                                                                                 : width;
  UINT h = height == D3DX_DEFAULT_NONPOW2 || height == 0 || height == D3DX_FROM_FILE ? img.h
           : height == D3DX_DEFAULT                                                 ? NextPow2(img.h)
                                                                                    : height;
  D3DFORMAT f = format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE || format == (D3DFORMAT)D3DX_DEFAULT
                    ? img.format
                    : format;
  bool fromFile = mipLevels == D3DX_FROM_FILE;
  // Zero levels asks CreateTexture for the full chain down to 1x1, so the real number is read back
  // from the texture afterwards.
  UINT levels = fromFile ? img.levels : mipLevels == D3DX_DEFAULT ? 0 : mipLevels;
  IDirect3DTexture9* tex = nullptr;
  hr = device->CreateTexture(w, h, levels, usage, f, pool, &tex, nullptr);
  if (FAILED(hr)) return hr;
  UINT made = tex->GetLevelCount();
  // Levels the file holds are copied when in the texture's format and size, else
  // converted; only the levels the file lacks are filtered from the last one.
  bool direct = f == img.format && w == img.w && h == img.h && !colorKey;
  UINT have = 0;
  for (UINT l = 0; l < made && SUCCEEDED(hr); l++) {
    // The file has run out of levels; the rest are filtered after the loop.
    if (l > 0 && l >= img.levels) break;
    IDirect3DSurface9* s = nullptr;
    tex->GetSurfaceLevel(l, &s);
    if (direct) {
      D3DLOCKED_RECT lr;
      hr = s->LockRect(&lr, nullptr, 0);
      if (SUCCEEDED(hr)) {
        const std::vector<uint8_t>& sub = img.subs[l];
        UINT pitch = RowPitch(f, img.levelW(l)), rows = RowCount(f, img.levelH(l));
        // Copied row by row because the locked pitch can be wider than the file's packed rows. For
        // block formats a row is a row of blocks.
        for (UINT y = 0; y < rows; y++)
          memcpy((uint8_t*)lr.pBits + (size_t)y * lr.Pitch, sub.data() + (size_t)y * pitch,
                 std::min<UINT>(pitch, (UINT)lr.Pitch));
        s->UnlockRect();
      }
    } else {
      Pixels p;
      // Level l of the file goes to level l of the texture, resampled if their sizes differ.
      hr = FileRegion(img, l, nullptr, p);
      if (SUCCEEDED(hr)) hr = Store(s, nullptr, p, filter, colorKey);
    }
    s->Release();
    if (SUCCEEDED(hr)) have = l + 1;
  }
  // With 3 levels in the file and 9 in the texture, have is 3, so filtering starts from level 2
  // and fills levels 3 to 8.
  if (SUCCEEDED(hr) && have < made) hr = D3DXFilterTexture(tex, nullptr, have - 1, mipFilter);
  if (FAILED(hr)) {
    // The texture has not been handed out yet, so this is the reference to drop on failure.
    tex->Release();
    return hr;
  }
  if (srcInfo) *srcInfo = img.info();
  *texture = tex;
  return D3D_OK;
}

HRESULT D3DXCreateTextureFromFileExW(IDirect3DDevice9* device, LPCWSTR file, UINT width, UINT height, UINT mipLevels,
                                     DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                     D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                     IDirect3DTexture9** texture) {
  std::vector<uint8_t> data;
  HRESULT hr = ReadWholeFile(file, data);
  if (FAILED(hr)) return hr;
  return D3DXCreateTextureFromFileInMemoryEx(device, data.data(), (UINT)data.size(), width, height, mipLevels, usage,
                                             format, pool, filter, mipFilter, colorKey, srcInfo, palette, texture);
}

// Leaves srcLevel as it is and rebuilds the levels after it. The filter argument is not read: the
// reductions use the box filter. If srcLevel is the last level, a supported texture type succeeds
// unchanged.
HRESULT D3DXFilterTexture(IDirect3DBaseTexture9* texture, const PALETTEENTRY*, UINT srcLevel, DWORD) {
  if (!texture) return D3DERR_INVALIDCALL;
  if (srcLevel == D3DX_DEFAULT) srcLevel = 0;
  UINT levels = texture->GetLevelCount();
  if (srcLevel >= levels) return D3DERR_INVALIDCALL;
  switch (texture->GetType()) {
    case D3DRTYPE_TEXTURE: {
      IDirect3DTexture9* t = static_cast<IDirect3DTexture9*>(texture);
      for (UINT l = srcLevel + 1; l < levels; l++) {
        IDirect3DSurface9 *a = nullptr, *b = nullptr;
        t->GetSurfaceLevel(l - 1, &a);
        t->GetSurfaceLevel(l, &b);
        HRESULT hr = FilterSurfaces(a, b);
        // Both surface references are given back before the result is tested, so an early return
        // does not leak them.
        a->Release();
        b->Release();
        if (FAILED(hr)) return hr;
      }
      return D3D_OK;
    }
    case D3DRTYPE_CUBETEXTURE: {
      IDirect3DCubeTexture9* t = static_cast<IDirect3DCubeTexture9*>(texture);
      // Each face is filtered by itself, with no blending across the cube's edges. A failure stops
      // at once and leaves the levels already written in place.
      for (UINT f = 0; f < 6; f++)
        for (UINT l = srcLevel + 1; l < levels; l++) {
          IDirect3DSurface9 *a = nullptr, *b = nullptr;
          t->GetCubeMapSurface((D3DCUBEMAP_FACES)f, l - 1, &a);
          t->GetCubeMapSurface((D3DCUBEMAP_FACES)f, l, &b);
          HRESULT hr = FilterSurfaces(a, b);
          a->Release();
          b->Release();
          if (FAILED(hr)) return hr;
        }
      return D3D_OK;
    }
    case D3DRTYPE_VOLUMETEXTURE: return FilterVolume(static_cast<IDirect3DVolumeTexture9*>(texture), srcLevel);
    default: return D3DERR_INVALIDCALL;
  }
}
