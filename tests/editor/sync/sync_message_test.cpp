/*
 * Sends messages between the two ends of a connection pair and compares the bytes that arrive with
 * bytes put together by hand. A test sends from one end of a Pair, takes the message at the other
 * end with next(), and, where a reader is checked too, calls body() to hand that same message over
 * from just after its command byte. The expected bytes come from small helpers that spell out the
 * layout on the wire, so they do not depend on the builders under test. Damaged messages skip the
 * connection: they are opened straight from memory, without a command byte.
 */
#include "editor/sync/sync_message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/compress.h"
#include "tests/support/connection_pair.h"
#include "tests/support/temp_folder.h"

using namespace OE;
using namespace OE::Edit;
using Bytes = std::vector<Byte>;

namespace {

// Reads the whole file whatever its position was and leaves it at 0, so a caller that needs
// another position must seek afterwards.
Bytes Contents(File& f) {
  Bytes b(static_cast<size_t>(f.size));
  f.seek(0);
  f.get(b.data(), Int(b.size()));
  f.seek(0);
  return b;
}

// In the calls below a braced {12} is one byte of value 12, because a vector prefers its
// initializer-list constructor; Bytes(9, 0) in parentheses is nine zero bytes.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes r;
  for (const Bytes& p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}

// The null check is needed because building a std::u16string from a null pointer is undefined; a
// Str without data compares as empty.
std::u16string U(const Str& s) { return s.data ? std::u16string(s.data) : std::u16string(); }

// Lowest byte first: 0x80000002 becomes 02 00 00 80.
Bytes U32(UInt v) { return {Byte(v), Byte(v >> 8), Byte(v >> 16), Byte(v >> 24)}; }
// A 32-bit count and then the characters without a terminator: "G" becomes 01 00 00 00 47. With
// bit 31 of the count clear, each character takes one byte.
Bytes Ascii(const char* t) { return Cat({U32(UInt(std::strlen(t))), Bytes(t, t + std::strlen(t))}); }
// Nine bytes, from the second up to the year, with the year's low byte first: 2026 is 0x07EA and
// gives EA 07. The last two bytes are zero.
Bytes DateBytes(const DateTime& d) { return {d.second, d.minute, d.hour, d.day, d.month, Byte(d.year), Byte(d.year >> 8), 0, 0}; }

DateTime Date(Int y, Byte mo, Byte d, Byte h, Byte mi, Byte s) {
  DateTime t;
  t.year = y;
  t.month = mo;
  t.day = d;
  t.hour = h;
  t.minute = mi;
  t.second = s;
  return t;
}

// i * 131 alone repeats every 256 bytes, which would hide a lost or swapped chunk. Adding i >> 9
// moves the values on by one every 512 bytes, so data displaced by 65,536 bytes differs by 128 at
// every position.
Bytes Pattern(int n) {
  Bytes b(static_cast<size_t>(n));
  for (int i = 0; i < n; i++) b[size_t(i)] = Byte((i * 131 + (i >> 9)) & 0xFF);
  return b;
}

// A growing memory file filled with the given bytes and rewound, because SyncSendFile sends from
// the file's current position.
struct Memory {
  File f;
  explicit Memory(const Bytes& b) {
    f.openGrowingMemory(4096, nullptr);
    if (!b.empty()) f.put(b.data(), Int(b.size()));
    f.seek(0);
  }
};

// An open pair whose server end receives what the client sends (and back).
struct Pair : ConnectionPair {
  // EXPECT rather than ASSERT, since a fatal assertion returns from its function and cannot be
  // used in a constructor.
  Pair() { EXPECT_TRUE(open()); }
  // The next message at the other end, its command byte taken.
  Bytes next(Connection& at) {
    // An empty result means that nothing arrived in time. A real message has at least its command
    // byte, so the tests use !empty() as the sign of success. The bytes returned include that
    // command byte, because Contents reads from position 0.
    if (!ReceiveWithin(at)) return {};
    return Contents(at.message);
  }
  // Call next() first: this only repositions the message already received. Position 1 is just
  // after the command byte, where the readers start.
  File& body(Connection& at) {
    at.message.seek(1);
    return at.message;
  }
};

_Memc<Str> Names(std::initializer_list<const char16_t*> names) {
  _Memc<Str> r;
  for (auto n : names) r.add(Str(n));
  return r;
}

}  // namespace

TEST(SyncMessage, ShortRequestsAreWholeMessagesByteForByte) {
  DateTime when = Date(2026, 12, 16, 5, 4, 3);
  // The lambda hides the differing parameters of the builders, so one loop can send every request
  // and compare it.
  struct Case {
    const char* what;
    std::function<Bool(Connection&)> send;
    Bytes bytes;
  };
  // Each expected message begins with its command byte. Hello is command 0 followed by the
  // protocol number 2 in four bytes; the others continue with a counted string.
  std::vector<Case> cases = {
      {"hello", [](Connection& c) { return SyncSendHello(c, SYNC_PROTOCOL); }, {0, 2, 0, 0, 0}},
      {"list", [](Connection& c) { return SyncRequestList(c, u"W\\Edit\\Area"); }, Cat({{12}, Ascii("W\\Edit\\Area")})},
      {"get", [](Connection& c) { return SyncRequestFile(c, u"W/Settings"); }, Cat({{14}, Ascii("W/Settings")})},
      {"get version", [&](Connection& c) { return SyncRequestFileVersion(c, u"a", when); },
       Cat({{15}, Ascii("a"), DateBytes(when)})},
      {"check", [](Connection& c) { return SyncRequestFolderCheck(c, u"W"); }, Cat({{17}, Ascii("W")})},
      {"set info", [](Connection& c) { return SyncRequestSetInfo(c, u"G.pak"); }, Cat({{23}, Ascii("G.pak")})},
      {"get set", [](Connection& c) { return SyncRequestFileSet(c, u"G.pak", Names({u"x", u"yz"})); },
       Cat({{24}, Ascii("G.pak"), U32(2), Ascii("x"), Ascii("yz")})},
      {"get empty set", [](Connection& c) { return SyncRequestFileSet(c, u"G", _Memc<Str>()); },
       Cat({{24}, Ascii("G"), U32(0)})},
      // A single character of 128 or above makes the whole string UTF-16, bit 31 set.
      {"wide name", [](Connection& c) { return SyncRequestFile(c, u"a\u017D"); },
       Cat({{14}, U32(0x80000002u), {'a', 0, 0x7D, 0x01}})},
  };
  Pair p;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_TRUE(k.send(p.client));
    EXPECT_EQ(p.next(p.server), k.bytes);
    EXPECT_EQ(p.server.announcedSize, Int(k.bytes.size()));  // one whole message, no announce
  }

  // The server's readers give back what was sent.
  UInt protocol = 0;
  Str name;
  DateTime t;
  _Memc<Str> names;
  // The receive has to happen inside the assertion, before body() is used, or the reader would be
  // given the message of the step before.
  ASSERT_TRUE(SyncSendHello(p.client, SYNC_PROTOCOL) && !p.next(p.server).empty());
  EXPECT_TRUE(SyncReadHello(p.body(p.server), protocol));
  EXPECT_EQ(protocol, 2u);
  ASSERT_TRUE(SyncRequestFileVersion(p.client, u"W\\Area\\0,1", when) && !p.next(p.server).empty());
  EXPECT_TRUE(SyncReadFileVersionRequest(p.body(p.server), name, t));
  EXPECT_EQ(U(name), u"W\\Area\\0,1");
  EXPECT_EQ(Compare(t, when), 0);
  ASSERT_TRUE(SyncRequestFileSet(p.client, u"G.pak", Names({u"x", u"y\u00E9"})) && !p.next(p.server).empty());
  EXPECT_TRUE(SyncReadFileSetRequest(p.body(p.server), name, names));
  ASSERT_EQ(names.count, 2);
  // The length counts characters, not bytes: U+00E9 is above 127, so this name travels as UTF-16
  // in four bytes, while "x" in the same message takes one byte.
  EXPECT_EQ(names[1].length, 2);
  EXPECT_EQ(names[1].data[1], u'\u00E9');
  ASSERT_TRUE(SyncRequestFolderCheck(p.client, u"\u017Debra") && !p.next(p.server).empty());
  EXPECT_TRUE(SyncReadName(p.body(p.server), name));
  EXPECT_EQ(U(name), u"\u017Debra");
}

TEST(SyncMessage, FilesAreAnnouncedChunkedAndEnded) {
  Pair p;
  DateTime when = Date(2025, 3, 4, 10, 20, 30);
  // The header is 24 bytes: the command, 4 + 7 for the path, the present, compressed and reserved
  // bytes, and 9 for the date.
  Bytes head = Cat({{5}, Ascii("W\\A\\0,0"), {1, 0, 0}, DateBytes(when)});

  // Present 0: the header alone, and the announced size is the header's.
  Memory data(Pattern(100));
  ASSERT_TRUE(SyncSendFile(p.client, u"W\\A\\0,0", &data.f, 0, 0, when, 0));
  Bytes got = p.next(p.server);
  Bytes noData = head;
  // Index 12 is the present byte, after the command (1), the string's count (4) and its seven
  // characters.
  noData[1 + 4 + 7] = 0;
  EXPECT_EQ(got, noData);
  EXPECT_EQ(p.server.announcedSize, Int(head.size()));

  // Present 1: from the File's position to its end, more than one chunk of 65,536 bytes.
  Memory big(Pattern(150000));
  // Leaves 149,000 bytes to send, which is three chunks at 65,536 bytes each. The 1000 bytes
  // skipped must not appear in the message.
  big.f.seek(1000);
  ASSERT_TRUE(SyncSendFile(p.client, u"W\\A\\0,0", &big.f, 1, 0, when, 0));
  got = p.next(p.server);
  Bytes all = Pattern(150000);
  Bytes rest(all.begin() + 1000, all.end());
  EXPECT_EQ(got, Cat({head, rest}));
  EXPECT_EQ(p.server.announcedSize, Int(head.size() + rest.size()));

  // Read back: the file is left at the first data byte.
  Str path;
  // Starting from 9, a value no expectation below uses, shows that the reader really writes each
  // of them.
  Byte present = 9, compressed = 9, reserved = 9;
  DateTime t;
  File& m = p.body(p.server);
  ASSERT_TRUE(SyncReadFile(m, path, present, compressed, t, &reserved));
  EXPECT_EQ(U(path), u"W\\A\\0,0");
  EXPECT_EQ(present, 1);
  EXPECT_EQ(compressed, 0);
  EXPECT_EQ(reserved, 0);
  EXPECT_EQ(Compare(t, when), 0);
  // The position counts from the start of the message, command byte included, so it equals the
  // full header size.
  EXPECT_EQ(m.pos, head.size());

  // The server's reply goes the same way to the client.
  Memory reply(Pattern(10));
  ASSERT_TRUE(SyncSendFile(p.server, u"x", &reply.f, 1, 0, when, 0));
  EXPECT_EQ(p.next(p.client), Cat({{5}, Ascii("x"), {1, 0, 0}, DateBytes(when), Pattern(10)}));
}

TEST(SyncMessage, FilesArePackedWithLzmaOrSentRaw) {
  Pair p;
  DateTime when = Date(2024, 1, 2, 3, 4, 5);
  Bytes text;
  // 5000 bytes that repeat every eight characters pack very well, so the check below for less than
  // a quarter (1250 bytes) holds with room to spare.
  for (int i = 0; i < 5000; i++) text.push_back(Byte("savanna "[i % 8]));

  Memory src(text);
  ASSERT_TRUE(SyncSendFileCompressed(p.client, u"f", &src.f, 1, 0, when, COMPRESS_LZMA, 1));
  ASSERT_FALSE(p.next(p.server).empty());
  Str path;
  Byte present, compressed, reserved;
  DateTime t;
  File& m = p.body(p.server);
  ASSERT_TRUE(SyncReadFile(m, path, present, compressed, t, &reserved));
  EXPECT_EQ(present, 1);
  EXPECT_EQ(compressed, 1);
  EXPECT_EQ(reserved, 0);
  EXPECT_LT(m.left(), text.size() / 4);
  Byte cmpr[9];
  // The first bytes are only looked at: Decompress reads the packing header itself, so the file
  // has to go back to where it begins.
  ULong at = m.pos;
  ASSERT_TRUE(m.get(cmpr, 6));
  EXPECT_EQ(std::memcmp(cmpr, "CMPR\0\2", 6), 0);  // version 0, method 2
  m.seek(Long(at));
  File unpacked;
  unpacked.openGrowingMemory(4096, nullptr);
  ASSERT_TRUE(Decompress(m, unpacked));
  EXPECT_EQ(Contents(unpacked), text);

  // Packing that fails (an unknown method) sends the data as it is, compressed 0; so do method 0
  // and data marked as packed already.
  struct Case {
    UInt method;
    Byte compressed;
  } cases[] = {{7, 0}, {COMPRESS_NONE, 0}, {COMPRESS_LZMA, 1}};
  // Each case expects the text unchanged and the compressed byte it passed in. In the third, the
  // caller's 1 is passed on and the bytes are not packed again, although the method is LZMA.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.method);
    Memory raw(text);
    ASSERT_TRUE(SyncSendFileCompressed(p.client, u"f", &raw.f, 1, k.compressed, when, k.method, 1));
    ASSERT_FALSE(p.next(p.server).empty());
    File& r = p.body(p.server);
    ASSERT_TRUE(SyncReadFile(r, path, present, compressed, t, &reserved));
    EXPECT_EQ(compressed, k.compressed);
    Bytes rest(r.left());
    r.get(rest.data(), Int(rest.size()));
    EXPECT_EQ(rest, text);
  }
}

TEST(SyncMessage, FileSetsCarryPakEntriesAndTombstones) {
  TempFolder dir;
  DateTime t1 = Date(2026, 1, 1, 0, 0, 1), t2 = Date(2026, 2, 2, 0, 0, 2);
  Memb<PakFileUpdate> records(8);
  PakFileUpdate* a = records.addNew();
  a->name = u"0123456789ABCDEF0123456789ABCDEF";
  a->modified = t1;
  a->data.openGrowingMemory(64, nullptr);
  a->data.put("lion", 4);
  PakFileUpdate* gone = records.addNew();  // an empty entry: a removal
  gone->name = u"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF";
  gone->modified = t2;
  Pak pak;
  Bool written = false;
  pak.create(records, Str((dir / "G.pak").c_str()), 0, nullptr, &written);
  ASSERT_TRUE(written);

  Pair p;
  // Present 0 ends after the present byte; present 1 without names carries count 0.
  ASSERT_TRUE(SyncSendFileSet(_Memc<Str>(), p.client, u"G", 0, pak));
  EXPECT_EQ(p.next(p.server), Cat({{21}, Ascii("G"), {0}}));
  ASSERT_TRUE(SyncSendFileSet(_Memc<Str>(), p.client, u"G", 1, pak));
  EXPECT_EQ(p.next(p.server), Cat({{21}, Ascii("G"), {1}, U32(0)}));

  // The first name is stored in upper case and asked for in lower case: the lookup ignores case,
  // and the reply repeats the spelling of the request. The third name is not in the pak.
  _Memc<Str> names = Names({u"0123456789abcdef0123456789abcdef", u"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
                            u"00000000000000000000000000000000"});
  ASSERT_TRUE(SyncSendFileSet(names, p.client, u"G", 1, pak));
  // An item is its name, a mode byte, the data size, the date and then the data. The removed entry
  // has mode 1 with size 0 and keeps its date; the unknown name has mode 0 and nothing after it.
  EXPECT_EQ(p.next(p.server),
            Cat({{21}, Ascii("G"), {1}, U32(3), Ascii("0123456789abcdef0123456789abcdef"), {1}, U32(4), DateBytes(t1),
                 {'l', 'i', 'o', 'n'}, Ascii("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"), {1}, U32(0), DateBytes(t2),
                 Ascii("00000000000000000000000000000000"), {0}}));

  Str set;
  Byte present = 0;
  Memb<PakFileUpdate> got(8);
  got.addNew();  // emptied first
  ASSERT_TRUE(SyncReadFileSet(p.body(p.server), set, got, present));
  EXPECT_EQ(U(set), u"G");
  EXPECT_EQ(present, 1);
  ASSERT_EQ(got.count, 3);
  EXPECT_EQ(got[0].mode, 1);
  EXPECT_EQ(Contents(got[0].data), Bytes({'l', 'i', 'o', 'n'}));
  EXPECT_EQ(Compare(got[0].modified, t1), 0);
  EXPECT_EQ(got[1].mode, 1);
  EXPECT_EQ(got[1].data.size, 0u);
  EXPECT_EQ(Compare(got[1].modified, t2), 0);
  EXPECT_EQ(got[2].mode, 0);
  // No date was sent for the unknown name, so its record must hold a zero date.
  EXPECT_EQ(got[2].modified.year, 0);

  // A pak whose file went away cannot give its entry: nothing is sent.
  std::filesystem::remove(dir / "G.pak");
  EXPECT_FALSE(SyncSendFileSet(names, p.client, u"G", 1, pak));
}

TEST(SyncMessage, RepliesOfTheServerReadBackOnTheClient) {
  Pair p;
  DateTime v = Date(2026, 5, 6, 7, 8, 9), m = Date(2026, 5, 6, 7, 0, 0);

  // A list with present 0 gives an empty list; its count is a var-uint (two bytes for 130).
  _Memc<SyncListEntry> entries;
  ASSERT_TRUE(SyncSendList(p.server, u"W\\Area", 0, entries));
  EXPECT_EQ(p.next(p.client), Cat({{3}, Ascii("W\\Area"), {0}}));
  _Memc<SyncListEntry> read;
  // An entry left over from earlier use; the reader has to clear it even when the reply has no
  // list.
  read.addNew()->name = u"stale";
  Str folder;
  Byte present = 9;
  ASSERT_TRUE(SyncReadList(p.body(p.client), folder, present, read));
  EXPECT_EQ(present, 0);
  EXPECT_EQ(read.count, 0);

  // 130 is the point of this loop: a var-uint holds seven bits per byte, so it needs two, 0x82 (2
  // with the continue bit) and 0x01 (1 * 128).
  for (int i = 0; i < 130; i++) {
    SyncListEntry& e = *entries.addNew();
    e.kind = i ? SYNC_KIND_FILE : SYNC_KIND_FOLDER;
    e.name = Str(u"n") + Int(i);
    e.version.versionTime = v;
    e.version.modified = m;
    e.version.data[39] = Byte(i);
  }
  ASSERT_TRUE(SyncSendList(p.server, u"W\\Area", 1, entries));
  Bytes got = p.next(p.client);
  ASSERT_GT(got.size(), 13u);
  // The present byte is at index 11, after the command (1), the count (4) and the six characters
  // of the folder; the two count bytes follow, and the first entry starts at 14.
  EXPECT_EQ(Bytes(got.begin() + 11, got.begin() + 14), Bytes({1, 0x82, 0x01}));
  EXPECT_EQ(Bytes(got.begin() + 14, got.begin() + 15 + 4 + 2), Cat({{SYNC_KIND_FOLDER}, Ascii("n0")}));
  ASSERT_TRUE(SyncReadList(p.body(p.client), folder, present, read));
  ASSERT_EQ(read.count, 130);
  EXPECT_EQ(U(read[129].name), u"n129");
  EXPECT_EQ(read[129].kind, SYNC_KIND_FILE);
  EXPECT_EQ(read[129].version.data[39], 129);
  EXPECT_EQ(Compare(read[129].version.versionTime, v), 0);
  EXPECT_EQ(Compare(read[129].version.modified, m), 0);

  // Check result.
  ASSERT_TRUE(SyncSendCheckResult(p.server, u"W", 1));
  EXPECT_EQ(p.next(p.client), Cat({{7}, Ascii("W"), {1}}));
  Byte exists = 0;
  ASSERT_TRUE(SyncReadCheckResult(p.body(p.client), folder, exists));
  EXPECT_EQ(exists, 1);

  // Set information: the pak header exactly as the pak begins on disk, no data.
  TempFolder dir;
  Memb<PakFileUpdate> records(4);
  PakFileUpdate* r = records.addNew();
  r->name = u"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
  r->modified = m;
  r->data.openGrowingMemory(64, nullptr);
  r->data.put("zebra", 5);
  Pak pak;
  Bool written = false;
  pak.create(records, Str((dir / "G.pak").c_str()), 0, nullptr, &written);
  ASSERT_TRUE(written);
  File disk;
  ASSERT_TRUE(disk.openReadOS(Str((dir / "G.pak").c_str())));
  // The pak holds one entry whose five bytes, "zebra", stand at the end of the file, so everything
  // before them is the header.
  Bytes onDisk(size_t(disk.size - 5));
  disk.get(onDisk.data(), Int(onDisk.size()));
  ASSERT_TRUE(SyncSendSetInfo(p.server, u"G.pak", 1, v, pak));
  EXPECT_EQ(p.next(p.client), Cat({{20}, Ascii("G.pak"), {1}, DateBytes(v), onDisk}));
  Pak header;
  DateTime t;
  ASSERT_TRUE(SyncReadSetInfo(p.body(p.client), folder, present, t, header));
  EXPECT_EQ(present, 1);
  EXPECT_EQ(Compare(t, v), 0);
  ASSERT_EQ(header.files.count, 1);
  EXPECT_EQ(header.files[0].size, 5u);
  EXPECT_EQ(U(header.entryPath(0)), u"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");

  ASSERT_TRUE(SyncSendSetInfo(p.server, u"G.pak", 0, v, pak));
  EXPECT_EQ(p.next(p.client), Cat({{20}, Ascii("G.pak"), {0}}));
  // header and t still hold the values of the previous read; with present 0 the reader has to
  // empty both.
  ASSERT_TRUE(SyncReadSetInfo(p.body(p.client), folder, present, t, header));
  EXPECT_EQ(present, 0);
  EXPECT_EQ(t.year, 0);
  EXPECT_EQ(header.files.count, 0);
}

TEST(SyncMessage, ReadersRefuseShortOrDamagedMessages) {
  Str s;
  Byte b1, b2;
  DateTime t;
  UInt u;
  _Memc<Str> names;
  _Memc<SyncListEntry> entries;
  Memb<PakFileUpdate> records(4);
  Pak pak;
  struct Case {
    const char* what;
    Bytes body;
    std::function<Bool(File&)> read;
  };
  // Shared by several rows. The output variables are common to all cases, as only the returned
  // value is checked.
  auto list = [&](File& f) { return SyncReadList(f, s, b1, entries); };
  auto set = [&](File& f) { return SyncReadFileSet(f, s, records, b1); };
  // Each body has one fault in a length, a count or its end. In the list rows FF FF FF FF 0F is
  // 2^32 - 1, the largest count that five bytes carry for 32 bits, and the next row goes on to a
  // sixth byte. The large set item claims 1000 bytes of data where two follow.
  std::vector<Case> cases = {
      {"string longer than the message", Cat({U32(10), {'a'}}), [&](File& f) { return SyncReadName(f, s); }},
      {"wide string with an odd byte", Cat({U32(0x80000001u), {'a'}}), [&](File& f) { return SyncReadName(f, s); }},
      {"no hello number", {2, 0}, [&](File& f) { return SyncReadHello(f, u); }},
      {"file header cut in its date", Cat({Ascii("p"), {1, 0, 0, 1, 2}}),
       [&](File& f) { return SyncReadFile(f, s, b1, b2, t); }},
      {"version request without its date", Ascii("p"), [&](File& f) { return SyncReadFileVersionRequest(f, s, t); }},
      {"name count of 2^32 - 1", Cat({Ascii("G"), U32(0xFFFFFFFFu), Ascii("a")}),
       [&](File& f) { return SyncReadFileSetRequest(f, s, names); }},
      {"list count beyond the message", Cat({Ascii("W"), {1, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}}), list},
      {"list count of six bytes", Cat({Ascii("W"), {1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}}), list},
      {"list entry cut short", Cat({Ascii("W"), {1, 1, 3}, Ascii("n"), Bytes(50, 0)}), list},
      {"set count of 2^32 - 1", Cat({Ascii("G"), {1}, U32(0xFFFFFFFFu)}), set},
      {"set item larger than the message", Cat({Ascii("G"), {1}, U32(1), Ascii("a"), {1}, U32(1000), Bytes(9, 0), {1, 2}}),
       set},
      {"set info with a damaged pak header", Cat({Ascii("G"), {1}, Bytes(9, 0), {'P', 'A', 'K', 1, 1}, U32(0xFFFFFF)}),
       [&](File& f) { return SyncReadSetInfo(f, s, b1, t, pak); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    File f;
    f.openMemory(k.body.data(), Int(k.body.size()));
    EXPECT_FALSE(k.read(f));
  }

  // A file set is checked whole before any record is made: one damaged at its last item, or
  // holding more items than the reader takes, leaves no record.
  const Bytes item = Cat({Ascii("a"), {1}, U32(2), Bytes(9, 0), {'x', 'y'}});
  const Bytes good = Cat({Ascii("G"), {1}, U32(3), item, item, item});
  // Without its last byte the third item claims two bytes and has one, while the first two items
  // are intact.
  Bytes cut = good;
  cut.pop_back();
  // The casts give both pointers one type: &good is a pointer to const and &cut is not, and a
  // braced list in a range-for needs a single type.
  for (const Bytes* body : {static_cast<const Bytes*>(&good), static_cast<const Bytes*>(&cut)}) {
    // The order matters: the one successful read comes first and leaves three records, so the next
    // read, refused for its limit of 2, also shows that a refusal removes older records.
    for (UInt most : {3u, 2u}) {
      File f;
      f.openMemory(body->data(), Int(body->size()));
      const Bool whole = body == &good && most == 3;
      EXPECT_EQ(SyncReadFileSet(f, s, records, b1, most), whole);
      EXPECT_EQ(records.count, whole ? 3 : 0);
    }
  }
}

// The connection is never opened, while the file passed in is valid, so the missing connection is
// the reason for the refusal.
TEST(SyncMessage, BuildersFailWithoutAConnection) {
  Connection closed;
  Memory data(Pattern(10));
  Pak pak;
  EXPECT_FALSE(SyncSendHello(closed, 2));
  EXPECT_FALSE(SyncRequestList(closed, u"W"));
  EXPECT_FALSE(SyncSendFile(closed, u"f", &data.f, 1, 0, DateTime(), 0));
  EXPECT_FALSE(SyncSendFileSet(_Memc<Str>(), closed, u"G", 0, pak));
  EXPECT_FALSE(SyncSendList(closed, u"W", 0, _Memc<SyncListEntry>()));
}
