#pragma once

// The sound device layer: DirectSound-shaped devices, secondary buffers, 3D buffers and the 3D
// listener, over OpenAL Soft. Everything here is our own; the names and values are the ones the
// engine's sound code relies on.
//
// Model
// - A device (IDirectSound8) is one OpenAL device with one context: the default output
//   (DirectSoundCreate8), or a loopback device that renders into memory on request
//   (DirectSoundCreateLoopback; used by tests).
// - A secondary buffer (IDirectSoundBuffer) is a block of PCM memory in the buffer's own format
//   (8/16/24/32-bit, 1 or 2 channels, 100..200000 Hz) played as a ring by one streaming OpenAL
//   source. The ring is cut into chunks (4 per half buffer), each with its own OpenAL buffer.
//   Lock hands out the memory itself; a chunk is converted (24/32-bit to float) and queued on the
//   source when its data is needed: at once when an Unlock has written the chunk that comes next,
//   else at the last moment before playback reaches it (a "deadline": what is queued ahead of the
//   play cursor falls below a short window). Data written into a chunk after it was queued is
//   heard on the next pass of the ring. The play cursor is the queued chunk being played plus
//   the source's sample offset in it; the write cursor is the end of what is queued.
// - Deadlines are served by a service thread every 5 ms on a real device; a loopback device
//   serves them inside RenderLoopback before every slice it renders, so its timing follows the
//   rendered frames exactly and involves no clock.
// - Volume in millibels (-10000..0) is the gain 10^(mB/2000), -10000 being silence; frequency
//   (100..200000 Hz) is the pitch frequency/original. OpenAL fades a source in over a few ms
//   when it starts anywhere but at frame 0. Pan is not supported (DSBCAPS_CTRLPAN is accepted; pan stays
//   centre). DSBCAPS_GLOBALFOCUS is accepted and has no effect (playback never depends on focus).
// - 3D buffers must be mono. Coordinates are left-handed as at this interface (x right, y up,
//   z forward); the layer negates z for OpenAL. The distance model is inverse distance clamped
//   at the min and max distances, with the listener's rolloff factor. Settings made with
//   DS3D_DEFERRED wait for the listener's CommitDeferredSettings.
// - Head-related processing is a device attribute in OpenAL: a 3D buffer asking for
//   DS3DALG_HRTF_FULL or DS3DALG_HRTF_LIGHT switches HRTF on for the device (both mean the same);
//   when the device cannot (mono output, or refused by the user's configuration) the creation
//   fails with DSERR_UNSUPPORTED, so the caller falls back to DS3DALG_NO_VIRTUALIZATION. Once on,
//   HRTF applies to every mono source of the device; stereo flat buffers then bypass it.
// - A device, its buffers and its listener are guarded by one mutex of the device: any thread may
//   call. Releasing the device's last reference frees every buffer and the listener it made:
//   pointers to them must not be used afterwards.

#include "base/types.h"

using HRESULT = OE::Int;

// Results.
inline constexpr HRESULT DS_OK = 0;
inline constexpr HRESULT DSERR_GENERIC = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT DSERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT DSERR_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT DSERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT DSERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT DSERR_ALLOCATED = static_cast<HRESULT>(0x8878000Au);
inline constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x8878001Eu);
inline constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032u);
inline constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064u);
inline constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);

inline constexpr bool DSSucceeded(HRESULT hr) { return hr >= 0; }

// Cooperative levels.
inline constexpr OE::UInt DSSCL_NORMAL = 1;
inline constexpr OE::UInt DSSCL_PRIORITY = 2;
inline constexpr OE::UInt DSSCL_EXCLUSIVE = 3;
inline constexpr OE::UInt DSSCL_WRITEPRIMARY = 4;

// Buffer description flags.
inline constexpr OE::UInt DSBCAPS_PRIMARYBUFFER = 0x00000001;
inline constexpr OE::UInt DSBCAPS_STATIC = 0x00000002;
inline constexpr OE::UInt DSBCAPS_LOCHARDWARE = 0x00000004;
inline constexpr OE::UInt DSBCAPS_LOCSOFTWARE = 0x00000008;
inline constexpr OE::UInt DSBCAPS_CTRL3D = 0x00000010;
inline constexpr OE::UInt DSBCAPS_CTRLFREQUENCY = 0x00000020;
inline constexpr OE::UInt DSBCAPS_CTRLPAN = 0x00000040;
inline constexpr OE::UInt DSBCAPS_CTRLVOLUME = 0x00000080;
inline constexpr OE::UInt DSBCAPS_GLOBALFOCUS = 0x00008000;
inline constexpr OE::UInt DSBCAPS_GETCURRENTPOSITION2 = 0x00010000;

// Play, lock and status flags.
inline constexpr OE::UInt DSBPLAY_LOOPING = 0x00000001;
inline constexpr OE::UInt DSBLOCK_FROMWRITECURSOR = 0x00000001;
inline constexpr OE::UInt DSBLOCK_ENTIREBUFFER = 0x00000002;
inline constexpr OE::UInt DSBSTATUS_PLAYING = 0x00000001;
inline constexpr OE::UInt DSBSTATUS_LOOPING = 0x00000004;

// Ranges.
inline constexpr OE::Int DSBVOLUME_MIN = -10000;
inline constexpr OE::Int DSBVOLUME_MAX = 0;
inline constexpr OE::UInt DSBFREQUENCY_ORIGINAL = 0;
inline constexpr OE::UInt DSBFREQUENCY_MIN = 100;
inline constexpr OE::UInt DSBFREQUENCY_MAX = 200000;
inline constexpr OE::UInt DSBSIZE_MIN = 4;
inline constexpr OE::UInt DSBSIZE_MAX = 0x0FFFFFFF;

// 3D settings.
inline constexpr OE::UInt DS3D_IMMEDIATE = 0;
inline constexpr OE::UInt DS3D_DEFERRED = 1;
inline constexpr OE::UInt DS3DMODE_NORMAL = 0;
inline constexpr OE::UInt DS3DMODE_HEADRELATIVE = 1;
inline constexpr OE::UInt DS3DMODE_DISABLE = 2;
inline constexpr float DS3D_DEFAULTMINDISTANCE = 1.0f;
inline constexpr float DS3D_DEFAULTMAXDISTANCE = 1.0e9f;
inline constexpr float DS3D_DEFAULTDISTANCEFACTOR = 1.0f;
inline constexpr float DS3D_DEFAULTROLLOFFFACTOR = 1.0f;
inline constexpr float DS3D_DEFAULTDOPPLERFACTOR = 1.0f;
inline constexpr float DS3D_MAXROLLOFFFACTOR = 10.0f;
inline constexpr float DS3D_MAXDOPPLERFACTOR = 10.0f;

// Identifiers of interfaces and 3D algorithms (values of this layer's own).
struct DSGUID {
  OE::UInt data1;
  OE::UShort data2, data3;
  OE::Byte data4[8];
};
inline constexpr bool operator==(const DSGUID& a, const DSGUID& b) {
  if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.data4[i] != b.data4[i]) return false;
  return true;
}
inline constexpr DSGUID DS3DALG_DEFAULT = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr DSGUID DS3DALG_NO_VIRTUALIZATION = {0x4F453301, 0x0001, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr DSGUID DS3DALG_HRTF_FULL = {0x4F453301, 0x0002, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr DSGUID DS3DALG_HRTF_LIGHT = {0x4F453301, 0x0003, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr DSGUID IID_IDirectSound3DListener = {0x4F453302, 0x0001, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr DSGUID IID_IDirectSound3DBuffer = {0x4F453302, 0x0002, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// PCM format record.
inline constexpr OE::UShort WAVE_FORMAT_PCM = 1;
struct WAVEFORMATEX {
  OE::UShort wFormatTag;       // WAVE_FORMAT_PCM
  OE::UShort nChannels;        // 1 or 2
  OE::UInt nSamplesPerSec;     // frames per second
  OE::UInt nAvgBytesPerSec;    // nBlockAlign x nSamplesPerSec
  OE::UShort nBlockAlign;      // nChannels x wBitsPerSample / 8
  OE::UShort wBitsPerSample;   // 8 (unsigned), 16, 24 or 32 (signed little-endian)
  OE::UShort cbSize;           // 0
};

// Buffer description. dwSize is sizeof(DSBUFFERDESC) (36, the size on the original 32-bit
// platform, is accepted too).
struct DSBUFFERDESC {
  OE::UInt dwSize;
  OE::UInt dwFlags;
  OE::UInt dwBufferBytes;   // 0 for the primary buffer
  OE::UInt dwReserved;
  WAVEFORMATEX* lpwfxFormat;  // null for the primary buffer
  DSGUID guid3DAlgorithm;     // for DSBCAPS_CTRL3D buffers
};

struct DS3DVECTOR {
  float x, y, z;
};

class IDirectSound3DListener {
 public:
  virtual OE::UInt AddRef() = 0;
  virtual OE::UInt Release() = 0;
  virtual HRESULT SetPosition(float x, float y, float z, OE::UInt apply) = 0;
  virtual HRESULT SetVelocity(float x, float y, float z, OE::UInt apply) = 0;
  // Front and top directions; they must not be zero or parallel.
  virtual HRESULT SetOrientation(float fx, float fy, float fz, float tx, float ty, float tz,
                                 OE::UInt apply) = 0;
  virtual HRESULT SetDistanceFactor(float metres_per_unit, OE::UInt apply) = 0;
  virtual HRESULT SetRolloffFactor(float factor, OE::UInt apply) = 0;
  virtual HRESULT SetDopplerFactor(float factor, OE::UInt apply) = 0;
  virtual HRESULT CommitDeferredSettings() = 0;

 protected:
  virtual ~IDirectSound3DListener() = default;
};

class IDirectSound3DBuffer {
 public:
  virtual OE::UInt AddRef() = 0;
  virtual OE::UInt Release() = 0;
  virtual HRESULT SetPosition(float x, float y, float z, OE::UInt apply) = 0;
  virtual HRESULT SetVelocity(float x, float y, float z, OE::UInt apply) = 0;
  virtual HRESULT SetMinDistance(float distance, OE::UInt apply) = 0;
  virtual HRESULT SetMaxDistance(float distance, OE::UInt apply) = 0;
  virtual HRESULT SetMode(OE::UInt mode, OE::UInt apply) = 0;

 protected:
  virtual ~IDirectSound3DBuffer() = default;
};

class IDirectSoundBuffer {
 public:
  virtual OE::UInt AddRef() = 0;
  virtual OE::UInt Release() = 0;
  // IID_IDirectSound3DBuffer on a DSBCAPS_CTRL3D buffer; IID_IDirectSound3DListener on the
  // primary buffer made with DSBCAPS_CTRL3D. The result holds a reference.
  virtual HRESULT QueryInterface(const DSGUID& iid, void** out) = 0;
  // Locks bytes from offset; a region that runs past the end wraps into a second part, which
  // needs part2/bytes2 (else DSERR_INVALIDPARAM). The pointers stay valid until Unlock.
  virtual HRESULT Lock(OE::UInt offset, OE::UInt bytes, void** part1, OE::UInt* bytes1,
                       void** part2, OE::UInt* bytes2, OE::UInt flags) = 0;
  // Hands back what Lock gave (bytes written in each part); the data may then be played.
  virtual HRESULT Unlock(void* part1, OE::UInt bytes1, void* part2, OE::UInt bytes2) = 0;
  // Plays from the current position; DSBPLAY_LOOPING wraps at the end, otherwise playback stops
  // there (the position becomes 0). On a playing buffer only the looping flag changes.
  virtual HRESULT Play(OE::UInt reserved, OE::UInt priority, OE::UInt flags) = 0;
  // Stops; the position stays where playback was.
  virtual HRESULT Stop() = 0;
  virtual HRESULT SetCurrentPosition(OE::UInt bytes) = 0;
  virtual HRESULT GetCurrentPosition(OE::UInt* play, OE::UInt* write) = 0;
  virtual HRESULT GetStatus(OE::UInt* status) = 0;
  virtual HRESULT SetVolume(OE::Int millibels) = 0;
  virtual HRESULT GetVolume(OE::Int* millibels) = 0;
  virtual HRESULT SetFrequency(OE::UInt hz) = 0;
  virtual HRESULT GetFrequency(OE::UInt* hz) = 0;
  virtual HRESULT GetFormat(WAVEFORMATEX* format) = 0;

 protected:
  virtual ~IDirectSoundBuffer() = default;
};

class IDirectSound8 {
 public:
  virtual OE::UInt AddRef() = 0;
  virtual OE::UInt Release() = 0;
  // The window is not needed here; the level is kept.
  virtual HRESULT SetCooperativeLevel(void* window, OE::UInt level) = 0;
  virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out,
                                    void* outer) = 0;
  // Loopback devices only: renders frames into out (interleaved float, the device's channel
  // count), serving the buffers' rings as playback advances. DSERR_INVALIDCALL elsewhere.
  virtual HRESULT RenderLoopback(float* out, OE::UInt frames) = 0;
  // Whether head-related processing is on for the device.
  virtual OE::Bool HrtfEnabled() = 0;

 protected:
  virtual ~IDirectSound8() = default;
};

// Opens the default output (device must be null). DSERR_NODRIVER when there is none.
HRESULT DirectSoundCreate8(const DSGUID* device, IDirectSound8** out, void* outer);

// Opens a loopback device that renders only through RenderLoopback: rate 8000..192000,
// channels 1 or 2, float samples.
HRESULT DirectSoundCreateLoopback(OE::UInt rate, OE::UInt channels, IDirectSound8** out);

// The linear gain of a buffer volume in millibels, clamped to DSBVOLUME_MIN..DSBVOLUME_MAX.
float DSVolumeToGain(OE::Int millibels);
