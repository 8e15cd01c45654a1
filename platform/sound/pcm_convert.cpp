/*
 * Picks the sample layout in which PCM goes to OpenAL and converts data into it. A caller chooses
 * the layout with AlSampleFor, sizes its output with AlSampleBytes and hands both to ConvertPcm,
 * which copies matching 8- and 16-bit data and takes the rest through one 32-bit form. No state is
 * kept between calls.
 */
#include "platform/sound/pcm_convert.h"

#include <cstring>

namespace OE::SoundPcm {

AlSample AlSampleFor(UInt bits, Bool float_ok) {
  if (bits == 8) return AlSample::U8;
  if (bits == 16) return AlSample::S16;
  return float_ok ? AlSample::F32 : AlSample::S16;
}

UInt AlSampleBytes(AlSample s) {
  switch (s) {
    case AlSample::U8: return 1;
    case AlSample::S16: return 2;
    case AlSample::F32: return 4;
  }
  return 0;
}

namespace {

// A signed sample widened to 32 bits, the value in the top bits.
Int Sample32(const Byte* p, UInt bits) {
  switch (bits) {
    case 16: return static_cast<Int>((UInt(p[0]) << 16) | (UInt(p[1]) << 24));
    case 24: return static_cast<Int>((UInt(p[0]) << 8) | (UInt(p[1]) << 16) | (UInt(p[2]) << 24));
    case 32:
      return static_cast<Int>(UInt(p[0]) | (UInt(p[1]) << 8) | (UInt(p[2]) << 16) |
                              (UInt(p[3]) << 24));
  }
  return static_cast<Int>((UInt(p[0]) - 128u) << 24);  // 8-bit unsigned
}

}  // namespace

void ConvertPcm(const Byte* src, UInt bits, UInt samples, AlSample to, Byte* dest) {
  const UInt in_bytes = bits / 8;
  if ((to == AlSample::U8 && bits == 8) || (to == AlSample::S16 && bits == 16)) {
    std::memcpy(dest, src, size_t(samples) * in_bytes);
    return;
  }
  for (UInt i = 0; i < samples; ++i, src += in_bytes) {
    const Int v = Sample32(src, bits);
    switch (to) {
      case AlSample::U8:
        dest[i] = static_cast<Byte>((v >> 24) + 128);
        break;
      case AlSample::S16: {
        // Keeps the top 16 bits without rounding: 24-bit 0x123456 widens to 0x12345600 and ends as
        // 0x1234, stored low byte first.
        const Short s = static_cast<Short>(v >> 16);
        dest[2 * i] = static_cast<Byte>(s & 0xFF);
        dest[2 * i + 1] = static_cast<Byte>((s >> 8) & 0xFF);
        break;
      }
      case AlSample::F32: {
        // Dividing by 2^31 maps the lowest sample to exactly -1.0 and half scale, 0x40000000, to
        // 0.5.
        const float f = static_cast<float>(static_cast<double>(v) / 2147483648.0);
        std::memcpy(dest + 4 * size_t(i), &f, 4);
        break;
      }
    }
  }
}

}  // namespace OE::SoundPcm
