#include "engine/core/file.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/file_system.h"
#include "engine/core/pak.h"
#include "engine/core/secure.h"
#include "file_test_helpers.h"
#include "text_helpers.h"

using namespace OE;
using Bytes = std::vector<Byte>;

namespace {

Secure MakeCipher(Byte seed) {
  Secure s;
  for (Int i = 0; i < 16; i++) {
    s.add[i] = Byte(seed + i * 37);
    s.mask[i] = Byte(seed * 3 + i * 91 + 1);
  }
  return s;
}

// The bytes that a cipher makes of plain bytes lying at absolute position at.
Bytes Enciphered(Secure& s, const Bytes& plain, Int at) {
  Bytes out(plain.size());
  s.encrypt(out.data(), plain.data(), Int(plain.size()), at);
  return out;
}

Bytes PatternBytes(size_t n, size_t from = 0) {
  Bytes b(n);
  for (size_t i = 0; i < n; i++) b[i] = Pattern(from + i);
  return b;
}

}  // namespace

TEST(FileVarInt, UnsignedFormsAndReadBack) {
  struct Case {
    UInt value;
    Bytes bytes;
  } cases[] = {
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0x80, 0x01}},
      {300, {0xAC, 0x02}},
      {16383, {0xFF, 0x7F}},
      {16384, {0x80, 0x80, 0x01}},
      {2097151, {0xFF, 0xFF, 0x7F}},
      {268435455, {0xFF, 0xFF, 0xFF, 0x7F}},
      {268435456, {0x80, 0x80, 0x80, 0x80, 0x01}},
      {4294967295u, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
  };
  for (const Case& c : cases) {
    File f;
    f.openGrowingMemory(16);
    f.putVarUInt(c.value);
    EXPECT_EQ(Contents(f), c.bytes) << c.value;
    f.seek(0);
    UInt back = 1;
    f.getVarUInt(back);
    EXPECT_EQ(back, c.value);
    EXPECT_TRUE(f.atEnd());
  }
}

TEST(FileVarInt, SignedFormsReadAndWritten) {
  struct Case {
    Int value;
    Bytes bytes;
  } cases[] = {
      {0, {0x00}},
      {1, {0x40}},
      {2, {0x41}},
      {64, {0x7F}},
      {65, {0xC0, 0x01}},
      {-1, {0x01}},
      {-63, {0x3F}},
      {-64, {0x80, 0x01}},
      {-65, {0x81, 0x01}},
      {2147483647, {0xFE, 0xFF, 0xFF, 0xFF, 0x0F}},
      {-2147483647 - 1, {0x80, 0x80, 0x80, 0x80, 0x10}},
  };
  for (const Case& c : cases) {
    File f;
    f.openMemory(c.bytes.data(), Int(c.bytes.size()));
    Int v = 12345;
    f.getVarInt(v);
    EXPECT_EQ(v, c.value);
    EXPECT_TRUE(f.atEnd()) << c.value;
    // The writer gives the same bytes.
    File w;
    w.openGrowingMemory(64);
    w.putVarInt(c.value);
    Bytes written(size_t(w.size));
    w.seek(0);
    w.get(written.data(), Int(w.size));
    EXPECT_EQ(written, c.bytes) << c.value;
  }
}

TEST(FileVarInt, NoSixthByteAndCutStreams) {
  // Five bytes with bit 7 everywhere: the fifth is taken whole, the sixth stays unread.
  Bytes bytes = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x55};
  File f;
  f.openMemory(bytes.data(), 6);
  UInt v;
  f.getVarUInt(v);
  EXPECT_EQ(v, 0xFFFFFFFFu);
  EXPECT_EQ(f.pos, 5u);
  // A value cut by the end of the stream keeps the groups that arrived.
  f.openMemory(bytes.data(), 2);
  f.getVarUInt(v);
  EXPECT_EQ(v, 0x3FFFu);
  EXPECT_TRUE(f.atEnd());
}

TEST(FileString, FormsOfNarrowAndWideText) {
  struct Case {
    const char* what;
    Bytes expected;
    void (*write)(File&);
  } cases[] = {
      {"8-bit text", {3, 0, 0, 0, 'a', 'b', 'c'}, [](File& f) { f.putString("abc"); }},
      {"wide text below 128", {3, 0, 0, 0, 'a', 'b', 'c'}, [](File& f) { f.putString(u"abc"); }},
      {"wide text with e-acute", {2, 0, 0, 0x80, 'x', 0, 0xE9, 0}, [](File& f) { f.putString(u"x\u00E9"); }},
      // 0xB9 is a-ogonek (U+0105) in the system code page: stored widened.
      {"8-bit text above 127", {2, 0, 0, 0x80, 'a', 0, 0x05, 0x01}, [](File& f) { f.putString("a\xB9"); }},
      {"null text", {0, 0, 0, 0}, [](File& f) { f.putString(static_cast<const Char*>(nullptr)); }},
      {"empty text", {0, 0, 0, 0}, [](File& f) { f.putString(""); }},
  };
  for (const Case& c : cases) {
    File f;
    f.openGrowingMemory(8);
    c.write(f);
    EXPECT_EQ(Contents(f), c.expected) << c.what;
  }
}

TEST(FileString, ReadBackIntoWideAndNarrowStrings) {
  File f;
  f.openGrowingMemory(32);
  f.putString(u"plain");
  f.putString(u"Zażółć");    // characters of the code page
  f.putString(u"\u4E2D!");   // a character the code page lacks
  f.putString("");
  f.seek(0);
  EXPECT_EQ(U(f.getString()), u"plain");
  EXPECT_EQ(U(f.getString()), u"Zażółć");
  EXPECT_EQ(U(f.getString()), u"\u4E2D!");
  Str s(u"old contents");
  f.getString(s);
  EXPECT_EQ(s.length, 0);
  EXPECT_TRUE(f.atEnd());

  f.seek(0);
  NarrowStr n;
  f.getString(n);
  EXPECT_STREQ(n.data, "plain");
  f.getString(n);
  EXPECT_STREQ(n.data, "Za\xBF\xF3\xB3\xE6");  // Windows-1250 bytes
  f.getString(n);
  EXPECT_STREQ(n.data, "?!");
}

TEST(FileString, StoredLengthIsLimitedToWhatTheStreamHolds) {
  struct Case {
    UInt stored;
    Int expectedLength;
  } cases[] = {
      {1000, 10},                     // 8-bit form: 10 bytes left
      {1000 | 0x80000000u, 5},        // 16-bit form: 5 characters
      {0x7FFFFFFF, 10},               // a damaged length allocates nothing large
      {0xFFFFFFFF, 5},
  };
  for (const Case& c : cases) {
    Bytes bytes(4 + 10, 'A');
    std::memcpy(bytes.data(), &c.stored, 4);
    File f;
    f.openMemory(bytes.data(), Int(bytes.size()));
    Str s = f.getString();
    EXPECT_EQ(s.length, c.expectedLength) << std::hex << c.stored;
    EXPECT_EQ(s.data[s.length], 0);
    f.seek(0);
    NarrowStr n;
    f.getString(n);
    EXPECT_EQ(n.length, c.expectedLength);
  }
}

TEST(FileString, OldFormsWithTerminator) {
  // Wide: L = 2, then 3 characters including the terminator; then a cut one.
  Bytes wide = {2, 0, 0, 0, 'h', 0, 'i', 0, 0, 0, 200, 0, 0, 0, 'x', 0};
  File f;
  f.openMemory(wide.data(), Int(wide.size()));
  EXPECT_EQ(U(f.getStringOld()), u"hi");
  EXPECT_EQ(f.pos, 10u);
  EXPECT_EQ(U(f.getStringOld()), u"x");  // stored length 200, one character left
  EXPECT_TRUE(f.atEnd());

  Bytes narrow = {3, 0, 0, 0, 'a', 'b', 'c', 0, 5, 0, 0, 0, 'z'};
  f.openMemory(narrow.data(), Int(narrow.size()));
  NarrowStr n = f.getStringOldNarrow();
  EXPECT_STREQ(n.data, "abc");
  EXPECT_EQ(f.pos, 8u);
  n = f.getStringOldNarrow();
  EXPECT_STREQ(n.data, "z");
  EXPECT_TRUE(f.atEnd());
}

TEST(FileRaw, ReadsAtTheEndZeroFill) {
  Bytes bytes = PatternBytes(20);
  File f;
  f.openMemory(bytes.data(), 20);
  Byte out[8];
  f.seek(17);
  std::memset(out, 0xEE, 8);
  EXPECT_EQ(f.getUpTo(out, 8), 3);
  EXPECT_EQ(Bytes(out, out + 3), Bytes(bytes.begin() + 17, bytes.end()));
  EXPECT_EQ(Bytes(out + 3, out + 8), Bytes(5, 0));
  std::memset(out, 0xEE, 8);
  EXPECT_EQ(f.getUpTo(out, 8), 0);
  EXPECT_EQ(Bytes(out, out + 8), Bytes(8, 0));
  EXPECT_FALSE(f.get(out, 1));
  EXPECT_EQ(f.getInt(), 0);
  EXPECT_EQ(f.getByte(), 0);
  // Past the end by a seek: nothing to read either.
  EXPECT_TRUE(f.seek(100));
  EXPECT_EQ(f.getUpTo(out, 8), 0);
  // Null memory or a size below 1 touches nothing.
  std::memset(out, 0xEE, 8);
  f.seek(0);
  EXPECT_EQ(f.getUpTo(out, 0), 0);
  EXPECT_EQ(f.getUpTo(nullptr, 4), 0);
  EXPECT_EQ(out[0], 0xEE);
  EXPECT_EQ(f.pos, 0u);
}

TEST(FileRaw, PutRules) {
  Bytes bytes = PatternBytes(8);
  File f;
  f.openMemory(bytes.data(), 8);
  Byte b = 1;
  EXPECT_TRUE(f.put(&b, 0));
  EXPECT_FALSE(f.put(&b, -1));
  EXPECT_FALSE(f.put(&b, 1));  // a memory block is never written
  EXPECT_EQ(bytes, PatternBytes(8));
  EXPECT_EQ(f.pos, 0u);
  EXPECT_EQ(f.size, 8u);

  File closed;
  EXPECT_FALSE(closed.put(&b, 1));
  EXPECT_FALSE(closed.seek(3));

  // Growing memory: null data writes zero bytes; writes past the size extend it.
  f.openGrowingMemory(4);
  EXPECT_TRUE(f.put("abc", 3));
  EXPECT_TRUE(f.put(nullptr, 2));
  EXPECT_TRUE(f.seek(9));
  EXPECT_TRUE(f.put("z", 1));
  EXPECT_EQ(f.size, 10u);
  EXPECT_EQ(Contents(f), (Bytes{'a', 'b', 'c', 0, 0, 0, 0, 0, 0, 'z'}));
  f.clearMemory();
  EXPECT_EQ(f.size, 0u);
  EXPECT_EQ(f.pos, 0u);
  EXPECT_EQ(f.kind, FILE_GROWING);
}

// An emptied growing file keeps its blocks for the next contents (up to a bound), and what it
// held before never shows through: bytes skipped by a seek read as zero.
TEST(FileRaw, EmptiedGrowingMemoryReusesItsBlocksCleanly) {
  File f;
  f.openGrowingMemory(4096);
  Bytes pattern = PatternBytes(300000);
  ASSERT_TRUE(f.put(pattern.data(), Int(pattern.size())));
  f.clearMemory();
  EXPECT_EQ(f.size, 0u);
  EXPECT_GT(f.blocks.blocks, 0);  // kept
  ASSERT_TRUE(f.seek(5000));      // across the first block's end
  ASSERT_TRUE(f.put("z", 1));
  Bytes expect(5001, 0);
  expect[5000] = 'z';
  EXPECT_EQ(Contents(f), expect);

  Bytes big = PatternBytes(3 << 20);
  f.clearMemory();
  ASSERT_TRUE(f.put(big.data(), Int(big.size())));
  f.clearMemory();
  EXPECT_EQ(f.blocks.blocks, 0);  // beyond the bound: given back

  // Copies out of growing memory go block by block, from any position.
  ASSERT_TRUE(f.put(pattern.data(), Int(pattern.size())));
  File dst;
  dst.openGrowingMemory(1000);
  f.seek(4000);
  EXPECT_TRUE(f.copyTo(dst, 0, nullptr, 10000, false));
  EXPECT_EQ(f.pos, 14000u);
  f.seek(290000);
  EXPECT_FALSE(f.copyTo(dst, 0, nullptr, 10001, false));  // only 10000 bytes left: none copied
  f.seek(290000);
  EXPECT_TRUE(f.copyTo(dst));  // the rest
  Bytes expected(pattern.begin() + 4000, pattern.begin() + 14000);
  expected.insert(expected.end(), pattern.begin() + 290000, pattern.end());
  EXPECT_EQ(Contents(dst), expected);
}

TEST(FileRaw, TypedTransfersChain) {
  File f;
  f.openGrowingMemory(64);
  struct Rect {
    float a, b, c, d;
  } r{1, 2, 3, 4};
  ULong big = 0x1122334455667788ull;
  f << Int(-5) << r << Byte(7) << big;
  f.putInt(9);
  EXPECT_EQ(f.size, 4u + 16 + 1 + 8 + 4);
  f.seek(0);
  Int i;
  Rect back;
  Byte b;
  ULong bigBack;
  f >> i >> back >> b >> bigBack;
  EXPECT_EQ(i, -5);
  EXPECT_EQ(back.c, 3.0f);
  EXPECT_EQ(b, 7);
  EXPECT_EQ(bigBack, big);
  EXPECT_EQ(f.getInt(), 9);
  double d = 1.5;
  f >> d;  // past the end: zero
  EXPECT_EQ(d, 0.0);
}

TEST(FileLimit, PushAndPopKeepTheAbsolutePosition) {
  Bytes bytes = PatternBytes(100);
  File f;
  f.openMemory(bytes.data(), 100);
  f.seek(20);
  Long savedSize, savedPos;
  f.pushLimit(savedSize, savedPos, 10);
  EXPECT_EQ(f.pos, 0u);
  EXPECT_EQ(f.size, 10u);
  Byte out[16];
  EXPECT_EQ(f.getUpTo(out, 16), 10);
  EXPECT_EQ(Bytes(out, out + 10), Bytes(bytes.begin() + 20, bytes.begin() + 30));
  EXPECT_TRUE(f.atEnd());
  // Nested limit inside a second seek.
  f.seek(4);
  Long innerSize, innerPos;
  f.pushLimit(innerSize, innerPos, 3);
  EXPECT_EQ(f.getByte(), bytes[24]);
  f.popLimit(innerSize, innerPos);
  EXPECT_EQ(f.pos, 5u);
  f.popLimit(savedSize, savedPos);
  EXPECT_EQ(f.pos, 25u);
  EXPECT_EQ(f.size, 100u);
  EXPECT_EQ(f.getByte(), bytes[25]);
}

TEST(FileLimit, ADamagedSizeCannotReachPastTheStream) {
  Bytes bytes = PatternBytes(32);
  File f;
  f.openMemory(bytes.data(), 16);  // only the first half belongs to the stream
  f.seek(10);
  Long s, p;
  f.pushLimit(s, p, 1 << 30);
  EXPECT_EQ(f.size, 6u);
  Byte out[64];
  EXPECT_EQ(f.getUpTo(out, 64), 6);
  f.popLimit(s, p);
  EXPECT_EQ(f.pos, 16u);
  f.seek(40);
  f.pushLimit(s, p, 5);  // already beyond the end
  EXPECT_EQ(f.size, 0u);
  f.popLimit(s, p);
  f.pushLimit(s, p, -3);
  EXPECT_EQ(f.size, 0u);
}

TEST(FileCipher, GrowingMemoryRoundTripsThroughSeeks) {
  Secure cipher = MakeCipher(11);
  Bytes plain = PatternBytes(1000);
  File f;
  f.openGrowingMemory(7, &cipher);  // 8-byte blocks: pieces cross block boundaries
  EXPECT_EQ(f.blocks.blockElements, 8);
  f.put(plain.data(), 300);
  f.put(plain.data() + 300, 700);
  // The blocks hold ciphered bytes at their absolute positions.
  for (Int i = 0; i < 1000; i++) EXPECT_EQ(*static_cast<Byte*>(f.blocks[i]), Enciphered(cipher, {plain[i]}, i)[0]);
  // Reading back from arbitrary offsets gives the plain bytes.
  for (Int at : {0, 1, 7, 8, 15, 16, 17, 333, 999}) {
    ASSERT_TRUE(f.seek(at));
    Byte out[50];
    Int n = f.getUpTo(out, 50);
    EXPECT_EQ(Bytes(out, out + n), Bytes(plain.begin() + at, plain.begin() + at + n)) << at;
  }
  // Overwriting inside keeps the rest.
  f.seek(5);
  f.put("XY", 2);
  f.seek(4);
  Byte out[4];
  f.get(out, 4);
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{plain[4], 'X', 'Y', plain[7]}));
}

TEST(FileCipher, MemoryStreamAndSubStreamUseTheAbsolutePosition) {
  Secure cipher = MakeCipher(5);
  Bytes plain = PatternBytes(64);
  Bytes stored = Enciphered(cipher, plain, 0);
  File f;
  f.openMemory(stored.data(), 64, &cipher);
  f.seek(21);
  Long s, p;
  f.pushLimit(s, p, 20);
  Byte out[20];
  EXPECT_TRUE(f.get(out, 20));
  EXPECT_EQ(Bytes(out, out + 20), Bytes(plain.begin() + 21, plain.begin() + 41));
}

class FileOnDisk : public testing::Test {
 protected:
  TempFolder dir;
  void TearDown() override { SetDataFolder(Str()); }
};

TEST_F(FileOnDisk, WriteThroughTheBufferAndReadBack) {
  std::string path = dir / "out.bin";
  Bytes plain = PatternBytes(3 * FILE_BUFFER_SIZE + 1234);
  File f;
  ASSERT_TRUE(f.openWrite(EngineName(path)));
  EXPECT_EQ(f.bufferMode, 1);
  // Small pieces fill and flush the buffer; a large piece with an empty buffer goes straight
  // to the file; null data writes zero bytes.
  size_t at = 0;
  for (Int piece : {1, 1000, FILE_BUFFER_SIZE - 1001, FILE_BUFFER_SIZE + 10, 77777}) {
    ASSERT_TRUE(f.put(plain.data() + at, piece));
    at += size_t(piece);
  }
  ASSERT_TRUE(f.put(plain.data() + at, Int(plain.size() - at)));
  ASSERT_TRUE(f.put(nullptr, 3));
  EXPECT_EQ(f.size, plain.size() + 3);
  f.close();
  Bytes disk = ReadBytes(path);
  Bytes expected = plain;
  expected.insert(expected.end(), 3, 0);
  EXPECT_EQ(disk, expected);

  ASSERT_TRUE(f.openReadOS(EngineName(path)));
  EXPECT_EQ(f.size, expected.size());
  Bytes back(expected.size());
  EXPECT_EQ(f.getUpTo(back.data(), Int(back.size())), Int(back.size()));
  EXPECT_EQ(back, expected);
}

TEST_F(FileOnDisk, AppendAndTruncate) {
  std::string path = dir / "log.txt";
  WriteBytes(path, {'a', 'b'});
  File f;
  ASSERT_TRUE(f.openAppend(EngineName(path)));
  EXPECT_EQ(f.size, 2u);
  EXPECT_EQ(f.pos, 2u);
  f.put("cd", 2);
  f.close();
  EXPECT_EQ(ReadBytes(path), (Bytes{'a', 'b', 'c', 'd'}));
  ASSERT_TRUE(f.openAppend(EngineName(dir / "new.txt")));  // created when missing
  f.put("x", 1);
  ASSERT_TRUE(f.openWrite(EngineName(path)));  // the open closes (and flushes) the first
  EXPECT_EQ(ReadBytes(dir / "new.txt"), Bytes{'x'});
  f.put("z", 1);
  f.close();
  EXPECT_EQ(ReadBytes(path), Bytes{'z'});
}

TEST_F(FileOnDisk, RefusedWritesFailAndNoByteIsWrittenTwice) {
  File f;
  // A device that takes nothing: buffered bytes stay pending, a direct write fails.
  ASSERT_TRUE(f.openWrite(u"/dev/full"));
  EXPECT_TRUE(f.put("abc", 3));
  EXPECT_FALSE(f.flush());
  EXPECT_EQ(f.bufferCount, 3);
  Bytes big(FILE_BUFFER_SIZE);
  ASSERT_TRUE(f.openWrite(u"/dev/full"));  // a fresh, empty buffer
  EXPECT_FALSE(f.put(big.data(), FILE_BUFFER_SIZE));
  f.close();

  // A file size limit lets the system take only part of the buffer: the part taken is not
  // written again when the flush is retried.
  std::string path = dir / "limited.bin";
  Bytes plain = PatternBytes(1500);
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  auto oldSignal = signal(SIGXFSZ, SIG_IGN);
  ASSERT_TRUE(f.openWrite(EngineName(path)));
  f.put(plain.data(), 1500);
  struct rlimit small = old;
  small.rlim_cur = 1000;
  setrlimit(RLIMIT_FSIZE, &small);
  Bool first = f.flush();
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldSignal);
  EXPECT_FALSE(first);
  EXPECT_EQ(f.bufferCount, 500);
  EXPECT_TRUE(f.flush());
  f.close();
  EXPECT_EQ(ReadBytes(path), plain);
}

TEST_F(FileOnDisk, SeeksInsideAndOutsideTheReadBuffer) {
  std::string path = dir / "data.bin";
  Bytes plain = PatternBytes(2 * FILE_BUFFER_SIZE + 5000);
  WriteBytes(path, plain);
  File f;
  ASSERT_TRUE(f.openReadOS(EngineName(path)));
  auto expectAt = [&](ULong at, Int n) {
    Bytes out(size_t(n), 0);
    EXPECT_EQ(f.getUpTo(out.data(), n), n);
    EXPECT_EQ(out, Bytes(plain.begin() + long(at), plain.begin() + long(at) + n)) << at;
  };
  expectAt(0, 10);
  EXPECT_TRUE(f.seek(5));  // backward inside the buffer
  expectAt(5, 10);
  EXPECT_TRUE(f.skip(1000));  // forward inside the buffer
  expectAt(1015, 100);
  // A large read drains the buffer and reads the rest straight into the caller's memory;
  // a small step back after it must not reuse the stale buffer.
  expectAt(1115, 1000000);
  EXPECT_TRUE(f.seek(1001115 - 100));
  expectAt(1001015, 200);
  EXPECT_TRUE(f.seek(Long(plain.size()) - 3));
  expectAt(plain.size() - 3, 3);
  EXPECT_TRUE(f.atEnd());
  EXPECT_FALSE(f.seek(-1));
  EXPECT_EQ(f.pos, plain.size());
}

TEST_F(FileOnDisk, CipherRoundTripsAtArbitraryOffsets) {
  std::string path = dir / "secret.bin";
  Secure cipher = MakeCipher(77);
  Bytes plain = PatternBytes(FILE_BUFFER_SIZE + 300000);
  File f;
  ASSERT_TRUE(f.openWrite(EngineName(path), &cipher));
  f.put(plain.data(), 13);
  f.put(plain.data() + 13, Int(plain.size()) - 13);  // large, but ciphered: through the buffer
  f.close();
  EXPECT_EQ(ReadBytes(path), Enciphered(cipher, plain, 0));

  ASSERT_TRUE(f.openReadOS(EngineName(path), &cipher));
  for (Long at : {1000L, 0L, 999L, 524287L, 524288L, 3L, 700001L}) {
    ASSERT_TRUE(f.seek(at));
    Bytes out(300000);
    Int n = f.getUpTo(out.data(), Int(out.size()));
    out.resize(size_t(n));
    EXPECT_EQ(out, Bytes(plain.begin() + at, plain.begin() + at + n)) << at;
  }
  // Position 1000 after a seek equals a read from 0 that skipped 1000 bytes.
  f.seek(0);
  Bytes skipped(1000);
  f.get(skipped.data(), 1000);
  Byte a[32], b[32];
  f.get(a, 32);
  f.seek(1000);
  f.get(b, 32);
  EXPECT_EQ(0, std::memcmp(a, b, 32));
}

// Requests just under, at and over the size that bypasses the buffer, in any order, with and
// without a cipher: each gets the bytes at its position, whether some came from the buffer or not.
TEST_F(FileOnDisk, PiecesAroundTheDirectReadSizeReadInOrder) {
  std::string path = dir / "pieces.bin";
  Bytes plain = PatternBytes(2 * FILE_BUFFER_SIZE + 777);
  Secure cipher = MakeCipher(5);
  for (Secure* c : {(Secure*)nullptr, &cipher}) {
    WriteBytes(path, c ? Enciphered(*c, plain, 0) : plain);
    File f;
    ASSERT_TRUE(f.openReadOS(EngineName(path), c));
    Bytes back;
    const Int pieces[] = {1, FILE_DIRECT_READ - 1, FILE_DIRECT_READ, 3, FILE_DIRECT_READ + 1, 100,
                          2 * FILE_DIRECT_READ, FILE_BUFFER_SIZE - 5, FILE_DIRECT_READ};
    for (Int i = 0; !f.atEnd(); i++) {
      Bytes out(size_t(pieces[i % 9]));
      Int n = f.getUpTo(out.data(), Int(out.size()));
      back.insert(back.end(), out.begin(), out.begin() + n);
    }
    EXPECT_EQ(back, plain) << (c ? "ciphered" : "plain");
  }
}

TEST_F(FileOnDisk, CopyToAnotherStream) {
  std::string path = dir / "src.bin";
  Bytes plain = PatternBytes(100000);
  WriteBytes(path, plain);
  File src, dst;
  ASSERT_TRUE(src.openReadOS(EngineName(path)));
  src.seek(10);
  ASSERT_TRUE(dst.openWrite(EngineName(dir / "dst.bin")));
  Byte work[333];
  EXPECT_TRUE(src.copyTo(dst, 333, work, 50000, true));
  EXPECT_EQ(ReadBytes(dir / "dst.bin"), Bytes(plain.begin() + 10, plain.begin() + 50010));
  dst.openGrowingMemory(64);
  EXPECT_TRUE(src.copyTo(dst));  // the rest, through its own buffer
  EXPECT_EQ(Contents(dst), Bytes(plain.begin() + 50010, plain.end()));
  EXPECT_TRUE(src.copyTo(dst));  // nothing left: true at once
  src.seek(99990);
  EXPECT_FALSE(src.copyTo(dst, 0, nullptr, 20));  // only 10 bytes left
  File block;
  block.openMemory(plain.data(), 10);
  src.seek(0);
  EXPECT_FALSE(src.copyTo(block));  // a memory block takes nothing
}

TEST_F(FileOnDisk, OpenFailuresLeaveTheStreamClosed) {
  mkdir((dir / "folder").c_str(), 0755);
  File f;
  struct Case {
    const char* what;
    Bool result;
  } cases[] = {
      {"empty name read", f.openReadOS(Str())},
      {"empty name write", f.openWrite(Str())},
      {"empty name append", f.openAppend(Str())},
      {"missing file", f.openRead(EngineName(dir / "none.bin"))},
      {"a folder", f.openReadOS(EngineName(dir / "folder"))},
      {"write into a missing folder", f.openWrite(EngineName(dir / "no/such/file"))},
      {"negative memory size", f.openMemory("abc", -1)},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.result) << c.what;
  }
  EXPECT_EQ(f.kind, FILE_NONE);
  EXPECT_EQ(f.data, nullptr);
}

TEST_F(FileOnDisk, NamesWithBackslashesAnyCaseAndTheDataFolder) {
  mkdir((dir / "Data").c_str(), 0755);
  mkdir((dir / "Data/Gfx").c_str(), 0755);
  WriteBytes(dir / "Data/Gfx/Logo.GFX", {'L'});
  File f;
  // Backslashes separate, and a name that does not exist as written is matched case-blind.
  std::string win = dir.path + "\\data\\gfx\\logo.gfx";
  ASSERT_TRUE(f.openRead(EngineName(win)));
  EXPECT_EQ(f.getByte(), 'L');
  // Creating a file under another case takes the existing one.
  ASSERT_TRUE(f.openWrite(EngineName(dir.path + "/DATA/gfx/LOGO.gfx")));
  f.put("W", 1);
  f.close();
  EXPECT_EQ(ReadBytes(dir / "Data/Gfx/Logo.GFX"), Bytes{'W'});
  // A name not found as it stands is tried under the data folder.
  SetDataFolder(EngineName(dir / "Data"));
  ASSERT_TRUE(f.openRead(u"Gfx\\Logo.gfx"));
  EXPECT_EQ(f.getByte(), 'W');
  EXPECT_FALSE(f.openRead(u"Gfx\\Other.gfx"));
}

// A pak entry of a name, offset and size.
PakEntry Entry(const Char* name, ULong offset, ULong size) {
  PakEntry e;
  e.name = name;
  e.offset = offset;
  e.size = size;
  return e;
}

TEST_F(FileOnDisk, EntriesOfAFilePakShareTheDescriptor) {
  std::string path = dir / "pack.pak";
  Secure cipher = MakeCipher(3);
  Bytes plain = PatternBytes(4000);
  WriteBytes(path, Enciphered(cipher, plain, 0));
  Pak pak;
  pak.sourceKind = PAK_FILE;
  pak.sourceName = EngineName(path);
  pak.cipher = &cipher;
  pak.dataStart = 100;
  PakEntry first = Entry(u"a.bin", 0, 1000), second = Entry(u"b.bin", 2500, 1400);
  File f;
  ASSERT_TRUE(f.openRead(pak, first));
  Int fd = f.descriptor;
  Byte out[16];
  EXPECT_EQ(f.getUpTo(out, 16), 16);  // fills the buffer with the first entry
  EXPECT_EQ(Bytes(out, out + 16), Bytes(plain.begin() + 100, plain.begin() + 116));
  ASSERT_TRUE(f.openRead(pak, second));
  EXPECT_EQ(f.descriptor, fd);
  EXPECT_EQ(f.pos, 0u);
  EXPECT_EQ(f.size, 1400u);
  Bytes all(2000);
  EXPECT_EQ(f.getUpTo(all.data(), 2000), 1400);  // stops at the entry's end
  all.resize(1400);
  EXPECT_EQ(all, Bytes(plain.begin() + 2600, plain.end()));

  // A pak held in memory.
  Bytes stored = Enciphered(cipher, plain, 0);
  Pak inMemory;
  inMemory.sourceKind = PAK_MEMORY;
  inMemory.memory = stored.data();
  inMemory.cipher = &cipher;
  inMemory.dataStart = 10;
  PakEntry third = Entry(u"c.bin", 5, 20);
  ASSERT_TRUE(f.openRead(inMemory, third));
  EXPECT_EQ(f.kind, FILE_MEMORY);
  f.seek(3);
  EXPECT_EQ(f.getByte(), plain[18]);

  Pak unloaded;
  EXPECT_FALSE(f.openRead(unloaded, third));
  EXPECT_EQ(f.kind, FILE_NONE);
  pak.sourceName = EngineName(dir / "gone.pak");
  EXPECT_FALSE(f.openRead(pak, first));
}

TEST(FileDeathTest, FatalOpensNameTheFileInTheApplicationLanguage) {
  struct Case {
    Int language;
    const char* expected;
    void (*open)(File&);
  } cases[] = {
      {9, "Can't open \"/nonexistent/a.bin\"", [](File& f) { f.openReadOrExit(u"/nonexistent/a.bin"); }},
      {21, "Nie można otworzyć \"/nonexistent/a.bin\"", [](File& f) { f.openReadOrExit(u"/nonexistent/a.bin"); }},
      {9, "Can't create \"/nonexistent/b.bin\"", [](File& f) { f.openWriteOrExit(u"/nonexistent/b.bin"); }},
      {21, "Nie można utworzyć \"/nonexistent/b.bin\"", [](File& f) { f.openWriteOrExit(u"/nonexistent/b.bin"); }},
      {9, "Can't append \"/nonexistent/c.bin\"", [](File& f) { f.openAppendOrExit(u"/nonexistent/c.bin"); }},
      {21, "Nie można nadpisać \"/nonexistent/c.bin\"", [](File& f) { f.openAppendOrExit(u"/nonexistent/c.bin"); }},
      {9, "Can't open \"Gfx\\\\entry.gfx\"", [](File& f) {
         Pak pak;
         PakEntry entry = Entry(u"Gfx\\entry.gfx", 0, 1);
         f.openReadOrExit(pak, entry);
       }},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          TheApp.language = c.language;
          File f;
          c.open(f);
        },
        testing::ExitedWithCode(255), c.expected);
  }
}
