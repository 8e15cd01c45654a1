/*
 * Hands out fixed slots and tracks them in two lists of slot numbers, valid for live elements and
 * abandoned for free ones. A live slot's header repeats its position in valid, which lets
 * slotIndex go from a pointer to a position without searching. Any change to the order in valid
 * must therefore rewrite the headers concerned, as swapOrder and removeSlot do.
 */
#include "engine/core/pool.h"

namespace OE {

namespace {

// Header and element, rounded so that every slot starts 8-byte aligned.
Int SlotSize(Int elementSize) {
  // Adding 7 and clearing the low three bits rounds up: 12 element bytes give 8 + 12 + 7 = 27,
  // then 24.
  Long size = (Long(MemPool::HEADER_SIZE) + (elementSize > 0 ? elementSize : 0) + 7) & ~Long(7);
  if (size > 0x7FFFFFFF) AllocFailed(ULong(size));
  return Int(size);
}

}  // namespace

MemPool::MemPool(Int elementSize, Int blockElements, ElementFunc construct, ElementFunc destruct)
    : slots(SlotSize(elementSize), blockElements, nullptr, nullptr),
      abandoned(4, nullptr, nullptr),
      construct(construct),
      destruct(destruct) {}

void MemPool::placementNew(void* address, Int elementSize, Int blockElements, ElementFunc construct,
                           ElementFunc destruct) {
  if (address) new (address) MemPool(elementSize, blockElements, construct, destruct);
}

void* MemPool::addNew() {
  UInt slot;
  if (abandoned.count > 0) {
    slot = *static_cast<UInt*>(abandoned[abandoned.count - 1]);
    abandoned.removeLast();
  } else {
    slot = UInt(slots.addCount(1));
  }
  header(slot) = UInt(valid.count);
  valid.add(slot);
  void* element = static_cast<Byte*>(slots[Int(slot)]) + HEADER_SIZE;
  CallElement(construct, element);
  return element;
}

void* MemPool::insertNew(Int i) {
  void* element = addNew();
  Int k = count() - 1;
  if (i < 0) i = 0;
  // Neighbour swaps carry the new element down from the end and keep the others in order; an i at
  // or beyond the end leaves it last.
  for (; k > i; k--) swapOrder(k - 1, k);
  return element;
}

Int MemPool::slotIndex(const void* element) const {
  if (!element) return -1;
  // Reads the word in front of the pointer, so the argument must be null or the start of a slot's
  // element.
  UInt h = *reinterpret_cast<const UInt*>(static_cast<const Byte*>(element) - HEADER_SIZE);
  if (h >= UInt(count())) return -1;  // also every abandoned header (bit 31)
  if ((*this)[Int(h)] != element) return -1;
  return Int(h);
}

void MemPool::removeSlot(Int i, Bool keepOrder) {
  if (i < 0 || i >= count()) return;
  UInt slot = valid[i];
  void* element = (*this)[i];
  // The element leaves the order before it is destroyed: a destructor that removes other
  // elements of this pool (or asks for this one) sees a consistent pool without it.
  valid.remove(i, keepOrder);
  if (keepOrder) {
    // Closing the gap moves each later element down one position; without keepOrder just position
    // i has a new occupant.
    for (Int k = i; k < count(); k++) header(valid[k]) = UInt(k);
  } else if (i < count()) {
    header(valid[i]) = UInt(i);
  }
  // The mark makes slotIndex answer -1 for this element while its destructor runs. The slot joins
  // the free list afterwards, so an element added by the destructor cannot land in it, and the
  // list's count is read late because the destructor may have changed it.
  header(slot) = ABANDONED;
  CallElement(destruct, element);
  header(slot) = UInt(abandoned.count) | ABANDONED;
  *static_cast<UInt*>(abandoned.addNew()) = slot;
}

MemPool& MemPool::removeData(const void* element, Bool keepOrder) {
  Int i = slotIndex(element);
  if (i >= 0) removeSlot(i, keepOrder);
  return *this;
}

void MemPool::setCount(Int n) {
  if (n < 0) n = 0;
  while (count() < n) addNew();
  while (count() > n) removeSlot(count() - 1, false);
}

void MemPool::swapOrder(Int a, Int b) {
  if (a == b || a < 0 || b < 0 || a >= count() || b >= count()) return;
  UInt sa = valid[a], sb = valid[b];
  valid[a] = sb;
  valid[b] = sa;
  header(sb) = UInt(a);
  header(sa) = UInt(b);
}

void MemPool::clear() {
  for (Int i = count() - 1; i >= 0; i--) CallElement(destruct, (*this)[i]);
  slots.clear();
  valid.clear();
  abandoned.clear();
}

void MemPool::del() {
  clear();
  slots.del();
  valid.del();
  abandoned.del();
}

}  // namespace OE
