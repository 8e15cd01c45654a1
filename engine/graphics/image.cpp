/*
 * Creates, locks, shares and releases images held either in plain memory (soft) or in Direct3D 9
 * textures, volumes, cubes and surfaces. Creation works out hardware sides from the requested
 * ones, makes the object for the mode and lets setInfo read back what was made. Locking publishes
 * the address, pitches and size of one level in the image's own fields, and unlocking clears them
 * again. Device work runs under a DisplayLocker, and del() returns an image to the all-zero state
 * from which creating and sharing start.
 */
#include "engine/graphics/image.h"

#include "engine/app/display.h"
#include "engine/app/fatal.h"
#include "engine/core/integer.h"
#include "engine/core/memory.h"
#include "engine/graphics/shader_param.h"
#include "platform/d3dx/d3dx9.h"

namespace OE {

namespace {

// Texture slots that still name a deleted image are left without one.
void UnbindFromShaderImages(const Image* image) {
  ShaderImageMap.lock();
  for (Int i = ShaderImageMap.elements.count() - 1; i >= 0; i--) {
    ShaderImage& slot = ShaderImageMap.value(i);
    if (slot.image == image) slot.image = nullptr;
  }
  ShaderImageMap.unlock();
}

// Rows of a level of height h as the pitch counts them.
UInt PitchRows(ImageType type, Int h) { return ImageTypes[type].compressed ? UInt((ULong(h) + 3) / 4) : UInt(h); }

}  // namespace

// A size, type or mode that cannot be created ends in Exit, as the constructor has no result to
// report it with.
Image::Image(Int w, Int h, Int d, ImageType type, ImageMode mode, Int mips) { mustCreate(w, h, d, type, mode, mips); }

Bool Image::highPrecision() const {
  // A type outside the table is looked up as IMAGE_NONE, so the index stays in range.
  const ImageTypeInfo& t = ImageTypes[UInt(type) < UInt(IMAGE_TYPES) ? type : IMAGE_NONE];
  return t.r > 8 || t.g > 8 || t.b > 8 || t.a > 8;
}

// Exchanges the raw bytes: interfaces and soft memory change owner without touching a reference
// count.
void Swap(Image& a, Image& b) { Swap(&a, &b, Int(sizeof(Image))); }

// ---------------------------------------------------------------- creation

Bool Image::setInfo(Int w, Int h, Int d, ImageType type, ImageMode mode) {
  // GetSurfaceLevel adds a reference, which del() releases together with the texture's own. A
  // surface that is already set is kept, so the reference is not taken twice.
  if (texture && !surface) texture->GetSurfaceLevel(0, &surface);
  D3DSURFACE_DESC desc{};
  D3DVOLUME_DESC vdesc{};
  Bool have = false;
  if (surface && SUCCEEDED(surface->GetDesc(&desc))) have = true;
  else if (texture && SUCCEEDED(texture->GetLevelDesc(0, &desc))) have = true;
  else if (cube && SUCCEEDED(cube->GetLevelDesc(0, &desc))) have = true;
  if (have) {
    hw_w = Int(desc.Width);
    hw_h = Int(desc.Height);
    hw_d = 1;
    // Only a type below 1 is derived from the device format; a type given by the caller is kept.
    if (type < 1) type = ImageTypeFromFormat(desc.Format);
  } else if (volume && SUCCEEDED(volume->GetLevelDesc(0, &vdesc))) {
    hw_w = Int(vdesc.Width);
    hw_h = Int(vdesc.Height);
    hw_d = Int(vdesc.Depth);
    if (type < 1) type = ImageTypeFromFormat(vdesc.Format);
  }
  base = texture ? static_cast<IDirect3DBaseTexture9*>(texture)
         : cube  ? static_cast<IDirect3DBaseTexture9*>(cube)
                 : static_cast<IDirect3DBaseTexture9*>(volume);
  // The requested size and the hardware size are kept apart: a 100 wide image on a 128 wide
  // texture has w = 100 and hw_w = 128. A side of 0 takes the hardware one.
  this->w = w > 0 ? w : hw_w;
  this->h = h > 0 ? h : hw_h;
  this->d = d > 0 ? d : hw_d;
  this->type = UInt(type) < UInt(IMAGE_TYPES) ? type : IMAGE_NONE;
  this->mode = mode;
  byte_pp = ImageTypes[this->type].byte_pp;
  // Plain surfaces have no base texture, so their mips field is left as it was.
  if (base) mips = Byte(base->GetLevelCount());
  return true;
}

Bool Image::create(Int w, Int h, Int d, ImageType type, ImageMode mode, Int mips) {
  del();
  // 0 x 0 x 0 succeeds and leaves the image empty; any other size with a side below 1 fails. The
  // old content is gone in either case.
  if (w < 1 || h < 1 || d < 1) return w == 0 && h == 0 && d == 0;
  if (d != 1 && mode != IMAGE_MODE_VOLUME && mode != IMAGE_MODE_CUBE && mode != IMAGE_MODE_SOFT) return false;
  if (type > IMAGE_NULL) return false;
  if (UInt(mode) > UInt(IMAGE_MODE_DS_TEXTURE2)) return false;
  if (type < 1) type = IMAGE_B8G8R8A8;
  if (mode == IMAGE_MODE_SOFT) {
    // Soft images do not hold PVRTC data, and they skip the device format test that the other
    // modes must pass.
    if (IsPVRTC(type)) type = IMAGE_B8G8R8A8;
  } else if (!ImageTypeFormat(type)) {
    return false;
  }

  // The hardware sides, widened: a side rounded up past the largest Int is refused.
  ULong sw = ULong(w), sh = ULong(h), sd = ULong(d);
  // Where the display demands powers of two, 100 x 60 becomes 128 x 64.
  if ((mode == IMAGE_MODE_TEXTURE && D.texPow2) || (mode == IMAGE_MODE_VOLUME && D.volumePow2) ||
      (mode == IMAGE_MODE_CUBE && D.cubePow2)) {
    sw = NextPowerOf2(UInt(sw));
    sh = NextPowerOf2(UInt(sh));
    if (mode == IMAGE_MODE_VOLUME) sd = NextPowerOf2(UInt(sd));
  }
  if (ImageTypes[type].compressed) {
    // Block types need whole 4 x 4 blocks: a side of 10 becomes (10 + 3) & ~3 = 12.
    sw = (sw + 3) & ~3ull;
    sh = (sh + 3) & ~3ull;
  }
  // PVRTC images are made square from the larger side: 100 x 60 becomes 128 x 128.
  if (IsPVRTC(type)) sw = sh = NextPowerOf2(UInt(sw > sh ? sw : sh));
  if (sw > 0x7FFFFFFFull || sh > 0x7FFFFFFFull || sd > 0x7FFFFFFFull) {
    hw_w = hw_h = hw_d = 0;
    return false;
  }
  hw_w = Int(sw);
  hw_h = Int(sh);
  hw_d = Int(sd);
  Int full = IsPVRTC(type) ? MipCount(hw_w, hw_h, hw_d) : MipCount(w, h, d);
  // A count below 1 or above the full chain means the full chain. PVRTC takes either one level or
  // all of them.
  if (mips < 1 || mips > full || (IsPVRTC(type) && mips > 1)) mips = full;

  if (mode == IMAGE_MODE_SOFT) {
    const ImageTypeInfo& t = ImageTypes[type];
    // A row of a block type is a row of blocks, four pixel lines high, hence the factor 4. At 4
    // bits per pixel and a width of 12 it takes 4 * 48 / 8 = 24 bytes; a height of 12 has 3 such
    // rows, so the slice takes 72.
    ULong rowPitch = ULong(t.bit_pp) * ULong(t.compressed ? 4 * ULong(hw_w) : ULong(hw_w)) / 8;
    ULong slice = rowPitch * PitchRows(type, hw_h);
    ULong total = slice * ULong(hw_d);
    if (total > 0x7FFFFFFFull) {  // no block of that size can be addressed
      hw_w = hw_h = hw_d = 0;
      return false;
    }
    // The lock size is set here for good, because lock() and unlock() leave soft images as they
    // are.
    this->w = lw = w;
    this->h = lh = h;
    this->d = ld = d;
    this->type = type;
    this->mode = mode;
    this->mips = 1;
    byte_pp = t.byte_pp;
    pitch = UInt(rowPitch);
    slice_pitch = UInt(slice);
    data = static_cast<Byte*>(Alloc(UInt(total)));
    return true;
  }

  DisplayLocker locker;
  // Indexed by the image mode, so the rows must keep the order of ImageMode. The mode test at the
  // top keeps the index within the table.
  static const struct {
    UInt usage, resource;
  } kCheck[] = {
      {0, D3DRTYPE_TEXTURE},                           // texture
      {0, D3DRTYPE_VOLUMETEXTURE},                     // volume
      {0, D3DRTYPE_CUBETEXTURE},                       // cube
      {0, 0},                                          // soft
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE},       // render-target texture
      {0, 0},                                          // scratch surface: no check
      {0, D3DRTYPE_SURFACE},                           // system surface
      {0, D3DRTYPE_SURFACE},                           // surface
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE},       // render-target surface
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_CUBETEXTURE},   // cube render target
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE},       // depth surface
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE},       // multisampled depth surface
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE},       // depth textures
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE},
  };
  Bool failed = false;
  if (mode != IMAGE_MODE_SURF_SCRATCH && !D.formatSupported(kCheck[mode].usage, kCheck[mode].resource, type))
    failed = true;
  if (!failed && !D3DDevice) failed = true;
  if (!failed) {
    D3DFORMAT format = ImageTypeFormat(type);
    // The back buffer's multisampling.
    D3DMULTISAMPLE_TYPE ms = D3DPresent.MultiSampleType;
    DWORD quality = D3DPresent.MultiSampleQuality;
    HRESULT hr = E_FAIL;
    // Managed resources survive a device reset. Those in the default pool, which render targets
    // and depth buffers require, must be released before one.
    switch (mode) {
      case IMAGE_MODE_TEXTURE:
        hr = D3DDevice->CreateTexture(hw_w, hw_h, mips, 0, format, D3DPOOL_MANAGED, &texture, nullptr);
        break;
      case IMAGE_MODE_VOLUME:
        hr = D3DDevice->CreateVolumeTexture(hw_w, hw_h, hw_d, mips, 0, format, D3DPOOL_MANAGED, &volume, nullptr);
        break;
      case IMAGE_MODE_CUBE:
        // Cube faces are square, so only the width is passed.
        hr = D3DDevice->CreateCubeTexture(hw_w, mips, 0, format, D3DPOOL_MANAGED, &cube, nullptr);
        break;
      case IMAGE_MODE_RT:
        hr = D3DDevice->CreateTexture(hw_w, hw_h, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &texture,
                                      nullptr);
        break;
      case IMAGE_MODE_SURF_SCRATCH:
        hr = D3DDevice->CreateOffscreenPlainSurface(hw_w, hw_h, format, D3DPOOL_SCRATCH, &surface, nullptr);
        break;
      case IMAGE_MODE_SURF_SYSTEM:
        hr = D3DDevice->CreateOffscreenPlainSurface(hw_w, hw_h, format, D3DPOOL_SYSTEMMEM, &surface, nullptr);
        break;
      case IMAGE_MODE_SURF:
        hr = D3DDevice->CreateOffscreenPlainSurface(hw_w, hw_h, format, D3DPOOL_DEFAULT, &surface, nullptr);
        break;
      case IMAGE_MODE_SURF_RT:
        // Uses the same multisampling as the IMAGE_MODE_DS_MS depth surface, since Direct3D 9
        // needs both to match when they are bound together.
        hr = D3DDevice->CreateRenderTarget(hw_w, hw_h, format, ms, quality, FALSE, &surface, nullptr);
        break;
      case IMAGE_MODE_RT_CUBE:
        hr = D3DDevice->CreateCubeTexture(hw_w, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &cube, nullptr);
        break;
      case IMAGE_MODE_DS:
        hr = D3DDevice->CreateDepthStencilSurface(hw_w, hw_h, format, D3DMULTISAMPLE_NONE, 0, FALSE, &surface,
                                                  nullptr);
        break;
      case IMAGE_MODE_DS_MS:
        hr = D3DDevice->CreateDepthStencilSurface(hw_w, hw_h, format, ms, quality, FALSE, &surface, nullptr);
        break;
      case IMAGE_MODE_DS_TEXTURE:
      case IMAGE_MODE_DS_TEXTURE2:
        hr = D3DDevice->CreateTexture(hw_w, hw_h, 1, D3DUSAGE_DEPTHSTENCIL, format, D3DPOOL_DEFAULT, &texture,
                                      nullptr);
        break;
      default:
        break;
    }
    if (FAILED(hr)) failed = true;
  }
  if (failed) {
    del();
    return false;
  }
  // Passes the requested size rather than the rounded one; the hardware size is read from the new
  // object.
  setInfo(w, h, d, type, mode);
  // The content of a new render target is undefined until it is cleared.
  if (mode == IMAGE_MODE_RT || mode == IMAGE_MODE_SURF_RT) clearHw(Vec4(0, 0, 0, 0));
  return true;
}

void Image::mustCreate(Int w, Int h, Int d, ImageType type, ImageMode mode, Int mips) {
  if (create(w, h, d, type, mode, mips)) return;
  // The type may be the very value that create() refused, so it is checked before it indexes the
  // table.
  const Char* name = UInt(type) < UInt(IMAGE_TYPES) ? ImageTypes[type].name : nullptr;
  Str en = Str("Can't create texture ") + w + "x" + h + "x" + d + ", type " + name + ", mode " + Int(mode) + ".";
  Str pl = Str(u"Nie można utworzyć tekstury ") + w + "x" + h + "x" + d + ", typ " + name + ", tryb " + Int(mode) +
           ".";
  Exit(PickLanguageText(en, 21, pl));
}

void Image::createSoft(Int w, Int h, ImageType type) { mustCreate(w, h, 1, type, IMAGE_MODE_SOFT, 1); }

Image& Image::del() {
  // Must come first: unlocking needs the interface, mode and level that are wiped below.
  unlock();
  if (D.created()) {
    if (type && mode != IMAGE_MODE_SOFT) UnbindFromShaderImages(this);
    if (surface || texture || cube || volume) {
      DisplayLocker locker;
      // Tested again under the lock, as the display may have been deleted while this thread waited
      // for it.
      if (D.created()) {
        SafeRelease(surface);
        SafeRelease(texture);
        SafeRelease(cube);
        SafeRelease(volume);
      }
    }
  }
  // unlock() leaves the data of a soft image in place, so the pointer is still there to be freed.
  if (mode == IMAGE_MODE_SOFT) Free(data);
  // Clears the object as raw bytes, so Image must not gain a virtual function or a member for
  // which zero bytes are not a valid empty state.
  ZeroMem(this, Int(sizeof(Image)));
  return *this;
}

// ---------------------------------------------------------------- locking

Bool Image::lock(LockMode lock_mode, Int level, Int face) {
  // Soft data is always addressable, so level and face are ignored.
  if (mode == IMAGE_MODE_SOFT) return true;
  // Non-null data marks an image as locked; a second lock fails until unlock() is called.
  if (data) return false;
  DWORD flags = lock_mode == LOCK_READ ? D3DLOCK_READONLY : 0;
  D3DLOCKED_RECT rect{};
  D3DLOCKED_BOX box{};
  Int nw = 0, nh = 0, nd = 0;
  UInt rowPitch = 0, slicePitch = 0;
  Byte* bits = nullptr;
  switch (mode) {
    case IMAGE_MODE_TEXTURE: {
      // The cast turns a negative level into a huge one, so a single comparison covers both ends
      // of the range.
      if (!texture || UInt(level) >= mips) return false;
      DisplayLocker locker;
      if (FAILED(texture->LockRect(UInt(level), &rect, nullptr, flags))) return false;
      face = 0;
      nd = 1;
      break;
    }
    case IMAGE_MODE_VOLUME: {
      if (!volume || UInt(level) >= mips) return false;
      DisplayLocker locker;
      if (FAILED(volume->LockBox(UInt(level), &box, nullptr, flags))) return false;
      face = 0;
      // Each level halves the depth, down to 1: a depth of 8 gives 2 at level 2 and 1 at level 5.
      nd = d >> level > 1 ? d >> level : 1;
      rowPitch = UInt(box.RowPitch);
      slicePitch = UInt(box.SlicePitch);
      bits = static_cast<Byte*>(box.pBits);
      break;
    }
    case IMAGE_MODE_CUBE: {
      if (!cube || UInt(level) >= mips || UInt(face) >= 6) return false;
      DisplayLocker locker;
      if (FAILED(cube->LockRect(D3DCUBEMAP_FACES(face), UInt(level), &rect, nullptr, flags))) return false;
      nd = 0;  // a cube face reports no depth
      break;
    }
    case IMAGE_MODE_SURF_SCRATCH:
    case IMAGE_MODE_SURF_SYSTEM:
    case IMAGE_MODE_SURF: {
      if (!surface) return false;
      DisplayLocker locker;
      if (FAILED(surface->LockRect(&rect, nullptr, flags))) return false;
      face = 0;
      // These surfaces have a single level, so whatever level was asked for is recorded as 0.
      level = 0;
      break;
    }
    default:
      return false;
  }
  if (mode == IMAGE_MODE_SURF_SCRATCH || mode == IMAGE_MODE_SURF_SYSTEM || mode == IMAGE_MODE_SURF) {
    nw = w;
    nh = h;
    nd = 1;
  } else {
    nw = w >> level > 1 ? w >> level : 1;
    nh = h >> level > 1 ? h >> level : 1;
  }
  if (mode != IMAGE_MODE_VOLUME) {
    rowPitch = UInt(rect.Pitch);
    // Rows of blocks for the block types: the level holds no more than that.
    slicePitch = PitchRows(type, nh) * rowPitch;
    bits = static_cast<Byte*>(rect.pBits);
  }
  // The fields change only from here on, so a failed lock leaves the image as it was.
  lw = nw;
  lh = nh;
  ld = nd;
  pitch = rowPitch;
  slice_pitch = slicePitch;
  data = bits;
  lock_level = Byte(level);
  lock_face = Byte(face);
  this->lock_mode = lock_mode;
  return true;
}

Image& Image::unlock() {
  // Does nothing on an image that is not locked, so it may be called repeatedly. The modes listed
  // are soft and those that lock() refuses.
  if (!data || mode == IMAGE_MODE_SOFT || mode == IMAGE_MODE_RT || mode > IMAGE_MODE_SURF) return *this;
  {
    DisplayLocker locker;
    // Once the display is gone the device call is left out, but the lock fields are still reset.
    if (D.created()) {
      switch (mode) {
        case IMAGE_MODE_TEXTURE: texture->UnlockRect(lock_level); break;
        case IMAGE_MODE_VOLUME: volume->UnlockBox(lock_level); break;
        case IMAGE_MODE_CUBE: cube->UnlockRect(D3DCUBEMAP_FACES(lock_face), lock_level); break;
        default: surface->UnlockRect(); break;
      }
    }
  }
  pitch = slice_pitch = 0;
  data = nullptr;
  // Cleared only after the calls above, which need the level and face that were locked.
  lock_level = lock_face = lock_mode = 0;
  lw = lh = ld = 0;
  return *this;
}

Image& Image::updateMipMaps() {
  if (mips < 2) return *this;
  if (texture) {
    DisplayLocker locker;
    // Marks the whole top level as changed; the filter then rebuilds the smaller levels from level
    // 0.
    texture->AddDirtyRect(nullptr);
    D3DXFilterTexture(texture, nullptr, 0, D3DX_DEFAULT);
  }
  if (volume) {
    DisplayLocker locker;
    volume->AddDirtyBox(nullptr);
    D3DXFilterTexture(volume, nullptr, 0, D3DX_DEFAULT);
  }
  if (cube) {
    DisplayLocker locker;
    for (Int f = 5; f >= 0; f--) cube->AddDirtyRect(D3DCUBEMAP_FACES(f), nullptr);
    D3DXFilterTexture(cube, nullptr, 0, D3DX_DEFAULT);
  }
  return *this;
}

// ---------------------------------------------------------------- sharing

Bool Image::share(const Image& src) {
  // Without this test, del() would release the very objects that are about to be shared.
  if (&src == this) return true;
  del();
  DisplayLocker locker;
  surface = src.surface;
  texture = src.texture;
  volume = src.volume;
  cube = src.cube;
  // Each image owns a reference of its own, so either one can be deleted first.
  if (surface) surface->AddRef();
  if (texture) texture->AddRef();
  if (volume) volume->AddRef();
  if (cube) cube->AddRef();
  setInfo(src.w, src.h, src.d, src.type, src.mode);
  scale_mode = src.scale_mode;
  return true;
}

Bool Image::setFromBackBuffer() {
  del();
  DisplayLocker locker;
  if (!D3DDevice || FAILED(D3DDevice->GetBackBuffer(0, 0, 0, &surface))) {
    surface = nullptr;
    return false;
  }
  // Zero sizes and IMAGE_NONE make setInfo take both from the surface. GetBackBuffer added a
  // reference, which del() gives back.
  return setInfo(0, 0, 0, IMAGE_NONE, IMAGE_MODE_SURF);
}

}  // namespace OE
