// Sound files: SFX, WAVE and Ogg Vorbis streams decoded to known sample counts, random access,
// and damaged files that fail cleanly.

#include "engine/core/pak.h"
#include "sound_fixtures.h"

using namespace soundfx;
using OE::SoundStream;

namespace {

class SoundStreams : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { OE::SoundFileCallbacks(); }
  Folder dir;

  // Opens a file written from data; the stream stays open for the test.
  bool Open(SoundStream& s, const std::string& name, const Bytes& data) {
    return s.open(Name(dir.Write(name, data)).data);
  }

  // Reads the whole stream from 0 in pieces of step bytes.
  static Bytes ReadAll(SoundStream& s, OE::Int step) {
    Bytes all(s.format.size);
    OE::Int pos = 0;
    while (pos < OE::Int(all.size())) {
      const OE::Int n = std::min<OE::Int>(step, OE::Int(all.size()) - pos);
      const OE::Int got = s.read(all.data() + pos, pos, n);
      if (got < 1) break;
      pos += got;
    }
    all.resize(size_t(pos));
    return all;
  }
};

}  // namespace

TEST_F(SoundStreams, RawFilesDecodeToTheirSamples) {
  const Bytes pcm16 = TonePcm(22050, 16, 2, 1000, 440);
  const Bytes pcm8 = TonePcm(11025, 8, 1, 777, 300);
  Bytes odd_chunk = Chunk("LIST", Bytes(5, 'x'));  // odd size: a pad byte follows
  WaveSpec extra;
  extra.rate = 22050;
  extra.channels = 2;
  extra.before_fmt = Chunk("JUNK", Bytes(3, 0));
  extra.between = odd_chunk;
  extra.fmt_size = 18;
  WaveSpec mono8;
  mono8.rate = 11025;
  mono8.bits = 8;
  struct Case {
    const char* name;
    Bytes file;
    const Bytes& pcm;
    OE::UInt rate;
    OE::Byte bits, channels;
  } cases[] = {
      {"plain.wav", Wave(extra, pcm16), pcm16, 22050, 16, 2},
      {"UPPER.WAV", Wave(mono8, pcm8), pcm8, 11025, 8, 1},
      {"effect.sfx", Sfx(22050, 16, 2, pcm16), pcm16, 22050, 16, 2},
      {"effect8.SFX", Sfx(11025, 8, 1, pcm8), pcm8, 11025, 8, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundStream s;
    ASSERT_TRUE(Open(s, c.name, c.file));
    EXPECT_EQ(s.kind, OE::SOUND_STREAM_RAW);
    EXPECT_EQ(s.format.frequency, c.rate);
    EXPECT_EQ(s.format.bits, c.bits);
    EXPECT_EQ(s.format.channels, c.channels);
    EXPECT_EQ(s.format.blockAlign, c.channels * c.bits / 8);
    EXPECT_EQ(s.format.size, c.pcm.size());
    EXPECT_EQ(ReadAll(s, 301), c.pcm);
    // At the end of the data a raw file may hold more chunks; the channel never reads there.
    s.del();
    EXPECT_EQ(s.kind, OE::SOUND_STREAM_NONE);
    EXPECT_EQ(s.format.size, 0u);
  }
}

TEST_F(SoundStreams, WaveOf24And32Bits) {
  for (OE::UShort bits : {24, 32}) {
    WaveSpec w;
    w.bits = bits;
    const Bytes pcm = TonePcm(8000, bits, 1, 100, 500);
    SoundStream s;
    ASSERT_TRUE(Open(s, "deep.wav", Wave(w, pcm))) << bits;
    EXPECT_EQ(s.format.blockAlign, bits / 8);
    EXPECT_EQ(ReadAll(s, 64), pcm);
  }
}

TEST_F(SoundStreams, OggDecodesToItsSampleCount) {
  const long long frames = 44100 / 2 + 123;
  SoundStream s;
  ASSERT_TRUE(Open(s, "song.Ogg", Ogg(44100, 2, frames, 440)));
  EXPECT_EQ(s.kind, OE::SOUND_STREAM_OGG);
  EXPECT_EQ(s.format.frequency, 44100u);
  EXPECT_EQ(s.format.bits, 16);
  EXPECT_EQ(s.format.channels, 2);
  EXPECT_EQ(s.format.blockAlign, 4);
  EXPECT_EQ(s.format.size, OE::UInt(frames * 4));
  const Bytes all = ReadAll(s, 4096);
  ASSERT_EQ(all.size(), size_t(frames * 4));
  // A tone of amplitude 0.5: RMS about 0.354 of full scale on both channels.
  double sum = 0;
  for (size_t i = 0; i + 1 < all.size(); i += 2) {
    const double v = std::int16_t(all[i] | (all[i + 1] << 8)) / 32768.0;
    sum += v * v;
  }
  EXPECT_NEAR(std::sqrt(sum / double(all.size() / 2)), 0.354, 0.02);
  // The end: nothing more.
  OE::Byte more[16];
  EXPECT_EQ(s.read(more, OE::Int(all.size()), 16), 0);
}

// Reads continue from the current position without a seek and seek anywhere else: random
// access gives the bytes of a sequential decode.
TEST_F(SoundStreams, ReadsAtAnyPosition) {
  const Bytes pcm = TonePcm(8000, 16, 1, 4000, 350);
  WaveSpec w;
  struct Case {
    const char* name;
    Bytes file;
  } cases[] = {{"a.wav", Wave(w, pcm)}, {"a.ogg", Ogg(8000, 1, 4000, 350)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundStream seq, rnd;
    ASSERT_TRUE(Open(seq, c.name, c.file));
    ASSERT_TRUE(Open(rnd, c.name, c.file));
    const Bytes all = ReadAll(seq, 1000);
    ASSERT_EQ(all.size(), 8000u);
    for (OE::Int pos : {5000, 1200, 1200 + 400, 7998, 0, 2}) {
      OE::Byte buf[400];
      const OE::Int got = rnd.read(buf, pos, 400);
      ASSERT_GT(got, 0) << pos;
      EXPECT_EQ(rnd.position, pos + got);
      EXPECT_EQ(0, std::memcmp(buf, all.data() + pos, size_t(got))) << pos;
    }
    // The file is not touched for a read at the current position.
    const OE::ULong file_pos = rnd.file.pos;
    EXPECT_TRUE(rnd.seek(rnd.position));
    EXPECT_EQ(rnd.file.pos, file_pos);
  }
}

TEST_F(SoundStreams, DamagedFilesFailCleanly) {
  const Bytes pcm = TonePcm(8000, 16, 1, 200, 440);
  WaveSpec w;
  const Bytes good = Wave(w, pcm);
  auto patched = [](Bytes b, size_t at, std::uint32_t v, int n) {
    std::memcpy(b.data() + at, &v, size_t(n));
    return b;
  };
  WaveSpec float_tag = w;
  float_tag.tag = 3;
  WaveSpec three_channels = w;
  three_channels.channels = 3;
  WaveSpec twelve_bits = w;
  twelve_bits.bits = 12;
  WaveSpec short_fmt = w;
  short_fmt.fmt_size = 14;
  Bytes no_data(good.begin(), good.begin() + 36);
  no_data = patched(no_data, 4, 28, 4);
  Bytes data_first;  // "data" before "fmt "
  PutTag(data_first, "RIFF");
  Put32(data_first, 4 + 8 + std::uint32_t(pcm.size()));
  PutTag(data_first, "WAVE");
  Bytes d = Chunk("data", pcm);
  Put(data_first, d.data(), d.size());
  const Bytes sfx = Sfx(8000, 16, 1, pcm);
  const Bytes ogg = Ogg(8000, 1, 8000, 440);
  Bytes ogg_flipped = ogg;
  for (size_t i = 40; i < 60; ++i) ogg_flipped[i] ^= 0x5A;

  struct Case {
    const char* name;
    Bytes file;
  } cases[] = {
      {"empty.wav", {}},
      {"riff_only.wav", Bytes(good.begin(), good.begin() + 6)},
      {"not_wave.wav", patched(good, 8, 0x45564157u ^ 0x20, 4)},
      {"float.wav", Wave(float_tag, pcm)},
      {"three.wav", Wave(three_channels, pcm)},
      {"twelve.wav", Wave(twelve_bits, pcm)},
      {"short_fmt.wav", Wave(short_fmt, pcm)},
      {"no_data.wav", no_data},
      {"data_first.wav", data_first},
      {"chunk_past_end.wav", patched(good, 16, 0x7FFFFFF0u, 4)},   // "fmt " size
      {"data_past_end.wav", patched(good, 40, 0xFFFFFFF0u, 4)},    // "data" size
      {"cut_data.wav", Bytes(good.begin(), good.end() - 1)},
      {"sig.sfx", patched(sfx, 3, 'Z', 1)},
      {"short.sfx", Bytes(sfx.begin(), sfx.begin() + 10)},
      {"cut.sfx", Bytes(sfx.begin(), sfx.end() - 2)},
      {"huge.sfx", patched(sfx, 10, 0xFFFFFFFFu, 4)},
      {"garbage.ogg", Bytes(500, 0x41)},
      {"headers_cut.ogg", Bytes(ogg.begin(), ogg.begin() + 100)},
      {"flipped.ogg", ogg_flipped},
      {"empty.ogg", {}},
      {"wave_as.sfx", good},
      {"sound.mp3", good},
      {"noextension", good},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundStream s;
    EXPECT_FALSE(Open(s, c.name, c.file));
    EXPECT_EQ(s.kind, OE::SOUND_STREAM_NONE);
    EXPECT_EQ(s.decoder, nullptr);
    EXPECT_EQ(s.file.kind, OE::FILE_NONE);
    OE::Byte buf[8];
    EXPECT_EQ(s.read(buf, 0, 8), -1);
  }
  SoundStream s;
  EXPECT_FALSE(s.open(nullptr));
  EXPECT_FALSE(s.open(u""));
  EXPECT_FALSE(s.open(Name(dir.path + "/missing.wav").data));
}

// Every cut of a WAVE or SFX file short of its whole length fails; the whole file opens.
TEST_F(SoundStreams, EveryTruncationOfARawFileFails) {
  WaveSpec w;
  w.between = Chunk("cue ", Bytes(7, 1));
  const Bytes pcm = TonePcm(8000, 16, 1, 20, 440);
  for (const auto& [ext, file] : {std::pair{".wav", Wave(w, pcm)}, {".sfx", Sfx(8000, 16, 1, pcm)}}) {
    for (size_t n = 0; n <= file.size(); ++n) {
      SoundStream s;
      const bool whole = n == file.size();
      EXPECT_EQ(Open(s, std::string("cut") + ext, Bytes(file.begin(), file.begin() + long(n))), whole)
          << ext << " " << n;
    }
  }
}

// A cut Ogg file either fails or opens with a consistent size, and decodes without harm.
TEST_F(SoundStreams, TruncatedOggNeverMisbehaves) {
  const Bytes ogg = Ogg(8000, 1, 8000, 440);
  for (size_t n = 0; n < ogg.size(); n += 97) {
    SoundStream s;
    if (!Open(s, "cut.ogg", Bytes(ogg.begin(), ogg.begin() + long(n)))) continue;
    EXPECT_LE(s.format.size, 16000u) << n;
    const Bytes all = ReadAll(s, 1000);
    EXPECT_LE(all.size(), size_t(s.format.size)) << n;
  }
}

// Sounds inside a mounted pak are found first and decode from their entry like from a file.
TEST_F(SoundStreams, FilesInAMountedPakComeFirst) {
  const Bytes ogg = Ogg(8000, 1, 4000, 350);
  WaveSpec w;
  const Bytes pcm = TonePcm(8000, 16, 1, 300, 440);
  OE::Memb<OE::PakFileUpdate> records(4);
  const std::pair<const char16_t*, const Bytes*> files[] = {
      {u"Sound/a.wav", nullptr}, {u"Sound/b.ogg", &ogg}, {u"Sound/c.wav", nullptr}};
  const Bytes wave = Wave(w, pcm);
  for (auto [path, data] : files) {
    OE::PakFileUpdate& r = *records.addNew();
    r.name = path;
    r.modified.year = 2024;
    r.modified.month = r.modified.day = 1;
    r.data.openGrowingMemory(256);
    const Bytes& b = data ? *data : wave;
    r.data.put(b.data(), OE::Int(b.size()));
  }
  const std::string pak_name = dir.path + "/Sounds.pak";
  bool written = false;
  {
    OE::Pak pak;
    pak.create(records, Name(pak_name), 0, nullptr, &written);
  }
  ASSERT_TRUE(written);
  ASSERT_TRUE(OE::LoadedPaks.add(Name(pak_name)));
  SoundStream from_pak, from_disk;
  ASSERT_TRUE(from_pak.open(u"sound\\B.ogg"));
  EXPECT_NE(from_pak.file.pak, nullptr);
  ASSERT_TRUE(Open(from_disk, "b.ogg", ogg));
  EXPECT_EQ(from_pak.format.size, 8000u);
  // Decoding (with seeks inside the entry) gives the bytes of the file on disk.
  OE::Byte x[600], y[600];
  for (OE::Int pos : {0, 3000, 200, 7400}) {
    const OE::Int got = from_pak.read(x, pos, 600);
    ASSERT_GT(got, 0);
    ASSERT_EQ(from_disk.read(y, pos, got), got);
    EXPECT_EQ(0, std::memcmp(x, y, size_t(got))) << pos;
  }
  SoundStream wav;
  ASSERT_TRUE(wav.open(u"Sound/c.wav"));
  EXPECT_EQ(ReadAll(wav, 100), pcm);
  from_pak.del();
  wav.del();
  OE::LoadedPaks.clear();
}
