/*
 * Generates PCM test tones, plays them through a loopback device and measures what comes out. A
 * test usually builds a format, lets Device create a buffer, fills it with WriteTone, starts it
 * and calls Render, which moves playback on by exactly the frames asked for. Rms and Frequency
 * then read one channel of the interleaved result, while Status and Cursor query the buffer
 * itself. Buffers from Create belong to the caller and have to be released before their Device
 * goes out of scope.
 */
#pragma once

// Helpers of the sound layer tests: PCM generation, buffer creation and measurement of what a
// loopback device renders.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/sound/dsound.h"

namespace soundtest {

constexpr double kPi = 3.14159265358979323846;

inline WAVEFORMATEX Format(OE::UInt rate, OE::UInt bits, OE::UInt channels) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = OE::UShort(channels);
  f.nSamplesPerSec = rate;
  f.nBlockAlign = OE::UShort(channels * bits / 8);
  f.nAvgBytesPerSec = f.nBlockAlign * rate;
  f.wBitsPerSample = OE::UShort(bits);
  return f;
}

// Writes one sample in [-1, 1] as little-endian PCM of the given bits.
inline void PutSample(OE::Byte* p, OE::UInt bits, double v) {
  // 8-bit PCM is unsigned around 128: 0.5 becomes 64 + 128 = 192.
  if (bits == 8) {
    *p = OE::Byte(std::lround(v * 127.0) + 128);
    return;
  }
  // Full scale is symmetric, 32767 for 16 bits, so -0.5 rounds to -16384 and is stored as the
  // bytes 00 C0.
  const double scale = std::ldexp(1.0, int(bits) - 1) - 1.0;
  const long long s = std::llround(v * scale);
  for (OE::UInt i = 0; i < bits / 8; ++i) p[i] = OE::Byte((s >> (8 * i)) & 0xFF);
}

// Sine frames [first, first + count) of a tone per channel (amplitude amp[c], phase continuous).
inline void FillTone(OE::Byte* dest, const WAVEFORMATEX& f, long long first, OE::UInt count,
                     double hz, const std::vector<double>& amp) {
  const OE::UInt bytes = f.wBitsPerSample / 8;
  for (OE::UInt i = 0; i < count; ++i) {
    // The phase comes from the absolute frame number, so a call that starts where the previous one
    // ended continues the wave without a click. amp needs an entry for each channel.
    const double s = std::sin(2 * kPi * hz * double(first + i) / f.nSamplesPerSec);
    for (OE::UInt c = 0; c < f.nChannels; ++c)
      PutSample(dest + size_t(i) * f.nBlockAlign + c * bytes, f.wBitsPerSample, s * amp[c]);
  }
}

struct Device {
  IDirectSound8* ds = nullptr;
  OE::UInt channels = 1, rate = 44100;
  Device(OE::UInt rate_, OE::UInt channels_) : channels(channels_), rate(rate_) {
    EXPECT_EQ(DirectSoundCreateLoopback(rate, channels, &ds), DS_OK);
  }
  ~Device() {
    // ds stays null when creation failed.
    if (ds) ds->Release();
  }
  std::vector<float> Render(OE::UInt frames) {
    std::vector<float> out(size_t(frames) * channels);
    EXPECT_EQ(ds->RenderLoopback(out.data(), frames), DS_OK);
    return out;
  }
  IDirectSoundBuffer* Create(const WAVEFORMATEX& f, OE::UInt bytes, OE::UInt flags,
                             DSGUID alg = DS3DALG_DEFAULT, HRESULT* result = nullptr) {
    WAVEFORMATEX fmt = f;
    DSBUFFERDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = flags;
    d.dwBufferBytes = bytes;
    d.lpwfxFormat = &fmt;
    d.guid3DAlgorithm = alg;
    IDirectSoundBuffer* b = nullptr;
    const HRESULT hr = ds->CreateSoundBuffer(&d, &b, nullptr);
    // A caller that passes result judges the code itself; otherwise a failure is reported here,
    // and null is returned.
    if (result) *result = hr;
    else EXPECT_EQ(hr, DS_OK);
    return b;
  }
};

inline constexpr OE::UInt kFlat = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY | DSBCAPS_STATIC |
                                  DSBCAPS_CTRLPAN | DSBCAPS_GLOBALFOCUS;
// Pan is left out because a buffer with both 3D and pan control is refused.
inline constexpr OE::UInt k3D = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY | DSBCAPS_STATIC |
                                DSBCAPS_CTRL3D;

// Fills the whole buffer through Lock/Unlock with a tone.
inline void WriteTone(IDirectSoundBuffer* b, const WAVEFORMATEX& f, OE::UInt bytes, double hz,
                      const std::vector<double>& amp) {
  void* p = nullptr;
  OE::UInt n = 0;
  // Starting at 0 with the full size, the region cannot wrap, so no second part is requested.
  ASSERT_EQ(b->Lock(0, bytes, &p, &n, nullptr, nullptr, 0), DS_OK);
  ASSERT_EQ(n, bytes);
  FillTone(static_cast<OE::Byte*>(p), f, 0, bytes / f.nBlockAlign, hz, amp);
  ASSERT_EQ(b->Unlock(p, n, nullptr, 0), DS_OK);
}

inline double Rms(const std::vector<float>& s, OE::UInt channel, OE::UInt stride) {
  double sum = 0;
  size_t n = 0;
  // Channel 1 with stride 2 reads samples 1, 3, 5 and so on; no samples give 0.
  for (size_t i = channel; i < s.size(); i += stride, ++n) sum += double(s[i]) * s[i];
  return n ? std::sqrt(sum / double(n)) : 0.0;
}

// Frequency from the upward zero crossings (interpolated) of one channel.
inline double Frequency(const std::vector<float>& s, OE::UInt channel, OE::UInt stride,
                        OE::UInt rate) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = channel + stride; i < s.size(); i += stride) {
    const double a = s[i - stride], b = s[i];
    if (a < 0 && b >= 0) {
      // Linear interpolation between two frames: a = -0.25 and b = 0.75 put the crossing 0.25
      // frames after a.
      const double t = double((i - stride) / stride) + a / (a - b);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  // n crossings span n - 1 periods: 11 of them over 1000 frames at 44100 Hz give 441 Hz. Fewer
  // than two give 0.
  return crossings > 1 ? (crossings - 1) * double(rate) / (last - first) : 0.0;
}

inline OE::UInt Status(IDirectSoundBuffer* b) {
  // Preset to a value that cannot pass for a stopped buffer's 0 if the call leaves it unwritten.
  OE::UInt s = 0xFFFFFFFF;
  EXPECT_EQ(b->GetStatus(&s), DS_OK);
  return s;
}

inline OE::UInt Cursor(IDirectSoundBuffer* b) {
  OE::UInt play = 0xFFFFFFFF;
  // The position is in bytes, not frames: 1000 mono 16-bit frames read as 2000.
  EXPECT_EQ(b->GetCurrentPosition(&play, nullptr), DS_OK);
  return play;
}

}  // namespace soundtest
