#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/str.h"
#include "engine/core/types.h"

namespace OE {

struct File;

// Texts stored once in a file and referenced by index. An offset with bit 31 set points at
// UTF-16 text (bit 31 cleared), otherwise at 8-bit text; texts are zero-terminated.
struct StrTable {
  Byte flag = 0;  // kept as read
  Int count = 0;
  Int dataSize = 0;
  Int* offsets = nullptr;
  Byte* data = nullptr;

  StrTable() = default;
  ~StrTable() { del(); }
  StrTable(const StrTable&) = delete;
  StrTable& operator=(const StrTable&) = delete;

  void del();
  // Version (var-uint 0), flag, count, data size, offsets, data. False for another version
  // and for a table the stream cannot hold or whose offsets leave the data.
  Bool load(File& f);
  // Reads an index (1 to 4 bytes by count) and gives its text; an index not below count
  // means the text follows in the stream's string form.
  void getStr(File& f, Str& s) const;
};

// Builds a table that StrTable loads: texts added once each (8-bit when every character is
// ASCII, else UTF-16), saved, then referenced by index with the index width of the count.
struct StrTableWriter {
  // The index of text, added when new.
  Int add(const Str& text);
  Int count() const { return Int(offsets.size()); }
  Bool save(File& f) const;
  // The index of text in the table's width, or past the count with the text inline when the
  // table lacks it.
  void putStr(File& f, const Str& text) const;

 private:
  std::unordered_map<std::u16string, Int> index;
  std::vector<Int> offsets;
  std::vector<Byte> data;
};

}  // namespace OE
