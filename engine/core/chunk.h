#pragma once

#include "engine/core/str.h"
#include "engine/core/types.h"

namespace OE {

struct File;

// Chunk files: "CHNK", then chunks of {u8 flag 1, name in the string form, u32 version, u32
// body size, body}, optionally closed by a 0 byte; the end of the stream ends the file too.

// Writes chunks one after another and patches each body size when the next chunk begins,
// when endChunk is called or when the writer goes.
struct ChunkWriter {
  ULong sizePos = 0;     // position of the open chunk's size field; 0 when none is open
  File* file = nullptr;  // the stream being written

  ChunkWriter() = default;
  explicit ChunkWriter(File& f) { begin(f); }
  ~ChunkWriter();
  ChunkWriter(const ChunkWriter&) = delete;
  ChunkWriter& operator=(const ChunkWriter&) = delete;

  // Closes the attached stream's open chunk and writes its end byte, then attaches f and
  // writes the signature at its position.
  void begin(File& f);
  // Closes the attached stream's open chunk (no end byte), attaches f and writes the
  // signature only when f stands at position 0.
  void append(File& f);
  // Opens a chunk and returns the stream for its body; null without a stream.
  File* beginChunk(const Str& name, UInt version);
  void endChunk();
};

// Walks the chunks in order. next hands out the stream limited to one chunk's body (position
// 0 is its first byte, its size the body size); whatever the caller reads of it, the next
// call continues behind the chunk.
struct ChunkReader {
  UInt version = 0;     // the current chunk's version
  ULong nextPos = 0;    // position of the next chunk's flag byte
  Long savedSize = 0;   // the window the reader replaced by the current chunk's
  Long savedOffset = 0;
  Str name;             // the current chunk's name
  File* file = nullptr;

  ChunkReader() = default;
  explicit ChunkReader(File& f) { start(f); }

  Bool start(File& f);  // false unless f holds "CHNK" at its position
  File* next();         // null at the end
};

}  // namespace OE
