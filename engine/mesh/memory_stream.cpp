#include "engine/mesh/memory_stream.h"

#include <climits>

#include "engine/core/memory.h"

namespace OE {

MemoryWriteBuffer::~MemoryWriteBuffer() { Free(data); }

Phys::Stream& MemoryWriteBuffer::storeBuffer(const void* buffer, std::uint32_t size) {
  ULong need = ULong(currentSize) + size;
  if (need > maxSize) {
    ULong grown = need + 8192;
    if (grown > ULong(INT_MAX)) return *this;  // beyond what one block can hold
    Realloc(data, Int(grown), Int(currentSize));
    maxSize = UInt(grown);
  }
  if (size) CopyMem(data + currentSize, buffer, Int(size));
  currentSize += size;
  return *this;
}

namespace {

template <typename T>
T Read(const Byte*& at, const Byte* end) {
  T v{};
  if (end - at >= Long(sizeof(T))) {
    CopyMem(&v, at, Int(sizeof(T)));
    at += sizeof(T);
  }
  return v;
}

}  // namespace

std::uint8_t MemoryReadBuffer::readByte() const { return Read<std::uint8_t>(buffer, end); }
std::uint16_t MemoryReadBuffer::readWord() const { return Read<std::uint16_t>(buffer, end); }
std::uint32_t MemoryReadBuffer::readDword() const { return Read<std::uint32_t>(buffer, end); }
float MemoryReadBuffer::readFloat() const { return Read<float>(buffer, end); }
double MemoryReadBuffer::readDouble() const { return Read<double>(buffer, end); }

void MemoryReadBuffer::readBuffer(void* dest, std::uint32_t size) const {
  if (ULong(end - buffer) < size) {
    ZeroMem(dest, Int(size));
    return;
  }
  CopyMem(dest, buffer, Int(size));
  buffer += size;
}

}  // namespace OE
