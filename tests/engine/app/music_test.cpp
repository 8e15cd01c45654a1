// The music and ambient players: playlists with random next songs, the two-slot cross-fade,
// the next song before the end, resume positions and their threshold.

#include "sound_fixtures.h"

using namespace soundfx;
using OE::Ambient;
using OE::Music;
using OE::Playlist;

namespace {

class MusicPlayers : public ::testing::Test {
 protected:
  Folder dir;
  // An 8-bit mono song at 8000 Hz: one byte per frame.
  OE::Str Song(const std::string& name, double seconds) {
    WaveSpec w;
    w.bits = 8;
    return Name(dir.Write(name, Wave(w, TonePcm(8000, 8, 1, std::llround(seconds * 8000), 300))));
  }
  void TearDown() override { OE::MusicManager::del(); }
};

OE::Int SlotId(const OE::MusicManager& m, int slot) { return m.songIds[slot]; }

}  // namespace

TEST_F(MusicPlayers, PlaylistsPickAnotherSongEachTime) {
  Playlist two, three, other;
  two += OE::Str(u"Music/a.ogg");
  two += OE::Str(u"music\\A.OGG");  // the same song
  two += OE::Str(u"Music/b.ogg");
  ASSERT_EQ(two.songs.count, 2);
  other += OE::Str(u"MUSIC/B.ogg");
  EXPECT_EQ(other.songs[0], two.songs[1]);  // one song list for every playlist

  OE::Int last = two.next();
  for (int i = 0; i < 20; ++i) {
    const OE::Int id = two.next();
    EXPECT_NE(id, last) << i;
    last = id;
  }
  three += OE::Str(u"x.ogg");
  three += OE::Str(u"y.ogg");
  three += OE::Str(u"z.ogg");
  int seen[3] = {};
  last = three.next();
  for (int i = 0; i < 60; ++i) {
    const OE::Int id = three.next();
    EXPECT_NE(id, last);
    last = id;
    ++seen[three.current];
  }
  for (int n : seen) EXPECT_GT(n, 0);

  EXPECT_EQ(three.next(1), three.songs[1]);
  EXPECT_EQ(three.current, 1);
  EXPECT_EQ(three.next(3), -1);
  Playlist empty;
  EXPECT_EQ(empty.next(), -1);
  Playlist one;
  one += OE::Str(u"solo.ogg");
  EXPECT_EQ(one.next(), one.songs[0]);
  EXPECT_EQ(one.next(), one.songs[0]);
}

TEST_F(MusicPlayers, DefaultsAndGroups) {
  Engine engine;
  EXPECT_EQ(Music.fadeInTime, 0.5f);
  EXPECT_EQ(Music.fadeOutTime, 3.0f);
  EXPECT_EQ(Music.resumeThreshold, 10.0f);
  EXPECT_EQ(SlotId(Music, 0), -1);
  EXPECT_EQ(SlotId(Music, 1), -1);
  Playlist p;
  p += Song("amb.wav", 5);
  Ambient.play(&p);
  Music.play(&p);
  ASSERT_TRUE(Ambient.sounds[1].playing());
  EXPECT_EQ(Ambient.sounds[1].channel->group, OE::SOUND_GROUP_AMBIENT);
  EXPECT_EQ(Music.sounds[1].channel->group, OE::SOUND_GROUP_MUSIC);
  EXPECT_EQ(Music.sounds[1].channel->fadeState, OE::SOUND_FADE_IN);
  // The same playlist again with no song changes nothing.
  OE::SoundChannel* c = Music.sounds[1].channel;
  Music.play(&p);
  EXPECT_EQ(Music.sounds[1].channel, c);
  EXPECT_EQ(SlotId(Music, 0), -1);
}

// A song left off with 12 s remaining resumes where it stopped; left with 8 s it restarts.
TEST_F(MusicPlayers, ResumeThreshold) {
  Engine engine;
  Playlist pa, pb;
  pa += Song("a.wav", 20);
  pb += Song("b.wav", 20);
  const OE::Int a = pa.songs[0], b = pb.songs[0];
  Music.play(&pa);
  engine.RunSeconds(8);  // 151 ticks
  const OE::Int left_at = OE::Int(engine.rendered);
  ASSERT_EQ(Music.sounds[1].rawPosition(), left_at);
  Music.play(&pb);  // a fades out in slot 0
  EXPECT_EQ(SlotId(Music, 0), a);
  EXPECT_EQ(SlotId(Music, 1), b);
  EXPECT_EQ(OE::SongList[a].resume, left_at);
  engine.RunSeconds(3.2);
  EXPECT_FALSE(Music.sounds[0].playing());
  EXPECT_TRUE(Music.sounds[1].playing());

  Music.play(&pa);
  EXPECT_EQ(SlotId(Music, 1), a);
  EXPECT_EQ(Music.sounds[1].rawPosition(), left_at);  // 12 s remain: resumed
  const long long resumed = engine.rendered;
  engine.RunSeconds(4);
  const OE::Int left_again = left_at + OE::Int(engine.rendered - resumed);
  EXPECT_EQ(Music.sounds[1].rawPosition(), left_again);
  Music.play(&pb);
  EXPECT_EQ(OE::SongList[a].resume, left_again);
  EXPECT_LT(20.0 - left_again / 8000.0, 8.1);  // about 8 s remain
  engine.RunSeconds(3.2);
  Music.play(&pa);
  EXPECT_EQ(Music.sounds[1].rawPosition(), 0);  // restarted
  EXPECT_TRUE(Music.sounds[1].playing());
}

// Going back to the song that is still fading out fades it in again where it is.
TEST_F(MusicPlayers, SwitchingBackToTheFadingSong) {
  Engine engine;
  Playlist pa, pb;
  pa += Song("a.wav", 20);
  pb += Song("b.wav", 20);
  Music.play(&pa);
  engine.RunSeconds(1);
  Music.play(&pb);
  OE::SoundChannel* fading = Music.sounds[0].channel;
  EXPECT_EQ(fading->fadeState, OE::SOUND_FADE_OUT);
  engine.RunSeconds(0.5);
  const float factor = fading->fadeFactor;
  EXPECT_LT(factor, 1.0f);
  Music.play(&pa);
  EXPECT_EQ(Music.sounds[1].channel, fading);
  EXPECT_EQ(SlotId(Music, 1), pa.songs[0]);
  EXPECT_EQ(fading->fadeState, OE::SOUND_FADE_IN);
  EXPECT_EQ(fading->fadeFactor, factor);
  EXPECT_EQ(Music.sounds[1].rawPosition(), OE::Int(engine.rendered));  // not restarted
  EXPECT_EQ(Music.sounds[0].channel->fadeState, OE::SOUND_FADE_OUT);
  engine.RunSeconds(1);
  EXPECT_EQ(fading->fadeFactor, 1.0f);
}

// Two 3 s songs with a fade-out time of 1 s: each next song starts when the current one has
// 1 s left, and they alternate.
TEST_F(MusicPlayers, NextSongBeforeTheEndAlternates) {
  Engine engine;
  Music.fadeOutTime = 1;
  Playlist p;
  p += Song("c.wav", 3);
  p += Song("d.wav", 3);
  Music.play(&p, 0);
  EXPECT_EQ(SlotId(Music, 1), p.songs[0]);
  engine.Run(37);  // 1.961 s
  EXPECT_EQ(SlotId(Music, 1), p.songs[0]);
  engine.Run(1);  // 2.014 s: 0.986 s left
  EXPECT_EQ(SlotId(Music, 1), p.songs[1]);
  EXPECT_EQ(SlotId(Music, 0), p.songs[0]);
  EXPECT_EQ(Music.sounds[0].channel->fadeState, OE::SOUND_FADE_OUT);
  OE::Int last = SlotId(Music, 1);
  int changes = 0;
  for (int tick = 0; tick < 160; ++tick) {
    engine.Run(1);
    if (SlotId(Music, 1) != last) {
      EXPECT_EQ(SlotId(Music, 0), last);
      last = SlotId(Music, 1);
      ++changes;
    }
  }
  EXPECT_EQ(changes, 4);  // one per 38 ticks
}

// Deleting the playlist in use: the current song fades out over its last 3 s, nothing follows.
TEST_F(MusicPlayers, DeletedPlaylistLetsTheSongEnd) {
  Engine engine;
  auto* p = new Playlist;
  *p += Song("c.wav", 4);
  *p += Song("d.wav", 4);
  Music.play(p, 0);
  const OE::Int first = SlotId(Music, 1);
  delete p;
  EXPECT_EQ(Music.playlist, nullptr);
  engine.Run(19);
  EXPECT_EQ(SlotId(Music, 1), first);
  EXPECT_EQ(Music.sounds[1].channel->fadeState, OE::SOUND_FADE_OUT);
  engine.RunSeconds(3.5);
  EXPECT_FALSE(Music.sounds[0].playing());
  EXPECT_FALSE(Music.sounds[1].playing());
  EXPECT_EQ(OE::SoundPlayingList.count, 0);
  // A null playlist fades everything out too.
  Playlist q;
  q += Song("c.wav", 4);
  Music.play(&q);
  ASSERT_TRUE(Music.sounds[1].playing());
  Music.play(nullptr);
  EXPECT_EQ(Music.sounds[1].channel->fadeState, OE::SOUND_FADE_OUT);
}
