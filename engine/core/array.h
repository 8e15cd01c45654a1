#pragma once

#include <new>
#include <type_traits>

#include "engine/core/memory.h"
#include "engine/core/types.h"
#include "engine/render/noop.h"

namespace OE {

struct File;

// Element callback: builds (constructor) or destroys (destructor) one element
// in place at the given address, without allocating or freeing its memory.
// Either callback of a container may be null. Elements move by raw byte
// copies, so every element type must survive being moved that way.
using ElementFunc = void (*)(void* element);

// Runs an element callback; a null callback does nothing.
inline void CallElement(ElementFunc f, void* element) {
  if (f) f(element);
}

template <typename T>
void ConstructElement(void* element) {
  if (element) new (element) T;
}

template <typename T>
void DestructElement(void* element) {
  static_cast<T*>(element)->~T();
}

// The callbacks of a typed container: the empty function for plain data.
template <typename T>
constexpr ElementFunc ElementConstructor() {
  if constexpr (std::is_trivially_default_constructible_v<T>) {
    return static_cast<ElementFunc>(NoOp);
  } else {
    return ConstructElement<T>;
  }
}

template <typename T>
constexpr ElementFunc ElementDestructor() {
  if constexpr (std::is_trivially_destructible_v<T>) {
    return static_cast<ElementFunc>(NoOp);
  } else {
    return DestructElement<T>;
  }
}

// count x elementSize in bytes. A size that no block can have (above the
// largest Int) ends the program as exhausted memory.
Int ArrayBytes(Int count, Int elementSize);

// Growable contiguous array: capacity 0, a power of two, or exactly what
// reserve asked for; elements move when it grows. _Memc<> is the untyped core, _Memc<T> its typed form.
template <typename T = void>
struct _Memc;

template <>
struct _Memc<void> {
  Int count = 0;
  Int elementSize = 0;
  Int capacity = 0;
  Byte* data = nullptr;
  ElementFunc construct = nullptr;
  ElementFunc destruct = nullptr;

  _Memc(Int elementSize, ElementFunc construct, ElementFunc destruct);
  _Memc(_Memc&& other);  // takes over the other's buffer and elements
  _Memc(const _Memc&) = delete;
  _Memc& operator=(const _Memc&) = delete;
  ~_Memc() { del(); }

  // Address of element i, unchecked.
  void* operator[](Int i) const { return data + i * elementSize; }

  void setCount(Int n);
  void setCountZero(Int n);
  // Room for n elements without a further allocation (exactly n when it grows).
  void reserve(Int n);
  Int addCount(Int n);  // returns the index of the first new element
  void* addNew();
  void* insertNew(Int i);
  void removeLast();
  void remove(Int i, Bool keepOrder);
  void removeData(const void* element, Bool keepOrder);
  void clear();
  void del();
  void* operator()(Int i);  // grows to i + 1 with zeroed elements
  void copyTo(void* dest) const;
  void copyFrom(const void* src);

  // A 32-bit count, then the raw elements (plain data elements only).
  Bool saveRaw(File& f) const;
  Bool loadRaw(File& f);

 protected:
  void takeOver(_Memc& other);

 private:
  void grow(Int n, Bool zero);
};

template <typename T>
struct _Memc : _Memc<void> {
  _Memc() : _Memc<void>(Int(sizeof(T)), ElementConstructor<T>(), ElementDestructor<T>()) {}
  _Memc(const _Memc& other) : _Memc() { *this = other; }
  _Memc(_Memc&& other) : _Memc<void>(static_cast<_Memc<void>&&>(other)) {}

  _Memc& operator=(const _Memc& other) {
    if (this == &other) return *this;
    setCount(other.count);
    for (Int i = 0; i < count; i++) (*this)[i] = other[i];
    return *this;
  }

  _Memc& operator=(_Memc&& other) {
    if (this != &other) takeOver(other);
    return *this;
  }

  T* elements() const { return reinterpret_cast<T*>(data); }
  T& operator[](Int i) const { return elements()[i]; }
  T& operator()(Int i) { return *static_cast<T*>(_Memc<void>::operator()(i)); }
  T* addNew() { return static_cast<T*>(_Memc<void>::addNew()); }
  T* insertNew(Int i) { return static_cast<T*>(_Memc<void>::insertNew(i)); }

  // A copy of value appended (the value may be an element of this array).
  T& add(const T& value) {
    const T* v = &value;
    Int inside = v >= elements() && v < elements() + count ? Int(v - elements()) : -1;
    T& e = (*this)[addCount(1)];
    e = inside >= 0 ? (*this)[inside] : value;
    return e;
  }

  // Appends value unless an equal element exists (searched from the last).
  Bool include(const T& value) {
    for (Int i = count - 1; i >= 0; i--) {
      if ((*this)[i] == value) return false;
    }
    add(value);
    return true;
  }

  // Removes the equal element nearest the end; false when there is none.
  Bool exclude(const T& value, Bool keepOrder) {
    for (Int i = count - 1; i >= 0; i--) {
      if ((*this)[i] == value) {
        remove(i, keepOrder);
        return true;
      }
    }
    return false;
  }
};

// Block array: elements never move once created. Element i lies in block
// i >> shift at position i & (blockElements - 1).
struct _Memb {
  Int count = 0;
  Int elementSize = 0;    // 0 for an array that cannot hold elements
  Int blockElements = 1;  // a power of two
  Int blocks = 0;         // 0 or a power of two: every table entry has a block
  Int shift = 0;          // log2 of blockElements
  Byte** blockTable = nullptr;
  Int* blockOrder = nullptr;  // block numbers sorted by address, for index
  ElementFunc construct = nullptr;
  ElementFunc destruct = nullptr;
  // When set, new blocks are cut from it (freeing them then leaves them to it): the arena must
  // outlive the blocks, or del() must run before the arena's.
  MemArena* arena = nullptr;

  _Memb(Int elementSize, Int blockElements, ElementFunc construct, ElementFunc destruct);
  _Memb(const _Memb&) = delete;
  _Memb& operator=(const _Memb&) = delete;
  ~_Memb() { del(); }

  // Address of element i, unchecked.
  void* operator[](Int i) const {
    return blockTable[i >> shift] + (i & (blockElements - 1)) * elementSize;
  }

  void setCount(Int n);
  void setCountZero(Int n);
  Int addCount(Int n);  // returns the old count
  void* addNew();
  void* operator()(Int i);  // grows to i + 1 with zeroed elements
  Int index(const void* element) const;
  void remove(Int i, Bool keepOrder);
  void clear();
  void del();

 private:
  void grow(Int n, Bool zero);
};

template <typename T>
struct Memb : _Memb {
  explicit Memb(Int blockElements)
      : _Memb(Int(sizeof(T)), blockElements, ElementConstructor<T>(), ElementDestructor<T>()) {}

  T& operator[](Int i) const { return *static_cast<T*>(_Memb::operator[](i)); }
  T& operator()(Int i) { return *static_cast<T*>(_Memb::operator()(i)); }
  T* addNew() { return static_cast<T*>(_Memb::addNew()); }
};

// The exact-size resize behind every Mems: a new block of n elements holding
// the first kept ones, no element callbacks.
void ResizeMems(void*& data, Int& count, Int n, Int elementSize);
[[noreturn]] void MemsNegativeIndex();

// Plain array sized exactly to its count. New elements are not initialised.
template <typename T>
struct Mems {
  T* data = nullptr;
  Int count = 0;

  constexpr Mems() = default;
  Mems(const Mems& other) { *this = other; }
  Mems(Mems&& other) : data(other.data), count(other.count) {
    other.data = nullptr;
    other.count = 0;
  }
  ~Mems() { del(); }

  // Byte copy of another array of plain data.
  Mems& operator=(const Mems& other) {
    static_assert(std::is_trivially_copyable_v<T>, "Mems copies its elements as raw bytes");
    if (this == &other) return *this;
    setCount(other.count);
    CopyMem(data, other.data, ArrayBytes(count, Int(sizeof(T))));
    return *this;
  }

  void setCount(Int n) {
    void* p = data;
    ResizeMems(p, count, n, Int(sizeof(T)));
    data = static_cast<T*>(p);
  }

  void del() {
    Free(data);
    count = 0;
  }

  T& operator[](Int i) const { return data[i]; }

  T& operator()(Int i) {
    if (i < 0) MemsNegativeIndex();
    if (i >= count) setCount(i + 1);
    return data[i];
  }
};

}  // namespace OE
