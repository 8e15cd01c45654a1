#pragma once

#include <new>

#include "engine/core/lock.h"
#include "engine/core/pool.h"
#include "engine/core/str.h"
#include "engine/core/types.h"

namespace OE {

// Failure modes of a cache (the same as those of the sorted map).
enum : Int {
  CACHE_EXIT = 0,    // a failed require ends the program; get gives null
  CACHE_NULL = 1,    // null
  CACHE_DUMMY = 2,   // a failed load keeps a dummy element
  CACHE_FIND = 3,    // only finds, never loads
  CACHE_NO_LOAD = 4  // creates without loading
};

// Element flags.
enum : UInt {
  CACHE_ELM_DUMMY = 1,    // kept without a successful load
  CACHE_ELM_LOADING = 2,  // its loader is running
  CACHE_ELM_RELEASED = 4, // its last reference went during a batch: gone for look-ups
};

constexpr Int CACHE_PERMANENT = -1;  // reference count of an element never released by counting

// The header of every element; the resource follows at dataOffset.
struct CacheElm {
  Str name;  // relative to the data folder
  UInt flags = 0;
  Int refs = 0;  // counted references, or CACHE_PERMANENT
  UInt hash = 0; // HashPath of the name, for a hashed cache
};

constexpr Int CACHE_DATA_OFFSET = Int(sizeof(CacheElm));

using CacheLoad = Bool (*)(void* resource, Str name);
using CacheLoadUser = Bool (*)(void* resource, Str name, void* user);
using CacheCanDelete = Bool (*)(void* resource);

// Name-keyed, reference-counted store of one resource type, with its own lock and loader.
// Names are kept relative to the data folder and compared as paths. The cache lock is always
// taken before the display lock: a thread that holds the display lock gives up every level
// of it while it holds the cache lock. Cache<> is the untyped core, Cache<T> its typed form.
template <typename T = void>
struct Cache;

template <>
struct Cache<void> {
  Int mode = CACHE_EXIT;
  Bool caseSensitive = false;
  Int relockDisplay = 0;  // display lock levels that lock() released, for unlock() to retake
  Int count = 0;          // elements in the name order (a hashed cache's batch adds the new ones at its end)
  Int dataOffset = CACHE_DATA_OFFSET;
  CacheElm** order = nullptr;  // the elements sorted by name
  MemPool elements;
  CriticalSection section;  // the cache lock
  void* user = nullptr;
  CacheLoad load = nullptr;
  CacheLoadUser loadUser = nullptr;
  CacheCanDelete canDelete = nullptr;

  Cache(Int blockElements, Int dataOffset, CacheLoad load);
  // Look-ups of names through a hash index beside the name order (set while empty).
  void useHash();
  ~Cache();
  Cache(const Cache&) = delete;
  Cache& operator=(const Cache&) = delete;

  void setLoadUser(CacheLoadUser loadUser, void* user);

  // The resource of that name, loaded when missing; null when it cannot be had. counted
  // adds a reference, else the element becomes permanent. path: a folder also tried
  // before the name ("path\name").
  void* get(const Str& name, const Char* path, Bool counted);
  // get, and in mode 0 the end of the program ("Can't load") when that gives null.
  void* require(const Str& name, const Char* path, Bool counted);
  // get without loading: only what is already held (not what is being loaded).
  void* find(const Str& name, const Char* path, Bool counted);
  // get and find of a name whose HashPath the caller has made (no path; the hash is only
  // used by a hashed cache).
  void* getHashed(const Str& name, UInt hash, Bool counted);
  void* findHashed(const Str& name, UInt hash, Bool counted);
  void incRef(const void* resource);
  void decRef(const void* resource);
  // incRef and decRef of a resource that is known to be one of this cache's elements (its
  // header stands right before it, as the loader saw it): no search for the element. Only
  // while holdsElements: del destroys them all.
  Bool holdsElements() const { return !deleting && elements.count() > 0; }
  void incRefElement(const void* resource);
  void decRefElement(const void* resource);
  // The stored name of the resource (relative to path when given); null when not held.
  const Char* name(const void* resource, const Char* path = nullptr);
  // The header of the element at pool position i (for walks between lock and unlock).
  CacheElm& elm(Int i) const { return *static_cast<CacheElm*>(elements[i]); }
  void* data(Int i) const { return reinterpret_cast<Byte*>(elements[i]) + dataOffset; }
  Int elms() const { return elements.count(); }
  // Take and release the cache lock with the display-lock hand-off. Between them the
  // thread's look-ups and reference counts neither take it again nor hand the display off:
  // a long run of them (a parse) pays for the lock once.
  void lock();
  void unlock();
  // Every element destroyed.
  void del();
  // A batch of many releases and new names: an element whose last reference goes stays
  // in place, invisible to look-ups, until the outermost endBatch removes all of them in one
  // pass over the name order. Asked for again by get or require under exactly the same name
  // before that, it is kept as it is instead of being destroyed and loaded anew. A hashed
  // cache also keeps the batch's new elements out of the name order (the hash finds them)
  // and merges them into it in one pass when an order search needs them or the batch ends.
  void beginBatch();
  void endBatch();

 private:
  Int orderCapacity = 0;  // follows the capacity of the pool's valid list
  Bool deleting = false;  // del is destroying the elements
  Int batch = 0;          // open beginBatch calls
  Int released = 0;       // elements flagged CACHE_ELM_RELEASED
  Bool hashed = false;
  CacheElm** hashSlots = nullptr;  // open addressing by CacheElm::hash, null when free
  Int hashCapacity = 0;            // a power of two, above twice the count
  _Memc<CacheElm*> pending;        // new elements of a hashed batch, not yet in the name order
  // Pool blocks found by address, indexed by the address shifted by the block size: the
  // element of a reference is found without a search of the blocks.
  static constexpr Int BLOCK_HINTS = 256;
  mutable Int blockHints[BLOCK_HINTS];

  void hashInsert(CacheElm* e);
  void hashRemove(CacheElm* e);
  void hashRebuild(Int capacity);

  void* resourceOf(CacheElm* e) const { return reinterpret_cast<Byte*>(e) + dataOffset; }
  Int orderPosition(const Char* name, Bool& found) const;
  // exactReleased, when given, gets a released element of exactly that name; hash, when
  // given, is the name's HashPath.
  CacheElm* searchOne(const Char* name, CacheElm** exactReleased = nullptr, const UInt* hash = nullptr);
  CacheElm* search(const Char* name, const Char* path, CacheElm** exactReleased = nullptr,
                   const UInt* hash = nullptr);
  void* getWith(const Str& name, const Char* path, Bool counted, const UInt* hash);
  void* findWith(const Str& name, const Char* path, Bool counted, const UInt* hash);
  void insertOrder(CacheElm* e);
  void removeOrder(CacheElm* e);
  void mergePending();
  CacheElm* addElement();
  CacheElm* elementOf(const void* resource) const;
  void addReference(CacheElm* e, Bool counted);
  // One counted reference less on e; at the last one e goes (or waits for the batch's end).
  void release(CacheElm* e);
  CacheElm* headerOf(const void* resource) const {
    return reinterpret_cast<CacheElm*>(const_cast<Byte*>(static_cast<const Byte*>(resource)) - dataOffset);
  }
  Bool runLoader(CacheElm* e);
};

template <typename T>
struct Cache : Cache<void> {
  static_assert(alignof(T) <= 8, "cache elements keep an alignment of 8");

  // The pool is built again for elements of header + T.
  Cache(Int blockElements, CacheLoad load) : Cache<void>(blockElements, CACHE_DATA_OFFSET, load) {
    elements.~MemPool();
    MemPool::placementNew(&elements, CACHE_DATA_OFFSET + Int(sizeof(T)), blockElements, Construct,
                          Destruct);
  }
  T* get(Str name, const Char* path = nullptr, Bool counted = false) {
    return static_cast<T*>(Cache<void>::get(name, path, counted));
  }
  T* require(Str name, const Char* path = nullptr, Bool counted = false) {
    return static_cast<T*>(Cache<void>::require(name, path, counted));
  }
  T* find(Str name, const Char* path = nullptr, Bool counted = false) {
    return static_cast<T*>(Cache<void>::find(name, path, counted));
  }
  T& operator[](Int i) const { return *static_cast<T*>(data(i)); }

 private:
  static void Construct(void* e) {
    new (e) CacheElm;
    new (static_cast<Byte*>(e) + CACHE_DATA_OFFSET) T;
  }
  static void Destruct(void* e) {
    reinterpret_cast<T*>(static_cast<Byte*>(e) + CACHE_DATA_OFFSET)->~T();
    static_cast<CacheElm*>(e)->~CacheElm();
  }
};

// Holds a cache's lock (with the display-lock hand-off) for a scope.
struct CacheLocker {
  explicit CacheLocker(Cache<>& c) : cache(c) { cache.lock(); }
  ~CacheLocker() { cache.unlock(); }
  CacheLocker(const CacheLocker&) = delete;
  CacheLocker& operator=(const CacheLocker&) = delete;
  Cache<>& cache;
};

}  // namespace OE
