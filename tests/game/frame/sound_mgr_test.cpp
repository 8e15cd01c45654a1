// The sound manager: its three lists, the ambient sound every four seconds and the music fades,
// on the engine's sound over a loopback device.

#include "engine/app/sound.h"
#include "engine/core/file_system.h"
#include "frame_fixture.h"
#include "game/frame/frame_time.h"
#include "game/frame/settings.h"
#include "game/frame/sound_mgr.h"
#include "tests/engine/app/sound_fixtures.h"

using namespace SVGame;
using namespace frame_test;

namespace {

class SoundManager : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    std::filesystem::create_directories(root + "/Desc");
    std::filesystem::create_directories(root + "/Sound");
    soundfx::WaveSpec spec;
    const soundfx::Bytes wave = soundfx::Wave(spec, soundfx::TonePcm(8000, 16, 1, 800, 440));
    WriteBytes(file("Sound/a.wav"), Bytes(wave.begin(), wave.end()));
    OE::SetDataFolder(path(""));
    Settings = GameSettings();
  }
  void TearDown() override {
    for (OE::Str& s : Sounds.names) s.del();
    for (OE::Str& s : Sounds.ambientNames) s.del();
    for (OE::Sound& s : Sounds.sounds) s.del();
    Sounds.playlist.songs.clear();
    Sounds.ambientTimer = 0;
    Sounds.fadingIn = Sounds.fadingOut = false;
    OE::SetDataFolder(u"");
    FrameTest::TearDown();
  }

  // n lines naming the test's sound; with numbered, the lines after the first name files that
  // do not exist, numbered so that they can be told apart.
  void writeList(const std::string& name, int n, bool numbered = false) {
    std::string text;
    for (int i = 0; i < n; i++)
      text += "Sound/a.wav" + std::string(numbered && i ? "?" + std::to_string(i) : "") + "\n";
    WriteBytes(file(name), Ascii(text));
  }

  // Channels started since the last call (one-shot channels join the playing list).
  int started() {
    const int now = OE::SoundPlayingList.count;
    const int d = now - playing_;
    playing_ = now;
    return d;
  }
  int playing_ = 0;
};

// One frame of the game at 60 frames per second: frame i of a run.
void Frame60(int i) {
  FrameMs = OE::UInt((i + 1) * 1000 / 60 - i * 1000 / 60);
  FrameDelta = 1.0f / 60;
}

}  // namespace

TEST_F(SoundManager, ListsLoadIntoTheGlobalManagerOrFailByTheMissingList) {
  soundfx::Engine engine;
  struct Case {
    int sounds, ambient, music;  // lines; -1: the file is missing
    bool loads;
    const char* dropped;  // the text dropped, "" none
    int names, ambientNames, songs;
  };
  const Case cases[] = {
      {40, 2, 3, true, "", 33, 2, 3},
      {5, 4, 1, true, "", 5, 4, 1},
      {-1, 4, 1, false, "<SoundMgr: load()> Can't open Desc/Sounds.dat", 0, 0, 0},
      {5, -1, 1, false, "", 5, 0, 0},
      {5, 4, -1, false, "<SoundMgr: load()> Can't open Desc/Music.dat", 5, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sounds) + " sounds, " + std::to_string(c.ambient) + " ambient, " +
                 std::to_string(c.music) + " songs");
    TearDown();
    SetUp();
    for (const char* f : {"Desc/S.dat", "Desc/EnvSounds.dat", "Desc/M.dat"}) std::filesystem::remove(file(f));
    if (c.sounds >= 0) writeList("Desc/S.dat", c.sounds, true);
    if (c.ambient >= 0) writeList("Desc/EnvSounds.dat", c.ambient);
    if (c.music >= 0) writeList("Desc/M.dat", c.music, true);
    OE::SoundVolume::music(0.25f);
    Settings.musicVolume = 0.75f;
    Settings.soundVolume = 0.125f;

    SoundMgr other;  // loads into the global manager all the same
    EXPECT_EQ(other.load(u"Desc/S.dat", u"Desc/M.dat"), c.loads);
    EXPECT_EQ(Dropped(), c.dropped[0] ? std::vector<std::string>{c.dropped} : std::vector<std::string>{});
    int names = 0, ambient = 0;
    for (int i = 0; i < SoundMgr::SOUNDS; i++) names += Sounds.names[i].length > 0;
    for (int i = 0; i < SoundMgr::AMBIENT_SOUNDS; i++) ambient += Sounds.ambientNames[i].length > 0;
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(ambient, c.ambientNames);
    EXPECT_EQ(Sounds.playlist.songs.count, c.songs);
    EXPECT_EQ(other.playlist.songs.count, 0);
    if (c.names) {
      EXPECT_EQ(U(Sounds.names[c.names - 1]), "Sound/a.wav?" + std::to_string(c.names - 1));
      EXPECT_NE(Sounds.sounds[0].channel, nullptr) << "channel 0 holds its sound";
    }
    // The volume groups follow the settings only after a complete load.
    EXPECT_FLOAT_EQ(OE::SoundVolume::group[OE::SOUND_GROUP_MUSIC], c.loads ? 0.75f : 0.25f);
  }
}

TEST_F(SoundManager, LoadMusicFillsOnlyItsOwnPlaylist) {
  soundfx::Engine engine;
  writeList("Desc/M.dat", 2, true);
  SoundMgr cutScene;
  EXPECT_TRUE(cutScene.loadMusic(u"Desc/M.dat"));
  EXPECT_EQ(cutScene.playlist.songs.count, 2);
  EXPECT_EQ(Sounds.playlist.songs.count, 0);
  EXPECT_FALSE(cutScene.loadMusic(u"Desc/None.dat"));
  EXPECT_EQ(Dropped(), std::vector<std::string>{"<SoundMgr: load()> Can't open Desc/Music.dat"});
}

TEST_F(SoundManager, AmbientSoundEveryFourSecondsAtSixtyFrames) {
  // Two names leave two silent slots: a pick of one of them starts nothing.
  for (int lines : {4, 2}) {
    SCOPED_TRACE(std::to_string(lines) + " ambient names");
    TearDown();
    SetUp();
    soundfx::Engine engine;
    writeList("Desc/S.dat", 1);
    writeList("Desc/EnvSounds.dat", lines);
    writeList("Desc/M.dat", 1);
    ASSERT_TRUE(Sounds.load(u"Desc/S.dat", u"Desc/M.dat"));
    started();
    int ms = 0, last = 0, picks = 0;
    for (int i = 0; i < 41 * 60; i++) {
      Frame60(i);
      ms += int(FrameMs);
      // The pick the update would make now, from a copy of the generator.
      OE::Random next = OE::SharedRandom;
      const int pick = next(0, 3);
      const OE::UInt before = Sounds.ambientTimer;
      Sounds.update();
      const int starts = started();
      if (Sounds.ambientTimer >= before + FrameMs) {
        EXPECT_EQ(starts, 0) << "at " << ms << " ms";
        continue;
      }
      picks++;
      EXPECT_EQ(Sounds.ambientTimer, 0u);
      EXPECT_GE(ms - last, 4000);
      EXPECT_LE(ms - last, 4016) << "the timer restarts at 0 once it reached 4000 ms";
      EXPECT_EQ(starts, pick < lines ? 1 : 0) << "pick " << pick;
      last = ms;
    }
    EXPECT_EQ(picks, 10);
  }
}

TEST_F(SoundManager, FadesMoveTheMusicGroupOnlyWhileRunningAndStopExactly) {
  soundfx::Engine engine;
  Settings.musicVolume = 1.0f;
  // No fade: the group is left alone.
  OE::SoundVolume::group[OE::SOUND_GROUP_MUSIC] = 0.3f;
  Frame60(0);
  Sounds.update();
  EXPECT_FLOAT_EQ(OE::SoundVolume::group[OE::SOUND_GROUP_MUSIC], 0.3f);

  // A fade-in at 0.5 per second from 0 takes 2 seconds and ends at exactly the music volume.
  Sounds.musicVolume = 0;
  Sounds.fadeSpeed = 0.5f;
  Sounds.fadingIn = true;
  int frames = 0;
  while (Sounds.fadingIn && frames < 1000) {
    Frame60(frames++);
    Sounds.update();
    if (Sounds.fadingIn) { EXPECT_LT(Sounds.musicVolume, 1.0f); }
  }
  EXPECT_NEAR(frames, 120, 1);
  EXPECT_EQ(Sounds.musicVolume, 1.0f);
  // The group skips changes below 3.5e-5.
  EXPECT_NEAR(OE::SoundVolume::group[OE::SOUND_GROUP_MUSIC], 1.0f, 3.5e-5f);

  // A fade-out at 2 per second ends at exactly 0 after half a second.
  Sounds.fadeSpeed = 2.0f;
  Sounds.fadingOut = true;
  frames = 0;
  while (Sounds.fadingOut && frames < 1000) {
    Frame60(frames++);
    Sounds.update();
  }
  EXPECT_NEAR(frames, 30, 1);
  EXPECT_EQ(Sounds.musicVolume, 0.0f);
  EXPECT_NEAR(OE::SoundVolume::group[OE::SOUND_GROUP_MUSIC], 0.0f, 3.5e-5f);
  OE::SoundVolume::group[OE::SOUND_GROUP_MUSIC] = 1.0f;
}
