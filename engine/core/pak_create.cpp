// Building pak files from sources, and rewriting a pak with some files replaced, added or
// removed. Every pak written here is in the current form.

#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/core/file_replace.h"
#include "engine/core/file_system.h"
#include "engine/core/memory.h"
#include "engine/core/pak.h"
#include "engine/core/sort.h"

namespace OE {

namespace {

constexpr Int COPY_BUFFER = 8388608;  // bytes moved at a time from a source into the pak
constexpr Int ZERO_PIECE = 1 << 30;   // zero bytes written at a time

Bool LeftOut(const PakSource& s, UInt flags) {
  if (!(flags & PAK_SKIP_UNDERSCORE)) return false;
  const Char* n = FileNamePart(static_cast<const Char*>(s.name.data));
  return n && n[0] == u'_';
}

Int CompareSources(const void* a, const void* b) {
  return ComparePath((*static_cast<PakSource* const*>(a))->name.data,
                     (*static_cast<PakSource* const*>(b))->name.data);
}

Int CompareRecords(const void* a, const void* b) {
  return ComparePath((*static_cast<PakFileUpdate* const*>(a))->name.data,
                     (*static_cast<PakFileUpdate* const*>(b))->name.data);
}

// The records of a list that go into the pak, sorted by name.
void Included(const Memb<PakSource>& list, UInt flags, _Memc<PakSource*>& out) {
  out.clear();
  for (Int i = 0; i < list.count; i++)
    if (!LeftOut(list[i], flags)) out.add(&list[i]);
  Sort(out.data, out.count, Int(sizeof(PakSource*)), CompareSources);
}

Int AddEntry(_Memc<PakWriteEntry>& entries, PakSource& s, UInt parent) {
  PakWriteEntry& e = entries[entries.addCount(1)];
  e = PakWriteEntry();
  e.name = s.name.data ? s.name.data : u"";
  e.data = s.data;
  e.size = s.data ? s.data->size : 0;
  e.modified = s.modified;
  e.parent = parent;
  return entries.count - 1;
}

// Adds the children of a record as one sibling group, then expands each of them in turn.
void Expand(_Memc<PakWriteEntry>& entries, PakSource& s, UInt parent, UInt flags) {
  _Memc<PakSource*> kids;
  Included(s.children, flags, kids);
  if (parent != PAK_NO_PARENT) {
    entries[Int(parent)].firstChild = UInt(entries.count);
    entries[Int(parent)].children = UInt(kids.count);
  }
  Int first = entries.count;
  for (Int i = 0; i < kids.count; i++) AddEntry(entries, *kids[i], parent);
  for (Int i = 0; i < kids.count; i++) Expand(entries, *kids[i], UInt(first + i), flags);
}

// Copies the entry's declared size from its stream: what the stream cannot give is written as
// zero bytes, and a stream that grew gives no more than was declared.
Bool CopyEntry(File& out, const PakWriteEntry& e, Byte* buffer) {
  Bool ok = true;
  ULong left = e.size;
  if (e.data && e.data->seek(0)) {
    while (left && ok) {
      Int piece = left < ULong(COPY_BUFFER) ? Int(left) : COPY_BUFFER;
      Int got = e.data->getUpTo(buffer, piece);
      if (got > 0) ok = out.put(buffer, got);
      left -= ULong(got);
      if (got < piece) break;
    }
  }
  while (left && ok) {
    Int piece = left < ULong(ZERO_PIECE) ? Int(left) : ZERO_PIECE;
    ok = out.put(nullptr, piece);
    left -= ULong(piece);
  }
  return ok;
}

// The tree of update records by their paths: folders found or made by name, files appended.
Pak& CreateFromRecords(Pak& pak, PakFileUpdate** records, Int count, Str name, UInt flags, Secure* cipher,
                       Bool* written) {
  _Memc<PakFileUpdate*> list;
  for (Int i = 0; i < count; i++)
    if (records[i]->mode) list.add(records[i]);
  Sort(list.data, list.count, Int(sizeof(PakFileUpdate*)), CompareRecords);
  DateTime now;
  now.setNowUTC();

  Memb<PakSource> top(32);
  Memb<PakSource>* target = &top;
  Str previousFolder;
  for (Int i = 0; i < list.count; i++) {
    PakFileUpdate& r = *list[i];
    Str folder = FolderPart(r.name);
    if (i == 0 || ComparePath(folder.data, previousFolder.data) != 0) {
      target = &top;
      Str rest = folder;
      while (rest.length) {
        Str part = FirstPathPart(rest);
        PakSource* found = nullptr;
        for (Int k = 0; k < target->count && !found; k++)
          if (Equal((*target)[k].name.data, part.data)) found = &(*target)[k];
        if (!found) found = &target->addNew()->set(part, nullptr, &now);
        target = &found->children;
        rest = AfterFirstPathPart(rest);
      }
    }
    previousFolder = folder;
    target->addNew()->set(FileNamePart(r.name), &r.data, &r.modified);
  }
  return pak.create(top, name, flags, cipher, written);
}

}  // namespace

PakSource& PakSource::set(Str sourceName, File* stream, const DateTime* time) {
  name = sourceName;
  data = stream;
  if (time) modified = *time;
  return *this;
}

Pak& Pak::create(Memb<PakSource>& sources, Str name, UInt flags, Secure* key, Bool* written) {
  del();
  if (written) *written = false;
  _Memc<PakSource*> top;
  Included(sources, flags, top);
  if (!top.count) return *this;
  _Memc<PakWriteEntry> entries;
  if ((flags & PAK_EXPAND_SINGLE_ROOT) && top.count == 1) {
    Expand(entries, *top[0], PAK_NO_PARENT, flags);
  } else {
    for (Int i = 0; i < top.count; i++) AddEntry(entries, *top[i], PAK_NO_PARENT);
    for (Int i = 0; i < top.count; i++) Expand(entries, *top[i], UInt(i), flags);
  }
  Bool ok = WritePak(entries, *this, name, flags, key);
  if (written) *written = ok;
  return *this;
}

Pak& Pak::create(Memb<PakFileUpdate>& records, Str name, UInt flags, Secure* key, Bool* written) {
  Mems<PakFileUpdate*> list;
  list.setCount(records.count);
  for (Int i = 0; i < records.count; i++) list[i] = &records[i];
  return CreateFromRecords(*this, list.data, list.count, name, flags, key, written);
}

Bool WritePak(_Memc<PakWriteEntry>& entries, Pak& pak, Str name, UInt flags, Secure* cipher) {
  pak.del();
  ULong chars = 0;
  for (Int i = 0; i < entries.count; i++) chars += ULong(Length(entries[i].name)) + 1;
  if (chars >= 0x3FFFFFFFu) return false;
  pak.namesLength = UInt(chars);
  pak.names = static_cast<Char*>(Alloc(UInt(chars + 1) * 2));
  pak.files.setCount(entries.count);
  Char* at = pak.names;
  ULong offset = 0;
  for (Int i = 0; i < entries.count; i++) {
    const PakWriteEntry& w = entries[i];
    PakEntry& e = pak.files[i];
    e = PakEntry();
    Int n = Length(w.name);
    CopyMem(at, w.name, n * 2);
    at[n] = 0;
    e.name = at;
    at += n + 1;
    e.parent = w.parent;
    e.firstChild = w.firstChild;
    e.children = w.children;
    e.modified = w.modified;
    e.size = w.size;
    e.offset = offset;
    offset += w.size;
  }
  pak.names[chars] = 0;
  UInt roots = 0;
  while (roots < UInt(entries.count) && entries[Int(roots)].parent == PAK_NO_PARENT) roots++;
  pak.rootCount = roots;
  pak.sourceKind = PAK_FILE;
  pak.cipher = cipher;
  pak.sourceName = name;
  if (flags & PAK_TABLE_ONLY) return true;

  // The file is written beside the target and moved over it only once it is whole.
  FileReplace replace;
  if (!replace.open(name, cipher)) return false;
  File& out = replace.file;
  Bool ok = pak.saveHeader(out);
  pak.dataStart = out.offset + out.pos;
  if (!(flags & PAK_HEADER_ONLY)) {
    Byte* buffer = static_cast<Byte*>(Alloc(COPY_BUFFER));
    for (Int i = 0; i < entries.count && ok; i++)
      if (entries[i].size) ok = CopyEntry(out, entries[i], buffer);
    Free(buffer);
  }
  return replace.commit(ok);
}

Bool WritePakUpdate(Pak& pak, Memb<PakFileUpdate>& updates, Str name, Secure* cipher) {
  Int count = pak.files.count;
  Mems<Bool> survives;
  survives.setCount(count);
  for (Int i = 0; i < count; i++) survives[i] = true;
  for (Int u = updates.count - 1; u >= 0; u--)
    if (PakEntry* e = pak.find(updates[u].name.data)) survives[Int(e - pak.files.data)] = false;

  // Every surviving byte is read into memory before anything is written, so the target may be
  // the pak's own file.
  Memb<PakFileUpdate> kept(32);
  File source;
  for (Int i = 0; i < count; i++) {
    if (!survives[i]) continue;
    PakEntry& e = pak.files[i];
    PakFileUpdate& r = *kept.addNew();
    r.mode = 1;
    r.name = pak.entryPath(i);
    r.modified = e.modified;
    if (!e.size) continue;
    if (e.size > 0x7FFFFFFFu || !source.openRead(pak, e)) return false;
    r.data.openGrowingMemory(Int(e.size));
    if (!source.copyTo(r.data, 0, nullptr, Long(e.size), true)) return false;
  }
  source.close();

  Mems<PakFileUpdate*> all;
  all.setCount(kept.count + updates.count);
  for (Int i = 0; i < kept.count; i++) all[i] = &kept[i];
  for (Int i = 0; i < updates.count; i++) all[kept.count + i] = &updates[i];
  Pak fresh;
  Bool written = false;
  Bool anyStored = false;
  for (Int i = 0; i < all.count; i++) anyStored |= all[i]->mode != 0;
  if (anyStored) {
    CreateFromRecords(fresh, all.data, all.count, name, 0, cipher, &written);
  } else {
    // Nothing is left: the pak becomes one without entries rather than keeping its old ones.
    _Memc<PakWriteEntry> none;
    written = WritePak(none, fresh, name, 0, cipher);
  }
  if (!written) return false;
  pak.takeOver(fresh);
  return true;
}

}  // namespace OE
