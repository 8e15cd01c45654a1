#pragma once

// The sound device: the DirectSound-shaped device with its 3D listener, and one secondary
// buffer of PCM data per sound channel. Everything here runs under the sound lock, which the
// main thread and the sound thread share. Engine volumes are linear factors 0..1; buffers take
// hundredths of a decibel.

#include "engine/core/lock.h"
#include "engine/core/types.h"

class IDirectSound8;
class IDirectSoundBuffer;
class IDirectSound3DBuffer;
class IDirectSound3DListener;

namespace OE {

// The sound lock: the device, every buffer, every channel and both music players.
extern constinit CriticalSection SoundLock;

// Holds the sound lock for a scope.
struct SoundHold {
  SoundHold() { SoundLock.enter(); }
  ~SoundHold() { SoundLock.leave(); }
  SoundHold(const SoundHold&) = delete;
  SoundHold& operator=(const SoundHold&) = delete;
};

// Makes the device for OE::SoundCreate (result 0 or more on success). Null (the default) opens
// the default output; tests put a loopback device maker here.
using SoundDeviceMaker = Int (*)(IDirectSound8** out);
extern constinit SoundDeviceMaker SoundMakeDevice;

// The device, the listener and the sound-created flag (all set under the sound lock).
extern constinit IDirectSound8* SoundDevice;
extern constinit IDirectSound3DListener* SoundListener;
extern constinit Bool SoundCreated;
// How hard 3D buffers try head-related processing: 2 full, 1 light, 0 none.
extern constinit Int Sound3DQuality;

// Creates the device and its listener, installs the file callbacks, sets the music players'
// defaults, starts the sound thread and sets the created flag. False leaves sound off.
Bool SoundCreate();
// Clears the flag, stops the thread, deletes every channel, the players' sounds and the song
// list, then releases the listener and the device.
void SoundDel();
// Commits the listener's deferred 3D settings.
void SoundListenerCommit();
// round((v^0.1 - 1) x 10000) with v clamped to 0..1.
Int SoundVolumeToDb(float v);

// One secondary buffer. A plain record: zeroed it is empty.
struct SoundBuffer {
  Bool loop = false;          // the last play asked for looping
  UInt lockedSize = 0;        // bytes of the current lock, 0 when not locked
  void* lockedData = nullptr;
  Byte bits = 0;
  Byte channels = 0;
  UShort blockAlign = 0;
  UInt baseFrequency = 0;     // samples per second at creation
  UInt size = 0;              // bytes
  IDirectSoundBuffer* buffer = nullptr;
  IDirectSound3DBuffer* buffer3d = nullptr;

  // Deletes, then makes a buffer of size bytes (a 3D one with three_d); false without sound
  // or when no buffer could be made (the record is then empty).
  Bool create(UInt frequency, Byte bits, Byte channels, UInt size, Bool three_d);
  // Stops and releases (only forgets, when the device is gone); zeroes the record.
  void del();
  Bool created() const { return buffer != nullptr; }
  // Enters the sound lock and keeps it until unlock, also when it fails. Locks one region
  // from offset: size bytes, or to the end of the buffer for a size below 1. Fails without a
  // buffer or while a lock is held.
  Bool lock(Int offset = 0, Int size = 0);
  // Unlocks a held region; always leaves the sound lock once.
  void unlock();
  // Plays from the current position.
  void play(Bool loop);
  // Stops and rewinds to 0.
  void stop();
  Bool playing();
  void setPosition(UInt bytes);
  // The play cursor in bytes; 0 without a buffer.
  UInt position();
  // Linear volume 0..1.
  void volume(float v);
  // Playback rate in Hz, clamped to 100..200000.
  void frequency(Int hz);
  // The creation frequency times s.
  void speed(float s);
};

}  // namespace OE
