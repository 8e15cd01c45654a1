#pragma once

#include <type_traits>

#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/core/types.h"

namespace OE {

class Secure;
struct Pak;
struct PakEntry;

// Kinds of a file stream.
enum : Byte {
  FILE_NONE = 0,
  FILE_OS = 1,       // an operating-system file, through the buffer
  FILE_MEMORY = 2,   // a read-only memory block of the caller
  FILE_GROWING = 3,  // growing memory made of blocks
};

constexpr Int FILE_BUFFER_SIZE = 524288;   // buffer of an operating-system file
constexpr Int FILE_DIRECT_READ = 65536;    // reads still wanting this much bypass the buffer
constexpr Int FILE_COPY_BUFFER = 2097152;  // largest work buffer of copyTo

// The engine's byte stream: nothing, an operating-system file, a memory block, growing
// memory, or a part of another source (a pak entry). Positions and sizes are 64-bit; an
// optional cipher is applied to every byte at its absolute position in the source.
struct File {
  Byte kind = FILE_NONE;
  Byte bufferMode = 0;   // FILE_OS: 0 the buffer holds bytes read ahead, 1 bytes to write
  ULong offset = 0;      // where the stream starts in its source
  ULong pos = 0;         // relative to offset
  ULong size = 0;
  Pak* pak = nullptr;    // the pak whose file or memory this stream reads
  Secure* cipher = nullptr;
  _Memb blocks{1, 32, nullptr, nullptr};  // FILE_GROWING: bytes, elements never move
  Byte* data = nullptr;  // FILE_OS: the owned buffer; FILE_MEMORY: the caller's block
  Int bufferCount = 0;   // FILE_OS: bytes unread (reading) or waiting (writing)
  Int bufferPos = 0;     // FILE_OS reading: where the unread bytes start
  Int descriptor = -1;   // FILE_OS

  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // True when the pending bytes of a written file reached the system and it closed the file.
  Bool close();
  Bool flush();

  // Opening; each closes first and returns true on success (a failure leaves it closed).
  Bool openRead(Str name, Secure* cipher = nullptr);  // paks, then the disk, then the data folder
  Bool openRead(Pak& pak, PakEntry& entry);
  Bool openReadOS(Str name, Secure* cipher = nullptr);
  Bool openWrite(Str name, Secure* cipher = nullptr);
  Bool openAppend(Str name, Secure* cipher = nullptr);
  Bool openMemory(const void* data, Int size, Secure* cipher = nullptr);
  Bool openGrowingMemory(Int blockSize, Secure* cipher = nullptr);
  // The same, or the program ends with "Can't open/create/append" and the name.
  File& openReadOrExit(Str name, Secure* cipher = nullptr);
  File& openReadOrExit(Pak& pak, PakEntry& entry);
  File& openWriteOrExit(Str name, Secure* cipher = nullptr);
  File& openAppendOrExit(Str name, Secure* cipher = nullptr);

  // Position and size.
  Bool seek(Long newPos);
  Bool skip(Long n) { return seek(Long(pos) + n); }
  Bool atEnd() const { return pos >= size; }
  ULong left() const { return pos < size ? size - pos : 0; }  // bytes a read can still get
  void clearMemory();
  // A sub-stream of newSize bytes from the current position; popLimit ends it, keeping what
  // was read inside. The new size never reaches past what the stream holds.
  void pushLimit(Long& savedSize, Long& savedPos, Long newSize);
  void popLimit(Long& savedSize, Long& savedPos);

  // Raw transfers. getUpTo returns the bytes read and zero-fills the rest of data.
  Int getUpTo(void* data, Int size);
  Bool get(void* data, Int size) { return size < 1 ? size == 0 : getUpTo(data, size) == size; }
  Bool put(const void* data, Int size);  // null data writes zero bytes
  // Copies size bytes (negative: all that is left) to dest through a work buffer (the
  // caller's, or one of workSize bytes, or one of at most 2 MiB).
  Bool copyTo(File& dest, Int workSize = 0, void* work = nullptr, Long size = -1,
              Bool flush = false);

  // Fixed-size typed transfers, little-endian; a value read past the end is zero-filled.
  Byte getByte() {
    Int n;
    const Byte* p = readable(n);
    if (n > 0) {
      consume(1);
      return *p;
    }
    Byte b;
    getUpTo(&b, 1);
    return b;
  }
  // The bytes a read can take right now without a system call or a cipher: the unread rest
  // of an operating-system file's buffer, or of a memory block without cipher. count 0 when
  // there are none (getUpTo then does the work).
  const Byte* readable(Int& count) const {
    ULong most = left();
    if (kind == FILE_OS && bufferMode == 0 && bufferCount > 0 && most) {
      count = ULong(bufferCount) < most ? bufferCount : Int(most);
      return data + bufferPos;
    }
    if (kind == FILE_MEMORY && !cipher && most) {
      count = most < 0x7FFFFFFFu ? Int(most) : 0x7FFFFFFF;
      return data + offset + pos;
    }
    count = 0;
    return nullptr;
  }
  // Takes n of the bytes readable gave, as a read of them would.
  void consume(Int n) {
    if (kind == FILE_OS) {
      bufferPos += n;
      bufferCount -= n;
    }
    pos += ULong(n);
  }
  Int getInt() {
    Int i;
    getUpTo(&i, 4);
    return i;
  }
  Bool putInt(Int i) { return put(&i, 4); }
  template <typename T>
    requires(std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>)
  File& operator>>(T& value) {
    getUpTo(&value, Int(sizeof(T)));
    return *this;
  }
  template <typename T>
    requires(std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>)
  File& operator<<(const T& value) {
    put(&value, Int(sizeof(T)));
    return *this;
  }

  // Variable-length integers: 1 to 5 bytes.
  File& putVarUInt(UInt value);
  File& getVarUInt(UInt& value);
  File& getVarInt(Int& value);
  File& putVarInt(Int value);

  // The string form: u32 length, bit 31 set when UTF-16 characters follow, else one byte
  // per character; no terminator. A null text is written as the empty string. Reads never
  // take more characters than the stream still holds.
  File& putString(const Char* t);
  File& putString(const Char8* t);
  File& putString(const Str& s) { return putString(s.data); }
  File& getString(Str& s);
  File& getString(NarrowStr& s);
  Str getString();
  // The old forms: u32 length L, then L + 1 characters including the terminator.
  Str getStringOld();
  NarrowStr getStringOldNarrow();

 private:
  Bool openOS(const Str& name, int flags, Byte mode, Secure* cipher);
  Int readOS(Byte* dest, Int n);
  Int writeOS(const Byte* src, Int n);
};

}  // namespace OE
