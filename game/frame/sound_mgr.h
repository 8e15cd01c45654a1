#pragma once

// The game's sound effects, the savanna's ambient sounds and the music playlist; the ambient
// timer and the music volume fades, stepped once per frame.

#include "engine/app/music.h"
#include "engine/app/sound.h"
#include "engine/core/str.h"
#include "engine/core/types.h"

namespace SVGame {

class SoundMgr {
 public:
  static constexpr OE::Int SOUNDS = 33;
  static constexpr OE::Int AMBIENT_SOUNDS = 4;
  static constexpr OE::UInt AMBIENT_PERIOD_MS = 4000;

  OE::Str names[SOUNDS];                 // "Desc/Sounds.dat"
  OE::Str ambientNames[AMBIENT_SOUNDS];  // "Desc/EnvSounds.dat"
  OE::Sound sounds[SOUNDS];              // channel i plays names[i]
  OE::Playlist playlist;
  OE::UInt ambientTimer = 0;  // ms
  OE::Bool fadingIn = false, fadingOut = false;
  float musicVolume = 0;  // what the fades move
  float fadeSpeed = 1;    // volume units per second

  SoundMgr();
  virtual ~SoundMgr();

  // Fills the global manager (whichever manager it is called on): the sounds, the ambient
  // names of "Desc/EnvSounds.dat" and the music playlist; sets the two volume groups from the
  // settings. False when one of the three lists does not open.
  OE::Bool load(const OE::Str& soundsFile, const OE::Str& musicFile);
  // Adds the list's songs to this manager's playlist and sets the volume groups.
  OE::Bool loadMusic(const OE::Str& musicFile);
  // Once per frame (FrameMs, FrameDelta): an ambient sound every 4000 ms and the music fade.
  void update();
};

// The game's sound manager (loading stage 2); the cut-scene screen has one of its own.
extern SoundMgr Sounds;

}  // namespace SVGame
