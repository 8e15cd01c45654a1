/*
 * Backs PhysX streams with memory and draws PhysX meshes through the shared draw batch. Writes
 * append to a block that grows on demand; reads walk a pointer towards a fixed end and yield zeros
 * when too little is left. For drawing, a mesh is saved to a descriptor, its layout and indexes
 * are checked, and its triangles are then sent as lines.
 */
#include "engine/mesh/memory_stream.h"

#include <climits>

#include "engine/app/draw_batch.h"
#include "engine/core/memory.h"
#include "engine/math/vec.h"

namespace OE {

MemoryWriteBuffer::~MemoryWriteBuffer() { Free(data); }

Phys::Stream& MemoryWriteBuffer::storeBuffer(const void* buffer, std::uint32_t size) {
  ULong need = ULong(currentSize) + size;
  if (need > maxSize) {
    // The extra 8192 bytes spare a reallocation on each small write: 100 bytes stored plus 50 new
    // ones in a full block give a capacity of 8342.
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
  // A value is read whole or not at all. With 3 bytes left, readDword returns 0 and does not
  // advance, so readByte can still fetch them.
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
  // As with single values, a request beyond the end consumes nothing; dest is zeroed so the caller
  // never sees stale bytes.
  if (ULong(end - buffer) < size) {
    ZeroMem(dest, Int(size));
    return;
  }
  CopyMem(dest, buffer, Int(size));
  buffer += size;
}

// Expects tightly packed points of three floats and 32-bit indexes. Indexes are not checked here,
// so the caller must ensure that they lie within the points.
void DrawNxMeshDesc(const void* points, const void* triangles, UInt count, Bool solid) {
  if (!points || !triangles || !count) return;
  const Byte* p = static_cast<const Byte*>(points);
  const Byte* t = static_cast<const Byte*>(triangles);
  DrawBatch& b = TheDrawBatch;
  for (UInt i = 0; i < count; i++, t += 12) {
    std::uint32_t ind[3];
    CopyMem(ind, t, 12);
    Vec v[3];
    for (Int k = 0; k < 3; k++) CopyMem(&v[k], p + ULong(ind[k]) * 12, 12);
    if (solid) {
      b.tri(v[0], v[1], v[2]);
    } else {
      b.line(v[0], v[1]);
      b.line(v[1], v[2]);
      b.line(v[2], v[0]);
    }
  }
  b.end();
}

namespace {

template <typename Desc>
void DrawDesc(const Desc& d) {
  // Other strides, such as those of 16-bit indexes, are not drawn, because DrawNxMeshDesc steps by
  // 12 bytes in both arrays.
  if (d.pointStrideBytes != 12 || d.triangleStrideBytes != 12 || !d.triangles) return;
  const Byte* t = static_cast<const Byte*>(d.triangles);
  // The indexes are all checked before drawing starts, so one out of range suppresses the whole
  // mesh.
  for (ULong i = 0; i < ULong(d.numTriangles) * 3; i++) {
    std::uint32_t ind;
    CopyMem(&ind, t + i * 4, 4);
    if (ind >= d.numVertices) return;
  }
  DrawNxMeshDesc(d.points, d.triangles, d.numTriangles, false);
}

}  // namespace

void DrawNxMesh(const Phys::ConvexMesh& mesh) {
  Phys::ConvexMeshDesc d;
  // Zeroing first means that fields saveToDesc does not fill hold no random values when DrawDesc
  // tests them.
  ZeroMem(&d, Int(sizeof(d)));
  if (mesh.saveToDesc(d)) DrawDesc(d);
}

void DrawNxMesh(const Phys::TriangleMesh& mesh) {
  Phys::TriangleMeshDesc d;
  ZeroMem(&d, Int(sizeof(d)));
  d.heightFieldVerticalAxis = 255;
  d.convexEdgeThreshold = 0.001f;
  if (mesh.saveToDesc(d)) DrawDesc(d);
}

}  // namespace OE
