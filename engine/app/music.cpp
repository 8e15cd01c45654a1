/*
 * Moves songs through each player's two slots. play() and the sound thread's step() both ask the
 * playlist for a song id and hand it to playSong(), which shifts sounds between the slots and
 * saves positions in SongList, shared by both players. The private helpers take no SoundHold and
 * rely on the caller's; holds nest, as where += calls SongId().
 */
#include "engine/app/music.h"

#include "engine/core/chars.h"
#include "engine/math/random.h"

namespace OE {

Memb<Song> SongList(16);
constinit MusicManager Music;
constinit MusicManager Ambient;
constinit Random PlaylistRandom;

namespace {

Bool ValidSong(Int id) { return id >= 0 && id < SongList.count; }

}  // namespace

Int SongId(const Str& name) {
  SoundHold hold;
  const Char* n = name.data ? name.data : u"";
  for (Int i = 0; i < SongList.count; i++) {
    const Str& s = SongList[i].name;
    if (ComparePath(s.data ? s.data : u"", n) == 0) return i;
  }
  Song* s = SongList.addNew();
  s->name = name;
  s->resume = 0;
  return SongList.count - 1;
}

// ---- Playlist ----

Playlist::~Playlist() {
  // The song goes on playing; with no playlist left, step() fades it out near its end.
  SoundHold hold;
  if (Music.playlist == this) Music.playlist = nullptr;
  if (Ambient.playlist == this) Ambient.playlist = nullptr;
}

Playlist& Playlist::operator+=(Str name) {
  SoundHold hold;
  songs.include(SongId(name));
  return *this;
}

Int Playlist::next(Int song) {
  SoundHold hold;
  Int index;
  if (song >= 0) {
    index = song;
  } else if (songs.count == 0) {
    index = -1;
  } else if (songs.count == 1) {
    index = 0;
  } else if (current >= 0) {
    // Drawn from one fewer and moved past the current index, so the others are equally likely:
    // with four songs and current 1, draws 0, 1, 2 give 0, 2, 3.
    index = Int(PlaylistRandom(UInt(songs.count - 1)));
    if (index >= current) index++;
  } else {
    index = Int(PlaylistRandom(UInt(songs.count)));
  }
  current = index;
  return index >= 0 && index < songs.count ? songs[index] : -1;
}

// ---- MusicManager ----

void MusicManager::defaults() {
  SoundHold hold;
  PlaylistRandom.s0 = SharedRandom.next();
  PlaylistRandom.s1 = SharedRandom.next();
  PlaylistRandom.s2 = SharedRandom.next();
  MusicManager* players[2] = {&Music, &Ambient};
  for (Int i = 0; i < 2; i++) {
    MusicManager& m = *players[i];
    m.fadeInTime = 0.5f;
    m.fadeOutTime = 3.0f;
    m.resumeThreshold = 10.0f;
    m.songIds[0] = m.songIds[1] = -1;
    m.group = i == 0 ? SOUND_GROUP_MUSIC : SOUND_GROUP_AMBIENT;
  }
}

void MusicManager::del() {
  SoundHold hold;
  for (MusicManager* m : {&Music, &Ambient}) {
    m->sounds[0].del();
    m->sounds[1].del();
  }
  SongList.del();
}

void MusicManager::update() {
  SoundHold hold;
  Music.step();
  Ambient.step();
}

void MusicManager::play(Playlist* list, Int song) {
  SoundHold hold;
  if (list == playlist && song == -1) return;
  playlist = list;
  playSong(list ? list->next(song) : -1);
}

void MusicManager::step() {
  if (songIds[1] == -1) return;
  if (sounds[1].length() - sounds[1].time() <= fadeOutTime)
    playSong(playlist ? playlist->next(-1) : -1);
}

void MusicManager::playSong(Int s) {
  if (!ValidSong(s)) {
    // The ids stay, so asking for the same song during the fade brings it back up.
    fadeOutSlot(0);
    fadeOutSlot(1);
    return;
  }
  if (s == songIds[1] && sounds[1].playing()) {
    if (sounds[1].length() - sounds[1].time() > resumeThreshold) {
      fadeInSlot(1);
      return;
    }
    // Too near its end to carry on: the song cross-fades with a second copy of itself, which gets
    // no resume position.
    stopSlot(0);
    swapSlots();
    fadeOutSlot(0);
    startSlot(1, s);
    sounds[1].play();
    return;
  }
  if (s == songIds[0] && sounds[0].playing()) {
    // Swapping turns the running cross-fade round without loading anything.
    swapSlots();
    fadeOutSlot(0);
    fadeInSlot(1);
    return;
  }
  stopSlot(0);
  swapSlots();
  fadeOutSlot(0);
  startSlot(1, s);
  sounds[1].setRawPosition(SongList[s].resume);
  // With a threshold of 10, a 200-second song saved at 195 starts over, and one saved at 100 goes
  // on from there.
  if (resumeThreshold >= sounds[1].length() - sounds[1].time()) sounds[1].setRawPosition(0);
  sounds[1].play();
}

void MusicManager::remember(Int slot) {
  if (ValidSong(songIds[slot])) SongList[songIds[slot]].resume = sounds[slot].rawPosition();
}

void MusicManager::fadeOutSlot(Int slot) {
  if (!sounds[slot].playing()) return;
  // Saved as the fade starts; stopSlot() replaces it with a later position if it cuts the fade
  // short.
  remember(slot);
  sounds[slot].fadeOut(fadeOutTime);
}

void MusicManager::stopSlot(Int slot) {
  if (!sounds[slot].playing()) return;
  remember(slot);
  sounds[slot].del();
}

void MusicManager::fadeInSlot(Int slot) {
  if (sounds[slot].playing()) sounds[slot].fadeInFromCurrent(fadeInTime);
}

// The id must be valid. Playback is not started, so that the caller can set the position first.
void MusicManager::startSlot(Int slot, Int id) {
  sounds[slot].load(SongList[id].name, false, group);
  sounds[slot].fadeIn(fadeInTime);
  songIds[slot] = id;
}

void MusicManager::swapSlots() {
  // Ids move with their sounds, or remember() would save a position under the wrong song.
  sounds[0].swap(sounds[1]);
  const Int id = songIds[0];
  songIds[0] = songIds[1];
  songIds[1] = id;
}

}  // namespace OE
