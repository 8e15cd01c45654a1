// Textures, surfaces, buffers and declarations: CPU copies and their GL objects.
#include <algorithm>
#include <cstring>

#include "platform/d3d9/gl_device.h"

namespace d3d9gl {

using Guard = std::lock_guard<std::recursive_mutex>;

// ---------------------------------------------------------------- Storage

Storage::Storage(Device* dev_, const FormatInfo* fmt_, Kind kind_, D3DPOOL pool_, DWORD usage_, UINT w_, UINT h_,
                 UINT d_, UINT levels_)
    : dev(dev_), fmt(fmt_), kind(kind_), pool(pool_), usage(usage_), w(w_), h(h_), d(d_), levels(levels_),
      faces(kind_ == Kind::Cube ? 6 : 1) {
  // The target fits a single-sampled storage. Samples is still 0 here, so whoever makes a
  // multisampled one has to change both fields before the first ensureGL.
  target = kind == Kind::Cube ? GL_TEXTURE_CUBE_MAP : kind == Kind::Volume ? GL_TEXTURE_3D : GL_TEXTURE_2D;
  subs.resize((size_t)faces * levels);
  // Targets with GL storage start without a CPU copy, since their first contents come from the
  // clear in ensureGL. Everything else starts as zeroed pixels with cpuValid set. A format of 0
  // bytes gets no CPU copy at all.
  bool cpuFirst = !renderable() || !gpuBacked();
  for (UINT f = 0; f < faces; f++)
    for (UINT l = 0; l < levels; l++) {
      Sub& s = subs[subIndex(f, l)];
      if (cpuFirst && fmt->bytes) {
        s.cpu.assign(subSize(l), 0);
        s.cpuValid = true;
      }
    }
}

Storage::~Storage() {
  // The device keeps plain pointers to storages, so it has to drop this one while the object still
  // exists. The GL names are handed to the device instead of being deleted here, because the last
  // release may come on a thread without the GL context.
  dev->forgetStorage(this);
  if (gl) dev->deleteTexture(gl);
  if (resolved) dev->deleteTexture(resolved);
}

// Storages in other pools, and formats without an internal GL format, live purely in their CPU
// copies. For them gl stays 0.
bool Storage::gpuBacked() const {
  return fmt->internal != 0 && (pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED);
}

// Makes the GL texture on first use and returns at once on later calls. True means that nothing
// failed, not that a texture exists: a storage that is not GPU-backed also returns true with gl
// still 0.
bool Storage::ensureGL() {
  if (gl || !gpuBacked()) return true;
  // Errors left by earlier calls are drained first, so that the check after the allocation sees
  // just the errors of this texture.
  while (glGetError() != GL_NO_ERROR) {
  }
  glGenTextures(1, &gl);
  glActiveTexture(GL_TEXTURE0 + kScratchUnit);
  glBindTexture(target, gl);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  std::vector<uint8_t> zeros;
  if (samples) {
    // A multisampled texture has one level and takes no pixel upload. It also skips the parameters
    // below; the swizzle is set on its resolved copy in readable() instead.
    glTexImage2DMultisample(target, (GLsizei)samples, fmt->internal, (GLsizei)w, (GLsizei)h, GL_TRUE);
  } else {
  for (UINT l = 0; l < levels; l++) {
    for (UINT f = 0; f < faces; f++) {
      GLenum t = faceTarget(f);
      if (fmt->block) {
        // Compressed levels are given real zero bytes, and the size passed has to match what GL
        // computes for the level's blocks.
        zeros.assign(subSize(l), 0);
        glCompressedTexImage2D(t, l, fmt->internal, levelW(l), levelH(l), 0, (GLsizei)zeros.size(), zeros.data());
      } else if (kind == Kind::Volume) {
        glTexImage3D(t, l, fmt->internal, levelW(l), levelH(l), levelD(l), 0, fmt->glFormat, fmt->glType, nullptr);
      } else {
        glTexImage2D(t, l, fmt->internal, levelW(l), levelH(l), 0, fmt->glFormat, fmt->glType, nullptr);
      }
    }
  }
  glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
  // GL's default maximum level is 1000, which would make a texture with a shorter mip chain
  // incomplete under a mipmapping filter. With 1 level the limit is 0.
  glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, (GLint)levels - 1);
  glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, fmt->swizzle);
  // With comparison off, sampling a depth texture returns the stored depth and not a pass or fail
  // result.
  if (fmt->depth) glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
  }
  if (glGetError() != GL_NO_ERROR) {
    // On failure gl goes back to 0, so the storage looks unmade and a later call tries again.
    glDeleteTextures(1, &gl);
    gl = 0;
    return false;
  }
  dev->stats.storagesMade++;
  // Targets start cleared: colour to transparent black, depth to 1, stencil to 0. A storage is
  // made at its first use, which may come while a draw binds its targets and textures: the
  // draw's framebuffer is bound again afterwards, and the state the clear changed is sent anew.
  if (renderable()) {
    // The current draw framebuffer is remembered because the clear below borrows the device's
    // helper framebuffer, possibly in the middle of setting up a draw.
    GLint drawing = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawing);
    GLuint fbo = dev->blitFbo();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    for (UINT f = 0; f < faces; f++) {
      GLenum att = fmt->depth ? (fmt->stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT)
                              : GL_COLOR_ATTACHMENT0;
      glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, att, faceTarget(f), gl, 0);
      // glClearBuffer obeys the scissor test and the write masks, so leftover draw state could
      // leave part of the target, or some channels, uncleared. That is why the test is switched
      // off and the masks are opened before each clear.
      glDisable(GL_SCISSOR_TEST);
      if (fmt->depth) {
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        const float one = 1.0f;
        if (fmt->stencil)
          glClearBufferfi(GL_DEPTH_STENCIL, 0, 1.0f, 0);
        else
          glClearBufferfv(GL_DEPTH, 0, &one);
      } else {
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        const float zero[4] = {0, 0, 0, 0};
        glClearBufferfv(GL_COLOR, 0, zero);
      }
      // Detached again so that the shared helper framebuffer does not keep this texture attached
      // for its next user.
      glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, att, faceTarget(f), 0, 0);
      for (UINT l = 0; l < levels; l++) subs[subIndex(f, l)].gpuValid = true;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)drawing);
    dev->clearStateChanged();
  }
  // A plain texture has no valid GL level at this point, so this sends up its zeros or whatever
  // earlier locks wrote before the texture existed.
  for (UINT i = 0; i < subs.size(); i++) syncGpu(i);
  return true;
}

void Storage::syncGpu(UINT index) {
  Sub& s = subs[index];
  // Does nothing if the GL level is already current, if there is no CPU data to send, if the
  // texture is not made yet, or if the surface is multisampled. Callers can therefore call it
  // freely.
  if (s.gpuValid || !s.cpuValid || !gl || samples) return;
  UINT level = index % levels, face = index / levels;
  glActiveTexture(GL_TEXTURE0 + kScratchUnit);
  glBindTexture(target, gl);
  // Alignment 1 and row length 0 make GL read the rows without padding. With the default alignment
  // of 4, a row of 6 bytes would be taken as 8 and the image would shear.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  GLenum t = faceTarget(face);
  if (fmt->block)
    glCompressedTexSubImage2D(t, level, 0, 0, levelW(level), levelH(level), fmt->internal, (GLsizei)s.cpu.size(),
                              s.cpu.data());
  else if (kind == Kind::Volume)
    glTexSubImage3D(t, level, 0, 0, 0, levelW(level), levelH(level), levelD(level), fmt->glFormat, fmt->glType,
                    s.cpu.data());
  else
    glTexSubImage2D(t, level, 0, 0, levelW(level), levelH(level), fmt->glFormat, fmt->glType, s.cpu.data());
  // Both copies are now current. The CPU copy is kept, so a later lock needs no download.
  s.gpuValid = true;
  dev->stats.textureUploads++;
  dev->stats.uploadBytes += s.cpu.size();
}

void Storage::syncAllGpu() {
  for (UINT i = 0; i < subs.size(); i++) syncGpu(i);
}

// Brings the CPU copy up to date and reports whether it can be used. It fails for a format of 0
// bytes, and when the pixels are in GL but the device cannot use its context now, as on another
// thread.
bool Storage::syncCpu(UINT index) {
  Sub& s = subs[index];
  if (s.cpuValid) return true;
  if (!fmt->bytes) return false;
  UINT level = index % levels, face = index / levels;
  s.cpu.resize(subSize(level));
  // Neither side holds pixels yet, so the level reads as zeros without touching GL.
  if (!s.gpuValid || !gl) {
    std::fill(s.cpu.begin(), s.cpu.end(), 0);
    s.cpuValid = true;
    return true;
  }
  if (!dev->glReady()) return false;
  // For a multisampled surface this resolves the samples first, and the read below then uses the
  // 2D copy, since GL cannot read back a multisampled texture directly.
  const GLuint from = readable();
  if (!from) return false;
  glActiveTexture(GL_TEXTURE0 + kScratchUnit);
  glBindTexture(samples ? GL_TEXTURE_2D : target, from);
  // Packing without padding matches the way syncGpu reads the same bytes back, and keeps GL from
  // writing past the end of the vector.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  GLenum t = samples ? GL_TEXTURE_2D : faceTarget(face);
  if (fmt->block)
    glGetCompressedTexImage(t, level, s.cpu.data());
  else
    glGetTexImage(t, level, fmt->glFormat, fmt->glType, s.cpu.data());
  s.cpuValid = true;
  dev->stats.downloads++;
  return true;
}

// A multisampled surface is resolved anew at each call, so the result reflects the latest drawing.
// Returns 0 if the texture is not made yet. After a resolve the device's helper framebuffers stay
// bound for reading and drawing.
GLuint Storage::readable() {
  if (!samples) return gl;
  if (!gl) return 0;
  if (!resolved) {
    glGenTextures(1, &resolved);
    glActiveTexture(GL_TEXTURE0 + kScratchUnit);
    glBindTexture(GL_TEXTURE_2D, resolved);
    // Uses the same internal format and size as the source, which a multisample resolve relies on.
    // The copy is made once and reused until the storage dies.
    glTexImage2D(GL_TEXTURE_2D, 0, fmt->internal, (GLsizei)w, (GLsizei)h, 0, fmt->glFormat, fmt->glType, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, fmt->swizzle);
  }
  // Each sample's pixel averaged (depth: one sample's), the rows as they are.
  const GLenum att = fmt->depth ? (fmt->stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT)
                                : GL_COLOR_ATTACHMENT0;
  const GLbitfield mask = fmt->depth ? (GL_DEPTH_BUFFER_BIT | (fmt->stencil ? GL_STENCIL_BUFFER_BIT : 0u))
                                     : GL_COLOR_BUFFER_BIT;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, dev->readFbo());
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, att, GL_TEXTURE_2D_MULTISAMPLE, gl, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dev->blitFbo());
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, att, GL_TEXTURE_2D, resolved, 0);
  if (!fmt->depth) {
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
  }
  // The scissor test would clip the blit. Telling the device makes the next draw send its own
  // scissor state again.
  glDisable(GL_SCISSOR_TEST);
  dev->scissorChanged();
  // Source and destination rectangles are equal because a resolving blit cannot scale, and depth
  // and stencil permit no filter but GL_NEAREST.
  glBlitFramebuffer(0, 0, (GLint)w, (GLint)h, 0, 0, (GLint)w, (GLint)h, mask, GL_NEAREST);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, att, GL_TEXTURE_2D_MULTISAMPLE, 0, 0);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, att, GL_TEXTURE_2D, 0, 0);
  dev->stats.resolves++;
  return resolved;
}

// Gives out a pointer into the CPU copy of one level. The mutex is held during this call, not
// until unlock; the locked flag is what refuses a second lock in between.
HRESULT Storage::lock(UINT face, UINT level, D3DLOCKED_BOX* out, const D3DBOX* box, DWORD flags) {
  Guard g(dev->mutex);
  // Multisampled surfaces are never locked.
  if (!out || face >= faces || level >= levels || !fmt->bytes || samples) return D3DERR_INVALIDCALL;
  UINT index = subIndex(face, level);
  Sub& s = subs[index];
  if (s.locked) return D3DERR_INVALIDCALL;
  // A level that is not a volume has depth 1, so its box must have Front 0 and Back 1, which is
  // what RectBox fills in.
  UINT lw = levelW(level), lh = levelH(level), ld = kind == Kind::Volume ? levelD(level) : 1;
  UINT x = 0, y = 0, z = 0;
  if (box) {
    if (box->Left >= box->Right || box->Top >= box->Bottom || box->Right > lw || box->Bottom > lh ||
        box->Front >= box->Back || box->Back > ld)
      return D3DERR_INVALIDCALL;
    x = box->Left, y = box->Top, z = box->Front;
    // A box in a block format must start on a 4x4 block. Left 8 with top 6 gives (8 | 6) & 3 = 2
    // and is refused, while 8 and 4 pass. Right and bottom are not tested for this.
    if (fmt->block && ((x | y) & 3)) return D3DERR_INVALIDCALL;
  }
  // Discard promises that the old pixels are not needed, so the download is skipped. The buffer is
  // not cleared if it already has the right size; the caller may see stale bytes.
  if (flags & D3DLOCK_DISCARD) {
    if (s.cpu.size() != subSize(level)) s.cpu.assign(subSize(level), 0);
    s.cpuValid = true;
  } else if (!syncCpu(index)) {
    return D3DERR_INVALIDCALL;
  }
  s.locked = true;
  s.lockFlags = flags;
  UINT p = pitch(level);
  // Block formats count in blocks. At x = 8, y = 4 with 16 bytes per block, the offset is 1 row of
  // blocks plus 2 * 16 bytes; a plain format of 4 bytes per pixel gives 4 rows plus 8 * 4 bytes.
  size_t offset = (size_t)z * slicePitch(level) + (size_t)(fmt->block ? y / 4 : y) * p +
                  (size_t)(fmt->block ? x / 4 : x) * fmt->bytes;
  out->RowPitch = (INT)p;
  out->SlicePitch = (INT)slicePitch(level);
  out->pBits = s.cpu.data() + offset;
  return D3D_OK;
}

HRESULT Storage::unlock(UINT face, UINT level) {
  Guard g(dev->mutex);
  if (face >= faces || level >= levels) return D3DERR_INVALIDCALL;
  UINT index = subIndex(face, level);
  Sub& s = subs[index];
  if (!s.locked) return D3DERR_INVALIDCALL;
  s.locked = false;
  // A read-only lock leaves the GL level valid. After any other lock the whole level counts as
  // changed, even if just a small box was locked.
  if (!(s.lockFlags & D3DLOCK_READONLY)) {
    s.gpuValid = false;
    // Uploads at once when on the device's thread with a texture already made. Otherwise gpuValid
    // stays false, and a later syncGpu or ensureGL on that thread does the upload.
    if (dev->onOwner() && gl && dev->glReady()) syncGpu(index);
  }
  return D3D_OK;
}

// ---------------------------------------------------------------- textures

template <class Iface>
TextureBase<Iface>::TextureBase(Device* dev, Storage* st) : dev_(dev), st_(st) {
  dev_->AddRef();
  // Surfaces are made in sub index order, so surfaces_ can be indexed with subIndex: with 3
  // levels, face 2 level 1 is entry 2 * 3 + 1 = 7. They pass their reference counts on to this
  // texture and take no device reference of their own.
  if (st->kind != Kind::Volume)
    for (UINT i = 0; i < st->faces * st->levels; i++)
      surfaces_.push_back(new Surface(dev, st, false, this, i, true));
}

template <class Iface>
TextureBase<Iface>::~TextureBase() {
  {
    Guard g(dev_->mutex);
    // The storage goes first: the device unbinds targets by comparing their surfaces'
    // storage, so those surfaces must still be alive then.
    delete st_;
    for (Surface* s : surfaces_) delete s;
  }
  // Comes after the guard's scope has ended: this may be the last reference to the device, and the
  // mutex lives inside it.
  dev_->Release();
}

template <class Iface>
UINT TextureBase<Iface>::Release() {
  UINT n = --refs_;
  if (n == 0) delete this;
  return n;
}

template <class Iface>
HRESULT TextureBase<Iface>::GetDevice(IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  dev_->AddRef();
  *device = dev_;
  return D3D_OK;
}

// The template's members are defined in this source file, so the three kinds are instantiated here
// for other source files to link against.
template class TextureBase<IDirect3DTexture9>;
template class TextureBase<IDirect3DCubeTexture9>;
template class TextureBase<IDirect3DVolumeTexture9>;

static void FillDesc(const Storage* st, UINT level, D3DSURFACE_DESC* d) {
  d->Format = st->fmt->format;
  d->Type = D3DRTYPE_SURFACE;
  d->Usage = st->usage;
  d->Pool = st->pool;
  // Multisampled surfaces report themselves as non-maskable (level q draws q + 1 samples).
  d->MultiSampleType = st->samples ? D3DMULTISAMPLE_NONMASKABLE : D3DMULTISAMPLE_NONE;
  // The quality is the inverse of the sample count: 4 samples are reported as quality 3.
  d->MultiSampleQuality = st->samples ? st->samples - 1 : 0;
  d->Width = st->levelW(level);
  d->Height = st->levelH(level);
}

static D3DBOX RectBox(const RECT* r) {
  return {(UINT)r->left, (UINT)r->top, (UINT)r->right, (UINT)r->bottom, 0, 1};
}

static HRESULT LockRectOf(Storage* st, UINT face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                          DWORD flags) {
  if (!locked) return D3DERR_INVALIDCALL;
  // Negative corners are refused before RectBox casts them to unsigned. A negative right or bottom
  // becomes a huge number there and fails the range check in lock.
  if (rect && (rect->left < 0 || rect->top < 0)) return D3DERR_INVALIDCALL;
  D3DBOX box;
  if (rect) box = RectBox(rect);
  D3DLOCKED_BOX b;
  HRESULT hr = st->lock(face, level, &b, rect ? &box : nullptr, flags);
  if (FAILED(hr)) return hr;
  locked->Pitch = b.RowPitch;
  locked->pBits = b.pBits;
  return D3D_OK;
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (!desc || level >= st_->levels) return D3DERR_INVALIDCALL;
  FillDesc(st_, level, desc);
  return D3D_OK;
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
  if (!surface || level >= st_->levels) return D3DERR_INVALIDCALL;
  // The count raised here is the texture's own, so holding a level's surface keeps the whole
  // texture alive.
  surfaces_[level]->AddRef();
  *surface = surfaces_[level];
  return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  return LockRectOf(st_, 0, level, locked, rect, flags);
}

HRESULT Texture::UnlockRect(UINT level) { return st_->unlock(0, level); }

HRESULT CubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (!desc || level >= st_->levels) return D3DERR_INVALIDCALL;
  FillDesc(st_, level, desc);
  return D3D_OK;
}

HRESULT CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) {
  // Face is checked here because it indexes surfaces_ directly; LockRect and UnlockRect leave that
  // check to the storage.
  if (!surface || level >= st_->levels || face > 5) return D3DERR_INVALIDCALL;
  Surface* s = surfaces_[st_->subIndex(face, level)];
  s->AddRef();
  *surface = s;
  return D3D_OK;
}

HRESULT CubeTexture::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                              DWORD flags) {
  return LockRectOf(st_, face, level, locked, rect, flags);
}

HRESULT CubeTexture::UnlockRect(D3DCUBEMAP_FACES face, UINT level) { return st_->unlock(face, level); }

HRESULT VolumeTexture::GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) {
  if (!desc || level >= st_->levels) return D3DERR_INVALIDCALL;
  desc->Format = st_->fmt->format;
  desc->Type = D3DRTYPE_VOLUME;
  desc->Usage = st_->usage;
  desc->Pool = st_->pool;
  desc->Width = st_->levelW(level);
  desc->Height = st_->levelH(level);
  desc->Depth = st_->levelD(level);
  return D3D_OK;
}

HRESULT VolumeTexture::LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags) {
  return st_->lock(0, level, locked, box, flags);
}

HRESULT VolumeTexture::UnlockBox(UINT level) { return st_->unlock(0, level); }

// ---------------------------------------------------------------- surfaces

Surface::Surface(Device* dev, Storage* st_, bool owns, IUnknown* container, UINT index_, bool internal)
    : st(st_), index(index_), dev_(dev), owns_(owns), internal_(internal), container_(container) {
  // Just a standalone surface holds the device. A texture's surface relies on the texture's
  // reference, and a reference from the device's own back buffer would form a cycle that keeps the
  // device alive.
  if (!container_ && !internal_) dev_->AddRef();
}

Surface::~Surface() {
  if (owns_) {
    // Deleting the storage makes the device forget it, which needs the mutex. The guard ends
    // before the device reference is dropped below.
    Guard g(dev_->mutex);
    delete st;
  }
  if (!container_ && !internal_) dev_->Release();
}

UINT Surface::AddRef() { return container_ ? container_->AddRef() : ++refs_; }

UINT Surface::Release() {
  // This may delete the texture and this surface with it, so no member may be used afterwards.
  if (container_) return container_->Release();
  UINT n = --refs_;
  if (n == 0) delete this;
  return n;
}

HRESULT Surface::GetDevice(IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  dev_->AddRef();
  *device = dev_;
  return D3D_OK;
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  FillDesc(st, level(), desc);
  return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  return LockRectOf(st, face(), level(), locked, rect, flags);
}

HRESULT Surface::UnlockRect() { return st->unlock(face(), level()); }

// ---------------------------------------------------------------- buffers

Buffer::Buffer(Device* dev, bool index, UINT size, DWORD usage, D3DFORMAT fmt, D3DPOOL pool)
    : format(fmt), dev_(dev), index_(index), usage_(usage), pool_(pool) {
  cpu.assign(size, 0);
  dev_->AddRef();
}

Buffer::~Buffer() {
  // Runs with the device's mutex held, which Release() takes before deleting.
  dev_->forgetBuffer(this);
  if (gl) dev_->deleteBuffer(gl);
  dev_->Release();
}

UINT Buffer::Release() {
  UINT n = --refs_;
  if (n == 0) {
    Device* d = dev_;
    // The destructor drops the buffer's device reference while the guard still holds the device's
    // mutex. This extra reference keeps the device, and so the mutex, alive until the guard has
    // let go.
    d->AddRef();
    {
      Guard g(d->mutex);
      delete this;
    }
    d->Release();
  }
  return n;
}

HRESULT Buffer::GetDevice(IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  dev_->AddRef();
  *device = dev_;
  return D3D_OK;
}

HRESULT Buffer::Lock(UINT offset, UINT size, void** data, DWORD flags) {
  Guard g(dev_->mutex);
  if (!data) return D3DERR_INVALIDCALL;
  *data = nullptr;
  // Comparing size with what remains after offset avoids an overflow in offset + size. In a buffer
  // of 100 bytes, offset 40 with size 60 passes and 61 is refused. Size 0 sets no limit of its
  // own.
  if (locked_ || offset > cpu.size() || (size && size > cpu.size() - offset)) return D3DERR_INVALIDCALL;
  locked_ = true;
  if (!(flags & D3DLOCK_READONLY)) dirty = true;
  *data = cpu.data() + offset;
  return D3D_OK;
}

HRESULT Buffer::Unlock() {
  Guard g(dev_->mutex);
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  return D3D_OK;
}

HRESULT Buffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = {D3DFMT_UNKNOWN, D3DRTYPE_VERTEXBUFFER, usage_, pool_, (UINT)cpu.size(), 0};
  return D3D_OK;
}

HRESULT Buffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = {format, D3DRTYPE_INDEXBUFFER, usage_, pool_, (UINT)cpu.size()};
  return D3D_OK;
}

// Creates the GL buffer if needed and replaces its full contents; there is no partial upload. A
// clean buffer that already exists costs nothing.
void Buffer::syncGpu() {
  if (!dirty && gl) return;
  if (!gl) glGenBuffers(1, &gl);
  // The copy target is used because it is not part of the vertex array state. Binding an index
  // buffer to its usual target would change the vertex array bound at the time.
  glBindBuffer(GL_COPY_WRITE_BUFFER, gl);
  // The usage is a hint to the driver: system memory and dynamic buffers are expected to be
  // refilled often.
  GLenum use = (pool_ == D3DPOOL_SYSTEMMEM || (usage_ & D3DUSAGE_DYNAMIC)) ? GL_STREAM_DRAW : GL_STATIC_DRAW;
  glBufferData(GL_COPY_WRITE_BUFFER, (GLsizeiptr)cpu.size(), cpu.data(), use);
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  dirty = false;
  dev_->stats.bufferUploads++;
  dev_->stats.uploadBytes += cpu.size();
}

// ---------------------------------------------------------------- declarations and shader objects

VertexDecl::VertexDecl(Device* dev, const D3DVERTEXELEMENT9* e, UINT count) : elements(e, e + count), dev_(dev) {
  dev_->AddRef();
}

VertexDecl::~VertexDecl() {
  {
    // The device must forget the declaration before its memory goes. The scope closes before
    // Release(), which may destroy the device and its mutex.
    Guard g(dev_->mutex);
    dev_->forgetDecl(this);
  }
  dev_->Release();
}

HRESULT VertexDecl::GetDevice(IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  dev_->AddRef();
  *device = dev_;
  return D3D_OK;
}

HRESULT VertexDecl::GetDeclaration(D3DVERTEXELEMENT9* out, UINT* count) {
  if (!count) return D3DERR_INVALIDCALL;
  // The count includes the end marker, which elements does not store: 3 elements give 4. A null
  // out just asks for this count; otherwise out must have room for that many entries.
  UINT n = (UINT)elements.size() + 1;
  if (out) {
    std::copy(elements.begin(), elements.end(), out);
    out[n - 1] = D3DDECL_END();
  }
  *count = n;
  return D3D_OK;
}

VertexShader::VertexShader(Device* dev) : dev_(dev) { dev_->AddRef(); }

VertexShader::~VertexShader() {
  {
    Guard g(dev_->mutex);
    // The device keeps linked programs in a map keyed by pointers. Those using this shader have to
    // go before its address can be reused by another object.
    dev_->deleteProgramsOf(this);
  }
  dev_->Release();
}

HRESULT VertexShader::GetDevice(IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  dev_->AddRef();
  *device = dev_;
  return D3D_OK;
}

PixelShader::PixelShader(Device* dev) : dev_(dev) { dev_->AddRef(); }

PixelShader::~PixelShader() {
  {
    // Same order as for vertex shaders: programs go under the lock, then the device reference is
    // dropped once the lock is released.
    Guard g(dev_->mutex);
    dev_->deleteProgramsOf(this);
  }
  dev_->Release();
}

HRESULT PixelShader::GetDevice(IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  dev_->AddRef();
  *device = dev_;
  return D3D_OK;
}

}  // namespace d3d9gl
