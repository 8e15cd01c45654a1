#pragma once

#include "engine/core/array.h"

namespace OE {

// Elements with stable addresses, removable in any order; freed slots are
// reused by later additions. The live elements keep an order and are
// reached by their position 0 .. count() - 1 in it.
//
// Every slot is a header followed by the element. The header holds, for a
// live element, its position in the valid list; for a freed slot, its
// position in the abandoned list with bit 31 set. It is a 32-bit word padded
// to 8 bytes so that the elements keep the alignment of pointers and doubles.
struct MemPool {
  static constexpr Int HEADER_SIZE = 8;
  static constexpr UInt ABANDONED = 0x80000000u;

  _Memb slots;           // header + element each; no callbacks of its own
  _Memc<UInt> valid;     // slot numbers of the live elements, in their order
  _Memc<> abandoned;     // slot numbers free for reuse, used as a stack
  ElementFunc construct = nullptr;
  ElementFunc destruct = nullptr;

  MemPool(Int elementSize, Int blockElements, ElementFunc construct, ElementFunc destruct);
  MemPool(const MemPool&) = delete;
  MemPool& operator=(const MemPool&) = delete;
  ~MemPool() { del(); }

  // Constructs a pool in place at a non-null address (over raw memory or a
  // destroyed pool); null does nothing.
  static void placementNew(void* address, Int elementSize, Int blockElements, ElementFunc construct,
                           ElementFunc destruct);

  Int count() const { return valid.count; }

  void* addNew();
  void* insertNew(Int i);
  void* operator[](Int i) const { return static_cast<Byte*>(slots[Int(valid[i])]) + HEADER_SIZE; }
  Int slotIndex(const void* element) const;
  void removeSlot(Int i, Bool keepOrder);
  void removeLast() { removeSlot(count() - 1, false); }
  MemPool& removeData(const void* element, Bool keepOrder);
  void setCount(Int n);
  // Room for n more removals without growing the list of freed slots (a batch of removals
  // then allocates nothing).
  void reserveRemovals(Int n) { abandoned.reserve(abandoned.count + n); }
  void swapOrder(Int a, Int b);
  void clear();
  void del();

 private:
  UInt& header(UInt slot) const { return *static_cast<UInt*>(slots[Int(slot)]); }
};

}  // namespace OE
