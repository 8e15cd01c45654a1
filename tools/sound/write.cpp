// Writing rendered samples: RIFF WAVE (16-bit mono PCM) and Ogg Vorbis.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "tools/sound/recipe.h"

namespace Synth {

namespace {

// Every stream gets this serial number (normally a random one) so that builds match.
constexpr int OGG_SERIAL = 0x53564E41;

// Splits the value by shifts, so the file is little-endian on any host. Write errors are left in
// the stream's error flag, which WriteWave reads at the end.
void Put16(std::FILE* f, uint16_t v) {
  unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
  std::fwrite(b, 1, 2, f);
}

void Put32(std::FILE* f, uint32_t v) {
  unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  std::fwrite(b, 1, 4, f);
}

// Pageout hands over a page only once enough data has gathered, while flush forces out whatever is
// waiting. The loop ends when no page is left; a short write returns false.
bool WritePages(std::FILE* f, ogg_stream_state& os, bool flush) {
  ogg_page page;
  while (flush ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page)) {
    if (std::fwrite(page.header, 1, size_t(page.header_len), f) != size_t(page.header_len)) return false;
    if (std::fwrite(page.body, 1, size_t(page.body_len), f) != size_t(page.body_len)) return false;
  }
  return true;
}

}  // namespace

bool WriteWave(const std::string& path, const std::vector<short>& pcm, int rate) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  uint32_t bytes = uint32_t(pcm.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  // The RIFF size leaves out its own 8 bytes of the 44-byte header: 22050 samples are 44100 data
  // bytes, so 44136 is stored.
  Put32(f, 36 + bytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  Put32(f, 16);
  Put16(f, 1);  // PCM
  Put16(f, 1);  // mono
  Put32(f, uint32_t(rate));
  // Bytes per second: one channel of 2 bytes per sample.
  Put32(f, uint32_t(rate) * 2);
  Put16(f, 2);
  Put16(f, 16);
  std::fwrite("data", 1, 4, f);
  Put32(f, bytes);
  for (short s : pcm) Put16(f, uint16_t(s));
  bool ok = !std::ferror(f);
  // fclose comes first so that the file is closed even after an error, and its result counts
  // because buffered data may fail to reach the disk only then.
  return std::fclose(f) == 0 && ok;
}

bool WriteOgg(const std::string& path, const std::vector<short>& pcm, int rate, double quality) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  // Done before the file is opened, so settings the encoder refuses leave no file behind.
  if (vorbis_encode_init_vbr(&vi, 1, rate, float(quality))) {
    vorbis_info_clear(&vi);
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    vorbis_info_clear(&vi);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, OGG_SERIAL);

  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  // Flushing here makes the audio start on a fresh page, as Vorbis in Ogg requires.
  bool ok = WritePages(f, os, true);

  const size_t chunk = 4096;
  for (size_t at = 0; ok; at += chunk) {
    // 5000 samples go in as 4096, 904 and then 0. The empty last round must still run, since it
    // ends the stream and drains the encoder's remaining blocks.
    size_t n = at < pcm.size() ? std::min(chunk, pcm.size() - at) : 0;
    if (n) {
      float** buffer = vorbis_analysis_buffer(&vd, int(n));
      for (size_t i = 0; i < n; i++) buffer[0][i] = float(pcm[at + i]) / 32768.0f;
    }
    vorbis_analysis_wrote(&vd, int(n));  // 0 marks the end
    ogg_packet packet;
    while (ok && vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (ok && vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        ok = WritePages(f, os, false);
      }
    }
    if (!n) break;
  }
  // Writes the packets still waiting in a page that pageout had not released.
  ok = ok && WritePages(f, os, true);

  // Reached after failed writes too, so the encoder state is freed either way. The block goes
  // before the dsp state it belongs to, and vi goes last because vd was set up from it.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  ok = ok && !std::ferror(f);
  return std::fclose(f) == 0 && ok;
}

}  // namespace Synth
