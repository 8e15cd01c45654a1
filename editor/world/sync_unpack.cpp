// Unpacking a received CMPR block with its sizes checked: the raw size is capped before
// anything is written, and exactly that many bytes must come out.

#include <cstring>

#include <zlib.h>

#include "editor/world/sync_client.h"
#include "engine/core/compress.h"
#include "engine/core/lzma_codec.h"

namespace OE {
namespace Edit {

namespace {

// Reads the header of a received block, then unpacks its payload by plain copy, zlib or LZMA, as
// the method byte says. Both coders pull input through ReadSrc and push output through WriteSink,
// with the file and the sink passed as untyped user pointers. The sink's left starts at the raw
// size and counts down, so the block is accepted only when it ends at zero.
struct Sink {
  File* dest;
  ULong left;  // bytes still allowed
};

// A request past the end is shortened to what is left, so the end of the input gives 0 and only a
// failed read gives -1.
Int ReadSrc(void* user, void* buffer, Int size) {
  File& f = *static_cast<File*>(user);
  Int n = f.left() < ULong(size) ? Int(f.left()) : size;
  return f.get(buffer, n) ? n : -1;
}

Bool WriteSink(void* user, const void* buffer, Int size) {
  Sink& s = *static_cast<Sink*>(user);
  // A chunk over the allowance is refused whole, before any of it reaches dest.
  if (size < 0 || ULong(size) > s.left) return false;
  s.left -= ULong(size);
  return s.dest->put(buffer, size);
}

Bool InflateCapped(File& src, Sink& sink) {
  z_stream z;
  std::memset(&z, 0, sizeof(z));
  if (inflateInit(&z) != Z_OK) return false;
  Byte in[16384], out[16384];
  Bool ok = true, ended = false;
  while (ok && !ended) {
    const Int n = ReadSrc(&src, in, Int(sizeof(in)));
    if (n <= 0) break;
    z.next_in = in;
    z.avail_in = uInt(n);
    do {
      z.next_out = out;
      z.avail_out = sizeof(out);
      const int r = inflate(&z, Z_NO_FLUSH);
      if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) {
        ok = false;
        break;
      }
      if (!WriteSink(&sink, out, Int(sizeof(out) - z.avail_out))) {
        ok = false;
        break;
      }
      if (r == Z_STREAM_END) {
        ended = true;
        break;
      }
      // Z_BUF_ERROR without input only means that inflate needs the next chunk, so the outer loop
      // reads on.
      if (r == Z_BUF_ERROR && z.avail_in == 0) break;
    } while (z.avail_out == 0 || z.avail_in > 0);
  }
  inflateEnd(&z);
  // Input that runs out before Z_STREAM_END leaves ended false, so a truncated stream fails.
  return ok && ended;
}

}  // namespace

Bool SyncUnpack(File& src, File& dest, ULong maxRaw) {
  Byte signature[4];
  if (!src.get(signature, 4) || std::memcmp(signature, "CMPR", 4)) return false;
  if (src.left() < 1) return false;
  UInt version = 0;
  src.getVarUInt(version);
  // Nine bytes must still follow: the method and the two 4-byte sizes.
  if (version != 0 || src.left() < 9) return false;
  const Byte method = src.getByte();
  UInt raw = 0, packed = 0;
  if (!src.get(&raw, 4) || !src.get(&packed, 4)) return false;
  if (ULong(raw) > maxRaw || ULong(packed) != src.left()) return false;
  Sink sink{&dest, raw};
  Bool ok = false;
  switch (method) {
    case COMPRESS_NONE:
      ok = packed == raw && src.copyTo(dest, 0, nullptr, Long(raw));
      // copyTo bypasses WriteSink, so left is settled by hand for the final check.
      sink.left = ok ? 0 : raw;
      break;
    case COMPRESS_ZLIB: ok = InflateCapped(src, sink); break;
    case COMPRESS_LZMA:
      // Exactly raw bytes are asked of the coder, so it can never write more.
      ok = raw == 0 || LzmaDecompress(&src, &sink, ReadSrc, WriteSink, Int(raw));
      break;
    default: return false;
  }
  return ok && sink.left == 0;
}

}  // namespace Edit
}  // namespace OE
