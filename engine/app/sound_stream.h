#pragma once

// Sound files decoded into PCM bytes on demand: the engine's "SFX" files and RIFF WAVE files
// (raw PCM read straight from the file) and Ogg Vorbis files (decoded to 16-bit samples).
// Files open by name through the engine's file layer, so a file in a mounted pak comes first.
// PCM is little-endian with interleaved channels; 8-bit samples are unsigned (silence 128).

#include "engine/core/file.h"
#include "engine/core/str.h"
#include "engine/core/types.h"

struct OggVorbis_File;

namespace OE {

enum : Int {
  SOUND_STREAM_NONE = 0,
  SOUND_STREAM_RAW = 1,  // SFX or WAVE
  SOUND_STREAM_OGG = 2,
};

struct SoundFormat {
  Byte bits = 0;        // per sample
  Byte channels = 0;
  Byte blockAlign = 0;  // channels x bits / 8
  UInt frequency = 0;   // samples per second
  UInt size = 0;        // PCM bytes
};

// One open sound file. It must not move while open (the decoder points at its file).
struct SoundStream {
  Int kind = SOUND_STREAM_NONE;
  Int position = 0;          // PCM byte position the next read continues from
  Int dataOffset = 0;        // raw PCM: file offset of the first data byte
  OggVorbis_File* decoder = nullptr;
  Str name;
  File file;
  SoundFormat format;

  SoundStream() = default;
  SoundStream(const SoundStream&) = delete;
  SoundStream& operator=(const SoundStream&) = delete;
  ~SoundStream() { del(); }

  void del();
  // Opens by extension ("sfx", "wav", "ogg", "ogm", "ogv", any case). False leaves it closed.
  Bool open(const Char* name);
  // Moves to a PCM byte position; true at once when already there.
  Bool seek(Int pos);
  // Up to size bytes from pos: the byte count, 0 at the end, below 0 on failure (-1 when the
  // seek fails).
  Int read(void* dest, Int pos, Int size);
};

// Installs the Ogg decoder's file callbacks (during sound creation); Ogg files do not open
// before.
void SoundFileCallbacks();

}  // namespace OE
