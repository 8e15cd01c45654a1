#pragma once

#include "base/types.h"

namespace OE::SoundPcm {

// How PCM of one bit depth is handed to OpenAL: 8- and 16-bit as they are; 24- and 32-bit
// integer samples converted to float (when the device takes float) or to 16-bit.
enum class AlSample : Byte { U8, S16, F32 };

AlSample AlSampleFor(UInt bits, Bool float_ok);
UInt AlSampleBytes(AlSample s);

// Converts samples little-endian PCM samples of the given bits (8 unsigned, 16/24/32 signed)
// into dest laid out as `to`. dest holds samples x AlSampleBytes(to) bytes.
void ConvertPcm(const Byte* src, UInt bits, UInt samples, AlSample to, Byte* dest);

}  // namespace OE::SoundPcm
