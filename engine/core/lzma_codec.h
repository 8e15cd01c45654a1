#pragma once

#include "engine/core/types.h"

namespace OE {

// The LZMA coder over the caller's streams. read returns the count read (0 at the end) or
// -1 on failure; write returns whether every byte was taken.
using LzmaReadFunc = Int (*)(void* user, void* buffer, Int size);
using LzmaWriteFunc = Bool (*)(void* user, const void* buffer, Int size);

// Writes the 5 property bytes, then the LZMA data closed by the end-of-stream code. The
// level is clamped into 0..9. A two-thread request writes the same stream on one thread.
Bool LzmaCompress(void* src, void* dest, LzmaReadFunc read, LzmaWriteFunc write, Int level,
                  Bool multiThreaded);
// Reads the property bytes and the data; size is the number of bytes to produce, or -1 to
// stop at the end-of-stream code (data that ends before it fails).
Bool LzmaDecompress(void* src, void* dest, LzmaReadFunc read, LzmaWriteFunc write, Int size = -1);

}  // namespace OE
