#pragma once

// Internals of the sound device layer (see dsound.h for the model). Only platform/sound
// includes this header.

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sound/dsound.h"
#include "platform/sound/pcm_convert.h"

namespace OE::SoundAL {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

class Device;
class Buffer;

// Sets a device's context for the calling thread while the device's lock is held.
class Scope {
 public:
  explicit Scope(Device* d);
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  Device* dev_;
  ALCcontext* prev_ = nullptr;
};

class Buffer3D final : public IDirectSound3DBuffer {
 public:
  explicit Buffer3D(Buffer* owner) : owner_(owner) {}
  UInt AddRef() override;
  UInt Release() override;
  HRESULT SetPosition(float x, float y, float z, UInt apply) override;
  HRESULT SetVelocity(float x, float y, float z, UInt apply) override;
  HRESULT SetMinDistance(float distance, UInt apply) override;
  HRESULT SetMaxDistance(float distance, UInt apply) override;
  HRESULT SetMode(UInt mode, UInt apply) override;

  struct Params {
    Vec3 pos, vel;
    float min_dist = DS3D_DEFAULTMINDISTANCE, max_dist = DS3D_DEFAULTMAXDISTANCE;
    UInt mode = DS3DMODE_NORMAL;
  };
  // Applies the deferred settings (under the device lock, context current).
  void Commit();
  // Sends the current settings to the source.
  void Apply();

 private:
  enum : UInt { kPos = 1, kVel = 2, kMin = 4, kMax = 8, kMode = 16 };
  template <class F>
  HRESULT Set(UInt apply, UInt bit, F&& f);

  Buffer* owner_;
  Params now_, pending_;
  UInt dirty_ = 0;
};

class Buffer final : public IDirectSoundBuffer {
 public:
  Buffer(Device* dev, UInt flags, const WAVEFORMATEX& fmt, UInt size);
  ~Buffer() override;
  // Makes the OpenAL objects; false when they cannot be had.
  bool Init();

  UInt AddRef() override;
  UInt Release() override;
  HRESULT QueryInterface(const DSGUID& iid, void** out) override;
  HRESULT Lock(UInt offset, UInt bytes, void** part1, UInt* bytes1, void** part2, UInt* bytes2,
               UInt flags) override;
  HRESULT Unlock(void* part1, UInt bytes1, void* part2, UInt bytes2) override;
  HRESULT Play(UInt reserved, UInt priority, UInt flags) override;
  HRESULT Stop() override;
  HRESULT SetCurrentPosition(UInt bytes) override;
  HRESULT GetCurrentPosition(UInt* play, UInt* write) override;
  HRESULT GetStatus(UInt* status) override;
  HRESULT SetVolume(Int millibels) override;
  HRESULT GetVolume(Int* millibels) override;
  HRESULT SetFrequency(UInt hz) override;
  HRESULT GetFrequency(UInt* hz) override;
  HRESULT GetFormat(WAVEFORMATEX* format) override;

  // Serves the ring: takes back played chunks, queues what is due, restarts a source that ran
  // dry and notices the end of a one-shot play. window = seconds of playback that must stay
  // queued ahead of the play cursor.
  void Service(double window);
  // Sets the source's flat-stereo routing for the device's head-related processing.
  void UpdateRouting();
  void ReleaseAl();  // deletes the OpenAL objects (device teardown)

  Device* device() const { return dev_; }
  ALuint source() const { return src_; }
  bool is3d() const { return (flags_ & DSBCAPS_CTRL3D) != 0; }
  Buffer3D* buffer3d() { return b3d_.get(); }

 private:
  struct LockRec {
    UInt off1, len1, off2, len2;
  };
  UInt ChunkOf(UInt frame) const;
  Int NextChunk() const;
  bool InQueue(UInt chunk) const;
  void QueueChunk(UInt chunk);
  void QueueFresh();
  void QueueDue(double window, ALint offset);
  void Unqueue();
  void ClearQueue();
  void StartAt(UInt frame);
  UInt CursorFrames();
  UInt WriteFrames() const;
  void MarkWritten(UInt off, UInt len);
  void CountLock(UInt off, UInt len, Int delta);

  Device* dev_;
  UInt refs_ = 1;
  UInt flags_;
  WAVEFORMATEX fmt_;
  UInt size_;
  UInt frames_;
  std::unique_ptr<Byte[]> mem_;
  SoundPcm::AlSample al_sample_;
  ALenum al_format_ = 0;

  // The ring's chunks: first frame, frames, OpenAL buffer, bytes written since last queued
  // (a contiguous range [written_lo, written_hi) within the chunk), open locks.
  UInt chunks_ = 0;
  std::vector<UInt> start_, len_;
  std::vector<ALuint> al_buf_;
  std::vector<UInt> written_lo_, written_hi_;
  std::vector<Int> locks_;
  std::deque<UInt> queue_;  // chunks queued on the source, oldest first
  Int tail_ = -1;           // the chunk queued last
  std::vector<LockRec> lock_recs_;
  std::vector<Byte> scratch_;

  ALuint src_ = 0;
  bool playing_ = false, looping_ = false;
  UInt pos_ = 0;  // play cursor in frames while not playing
  UInt freq_;
  Int volume_ = 0;
  std::unique_ptr<Buffer3D> b3d_;
};

class Listener final : public IDirectSound3DListener {
 public:
  explicit Listener(Device* dev) : dev_(dev) {}
  UInt AddRef() override;
  UInt Release() override;
  HRESULT SetPosition(float x, float y, float z, UInt apply) override;
  HRESULT SetVelocity(float x, float y, float z, UInt apply) override;
  HRESULT SetOrientation(float fx, float fy, float fz, float tx, float ty, float tz,
                         UInt apply) override;
  HRESULT SetDistanceFactor(float metres_per_unit, UInt apply) override;
  HRESULT SetRolloffFactor(float factor, UInt apply) override;
  HRESULT SetDopplerFactor(float factor, UInt apply) override;
  HRESULT CommitDeferredSettings() override;

  struct Params {
    Vec3 pos, vel, front{0, 0, 1}, top{0, 1, 0};
    float distance_factor = DS3D_DEFAULTDISTANCEFACTOR;
    float rolloff = DS3D_DEFAULTROLLOFFFACTOR;
    float doppler = DS3D_DEFAULTDOPPLERFACTOR;
  };
  void Apply();  // sends the current settings to OpenAL
  float rolloff() const { return now_.rolloff; }

 private:
  enum : UInt { kPos = 1, kVel = 2, kOrient = 4, kDist = 8, kRolloff = 16, kDoppler = 32 };
  template <class F>
  HRESULT Set(UInt apply, UInt bit, F&& f);

  Device* dev_;
  Params now_, pending_;
  UInt dirty_ = 0;
};

// The primary buffer: only a way to the listener.
class Primary final : public IDirectSoundBuffer {
 public:
  Primary(Device* dev, bool ctrl3d) : dev_(dev), ctrl3d_(ctrl3d) {}
  UInt AddRef() override;
  UInt Release() override;
  HRESULT QueryInterface(const DSGUID& iid, void** out) override;
  HRESULT Lock(UInt, UInt, void**, UInt*, void**, UInt*, UInt) override { return DSERR_INVALIDCALL; }
  HRESULT Unlock(void*, UInt, void*, UInt) override { return DSERR_INVALIDCALL; }
  HRESULT Play(UInt, UInt, UInt) override { return DSERR_INVALIDCALL; }
  HRESULT Stop() override { return DSERR_INVALIDCALL; }
  HRESULT SetCurrentPosition(UInt) override { return DSERR_INVALIDCALL; }
  HRESULT GetCurrentPosition(UInt*, UInt*) override { return DSERR_INVALIDCALL; }
  HRESULT GetStatus(UInt*) override { return DSERR_INVALIDCALL; }
  HRESULT SetVolume(Int) override { return DSERR_INVALIDCALL; }
  HRESULT GetVolume(Int*) override { return DSERR_INVALIDCALL; }
  HRESULT SetFrequency(UInt) override { return DSERR_INVALIDCALL; }
  HRESULT GetFrequency(UInt*) override { return DSERR_INVALIDCALL; }
  HRESULT GetFormat(WAVEFORMATEX*) override { return DSERR_INVALIDCALL; }

  bool ctrl3d() const { return ctrl3d_; }
  void set_ctrl3d() { ctrl3d_ = true; }

 private:
  Device* dev_;
  bool ctrl3d_;
  UInt refs_ = 1;
};

class Device final : public IDirectSound8 {
 public:
  Device(ALCdevice* dev, bool loopback, UInt out_channels, UInt rate);
  ~Device() override;
  // Makes the context and the service thread; returns an error code.
  HRESULT Init(const std::vector<ALCint>& attrs);

  UInt AddRef() override;
  UInt Release() override;
  HRESULT SetCooperativeLevel(void* window, UInt level) override;
  HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out,
                            void* outer) override;
  HRESULT RenderLoopback(float* out, UInt frames) override;
  Bool HrtfEnabled() override;

  std::recursive_mutex& mutex() { return mutex_; }
  ALCcontext* context() const { return ctx_; }
  bool float_ok() const { return float_ok_; }
  bool hrtf_on() const { return hrtf_ == Hrtf::On; }
  // Seconds of playback kept queued ahead of every play cursor.
  double window() const { return window_; }
  Listener& listener() { return listener_; }
  const std::vector<Buffer*>& buffers() const { return buffers_; }
  void Forget(Buffer* b);
  void ForgetPrimary() { primary_ = nullptr; }
  Primary* primary() { return primary_; }

  void DeferUpdates();
  void ProcessUpdates();

 private:
  enum class Hrtf { Off, On, Denied };
  bool RequestHrtf();
  void ServiceLoop();

  std::recursive_mutex mutex_;
  ALCdevice* dev_;
  ALCcontext* ctx_ = nullptr;
  bool loopback_;
  UInt out_channels_, rate_;
  std::vector<ALCint> attrs_;
  UInt refs_ = 1;
  UInt level_ = DSSCL_NORMAL;
  bool float_ok_ = false;
  Hrtf hrtf_ = Hrtf::Off;
  double window_ = 0.05;
  LPALDEFERUPDATESSOFT defer_ = nullptr;
  LPALPROCESSUPDATESSOFT process_ = nullptr;
  std::vector<Buffer*> buffers_;
  Primary* primary_ = nullptr;
  Listener listener_{this};

  std::thread thread_;
  std::mutex wake_mutex_;
  std::condition_variable wake_;
  bool quit_ = false;
};

}  // namespace OE::SoundAL
