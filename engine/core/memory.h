#pragma once

#include "engine/core/types.h"

namespace OE {

// Allocation. Every block comes from the C heap and is counted (LiveAllocations); an
// exhausted heap ends the program. The global
// new and delete operators go through here too; of their blocks, those asked
// for by shared libraries the program loads (not the engine's) are not counted.
void* Alloc(UInt size);
void* AllocZero(UInt size);
// Alloc for big arrays: from 4 MiB on the block starts on a large-page boundary and asks for
// large pages, so that writing it through costs a fault per 2 MiB, not per 4 KiB. Free frees it.
void* AllocLarge(UInt size);
void FreeBlock(void* data);  // releases one block from Alloc; null does nothing
void ReallocBlock(void*& data, Int newSize, Int oldSize);
// Counted blocks not yet freed (the leak report at exit).
Int LiveAllocations();
// Bytes held in counted blocks now, and the most since the last reset.
ULong AllocatedBytes();
ULong PeakAllocatedBytes();
void ResetPeakAllocatedBytes();
// A limit above 0 makes a request that would take the counted bytes beyond it end the
// program as an exhausted heap does (checks of damaged-input handling); 0 removes it.
void SetAllocationLimit(ULong bytes);
// The fatal end of an allocation of size bytes that cannot be had.
[[noreturn]] void AllocFailed(ULong size);

template <typename T>
inline T*& Alloc(T*& data, UInt size) {
  data = static_cast<T*>(Alloc(size));
  return data;
}

template <typename T>
inline void Free(T*& data) {
  if (data) {
    FreeBlock(const_cast<void*>(static_cast<const void*>(data)));
    data = nullptr;
  }
}

// Byte sizes.
template <typename T>
inline void Realloc(T*& data, Int newSize, Int oldSize) {
  void* p = const_cast<void*>(static_cast<const void*>(data));
  ReallocBlock(p, newSize, oldSize);
  data = static_cast<T*>(p);
}

// Arrays of pointers: counts of pointers.
template <typename T>
inline void Realloc(T**& data, Int newCount, Int oldCount) {
  void* p = data;
  ReallocBlock(p, newCount * Int(sizeof(void*)), oldCount * Int(sizeof(void*)));
  data = static_cast<T**>(p);
}

// A piece inside a block of one's own that Free and Realloc treat like a piece of an arena
// (left in place): the PIECE_HEAD_BYTES bytes at `at` become its head and the piece that follows
// them is returned (8-byte aligned when `at` is). The block must outlive every holder of it.
constexpr Int PIECE_HEAD_BYTES = 8;
void* MarkPiece(void* at);

// Many small blocks cut from a few large ones, released together by del() or the
// destructor. Free and Realloc take a block of the arena like one of Alloc but leave its
// memory in place, so a Str or _Memc can hold one and still grow or be freed as usual;
// nothing may hold one after the arena is deleted. A copy starts empty, an assigned copy
// keeps its own blocks, and a moved arena takes the other's blocks (a move assignment
// keeps its own too).
struct MemArena {
  MemArena() = default;
  MemArena(const MemArena&) {}
  MemArena(MemArena&& other) : last(other.last), at(other.at), end(other.end), next(other.next) { other.forget(); }
  MemArena& operator=(const MemArena&) { return *this; }
  MemArena& operator=(MemArena&& other);
  ~MemArena() { del(); }

  // A block of size bytes, 8-byte aligned, content undefined; null for size 0. Ends the
  // program like Alloc when the memory cannot be had.
  void* alloc(UInt size);
  // Room for about size bytes of pieces: a block of that size (at most the largest one that
  // growth makes) now, unless the free part of the newest block holds them: one block sized
  // once instead of many grown to it.
  void reserve(UInt size);
  void del();

 private:
  Byte* last = nullptr;  // the newest large block; each starts with the address of the one before
  Byte* at = nullptr;    // the free part of the newest block
  Byte* end = nullptr;
  UInt next = 0;         // size of the next large block

  static Byte* newBlock(UInt size);
  void forget() {
    last = at = end = nullptr;
    next = 0;
  }
};

// Raw memory. Null pointers and zero sizes or counts do nothing.
void ZeroMem(void* data, Int size);
void SetMem(void* data, Byte value, Int size);
void CopyMem(void* dest, const void* src, Int size);  // overlapping ranges allowed
// Copies the elements whose mask byte is non-zero, packed one after another.
void CopyMasked(void* dest, const void* src, const Byte* mask, Int count, Int elementSize);
void Copy8To32(void* dest, const void* src, Int count);
void Copy16To32(void* dest, const void* src, Int count);
void Copy24To32(void* dest, const void* src, Int count);
void Copy32To8(void* dest, const void* src, Int count);
void Copy32To16(void* dest, const void* src, Int count);
void Copy32To24(void* dest, const void* src, Int count);
void Swap(void* a, void* b, Int size);
void ReverseOrder(void* data, Int count, Int elementSize);
void RotateOrder(void* data, Int count, Int elementSize, Int offset);

}  // namespace OE
