#pragma once

#include <new>

#include "engine/core/lock.h"
#include "engine/core/pool.h"
#include "engine/core/types.h"

namespace OE {

// Failure modes of a map: what get does when a key is missing.
enum : Int {
  MAP_NULL_OR_EXIT = 0,  // get gives null; operator() ends the program
  MAP_NULL = 1,          // get gives null; nothing stays
  MAP_DUMMY = 2,         // a dummy element stays under the key and its value is returned
  MAP_FIND_ONLY = 3,     // nothing is ever created
  MAP_NO_CREATE = 4,     // elements are made without calling create (dummies)
};

// Element flags.
enum : UInt {
  MAP_ELM_DUMMY = 1,     // exists without a successfully created value
  MAP_ELM_CREATING = 2,  // its value is being created
};

using MapCreateFunc = Bool (*)(void* value, const void* key, void* user);
using MapCompareFunc = Int (*)(const void* a, const void* b);  // negative, 0 or positive
using MapCopyKeyFunc = void (*)(void* dest, const void* src);

template <typename K = void, typename V = void>
struct Map;

// The thread-safe, key-sorted map that creates missing values through its create callback.
// Elements live in a pool (a value's address stays valid while it is in the map); an array
// of element pointers sorted by key gives binary search. Each element is a 32-bit flags word,
// the key at keyOffset and the value at dataOffset. Map<> is the untyped core.
template <>
struct Map<void, void> {
  Int mode = MAP_NULL_OR_EXIT;
  Int count = 0;        // elements in the order array
  Int keyOffset = 0;
  Int dataOffset = 0;
  Byte** order = nullptr;  // capacity always that of the pool's valid list
  MemPool elements;
  CriticalSection section;  // taken by every public operation
  void* user = nullptr;
  MapCreateFunc create = nullptr;
  MapCompareFunc compare = nullptr;
  MapCopyKeyFunc copyKey = nullptr;

  Map(Int blockElements, MapCreateFunc create, MapCompareFunc compare, void* user, MapCopyKeyFunc copyKey);
  Map(const Map&) = delete;
  Map& operator=(const Map&) = delete;
  ~Map() { del(); }

  void* get(const void* key);
  // get; in mode 0 a key that cannot be created ends the program.
  void* operator()(const void* key);
  void* find(const void* key);  // an existing element's value, never creating
  void remove(Int i);           // the element at pool position i
  void del();
  void lock() { section.enter(); }
  void unlock() { section.leave(); }

  // The element whose key compares equal, with its order index; else null with the index
  // where the key would be inserted.
  Byte* findElm(const void* key, Int& index) const;
  void addOrder(Byte* elm, Int index);
  void removeOrder(const void* key);

  UInt& flags(Byte* elm) const { return *reinterpret_cast<UInt*>(elm); }
  void* keyOf(Byte* elm) const { return elm + keyOffset; }
  void* valueOf(Byte* elm) const { return elm + dataOffset; }

 protected:
  // Rebuilds the element pool for a typed element layout.
  void setLayout(Int elementSize, Int keyOffset, Int dataOffset, ElementFunc construct, ElementFunc destruct);

 private:
  void fitOrder(Int oldCapacity);
};

// Default key order of a typed map: by < and > of the key type.
template <typename K>
Int MapCompareKeys(const void* a, const void* b) {
  const K& x = *static_cast<const K*>(a);
  const K& y = *static_cast<const K*>(b);
  return x < y ? -1 : y < x ? 1 : 0;
}

// A map of one key and one value type: the element layout and in-place callbacks.
template <typename K, typename V>
struct Map : Map<> {
  struct Element {
    UInt flags;
    K key;
    V value;
  };

  explicit Map(Int blockElements, MapCreateFunc create = nullptr, MapCompareFunc compare = MapCompareKeys<K>,
               void* user = nullptr)
      : Map<>(blockElements, create, compare, user, CopyKey) {
    setLayout(Int(sizeof(Element)), Int(offsetof(Element, key)), Int(offsetof(Element, value)),
              Construct, Destruct);
  }

  V* get(const K& key) { return static_cast<V*>(Map<>::get(&key)); }
  V* operator()(const K& key) { return static_cast<V*>(Map<>::operator()(&key)); }
  V* find(const K& key) { return static_cast<V*>(Map<>::find(&key)); }

  // The element at pool position i (for callers that walk the map under its lock).
  const K& key(Int i) const { return static_cast<Element*>(elements[i])->key; }
  V& value(Int i) const { return static_cast<Element*>(elements[i])->value; }

 private:
  static void Construct(void* e) {
    if (!e) return;
    Element* elm = static_cast<Element*>(e);
    new (&elm->key) K();
    new (&elm->value) V();
  }
  static void Destruct(void* e) {
    Element* elm = static_cast<Element*>(e);
    elm->value.~V();
    elm->key.~K();
  }
  static void CopyKey(void* dest, const void* src) { *static_cast<K*>(dest) = *static_cast<const K*>(src); }
};

}  // namespace OE
