/*
 * Frames named, versioned chunks on a stream and walks them back. The writer puts a zero where the
 * body size belongs, keeps that field's position in sizePos and fills it in once the body has
 * ended. The reader swaps the stream's window for each chunk's body and restores it before moving
 * on, so next gives chunks only after a successful start.
 */
#include "engine/core/chunk.h"

#include <cstring>

#include "engine/core/file.h"

namespace OE {

namespace {

constexpr Byte SIGNATURE[4] = {'C', 'H', 'N', 'K'};

}  // namespace

ChunkWriter::~ChunkWriter() {
  endChunk();
  file = nullptr;
}

void ChunkWriter::begin(File& f) {
  if (file) {
    endChunk();
    Byte end = 0;
    file->put(&end, 1);
  }
  file = &f;
  f.put(SIGNATURE, 4);
}

void ChunkWriter::append(File& f) {
  endChunk();
  file = &f;
  if (f.pos == 0) f.put(SIGNATURE, 4);
}

File* ChunkWriter::beginChunk(const Str& name, UInt version) {
  if (!file) return nullptr;
  endChunk();
  Byte flag = 1;
  UInt size = 0;
  file->put(&flag, 1);
  file->putString(name);
  file->put(&version, 4);
  sizePos = file->pos;
  file->put(&size, 4);
  return file;
}

void ChunkWriter::endChunk() {
  if (!file || !sizePos) return;
  ULong end = file->pos;
  // The size field's own 4 bytes are not body: with the field at 20 and the end at 124, the size
  // is 100.
  UInt size = UInt(end - sizePos - 4);
  file->seek(Long(sizePos));
  file->put(&size, 4);
  file->seek(Long(end));
  sizePos = 0;
}

Bool ChunkReader::start(File& f) {
  version = 0;
  nextPos = 0;
  savedSize = savedOffset = 0;
  name.clear();
  file = nullptr;
  Byte signature[4];
  if (!f.get(signature, 4) || std::memcmp(signature, SIGNATURE, 4)) return false;
  file = &f;
  savedSize = Long(f.size);
  savedOffset = 0;
  nextPos = f.pos;
  return true;
}

File* ChunkReader::next() {
  if (!file) return nullptr;
  file->popLimit(savedSize, savedOffset);
  file->seek(Long(nextPos));
  // A stream that has ended reads as 0 here.
  if (file->getByte() == 0) return nullptr;
  file->getString(name);
  UInt size = 0;
  file->get(&version, 4);
  file->get(&size, 4);
  // Taken before pushLimit, while positions still count in the outer stream.
  nextPos = file->pos + size;
  file->pushLimit(savedSize, savedOffset, Long(size));
  return file;
}

}  // namespace OE
