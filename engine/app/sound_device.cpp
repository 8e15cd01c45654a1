/*
 * Opens the sound output with its 3D listener and gives each channel a PCM buffer on it.
 * SoundCreate starts the thread only once the device and listener exist; SoundDel clears the flag
 * first and releases the device last, so buffers can still be released while it exists. The sound
 * lock is taken again by nested calls, such as SoundBuffer::create calling del, so it has to be
 * one its owner can re-enter.
 */
#include "engine/app/sound_device.h"

#include <cmath>

#include "engine/app/app.h"
#include "engine/app/music.h"
#include "engine/app/sound.h"
#include "engine/app/sound_stream.h"
#include "engine/core/memory.h"
#include "platform/sound/dsound.h"

namespace OE {

constinit CriticalSection SoundLock;
constinit SoundDeviceMaker SoundMakeDevice = nullptr;
constinit IDirectSound8* SoundDevice = nullptr;
constinit IDirectSound3DListener* SoundListener = nullptr;
constinit Bool SoundCreated = false;
constinit Int Sound3DQuality = 2;

namespace {

// The device and its listener, or false (nothing kept).
Bool MakeDevice() {
  IDirectSound8* ds = nullptr;
  const Int hr = SoundMakeDevice ? SoundMakeDevice(&ds) : DirectSoundCreate8(nullptr, &ds, nullptr);
  if (!DSSucceeded(hr) || !ds) return false;
  if (!DSSucceeded(ds->SetCooperativeLevel(TheApp.window, DSSCL_PRIORITY))) {
    ds->Release();
    return false;
  }
  DSBUFFERDESC desc{};
  desc.dwSize = 36;
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
  IDirectSoundBuffer* primary = nullptr;
  IDirectSound3DListener* listener = nullptr;
  if (DSSucceeded(ds->CreateSoundBuffer(&desc, &primary, nullptr)) && primary) {
    void* out = nullptr;
    if (DSSucceeded(primary->QueryInterface(IID_IDirectSound3DListener, &out)))
      listener = static_cast<IDirectSound3DListener*>(out);
    // The listener holds its own reference, so the primary buffer isn't needed after the query.
    primary->Release();
  }
  if (!listener) {
    ds->Release();
    return false;
  }
  // Stored only when both exist, so a failed attempt leaves the globals as they were.
  SoundDevice = ds;
  SoundListener = listener;
  return true;
}

}  // namespace

Bool SoundCreate() {
  // Runs before the lock is taken, since SoundDel waits for the sound thread, which needs the lock
  // to finish a tick.
  if (SoundDevice) SoundDel();
  SoundHold hold;
  if (!MakeDevice()) return false;
  SoundFileCallbacks();
  MusicManager::defaults();
  SoundStartThread();
  // The new thread's first tick waits for the lock held here, so it finds the flag set.
  SoundCreated = true;
  return true;
}

void SoundDel() {
  {
    // Its own scope lets the lock go again before the thread is stopped. From here on handles act
    // as empty.
    SoundHold hold;
    SoundCreated = false;
  }
  SoundDelChannels();
  MusicManager::del();
  SoundHold hold;
  if (SoundListener) {
    SoundListener->Release();
    SoundListener = nullptr;
  }
  if (SoundDevice) {
    SoundDevice->Release();
    SoundDevice = nullptr;
  }
}

void SoundListenerCommit() {
  SoundHold hold;
  if (SoundListener) SoundListener->CommitDeferredSettings();
}

Int SoundVolumeToDb(float v) {
  double x = v;
  if (!(x > 0)) x = 0;  // NaN too
  if (x > 1) x = 1;
  // 1 gives 0, 0.5 gives -670 (6.7 dB down) and 0 gives -10000.
  return Int(std::lround((std::pow(x, 0.1) - 1.0) * 10000.0));
}

// ---- SoundBuffer ----

Bool SoundBuffer::create(UInt freq, Byte bitsPerSample, Byte channelCount, UInt bytes,
                         Bool three_d) {
  SoundHold hold;
  del();
  if (!SoundCreated || !SoundDevice) return false;
  bits = bitsPerSample;
  channels = channelCount;
  // 16-bit stereo gives 2 x 16 / 8 = 4 bytes per sample frame.
  blockAlign = UShort(UInt(channels) * bits / 8);
  baseFrequency = freq;
  size = bytes;

  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = channels;
  format.nSamplesPerSec = freq;
  format.nAvgBytesPerSec = UInt(blockAlign) * freq;
  format.nBlockAlign = blockAlign;
  format.wBitsPerSample = bits;
  format.cbSize = 0;

  DSBUFFERDESC desc{};
  desc.dwSize = 36;
  desc.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY | DSBCAPS_STATIC;  // 0xA2
  desc.dwFlags |= three_d ? DSBCAPS_CTRL3D : DSBCAPS_CTRLPAN;
  if (TheApp.flags & APP_RUN_WHEN_INACTIVE) desc.dwFlags |= DSBCAPS_GLOBALFOCUS;
  desc.dwBufferBytes = bytes;
  desc.lpwfxFormat = &format;

  if (!three_d) {
    if (!DSSucceeded(SoundDevice->CreateSoundBuffer(&desc, &buffer, nullptr))) buffer = nullptr;
  } else {
    const DSGUID* algorithms[3] = {&DS3DALG_HRTF_FULL, &DS3DALG_HRTF_LIGHT,
                                   &DS3DALG_NO_VIRTUALIZATION};
    for (Int i = 0; i < 3 && !buffer; i++) {
      // Quality 2 starts at the full algorithm, 1 skips to the light one and 0 to the last; each
      // failure moves on to the next.
      if (Sound3DQuality < 2 - i) continue;
      desc.guid3DAlgorithm = *algorithms[i];
      if (!DSSucceeded(SoundDevice->CreateSoundBuffer(&desc, &buffer, nullptr))) buffer = nullptr;
    }
    if (buffer) {
      void* out = nullptr;
      if (DSSucceeded(buffer->QueryInterface(IID_IDirectSound3DBuffer, &out)))
        buffer3d = static_cast<IDirectSound3DBuffer*>(out);
      if (!buffer3d) {
        del();
        return false;
      }
    }
  }
  if (!buffer) {
    del();
    return false;
  }
  return true;
}

void SoundBuffer::del() {
  SoundHold hold;
  if (SoundDevice && buffer) {  // without the device the buffers are already gone
    stop();
    if (buffer3d) buffer3d->Release();
    buffer->Release();
  }
  ZeroMem(this, Int(sizeof(*this)));
}

Bool SoundBuffer::lock(Int offset, Int bytes) {
  // Entered by hand and not with SoundHold, because the lock has to outlast this function on every
  // return path.
  SoundLock.enter();
  if (!buffer || lockedData) return false;
  if (offset < 0 || UInt(offset) >= size) return false;
  const UInt left = size - UInt(offset);
  // Clipped at the buffer's end: offset 1500 and 1000 bytes in a buffer of 2000 give 500. The
  // region thus never wraps, and the second part of the device lock can be left null.
  const UInt n = (bytes < 1 || UInt(bytes) > left) ? left : UInt(bytes);
  void* part = nullptr;
  UInt got = 0;
  if (!DSSucceeded(buffer->Lock(UInt(offset), n, &part, &got, nullptr, nullptr, 0)) || !part)
    return false;
  lockedData = part;
  lockedSize = got;
  return true;
}

void SoundBuffer::unlock() {
  if (buffer && lockedData) {
    buffer->Unlock(lockedData, lockedSize, nullptr, 0);
    lockedData = nullptr;
    lockedSize = 0;
  }
  SoundLock.leave();
}

void SoundBuffer::play(Bool looping) {
  SoundHold hold;
  loop = looping;
  if (buffer) buffer->Play(0, 0, looping ? DSBPLAY_LOOPING : 0);
}

void SoundBuffer::stop() {
  SoundHold hold;
  if (!buffer) return;
  buffer->Stop();
  // Stopping the device buffer leaves its cursor where it was, so the rewind is a separate call.
  buffer->SetCurrentPosition(0);
}

Bool SoundBuffer::playing() {
  SoundHold hold;
  if (!buffer) return false;
  UInt status = 0;
  return DSSucceeded(buffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
}

void SoundBuffer::setPosition(UInt bytes) {
  SoundHold hold;
  if (buffer) buffer->SetCurrentPosition(bytes);
}

UInt SoundBuffer::position() {
  SoundHold hold;
  if (!buffer) return 0;
  UInt play = 0;
  if (!DSSucceeded(buffer->GetCurrentPosition(&play, nullptr))) return 0;
  return play;
}

void SoundBuffer::volume(float v) {
  SoundHold hold;
  if (buffer) buffer->SetVolume(SoundVolumeToDb(v));
}

void SoundBuffer::frequency(Int hz) {
  SoundHold hold;
  // Clamped while signed, as a negative rate would become a huge unsigned one.
  if (hz < Int(DSBFREQUENCY_MIN)) hz = Int(DSBFREQUENCY_MIN);
  if (hz > Int(DSBFREQUENCY_MAX)) hz = Int(DSBFREQUENCY_MAX);
  if (buffer) buffer->SetFrequency(UInt(hz));
}

void SoundBuffer::speed(float s) {
  double hz = double(baseFrequency) * double(s);
  // Clamped as a double, before the conversion to Int could overflow: 22050 Hz at 0.001 gives
  // 22.05 and is raised to 100.
  if (!(hz >= DSBFREQUENCY_MIN)) hz = DSBFREQUENCY_MIN;  // NaN too
  if (hz > DSBFREQUENCY_MAX) hz = DSBFREQUENCY_MAX;
  frequency(Int(std::lround(hz)));
}

}  // namespace OE
