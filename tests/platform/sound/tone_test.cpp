// Tones played through secondary buffers, rendered by a loopback device and measured.

#include "sound_test_util.h"

using namespace soundtest;

TEST(SoundTone, PlaysAtItsFrequencyAndLevelWithVolumeAndFrequencyControl) {
  Device dev(44100, 1);
  ASSERT_TRUE(dev.ds);
  const WAVEFORMATEX f = Format(44100, 16, 1);
  const OE::UInt bytes = 44100 * 2;  // one second
  IDirectSoundBuffer* b = dev.Create(f, bytes, kFlat);
  ASSERT_TRUE(b);
  WriteTone(b, f, bytes, 440.0, {0.5});
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);

  const auto full = dev.Render(22050);
  EXPECT_NEAR(Frequency(full, 0, 1, 44100), 440.0, 0.5);
  EXPECT_NEAR(Rms(full, 0, 1), 0.5 / std::sqrt(2.0), 0.005);

  ASSERT_EQ(b->SetVolume(-600), DS_OK);  // -6 dB
  dev.Render(512);                       // past the gain ramp
  const auto quieter = dev.Render(22050);
  EXPECT_NEAR(Rms(quieter, 0, 1) / Rms(full, 0, 1), std::pow(10.0, -600 / 2000.0), 0.01);

  ASSERT_EQ(b->SetVolume(DSBVOLUME_MIN), DS_OK);
  dev.Render(512);
  EXPECT_LT(Rms(dev.Render(4410), 0, 1), 1e-6);

  ASSERT_EQ(b->SetVolume(0), DS_OK);
  ASSERT_EQ(b->SetFrequency(88200), DS_OK);  // double speed: one octave up
  dev.Render(512);
  EXPECT_NEAR(Frequency(dev.Render(22050), 0, 1, 44100), 880.0, 1.0);
  OE::UInt hz = 0;
  ASSERT_EQ(b->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
  ASSERT_EQ(b->GetFrequency(&hz), DS_OK);
  EXPECT_EQ(hz, 44100u);
  b->Release();
}

TEST(SoundTone, MillibelsToGain) {
  struct Case {
    OE::Int mb;
    double gain;
  } cases[] = {{0, 1.0}, {-600, 0.501187}, {-2000, 0.1}, {-6000, 0.001},
               {-10000, 0.0}, {-20000, 0.0}, {500, 1.0}};
  for (const Case& c : cases) EXPECT_NEAR(DSVolumeToGain(c.mb), c.gain, 1e-6) << c.mb;

  Device dev(44100, 1);
  const WAVEFORMATEX f = Format(44100, 16, 1);
  IDirectSoundBuffer* b = dev.Create(f, 4410, kFlat);
  EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetVolume(-10001), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetFrequency(99), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetFrequency(200001), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetFrequency(200000), DS_OK);
  EXPECT_EQ(b->SetVolume(-1234), DS_OK);
  OE::Int mb = 0;
  EXPECT_EQ(b->GetVolume(&mb), DS_OK);
  EXPECT_EQ(mb, -1234);
  b->Release();
  // Controls that were not asked for are unavailable.
  IDirectSoundBuffer* plain = dev.Create(f, 4410, DSBCAPS_STATIC);
  EXPECT_EQ(plain->SetVolume(0), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(plain->SetFrequency(22050), DSERR_CONTROLUNAVAIL);
  plain->Release();
}

// Every bit depth and channel count plays at the right level, channels in order; a source at
// another rate is resampled to the right pitch.
TEST(SoundTone, EveryPcmFormat) {
  struct Case {
    OE::UInt bits, channels, rate;
  } cases[] = {{8, 1, 44100},  {16, 1, 44100}, {24, 1, 44100}, {32, 1, 44100},
               {8, 2, 44100},  {16, 2, 44100}, {24, 2, 44100}, {32, 2, 44100},
               {16, 1, 22050}, {24, 2, 48000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.channels << " ch, " << c.rate);
    // Mono sources are measured on a mono device, stereo ones on a stereo device.
    Device dev(44100, c.channels);
    const WAVEFORMATEX f = Format(c.rate, c.bits, c.channels);
    const OE::UInt bytes = f.nBlockAlign * c.rate / 2;
    IDirectSoundBuffer* b = dev.Create(f, bytes, kFlat);
    ASSERT_TRUE(b);
    const std::vector<double> amp = {0.5, 0.25};
    WriteTone(b, f, bytes, 440.0, amp);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    dev.Render(256);  // resampler start-up
    const auto out = dev.Render(17640);
    // 8-bit keeps 7 bits of the amplitude.
    const double tol = c.bits == 8 ? 0.01 : 0.004;
    for (OE::UInt ch = 0; ch < c.channels; ++ch) {
      EXPECT_NEAR(Frequency(out, ch, c.channels, 44100), 440.0, 0.5);
      EXPECT_NEAR(Rms(out, ch, c.channels), amp[ch] / std::sqrt(2.0), tol);
    }
    b->Release();
  }
}

TEST(SoundTone, EightBitSilenceIsZero) {
  Device dev(44100, 1);
  const WAVEFORMATEX f = Format(22050, 8, 1);
  IDirectSoundBuffer* b = dev.Create(f, 4410, kFlat);  // a new buffer holds silence (128)
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  const auto out = dev.Render(8820);
  for (float v : out) ASSERT_EQ(v, 0.0f);
  b->Release();
}
