// The device, the primary buffer and the 3D listener over one OpenAL device and context.

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/sound/sound_al.h"

namespace OE::SoundAL {

namespace {

struct Procs {
  PFNALCSETTHREADCONTEXTPROC set_thread_context = nullptr;
  PFNALCGETTHREADCONTEXTPROC get_thread_context = nullptr;
  LPALCLOOPBACKOPENDEVICESOFT loopback_open = nullptr;
  LPALCISRENDERFORMATSUPPORTEDSOFT format_supported = nullptr;
  LPALCRENDERSAMPLESSOFT render = nullptr;
  LPALCRESETDEVICESOFT reset = nullptr;
};

// Looks the entry points up once, on first use. Those left null mark a feature as unavailable, and
// callers test for that before they use it.
const Procs& GetProcs() {
  static const Procs procs = [] {
    Procs p;
    if (alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context")) {
      p.set_thread_context = reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(
          alcGetProcAddress(nullptr, "alcSetThreadContext"));
      p.get_thread_context = reinterpret_cast<PFNALCGETTHREADCONTEXTPROC>(
          alcGetProcAddress(nullptr, "alcGetThreadContext"));
      // Switching contexts needs both calls, since Scope must restore what it found. With the
      // getter gone the setter is dropped too, so testing one pointer is enough.
      if (!p.get_thread_context) p.set_thread_context = nullptr;
    }
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
      p.loopback_open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
          alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
      p.format_supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
          alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
      p.render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
          alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    }
    p.reset = reinterpret_cast<LPALCRESETDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcResetDeviceSOFT"));
    return p;
  }();
  return procs;
}

// Without thread-local contexts the one process-wide current context is used; the devices'
// locks then still keep each call on its own device's context.
std::recursive_mutex g_global_context_mutex;

bool Finite(float v) { return std::isfinite(v); }
bool Finite(float x, float y, float z) { return Finite(x) && Finite(y) && Finite(z); }

// Seconds of one rendering slice of a loopback device; deadlines keep two slices queued.
constexpr UInt kLoopbackSlice = 256;
// Time between two passes of the service thread; the queue window set in Init allows for two of
// these.
constexpr auto kServicePeriod = std::chrono::milliseconds(5);

}  // namespace

// Scopes nest (the device lock is recursive): each restores the context it found.
Scope::Scope(Device* d) : dev_(d) {
  dev_->mutex().lock();
  const Procs& p = GetProcs();
  if (p.set_thread_context) {
    prev_ = p.get_thread_context();
    if (prev_ != dev_->context()) p.set_thread_context(dev_->context());
  } else {
    // Taken after the device lock and held for the scope's whole life, because another device's
    // scope would otherwise switch the shared context midway.
    g_global_context_mutex.lock();
    prev_ = alcGetCurrentContext();
    if (prev_ != dev_->context()) alcMakeContextCurrent(dev_->context());
  }
}

Scope::~Scope() {
  const Procs& p = GetProcs();
  if (p.set_thread_context) {
    // An inner scope found this same context current, so it switches nothing; only the outermost
    // one puts the earlier context back.
    if (prev_ != dev_->context()) p.set_thread_context(prev_);
  } else {
    if (prev_ != dev_->context()) alcMakeContextCurrent(prev_);
    g_global_context_mutex.unlock();
  }
  dev_->mutex().unlock();
}

// ---- Device ----

Device::Device(ALCdevice* dev, bool loopback, UInt out_channels, UInt rate)
    : dev_(dev), loopback_(loopback), out_channels_(out_channels), rate_(rate) {}

// The context goes before the device, since OpenAL will not close a device that still has one. The
// service thread must already be joined, which Release sees to.
Device::~Device() {
  if (ctx_) alcDestroyContext(ctx_);
  if (dev_) alcCloseDevice(dev_);
}

// Needs to succeed before any other call on the device. The service thread starts last, once the
// context, the window and the extension flags it relies on are set.
HRESULT Device::Init(const std::vector<ALCint>& attrs) {
  attrs_ = attrs;
  // attrs_ is kept without the closing zero, so RequestHrtf can add to the pairs later.
  std::vector<ALCint> list = attrs_;
  list.push_back(0);
  ctx_ = alcCreateContext(dev_, list.data());
  if (!ctx_) return DSERR_NODRIVER;
  {
    Scope s(this);
    float_ok_ = alIsExtensionPresent("AL_EXT_FLOAT32") == AL_TRUE;
    // Without this extension both pointers stay null and committed settings reach OpenAL one by
    // one.
    if (alIsExtensionPresent("AL_SOFT_deferred_updates")) {
      defer_ = reinterpret_cast<LPALDEFERUPDATESSOFT>(alGetProcAddress("alDeferUpdatesSOFT"));
      process_ = reinterpret_cast<LPALPROCESSUPDATESSOFT>(alGetProcAddress("alProcessUpdatesSOFT"));
    }
    // This model uses the source's reference and maximum distances, which Buffer3D::Apply sets
    // from the minimum and maximum distance.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    listener_.Apply();
    ALCint status = ALC_HRTF_DISABLED_SOFT;
    if (alcIsExtensionPresent(dev_, "ALC_SOFT_HRTF"))
      alcGetIntegerv(dev_, ALC_HRTF_STATUS_SOFT, 1, &status);
    hrtf_ = status == ALC_HRTF_ENABLED_SOFT ? Hrtf::On : Hrtf::Off;
    if (loopback_) {
      // The slice is a count of frames, so this is 576 frames in seconds: 0.012 at 48000 Hz. That
      // covers the slice being rendered and the next one.
      window_ = double(2 * kLoopbackSlice + 64) / rate_;
    } else {
      ALCint refresh = 0;
      alcGetIntegerv(dev_, ALC_REFRESH, 1, &refresh);
      // Falls back to 50 mixing periods a second when the driver reports none, which makes the
      // window 0.04 + 0.010 = 0.05 s.
      if (refresh <= 0) refresh = 50;
      // Two mixing periods plus two service periods.
      window_ = 2.0 / refresh + 0.010;
    }
  }
  // A loopback device has no thread; its buffers are served by RenderLoopback, in step with the
  // frames asked for.
  if (!loopback_) thread_ = std::thread([this] { ServiceLoop(); });
  return DS_OK;
}

// Serves every buffer about once per period. wake_mutex_ guards quit_ and is let go during the
// pass, so Release need not wait for it to set the flag. A spurious wake-up merely causes an extra
// pass.
void Device::ServiceLoop() {
  std::unique_lock<std::mutex> wl(wake_mutex_);
  while (!quit_) {
    wake_.wait_for(wl, kServicePeriod);
    if (quit_) break;
    wl.unlock();
    {
      Scope s(this);
      for (Buffer* b : buffers_) b->Service(window_);
    }
    wl.lock();
  }
}

UInt Device::AddRef() {
  std::lock_guard<std::recursive_mutex> l(mutex_);
  return ++refs_;
}

// The last release stops the thread, then frees the buffers, then the device itself. The device
// lock is not held across the join, because the service thread takes that lock in each pass and
// would never finish.
UInt Device::Release() {
  {
    std::lock_guard<std::recursive_mutex> l(mutex_);
    if (--refs_ > 0) return refs_;
  }
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> wl(wake_mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  {
    // This scope has to close before the device is deleted, as its destructor still restores the
    // context and unlocks the device's mutex.
    Scope s(this);
    std::vector<Buffer*> all;
    all.swap(buffers_);
    // Buffers go whatever their reference count, so pointers to them are dead once the device's
    // last reference is released.
    for (Buffer* b : all) {
      b->ReleaseAl();
      delete b;
    }
    delete primary_;
    primary_ = nullptr;
  }
  delete this;
  return 0;
}

// The level is checked and stored, with no effect on playback here; the window is ignored.
HRESULT Device::SetCooperativeLevel(void*, UInt level) {
  if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
  std::lock_guard<std::recursive_mutex> l(mutex_);
  level_ = level;
  return DS_OK;
}

// Switches head-related processing on by resetting the running device, at the first 3D buffer that
// asks for it. The outcome is remembered, so a refusal is not tried again.
bool Device::RequestHrtf() {
  if (hrtf_ != Hrtf::Off) return hrtf_ == Hrtf::On;
  const Procs& p = GetProcs();
  // Set before the attempt, so every early return below leaves the request marked as refused.
  hrtf_ = Hrtf::Denied;
  if (!p.reset || !alcIsExtensionPresent(dev_, "ALC_SOFT_HRTF")) return false;
  std::vector<ALCint> list;
  // Copies the attribute pairs except an earlier setting of the same key, so the new value is the
  // only one. An empty list passes through unharmed, since the test adds to i rather than
  // subtracting from the size.
  for (size_t i = 0; i + 1 < attrs_.size(); i += 2)
    if (attrs_[i] != ALC_HRTF_SOFT) list.insert(list.end(), {attrs_[i], attrs_[i + 1]});
  list.insert(list.end(), {ALC_HRTF_SOFT, ALC_TRUE, 0});
  if (!p.reset(dev_, list.data())) return false;
  ALCint status = ALC_HRTF_DISABLED_SOFT;
  alcGetIntegerv(dev_, ALC_HRTF_STATUS_SOFT, 1, &status);
  // A reset may succeed without granting the request, so the status decides.
  if (status != ALC_HRTF_ENABLED_SOFT) return false;
  attrs_.assign(list.begin(), list.end() - 1);
  hrtf_ = Hrtf::On;
  // Existing stereo buffers were routed for plain output and must now bypass the processing.
  for (Buffer* b : buffers_) b->UpdateRouting();
  return true;
}

Bool Device::HrtfEnabled() {
  Scope s(this);
  return hrtf_ == Hrtf::On;
}

// Holds the device lock throughout, so the service thread sees a buffer only once it is complete.
// The out pointer is cleared first and stays null on failure.
HRESULT Device::CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out,
                                  void* outer) {
  if (!out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (!desc || outer) return DSERR_INVALIDPARAM;
  if (desc->dwSize != sizeof(DSBUFFERDESC) && desc->dwSize != 36) return DSERR_INVALIDPARAM;
  Scope s(this);
  const UInt flags = desc->dwFlags;
  if (flags & DSBCAPS_PRIMARYBUFFER) {
    if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
    // A device has one primary buffer, shared by its callers and counted. A later request can add
    // 3D control but does not take it away.
    if (primary_) {
      primary_->AddRef();
      if (flags & DSBCAPS_CTRL3D) primary_->set_ctrl3d();
    } else {
      primary_ = new Primary(this, (flags & DSBCAPS_CTRL3D) != 0);
    }
    *out = primary_;
    return DS_OK;
  }

  const WAVEFORMATEX* f = desc->lpwfxFormat;
  if (!f) return DSERR_INVALIDPARAM;
  // The block size must agree with channels and bits: stereo 24-bit takes 2 * 24 / 8 = 6 bytes.
  // Buffer relies on this for all its frame arithmetic.
  if (f->wFormatTag != WAVE_FORMAT_PCM || f->nChannels < 1 || f->nChannels > 2 ||
      (f->wBitsPerSample != 8 && f->wBitsPerSample != 16 && f->wBitsPerSample != 24 &&
       f->wBitsPerSample != 32) ||
      f->nSamplesPerSec < DSBFREQUENCY_MIN || f->nSamplesPerSec > DSBFREQUENCY_MAX ||
      f->nBlockAlign != f->nChannels * f->wBitsPerSample / 8)
    return DSERR_BADFORMAT;
  const UInt size = desc->dwBufferBytes;
  // Two frames are the least that give each half of the ring a chunk.
  if (size < DSBSIZE_MIN || size > DSBSIZE_MAX || size / f->nBlockAlign < 2)
    return DSERR_INVALIDPARAM;
  // OpenAL places only mono sources in space, so a stereo 3D buffer is refused.
  if ((flags & DSBCAPS_CTRL3D) && ((flags & DSBCAPS_CTRLPAN) || f->nChannels != 1))
    return DSERR_INVALIDPARAM;
  if (flags & DSBCAPS_CTRL3D) {
    const DSGUID& alg = desc->guid3DAlgorithm;
    // The request comes before the buffer is made, so a refusal leaves nothing to undo.
    if (alg == DS3DALG_HRTF_FULL || alg == DS3DALG_HRTF_LIGHT) {
      if (!RequestHrtf()) return DSERR_UNSUPPORTED;
    } else if (!(alg == DS3DALG_DEFAULT) && !(alg == DS3DALG_NO_VIRTUALIZATION)) {
      return DSERR_INVALIDPARAM;
    }
  }

  auto* b = new (std::nothrow) Buffer(this, flags, *f, size);
  if (!b) return DSERR_OUTOFMEMORY;
  if (!b->Init()) {
    // The destructor does not delete OpenAL objects, so whatever Init managed to make is released
    // here first.
    b->ReleaseAl();
    delete b;
    return DSERR_OUTOFMEMORY;
  }
  buffers_.push_back(b);
  *out = b;
  return DS_OK;
}

void Device::Forget(Buffer* b) {
  buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), b), buffers_.end());
}

// Renders in slices and serves the buffers before each, so no slice outruns the queued data: 600
// frames are done as 256, 256 and 88. The output is interleaved floats and must hold frames times
// the channel count.
HRESULT Device::RenderLoopback(float* out, UInt frames) {
  if (!loopback_) return DSERR_INVALIDCALL;
  if (!out && frames) return DSERR_INVALIDPARAM;
  const Procs& p = GetProcs();
  Scope s(this);
  while (frames > 0) {
    const UInt n = std::min(frames, kLoopbackSlice);
    for (Buffer* b : buffers_) b->Service(window_);
    p.render(dev_, out, static_cast<ALCsizei>(n));
    out += size_t(n) * out_channels_;
    frames -= n;
  }
  return DS_OK;
}

void Device::DeferUpdates() {
  if (defer_) defer_();
}

void Device::ProcessUpdates() {
  if (process_) process_();
}

// ---- Primary buffer ----

UInt Primary::AddRef() {
  std::lock_guard<std::recursive_mutex> l(dev_->mutex());
  return ++refs_;
}

// The lock belongs to the device, not to this object, so the guard can still release it after the
// delete.
UInt Primary::Release() {
  std::lock_guard<std::recursive_mutex> l(dev_->mutex());
  if (--refs_ > 0) return refs_;
  dev_->ForgetPrimary();
  delete this;
  return 0;
}

HRESULT Primary::QueryInterface(const DSGUID& iid, void** out) {
  if (!out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  std::lock_guard<std::recursive_mutex> l(dev_->mutex());
  if (!(iid == IID_IDirectSound3DListener) || !ctrl3d_) return DSERR_NOINTERFACE;
  // The listener has no count of its own: it is a member of the device, and its references are
  // those of the primary buffer.
  ++refs_;
  *out = static_cast<IDirectSound3DListener*>(&dev_->listener());
  return DS_OK;
}

// ---- Listener ----

UInt Listener::AddRef() {
  std::lock_guard<std::recursive_mutex> l(dev_->mutex());
  return dev_->primary() ? dev_->primary()->AddRef() : 0;
}

// May delete the primary buffer, which locks the same mutex again; this works because the mutex is
// recursive.
UInt Listener::Release() {
  std::lock_guard<std::recursive_mutex> l(dev_->mutex());
  return dev_->primary() ? dev_->primary()->Release() : 0;
}

// Works like Buffer3D::Set: both paths store the pending value, and an immediate one cancels a
// deferred value for the same setting. The scope also covers the source updates made in Apply.
template <class F>
HRESULT Listener::Set(UInt apply, UInt bit, F&& f) {
  if (apply != DS3D_IMMEDIATE && apply != DS3D_DEFERRED) return DSERR_INVALIDPARAM;
  Scope s(dev_);
  f(pending_);
  if (apply == DS3D_DEFERRED) {
    dirty_ |= bit;
  } else {
    f(now_);
    dirty_ &= ~bit;
    Apply();
  }
  return DS_OK;
}

HRESULT Listener::SetPosition(float x, float y, float z, UInt apply) {
  if (!Finite(x, y, z)) return DSERR_INVALIDPARAM;
  return Set(apply, kPos, [&](Params& p) { p.pos = {x, y, z}; });
}

HRESULT Listener::SetVelocity(float x, float y, float z, UInt apply) {
  if (!Finite(x, y, z)) return DSERR_INVALIDPARAM;
  return Set(apply, kVel, [&](Params& p) { p.vel = {x, y, z}; });
}

HRESULT Listener::SetOrientation(float fx, float fy, float fz, float tx, float ty, float tz,
                                 UInt apply) {
  if (!Finite(fx, fy, fz) || !Finite(tx, ty, tz)) return DSERR_INVALIDPARAM;
  // The cross product is zero exactly when the vectors give no usable orientation. Front (0,0,1)
  // with top (0,1,0) has a squared length of 1 and passes; top (0,0,2) gives 0 and fails. The
  // vectors need not be of unit length or at right angles.
  const double cx = double(fy) * tz - double(fz) * ty, cy = double(fz) * tx - double(fx) * tz,
               cz = double(fx) * ty - double(fy) * tx;
  if (cx * cx + cy * cy + cz * cz <= 0.0) return DSERR_INVALIDPARAM;  // zero or parallel
  return Set(apply, kOrient, [&](Params& p) {
    p.front = {fx, fy, fz};
    p.top = {tx, ty, tz};
  });
}

HRESULT Listener::SetDistanceFactor(float f, UInt apply) {
  if (!Finite(f) || f <= 0) return DSERR_INVALIDPARAM;
  return Set(apply, kDist, [&](Params& p) { p.distance_factor = f; });
}

HRESULT Listener::SetRolloffFactor(float f, UInt apply) {
  if (!Finite(f) || f < 0 || f > DS3D_MAXROLLOFFFACTOR) return DSERR_INVALIDPARAM;
  return Set(apply, kRolloff, [&](Params& p) { p.rolloff = f; });
}

HRESULT Listener::SetDopplerFactor(float f, UInt apply) {
  if (!Finite(f) || f < 0 || f > DS3D_MAXDOPPLERFACTOR) return DSERR_INVALIDPARAM;
  return Set(apply, kDoppler, [&](Params& p) { p.doppler = f; });
}

// Commits the listener and all 3D buffers as one step: updates are held back until the end, so
// where deferral is available the mixer does not hear a new listener position with old source
// positions.
HRESULT Listener::CommitDeferredSettings() {
  Scope s(dev_);
  dev_->DeferUpdates();
  if (dirty_) {
    if (dirty_ & kPos) now_.pos = pending_.pos;
    if (dirty_ & kVel) now_.vel = pending_.vel;
    if (dirty_ & kOrient) now_.front = pending_.front, now_.top = pending_.top;
    if (dirty_ & kDist) now_.distance_factor = pending_.distance_factor;
    if (dirty_ & kRolloff) now_.rolloff = pending_.rolloff;
    if (dirty_ & kDoppler) now_.doppler = pending_.doppler;
    dirty_ = 0;
    Apply();
  }
  for (Buffer* b : dev_->buffers())
    if (b->buffer3d()) b->buffer3d()->Commit();
  dev_->ProcessUpdates();
  return DS_OK;
}

void Listener::Apply() {
  // Left-handed at the interface, right-handed in OpenAL: z is negated.
  alListener3f(AL_POSITION, now_.pos.x, now_.pos.y, -now_.pos.z);
  alListener3f(AL_VELOCITY, now_.vel.x, now_.vel.y, -now_.vel.z);
  const ALfloat orient[6] = {now_.front.x, now_.front.y, -now_.front.z,
                             now_.top.x,   now_.top.y,   -now_.top.z};
  alListenerfv(AL_ORIENTATION, orient);
  // OpenAL wants the speed in the caller's units per second: at 0.01 metres per unit it is 34330.
  // The setter admits only factors above zero, so the division is defined.
  alSpeedOfSound(343.3f / now_.distance_factor);
  alDopplerFactor(now_.doppler);
  // Rolloff is a property of each source in OpenAL, so one listener value is sent to every 3D
  // buffer.
  for (Buffer* b : dev_->buffers())
    if (b->is3d()) alSourcef(b->source(), AL_ROLLOFF_FACTOR, now_.rolloff);
}

}  // namespace OE::SoundAL

// ---- Creation ----

using OE::SoundAL::Device;

// Opens the default output; asking for a particular device is refused.
HRESULT DirectSoundCreate8(const DSGUID* device, IDirectSound8** out, void* outer) {
  if (!out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (device || outer) return DSERR_INVALIDPARAM;
  ALCdevice* dev = alcOpenDevice(nullptr);
  if (!dev) return DSERR_NODRIVER;
  // From here the Device owns the OpenAL device, and deleting it closes that too. When Init fails
  // no thread has been started, so a plain delete is enough.
  auto* d = new Device(dev, false, 0, 0);
  const HRESULT hr = d->Init({});
  if (!DSSucceeded(hr)) {
    delete d;
    return hr;
  }
  *out = d;
  return DS_OK;
}

HRESULT DirectSoundCreateLoopback(OE::UInt rate, OE::UInt channels, IDirectSound8** out) {
  if (!out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (rate < 8000 || rate > 192000 || channels < 1 || channels > 2) return DSERR_INVALIDPARAM;
  // All three entry points are needed, so this is settled before a device is opened.
  const auto& p = OE::SoundAL::GetProcs();
  if (!p.loopback_open || !p.render || !p.format_supported) return DSERR_UNSUPPORTED;
  ALCdevice* dev = p.loopback_open(nullptr);
  if (!dev) return DSERR_NODRIVER;
  const ALCint chans = channels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT;
  if (!p.format_supported(dev, static_cast<ALCsizei>(rate), chans, ALC_FLOAT_SOFT)) {
    // No Device exists yet to own the handle, so it is closed by hand.
    alcCloseDevice(dev);
    return DSERR_BADFORMAT;
  }
  std::vector<ALCint> attrs = {ALC_FORMAT_CHANNELS_SOFT, chans, ALC_FORMAT_TYPE_SOFT,
                               ALC_FLOAT_SOFT, ALC_FREQUENCY, static_cast<ALCint>(rate)};
  // Turns the limiter off where that can be chosen, so loud mixes are not turned down in the
  // rendered output.
  if (alcIsExtensionPresent(dev, "ALC_SOFT_output_limiter"))
    attrs.insert(attrs.end(), {ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE});
  auto* d = new Device(dev, true, channels, rate);
  const HRESULT hr = d->Init(attrs);
  if (!DSSucceeded(hr)) {
    delete d;
    return hr;
  }
  *out = d;
  return DS_OK;
}

// Converts hundredths of a decibel to a linear factor: -2000, or -20 dB, gives 10^-1 = 0.1, and
// -600 gives about 0.5. Values outside the range are clamped to silence or full volume.
float DSVolumeToGain(OE::Int millibels) {
  if (millibels <= DSBVOLUME_MIN) return 0.0f;  // the bottom of the range is silence
  if (millibels >= DSBVOLUME_MAX) return 1.0f;
  return static_cast<float>(std::pow(10.0, millibels / 2000.0));
}
