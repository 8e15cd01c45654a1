#pragma once

// Sound files made by the tests (WAVE, SFX, Ogg Vorbis through the encoder), a folder for them,
// and the engine's sound on a loopback device whose rendering and sound-thread ticks the test
// drives: each step renders 53 ms, then runs one tick.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/music.h"
#include "engine/app/sound.h"
#include "engine/app/sound_device.h"
#include "engine/core/frame_clock.h"
#include "platform/sound/dsound.h"

namespace soundfx {

constexpr double kPi = 3.14159265358979323846;
using Bytes = std::vector<std::uint8_t>;

inline void Put(Bytes& b, const void* p, size_t n) {
  const auto* c = static_cast<const std::uint8_t*>(p);
  if (n) b.insert(b.end(), c, c + n);
}
inline void Put32(Bytes& b, std::uint32_t v) { Put(b, &v, 4); }
inline void Put16(Bytes& b, std::uint16_t v) { Put(b, &v, 2); }
inline void PutTag(Bytes& b, const char* t) { Put(b, t, 4); }

// One sample value in [-1, 1] of a tone at frame i.
inline double Tone(long long i, double hz, unsigned rate, double amp = 0.5) {
  return amp * std::sin(2 * kPi * hz * double(i) / rate);
}

// frames of a tone as PCM of the given bits (the same value on every channel).
inline Bytes TonePcm(unsigned rate, unsigned bits, unsigned channels, long long frames, double hz,
                     double amp = 0.5) {
  Bytes b;
  b.reserve(size_t(frames) * channels * bits / 8);
  for (long long i = 0; i < frames; ++i) {
    const double v = Tone(i, hz, rate, amp);
    for (unsigned c = 0; c < channels; ++c) {
      if (bits == 8) {
        b.push_back(std::uint8_t(std::lround(v * 127) + 128));
      } else {
        const long long s = std::llround(v * (std::ldexp(1.0, int(bits) - 1) - 1));
        for (unsigned k = 0; k < bits / 8; ++k) b.push_back(std::uint8_t((s >> (8 * k)) & 0xFF));
      }
    }
  }
  return b;
}

// A WAVE file: "fmt " (tag, channels, rate, bits), extra chunks where asked, "data".
struct WaveSpec {
  std::uint16_t tag = 1;
  std::uint16_t channels = 1;
  std::uint32_t rate = 8000;
  std::uint16_t bits = 16;
  Bytes before_fmt;    // whole chunks written before "fmt "
  Bytes between;       // whole chunks between "fmt " and "data"
  std::uint32_t fmt_size = 16;
};

inline Bytes Chunk(const char* id, const Bytes& body) {
  Bytes b;
  PutTag(b, id);
  Put32(b, std::uint32_t(body.size()));
  Put(b, body.data(), body.size());
  if (body.size() & 1) b.push_back(0);  // pad byte
  return b;
}

inline Bytes Wave(const WaveSpec& s, const Bytes& pcm) {
  Bytes fmt;
  Put16(fmt, s.tag);
  Put16(fmt, s.channels);
  Put32(fmt, s.rate);
  Put32(fmt, s.rate * s.channels * s.bits / 8);
  Put16(fmt, std::uint16_t(s.channels * s.bits / 8));
  Put16(fmt, s.bits);
  fmt.resize(s.fmt_size, 0);
  Bytes body;
  PutTag(body, "WAVE");
  Put(body, s.before_fmt.data(), s.before_fmt.size());
  Bytes c = Chunk("fmt ", fmt);
  Put(body, c.data(), c.size());
  Put(body, s.between.data(), s.between.size());
  c = Chunk("data", pcm);
  Put(body, c.data(), c.size());
  Bytes file;
  PutTag(file, "RIFF");
  Put32(file, std::uint32_t(body.size()));
  Put(file, body.data(), body.size());
  return file;
}

inline Bytes Sfx(std::uint32_t rate, std::uint8_t bits, std::uint8_t channels, const Bytes& pcm) {
  Bytes b;
  Put(b, "SFX", 4);
  Put32(b, rate);
  b.push_back(bits);
  b.push_back(channels);
  Put32(b, std::uint32_t(pcm.size()));
  Put(b, pcm.data(), pcm.size());
  return b;
}

// An Ogg Vorbis file of frames of a tone on every channel.
inline Bytes Ogg(unsigned rate, unsigned channels, long long frames, double hz, double amp = 0.5) {
  Bytes out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, long(channels), long(rate), 0.5f) != 0) {
    ADD_FAILURE() << "encoder set-up";
    return out;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1);
  ogg_packet h0, h1, h2;
  vorbis_analysis_headerout(&vd, &vc, &h0, &h1, &h2);
  ogg_stream_packetin(&os, &h0);
  ogg_stream_packetin(&os, &h1);
  ogg_stream_packetin(&os, &h2);
  ogg_page og;
  while (ogg_stream_flush(&os, &og)) {
    Put(out, og.header, size_t(og.header_len));
    Put(out, og.body, size_t(og.body_len));
  }
  long long done = 0;
  bool eos = false;
  while (!eos) {
    const long long n = std::min<long long>(1024, frames - done);
    if (n > 0) {
      float** buf = vorbis_analysis_buffer(&vd, int(n));
      for (long long i = 0; i < n; ++i)
        for (unsigned c = 0; c < channels; ++c) buf[c][i] = float(Tone(done + i, hz, rate, amp));
      vorbis_analysis_wrote(&vd, int(n));
      done += n;
    } else {
      vorbis_analysis_wrote(&vd, 0);
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og)) {
          Put(out, og.header, size_t(og.header_len));
          Put(out, og.body, size_t(og.body_len));
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

// A temporary folder, removed with its files.
struct Folder {
  std::string path;
  Folder() {
    char name[] = "/tmp/oe_sound_XXXXXX";
    if (mkdtemp(name)) path = name;
    EXPECT_FALSE(path.empty());
  }
  ~Folder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  // Writes a file; returns its full name.
  std::string Write(const std::string& name, const Bytes& data) const {
    const std::string full = path + "/" + name;
    FILE* f = std::fopen(full.c_str(), "wb");
    EXPECT_TRUE(f);
    if (f) {
      if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
      std::fclose(f);
    }
    return full;
  }
};

inline OE::Str Name(const std::string& s) { return OE::Str(s.c_str()); }

// The engine's sound on a mono loopback device with the sound thread stopped; the test steps
// time itself.
class Engine {
 public:
  explicit Engine(unsigned rate = 8000, unsigned channels = 1) {
    rate_ = rate;
    channels_ = channels;
    OE::Clock.speed = 1;
    OE::SoundMakeDevice = Make;
    created_ = OE::SoundCreate();
    OE::SoundMakeDevice = nullptr;
    EXPECT_TRUE(created_);
    OE::SoundStopThread();
  }
  ~Engine() { OE::SoundDel(); }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  bool created() const { return created_; }
  unsigned rate() const { return rate_; }
  // Frames of one tick: 53 ms.
  unsigned TickFrames() const { return unsigned(std::lround(rate_ * 0.053)); }

  // Renders frames (appended to the output).
  void Render(unsigned frames) {
    const size_t at = out.size();
    out.resize(at + size_t(frames) * channels_);
    EXPECT_EQ(device_->RenderLoopback(out.data() + at, frames), DS_OK);
    rendered += frames;
  }
  // n times: 53 ms rendered, then a tick of the sound thread.
  void Run(int ticks) {
    for (int i = 0; i < ticks; ++i) {
      Render(TickFrames());
      OE::SoundUpdate();
    }
  }
  // Runs ticks for about this many seconds.
  void RunSeconds(double s) { Run(int(std::lround(s / 0.053))); }

  std::vector<float> out;     // every rendered sample
  long long rendered = 0;     // frames

 private:
  static OE::Int Make(IDirectSound8** ds) {
    const HRESULT hr = DirectSoundCreateLoopback(rate_, channels_, ds);
    device_ = *ds;
    return hr;
  }
  static inline unsigned rate_ = 8000, channels_ = 1;
  static inline IDirectSound8* device_ = nullptr;
  bool created_ = false;
};

inline double Rms(const std::vector<float>& s, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to && i < s.size(); ++i) sum += double(s[i]) * s[i];
  return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

// Frequency from the upward zero crossings (interpolated) of mono samples.
inline double Frequency(const std::vector<float>& s, size_t from, size_t to, unsigned rate) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = from + 1; i < to && i < s.size(); ++i) {
    const double a = s[i - 1], b = s[i];
    if (a < 0 && b >= 0) {
      const double t = double(i - 1) + a / (a - b);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  return crossings > 1 ? (crossings - 1) * double(rate) / (last - first) : 0.0;
}

// The buffer volume (millibels) and frequency of a handle's channel.
inline OE::Int BufferVolume(const OE::Sound& s) {
  OE::Int mb = 1;
  if (s.channel && s.channel->buffer.buffer) s.channel->buffer.buffer->GetVolume(&mb);
  return mb;
}
inline OE::UInt BufferFrequency(const OE::Sound& s) {
  OE::UInt hz = 0;
  if (s.channel && s.channel->buffer.buffer) s.channel->buffer.buffer->GetFrequency(&hz);
  return hz;
}

}  // namespace soundfx
