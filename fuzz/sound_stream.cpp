// WAVE, SFX and Ogg Vorbis sound files (the first byte picks the extension), opened by name
// and read to the end, with seeks.
#include "engine/app/sound_stream.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  if (!size) return;
  static bool callbacks = (OE::SoundFileCallbacks(), true);
  (void)callbacks;
  static const char* kExt[] = {"wav", "sfx", "ogg", "wav"};
  OE::Str name = OEFuzz::TempFile(data + 1, size - 1, kExt[data[0] & 3]);
  OE::SoundStream s;
  if (!s.open(name.data)) return;
  static OE::Byte buffer[1 << 16];
  OE::Int pos = 0;
  for (int i = 0; i < 256; i++) {
    OE::Int got = s.read(buffer, pos, sizeof(buffer));
    if (got <= 0) break;
    pos += got;
  }
  s.seek(0);
  s.read(buffer, pos / 2, 4096);
}
