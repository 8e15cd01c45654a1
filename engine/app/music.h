#pragma once

// The music and ambient players: endless background tracks from playlists, one song at a time,
// the next chosen at random (never the one that just played when there is a choice),
// cross-faded through two sound slots and resumed where each song was left off. Songs are shared
// between playlists through one song list. The players run in the sound thread under the sound
// lock; the game's calls take the same lock.

#include "engine/app/sound.h"
#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/math/random.h"

namespace OE {

// One song of the song list; its id is its index. Ids stay while sound exists.
struct Song {
  Str name;
  Int resume = 0;  // byte position to resume from
};
extern Memb<Song> SongList;

// The id of a file name in the song list (compared as paths, any case), added when new.
Int SongId(const Str& name);

// The playlists' own generator, drawn only under the sound lock; seeded from the shared one
// when the players are set up (MusicManager::defaults).
extern constinit Random PlaylistRandom;

struct Playlist {
  Int current = -1;   // index into songs, -1 none
  _Memc<Int> songs;   // song ids, no duplicates

  Playlist() = default;
  Playlist(const Playlist&) = delete;
  Playlist& operator=(const Playlist&) = delete;
  // A player that plays this playlist is left with none.
  ~Playlist();

  // Adds the song of a file name unless the playlist has it.
  Playlist& operator+=(Str name);
  // The song id at index song, or for -1 a random one other than the current (with a choice);
  // the index becomes the current one. -1 when there is no such song.
  Int next(Int song = -1);
};

struct MusicManager {
  float fadeInTime = 0.5f;        // seconds, of a starting or resumed song
  float fadeOutTime = 3.0f;       // seconds, of a replaced song; also the lead of the next song
  float resumeThreshold = 10.0f;  // seconds that must remain after a resume position
  Int songIds[2] = {-1, -1};      // of the two slots
  Sound sounds[2];                // slot 1 the current song, slot 0 the one fading out
  Byte group = SOUND_GROUP_MUSIC;
  Playlist* playlist = nullptr;

  constexpr MusicManager() = default;
  MusicManager(const MusicManager&) = delete;
  MusicManager& operator=(const MusicManager&) = delete;

  // Both players: times 0.5, 3 and 10 s, no songs, groups music and ambient.
  static void defaults();
  // Deletes both players' sounds and the song list.
  static void del();
  // Both players, once per sound-thread tick: the next song when the current one is in its
  // last fade-out time (or has ended).
  static void update();

  // Plays a playlist from a song index (-1: a random one); the same playlist with -1 again
  // changes nothing; null fades everything out.
  void play(Playlist* list, Int song = -1);

 private:
  void playSong(Int id);
  void step();
  void remember(Int slot);
  void fadeOutSlot(Int slot);
  void stopSlot(Int slot);
  void fadeInSlot(Int slot);
  void startSlot(Int slot, Int id);
  void swapSlots();
};

extern constinit MusicManager Music;    // volume group music
extern constinit MusicManager Ambient;  // volume group ambient

}  // namespace OE
