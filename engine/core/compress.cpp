/*
 * Packs a stream's remaining bytes into a self-describing block and expands such a block again.
 * Compress writes the header with a packed size of 0, lets the chosen method write the body, then
 * seeks back to fill the size in, so dest must be seekable. Decompress reads the header and picks
 * the method by its byte. The zlib and LZMA expanders put a window of the packed size on src while
 * they work and take it off on success and failure alike.
 */
#include "engine/core/compress.h"

#include <zlib.h>

#include <cstring>

#include "engine/app/cpu.h"
#include "engine/core/file.h"
#include "engine/core/lzma_codec.h"

namespace OE {

namespace {

constexpr Byte SIGNATURE[4] = {'C', 'M', 'P', 'R'};
constexpr Int ZLIB_STEP = 16384;

Int ClampLevel(Int level) { return level < 1 ? 0 : level > 9 ? 9 : level; }

// Compares in 64 bits before narrowing, so a stream with more than 2 GB left still gives step and
// not a cut-off count.
Int ReadStep(const File& f, Int step) { return f.left() < ULong(step) ? Int(f.left()) : step; }

Int ReadThunk(void* user, void* buffer, Int size) {
  return FileReadCallback(*static_cast<File*>(user), buffer, size);
}

Bool WriteThunk(void* user, const void* buffer, Int size) {
  return FileWriteCallback(*static_cast<File*>(user), buffer, size);
}

}  // namespace

Int FileReadCallback(File& src, void* buffer, Int size) {
  // A negative size is taken as 0 here, so a result of -1 stands for a failed read alone.
  Int n = ReadStep(src, size < 0 ? 0 : size);
  return src.get(buffer, n) ? n : -1;
}

Bool FileWriteCallback(File& dest, const void* buffer, Int size) { return dest.put(buffer, size); }

Bool Compress(File& src, File& dest, UInt method, Int level, Bool multiThreaded) {
  ULong raw = src.left();
  if (raw > 0xFFFFFFFFu) return false;  // the raw size field holds 32 bits
  Bool ok = dest.put(SIGNATURE, 4);
  dest.putVarUInt(0);
  ok = dest.put(&method, 1) && ok;  // the low byte: little-endian
  UInt rawSize = UInt(raw), packedSize = 0;
  ok = dest.put(&rawSize, 4) && ok;
  ULong p = dest.pos;
  ok = dest.put(&packedSize, 4) && ok;
  if (!ok) return false;
  switch (method) {
    case COMPRESS_NONE: ok = src.copyTo(dest); break;
    case COMPRESS_ZLIB: ok = CompressZlib(src, dest, level); break;
    case COMPRESS_LZMA: ok = CompressLzma(src, dest, level, multiThreaded); break;
    default: ok = false; break;
  }
  if (!ok) return false;
  ULong end = dest.pos;
  // The 4 bytes at p are the size field itself: with p at 13 and end at 113, the body is 96 bytes.
  if (end - p - 4 > 0xFFFFFFFFu) return false;
  packedSize = UInt(end - p - 4);
  return dest.seek(Long(p)) && dest.put(&packedSize, 4) && dest.seek(Long(end));
}

Bool Decompress(File& src, File& dest) {
  Byte signature[4];
  if (!src.get(signature, 4) || std::memcmp(signature, SIGNATURE, 4)) return false;
  UInt version;
  src.getVarUInt(version);
  if (version != 0) return false;
  Byte method = src.getByte();
  UInt rawSize = 0, packedSize = 0;
  if (!src.get(&rawSize, 4) || !src.get(&packedSize, 4)) return false;
  // The packed window never reaches past what the stream holds, whatever the field says.
  Int packed = packedSize > 0x7FFFFFFFu ? 0x7FFFFFFF : Int(packedSize);
  switch (method) {
    // Only the stored method uses the raw size; the other two find their end in the packed data.
    case COMPRESS_NONE: return src.copyTo(dest, 0, nullptr, Long(rawSize));
    case COMPRESS_ZLIB: return DecompressZlib(src, dest, packed);
    case COMPRESS_LZMA: return DecompressLzma(src, dest, packed);
    default: return false;
  }
}

Bool CompressZlib(File& src, File& dest, Int level) {
  z_stream z;
  std::memset(&z, 0, sizeof(z));
  if (deflateInit(&z, ClampLevel(level)) != Z_OK) return false;
  Byte in[ZLIB_STEP], out[ZLIB_STEP];
  Bool ok = true;
  int flush = Z_NO_FLUSH;
  while (ok && flush != Z_FINISH) {
    Int n = ReadStep(src, ZLIB_STEP);
    if (!src.get(in, n)) {
      ok = false;
      break;
    }
    // Decided after the read, so the last piece carries Z_FINISH. An empty source gets it in the
    // first round and still gives a complete zlib stream.
    flush = src.atEnd() ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = in;
    z.avail_in = uInt(n);
    // A full output buffer means that deflate may hold more, so it runs again on the same input
    // until it leaves room.
    do {
      z.next_out = out;
      z.avail_out = ZLIB_STEP;
      deflate(&z, flush);
      if (!dest.put(out, ZLIB_STEP - Int(z.avail_out))) {
        ok = false;
        break;
      }
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return ok;
}

Bool DecompressZlib(File& src, File& dest, Int packedSize) {
  z_stream z;
  std::memset(&z, 0, sizeof(z));
  if (inflateInit(&z) != Z_OK) return false;
  Long savedSize, savedPos;
  src.pushLimit(savedSize, savedPos, packedSize);
  Byte in[ZLIB_STEP], out[ZLIB_STEP];
  Bool ok = true, ended = false;
  while (ok && !ended) {
    Int n = ReadStep(src, ZLIB_STEP);
    // Input ran out before the stream's end mark; ended stays false and the call fails.
    if (n == 0) break;
    if (!src.get(in, n)) {
      ok = false;
      break;
    }
    z.next_in = in;
    z.avail_in = uInt(n);
    do {
      z.next_out = out;
      z.avail_out = ZLIB_STEP;
      int r = inflate(&z, Z_NO_FLUSH);
      // Z_BUF_ERROR is not fatal: it says that inflate needs more input, which the outer loop
      // reads next.
      if (r == Z_NEED_DICT || r == Z_DATA_ERROR || r == Z_MEM_ERROR || r == Z_STREAM_ERROR) {
        ok = false;
        break;
      }
      if (!dest.put(out, ZLIB_STEP - Int(z.avail_out))) {
        ok = false;
        break;
      }
      if (r == Z_STREAM_END) {
        ended = true;
        break;
      }
    } while (z.avail_out == 0);
  }
  inflateEnd(&z);
  ok = ok && ended;
  // Skips input behind the zlib end mark. Must come before popLimit, since src.size is the
  // window's size only until then.
  if (ok) src.seek(Long(src.size));  // behind the block
  src.popLimit(savedSize, savedPos);
  return ok;
}

Bool CompressLzma(File& src, File& dest, Int level, Bool multiThreaded) {
  Bool twoThreads = multiThreaded && CpuCores() >= 2;
  return LzmaCompress(&src, &dest, ReadThunk, WriteThunk, ClampLevel(level), twoThreads);
}

Bool DecompressLzma(File& src, File& dest, Int packedSize) {
  Long savedSize, savedPos;
  src.pushLimit(savedSize, savedPos, packedSize);
  Bool ok = LzmaDecompress(&src, &dest, ReadThunk, WriteThunk, -1);
  if (ok) src.seek(Long(src.size));  // behind the block
  src.popLimit(savedSize, savedPos);
  return ok;
}

}  // namespace OE
