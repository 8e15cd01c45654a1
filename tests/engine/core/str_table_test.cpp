/*
 * Reads and writes string tables through in-memory files and compares what comes back. TableMaker
 * lays the bytes out by hand, so StrTable::load is tested apart from StrTableWriter, whose output
 * then goes through the same load. The table comes first in the file and the references follow it,
 * so load has to run before getStr, and the getStr calls must keep the order in which the
 * references were put.
 */
#include "engine/core/str_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/file.h"
#include "text_helpers.h"

using namespace OE;

namespace {

// A table file: texts given as 8-bit (narrow) or UTF-16, laid out one after the other.
struct TableMaker {
  // Byte positions in data. The top bit marks a UTF-16 text, so a wide text at byte 4 is stored as
  // 0x80000004.
  std::vector<Int> offsets;
  std::vector<Byte> data;
  void narrow(const char* t) {
    offsets.push_back(Int(data.size()));
    data.insert(data.end(), t, t + std::strlen(t) + 1);
  }
  void wide(const char16_t* t) {
    offsets.push_back(Int(data.size()) | Int(0x80000000u));
    // Low byte first: U+017C goes in as 7C 01.
    for (; *t; t++) {
      data.push_back(Byte(*t));
      data.push_back(Byte(*t >> 8));
    }
    data.push_back(0);
    data.push_back(0);
  }
  // The version takes byte 0, the flag byte 1, the count starts at 2, the data size at 6 and the
  // offsets at 10. DamagedFilesFail patches these positions, so a change of layout must reach it
  // too.
  void write(File& f, Byte flag = 7) const {
    f.putVarUInt(0);
    f << flag << Int(offsets.size()) << Int(data.size());
    f.put(offsets.data(), Int(offsets.size() * 4));
    f.put(data.data(), Int(data.size()));
  }
};

}  // namespace

TEST(StrTable, TextsByIndexOfEachWidth) {
  struct Case {
    Int count;
    Int indexBytes;
  } cases[] = {{3, 1}, {255, 1}, {300, 2}, {65535, 2}, {65536, 3}};
  // The count itself serves as the index before an inline text, so the width must hold it: 255
  // still fits one byte, 65536 needs a third.
  for (const Case& c : cases) {
    TableMaker maker;
    maker.narrow("first");
    maker.wide(u"Zażółć");
    for (Int i = 2; i < c.count; i++) maker.narrow("n");
    File f;
    f.openGrowingMemory(1024);
    maker.write(f);
    // References: entry 1, entry 0, and one index past the table with the text inline.
    for (UInt index : {1u, 0u, UInt(c.count)}) f.put(&index, c.indexBytes);
    f.putString(u"inline");
    f.seek(0);
    StrTable table;
    ASSERT_TRUE(table.load(f)) << c.count;
    EXPECT_EQ(table.flag, 7);
    EXPECT_EQ(table.count, c.count);
    Str s;
    table.getStr(f, s);
    EXPECT_EQ(U(s), u"Zażółć");
    table.getStr(f, s);
    EXPECT_EQ(U(s), u"first");
    table.getStr(f, s);
    EXPECT_EQ(U(s), u"inline");
    // A wrong index width would leave bytes over here or run short.
    EXPECT_TRUE(f.atEnd());
  }
}

TEST(StrTable, DamagedFilesFail) {
  TableMaker maker;
  maker.narrow("abc");
  maker.wide(u"de");
  File f;
  f.openGrowingMemory(64);
  maker.write(f);
  // 28 bytes: 10 of header, 8 of offsets, 10 of data (4 for "abc", 6 for "de").
  std::vector<Byte> good(f.size);
  f.seek(0);
  f.get(good.data(), Int(good.size()));

  StrTable table;
  // Every cut of the file fails cleanly.
  for (size_t cut = 0; cut < good.size(); cut++) {
    File part;
    part.openMemory(good.data(), Int(cut));
    EXPECT_FALSE(table.load(part)) << cut;
    // The one table is reused for every cut, so a failed load has to leave it empty.
    EXPECT_EQ(table.count, 0);
    EXPECT_EQ(table.offsets, nullptr);
  }
  struct Case {
    const char* what;
    size_t at;
    std::vector<Byte> bytes;
  } cases[] = {
      {"another version", 0, {1}},
      {"a huge count", 2, {0xFF, 0xFF, 0xFF, 0x3F}},
      {"a negative count", 2, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"a huge data size", 6, {0, 0, 0, 0x7F}},
      {"an offset past the data", 10, {10, 0, 0, 0}},
      {"a wide offset past the data", 14, {10, 0, 0, 0x80}},
  };
  // The length stays 28. With 10 bytes of data, offset 10 is the first one out of range, wide or
  // not.
  for (const Case& c : cases) {
    std::vector<Byte> bad = good;
    std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + long(c.at));
    File part;
    part.openMemory(bad.data(), Int(bad.size()));
    EXPECT_FALSE(table.load(part)) << c.what;
  }
}

TEST(StrTable, UnterminatedTextStopsAtTheDataEnd) {
  // The last text lacks its terminator: it ends with the data.
  std::vector<Byte> bytes = {0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 'x', 'y'};
  bytes.push_back(1);  // index 1
  File f;
  f.openMemory(bytes.data(), Int(bytes.size()));
  StrTable table;
  ASSERT_TRUE(table.load(f));
  Str s;
  // Entry 1 starts at byte 2 of 4. The index byte right after the data must not be taken as text.
  table.getStr(f, s);
  EXPECT_EQ(U(s), u"xy");
}

TEST(StrTableWriter, RoundTripsInEachIndexWidthWithInlineTexts) {
  // 1, 2 and 3 index bytes by count; an 8-bit text, a UTF-16 one, the empty one, a repeat, and
  // a text the table lacks (inline after an index past the count).
  for (Int count : {3, 300, 70000}) {
    StrTableWriter w;
    EXPECT_EQ(w.add(Str(u"first")), 0);
    EXPECT_EQ(w.add(Str(u"\u00e9t\u00e9")), 1);
    EXPECT_EQ(w.add(Str()), 2);
    EXPECT_EQ(w.add(Str(u"first")), 0);
    // The number keeps the texts distinct, so each gets a new index: 29 gives "nd29".
    for (Int i = 3; i < count; i++) w.add(Str(u"n") + Str(Char(u'a' + i % 26)) + Str().operator+=(i));
    ASSERT_EQ(w.count(), count);
    File f;
    f.openGrowingMemory(1 << 16);
    ASSERT_TRUE(w.save(f));
    const Str texts[] = {Str(u"\u00e9t\u00e9"), Str(u"first"), Str(), Str(u"not in \u4e2d table"), Str(u"first")};
    for (const Str& t : texts) w.putStr(f, t);
    const Long after_refs = Long(f.pos);
    f.seek(0);
    StrTable table;
    ASSERT_TRUE(table.load(f)) << count;
    EXPECT_EQ(table.count, count);
    for (const Str& t : texts) {
      // Filled beforehand, so that reading the empty text has to clear it.
      Str s(u"junk");
      table.getStr(f, s);
      EXPECT_EQ(std::u16string(s.data, size_t(s.length)), std::u16string(t.data ? t.data : u"", size_t(t.length))) << count;
    }
    EXPECT_EQ(Long(f.pos), after_refs);
    File again;
    again.openGrowingMemory(64);
    // A file with one reference to a table text holds just the index, so its size is the index
    // width.
    w.putStr(again, Str(u"first"));
    EXPECT_EQ(again.size, count < 256 ? 1u : count < 65536 ? 2u : 3u);
  }
}
