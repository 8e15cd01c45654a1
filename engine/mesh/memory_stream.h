#pragma once

#include "engine/core/types.h"
#include "platform/physx/physx.h"

namespace OE {

// Collects what the physics runtime cooks. Reads give zeros.
class MemoryWriteBuffer : public Phys::Stream {
 public:
  UInt currentSize = 0;  // bytes written
  UInt maxSize = 0;      // capacity
  Byte* data = nullptr;  // owned

  MemoryWriteBuffer() = default;
  ~MemoryWriteBuffer() override;
  MemoryWriteBuffer(const MemoryWriteBuffer&) = delete;
  MemoryWriteBuffer& operator=(const MemoryWriteBuffer&) = delete;

  std::uint8_t readByte() const override { return 0; }
  std::uint16_t readWord() const override { return 0; }
  std::uint32_t readDword() const override { return 0; }
  float readFloat() const override { return 0; }
  double readDouble() const override { return 0; }
  void readBuffer(void*, std::uint32_t) const override {}
  Phys::Stream& storeByte(std::uint8_t b) override { return storeBuffer(&b, 1); }
  Phys::Stream& storeWord(std::uint16_t w) override { return storeBuffer(&w, 2); }
  Phys::Stream& storeDword(std::uint32_t d) override { return storeBuffer(&d, 4); }
  Phys::Stream& storeFloat(float f) override { return storeBuffer(&f, 4); }
  Phys::Stream& storeDouble(double f) override { return storeBuffer(&f, 8); }
  // Grows the capacity to currentSize + size + 8192 when the bytes do not fit.
  Phys::Stream& storeBuffer(const void* buffer, std::uint32_t size) override;
};

// Feeds a block back to the physics runtime. Reads past the end of the block give zeros and
// do not move. Stores do nothing.
class MemoryReadBuffer : public Phys::Stream {
 public:
  mutable const Byte* buffer;  // the read position
  const Byte* end;

  MemoryReadBuffer(const void* data, UInt size)
      : buffer(static_cast<const Byte*>(data)), end(static_cast<const Byte*>(data) + size) {}

  std::uint8_t readByte() const override;
  std::uint16_t readWord() const override;
  std::uint32_t readDword() const override;
  float readFloat() const override;
  double readDouble() const override;
  void readBuffer(void* dest, std::uint32_t size) const override;
  Phys::Stream& storeByte(std::uint8_t) override { return *this; }
  Phys::Stream& storeWord(std::uint16_t) override { return *this; }
  Phys::Stream& storeDword(std::uint32_t) override { return *this; }
  Phys::Stream& storeFloat(float) override { return *this; }
  Phys::Stream& storeDouble(double) override { return *this; }
  Phys::Stream& storeBuffer(const void*, std::uint32_t) override { return *this; }
};

// Draws count triangles of a runtime mesh description (three 32-bit point indexes each,
// 12-byte strides; points are Vecs) through the draw batch in its current colour: three lines
// each, or filled when solid; the batch is ended after. Nothing when a pointer or the count is
// zero.
void DrawNxMeshDesc(const void* points, const void* triangles, UInt count, Bool solid);
// A runtime mesh drawn as lines from the description it fills in; nothing when it fills none
// or the description's strides or indexes do not fit its points.
void DrawNxMesh(const Phys::ConvexMesh& mesh);
void DrawNxMesh(const Phys::TriangleMesh& mesh);

}  // namespace OE
