/*
 * Stores elements in a pool and finds them by binary search through an array of pointers sorted by
 * key. A lookup that misses may add an element, enter it in the order and run the create callback,
 * all with the section held. The mode then decides whether a failed element is dropped or stays as
 * a dummy.
 */
#include "engine/core/map.h"

#include <cstring>

#include "engine/core/fatal_error.h"
#include "engine/core/memory.h"

namespace OE {

Map<>::Map(Int blockElements, MapCreateFunc create, MapCompareFunc compare, void* user, MapCopyKeyFunc copyKey)
    : elements(0, blockElements, nullptr, nullptr),
      user(user),
      create(create),
      compare(compare),
      copyKey(copyKey) {}

void Map<>::setLayout(Int elementSize, Int keyAt, Int dataAt, ElementFunc construct, ElementFunc destruct) {
  // The block size is read before the pool is destroyed and rebuilt in place. Pointers in the
  // order array would dangle, so this must run before elements are added.
  Int blockElements = elements.slots.blockElements;
  elements.~MemPool();
  MemPool::placementNew(&elements, elementSize, blockElements, construct, destruct);
  keyOffset = keyAt;
  dataOffset = dataAt;
}

Byte* Map<>::findElm(const void* key, Int& index) const {
  Int lo = 0, hi = count - 1;
  while (lo <= hi) {
    Int mid = Int((UInt(lo) + UInt(hi)) / 2);
    Int c = compare(key, order[mid] + keyOffset);
    if (c == 0) {
      index = mid;
      return order[mid];
    }
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  // lo is the insertion place: for 25 among 10, 20, 30 the search ends with lo = 2, in front of
  // 30.
  index = lo;
  return nullptr;
}

void Map<>::addOrder(Byte* elm, Int index) {
  // Needs a free entry at the end of the array; get calls fitOrder beforehand for this.
  std::memmove(order + index + 1, order + index, size_t(count - index) * sizeof(Byte*));
  order[index] = elm;
  count++;
}

void Map<>::removeOrder(const void* key) {
  Int index;
  if (!findElm(key, index)) return;
  count--;
  std::memmove(order + index, order + index + 1, size_t(count - index) * sizeof(Byte*));
}

void Map<>::fitOrder(Int oldCapacity) {
  if (elements.valid.capacity != oldCapacity) Realloc(order, elements.valid.capacity, oldCapacity);
}

void* Map<>::get(const void* key) {
  if (!key) return nullptr;
  SectionHold hold(section);
  Int index;
  // The section is recursive, so create may call back into the map; asking for the key under
  // creation gives null, not an unfinished value.
  if (Byte* elm = findElm(key, index)) return flags(elm) & MAP_ELM_CREATING ? nullptr : valueOf(elm);
  if (mode == MAP_FIND_ONLY) return nullptr;

  Int oldCapacity = elements.valid.capacity;
  Byte* elm = static_cast<Byte*>(elements.addNew());
  fitOrder(oldCapacity);
  if (mode == MAP_NO_CREATE) {
    flags(elm) = MAP_ELM_DUMMY;
    copyKey(keyOf(elm), key);
    addOrder(elm, index);
    return valueOf(elm);
  }
  flags(elm) = MAP_ELM_CREATING;
  copyKey(keyOf(elm), key);
  // The element is entered before create runs, so a nested get for the same key finds it and does
  // not start a second creation.
  addOrder(elm, index);
  if (create && create(valueOf(elm), key, user)) {
    flags(elm) &= ~MAP_ELM_CREATING;
    return valueOf(elm);
  }
  // Removed by key, not by index, since create may have shifted the order.
  removeOrder(key);
  if (mode == MAP_DUMMY) {
    flags(elm) = MAP_ELM_DUMMY;
    copyKey(keyOf(elm), key);
    // The create callback may have added other keys: look the place up again.
    findElm(key, index);
    addOrder(elm, index);
    return valueOf(elm);
  }
  elements.removeData(elm, false);
  return nullptr;
}

void* Map<>::operator()(const void* key) {
  void* value = get(key);
  // The program also ends here in mode 0 when the key's value is still being created.
  if (!value && key && mode == MAP_NULL_OR_EXIT) Exit(u"Can't create object in 'Map' from key");
  return value;
}

void* Map<>::find(const void* key) {
  if (!key) return nullptr;
  SectionHold hold(section);
  Int index;
  Byte* elm = findElm(key, index);
  return elm && !(flags(elm) & MAP_ELM_CREATING) ? valueOf(elm) : nullptr;
}

void Map<>::remove(Int i) {
  SectionHold hold(section);
  if (i < 0 || i >= count) return;
  // The order entry goes first, because finding it compares the key inside the element.
  removeOrder(keyOf(static_cast<Byte*>(elements[i])));
  elements.removeSlot(i, false);
}

void Map<>::del() {
  SectionHold hold(section);
  elements.del();
  Free(order);
  count = 0;
}

}  // namespace OE
