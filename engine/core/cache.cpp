#include "engine/core/cache.h"

#include <algorithm>
#include <cstring>

#include "engine/app/display.h"
#include "engine/app/fatal.h"
#include "engine/core/array.h"
#include "engine/core/chars.h"
#include "engine/core/file_system.h"
#include "engine/core/integer.h"
#include "engine/core/memory.h"
#include "engine/core/path_part.h"

namespace OE {

namespace {

// Gives up every level of the display lock that the calling thread holds; returns the count.
Int ReleaseDisplay() {
  Int levels = 0;
  // A destroyed section keeps its owner: the bound ends the loop then.
  while (D.lock.ownedByCaller() && levels < 65536) {
    D.lock.leave();
    levels++;
  }
  return levels;
}

void RetakeDisplay(Int levels) {
  while (levels-- > 0) D.lock.enter();
}

// The display lock given up for a scope, then taken back to the same depth.
struct DisplayHandOff {
  Int levels = ReleaseDisplay();
  DisplayHandOff() = default;
  ~DisplayHandOff() { RetakeDisplay(levels); }
  DisplayHandOff(const DisplayHandOff&) = delete;
  DisplayHandOff& operator=(const DisplayHandOff&) = delete;
};

// The cache lock for one call, with the display hand-off; nothing when the calling thread
// holds it already (between lock and unlock), as nothing else can change the cache then.
struct CallLock {
  CriticalSection& section;
  Int levels = -1;  // display lock levels given up; negative when the lock was not taken
  explicit CallLock(CriticalSection& s) : section(s) {
    if (section.ownedByCaller()) return;
    levels = ReleaseDisplay();
    section.enter();
  }
  ~CallLock() {
    if (levels < 0) return;
    section.leave();
    RetakeDisplay(levels);
  }
  CallLock(const CallLock&) = delete;
  CallLock& operator=(const CallLock&) = delete;
};

// A name with the data folder removed (unchanged when outside it).
Str RelativeName(const Char* name) {
  const Char* rest = SkipStartPath(name, GetDataFolder());
  return Str(rest);
}

// folder + backslash + name; the name alone for an empty folder.
Str JoinPath(const Str& folder, const Char* name) {
  if (!folder.length) return Str(name);
  Str r(folder, Length(name) + 1);
  r.tailSlash(true);
  r += name;
  return r;
}

}  // namespace

Cache<void>::Cache(Int blockElements, Int offset, CacheLoad loader)
    : dataOffset(offset),
      elements(CACHE_DATA_OFFSET, blockElements, ElementConstructor<CacheElm>(), ElementDestructor<CacheElm>()),
      load(loader) {
  for (Int& b : blockHints) b = -1;
}

Cache<void>::~Cache() { del(); }

void Cache<void>::setLoadUser(CacheLoadUser loader, void* u) {
  loadUser = loader;
  user = u;
  load = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The name order

Int Cache<void>::orderPosition(const Char* name, Bool& found) const {
  Int lo = 0, hi = count;
  found = false;
  while (lo < hi) {
    Int mid = (lo + hi) >> 1;
    Int c = ComparePath(order[mid]->name.data, name, caseSensitive);
    if (c < 0) {
      lo = mid + 1;
    } else {
      if (c == 0) found = true;
      hi = mid;
    }
  }
  return lo;
}

namespace {

// Names stored exactly alike, letter case and separators included.
Bool SameName(const Str& a, const Char* b) {
  if (!b) return !a.length;
  for (Int i = 0; i < a.length; i++)
    if (a.data[i] != b[i]) return false;
  return !b[a.length];
}

}  // namespace

CacheElm* Cache<void>::searchOne(const Char* name, CacheElm** exactReleased, const UInt* hash) {
  if (exactReleased) *exactReleased = nullptr;
  if (hashed && name && name[0]) {
    Bool separatorEnd = false;
    UInt h = hash ? *hash : HashPath(name, caseSensitive, separatorEnd);
    if (!separatorEnd) {
      if (!hashCapacity) return nullptr;
      UInt mask = UInt(hashCapacity - 1);
      for (UInt i = h & mask; hashSlots[i]; i = (i + 1) & mask) {
        CacheElm* e = hashSlots[i];
        if (e->hash != h) continue;
        // Most hits are stored exactly as asked: the collation is compared only otherwise.
        Bool exact = SameName(e->name, name);
        if (!exact && ComparePath(e->name.data, name, caseSensitive)) continue;
        if (!(e->flags & CACHE_ELM_RELEASED)) return e;
        if (exactReleased && !*exactReleased && exact) *exactReleased = e;
      }
      return nullptr;
    }
  }
  mergePending();
  Bool found;
  Int i = orderPosition(name, found);
  if (!found) return nullptr;
  if (!released) return order[i];
  // Released elements of a batch may stand beside the live one of the same name.
  for (; i < count && !ComparePath(order[i]->name.data, name, caseSensitive); i++) {
    CacheElm* e = order[i];
    if (!(e->flags & CACHE_ELM_RELEASED)) return e;
    if (exactReleased && !*exactReleased && SameName(e->name, name)) *exactReleased = e;
  }
  return nullptr;
}

CacheElm* Cache<void>::search(const Char* name, const Char* path, CacheElm** exactReleased, const UInt* hash) {
  if (path) {
    Str candidate = JoinPath(RelativeName(path), name);
    if (CacheElm* e = searchOne(candidate.data)) return e;
  }
  if (CacheElm* e = searchOne(name, exactReleased, hash)) return e;
  const Char* folder = GetDataFolder();
  if (folder[0] && StartsPath(name, folder)) {
    Str relative = RelativeName(name);
    if (CacheElm* e = searchOne(relative.data)) return e;
  }
  return nullptr;
}

void Cache<void>::insertOrder(CacheElm* e) {
  if (hashed && batch) {
    // Found through the hash meanwhile; the order takes it when the batch ends.
    pending.add(e);
    if ((count + pending.count) * 2 > hashCapacity)
      hashRebuild(Int(NextPowerOf2(UInt(count + pending.count) * 4)));
    else
      hashInsert(e);
    return;
  }
  Bool found;
  Int i = orderPosition(e->name.data, found);
  CopyMem(order + i + 1, order + i, (count - i) * Int(sizeof(CacheElm*)));
  order[i] = e;
  count++;
  if (hashed) {
    if (count * 2 > hashCapacity)
      hashRebuild(Int(NextPowerOf2(UInt(count) * 4)));
    else
      hashInsert(e);
  }
}

void Cache<void>::removeOrder(CacheElm* e) {
  for (Int i = pending.count - 1; i >= 0; i--) {
    if (pending[i] != e) continue;
    pending.remove(i, true);
    hashRemove(e);
    return;
  }
  Bool found;
  Int i = orderPosition(e->name.data, found);
  while (i < count && order[i] != e && !ComparePath(order[i]->name.data, e->name.data, caseSensitive))
    i++;
  if (i >= count || order[i] != e) {
    // Not where its name puts it: look everywhere.
    for (i = 0; i < count && order[i] != e; i++) {
    }
    if (i >= count) return;
  }
  CopyMem(order + i, order + i + 1, (count - i - 1) * Int(sizeof(CacheElm*)));
  count--;
  if (hashed) hashRemove(e);
}

void Cache<void>::mergePending() {
  Int n = pending.count;
  if (!n) return;
  // Sorted as insertOrder would have placed them one by one: an element stands before the
  // elements of an equal name that were there when it came.
  CacheElm** p = pending.elements();
  std::reverse(p, p + n);
  std::stable_sort(p, p + n, [this](const CacheElm* a, const CacheElm* b) {
    return ComparePath(a->name.data, b->name.data, caseSensitive) < 0;
  });
  // Merged from the back; the order's capacity holds every element of the pool. Each new
  // element's place is searched among the elements not yet moved, and the run after it moves
  // as one block: a few new names cost no walk over the whole order.
  Int i = count, k = count + n;
  for (Int j = n - 1; j >= 0; j--) {
    Int lo = 0, hi = i;
    while (lo < hi) {
      const Int mid = (lo + hi) >> 1;
      if (ComparePath(order[mid]->name.data, p[j]->name.data, caseSensitive) >= 0)
        hi = mid;
      else
        lo = mid + 1;
    }
    k -= i - lo;
    std::memmove(order + k, order + lo, size_t(i - lo) * sizeof(CacheElm*));
    order[--k] = p[j];
    i = lo;
  }
  count += n;
  pending.clear();
}

void Cache<void>::useHash() {
  // Called from constructors of global tables: no display hand-off.
  SectionHold hold(section);
  hashed = true;
  hashRebuild(Int(NextPowerOf2(UInt(count) * 4 + 16)));
}

void Cache<void>::hashInsert(CacheElm* e) {
  e->hash = HashPath(e->name.data, caseSensitive);
  UInt mask = UInt(hashCapacity - 1);
  UInt i = e->hash & mask;
  while (hashSlots[i]) i = (i + 1) & mask;
  hashSlots[i] = e;
}

void Cache<void>::hashRemove(CacheElm* e) {
  if (!hashCapacity) return;
  UInt mask = UInt(hashCapacity - 1);
  UInt i = e->hash & mask;
  while (hashSlots[i] && hashSlots[i] != e) i = (i + 1) & mask;
  if (!hashSlots[i]) return;
  // Linear probing without tombstones: later entries of the run move back into the hole.
  hashSlots[i] = nullptr;
  for (UInt j = (i + 1) & mask; hashSlots[j]; j = (j + 1) & mask) {
    UInt home = hashSlots[j]->hash & mask;
    Bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
    if (stays) continue;
    hashSlots[i] = hashSlots[j];
    hashSlots[j] = nullptr;
    i = j;
  }
}

void Cache<void>::hashRebuild(Int capacity) {
  Free(hashSlots);
  hashSlots = nullptr;
  hashCapacity = 0;
  if (capacity < 16) capacity = 16;
  hashSlots = static_cast<CacheElm**>(Alloc(UInt(capacity) * UInt(sizeof(CacheElm*))));
  ZeroMem(hashSlots, capacity * Int(sizeof(CacheElm*)));
  hashCapacity = capacity;
  for (Int k = 0; k < count; k++) hashInsert(order[k]);
  for (Int k = 0; k < pending.count; k++) hashInsert(pending[k]);
}

CacheElm* Cache<void>::addElement() {
  CacheElm* e = static_cast<CacheElm*>(elements.addNew());
  if (elements.valid.capacity > orderCapacity) {
    Realloc(order, elements.valid.capacity, orderCapacity);
    orderCapacity = elements.valid.capacity;
  }
  return e;
}

CacheElm* Cache<void>::elementOf(const void* resource) const {
  if (!resource || deleting || !elements.count()) return nullptr;
  // The block remembered for the address's part of memory is tried before the search; a
  // hint is only taken when the address lies inside that block as it is now.
  const _Memb& slots = elements.slots;
  std::uintptr_t at = reinterpret_cast<std::uintptr_t>(resource);
  std::uintptr_t blockBytes = std::uintptr_t(Long(slots.blockElements) * slots.elementSize);
  Int shift = 63 - __builtin_clzll(ULong(blockBytes | 1));
  Int& hint = blockHints[(at >> shift) & (BLOCK_HINTS - 1)];
  Int slot = -1;
  if (hint >= 0 && hint < slots.blocks && slots.blockTable[hint]) {
    std::uintptr_t offset = at - reinterpret_cast<std::uintptr_t>(slots.blockTable[hint]);
    if (offset < blockBytes) {
      // The address of a live element's resource: the slot's header before it holds the
      // element's position, which leads back to the same slot.
      std::uintptr_t head = std::uintptr_t(dataOffset + MemPool::HEADER_SIZE);
      if (offset >= head) {
        const Byte* start = static_cast<const Byte*>(resource) - head;
        UInt position;
        std::memcpy(&position, start, sizeof(position));
        if (position < UInt(elements.count()) && elements[Int(position)] == start + MemPool::HEADER_SIZE)
          return reinterpret_cast<CacheElm*>(const_cast<Byte*>(start) + MemPool::HEADER_SIZE);
      }
      Long i = (Long(hint) << slots.shift) + Long(offset / std::uintptr_t(slots.elementSize));
      if (i < slots.count) slot = Int(i);
    }
  }
  if (slot < 0) {
    slot = slots.index(resource);
    if (slot < 0) return nullptr;
    hint = slot >> slots.shift;
  }
  void* e = static_cast<Byte*>(elements.slots[slot]) + MemPool::HEADER_SIZE;
  return elements.slotIndex(e) >= 0 ? static_cast<CacheElm*>(e) : nullptr;
}

Bool Cache<void>::runLoader(CacheElm* e) {
  Str name(e->name);
  if (load) return load(resourceOf(e), name);
  if (loadUser) return loadUser(resourceOf(e), name, user);
  return false;
}

// ---------------------------------------------------------------------------------------------
// Look-ups

namespace {

// A given hash stands for the name only where HashPath hashes the whole name: not for a name
// that ends with a separator.
const UInt* HashFor(const Str& name, const UInt* hash) {
  return hash && name.length && !IsSeparator(name.data[name.length - 1]) ? hash : nullptr;
}

}  // namespace

void* Cache<void>::get(const Str& name, const Char* path, Bool counted) { return getWith(name, path, counted, nullptr); }

void* Cache<void>::getHashed(const Str& name, UInt hash, Bool counted) { return getWith(name, nullptr, counted, &hash); }

void* Cache<void>::getWith(const Str& name, const Char* path, Bool counted, const UInt* hash) {
  if (!name.length) return nullptr;
  if (!NotEmpty(path)) path = nullptr;
  CallLock hold(section);

  CacheElm* kept = nullptr;
  if (CacheElm* e = search(name.data, path, &kept, HashFor(name, hash))) {
    if (e->flags & CACHE_ELM_LOADING) return nullptr;
    addReference(e, counted);
    return resourceOf(e);
  }
  if (mode == CACHE_FIND) return nullptr;

  // Released in the open batch under exactly the name it would be stored under: kept as it
  // is instead of destroyed and loaded anew. kept has exactly the name asked for.
  const Char* stored = kept && !path ? SkipStartPath(name.data, GetDataFolder()) : nullptr;
  if (kept && !path && (stored == name.data || SameName(kept->name, stored))) {
    kept->flags &= ~CACHE_ELM_RELEASED;
    released--;
    kept->refs = counted ? 1 : CACHE_PERMANENT;
    return resourceOf(kept);
  }

  CacheElm* e = addElement();
  e->refs = counted ? 1 : CACHE_PERMANENT;
  Str relative = RelativeName(name.data);
  Str relativePath = path ? RelativeName(path) : Str();
  if (mode != CACHE_NO_LOAD) {
    e->flags = CACHE_ELM_LOADING;
    if (path) {
      e->name = JoinPath(relativePath, relative.data);
      insertOrder(e);
      if (runLoader(e)) {
        e->flags &= ~CACHE_ELM_LOADING;
        return resourceOf(e);
      }
      removeOrder(e);
    }
    e->name = relative;
    insertOrder(e);
    if (runLoader(e)) {
      e->flags &= ~CACHE_ELM_LOADING;
      return resourceOf(e);
    }
    removeOrder(e);
    if (mode != CACHE_DUMMY) {
      elements.removeData(e, false);
      return nullptr;
    }
  }
  e->flags = CACHE_ELM_DUMMY;
  e->name = relative;
  if (path) {
    Str longer = JoinPath(relativePath, relative.data);
    if (FileExists(longer)) e->name = longer;
  }
  insertOrder(e);
  return resourceOf(e);
}

void* Cache<void>::require(const Str& name, const Char* path, Bool counted) {
  void* r = get(name, path, counted);
  if (!r && name.length && mode == CACHE_EXIT) {
    Str english = Str(u"Can't load \"") + name + u'"';
    Str polish = Str(u"Nie można wczytać \"") + name + u'"';
    if (NotEmpty(path)) {
      english += u"\nAdditional path \"";
      english += path;
      english += u'"';
      polish += u"\nDodatkowa ścieżka \"";
      polish += path;
      polish += u'"';
    }
    Exit(PickLanguageText(english, 21, polish));
  }
  return r;
}

void* Cache<void>::find(const Str& name, const Char* path, Bool counted) { return findWith(name, path, counted, nullptr); }

void* Cache<void>::findHashed(const Str& name, UInt hash, Bool counted) { return findWith(name, nullptr, counted, &hash); }

void* Cache<void>::findWith(const Str& name, const Char* path, Bool counted, const UInt* hash) {
  if (!name.length) return nullptr;
  if (!NotEmpty(path)) path = nullptr;
  CallLock hold(section);
  CacheElm* e = search(name.data, path, nullptr, HashFor(name, hash));
  if (!e || (e->flags & CACHE_ELM_LOADING)) return nullptr;
  addReference(e, counted);
  return resourceOf(e);
}

void Cache<void>::addReference(CacheElm* e, Bool counted) {
  if (!counted) {
    e->refs = CACHE_PERMANENT;
  } else if (e->refs != CACHE_PERMANENT) {
    e->refs++;
  }
}

// ---------------------------------------------------------------------------------------------
// References

void Cache<void>::incRef(const void* resource) {
  if (!resource) return;
  CallLock hold(section);
  CacheElm* e = elementOf(resource);
  // A released element of an open batch is gone for everyone but get.
  if (e && !(e->flags & CACHE_ELM_RELEASED)) addReference(e, true);
}

void Cache<void>::decRef(const void* resource) {
  if (!resource) return;
  CallLock hold(section);
  if (CacheElm* e = elementOf(resource)) release(e);
}

void Cache<void>::incRefElement(const void* resource) {
  if (!resource) return;
  CallLock hold(section);
  // While del runs, the elements before this one may be gone already.
  if (deleting) return;
  CacheElm* e = headerOf(resource);
  if (!(e->flags & CACHE_ELM_RELEASED)) addReference(e, true);
}

void Cache<void>::decRefElement(const void* resource) {
  if (!resource) return;
  CallLock hold(section);
  if (!deleting) release(headerOf(resource));
}

void Cache<void>::release(CacheElm* e) {
  if (e->refs == CACHE_PERMANENT) return;
  // A count kept at 0 (deletion refused) stays 0: it never wraps to the permanent value.
  if (e->refs > 0) e->refs--;
  if (e->refs != 0) return;
  if (canDelete && !canDelete(resourceOf(e))) return;
  if (batch) {
    if (!(e->flags & CACHE_ELM_RELEASED)) {
      e->flags |= CACHE_ELM_RELEASED;
      released++;
    }
    return;
  }
  removeOrder(e);
  elements.removeData(e, false);
}

const Char* Cache<void>::name(const void* resource, const Char* path) {
  if (!resource) return nullptr;
  CallLock hold(section);
  CacheElm* e = elementOf(resource);
  if (!e || (e->flags & (CACHE_ELM_LOADING | CACHE_ELM_RELEASED))) return nullptr;
  if (!NotEmpty(path)) return e->name.data ? e->name.data : u"";
  Str relativePath = RelativeName(path);
  const Char* rest = SkipStartPath(e->name.data, relativePath.data);
  return rest ? rest : u"";
}

// ---------------------------------------------------------------------------------------------
// The lock and the end

void Cache<void>::lock() {
  if (section.ownedByCaller()) {
    section.enter();
    return;
  }
  Int levels = ReleaseDisplay();
  section.enter();
  relockDisplay = levels;
}

void Cache<void>::unlock() {
  if (!section.ownedByCaller()) return;
  Int levels = relockDisplay;
  relockDisplay = 0;
  section.leave();
  if (section.ownedByCaller()) {
    relockDisplay = levels;  // kept for the outer unlock
  } else {
    RetakeDisplay(levels);
  }
}

void Cache<void>::beginBatch() {
  DisplayHandOff handOff;
  SectionHold hold(section);
  batch++;
}

void Cache<void>::endBatch() {
  DisplayHandOff handOff;
  SectionHold hold(section);
  if (batch <= 0 || --batch > 0) return;
  // Destructors below may release more elements: they are gathered for the next round.
  batch = 1;
  _Memc<CacheElm*> gone;
  while (released > 0 || pending.count) {
    gone.clear();
    gone.reserve(released + pending.count);
    Int kept = 0;
    // Without releases only the new elements join the order.
    if (released > 0) {
      for (Int i = 0; i < count; i++) {
        CacheElm* e = order[i];
        if (e->flags & CACHE_ELM_RELEASED)
          gone.add(e);
        else
          order[kept++] = e;
      }
      count = kept;
    }
    kept = 0;
    for (Int i = 0; i < pending.count; i++) {
      CacheElm* e = pending[i];
      if (e->flags & CACHE_ELM_RELEASED)
        gone.add(e);
      else
        pending[kept++] = e;
    }
    pending.setCount(kept);
    released = 0;
    if (hashed)
      for (Int i = 0; i < gone.count; i++) hashRemove(gone[i]);
    mergePending();
    elements.reserveRemovals(gone.count);
    for (Int i = 0; i < gone.count; i++) elements.removeData(gone[i], false);
  }
  batch = 0;
}

void Cache<void>::del() {
  DisplayHandOff handOff;
  SectionHold hold(section);
  if (deleting) return;
  // Resources destroyed here may release references into this cache: those are ignored.
  deleting = true;
  count = 0;
  released = 0;
  pending.clear();
  elements.del();
  Free(order);
  orderCapacity = 0;
  Free(hashSlots);
  hashSlots = nullptr;
  hashCapacity = 0;
  deleting = false;
}

}  // namespace OE
