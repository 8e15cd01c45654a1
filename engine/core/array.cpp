/*
 * Keeps elements of a size known only at run time as raw bytes, and builds and destroys them
 * through two function pointers. One container holds them in a single buffer that is reallocated
 * as it grows, so element addresses last only until then; the other adds fixed blocks, so growth
 * leaves addresses valid. In both, every change of count by setCount, setCountZero, addCount,
 * addNew or operator() ends in grow, which finds memory first, then sets the count and runs
 * constructors, or runs destructors from the end. Removal destroys one element and closes the gap
 * by copying bytes, with no callback for the elements moved.
 */
#include "engine/core/array.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/fatal_error.h"
#include "engine/core/file.h"
#include "engine/core/integer.h"

namespace OE {

namespace {

// A capacity of at least n elements, a power of two that an Int holds.
Int CapacityFor(Int n, Int elementSize) {
  UInt c = NextPowerOf2(UInt(n));
  // 2^30 is the largest power of two an Int holds, so a request above it cannot be rounded up. For
  // smaller ones, n = 5 gives 8.
  if (c > 0x40000000u) AllocFailed(ULong(c) * ULong(elementSize > 0 ? elementSize : 1));
  // Called only for its check: it ends the program when the rounded capacity needs more bytes than
  // an Int can count.
  ArrayBytes(Int(c), elementSize);
  return Int(c);
}

// Typed containers pass NoOp for plain types, so both it and null mean that per-element loops can
// be skipped.
Bool Trivial(ElementFunc f) { return !f || f == static_cast<ElementFunc>(NoOp); }

}  // namespace

Int ArrayBytes(Int count, Int elementSize) {
  // Multiplied in 64 bits so that an overflow is seen: 65536 elements of 65536 bytes would wrap to
  // 0 in 32 bits.
  Long bytes = Long(count) * Long(elementSize);
  if (bytes > 0x7FFFFFFF) AllocFailed(ULong(bytes));
  return Int(bytes);
}

// ---------------------------------------------------------------------------
// _Memc

_Memc<void>::_Memc(Int elementSize, ElementFunc construct, ElementFunc destruct)
    : elementSize(elementSize), construct(construct), destruct(destruct) {}

_Memc<void>::_Memc(_Memc&& other)
    : count(other.count),
      elementSize(other.elementSize),
      capacity(other.capacity),
      data(other.data),
      construct(other.construct),
      destruct(other.destruct) {
  // The source keeps its element size and callbacks, so it remains a usable empty array, and its
  // destructor has no elements left to destroy.
  other.count = other.capacity = 0;
  other.data = nullptr;
}

void _Memc<void>::takeOver(_Memc& other) {
  // Must come first: the old elements need the old callbacks and size, which are overwritten
  // below. The caller must rule out other being this same array, or its elements would be lost.
  del();
  count = other.count;
  elementSize = other.elementSize;
  capacity = other.capacity;
  data = other.data;
  construct = other.construct;
  destruct = other.destruct;
  other.count = other.capacity = 0;
  other.data = nullptr;
}

void _Memc<void>::grow(Int n, Bool zero) {
  if (n < 0) n = 0;
  if (n > count) {
    if (n > capacity) {
      Int c = CapacityFor(n, elementSize);
      Realloc(data, ArrayBytes(c, elementSize), ArrayBytes(capacity, elementSize));
      capacity = c;
    }
    Int old = count;
    count = n;
    if (Trivial(construct)) {
      // Plain elements: one call for the whole run.
      if (zero) ZeroMem((*this)[old], (n - old) * elementSize);
      return;
    }
    for (Int i = old; i < n; i++) {
      if (zero) ZeroMem((*this)[i], elementSize);
      CallElement(construct, (*this)[i]);
    }
  } else if (Trivial(destruct)) {
    // With no destructor to run, shrinking only lowers the count; the buffer and capacity stay for
    // later growth.
    count = n;
  } else {
    while (count > n) CallElement(destruct, (*this)[--count]);
  }
}

void _Memc<void>::setCount(Int n) { grow(n, false); }

void _Memc<void>::reserve(Int n) {
  if (n <= capacity) return;
  Realloc(data, ArrayBytes(n, elementSize), ArrayBytes(capacity, elementSize));
  capacity = n;
}
void _Memc<void>::setCountZero(Int n) { grow(n, true); }

Int _Memc<void>::addCount(Int n) {
  Int old = count;
  if (n > 0) setCount(count + n);
  return old;
}

void* _Memc<void>::addNew() { return (*this)[addCount(1)]; }

void* _Memc<void>::insertNew(Int i) {
  if (i < 0) i = 0;
  if (i > count) i = count;
  Int n = count + 1;
  if (n <= capacity) {
    CopyMem((*this)[i + 1], (*this)[i], (count - i) * elementSize);
  } else {
    // The two parts are copied straight to their final places, leaving a gap at i. With 4 elements
    // and i = 1, one goes to slot 0 and three go to slots 2 to 4.
    Int c = CapacityFor(n, elementSize);
    Byte* fresh = static_cast<Byte*>(Alloc(UInt(ArrayBytes(c, elementSize))));
    CopyMem(fresh, data, i * elementSize);
    CopyMem(fresh + (i + 1) * elementSize, (*this)[i], (count - i) * elementSize);
    Free(data);
    data = fresh;
    capacity = c;
  }
  count = n;
  // The slot still holds old or uninitialised bytes, so for a plain type the caller must fill it
  // in.
  CallElement(construct, (*this)[i]);
  return (*this)[i];
}

void _Memc<void>::removeLast() {
  if (count > 0) CallElement(destruct, (*this)[--count]);
}

void _Memc<void>::remove(Int i, Bool keepOrder) {
  if (i < 0 || i >= count) return;
  CallElement(destruct, (*this)[i]);
  if (i < count - 1) {
    if (keepOrder) {
      CopyMem((*this)[i], (*this)[i + 1], (count - 1 - i) * elementSize);
    } else {
      // The last element fills the hole, so its index changes: removing 1 of 5 elements puts
      // element 4 at index 1.
      CopyMem((*this)[i], (*this)[count - 1], elementSize);
    }
  }
  count--;
}

void _Memc<void>::removeData(const void* element, Bool keepOrder) {
  const Byte* e = static_cast<const Byte*>(element);
  if (!e || !data || elementSize <= 0 || e < data || e >= data + Long(count) * elementSize) return;
  // An address inside an element also finds it, as the division rounds down: offset 30 with
  // 12-byte elements gives index 2.
  remove(Int((e - data) / elementSize), keepOrder);
}

void _Memc<void>::clear() {
  if (Trivial(destruct)) count = 0;
  while (count > 0) CallElement(destruct, (*this)[--count]);
}

void _Memc<void>::del() {
  clear();
  Free(data);
  capacity = 0;
}

void* _Memc<void>::operator()(Int i) {
  if (i < 0) Exit(u"i<0 inside _Memc::operator(Int i)");
  // Elements skipped over are created too: with count 2, asking for index 5 makes 2 to 5.
  if (i >= count) setCountZero(i + 1);
  return (*this)[i];
}

void _Memc<void>::copyTo(void* dest) const { CopyMem(dest, data, count * elementSize); }
// The current count sets how much is read, so it must be set beforehand; existing elements are
// overwritten without their destructors.
void _Memc<void>::copyFrom(const void* src) { CopyMem(data, src, count * elementSize); }

Bool _Memc<void>::saveRaw(File& f) const {
  Int n = count;
  Bool counted = f.put(&n, 4);
  Bool stored = f.put(data, ArrayBytes(count, elementSize));
  return counted && stored;
}

// The count is checked against what the stream still holds, so a damaged
// count fails here instead of sizing the array after it.
Bool _Memc<void>::loadRaw(File& f) {
  Int n = 0;
  if (!f.get(&n, 4)) {
    setCount(0);
    return false;
  }
  ULong bytes = ULong(n < 0 ? 0 : n) * ULong(elementSize < 0 ? 0 : elementSize);
  if (n < 0 || bytes > f.left() || bytes > 0x7FFFFFFFu) {
    setCount(0);
    return false;
  }
  setCount(n);
  // A short read returns false but leaves the count at n.
  return f.get(data, Int(bytes));
}

// ---------------------------------------------------------------------------
// _Memb

namespace {

// An element function with nothing to do: elements of trivial types are made and dropped by
// counting alone.
}  // namespace

_Memb::_Memb(Int elementSize, Int blockElements, ElementFunc construct, ElementFunc destruct)
    : elementSize(elementSize), construct(construct), destruct(destruct) {
  // At most 2^30 elements per block, so that the count stays an Int.
  UInt want = UInt(blockElements < 0 ? 0 : blockElements);
  // Rounded up so that shift and mask can replace division: 100 becomes 128, with shift 7.
  this->blockElements = Int(NextPowerOf2(want < 0x40000000u ? want : 0x40000000u));
  shift = HighestBit(UInt(this->blockElements));
}

void _Memb::grow(Int n, Bool zero) {
  if (n < 0) n = 0;
  if (n > count) {
    // Rounds up to whole blocks: 33 elements in blocks of 16 need 3, and the table then gets 4.
    Long needed = (Long(n) + blockElements - 1) >> shift;
    if (needed > blocks) {
      if (elementSize == 0) {
        Exit(
            u"Attempting to create an object of zero size in Memb container.\n"
            u"The Memb is not initialized or it is abstract and 'replaceClass' hasn't been called.");
      }
      Int blockBytes = ArrayBytes(blockElements, elementSize);
      Int table = CapacityFor(Int(needed), Int(sizeof(Byte*)));
      Realloc(blockTable, table, blocks);
      Realloc(blockOrder, table * Int(sizeof(Int)), blocks * Int(sizeof(Int)));
      for (; blocks < table; blocks++) {
        blockTable[blocks] = static_cast<Byte*>(arena ? arena->alloc(UInt(blockBytes)) : Alloc(UInt(blockBytes)));
        blockOrder[blocks] = blocks;
      }
      // Only the order list is sorted. The table must keep its sequence, because a block's place
      // there determines its elements' indices.
      std::sort(blockOrder, blockOrder + blocks, [this](Int a, Int b) {
        return reinterpret_cast<std::uintptr_t>(blockTable[a]) < reinterpret_cast<std::uintptr_t>(blockTable[b]);
      });
    }
    Int old = count;
    count = n;
    if (Trivial(construct)) {
      // Plain elements: zeroed a block's run at a time (a growing memory file grows by bytes).
      if (zero)
        for (Int i = old; i < n;) {
          // Stops at the block's end, as the next block may lie anywhere: with blocks of 16, i =
          // 20 leaves a run of at most 12.
          const Int run = std::min(n - i, blockElements - (i & (blockElements - 1)));
          ZeroMem((*this)[i], run * elementSize);
          i += run;
        }
      return;
    }
    for (Int i = old; i < n; i++) {
      void* e = (*this)[i];
      if (zero) ZeroMem(e, elementSize);
      CallElement(construct, e);
    }
  } else if (Trivial(destruct)) {
    count = n;
  } else {
    while (count > n) CallElement(destruct, (*this)[--count]);
  }
}

void _Memb::setCount(Int n) { grow(n, false); }
void _Memb::setCountZero(Int n) { grow(n, true); }

Int _Memb::addCount(Int n) {
  Int old = count;
  if (n > 0) setCount(count + n);
  return old;
}

void* _Memb::addNew() { return (*this)[addCount(1)]; }

void* _Memb::operator()(Int i) {
  if (i < 0) Exit(u"i<0 inside _Memb::operator(Int i)");
  if (i >= count) setCountZero(i + 1);
  return (*this)[i];
}

Int _Memb::index(const void* element) const {
  const Byte* e = static_cast<const Byte*>(element);
  if (!e || elementSize <= 0) return -1;
  // The last block that starts at or before the address, by a binary search.
  std::uintptr_t at = reinterpret_cast<std::uintptr_t>(e);
  Int lo = 0, hi = blocks;
  while (lo < hi) {
    Int mid = (lo + hi) >> 1;
    if (reinterpret_cast<std::uintptr_t>(blockTable[blockOrder[mid]]) <= at)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (!lo) return -1;
  Int b = blockOrder[lo - 1];
  std::uintptr_t offset = at - reinterpret_cast<std::uintptr_t>(blockTable[b]);
  // Blocks are not adjacent, so the address may fall in a gap after the block found.
  if (offset >= std::uintptr_t(Long(blockElements) * elementSize)) return -1;
  // For block 2 with shift 4 and 8-byte elements, offset 44 gives 32 + 5 = 37. An index at or past
  // count is an unused slot and yields -1.
  Long i = (Long(b) << shift) + Long(offset / std::uintptr_t(elementSize));
  return i < count ? Int(i) : -1;
}

void _Memb::remove(Int i, Bool keepOrder) {
  if (i < 0 || i >= count) return;
  CallElement(destruct, (*this)[i]);
  if (i < count - 1) {
    if (keepOrder) {
      // Copied singly because neighbours may be in different blocks. Pointers to later elements
      // now see the following element instead.
      for (Int k = i; k < count - 1; k++) CopyMem((*this)[k], (*this)[k + 1], elementSize);
    } else {
      CopyMem((*this)[i], (*this)[count - 1], elementSize);
    }
  }
  count--;
}

void _Memb::clear() {
  if (Trivial(destruct)) count = 0;
  while (count > 0) CallElement(destruct, (*this)[--count]);
}

void _Memb::del() {
  clear();
  while (blocks > 0) Free(blockTable[--blocks]);
  Free(blockTable);
  Free(blockOrder);
}

// ---------------------------------------------------------------------------
// Mems

void ResizeMems(void*& data, Int& count, Int n, Int elementSize) {
  if (n < 0) n = 0;
  if (n == count) return;
  void* fresh = Alloc(UInt(ArrayBytes(n, elementSize)));
  // Copies the smaller of the two counts; any elements beyond it stay uninitialised.
  CopyMem(fresh, data, (n < count ? n : count) * elementSize);
  Free(data);
  data = fresh;
  count = n;
}

void MemsNegativeIndex() { Exit(u"i<0 inside Mems::operator(Int i)"); }

}  // namespace OE
