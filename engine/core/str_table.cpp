/*
 * Reads and writes tables that hold each text once, so that a stream can refer to texts by a short
 * index. The writer collects texts with add, writes them with save and then emits references with
 * putStr; load and getStr mirror the last two. The index width follows from the count, so all
 * texts must be added before the table is saved and the first reference written.
 */
#include "engine/core/str_table.h"

#include <cstring>

#include "engine/core/chars.h"
#include "engine/core/file.h"
#include "engine/core/memory.h"

namespace OE {

void StrTable::del() {
  Free(offsets);
  Free(data);
  count = 0;
  dataSize = 0;
}

Bool StrTable::load(File& f) {
  del();
  UInt version;
  f.getVarUInt(version);
  // 9 is the flag byte plus two 4-byte counts.
  if (version != 0 || f.left() < 9) return false;
  flag = f.getByte();
  Int n = f.getInt();
  Int size = f.getInt();
  // Counts from the file must fit in what the stream still holds.
  if (n < 0 || size < 0 || ULong(n) * 4 + ULong(size) > f.left()) return false;
  if (n) Alloc(offsets, UInt(n) * 4);
  if (size) Alloc(data, UInt(size));
  count = n;
  dataSize = size;
  if (!f.get(offsets, n * 4) || !f.get(data, size)) {
    del();
    return false;
  }
  for (Int i = 0; i < n; i++) {
    // Bit 31 only marks UTF-16; the rest must be a place inside the data, which getStr relies on.
    if (Int(UInt(offsets[i]) & 0x7FFFFFFFu) >= size) {
      del();
      return false;
    }
  }
  return true;
}

void StrTable::getStr(File& f, Str& s) const {
  UInt index;
  if (count < 256) {
    index = f.getByte();
  } else if (count < 65536) {
    UShort low;
    f >> low;
    index = low;
  } else if (count > 16777215) {
    f >> index;
  } else {
    UShort low;
    f >> low;
    // The low 16 bits come first: index 70000 arrives as 4464, then 1 for the top byte.
    index = low | UInt(f.getByte()) << 16;
  }
  if (index >= UInt(count)) {
    f.getString(s);
    return;
  }
  s.clear();
  UInt at = UInt(offsets[index]);
  Bool wide = at & 0x80000000u;
  at &= 0x7FFFFFFFu;
  // The text ends at its terminator or, in a damaged table, at the end of the data.
  Int n = 0;
  if (wide) {
    Int most = (dataSize - Int(at)) / 2;
    for (; n < most; n++) {
      if (!data[at + 2 * n] && !data[at + 2 * n + 1]) break;
    }
  } else {
    Int most = dataSize - Int(at);
    while (n < most && data[at + n]) n++;
  }
  if (n == 0) return;
  if (s.capacity < n + 1) {
    // Dropped first so that reserve has no old text to copy.
    s.del();
    s.reserve(n + 1);
  }
  if (wide) {
    std::memcpy(s.data, data + at, size_t(n) * 2);
  } else {
    for (Int i = 0; i < n; i++) s.data[i] = NarrowToWideChar(Char8(data[at + i]));
  }
  s.data[n] = 0;
  s.length = n;
}

Int StrTableWriter::add(const Str& text) {
  std::u16string key(text.data ? text.data : u"", size_t(text.length));
  auto found = index.find(key);
  if (found != index.end()) return found->second;
  Bool wide = false;
  for (Int i = 0; i < text.length; i++)
    if (text.data[i] >= 128 || !text.data[i]) wide = true;
  const UInt at = UInt(data.size());
  if (wide) {
    for (Int i = 0; i < text.length; i++) {
      data.push_back(Byte(text.data[i]));
      data.push_back(Byte(text.data[i] >> 8));
    }
    data.push_back(0);
    data.push_back(0);
  } else {
    for (Int i = 0; i < text.length; i++) data.push_back(Byte(text.data[i]));
    data.push_back(0);
  }
  const Int n = count();
  // at was taken before the text was pushed: after "ab" with its zero, a UTF-16 text starts at 3
  // and is stored as 0x80000003.
  offsets.push_back(Int(wide ? at | 0x80000000u : at));
  index.emplace(std::move(key), n);
  return n;
}

Bool StrTableWriter::save(File& f) const {
  f.putVarUInt(0);
  f << Byte(0);
  f.putInt(count());
  f.putInt(Int(data.size()));
  return f.put(offsets.data(), count() * 4) && f.put(data.data(), Int(data.size()));
}

void StrTableWriter::putStr(File& f, const Str& text) const {
  auto found = index.find(std::u16string(text.data ? text.data : u"", size_t(text.length)));
  const Int n = count();
  // A missing text is written as the count itself, which getStr takes as not in the table. The
  // width limits leave room for that value: with 255 texts the byte 255 means inline text.
  const UInt i = found != index.end() ? UInt(found->second) : UInt(n);
  if (n < 256) {
    f << Byte(i);
  } else if (n < 65536) {
    f << UShort(i);
  } else if (n > 16777215) {
    f << i;
  } else {
    f << UShort(i) << Byte(i >> 16);
  }
  if (found == index.end()) f.putString(text);
}

}  // namespace OE
