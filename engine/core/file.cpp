/*
 * A byte stream over a system file, a caller's memory block, a growing list of blocks or an entry
 * of a pak, with an optional cipher keyed by byte position. pos and size are relative to offset,
 * the start of the current window, so pak entries and pushLimit() ranges go through the same code
 * as whole files. A system file has one buffer, holding bytes read ahead (bufferMode 0) or bytes
 * not yet written (bufferMode 1); the descriptor thus runs ahead of pos when reading and behind it
 * when writing. Strings and variable-length integers are layered on top of getUpTo() and put().
 */
#include "engine/core/file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "engine/core/fatal_error.h"
#include "engine/core/chars.h"
#include "engine/core/file_system.h"
#include "engine/core/memory.h"
#include "engine/core/pak.h"
#include "engine/core/secure.h"
#include "platform/os/file_path.h"

namespace OE {

namespace {

// Characters of a string read from a stream: the most a string buffer can be given.
constexpr ULong MAX_STRING_CHARS = 0x3FFFFFFE;
// Stack pieces for the conversions of the string forms.
constexpr Int STRING_PIECE = 1024;
// The most memory an emptied growing memory file keeps for its next contents.
constexpr Long GROWING_KEEP = 1 << 20;

// Works in place. The position is the absolute one, offset + pos, cut to 32 bits; put() encrypts
// with the same value, and the two must agree for the bytes to come back.
void Decipher(Secure* cipher, Byte* p, Int n, ULong at) {
  if (cipher && n > 0) cipher->decrypt(p, p, n, Int(UInt(at)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Opening and closing

File::~File() {
  close();
  blocks.del();
}

// False when pending bytes could not be written or the system reports an error on closing. The
// fields are reset in either case, so the object can be opened again; the destructor drops the
// result, so a writer that cares must call this itself.
Bool File::close() {
  Bool ok = true;
  if (kind == FILE_OS) {
    if (bufferMode == 1) ok = flush();
    if (::close(descriptor) != 0) ok = false;
    // A memory file's data is the caller's block and is not freed; a system file's is the buffer
    // taken in openOS().
    Free(data);
  }
  blocks.del();
  kind = FILE_NONE;
  bufferMode = 0;
  offset = pos = size = 0;
  pak = nullptr;
  cipher = nullptr;
  data = nullptr;
  bufferCount = bufferPos = 0;
  descriptor = -1;
  return ok;
}

Bool File::flush() {
  if (kind != FILE_OS || bufferMode != 1 || bufferCount == 0) return true;
  Int written = writeOS(data, bufferCount);
  if (written == bufferCount) {
    bufferCount = 0;
    return true;
  }
  // What the system took is on disk: keep only the rest pending, so a retry writes no byte twice.
  std::memmove(data, data + written, size_t(bufferCount - written));
  bufferCount -= written;
  return false;
}

// Expects a stream already closed, as the callers see to: it overwrites descriptor and data
// without releasing them, and leaves offset at the 0 set by close(). The fields change after the
// last check, so a failure leaves the stream closed.
Bool File::openOS(const Str& name, int flags, Byte mode, Secure* cipher) {
  if (name.length == 0) return false;
  int fd = OS::OpenPath(name.data, flags, 0666);
  if (fd < 0) return false;
  struct stat st;
  // A directory can be opened for reading without an error, so it is turned away here.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  ULong length = ULong(st.st_size);
  if (flags & O_TRUNC) length = 0;
  // Appending does without O_APPEND: the descriptor is moved to the end by hand, and a later
  // seek() can still go back and overwrite earlier bytes.
  if (mode == 1 && !(flags & O_TRUNC)) {
    off_t end = lseek(fd, 0, SEEK_END);
    if (end < 0) {
      ::close(fd);
      return false;
    }
    length = ULong(end);
  }
  kind = FILE_OS;
  bufferMode = mode;
  descriptor = fd;
  data = static_cast<Byte*>(Alloc(FILE_BUFFER_SIZE));
  this->cipher = cipher;
  size = length;
  pos = mode == 1 ? length : 0;
  return true;
}

// Tries the name as given, then the same name behind the data folder.
Bool File::openReadOS(Str name, Secure* cipher) {
  close();
  if (openOS(name, O_RDONLY, 0, cipher)) return true;
  const Char* folder = GetDataFolder();
  if (name.length == 0 || !NotEmpty(folder)) return false;
  return openOS(Str(folder) + name, O_RDONLY, 0, cipher);
}

Bool File::openWrite(Str name, Secure* cipher) {
  close();
  return openOS(name, O_WRONLY | O_CREAT | O_TRUNC, 1, cipher);
}

Bool File::openAppend(Str name, Secure* cipher) {
  close();
  return openOS(name, O_WRONLY | O_CREAT, 1, cipher);
}

// An entry in a loaded pak takes precedence over a file of the same name on disk.
Bool File::openRead(Str name, Secure* cipher) {
  close();
  if (OpenFromLoadedPaks(*this, name.data)) return true;
  return openReadOS(name, cipher);
}

Bool File::openRead(Pak& p, PakEntry& entry) {
  if (p.sourceKind == PAK_FILE) {
    // A stream already reading this pak keeps its descriptor and buffer memory and just moves to
    // the new entry. The bytes read ahead belong to the old entry and are dropped.
    if (kind == FILE_OS && pak == &p && bufferMode == 0) {
      pos = 0;
      bufferCount = bufferPos = 0;
    } else {
      if (!openReadOS(p.sourceName, p.cipher)) {
        close();
        return false;
      }
      // Set after openReadOS(), whose close() clears it.
      pak = &p;
    }
    // Narrows the window to the entry: with dataStart 1000 and entry.offset 200, position 0 is
    // byte 1200 of the pak file.
    size = entry.size;
    offset = p.dataStart + entry.offset;
    // An offset above the signed 64-bit range would turn negative as a file position.
    if (Long(offset) < 0 || lseek(descriptor, off_t(offset), SEEK_SET) != off_t(offset)) {
      close();
      return false;
    }
    return true;
  }
  close();
  if (p.sourceKind == PAK_MEMORY && p.memory) {
    // Reads straight from the pak's memory without a copy, so that memory must outlive the stream.
    kind = FILE_MEMORY;
    data = static_cast<Byte*>(const_cast<void*>(p.memory));
    size = entry.size;
    cipher = p.cipher;
    pak = &p;
    offset = p.dataStart + entry.offset;
    return true;
  }
  return false;
}

// The block is not copied and must outlive the stream. Casting const away does not expose it to
// writing, as put() refuses this kind. A null block is accepted with size 0.
Bool File::openMemory(const void* block, Int blockSize, Secure* cipher) {
  close();
  if (blockSize < 0 || (!block && blockSize > 0)) return false;
  kind = FILE_MEMORY;
  data = static_cast<Byte*>(const_cast<void*>(block));
  size = ULong(blockSize);
  this->cipher = cipher;
  return true;
}

Bool File::openGrowingMemory(Int blockSize, Secure* cipher) {
  close();
  kind = FILE_GROWING;
  // The block size is given to the constructor, so the container is destroyed and built again in
  // place.
  blocks.~_Memb();
  new (&blocks) _Memb(1, blockSize > 1 ? blockSize : 1, nullptr, nullptr);
  this->cipher = cipher;
  return true;
}

File& File::openReadOrExit(Str name, Secure* cipher) {
  if (!openRead(name, cipher))
    Exit(PickLanguageText(Str("Can't open \"") + name + '"', 21, Str(u"Nie można otworzyć \"") + name + '"'));
  return *this;
}

File& File::openReadOrExit(Pak& p, PakEntry& entry) {
  if (!openRead(p, entry))
    Exit(PickLanguageText(Str("Can't open \"") + entry.name + '"', 21,
                          Str(u"Nie można otworzyć \"") + entry.name + '"'));
  return *this;
}

File& File::openWriteOrExit(Str name, Secure* cipher) {
  if (!openWrite(name, cipher))
    Exit(PickLanguageText(Str("Can't create \"") + name + '"', 21, Str(u"Nie można utworzyć \"") + name + '"'));
  return *this;
}

File& File::openAppendOrExit(Str name, Secure* cipher) {
  if (!openAppend(name, cipher))
    Exit(PickLanguageText(Str("Can't append \"") + name + '"', 21, Str(u"Nie można nadpisać \"") + name + '"'));
  return *this;
}

// ---------------------------------------------------------------------------------------------
// Position and size

Bool File::seek(Long newPos) {
  if (newPos < 0) return false;
  if (ULong(newPos) == pos) return true;
  Long delta = newPos - Long(pos);
  pos = ULong(newPos);
  if (kind == FILE_MEMORY || kind == FILE_GROWING) return true;
  if (kind != FILE_OS) return false;
  if (bufferMode == 0) {
    // Inside the buffer no system call is needed. With bufferPos 100 and bufferCount 900, a move
    // of -40 gives 60 and 940, and a move of +900 gives 1000 and 0. Anything farther drops the
    // buffer.
    if ((delta > 0 && delta <= bufferCount) || (delta < 0 && -delta <= bufferPos)) {
      bufferCount -= Int(delta);
      bufferPos += Int(delta);
      return true;
    }
    bufferCount = bufferPos = 0;
  } else {
    // The pending bytes belong at the descriptor's present place, so they go out before it moves.
    // That pos has already changed does not matter, as flush() does not use it.
    flush();
  }
  ULong at = offset + pos;
  if (Long(at) < 0) return false;
  return lseek(descriptor, off_t(at), SEEK_SET) == off_t(at);
}

// Empties a growing memory file. Its blocks are kept for the next contents when they hold at
// most GROWING_KEEP bytes: a connection's buffers are emptied after every packet, and freeing
// and taking them again each time had the allocator hand the memory back to the system and map
// it anew, which stops every thread of the process (each release flushes their address maps).
void File::clearMemory() {
  if (kind != FILE_GROWING) return;
  if (Long(blocks.blocks) * blocks.blockElements > GROWING_KEEP)
    blocks.del();
  else
    blocks.clear();
  offset = pos = size = 0;
}

// Turns the next newSize bytes into a window of their own. With size 1000 and pos 300, a limit of
// 200 gives offset + 300, pos 0 and size 200. The sum offset + pos stays the same, so the buffer,
// the descriptor and the cipher position remain valid. Nested limits need a saved pair each and
// must be popped in reverse order.
void File::pushLimit(Long& savedSize, Long& savedPos, Long newSize) {
  savedSize = Long(size);
  savedPos = Long(pos);
  // A size read from a damaged file must not open memory beyond the stream.
  ULong room = left();
  ULong limited = newSize < 0 ? 0 : ULong(newSize) < room ? ULong(newSize) : room;
  offset += pos;
  pos = 0;
  size = limited;
}

// Keeps the progress made inside the window: after 50 bytes of the window opened at 300, pos
// becomes 350.
void File::popLimit(Long& savedSize, Long& savedPos) {
  size = ULong(savedSize);
  offset -= ULong(savedPos);
  pos += ULong(savedPos);
  // Cleared so that popping the same pair again does not shift the window a second time.
  savedPos = 0;
}

// ---------------------------------------------------------------------------------------------
// Raw transfers

Int File::readOS(Byte* dest, Int n) {
  for (;;) {
    ssize_t r = ::read(descriptor, dest, size_t(n));
    if (r >= 0) return Int(r);
    if (errno != EINTR) return 0;
  }
}

// Goes on after partial writes; a result below n means that the system refused the rest.
Int File::writeOS(const Byte* src, Int n) {
  Int done = 0;
  while (done < n) {
    ssize_t w = ::write(descriptor, src + done, size_t(n - done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += Int(w);
  }
  return done;
}

// Reads up to the window's end and returns the number of bytes that came from the stream. For a
// system file each round uses up the buffer first, then either reads directly or refills the
// buffer.
Int File::getUpTo(void* dest, Int want) {
  if (!dest || want < 1) return 0;
  Byte* out = static_cast<Byte*>(dest);
  ULong oldPos = pos;
  Long n = Long(left() < ULong(want) ? left() : ULong(want));
  if (kind == FILE_OS && bufferMode == 0) {
    while (n > 0) {
      if (bufferCount > 0) {
        Int c = bufferCount < n ? bufferCount : Int(n);
        std::memcpy(out, data + bufferPos, size_t(c));
        bufferPos += c;
        bufferCount -= c;
        pos += ULong(c);
        out += c;
        n -= c;
        if (n == 0) break;
      }
      // The buffer is empty here, so the descriptor stands exactly at pos, and a large request can
      // go straight into the caller's memory without a second copy.
      if (n >= FILE_DIRECT_READ) {
        Int r = readOS(out, Int(n));
        if (r <= 0) break;
        Decipher(cipher, out, r, offset + pos);
        // The buffer no longer holds the bytes just before the position.
        bufferPos = 0;
        pos += ULong(r);
        out += r;
        n -= r;
        if (n == 0) break;
      }
      // Limited to the window, so that reading ahead in a pak entry stops at the entry's end.
      ULong fill = left() < ULong(FILE_BUFFER_SIZE) ? left() : ULong(FILE_BUFFER_SIZE);
      Int r = readOS(data, Int(fill));
      if (r <= 0) break;
      Decipher(cipher, data, r, offset + pos);
      bufferPos = 0;
      bufferCount = r;
    }
  } else if (kind == FILE_MEMORY && n > 0) {
    const Byte* src = data + offset + pos;
    if (cipher)
      cipher->decrypt(out, src, Int(n), Int(UInt(offset + pos)));
    else
      std::memcpy(out, src, size_t(n));
    pos += ULong(n);
  } else if (kind == FILE_GROWING) {
    while (n > 0) {
      ULong a = offset + pos;
      // Bytes up to the end of the current block. The mask needs a power of two as block size:
      // with 256 and a = 300, the place in the block is 44 and 212 bytes remain.
      Long room = blocks.blockElements - Long(a & ULong(blocks.blockElements - 1));
      Int c = Int(n < room ? n : room);
      const Byte* src = static_cast<const Byte*>(blocks[Int(a)]);
      if (cipher)
        cipher->decrypt(out, src, c, Int(UInt(a)));
      else
        std::memcpy(out, src, size_t(c));
      pos += ULong(c);
      out += c;
      n -= c;
    }
  }
  Int read = Int(pos - oldPos);
  // The part that could not be read is zeroed, so a caller that ignores the result still gets
  // defined values.
  if (read < want) std::memset(static_cast<Byte*>(dest) + read, 0, size_t(want - read));
  return read;
}

// A null src writes count zero bytes. Only system files opened for writing and growing memory
// accept data; for the other kinds a count above 0 fails.
Bool File::put(const void* src, Int count) {
  if (count == 0) return true;
  if (count < 0) return false;
  const Byte* in = static_cast<const Byte*>(src);
  Bool ok = true;
  if (kind == FILE_OS && bufferMode == 1) {
    Int rest = count;
    while (rest > 0) {
      // A large block skips the buffer if that is empty, as earlier bytes must reach the file
      // first. With a cipher the buffer is needed, because encrypting in the caller's memory would
      // change the source.
      if (!cipher && in && bufferCount == 0 && rest >= FILE_BUFFER_SIZE) {
        Int written = writeOS(in, rest);
        pos += ULong(written);
        ok = written == rest;
        break;
      }
      Int c = FILE_BUFFER_SIZE - bufferCount;
      if (c > rest) c = rest;
      Byte* dest = data + bufferCount;
      if (in)
        std::memcpy(dest, in, size_t(c));
      else
        std::memset(dest, 0, size_t(c));
      if (cipher) cipher->encrypt(dest, dest, c, Int(UInt(offset + pos)));
      bufferCount += c;
      pos += ULong(c);
      rest -= c;
      if (in) in += c;
      // Flushing as soon as the buffer is full leaves room for the next round.
      if (bufferCount == FILE_BUFFER_SIZE && !flush()) {
        ok = false;
        break;
      }
    }
  } else if (kind == FILE_GROWING) {
    ULong need = offset + pos + ULong(count);
    // The blocks are indexed with a signed 32-bit Int, which caps the contents at 2^31 - 1 bytes.
    if (need > 0x7FFFFFFFu) return false;
    // Bytes skipped by a seek past the end read as zero, as in a file; the bytes written need
    // no zeroing first (kept blocks hold earlier contents there).
    if (Int(need) > blocks.count) {
      // With 10 bytes held, writing 5 at position 15 zeroes bytes 10 to 14 first, then extends the
      // count to 20.
      if (offset + pos > ULong(blocks.count)) blocks.setCountZero(Int(offset + pos));
      blocks.setCount(Int(need));
    }
    Int rest = count;
    while (rest > 0) {
      ULong a = offset + pos;
      Int room = blocks.blockElements - Int(a & ULong(blocks.blockElements - 1));
      Int c = rest < room ? rest : room;
      Byte* dest = static_cast<Byte*>(blocks[Int(a)]);
      if (in)
        std::memcpy(dest, in, size_t(c));
      else
        std::memset(dest, 0, size_t(c));
      if (cipher) cipher->encrypt(dest, dest, c, Int(UInt(a)));
      pos += ULong(c);
      rest -= c;
      if (in) in += c;
    }
  } else {
    return false;
  }
  // Overwriting earlier bytes leaves the size alone; it grows when the position passes it.
  if (pos > size) size = pos;
  return ok;
}

// A negative count copies all that is left. False when the source holds fewer bytes than asked or
// the destination refuses some; pieces copied before that stay written.
Bool File::copyTo(File& dest, Int workSize, void* work, Long count, Bool flushDest) {
  if (count < 0) count = Long(left());
  if (count <= 0) return true;
  // The direct way is closed to a ciphered source, which must be decrypted into a buffer, and to
  // copying a stream into itself, where put() would move the position being read. A count beyond
  // the end takes the general loop, which reports the short read.
  if (kind == FILE_GROWING && !cipher && &dest != this && ULong(count) <= left()) {
    // Straight from the blocks, without a work buffer.
    Bool ok = true;
    while (ok && count > 0) {
      ULong a = offset + pos;
      Long room = blocks.blockElements - Long(a & ULong(blocks.blockElements - 1));
      Int c = Int(count < room ? count : room);
      ok = dest.put(blocks[Int(a)], c);
      pos += ULong(c);
      count -= c;
    }
    if (ok && flushDest) ok = dest.flush();
    return ok;
  }
  Byte* buffer = static_cast<Byte*>(work);
  Int n = workSize;
  // Without a usable work buffer one is allocated, of workSize bytes if that is positive, else of
  // count bytes up to FILE_COPY_BUFFER.
  Bool own = !(buffer && workSize > 0);
  if (own) {
    if (n <= 0) n = count < FILE_COPY_BUFFER ? Int(count) : FILE_COPY_BUFFER;
    buffer = static_cast<Byte*>(Alloc(UInt(n)));
  }
  Bool ok = true;
  for (Long done = 0; ok && done < count;) {
    Int piece = count - done < n ? Int(count - done) : n;
    // A piece read short is not written at all.
    ok = getUpTo(buffer, piece) == piece && dest.put(buffer, piece);
    done += piece;
  }
  if (own) Free(buffer);
  if (ok && flushDest) ok = dest.flush();
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Variable-length integers

File& File::putVarUInt(UInt value) {
  Byte bytes[5];
  Int n = 0;
  for (; n < 4; n++) {
    Bool more = (value >> (7 * n)) >= 128;
    bytes[n] = Byte(((value >> (7 * n)) & 0x7F) | (more ? 0x80 : 0));
    if (!more) break;
  }
  if (n == 4) bytes[4] = Byte(value >> 28);
  put(bytes, n + 1);
  return *this;
}

File& File::getVarUInt(UInt& value) {
  value = 0;
  for (Int i = 0; i < 4; i++) {
    Byte b = getByte();
    value |= UInt(b & 0x7F) << (7 * i);
    if (!(b & 0x80)) return *this;
  }
  value |= UInt(getByte()) << 28;
  return *this;
}

// Reverses putVarInt(): 6 bits from the first byte, then 7 from each of up to three more at shifts
// 6, 13 and 20, and the last 5 at shift 27.
File& File::getVarInt(Int& value) {
  Byte b = getByte();
  UInt m = b & 0x3F;
  Bool positive = b & 0x40;
  if (b & 0x80) {
    Int shift = 6;
    for (Int i = 0; i < 3; i++, shift += 7) {
      b = getByte();
      m |= UInt(b & 0x7F) << shift;
      if (!(b & 0x80)) break;
    }
    if (b & 0x80) m |= UInt(getByte()) << 27;
  }
  // Unsigned arithmetic lets the lowest Int come back without overflow: its magnitude 0x80000000
  // negates to itself.
  value = Int(positive ? m + 1 : 0u - m);
  return *this;
}

File& File::putVarInt(Int value) {
  // The first byte: 6 bits, the sign (set for values above 0, which store value - 1), more.
  const Bool positive = value > 0;
  // Storing value - 1 for positive numbers avoids two forms of zero, so one byte covers -63 to 64.
  // 100 is kept as 99: the low 6 bits 23, with the sign and more flags, give E3, and the next byte
  // is 01.
  UInt m = positive ? UInt(value) - 1 : 0u - UInt(value);
  Byte bytes[5];
  Int n = 0;
  bytes[n] = Byte((m & 0x3F) | (positive ? 0x40 : 0));
  m >>= 6;
  for (Int i = 0; i < 3 && m; i++) {
    bytes[n++] |= 0x80;
    bytes[n] = Byte(m & 0x7F);
    m >>= 7;
  }
  // Three rounds have taken 27 bits with the first byte; up to 5 remain.
  if (m) {
    bytes[n++] |= 0x80;
    bytes[n] = Byte(m);
  }
  put(bytes, n + 1);
  return *this;
}

// ---------------------------------------------------------------------------------------------
// Strings

File& File::putString(const Char* t) {
  Int n = Length(t);
  if (HasNonAscii(t)) {
    putInt(Int(UInt(n) | 0x80000000u));
    put(t, n * 2);
    return *this;
  }
  putInt(n);
  Byte piece[STRING_PIECE];
  for (Int i = 0; i < n;) {
    Int c = n - i < STRING_PIECE ? n - i : STRING_PIECE;
    for (Int k = 0; k < c; k++) piece[k] = Byte(t[i + k]);
    put(piece, c);
    i += c;
  }
  return *this;
}

// Writes the same format as the wide form. Non-ASCII text is widened, so the stored bytes do not
// depend on the 8-bit character set.
File& File::putString(const Char8* t) {
  Int n = Length(t);
  if (!HasNonAscii(t)) {
    putInt(n);
    put(t, n);
    return *this;
  }
  putInt(Int(UInt(n) | 0x80000000u));
  Char piece[STRING_PIECE];
  for (Int i = 0; i < n;) {
    Int c = n - i < STRING_PIECE ? n - i : STRING_PIECE;
    for (Int k = 0; k < c; k++) piece[k] = NarrowToWideChar(t[i + k]);
    put(piece, c * 2);
    i += c;
  }
  return *this;
}

namespace {

// Characters a stored length may give: no more than the stream holds.
Int LimitChars(ULong stored, ULong bytesLeft, Int charSize) {
  ULong most = bytesLeft / ULong(charSize);
  if (stored > most) stored = most;
  if (stored > MAX_STRING_CHARS) stored = MAX_STRING_CHARS;
  return Int(stored);
}

}  // namespace

File& File::getString(Str& s) {
  s.clear();
  UInt stored = UInt(getInt());
  Bool wide = stored & 0x80000000u;
  Int n = LimitChars(stored & 0x7FFFFFFFu, left(), wide ? 2 : 1);
  if (n == 0) return *this;
  // A buffer that is large enough is used again; otherwise the old text is released first, as it
  // need not be carried over.
  if (s.capacity < n + 1) {
    s.del();
    s.reserve(n + 1);
  }
  if (wide) {
    // Halving the byte count drops half a character at the end of a cut stream.
    n = getUpTo(s.data, n * 2) / 2;
  } else {
    Byte piece[STRING_PIECE];
    Int done = 0;
    while (done < n) {
      Int c = n - done < STRING_PIECE ? n - done : STRING_PIECE;
      Int r = getUpTo(piece, c);
      for (Int k = 0; k < r; k++) s.data[done + k] = NarrowToWideChar(Char8(piece[k]));
      done += r;
      if (r < c) break;
    }
    n = done;
  }
  // Ends the text after the characters actually read; the reserve of n + 1 left room for this.
  s.data[n] = 0;
  s.length = n;
  return *this;
}

// Reads the same format as the wide form; here the wide text is the one converted, piece by piece
// on the stack.
File& File::getString(NarrowStr& s) {
  s.clear();
  UInt stored = UInt(getInt());
  Bool wide = stored & 0x80000000u;
  Int n = LimitChars(stored & 0x7FFFFFFFu, left(), wide ? 2 : 1);
  if (n == 0) return *this;
  if (s.capacity < n + 1) {
    s.del();
    s.reserve(n + 1);
  }
  if (wide) {
    Char piece[STRING_PIECE];
    Int done = 0;
    while (done < n) {
      Int c = n - done < STRING_PIECE ? n - done : STRING_PIECE;
      Int r = getUpTo(piece, c * 2) / 2;
      for (Int k = 0; k < r; k++) s.data[done + k] = WideToNarrowChar(piece[k]);
      done += r;
      if (r < c) break;
    }
    n = done;
  } else {
    n = getUpTo(s.data, n);
  }
  s.data[n] = 0;
  s.length = n;
  return *this;
}

Str File::getString() {
  Str s;
  getString(s);
  return s;
}

// Reads a form without the wide flag: a character count, then UTF-16 text with its terminator. The
// terminator is read too, so that the position ends behind it. A count of 3 takes 4 characters and
// keeps 3; with 4 bytes left it takes and keeps 2.
Str File::getStringOld() {
  Str s;
  // Held in 64 bits so that stored + 1 cannot wrap to 0 for the largest count.
  ULong stored = UInt(getInt());
  // The stored characters and the terminator, as far as the stream holds them.
  Int take = LimitChars(stored + 1, left(), 2);
  if (take == 0) return s;
  s.reserve(take + 1);
  Int got = getUpTo(s.data, take * 2) / 2;
  Int n = ULong(got) < stored ? got : Int(stored);
  s.data[n] = 0;
  s.length = n;
  return s;
}

// The same layout as getStringOld() with one byte a character, copied without conversion.
NarrowStr File::getStringOldNarrow() {
  NarrowStr s;
  ULong stored = UInt(getInt());
  Int take = LimitChars(stored + 1, left(), 1);
  if (take == 0) return s;
  s.reserve(take + 1);
  Int got = getUpTo(s.data, take);
  Int n = ULong(got) < stored ? got : Int(stored);
  s.data[n] = 0;
  s.length = n;
  return s;
}

}  // namespace OE
