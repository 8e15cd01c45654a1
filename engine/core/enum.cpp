/*
 * Compiles C++ enum headers into binary name lists and loads those lists for lookup by name.
 * create() parses a header line by line, and buildOrder() adds a sorted list of indexes for
 * find(), so the names themselves stay in declaration order. The stream forms of save() and load()
 * carry the body, and the file-name forms put a signature in front. WriteEnumsHeader() runs the
 * editor step: it compiles each header of a folder, lists them in one include file and reloads the
 * two material enums.
 */
#include "engine/core/enum.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/chars.h"
#include "engine/core/file.h"
#include "engine/core/file_replace.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "engine/core/memory.h"
#include "engine/core/registry_order.h"
#include "engine/core/sort.h"
#include "engine/core/text_file.h"
#include "engine/graphics/material.h"
#include "platform/os/utf.h"

namespace OE {

namespace {

constexpr Byte SIGNATURE[4] = {'E', 'N', 'U', 'M'};
constexpr Int FILE_ELEMENT = ENUM_NAME_SIZE + 4;  // a name and its order entry

Bool LoadEnum(void* resource, Str name) { return static_cast<Enum*>(resource)->load(name); }

// Stores text as a zero-padded 8-bit name of at most 63 characters.
void SetName(Char8* dest, const Char* text) {
  std::memset(dest, 0, ENUM_NAME_SIZE);
  Set(dest, text, ENUM_NAME_SIZE);
}

// A pair of the order being built.
struct NameIndex {
  const Char8* name;
  Int index;
};

Int CompareNameIndex(const void* a, const void* b) {
  return Compare(static_cast<const NameIndex*>(a)->name, static_cast<const NameIndex*>(b)->name);
}

// Cuts the text at the first c.
void CutAt(Str& s, Char c) {
  Int at = TextPos(s.data, c);
  if (at >= 0) s.clip(at);
}

}  // namespace

OE_REGISTRY(1) Cache<Enum> EnumCache(64, LoadEnum);

void ClearEnumCache() { EnumCache.del(); }

void Enum::del() {
  std::memset(name, 0, sizeof(name));
  Free(order);
  elements.del();
  count = 0;
}

Bool Enum::save(File& f) const {
  Byte head[2] = {0, 0};  // version 0, reserved
  UInt n = UInt(count);
  Bool ok = f.put(head, 2);
  // Each put stands before && so that it runs whatever came before, and ok stays false once one
  // has failed.
  ok = f.put(name, ENUM_NAME_SIZE) && ok;
  ok = f.put(&n, 4) && ok;
  ok = f.put(elements.data, count * ENUM_NAME_SIZE) && ok;
  return f.put(order, count * 4) && ok;
}

Bool Enum::load(File& f) {
  del();
  UInt version;
  f.getVarUInt(version);
  if (version != 0) return false;
  f.getByte();  // reserved
  UInt n = 0;
  // An element takes 68 bytes, so 680 bytes left admit at most 10. Checking before the allocation
  // keeps a damaged count from asking for memory the stream cannot fill.
  if (!f.get(name, ENUM_NAME_SIZE) || !f.get(&n, 4) || n > f.left() / FILE_ELEMENT) {
    del();
    return false;
  }
  // A stored name may fill all 64 bytes; the forced terminator keeps text functions inside the
  // array.
  name[ENUM_NAME_SIZE - 1] = 0;
  elements.setCount(Int(n));
  order = static_cast<Int*>(Alloc(n * 4));
  count = Int(n);
  Bool ok = f.get(elements.data, count * ENUM_NAME_SIZE) && f.get(order, count * 4);
  for (Int i = 0; ok && i < count; i++) {
    ok = order[i] >= 0 && order[i] < count;  // find() indexes the elements with these
    elements[i].name[ENUM_NAME_SIZE - 1] = 0;
  }
  if (!ok) del();
  return ok;
}

// Written beside and moved over the old file: a reader in another process sees the old or the
// new enum whole, never a file cut short.
Bool Enum::save(const Str& fileName) const {
  FileReplace r;
  if (!r.open(fileName)) return false;
  const Bool ok = r.file.put(SIGNATURE, 4) && save(r.file);
  return r.commit(ok);
}

Bool Enum::load(const Str& fileName) {
  File f;
  Byte signature[4];
  if (f.openRead(fileName) && f.get(signature, 4) && !std::memcmp(signature, SIGNATURE, 4))
    return load(f);
  del();
  return false;
}

// Halves a range of order, not of elements, and relies on the sort having used the same Compare.
// With elements Red, Blue the order is 1, 0: a search for Red meets Blue first, moves up and
// returns index 0.
Int Enum::find(const Char8* text) const {
  Int lo = 0, hi = count - 1;
  while (lo <= hi) {
    Int mid = (lo + hi) / 2;
    Int c = Compare(text, elements[order[mid]].name);
    if (c == 0) return order[mid];
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return -1;
}

// Needs elements and count in place. The pairs point into the elements, which must not move until
// the sort is done; each pair carries its index along, and the indexes alone are kept.
void Enum::buildOrder() {
  Free(order);
  order = static_cast<Int*>(Alloc(UInt(count) * 4));
  NameIndex* pairs = static_cast<NameIndex*>(Alloc(UInt(count) * UInt(sizeof(NameIndex))));
  for (Int i = 0; i < count; i++) pairs[i] = {elements[i].name, i};
  Sort(pairs, count, Int(sizeof(NameIndex)), CompareNameIndex);
  for (Int i = 0; i < count; i++) order[i] = pairs[i].index;
  Free(pairs);
}

Bool Enum::create(const Str& fileName) {
  del();
  TextFile tf;
  if (!tf.openRead(fileName)) return false;
  Bool found = false;
  while (!found && tf.nextWord()) found = tf.text == "enum";
  if (!found) return false;
  SetName(name, tf.getWord().data);
  if (!tf.enterLevel()) {
    del();
    return false;
  }
  _Memc<EnumName> names;
  while (!tf.atEnd()) {
    Str& line = tf.getLineTrimmed();
    if (line.length && line.data[0] == u'}') break;
    // The cuts come before the test for =, so that one inside a comment is not taken for a value:
    // "Blue // a=b" becomes "Blue " here and "Blue" after the last cut. Lines left empty add no
    // element.
    CutAt(line, u',');
    CutAt(line, u'/');
    if (TextPos(line.data, u'=') >= 0) {
      // An explicit value would not match the element's index.
      std::string text = "Enum \"" + OS::Utf16ToUtf8(fileName.data) +
                         "\" has a manually assigned value:\n\"" + OS::Utf16ToUtf8(line.data) +
                         "\"\nWhich is not supported by 'Enum' class.\n";
      std::fputs(text.c_str(), stderr);
      del();
      return false;
    }
    CutAt(line, u' ');
    if (line.length) SetName(names.addNew()->name, line.data);
  }
  count = names.count;
  elements.setCount(count);
  if (count) std::memcpy(elements.data, names.data, size_t(count) * ENUM_NAME_SIZE);
  buildOrder();
  return true;
}

// ---------------------------------------------------------------------------------------------
// The enum step of the editor

Bool CompileEnumHeader(const Char* fileName, FileStat& stat, void* headers) {
  Str name(fileName);
  // color.enum.h passes both tests and yields color.enum; _enums.h, the list written below, stops
  // at the second.
  if (!Equal(ExtensionPart(name).data, u"h")) return true;
  Str enumName = StripExt(name);
  if (!Equal(ExtensionPart(enumName).data, u"enum")) return true;
  Enum e;
  if (e.create(name)) {
    e.save(enumName);
    SetFileModified(enumName, stat.modified);
    static_cast<Memb<Str>*>(headers)->addNew()->operator=(name);
  }
  return true;
}

void WriteEnumsHeader(Str folder) {
  folder.tailSlash(true);
  Memb<Str> headers(32);
  ForEachFile(folder, CompileEnumHeader, false, true, &headers);

  Str all = folder + u"_enums.h";
  FileStat before;
  // Read before the file is opened for writing, which changes its time.
  Bool existed = before.readOS(all);
  {
    TextFile tf;
    if (tf.openWrite(all, TEXT_UTF8)) {
      const Char* rule = u"/******************************************************************************/";
      tf.putLine(rule);
      for (Int i = 0; i < headers.count; i++) {
        // Included by C++ compilers: the separators are forward slashes.
        Str relative = Replace(SkipStartPath(headers[i], folder.data), u'\\', u'/');
        tf.putLine(Str(u"#include \"") + relative + u"\"");
      }
      tf.putLine(rule);
    }
  }
  // Set after the scope above has ended and destroyed the writer, so that no late write stamps a
  // new time.
  if (existed) SetFileModified(all, before.modified);

  MaterialUserShaderEnum = EnumCache.get(u"Enum/material_user_shader.enum");
  MaterialUserTypeEnum = EnumCache.get(u"Enum/material_user_type.enum");
  // get() may return an enum loaded before the walk rewrote its file, so each is loaded again in
  // place, and pointers to it stay valid.
  for (Enum* e : {MaterialUserShaderEnum, MaterialUserTypeEnum}) {
    if (e) {
      const Char* stored = EnumCache.name(e);
      e->load(Str(stored));
    }
  }
}

}  // namespace OE
