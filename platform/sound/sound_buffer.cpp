// Secondary buffers: PCM memory played as a ring of queued OpenAL buffers; 3D buffers.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/sound/sound_al.h"

namespace OE::SoundAL {

namespace {

ALenum AlFormat(SoundPcm::AlSample s, UInt channels) {
  switch (s) {
    case SoundPcm::AlSample::U8: return channels == 1 ? AL_FORMAT_MONO8 : AL_FORMAT_STEREO8;
    case SoundPcm::AlSample::S16: return channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    case SoundPcm::AlSample::F32:
      return channels == 1 ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_STEREO_FLOAT32;
  }
  return 0;
}

constexpr UInt kChunksPerHalf = 4;

}  // namespace

// Lays out the ring without making OpenAL objects; Init does that. The block size must be non-zero
// and the size at least two frames, which CreateSoundBuffer checks beforehand. Bytes after the
// last whole frame can be locked but belong to no chunk and are not played.
Buffer::Buffer(Device* dev, UInt flags, const WAVEFORMATEX& fmt, UInt size)
    : dev_(dev), flags_(flags), fmt_(fmt), size_(size), frames_(size / fmt.nBlockAlign),
      freq_(fmt.nSamplesPerSec) {
  al_sample_ = SoundPcm::AlSampleFor(fmt.wBitsPerSample, dev->float_ok());
  al_format_ = AlFormat(al_sample_, fmt.nChannels);
  // Two halves, each cut into up to four chunks.
  const UInt half0 = frames_ / 2;
  // No more chunks than the shorter half has frames, so none is empty. The middle of the ring is a
  // chunk boundary, so a write of either half fills whole chunks.
  const UInt per_half = std::min(kChunksPerHalf, half0);
  const UInt half_start[2] = {0, half0}, half_len[2] = {half0, frames_ - half0};
  for (UInt h = 0; h < 2; ++h)
    for (UInt i = 0; i < per_half; ++i) {
      // Proportional cuts meet without gaps: ten frames give two halves of five, and the first is
      // cut at 0, 1, 2, 3 and 5.
      const UInt a = half_start[h] + UInt(ULong(half_len[h]) * i / per_half);
      const UInt b = half_start[h] + UInt(ULong(half_len[h]) * (i + 1) / per_half);
      start_.push_back(a);
      len_.push_back(b - a);
    }
  chunks_ = UInt(start_.size());
  al_buf_.assign(chunks_, 0);
  written_lo_.assign(chunks_, 0);
  written_hi_.assign(chunks_, 0);
  locks_.assign(chunks_, 0);
}

Buffer::~Buffer() = default;

// Needs the device's context current. On failure the caller runs ReleaseAl before deleting the
// buffer; zeroed names tell it which OpenAL objects were never made.
bool Buffer::Init() {
  mem_.reset(new (std::nothrow) Byte[size_]);
  if (!mem_) return false;
  // Unsigned 8-bit PCM has its zero level at 128, so a zero fill would not be silence.
  std::memset(mem_.get(), fmt_.wBitsPerSample == 8 ? 128 : 0, size_);
  // Clears an error left by earlier calls, which the check below would otherwise take for its own.
  alGetError();
  alGenSources(1, &src_);
  if (alGetError() != AL_NO_ERROR) {
    src_ = 0;
    return false;
  }
  alGenBuffers(ALsizei(chunks_), al_buf_.data());
  if (alGetError() != AL_NO_ERROR) {
    al_buf_.assign(chunks_, 0);
    return false;
  }
  alSourcef(src_, AL_GAIN, 1.0f);
  alSourcef(src_, AL_PITCH, 1.0f);
  alSourcei(src_, AL_LOOPING, AL_FALSE);
  if (is3d()) {
    b3d_ = std::make_unique<Buffer3D>(this);
    // The buffer is not yet in the device's list, so it fetches the present rolloff itself; later
    // changes arrive through Listener::Apply.
    alSourcef(src_, AL_ROLLOFF_FACTOR, dev_->listener().rolloff());
    b3d_->Apply();
  } else {
    // Flat: at the listener, never attenuated by distance.
    alSourcei(src_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(src_, AL_POSITION, 0, 0, 0);
    alSourcef(src_, AL_ROLLOFF_FACTOR, 0);
    UpdateRouting();
  }
  return alGetError() == AL_NO_ERROR;
}

// The source goes first, since OpenAL refuses to delete a buffer that is still queued on one.
// Names are zeroed afterwards, so a second call does nothing to OpenAL.
void Buffer::ReleaseAl() {
  if (src_) {
    alSourceStop(src_);
    alSourcei(src_, AL_BUFFER, 0);
    alDeleteSources(1, &src_);
    src_ = 0;
  }
  if (!al_buf_.empty() && al_buf_[0]) alDeleteBuffers(ALsizei(chunks_), al_buf_.data());
  al_buf_.assign(chunks_, 0);
  queue_.clear();
  playing_ = false;
}

void Buffer::UpdateRouting() {
  // Under head-related processing a stereo source would be virtualised: play it straight.
  if (is3d() || fmt_.nChannels != 2 || !alIsExtensionPresent("AL_SOFT_direct_channels")) return;
  alSourcei(src_, AL_DIRECT_CHANNELS_SOFT, dev_->hrtf_on() ? AL_TRUE : AL_FALSE);
}

UInt Buffer::AddRef() {
  std::lock_guard<std::recursive_mutex> l(dev_->mutex());
  return ++refs_;
}

// The whole teardown runs under the device lock, so the service loop cannot meet a half-deleted
// buffer. The scope keeps its own device pointer and stays valid after the delete.
UInt Buffer::Release() {
  Scope s(dev_);
  if (--refs_ > 0) return refs_;
  dev_->Forget(this);
  ReleaseAl();
  delete this;
  return 0;
}

HRESULT Buffer::QueryInterface(const DSGUID& iid, void** out) {
  if (!out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  std::lock_guard<std::recursive_mutex> l(dev_->mutex());
  if (!(iid == IID_IDirectSound3DBuffer) || !b3d_) return DSERR_NOINTERFACE;
  // The 3D interface shares this buffer's count: its AddRef and Release forward here, and the
  // memory goes when both are released.
  ++refs_;
  *out = static_cast<IDirectSound3DBuffer*>(b3d_.get());
  return DS_OK;
}

// ---- the ring ----

UInt Buffer::ChunkOf(UInt frame) const {
  UInt c = 0;
  while (c + 1 < chunks_ && frame >= start_[c + 1]) ++c;
  return c;
}

// Gives the chunk after the one queued last, or -1 when nothing was queued or a one-shot play has
// no more. With eight chunks and tail 7, a looping play gets 0 and a one-shot play gets -1.
Int Buffer::NextChunk() const {
  if (tail_ < 0) return -1;
  if (UInt(tail_) + 1 < chunks_) return tail_ + 1;
  return looping_ ? 0 : -1;
}

bool Buffer::InQueue(UInt chunk) const {
  return std::find(queue_.begin(), queue_.end(), chunk) != queue_.end();
}

// alBufferData copies the PCM, so later writes to the ring do not alter a queued chunk. The chunk
// must not be queued already, because its OpenAL buffer is refilled here. Clearing the written
// range means the chunk has to be filled anew before QueueFresh takes it again.
void Buffer::QueueChunk(UInt c) {
  const UInt ba = fmt_.nBlockAlign;
  const Byte* src = mem_.get() + size_t(start_[c]) * ba;
  const UInt samples = len_[c] * fmt_.nChannels;
  const UInt bytes = samples * SoundPcm::AlSampleBytes(al_sample_);
  const void* data = src;
  // Only 24- and 32-bit data needs converting; the scratch vector is reused between chunks.
  if (fmt_.wBitsPerSample != 8 && fmt_.wBitsPerSample != 16) {
    scratch_.resize(bytes);
    SoundPcm::ConvertPcm(src, fmt_.wBitsPerSample, samples, al_sample_, scratch_.data());
    data = scratch_.data();
  }
  alBufferData(al_buf_[c], al_format_, data, ALsizei(bytes), ALsizei(fmt_.nSamplesPerSec));
  alSourceQueueBuffers(src_, 1, &al_buf_[c]);
  queue_.push_back(c);
  tail_ = Int(c);
  written_lo_[c] = written_hi_[c] = 0;
}

// Queues the chunks that come next as long as they were written whole since last played.
void Buffer::QueueFresh() {
  for (;;) {
    const Int n = NextChunk();
    if (n < 0 || queue_.size() >= chunks_ || locks_[n] != 0) return;
    // A partly written chunk waits here, since the caller may still be filling it; QueueDue takes
    // it as is once time runs short.
    if (written_lo_[n] != 0 || written_hi_[n] != len_[n] * fmt_.nBlockAlign) return;
    QueueChunk(UInt(n));
  }
}

// Queues what must be queued now, whatever it holds, so that window seconds stay ahead of the
// play cursor (offset = frames played of the queue's first chunk).
void Buffer::QueueDue(double window, ALint offset) {
  // Counts the frames still to be heard: two queued chunks of 1000 frames with 300 played leave
  // 1700.
  double ahead = -double(std::max<ALint>(offset, 0));
  for (UInt c : queue_) ahead += len_[c];
  // Frames used per second follow the current frequency, not the format's. A quarter is added as
  // margin: 0.05 s at 44100 Hz needs 2757.25 frames.
  const double need = window * freq_ * 1.25 + 1.0;
  while (ahead < need) {
    const Int n = NextChunk();
    // A locked chunk is not queued even when it is due, so the source may run dry until Unlock;
    // Service then restarts it.
    if (n < 0 || queue_.size() >= chunks_ || locks_[n] != 0) return;
    QueueChunk(UInt(n));
    ahead += len_[n];
  }
}

// OpenAL hands buffers back oldest first, the same order as queue_, so popping the front keeps
// both in step.
void Buffer::Unqueue() {
  ALint processed = 0;
  alGetSourcei(src_, AL_BUFFERS_PROCESSED, &processed);
  while (processed-- > 0 && !queue_.empty()) {
    ALuint id = 0;
    alSourceUnqueueBuffers(src_, 1, &id);
    queue_.pop_front();
  }
}

// The source must be stopped before its queue can be detached, hence the rewind first. tail_ is
// left alone on purpose: Service calls NextChunk after this to learn where to go on.
void Buffer::ClearQueue() {
  alSourceRewind(src_);
  alSourcei(src_, AL_BUFFER, 0);
  queue_.clear();
}

// Restarts playback at a frame below frames_, dropping whatever was queued. The chunk holding the
// frame is queued even if locked or unwritten, because the sample offset can only be set within
// queued data.
void Buffer::StartAt(UInt frame) {
  ClearQueue();
  const UInt c = ChunkOf(frame);
  QueueChunk(c);
  const ALint offset = ALint(frame - start_[c]);
  alSourcei(src_, AL_SAMPLE_OFFSET, offset);
  QueueFresh();
  QueueDue(dev_->window(), offset);
  alSourcePlay(src_);
  playing_ = true;
}

// Runs from the service thread or the loopback renderer, and from interface calls that need fresh
// state. The caller must hold the device lock with the context current. Its order matters: played
// chunks are taken back before the offset is read, so the offset counts from the front of queue_.
void Buffer::Service(double window) {
  if (!playing_ || !src_) return;
  Unqueue();
  ALint offset = 0, state = 0;
  alGetSourcei(src_, AL_SAMPLE_OFFSET, &offset);
  alGetSourcei(src_, AL_SOURCE_STATE, &state);
  if (state == AL_PLAYING) {
    QueueFresh();
    QueueDue(window, offset);
    return;
  }
  // Everything queued has been played.
  ClearQueue();
  // Having nothing next means the last chunk was played, whereas a looping play that starved still
  // has a next chunk and continues below.
  if (NextChunk() < 0) {  // a one-shot play reached the end
    playing_ = false;
    pos_ = 0;
    tail_ = -1;
    return;
  }
  // Ran dry: go on with the next chunk as soon as it may be queued.
  QueueFresh();
  QueueDue(window, 0);
  // With the next chunk locked the queue stays empty and playing_ stays true, so a later Service
  // call tries again.
  if (!queue_.empty()) alSourcePlay(src_);
}

// Finds the play cursor by walking the queue from its oldest chunk. With chunks of 1000 frames
// starting at 3000 and 0, an offset of 1200 gives frame 200. When the source has run dry, the
// cursor rests at the next chunk to be queued.
UInt Buffer::CursorFrames() {
  if (!playing_) return pos_;
  ALint offset = 0, state = 0;
  alGetSourcei(src_, AL_SAMPLE_OFFSET, &offset);
  alGetSourcei(src_, AL_SOURCE_STATE, &state);
  if (state == AL_PLAYING && !queue_.empty()) {
    UInt o = UInt(std::max<ALint>(offset, 0));
    for (UInt c : queue_) {
      if (o < len_[c]) return start_[c] + o;
      o -= len_[c];
    }
  }
  return WriteFrames();
}

// Everything before the next unqueued chunk has been copied to OpenAL, so this is the first place
// where new data can still be heard in this pass.
UInt Buffer::WriteFrames() const {
  if (!playing_) return pos_;
  const Int n = NextChunk();
  return n >= 0 ? start_[n] : 0;
}

// Counts open locks on each chunk the byte range touches, even by one byte, so overlapping locks
// keep a chunk back until all are undone.
void Buffer::CountLock(UInt off, UInt len, Int delta) {
  const UInt ba = fmt_.nBlockAlign;
  for (UInt c = 0; c < chunks_ && len > 0; ++c) {
    const UInt cs = start_[c] * ba, ce = (start_[c] + len_[c]) * ba;
    if (off < ce && off + len > cs) locks_[c] = std::max(0, locks_[c] + delta);
  }
}

// Records written bytes so that QueueFresh can tell when a chunk is complete. Only one range is
// kept per chunk: [0,100) and then [100,200) join into [0,200), but [0,100) followed by a separate
// [150,300) keeps just the longer one.
void Buffer::MarkWritten(UInt off, UInt len) {
  const UInt ba = fmt_.nBlockAlign;
  for (UInt c = 0; c < chunks_ && len > 0; ++c) {
    const UInt cs = start_[c] * ba, ce = (start_[c] + len_[c]) * ba;
    if (off >= ce || off + len <= cs || InQueue(c)) continue;  // queued: heard next pass
    const UInt lo = std::max(off, cs) - cs, hi = std::min(off + len, ce) - cs;
    UInt& wl = written_lo_[c];
    UInt& wh = written_hi_[c];
    if (wh > wl && lo <= wh && hi >= wl) {
      wl = std::min(wl, lo);
      wh = std::max(wh, hi);
    } else if (wh <= wl || hi - lo > wh - wl) {
      wl = lo;
      wh = hi;
    }
  }
}

// ---- interface ----

HRESULT Buffer::Lock(UInt offset, UInt bytes, void** part1, UInt* bytes1, void** part2,
                     UInt* bytes2, UInt flags) {
  if (!part1 || !bytes1) return DSERR_INVALIDPARAM;
  *part1 = nullptr;
  *bytes1 = 0;
  if (part2) *part2 = nullptr;
  if (bytes2) *bytes2 = 0;
  Scope s(dev_);
  if (flags & DSBLOCK_ENTIREBUFFER) {
    offset = 0;
    bytes = size_;
  } else if (flags & DSBLOCK_FROMWRITECURSOR) {
    // Brings the queue up to date first, as the write cursor moves with each chunk queued.
    Service(dev_->window());
    offset = WriteFrames() * fmt_.nBlockAlign;
  }
  if (bytes == 0 || bytes > size_ || offset >= size_) return DSERR_INVALIDPARAM;
  // A range past the end wraps to the start: 300 bytes from offset 900 of 1000 give parts of 100
  // and 200. Without somewhere to return the second part, the call fails before any lock is
  // counted.
  const UInt len1 = std::min(bytes, size_ - offset), len2 = bytes - len1;
  if (len2 && (!part2 || !bytes2)) return DSERR_INVALIDPARAM;
  *part1 = mem_.get() + offset;
  *bytes1 = len1;
  if (len2) {
    *part2 = mem_.get();
    *bytes2 = len2;
  }
  CountLock(offset, len1, 1);
  CountLock(0, len2, 1);
  lock_recs_.push_back({offset, len1, 0, len2});
  return DS_OK;
}

// Matches the lock by its pointers and clips the written sizes to what was locked. Locks are
// released and writes recorded before Service runs, so chunks completed by this call can be queued
// at once.
HRESULT Buffer::Unlock(void* part1, UInt bytes1, void* part2, UInt bytes2) {
  Scope s(dev_);
  const Byte* p1 = static_cast<const Byte*>(part1);
  auto it = std::find_if(lock_recs_.begin(), lock_recs_.end(), [&](const LockRec& r) {
    return p1 == mem_.get() + r.off1 && (r.len2 == 0 || part2 == mem_.get());
  });
  if (it == lock_recs_.end()) return DSERR_INVALIDPARAM;
  const LockRec r = *it;
  lock_recs_.erase(it);
  CountLock(r.off1, r.len1, -1);
  CountLock(r.off2, r.len2, -1);
  MarkWritten(r.off1, std::min(bytes1, r.len1));
  if (r.len2) MarkWritten(r.off2, std::min(bytes2, r.len2));
  Service(dev_->window());
  return DS_OK;
}

HRESULT Buffer::Play(UInt, UInt, UInt flags) {
  Scope s(dev_);
  const bool loop = (flags & DSBPLAY_LOOPING) != 0;
  if (playing_) {
    Service(dev_->window());
    looping_ = loop;
    return DS_OK;
  }
  looping_ = loop;
  // Resumes where Stop or SetCurrentPosition left the cursor; a play that reached its end left it
  // at 0.
  StartAt(pos_ < frames_ ? pos_ : 0);
  return DS_OK;
}

HRESULT Buffer::Stop() {
  Scope s(dev_);
  if (playing_) {
    Service(dev_->window());
    // The cursor has to be read before the queue is cleared, as it is worked out from the queue
    // and the source's offset.
    pos_ = CursorFrames();
    ClearQueue();
    playing_ = false;
    tail_ = -1;
  }
  return DS_OK;
}

HRESULT Buffer::SetCurrentPosition(UInt bytes) {
  if (bytes >= size_) return DSERR_INVALIDPARAM;
  Scope s(dev_);
  UInt frame = bytes / fmt_.nBlockAlign;
  // A byte offset in the leftover after the last whole frame falls back to the start.
  if (frame >= frames_) frame = 0;
  if (playing_)
    StartAt(frame);
  else
    pos_ = frame;
  return DS_OK;
}

HRESULT Buffer::GetCurrentPosition(UInt* play, UInt* write) {
  Scope s(dev_);
  Service(dev_->window());
  const UInt ba = fmt_.nBlockAlign;
  if (play) *play = CursorFrames() * ba;
  if (write) *write = WriteFrames() * ba;
  return DS_OK;
}

HRESULT Buffer::GetStatus(UInt* status) {
  if (!status) return DSERR_INVALIDPARAM;
  Scope s(dev_);
  Service(dev_->window());
  *status = playing_ ? (DSBSTATUS_PLAYING | (looping_ ? DSBSTATUS_LOOPING : 0)) : 0;
  return DS_OK;
}

HRESULT Buffer::SetVolume(Int millibels) {
  if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  if (millibels < DSBVOLUME_MIN || millibels > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  Scope s(dev_);
  volume_ = millibels;
  alSourcef(src_, AL_GAIN, DSVolumeToGain(millibels));
  return DS_OK;
}

HRESULT Buffer::GetVolume(Int* millibels) {
  if (!millibels) return DSERR_INVALIDPARAM;
  if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  std::lock_guard<std::recursive_mutex> l(dev_->mutex());
  *millibels = volume_;
  return DS_OK;
}

HRESULT Buffer::SetFrequency(UInt hz) {
  if (!(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
  if (hz == DSBFREQUENCY_ORIGINAL) hz = fmt_.nSamplesPerSec;
  if (hz < DSBFREQUENCY_MIN || hz > DSBFREQUENCY_MAX) return DSERR_INVALIDPARAM;
  Scope s(dev_);
  freq_ = hz;
  // Pitch is the ratio to the format's own rate: 44100 Hz on 22050 Hz data gives 2.0. The stored
  // frequency also feeds QueueDue, which then queues more frames ahead.
  alSourcef(src_, AL_PITCH, float(double(hz) / fmt_.nSamplesPerSec));
  return DS_OK;
}

HRESULT Buffer::GetFrequency(UInt* hz) {
  if (!hz) return DSERR_INVALIDPARAM;
  if (!(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
  std::lock_guard<std::recursive_mutex> l(dev_->mutex());
  *hz = freq_;
  return DS_OK;
}

HRESULT Buffer::GetFormat(WAVEFORMATEX* format) {
  if (!format) return DSERR_INVALIDPARAM;
  *format = fmt_;
  return DS_OK;
}

// ---- 3D buffer ----

UInt Buffer3D::AddRef() { return owner_->AddRef(); }
UInt Buffer3D::Release() { return owner_->Release(); }

// Writes the value to pending_ in both cases. An immediate set also clears the setting's dirty
// bit, so an older deferred value cannot overwrite it at the next commit; other deferred settings
// keep waiting.
template <class F>
HRESULT Buffer3D::Set(UInt apply, UInt bit, F&& f) {
  if (apply != DS3D_IMMEDIATE && apply != DS3D_DEFERRED) return DSERR_INVALIDPARAM;
  Scope s(owner_->device());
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

HRESULT Buffer3D::SetPosition(float x, float y, float z, UInt apply) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return DSERR_INVALIDPARAM;
  return Set(apply, kPos, [&](Params& p) { p.pos = {x, y, z}; });
}

HRESULT Buffer3D::SetVelocity(float x, float y, float z, UInt apply) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return DSERR_INVALIDPARAM;
  return Set(apply, kVel, [&](Params& p) { p.vel = {x, y, z}; });
}

HRESULT Buffer3D::SetMinDistance(float d, UInt apply) {
  if (!std::isfinite(d) || d <= 0) return DSERR_INVALIDPARAM;
  return Set(apply, kMin, [&](Params& p) { p.min_dist = d; });
}

HRESULT Buffer3D::SetMaxDistance(float d, UInt apply) {
  if (!std::isfinite(d) || d <= 0) return DSERR_INVALIDPARAM;
  return Set(apply, kMax, [&](Params& p) { p.max_dist = d; });
}

HRESULT Buffer3D::SetMode(UInt mode, UInt apply) {
  if (mode > DS3DMODE_DISABLE) return DSERR_INVALIDPARAM;
  return Set(apply, kMode, [&](Params& p) { p.mode = mode; });
}

// Copies only the settings marked dirty. Listener::CommitDeferredSettings calls this for each 3D
// buffer.
void Buffer3D::Commit() {
  if (!dirty_) return;
  if (dirty_ & kPos) now_.pos = pending_.pos;
  if (dirty_ & kVel) now_.vel = pending_.vel;
  if (dirty_ & kMin) now_.min_dist = pending_.min_dist;
  if (dirty_ & kMax) now_.max_dist = pending_.max_dist;
  if (dirty_ & kMode) now_.mode = pending_.mode;
  dirty_ = 0;
  Apply();
}

void Buffer3D::Apply() {
  const ALuint src = owner_->source();
  const bool disabled = now_.mode == DS3DMODE_DISABLE;
  // Head-relative and disabled sources move with the listener; disabled ones sit on it.
  alSourcei(src, AL_SOURCE_RELATIVE, now_.mode == DS3DMODE_NORMAL ? AL_FALSE : AL_TRUE);
  const Vec3 p = disabled ? Vec3{} : now_.pos, v = disabled ? Vec3{} : now_.vel;
  // OpenAL's z axis points the other way, so z changes sign for both position and velocity.
  alSource3f(src, AL_POSITION, p.x, p.y, -p.z);
  alSource3f(src, AL_VELOCITY, v.x, v.y, -v.z);
  alSourcef(src, AL_REFERENCE_DISTANCE, now_.min_dist);
  alSourcef(src, AL_MAX_DISTANCE, now_.max_dist);
}

}  // namespace OE::SoundAL
