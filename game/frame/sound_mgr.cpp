/*
 * Fills the sound, ambient and music lists from text files, then steps an ambient timer and a
 * music fade once per frame. Both loaders set the volume groups from Settings as their last step,
 * so a load that fails leaves the groups untouched. After that, update() moves only the music
 * group, and only while a fade flag is set.
 */
#include "game/frame/sound_mgr.h"

#include "engine/core/text_file.h"
#include "engine/math/random.h"
#include "game/frame/frame_time.h"
#include "game/frame/messages.h"
#include "game/frame/settings.h"

namespace SVGame {

using namespace OE;

namespace {

void SetVolumeGroups() {
  SoundVolume::music(Settings.musicVolume);
  SoundVolume::fx(Settings.soundVolume);
}

// Every line of the open file into the playlist.
void AddSongs(TextFile& f, Playlist& list) {
  while (!f.atEnd()) list += f.getLine();
}

}  // namespace

SoundMgr::SoundMgr() = default;
SoundMgr::~SoundMgr() = default;

Bool SoundMgr::load(const Str& soundsFile, const Str& musicFile) {
  SoundMgr& g = Sounds;
  TextFile f;
  if (!f.openRead(soundsFile)) {
    DropMessage(Str("<SoundMgr: load()> Can't open ") + "Desc/Sounds.dat");
    return false;
  }
  // Line i gives both name i and channel i. A shorter file leaves the remaining slots as they
  // were.
  for (Int i = 0; i < SOUNDS && !f.atEnd(); i++) {
    g.names[i] = f.getLine();
    g.sounds[i].create(g.names[i], false, 1.0f, SOUND_GROUP_FX);
  }
  f.close();

  if (!f.openRead(u"Desc/EnvSounds.dat")) return false;
  for (Int i = 0; i < AMBIENT_SOUNDS && !f.atEnd(); i++) g.ambientNames[i] = f.getLine();
  f.close();

  if (!f.openRead(musicFile)) {
    DropMessage(Str("<SoundMgr: load()> Can't open ") + "Desc/Music.dat");
    return false;
  }
  AddSongs(f, g.playlist);
  SetVolumeGroups();
  return true;
}

Bool SoundMgr::loadMusic(const Str& musicFile) {
  TextFile f;
  if (!f.openRead(musicFile)) {
    DropMessage(Str("<SoundMgr: load()> Can't open ") + "Desc/Music.dat");
    return false;
  }
  AddSongs(f, playlist);
  SetVolumeGroups();
  return true;
}

void SoundMgr::update() {
  ambientTimer += FrameMs;
  if (ambientTimer >= AMBIENT_PERIOD_MS) {
    SoundPlay(ambientNames[SharedRandom(0, AMBIENT_SOUNDS - 1)], 1.0f, SOUND_GROUP_FX);
    // Restarting at zero drops the excess: 3990 + 16 = 4006 ms plays a sound and loses 6 ms.
    ambientTimer = 0;
  }
  if (fadingIn) {
    musicVolume += fadeSpeed * FrameDelta;
    // The setting is read anew each frame, so lowering it during a fade in ends the fade there.
    if (musicVolume >= Settings.musicVolume) {
      musicVolume = Settings.musicVolume;
      fadingIn = false;
    }
    SoundVolume::music(musicVolume);
  } else if (fadingOut) {
    musicVolume -= fadeSpeed * FrameDelta;
    if (musicVolume <= 0) {
      musicVolume = 0;
      fadingOut = false;
    }
    SoundVolume::music(musicVolume);
  }
}

}  // namespace SVGame
