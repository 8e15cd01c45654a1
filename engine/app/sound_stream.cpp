/*
 * Delivers SFX, WAVE and Ogg Vorbis files as PCM bytes addressed by byte position.
 * SoundStream::open picks a parser by file extension; the raw parsers fill the format and stop at
 * the first data byte, while an Ogg file gets a decoder that reads through callbacks on the
 * stream's own File. read goes through seek, which does nothing when reads follow one another, and
 * advances position by what was delivered. SoundFileCallbacks must run before an Ogg file is
 * opened.
 */
#include "engine/app/sound_stream.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <climits>
#include <cstring>

#include "engine/core/chars.h"
#include "engine/core/memory.h"
#include "engine/core/path_part.h"

namespace OE {

namespace {

// The decoder's data source is the stream's File.
size_t OggRead(void* ptr, size_t size, size_t count, void* source) {
  // The product is checked by dividing it back, since it can wrap, and is capped at INT_MAX
  // because getUpTo takes an Int. The result is a byte count, which equals fread's item count for
  // the item size of 1 that vorbisfile passes.
  ULong want = ULong(size) * ULong(count);
  if (size && want / size != count) want = INT_MAX;
  if (want > ULong(INT_MAX)) want = INT_MAX;
  return size_t(static_cast<File*>(source)->getUpTo(ptr, Int(want)));
}

int OggSeek(void* source, ogg_int64_t offset, int whence) {
  File& f = *static_cast<File*>(source);
  // whence follows fseek: 0 counts from the start, 1 from the current position, 2 from the end. In
  // a 1000-byte file, offset -100 with whence 2 seeks to 900.
  if (whence == 1)
    offset += ogg_int64_t(f.pos);
  else if (whence == 2)
    offset += ogg_int64_t(f.size);
  return f.seek(Long(offset)) ? 0 : -1;
}

int OggClose(void* source) {
  static_cast<File*>(source)->close();
  return 0;
}

long OggTell(void* source) { return long(static_cast<File*>(source)->pos & 0xFFFFFFFFu); }

constinit ov_callbacks Callbacks = {nullptr, nullptr, nullptr, nullptr};

Bool Is(const Byte* id, const char* tag) { return std::memcmp(id, tag, 4) == 0; }

// "SFX", 0; u32 frequency; u8 bits; u8 channels; u32 data size; the data.
Bool ReadSfx(File& f, SoundFormat& format) {
  Byte sig[4];
  // Comparing 4 bytes takes in the string's terminating zero, so the fourth byte must be 0.
  if (!f.get(sig, 4) || std::memcmp(sig, "SFX", 4) != 0) return false;
  UInt frequency = 0, size = 0;
  Byte bits = 0, channels = 0;
  if (!f.get(&frequency, 4) || !f.get(&bits, 1) || !f.get(&channels, 1) || !f.get(&size, 4))
    return false;
  if (ULong(size) > f.left() || size > UInt(INT_MAX)) return false;
  format.frequency = frequency;
  format.bits = bits;
  format.channels = channels;
  format.blockAlign = Byte(UInt(channels) * bits / 8);
  format.size = size;
  return true;
}

// "RIFF", size, "WAVE", then chunks (id, u32 size, body, a pad byte after an odd size) up to
// "data"; "fmt " must come before it.
Bool ReadWave(File& f, SoundFormat& format) {
  Byte id[4];
  if (!f.get(id, 4) || !Is(id, "RIFF") || !f.skip(4) || !f.get(id, 4) || !Is(id, "WAVE"))
    return false;
  Bool haveFormat = false;
  while (!f.atEnd()) {
    UInt size = 0;
    if (!f.get(id, 4) || !f.get(&size, 4)) return false;
    if (ULong(size) > f.left()) return false;
    if (Is(id, "fmt ")) {
      UShort tag = 0, channels = 0, bits = 0;
      UInt frequency = 0;
      if (size < 16 || !f.get(&tag, 2) || tag != 1) return false;
      if (!f.get(&channels, 2) || (channels != 1 && channels != 2)) return false;
      if (!f.get(&frequency, 4) || !f.skip(6) || !f.get(&bits, 2)) return false;
      if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
      // The fields read so far take 2 + 2 + 4 + 6 + 2 = 16 bytes. The rest of the chunk and its
      // pad byte are passed over: a size of 17 skips 1 + 1 = 2.
      if (!f.skip(Long(size - 16) + (size & 1))) return false;
      format.channels = Byte(channels);
      format.frequency = frequency;
      format.bits = Byte(bits);
      haveFormat = true;
    } else if (Is(id, "data")) {
      if (!haveFormat || size > UInt(INT_MAX)) return false;
      format.blockAlign = Byte(UInt(format.channels) * format.bits / 8);
      format.size = size;
      return true;
    } else if (!f.skip(Long(size) + (size & 1))) {
      return false;
    }
  }
  return false;
}

// The decoder over the open file, or null (the file is then closed).
OggVorbis_File* OpenOgg(File& f, SoundFormat& format) {
  if (!Callbacks.read_func) {
    f.close();
    return nullptr;
  }
  OggVorbis_File* vf = static_cast<OggVorbis_File*>(Alloc(UInt(sizeof(OggVorbis_File))));
  // When opening fails, vorbisfile leaves the source open, so the file is closed here directly.
  if (ov_open_callbacks(&f, vf, nullptr, 0, Callbacks) != 0) {
    Free(vf);
    f.close();
    return nullptr;
  }
  const vorbis_info* info = ov_info(vf, -1);
  const ogg_int64_t samples = info ? ov_pcm_total(vf, -1) : -1;
  // These limits keep the casts below exact: a frame of 16-bit samples must fit the Byte
  // blockAlign, so 127 channels at most, and the PCM size must fit an Int. 44100 stereo samples
  // give blockAlign 4 and size 176400.
  if (!info || info->rate <= 0 || info->channels < 1 || info->channels * 2 > 255 || samples < 0 ||
      samples * info->channels * 2 > INT_MAX) {
    ov_clear(vf);  // closes the file through the callback
    Free(vf);
    f.close();
    return nullptr;
  }
  format.frequency = UInt(info->rate);
  format.channels = Byte(info->channels);
  format.bits = 16;
  format.blockAlign = Byte(info->channels * 2);
  format.size = UInt(samples * format.blockAlign);
  return vf;
}

}  // namespace

void SoundFileCallbacks() { Callbacks = {OggRead, OggSeek, OggClose, OggTell}; }

void SoundStream::del() {
  if (decoder) {
    ov_clear(decoder);
    Free(decoder);
  }
  kind = SOUND_STREAM_NONE;
  position = 0;
  dataOffset = 0;
  name.del();
  file.close();
  format = SoundFormat();
}

Bool SoundStream::open(const Char* fileName) {
  del();
  if (!fileName || !fileName[0]) return false;
  name = fileName;
  const Char* ext = ExtensionPart(fileName);
  if (ext) {
    if (Equal(ext, u"sfx") || Equal(ext, u"wav")) {
      const Bool sfx = Equal(ext, u"sfx");
      // dataOffset is an Int, so a data start beyond INT_MAX counts as a failure and falls through
      // to the del below.
      if (file.openRead(name) && (sfx ? ReadSfx(file, format) : ReadWave(file, format)) &&
          file.pos <= ULong(INT_MAX)) {
        kind = SOUND_STREAM_RAW;
        dataOffset = Int(file.pos);
        return true;
      }
    } else if (Equal(ext, u"ogg") || Equal(ext, u"ogm") || Equal(ext, u"ogv")) {
      if (file.openRead(name) && (decoder = OpenOgg(file, format)) != nullptr) {
        kind = SOUND_STREAM_OGG;
        return true;
      }
    }
  }
  del();
  return false;
}

Bool SoundStream::seek(Int pos) {
  if (pos == position) return true;
  position = pos;
  if (kind == SOUND_STREAM_RAW) return file.seek(Long(dataOffset) + pos);
  // ov_pcm_seek counts whole sample frames, so the byte position is rounded down: with blockAlign
  // 4, 1002 becomes frame 250, which starts at byte 1000.
  if (kind == SOUND_STREAM_OGG && format.blockAlign)
    return ov_pcm_seek(decoder, ogg_int64_t(pos / format.blockAlign)) == 0;
  return false;
}

Int SoundStream::read(void* dest, Int pos, Int size) {
  if (kind == SOUND_STREAM_NONE || !seek(pos)) return -1;
  if (size < 1) return 0;
  Int got;
  if (kind == SOUND_STREAM_RAW) {
    got = file.getUpTo(dest, size);
  } else {
    int section = 0;
    // The arguments ask for little-endian, 2-byte, signed samples. ov_read may deliver less than
    // size before the end, so a caller continues from pos plus the returned count.
    got = Int(ov_read(decoder, static_cast<char*>(dest), size, 0, 2, 1, &section));
  }
  if (got < 1) return got;
  position += got;
  return got;
}

}  // namespace OE
