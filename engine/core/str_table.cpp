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

}  // namespace OE
