#pragma once

#include "engine/core/types.h"

namespace OE {

struct File;

// Methods of a compressed block.
enum : UInt {
  COMPRESS_NONE = 0,  // stored
  COMPRESS_ZLIB = 1,  // one zlib stream (deflate with its header and checksum)
  COMPRESS_LZMA = 2,  // 5 property bytes, then LZMA data closed by its end-of-stream code
};

// The block: "CMPR", the variable-length version 0, the method byte, the u32 raw size, the
// u32 packed size, then the packed body. Levels are clamped into 0..9.
//
// Compress writes one block holding src from its position to its end at dest's position. An
// unknown method or a failing method leaves the header with a packed size of 0 and returns
// false.
Bool Compress(File& src, File& dest, UInt method, Int level, Bool multiThreaded = false);
// Reads one block at src's position and writes the raw bytes to dest; on success src stands
// behind the block.
Bool Decompress(File& src, File& dest);

// The method bodies. The expanding ones read no further than packedSize bytes of src.
Bool CompressZlib(File& src, File& dest, Int level);
Bool DecompressZlib(File& src, File& dest, Int packedSize);
Bool CompressLzma(File& src, File& dest, Int level, Bool multiThreaded);
Bool DecompressLzma(File& src, File& dest, Int packedSize);

// Stream callbacks of the LZMA coder: the count read (the smaller of size and what is left),
// or -1 when the read fails; whether every byte was written.
Int FileReadCallback(File& src, void* buffer, Int size);
Bool FileWriteCallback(File& dest, const void* buffer, Int size);

}  // namespace OE
