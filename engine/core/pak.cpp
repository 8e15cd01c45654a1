/*
 * Reads, checks and writes the header tables of pak archives, and merges the archives mounted in a
 * registry into one tree searched by path. Pak::loadHeader turns each of the three stored forms
 * into the same entry table, in which the children of an entry form one contiguous range. FindPath
 * walks such ranges by binary search, so siblings must be in Compare order. PakRegistry takes a
 * loaded Pak over into its list, and rebuild makes the merged nodes, which point into those paks.
 * A pak added without merging is therefore not found until the next rebuild.
 */
#include "engine/core/pak.h"

#include <new>

#include "engine/core/fatal_error.h"
#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/core/memory.h"
#include "engine/core/sort.h"

namespace OE {

PakRegistry LoadedPaks;

namespace {

constexpr UInt SIGNATURE_OLDEST = 0x004B4150u;  // bytes 50 41 4B 00
constexpr UInt SIGNATURE = 0x014B4150u;         // bytes 50 41 4B 01

// The older two keep 32-bit offsets counted from a stored base; version 1 has 64-bit offsets and
// sizes, and a type byte. The oldest keeps narrow names inside its entries, the others offsets
// into a table of wide names.
enum Form { FORM_OLDEST, FORM_VERSION_0, FORM_VERSION_1 };

constexpr Int ENTRY_BYTES_OLDEST = 84;
constexpr Int ENTRY_BYTES_0 = 36;
constexpr Int ENTRY_BYTES_1 = 48;
constexpr Int OLDEST_NAME_CHARS = 64;

// Assembled byte by byte, so neither the alignment of p nor the byte order of the machine matters.
UInt GetU32(const Byte* p) { return UInt(p[0]) | UInt(p[1]) << 8 | UInt(p[2]) << 16 | UInt(p[3]) << 24; }
ULong GetU64(const Byte* p) { return ULong(GetU32(p)) | ULong(GetU32(p + 4)) << 32; }

void PutU32(Byte* p, UInt v) {
  for (Int i = 0; i < 4; i++) p[i] = Byte(v >> (8 * i));
}
void PutU64(Byte* p, ULong v) {
  PutU32(p, UInt(v));
  PutU32(p + 4, UInt(v >> 32));
}

// The 12-byte time as it lies in an entry: five bytes, three unused, the year.
DateTime GetTime(const Byte* p) {
  DateTime t;
  t.second = p[0];
  t.minute = p[1];
  t.hour = p[2];
  t.day = p[3];
  t.month = p[4];
  t.year = Int(GetU32(p + 8));
  return t;
}

void PutTime(Byte* p, const DateTime& t) {
  p[0] = t.second;
  p[1] = t.minute;
  p[2] = t.hour;
  p[3] = t.day;
  p[4] = t.month;
  p[5] = p[6] = p[7] = 0;
  PutU32(p + 8, UInt(t.year));
}

Bool GetU32(File& f, UInt& v) {
  Byte b[4];
  if (!f.get(b, 4)) return false;
  v = GetU32(b);
  return true;
}

// The next path component of name into part (PATH_BUFFER characters); name moves past it and
// its separator. False for a component too long for the buffer.
Bool NextComponent(const Char*& name, Char* part, Bool& last) {
  Int n = 0;
  while (*name && !IsSeparator(*name)) {
    if (n >= PATH_BUFFER - 1) return false;
    part[n++] = *name++;
  }
  part[n] = 0;
  last = *name == 0;
  if (!last) name++;
  return true;
}

// Binary search of a sorted sibling group; nameOf(i) gives the name of item i.
template <typename NameOf>
Int SearchGroup(UInt first, UInt count, const Char* part, NameOf nameOf) {
  // Long lets high start at -1 for an empty group and keeps low + high from overflowing for any
  // UInt count.
  Long low = 0, high = Long(count) - 1;
  while (low <= high) {
    Long mid = (low + high) / 2;
    Int c = Compare(part, nameOf(UInt(first + mid)));
    if (c < 0) {
      high = mid - 1;
    } else if (c > 0) {
      low = mid + 1;
    } else {
      return Int(first + mid);
    }
  }
  return -1;
}

// Look-up by path over a tree of sorted sibling groups.
template <typename NameOf, typename ChildrenOf>
Int FindPath(const Char* name, UInt rootCount, NameOf nameOf, ChildrenOf childrenOf) {
  if (!name || !rootCount) return -1;
  UInt first = 0, count = rootCount;
  Char part[PATH_BUFFER];
  for (;;) {
    Bool last;
    if (!NextComponent(name, part, last)) return -1;
    Int found = SearchGroup(first, count, part, nameOf);
    if (found < 0 || last) return found;
    // From here the search is confined to the children of the entry just found; a childless one
    // gives count 0, and the next search fails.
    childrenOf(UInt(found), first, count);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// One pak

Pak::~Pak() { del(); }

// Entry names point into names, so the two go together. The memory block is not freed here, just
// forgotten.
void Pak::del() {
  Free(names);
  files.del();
  rootCount = namesLength = 0;
  dataStart = 0;
  sourceKind = PAK_NOT_LOADED;
  cipher = nullptr;
  memory = nullptr;
}

// Moves by raw bytes: this is destroyed and overwritten, and other is built anew without running
// its destructor, which would free the blocks now held here. It needs members that do not point
// into the Pak itself; entry names point into the separate names block and stay valid.
void Pak::takeOver(Pak& other) {
  if (&other == this) return;
  this->~Pak();
  CopyMem(this, &other, Int(sizeof(Pak)));
  new (&other) Pak;
}

Bool Pak::loadHeader(File& f, Bool withData) {
  del();
  UInt signature;
  if (!GetU32(f, signature)) return false;
  Form form;
  if (signature == SIGNATURE_OLDEST) {
    form = FORM_OLDEST;
  } else if (signature == SIGNATURE) {
    if (f.atEnd()) return false;
    UInt version;
    f.getVarUInt(version);
    if (version > 1) return false;
    form = version == 0 ? FORM_VERSION_0 : FORM_VERSION_1;
  } else {
    return false;
  }
  sourceKind = f.kind;
  cipher = f.cipher;

  UInt roots, count, base = 0, nameChars = 0;
  if (!GetU32(f, roots) || !GetU32(f, count)) return fail();
  if (form != FORM_VERSION_1) {
    if (!GetU32(f, base) || !f.skip(4) || f.pos > f.size) return fail();
  }
  if (form != FORM_OLDEST && !GetU32(f, nameChars)) return fail();
  Int entryBytes = form == FORM_OLDEST ? ENTRY_BYTES_OLDEST : form == FORM_VERSION_0 ? ENTRY_BYTES_0 : ENTRY_BYTES_1;

  // The tables must fit in what the source holds before anything is allocated for them.
  ULong tableBytes = ULong(nameChars) * 2 + ULong(count) * ULong(entryBytes);
  // Alloc ends the program when memory cannot be had, so counts from a damaged header must be
  // refused before it; the sums are 64-bit and cannot wrap.
  if (roots > count || tableBytes > f.left()) return fail();
  ULong bufferChars = form == FORM_OLDEST ? ULong(count) * OLDEST_NAME_CHARS : nameChars;
  if (bufferChars >= 0x3FFFFFFFu || ULong(count) * sizeof(PakEntry) > 0x7FFFFFFFu) return fail();

  rootCount = roots;
  namesLength = UInt(bufferChars);
  names = static_cast<Char*>(Alloc(UInt(bufferChars + 1) * 2));
  // The extra zero ends the last name even when the stored table lacks one, so any offset below
  // namesLength gives a terminated text.
  names[bufferChars] = 0;
  if (form != FORM_OLDEST && !f.get(names, Int(nameChars * 2))) return fail();
  files.setCount(Int(count));

  Byte raw[ENTRY_BYTES_OLDEST];
  for (UInt i = 0; i < count; i++) {
    if (!f.get(raw, entryBytes)) return fail();
    PakEntry& e = files[Int(i)];
    e = PakEntry();
    UInt nameOffset = 0, stored = 0;
    if (form == FORM_VERSION_1) {
      e.type = raw[0];
      nameOffset = GetU32(raw + 4);
      e.parent = GetU32(raw + 8);
      e.firstChild = GetU32(raw + 12);
      e.children = GetU32(raw + 16);
      e.offset = GetU64(raw + 20);
      e.size = GetU64(raw + 28);
      e.modified = GetTime(raw + 36);
    } else {
      const Byte* p = raw;
      if (form == FORM_VERSION_0) {
        nameOffset = GetU32(p);
        p += 4;
      } else {
        // Each entry gets a slot of 64 characters, entry 2 the one at 128; at most 63 bytes are
        // widened, so the zero fits.
        Char* slot = names + ULong(i) * OLDEST_NAME_CHARS;
        Int n = 0;
        while (n < OLDEST_NAME_CHARS - 1 && raw[n]) {
          slot[n] = NarrowToWideChar(Char8(raw[n]));
          n++;
        }
        slot[n] = 0;
        nameOffset = i * OLDEST_NAME_CHARS;
        p += OLDEST_NAME_CHARS;
      }
      e.parent = GetU32(p);
      e.firstChild = GetU32(p + 4);
      e.children = GetU32(p + 8);
      stored = GetU32(p + 12);
      // Subtracted in 32 bits: base 100 and stored 350 give 250, while a stored value below base
      // wraps to a large offset.
      e.offset = ULong(UInt(stored - base));
      // The size is sign-extended, so a stored -1 becomes 2^64 - 1, more than a source can hold.
      e.size = ULong(Long(Int(GetU32(p + 16))));
      if (form == FORM_VERSION_0) e.modified = GetTime(p + 20);
    }
    if (nameOffset >= namesLength) return fail();
    e.name = names + nameOffset;
  }
  dataStart = f.offset + f.pos;

  // Every entry's bytes lie inside the source, and the entries form one tree: each is claimed
  // exactly once, by the top level or by its parent's child range.
  ULong dataBytes = withData ? f.left() : ~0ull;
  if (!withData) sourceKind = PAK_NOT_LOADED;
  Mems<UInt> order;
  order.setCount(Int(count));
  Mems<Byte> claimed;
  claimed.setCount(Int(count));
  ZeroMem(claimed.data, Int(count));
  UInt reached = 0;
  for (UInt i = 0; i < roots; i++) {
    if (files[Int(i)].parent != PAK_NO_PARENT) return fail();
    claimed[Int(i)] = 1;
    order[Int(reached++)] = i;
  }
  // order is a queue that grows while it is read. An index enters it once, so it cannot outgrow
  // count; two entries that name each other as parent but hang from no root are not reached, and
  // the final count shows it.
  for (UInt k = 0; k < reached; k++) {
    UInt index = order[Int(k)];
    const PakEntry& e = files[Int(index)];
    // Comparing with dataBytes - e.size avoids offset + size, which could wrap past 64 bits.
    if (e.size > dataBytes || e.offset > dataBytes - e.size) return fail();
    if (!e.children) continue;
    if (ULong(e.firstChild) + e.children > count) return fail();
    for (UInt c = e.firstChild; c < e.firstChild + e.children; c++) {
      if (claimed[Int(c)] || files[Int(c)].parent != index) return fail();
      claimed[Int(c)] = 1;
      order[Int(reached++)] = c;
    }
  }
  if (reached != count) return fail();
  return true;
}

Bool Pak::fail() {
  del();
  return false;
}

// Writes version 1 whatever form was read. Offsets go out as they are, relative to the byte behind
// these tables, so the data must follow directly. After a failed write the rest is still
// attempted, and the result stays false.
Bool Pak::saveHeader(File& f) const {
  Byte head[17];
  PutU32(head, SIGNATURE);
  head[4] = 1;  // the version, one variable-length byte
  PutU32(head + 5, rootCount);
  PutU32(head + 9, UInt(files.count));
  PutU32(head + 13, namesLength);
  Bool ok = f.put(head, 17);
  ok = f.put(names, Int(namesLength * 2)) && ok;
  Byte raw[ENTRY_BYTES_1];
  for (Int i = 0; i < files.count; i++) {
    const PakEntry& e = files[i];
    raw[0] = e.type;
    raw[1] = raw[2] = raw[3] = 0;
    PutU32(raw + 4, UInt(e.name - names));
    PutU32(raw + 8, e.parent);
    PutU32(raw + 12, e.firstChild);
    PutU32(raw + 16, e.children);
    PutU64(raw + 20, e.offset);
    PutU64(raw + 28, e.size);
    PutTime(raw + 36, e.modified);
    ok = f.put(raw, ENTRY_BYTES_1) && ok;
  }
  return ok;
}

Bool Pak::load(Str name, Secure* key) {
  File f;
  if (!f.openRead(name, key) || !loadHeader(f)) return fail();
  // When the file came out of another pak, the outer pak's source is remembered, to go with
  // dataStart, which already includes f.offset.
  if (f.pak) {
    sourceName = f.pak->sourceName;
    // A pak inside a pak held in memory is read from that same block.
    if (f.kind == FILE_MEMORY) memory = f.data;
  } else {
    sourceName = name;
  }
  return true;
}

Bool Pak::loadFromMemory(const void* data, Int size, Secure* key) {
  File f;
  if (!f.openMemory(data, size, key) || !loadHeader(f)) return fail();
  // Set after loadHeader, whose del would clear it. The pointer is kept, not the bytes, so data
  // must outlive the use of this Pak.
  memory = data;
  return true;
}

PakEntry* Pak::find(const Char* name) const {
  Int i = FindPath(
      name, rootCount, [this](UInt k) { return files[Int(k)].name; },
      [this](UInt k, UInt& first, UInt& count) {
        first = files[Int(k)].firstChild;
        count = files[Int(k)].children;
      });
  return i < 0 ? nullptr : &files[i];
}

Str Pak::entryPath(Int index) const {
  Str path;
  if (index < 0 || index >= files.count) return path;
  // The chain of parents is at most as long as the table (the loader checked the tree).
  Mems<Int> chain;
  Int depth = 0;
  // Climbs from the entry to its root, a parent outside the table ending the climb; the names are
  // then joined in reverse, so a.txt, data gives "data\a.txt".
  for (Int i = index; i >= 0 && depth <= files.count; depth++) {
    chain(depth) = i;
    UInt parent = files[i].parent;
    i = parent < UInt(files.count) ? Int(parent) : -1;
  }
  for (Int k = depth - 1; k >= 0; k--) {
    path += files[chain[k]].name;
    if (k) path += u'\\';
  }
  return path;
}

Str Pak::entryPath(const PakEntry& entry) const {
  if (!files.count || &entry < files.data || &entry >= files.data + files.count) return Str();
  return entryPath(Int(&entry - files.data));
}

// ---------------------------------------------------------------------------------------------
// The registry

namespace {

// A node of the level being merged; its child ranges are chained in the level's range list.
struct LevelNode {
  // The last pak in mounting order that holds the name supplies pak and entry, while the ranges
  // gather the children from the paks that have some under it.
  Pak* pak;
  PakEntry* entry;
  Int firstRange;  // -1 none
  Int lastRange;
};

struct ChildRange {
  Int pak;  // index in mounting order
  UInt first;
  UInt count;
  Int next;  // -1 none
};

// A level waiting to be merged: its parent node and its ranges in the list of waiting ranges.
struct WaitingLevel {
  Int parent;  // -1 for the top level
  Int firstRange;
  Int rangeCount;
};

struct PakRange {
  UInt first;
  UInt count;
};

Int CompareLevelNodes(const void* a, const void* b) {
  return Compare(static_cast<const LevelNode*>(a)->entry->name, static_cast<const LevelNode*>(b)->entry->name);
}

}  // namespace

PakRegistry::PakRegistry() : paks(Int(sizeof(Pak)), ElementConstructor<Pak>(), ElementDestructor<Pak>()) {}

PakRegistry::~PakRegistry() { clear(); }

// Leaves loaded empty. The lock covers just the insertion, since rebuild takes it for itself.
void PakRegistry::mount(Pak& loaded, Bool merge) {
  {
    SectionHold hold(lock);
    static_cast<Pak*>(paks.addNew())->takeOver(loaded);
  }
  if (merge) rebuild();
}

// Loading happens before the registry's lock is taken, so slow reading does not hold it. With
// merge false, several paks can be added and one rebuild made at the end.
Bool PakRegistry::add(Str name, Secure* cipher, Bool merge) {
  Pak loaded;
  if (!loaded.load(name, cipher)) return false;
  mount(loaded, merge);
  return true;
}

Bool PakRegistry::addMemory(const void* data, Int size, Secure* cipher, Bool merge) {
  Pak loaded;
  if (!loaded.loadFromMemory(data, size, cipher)) return false;
  mount(loaded, merge);
  return true;
}

void PakRegistry::addOrExit(Str name, Secure* cipher, Bool merge) {
  if (!add(name, cipher, merge)) Exit(Str("Can't load pak \"") + name + '"');
}

void PakRegistry::addMemoryOrExit(const void* data, Int size, Secure* cipher, Bool merge) {
  if (!addMemory(data, size, cipher, merge)) Exit(u"Can't load pak from memory");
}

// Merges level by level with a stack of waiting levels instead of recursion. Roots a, b in the
// first pak and b, c in the second give a, b, c, with b from the second pak and its children
// merged from both.
void PakRegistry::rebuild() {
  SectionHold hold(lock);
  Int paksCount = paks.count;
  Mems<Pak*> list;
  list.setCount(paksCount);
  Int p = 0;
  for (MemList::Node* n = paks.first; n; n = n->next) list[p++] = static_cast<Pak*>(n->data());

  _Memc<PakNode> built;
  UInt roots = 0;
  _Memc<ChildRange> waitingRanges;
  _Memc<WaitingLevel> waiting;
  Mems<PakRange> ranges;
  ranges.setCount(paksCount);
  for (p = 0; p < paksCount; p++) waitingRanges.add(ChildRange{p, 0, list[p]->rootCount, -1});
  waiting.add(WaitingLevel{-1, 0, paksCount});

  _Memc<LevelNode> level;
  _Memc<ChildRange> levelRanges;
  while (waiting.count) {
    WaitingLevel job = waiting[waiting.count - 1];
    waiting.removeLast();
    for (p = 0; p < paksCount; p++) ranges[p] = PakRange{0, 0};
    for (Int r = 0; r < job.rangeCount; r++) {
      const ChildRange& c = waitingRanges[job.firstRange + r];
      ranges[c.pak] = PakRange{c.first, c.count};
    }

    // Merge the level pak by pak: a later pak takes over a name, new names join after each pak.
    level.clear();
    levelRanges.clear();
    for (p = 0; p < paksCount; p++) {
      Pak& pak = *list[p];
      // Names of earlier paks are sorted and searched; this pak's new names are appended behind
      // them, outside the search, until the Sort below.
      Int sorted = level.count;
      for (UInt i = 0; i < ranges[p].count; i++) {
        PakEntry& entry = pak.files[Int(ranges[p].first + i)];
        LevelNode key{&pak, &entry, -1, -1};
        Bool found = false;
        Int at = BinarySearch(level.data, sorted, Int(sizeof(LevelNode)), &key, found, CompareLevelNodes);
        if (!found) {
          at = level.count;
          level.add(key);
        }
        LevelNode& node = level[at];
        node.pak = &pak;
        node.entry = &entry;
        // Ranges are linked in pak order by index, which survives both the growth of levelRanges
        // and the sorting of nodes. Earlier ranges stay even when the later entry has no children.
        if (entry.children) {
          Int r = levelRanges.count;
          levelRanges.add(ChildRange{p, entry.firstChild, entry.children, -1});
          if (node.lastRange >= 0) levelRanges[node.lastRange].next = r;
          else node.firstRange = r;
          node.lastRange = r;
        }
      }
      if (level.count > sorted) Sort(level.data, level.count, Int(sizeof(LevelNode)), CompareLevelNodes);
    }

    UInt start = UInt(built.count);
    if (job.parent < 0) {
      roots = UInt(level.count);
    } else {
      // The parent was built with an empty range, filled in now that the place of its level in
      // built is known.
      built[job.parent].firstChild = start;
      built[job.parent].children = UInt(level.count);
    }
    for (Int i = 0; i < level.count; i++) built.add(PakNode{level[i].pak, level[i].entry, 0, 0});

    // The levels below, first node first: pushed in reverse.
    for (Int i = level.count - 1; i >= 0; i--) {
      if (level[i].firstRange < 0) continue;
      Int first = waitingRanges.count;
      for (Int r = level[i].firstRange; r >= 0; r = levelRanges[r].next) waitingRanges.add(levelRanges[r]);
      // built received the nodes in level order, so start + i is the node's own index.
      waiting.add(WaitingLevel{Int(start) + i, first, waitingRanges.count - first});
    }
  }
  // Replaced once the merge is complete, still under the lock. Node pointers from an earlier find
  // no longer hold.
  nodes = static_cast<_Memc<PakNode>&&>(built);
  rootCount = roots;
}

// Takes no lock itself: a caller that shares the registry holds it, as OpenFromLoadedPaks does,
// since rebuild replaces nodes.
PakNode* PakRegistry::find(const Char* name) const {
  Int i = FindPath(
      name, rootCount, [this](UInt k) { return nodes[Int(k)].entry->name; },
      [this](UInt k, UInt& first, UInt& count) {
        first = nodes[Int(k)].firstChild;
        count = nodes[Int(k)].children;
      });
  return i < 0 ? nullptr : &nodes[i];
}

void PakRegistry::clear() {
  // The nodes go before the paks they point into.
  rootCount = 0;
  nodes.del();
  paks.del();
}

// The pak and entry pointers leave the lock, but not the node, which a rebuild may replace. They
// stay good until clear releases the paks, so that must not happen during the open.
Bool OpenFromLoadedPaks(File& f, const Char* name) {
  Pak* pak = nullptr;
  PakEntry* entry = nullptr;
  {
    SectionHold hold(LoadedPaks.lock);
    if (PakNode* node = LoadedPaks.find(name)) {
      pak = node->pak;
      entry = node->entry;
    }
  }
  return pak && f.openRead(*pak, *entry);
}

}  // namespace OE
