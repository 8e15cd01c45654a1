// The sound device layer and the sound channels: the millibel table, buffer controls, the ring
// refilled by halves with its end countdown, fades per tick, volume groups, time speed, one-shot
// sounds, and a tone played through the engine measured on a loopback device.

#include <chrono>
#include <thread>

#include "sound_fixtures.h"

using namespace soundfx;
using OE::Sound;

namespace {

class SoundFiles : public ::testing::Test {
 protected:
  Folder dir;
  // A 16-bit mono WAVE tone of frames at rate; returns its name.
  OE::Str Tone(const std::string& name, long long frames, double hz = 400, unsigned rate = 8000,
               double amp = 0.5) {
    WaveSpec w;
    w.rate = rate;
    return Name(dir.Write(name, Wave(w, TonePcm(rate, 16, 1, frames, hz, amp))));
  }
  void TearDown() override {
    OE::SoundVolume::group[0] = OE::SoundVolume::group[1] = OE::SoundVolume::group[2] =
        OE::SoundVolume::group[3] = OE::SoundVolume::master = 1;
    OE::Clock.speed = 1;
  }
};

// The largest difference between rendered samples [from, to) and the tone starting at frame 0
// of the sound at out[first].
double ToneError(const std::vector<float>& out, size_t first, size_t from, size_t to, double hz,
                 unsigned rate, long long tone_frames = -1) {
  double worst = 0;
  for (size_t i = from; i < to; ++i) {
    long long k = (long long)(i) - (long long)(first);
    if (tone_frames > 0) k %= tone_frames;
    worst = std::max(worst, std::fabs(out[i] - Tone(k, hz, rate)));
  }
  return worst;
}

double Peak(const std::vector<float>& out, size_t from, size_t to) {
  double m = 0;
  for (size_t i = from; i < to && i < out.size(); ++i) m = std::max(m, double(std::fabs(out[i])));
  return m;
}

}  // namespace

TEST(SoundDeviceLayer, MillibelTable) {
  const std::pair<float, OE::Int> table[] = {{1.f, 0},      {0.f, -10000}, {0.5f, -670},
                                             {2.f, 0},      {-1.f, -10000}, {0.1f, -2057},
                                             {NAN, -10000}};
  for (auto [v, mb] : table) EXPECT_EQ(OE::SoundVolumeToDb(v), mb) << v;
}

TEST_F(SoundFiles, BufferControls) {
  OE::SoundBuffer b;
  EXPECT_FALSE(b.create(22050, 16, 1, 1000, false)) << "no sound yet";
  EXPECT_FALSE(b.lock());  // no buffer: fails, and still needs its unlock
  b.unlock();
  EXPECT_FALSE(OE::SoundLock.ownedByCaller());

  Engine engine;
  ASSERT_TRUE(b.create(22050, 16, 1, 1000, false));
  EXPECT_EQ(b.blockAlign, 2);
  EXPECT_EQ(b.buffer3d, nullptr);
  OE::UInt hz = 0;
  const std::pair<OE::Int, OE::UInt> clamps[] = {{50, 100}, {250000, 200000}, {12345, 12345}};
  for (auto [in, out] : clamps) {
    b.frequency(in);
    b.buffer->GetFrequency(&hz);
    EXPECT_EQ(hz, out) << in;
  }
  b.speed(0.5f);
  b.buffer->GetFrequency(&hz);
  EXPECT_EQ(hz, 11025u);
  b.volume(0.5f);
  OE::Int mb = 0;
  b.buffer->GetVolume(&mb);
  EXPECT_EQ(mb, -670);

  // One region: to the end for a size below 1; a second lock fails and needs its own unlock.
  ASSERT_TRUE(b.lock(200, 0));
  EXPECT_EQ(b.lockedSize, 800u);
  EXPECT_FALSE(b.lock(0, 10));
  b.unlock();
  EXPECT_TRUE(OE::SoundLock.ownedByCaller());
  b.unlock();
  EXPECT_FALSE(OE::SoundLock.ownedByCaller());
  EXPECT_EQ(b.lockedData, nullptr);
  ASSERT_TRUE(b.lock(900, 500));  // clipped at the end of the buffer
  EXPECT_EQ(b.lockedSize, 100u);
  b.unlock();
  EXPECT_FALSE(OE::SoundLock.ownedByCaller());

  b.play(true);
  EXPECT_TRUE(b.playing());
  b.stop();
  EXPECT_FALSE(b.playing());
  EXPECT_EQ(b.position(), 0u);

  // 3D buffers: mono only, at any quality.
  for (OE::Int q : {2, 0}) {
    OE::Sound3DQuality = q;
    EXPECT_TRUE(b.create(22050, 16, 1, 1000, true)) << q;
    EXPECT_NE(b.buffer3d, nullptr);
  }
  OE::Sound3DQuality = 2;
  EXPECT_FALSE(b.create(22050, 16, 2, 1000, true));
  EXPECT_FALSE(b.created());
  EXPECT_EQ(b.size, 0u);
  b.del();
}

TEST_F(SoundFiles, WithoutADeviceEverythingIsOff) {
  OE::SoundMakeDevice = [](IDirectSound8**) -> OE::Int { return DSERR_NODRIVER; };
  EXPECT_FALSE(OE::SoundCreate());
  OE::SoundMakeDevice = nullptr;
  EXPECT_FALSE(OE::SoundCreated);
  const OE::Str name = Tone("t.wav", 800);
  Sound s;
  s.create(name, true, 1);
  EXPECT_EQ(s.channel, nullptr);
  EXPECT_FALSE(s.play());
  EXPECT_EQ(s.length(), 0.f);
  OE::SoundPlay(name);
  EXPECT_EQ(OE::SoundChannels.count, 0);
  EXPECT_EQ(OE::SoundThread.handle, nullptr);
}

// A 100 ms one-shot sound: the first half holds it and silence, the second half silence; the
// channel leaves the pool when playback reaches that second half (the first tick after 160 ms).
TEST_F(SoundFiles, OneShotPlaysWholeAndLeavesAHalfLater) {
  Engine engine;
  OE::SoundPlay(Tone("beep.wav", 800), 1.0f);
  ASSERT_EQ(OE::SoundChannels.count, 1);
  EXPECT_EQ(OE::SoundPlayingList.count, 1);
  auto* c = static_cast<OE::SoundChannel*>(OE::SoundChannels.first->data());
  EXPECT_TRUE(c->temporary);
  EXPECT_EQ(c->endCountdown, 1);  // the data ran out in the first half, then a silent half
  engine.Run(3);                  // 159 ms
  EXPECT_EQ(OE::SoundChannels.count, 1);
  engine.Run(1);                  // 212 ms
  EXPECT_EQ(OE::SoundChannels.count, 0);
  EXPECT_EQ(OE::SoundPlayingList.count, 0);
  EXPECT_LT(ToneError(engine.out, 0, 0, 800, 400, 8000), 1e-3);
  EXPECT_LT(Peak(engine.out, 800, engine.out.size()), 1e-6);
  // One-shots need a name and a file.
  OE::SoundPlay(OE::Str());
  OE::SoundPlay(Name(dir.path + "/missing.wav"));
  EXPECT_EQ(OE::SoundChannels.count, 0);
}

// A 1 s sound through a handle: the ring refilled by halves plays it without a seam; the data
// runs out in half 6 (frames 7680..8960), half 7 is silence, and the channel ends (is reset)
// at the first tick after playback reaches frame 8960.
TEST_F(SoundFiles, RingRefilledByHalvesUntilTheEndCountdown) {
  Engine engine;
  Sound s;
  s.create(Tone("second.wav", 8000), false, 1.0f);
  EXPECT_FLOAT_EQ(s.length(), 1.0f);
  EXPECT_EQ(s.rawPosition(), 0);
  ASSERT_TRUE(s.play());
  EXPECT_EQ(s.channel->buffer.size, 5120u);  // 320 ms of 16-bit mono at 8000 Hz
  for (int tick = 1; tick <= 21; ++tick) {
    engine.Run(1);
    ASSERT_TRUE(s.playing()) << tick;
    EXPECT_EQ(s.rawPosition(), tick * 424 * 2) << tick;
  }
  EXPECT_EQ(s.channel->endCountdown, 1);
  engine.Run(1);  // frame 9328
  EXPECT_FALSE(s.playing());
  EXPECT_EQ(s.length(), 0.f);
  EXPECT_FALSE(s.play());  // reset: it must be loaded again
  EXPECT_EQ(OE::SoundChannels.count, 1);
  EXPECT_LT(ToneError(engine.out, 0, 0, 8000, 400, 8000), 1e-3);
  EXPECT_LT(Peak(engine.out, 8000, 8960), 1e-6);
  s.del();
  EXPECT_EQ(OE::SoundChannels.count, 0);
  EXPECT_EQ(s.channel, nullptr);
}

// 100 ms of a 400 Hz tone hold 40 whole periods: looped it is one continuous tone, and the
// heard position stays inside the sound.
TEST_F(SoundFiles, LoopingSoundPlaysOnWithoutAGap) {
  Engine engine;
  Sound s;
  s.create(Tone("loop.wav", 800), true, 1.0f);
  ASSERT_TRUE(s.play());
  for (int tick = 0; tick < 20; ++tick) {
    engine.Run(1);
    EXPECT_EQ(s.rawPosition(), OE::Int(engine.rendered % 800) * 2) << tick;
    EXPECT_GE(s.time(), 0.f);
    EXPECT_LT(s.time(), s.length());
  }
  EXPECT_TRUE(s.playing());
  EXPECT_LT(ToneError(engine.out, 0, 0, engine.out.size(), 400, 8000, 800), 1e-3);
}

// Playing a playing sound again restarts it, also after its data ran out; a stopped sound
// plays from the position set.
TEST_F(SoundFiles, PlayRestartsAndPositionsAreKept) {
  Engine engine;
  Sound s;
  s.create(Tone("short.wav", 800), false, 1.0f);
  ASSERT_TRUE(s.play());
  engine.Run(2);
  ASSERT_TRUE(s.play());
  const size_t at = engine.out.size();
  engine.Run(2);
  EXPECT_LT(ToneError(engine.out, at, at, at + 800, 400, 8000), 1e-3);
  EXPECT_LT(Peak(engine.out, at + 800, engine.out.size()), 1e-6);

  Sound long_one;
  long_one.create(Tone("long.wav", 8000), false, 1.0f);
  long_one.setRawPosition(4001);  // whole samples: frame 2000
  EXPECT_EQ(long_one.rawPosition(), 4000);
  ASSERT_TRUE(long_one.play());
  const size_t from = engine.out.size();
  engine.Run(3);
  long_one.stop();
  EXPECT_FALSE(long_one.playing());
  EXPECT_EQ(long_one.rawPosition(), 0);
  double worst = 0;
  for (size_t i = from; i < engine.out.size(); ++i)
    worst = std::max(worst, std::fabs(engine.out[i] - soundfx::Tone(2000 + long(i - from), 400, 8000)));
  EXPECT_LT(worst, 1e-3);
}

// Fades step once per tick by 53 ms / duration; the buffer volume follows the factor.
TEST_F(SoundFiles, FadesStepPerTick) {
  Engine engine;
  Sound s;
  s.create(Tone("pad.wav", 16000), true, 1.0f);
  ASSERT_TRUE(s.play());
  s.fadeIn(0.53f);  // steps of 0.1
  EXPECT_EQ(BufferVolume(s), -10000);
  for (int k = 1; k <= 10; ++k) {
    engine.Run(1);
    EXPECT_NEAR(s.channel->fadeFactor, 0.1f * k, 1e-5) << k;
    EXPECT_EQ(BufferVolume(s), OE::SoundVolumeToDb(s.channel->fadeFactor)) << k;
  }
  EXPECT_EQ(s.channel->fadeState, OE::SOUND_FADE_NONE);
  EXPECT_EQ(BufferVolume(s), 0);

  s.fadeOut(0.53f);
  engine.Run(3);
  EXPECT_NEAR(s.channel->fadeFactor, 0.7f, 1e-5);
  s.fadeInFromCurrent(0.53f);  // from where it is
  engine.Run(1);
  EXPECT_NEAR(s.channel->fadeFactor, 0.8f, 1e-5);

  s.fadeOut(0.212f);  // steps of 0.25: silent at the fourth tick, which ends the sound
  for (int k = 1; k <= 3; ++k) {
    engine.Run(1);
    ASSERT_TRUE(s.playing()) << k;
  }
  engine.Run(1);
  EXPECT_FALSE(s.playing());

  s.create(Tone("pad.wav", 16000), true, 1.0f);
  ASSERT_TRUE(s.play());
  engine.Run(1);
  s.fadeOut(0);  // silent at once, ended at the next tick
  EXPECT_EQ(BufferVolume(s), -10000);
  EXPECT_TRUE(s.playing());
  engine.Run(1);
  EXPECT_FALSE(s.playing());
  s.fadeIn(0.0001f);  // too short to fade
  EXPECT_EQ(s.channel->fadeState, OE::SOUND_FADE_NONE);
}

TEST_F(SoundFiles, VolumeIsGroupTimesFadeTimesOwnTimesMaster) {
  Engine engine;
  const OE::Str name = Tone("v.wav", 8000);
  Sound ambient, fx;
  ambient.create(name, true, 0.8f, OE::SOUND_GROUP_AMBIENT);
  fx.create(name, true, 0.5f, OE::SOUND_GROUP_FX);
  OE::SoundVolume::group[OE::SOUND_GROUP_AMBIENT] = 0.5f;
  OE::SoundVolume::master = 0.5f;
  ASSERT_TRUE(ambient.play());
  ASSERT_TRUE(fx.play());
  EXPECT_EQ(BufferVolume(ambient), OE::SoundVolumeToDb(0.5f * 0.8f * 0.5f));
  EXPECT_EQ(BufferVolume(fx), OE::SoundVolumeToDb(0.5f * 0.5f));

  OE::SoundVolume::fx(0.25f);  // reaches the playing sounds at once
  EXPECT_EQ(OE::SoundVolume::group[0], 0.25f);
  EXPECT_EQ(BufferVolume(fx), OE::SoundVolumeToDb(0.25f * 0.5f * 0.5f));
  OE::SoundVolume::fx(0.25f + 2e-5f);  // too small a change: nothing
  EXPECT_EQ(OE::SoundVolume::group[0], 0.25f);
  OE::SoundVolume::music(7);  // clamped
  EXPECT_EQ(OE::SoundVolume::group[1], 1.0f);
  fx.volume(-3);
  EXPECT_EQ(BufferVolume(fx), -10000);
}

// The clock's time speed scales effects (clamped to 0.01..2), never music or ambient sounds.
TEST_F(SoundFiles, TimeSpeedScalesEffectsOnly) {
  Engine engine;
  const OE::Str name = Tone("fast.wav", 2205, 400, 22050);
  struct Case {
    float clock;
    OE::Byte group;
    OE::UInt hz;
  } cases[] = {{0.5f, OE::SOUND_GROUP_FX, 11025},       {0.5f, OE::SOUND_GROUP_MUSIC, 22050},
               {0.5f, OE::SOUND_GROUP_AMBIENT, 22050},  {0.5f, OE::SOUND_GROUP_FURTHER, 11025},
               {10.f, OE::SOUND_GROUP_FX, 44100},       {1.f, OE::SOUND_GROUP_FX, 22050}};
  for (const Case& c : cases) {
    OE::Clock.speed = c.clock;
    Sound s;
    s.create(name, false, 1, c.group);
    ASSERT_TRUE(s.play());
    EXPECT_EQ(BufferFrequency(s), c.hz) << c.clock << " group " << int(c.group);
  }
}

TEST_F(SoundFiles, MissingFileLeavesAResetChannel) {
  Engine engine;
  Sound s;
  s.create(Name(dir.path + "/none.wav"), true, 1.0f);
  ASSERT_NE(s.channel, nullptr);
  EXPECT_FALSE(s.playing());
  EXPECT_EQ(s.length(), 0.f);
  EXPECT_EQ(s.time(), 0.f);
  EXPECT_FALSE(s.play());
  s.setRawPosition(100);  // no format: nothing
  EXPECT_EQ(s.rawPosition(), 0);
  // A good file into the same handle, a stereo one refused as 3D, then the channel goes back.
  EXPECT_TRUE(s.load(Tone("ok.wav", 800), true));
  EXPECT_NE(s.channel->buffer.buffer3d, nullptr);
  WaveSpec stereo;
  stereo.channels = 2;
  EXPECT_FALSE(s.load(Name(dir.Write("st.wav", Wave(stereo, TonePcm(8000, 16, 2, 80, 400)))), true));
  EXPECT_EQ(OE::SoundChannels.count, 1);
  s.del();
  EXPECT_EQ(OE::SoundChannels.count, 0);
}

// A 440 Hz tone (WAVE through a handle, Ogg as a one-shot) renders at 440 Hz with the level of
// its volume.
TEST_F(SoundFiles, ToneIsHeardAtItsFrequencyAndLevel) {
  const double gain = DSVolumeToGain(OE::SoundVolumeToDb(0.5f));
  struct Case {
    const char* name;
    bool ogg;
  } cases[] = {{"tone.wav", false}, {"tone.ogg", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine(44100);
    Sound s;
    if (c.ogg) {
      OE::SoundPlay(Name(dir.Write(c.name, Ogg(44100, 1, 44100, 440))), 0.5f);
      ASSERT_EQ(OE::SoundPlayingList.count, 1);
    } else {
      s.create(Tone(c.name, 44100, 440, 44100), false, 0.5f);
      ASSERT_TRUE(s.play());
    }
    engine.Run(15);  // 0.795 s
    const size_t from = 4410, to = 30870;
    EXPECT_NEAR(Frequency(engine.out, from, to, 44100), 440.0, 0.5);
    EXPECT_NEAR(Rms(engine.out, from, to), 0.5 * gain / std::sqrt(2.0), 0.004);
  }
}

// The real device on OpenAL's null driver with the real sound thread: a one-shot plays and its
// channel frees itself, in real time.
TEST_F(SoundFiles, SoundThreadServesTheChannels) {
  ASSERT_STREQ(std::getenv("ALSOFT_DRIVERS"), "null");
  OE::Clock.speed = 1;
  ASSERT_TRUE(OE::SoundCreate());
  EXPECT_NE(OE::SoundThread.handle, nullptr);
  EXPECT_EQ(OE::SoundThread.priority, 2);
  EXPECT_EQ(OE::SoundThread.period, 53u);
  EXPECT_EQ(OE::SoundThread.sleep, 2u);
  const auto start = std::chrono::steady_clock::now();
  OE::SoundPlay(Tone("beep.wav", 800));
  EXPECT_EQ(OE::SoundChannels.count, 1);
  // Bounded generously: a loaded machine can hold the mixing and the sound threads back.
  while (OE::SoundChannels.count > 0 &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(OE::SoundChannels.count, 0);
  EXPECT_GT(took, 0.1);
  OE::SoundDel();
  EXPECT_EQ(OE::SoundThread.handle, nullptr);
  EXPECT_EQ(OE::SoundDevice, nullptr);
  EXPECT_FALSE(OE::SoundCreated);
}
