#include "engine/core/compress.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/core/file.h"
#include "file_test_helpers.h"
#include "lzma_reference.h"

using namespace OE;
using Bytes = std::vector<Byte>;

namespace {

// Text, a run of zeros and noise: crosses the 16 KiB and 64 KiB steps of both libraries.
Bytes MixedInput(size_t n, unsigned seed = 1) {
  Bytes b(n);
  std::mt19937 rng(seed);
  const char* words[] = {"savanna ", "acacia ", "lion ", "zebra ", "water hole ", "dust\r\n"};
  size_t i = 0;
  while (i < n) {
    unsigned kind = rng() % 3;
    size_t run = 200 + rng() % 3000;
    for (size_t k = 0; k < run && i < n; k++, i++) {
      if (kind == 0) {
        b[i] = Byte(words[(i / 11 + seed) % 6][i % 5]);
      } else if (kind == 1) {
        b[i] = 0;
      } else {
        b[i] = Byte(rng());
      }
    }
  }
  return b;
}

// Inputs whose LZMA blocks are pinned: the mixed input, long repeats (matches up to the
// longest length), short inputs (the match-length limit below 8) and a near-repeat whose
// matches end at every distance from an 8-byte step.
std::vector<Bytes> PinnedInputs() {
  std::vector<Bytes> inputs = {MixedInput(300000, 3)};
  Bytes repeat;
  for (int i = 0; i < 200000; i++) repeat.push_back(Byte("acacia savanna "[i % 15] + (i % 997 == 0)));
  inputs.push_back(repeat);
  for (size_t n : {1, 2, 3, 5, 9, 17, 40}) inputs.push_back(Bytes(repeat.begin(), repeat.begin() + n));
  Bytes near;
  std::mt19937 rng(9);
  Bytes unit(300);
  for (Byte& b : unit) b = Byte(rng());
  for (int k = 0; k < 400; k++) {
    Bytes u = unit;
    u[size_t(k) % 300] ^= 1;
    near.insert(near.end(), u.begin(), u.end());
  }
  inputs.push_back(near);
  return inputs;
}

Bool OpenGrowing(File& f, const Bytes& content) {
  if (!f.openGrowingMemory(4096)) return false;
  if (!content.empty() && !f.put(content.data(), Int(content.size()))) return false;
  return f.seek(0);
}

// One block made of the whole input.
Bytes Block(const Bytes& input, UInt method, Int level) {
  File src, dest;
  EXPECT_TRUE(OpenGrowing(src, input));
  EXPECT_TRUE(dest.openGrowingMemory(4096));
  EXPECT_TRUE(Compress(src, dest, method, level));
  EXPECT_TRUE(src.atEnd());
  return Contents(dest);
}

// Expands a block held in memory; ok tells the result.
Bytes Expand(const Bytes& block, Bool& ok) {
  File src, dest;
  src.openMemory(block.data(), Int(block.size()));
  dest.openGrowingMemory(4096);
  ok = Decompress(src, dest);
  return Contents(dest);
}

UInt U32(const Bytes& b, size_t at) {
  UInt v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

void SetU32(Bytes& b, size_t at, UInt v) { std::memcpy(b.data() + at, &v, 4); }

Bytes Body(const Bytes& block) { return Bytes(block.begin() + 14, block.end()); }

}  // namespace

TEST(Compress, HeaderLayout) {
  // Empty source, stored: exactly the 14 header bytes.
  Bytes empty = Block({}, COMPRESS_NONE, 5);
  EXPECT_EQ(empty, (Bytes{'C', 'M', 'P', 'R', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  Bool ok;
  EXPECT_TRUE(Expand(empty, ok).empty());
  EXPECT_TRUE(ok);

  // Stored bytes follow the header; raw and packed sizes are both their count.
  Bytes abc = Block({'a', 'b', 'c'}, COMPRESS_NONE, 0);
  EXPECT_EQ(abc, (Bytes{'C', 'M', 'P', 'R', 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'}));

  // The block starts at the destination's position and covers the source from its position.
  File src, dest;
  Bytes in = {'x', 'y', 'h', 'i'};
  ASSERT_TRUE(OpenGrowing(src, in));
  src.seek(2);
  dest.openGrowingMemory(64);
  dest.put("pre", 3);
  ASSERT_TRUE(Compress(src, dest, COMPRESS_NONE, 0));
  EXPECT_EQ(Contents(dest),
            (Bytes{'p', 'r', 'e', 'C', 'M', 'P', 'R', 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 'h', 'i'}));
}

TEST(Compress, ZlibBodyIsOneRfc1950Stream) {
  Bytes input = MixedInput(100000);
  for (Int level : {0, 1, 6, 9}) {
    Bytes block = Block(input, COMPRESS_ZLIB, level);
    ASSERT_GE(block.size(), 14u);
    EXPECT_EQ(block[5], 1);
    EXPECT_EQ(U32(block, 6), input.size());
    EXPECT_EQ(U32(block, 10), block.size() - 14);
    Bytes body = Body(block);
    EXPECT_EQ((body[0] & 0x0F), 8);                  // deflate
    EXPECT_EQ(((body[0] << 8) | body[1]) % 31, 0);   // header check
    Bytes out(input.size());
    uLongf outLen = uLongf(out.size());
    ASSERT_EQ(uncompress(out.data(), &outLen, body.data(), uLong(body.size())), Z_OK) << level;
    EXPECT_EQ(outLen, input.size());
    EXPECT_EQ(out, input);
  }
}

TEST(Compress, LzmaBodyIsPropertiesThenDataWithEndMark) {
  Bytes input = MixedInput(150000, 2);
  struct {
    Int level;
    UInt dictionary;  // what the SDK's defaults give for the level
  } cases[] = {{0, 1u << 14}, {5, 1u << 24}, {9, 1u << 26}};
  for (auto c : cases) {
    Bytes block = Block(input, COMPRESS_LZMA, c.level);
    EXPECT_EQ(block[5], 2);
    EXPECT_EQ(U32(block, 6), input.size());
    EXPECT_EQ(U32(block, 10), block.size() - 14);
    Bytes body = Body(block);
    ASSERT_GT(body.size(), 5u);
    EXPECT_EQ(body[0], 0x5D) << "lc 3, lp 0, pb 2";
    EXPECT_EQ(U32(body, 1), c.dictionary) << c.level;
    Bytes out;
    EXPECT_TRUE(ReferenceLzmaDecode(body, input.size(), out)) << c.level;
    EXPECT_EQ(out, input);
  }
}

TEST(Compress, LzmaBlocksStayTheSame) {
  // Size and CRC-32 of the blocks written before the match finder compared 8 bytes at a time.
  struct Pinned {
    size_t input;
    Int level;
    size_t size;
    uLong crc;
  } pinned[] = {
      {300000, 1, 79379, 0x90B673A9u},
      {300000, 5, 79221, 0x9D857A8Au},
      {300000, 9, 79194, 0x56EB9446u},
      {200000, 1, 203, 0x4D9A9E11u},
      {200000, 5, 203, 0x67D56E62u},
      {200000, 9, 203, 0x4EB0B4CDu},
      {1, 1, 30, 0x8CBF27C7u},
      {1, 5, 30, 0xCA8CB22Du},
      {1, 9, 30, 0x522FC53Du},
      {2, 1, 31, 0xBAFE6668u},
      {2, 5, 31, 0xFA675E9Bu},
      {2, 9, 31, 0xE748ED88u},
      {3, 1, 32, 0x0EF47DCCu},
      {3, 5, 32, 0x2A004752u},
      {3, 9, 32, 0xAEA3293Fu},
      {5, 1, 34, 0xDAB2B9F6u},
      {5, 5, 34, 0xF37CE324u},
      {5, 9, 34, 0x89253E32u},
      {9, 1, 38, 0x0A5BD0EDu},
      {9, 5, 38, 0xF0E66835u},
      {9, 9, 38, 0xDB6CB82Au},
      {17, 1, 46, 0xBA0CDFEAu},
      {17, 5, 46, 0xC4BBABF4u},
      {17, 9, 46, 0xC3D9A29Du},
      {40, 1, 48, 0x30AAAA65u},
      {40, 5, 47, 0x40340A3Du},
      {40, 9, 47, 0x745DB1C8u},
      {120000, 1, 1364, 0x63C85860u},
      {120000, 5, 1195, 0xCF6E1AA6u},
      {120000, 9, 1195, 0x82220241u},
  };
  std::vector<Bytes> inputs = PinnedInputs();
  size_t k = 0;
  for (const Bytes& in : inputs) {
    for (Int level : {1, 5, 9}) {
      ASSERT_LT(k, std::size(pinned));
      const Pinned& p = pinned[k++];
      Bytes block = Block(in, COMPRESS_LZMA, level);
      EXPECT_EQ(in.size(), p.input);
      EXPECT_EQ(level, p.level);
      EXPECT_EQ(block.size(), p.size) << in.size() << " at level " << level;
      EXPECT_EQ(crc32(0, block.data(), uInt(block.size())), p.crc) << in.size() << " at level " << level;
    }
  }
  EXPECT_EQ(k, std::size(pinned));
}

TEST(Compress, RoundTripsAtSeveralLevels) {
  Bytes input = MixedInput(300000, 3);
  Bytes small = {'z'};
  for (UInt method : {COMPRESS_NONE, COMPRESS_ZLIB, COMPRESS_LZMA}) {
    for (Int level : {0, 1, 5, 9}) {
      for (const Bytes* in : {&input, &small}) {
        Bytes block = Block(*in, method, level);
        Bool ok = false;
        EXPECT_EQ(Expand(block, ok), *in) << method << " " << level;
        EXPECT_TRUE(ok) << method << " " << level;
      }
    }
    // An empty source round-trips through every method.
    Bool ok = false;
    EXPECT_TRUE(Expand(Block({}, method, 5), ok).empty());
    EXPECT_TRUE(ok) << method;
  }
  // Compressing methods do compress the mixed input.
  EXPECT_LT(Block(input, COMPRESS_ZLIB, 6).size(), input.size() * 3 / 4);
  EXPECT_LT(Block(input, COMPRESS_LZMA, 5).size(), input.size() * 3 / 4);
}

TEST(Compress, LevelsAreClamped) {
  Bytes input = MixedInput(40000, 4);
  for (UInt method : {COMPRESS_ZLIB, COMPRESS_LZMA}) {
    EXPECT_EQ(Block(input, method, -5), Block(input, method, 0)) << method;
    EXPECT_EQ(Block(input, method, 20), Block(input, method, 9)) << method;
    EXPECT_NE(Block(input, method, 0), Block(input, method, 9)) << method;
  }
  // A two-thread request writes the same stream as one thread.
  File src, a, b;
  ASSERT_TRUE(OpenGrowing(src, input));
  a.openGrowingMemory(4096);
  b.openGrowingMemory(4096);
  ASSERT_TRUE(Compress(src, a, COMPRESS_LZMA, 5, true));
  src.seek(0);
  ASSERT_TRUE(Compress(src, b, COMPRESS_LZMA, 5, false));
  EXPECT_EQ(Contents(a), Contents(b));
}

TEST(Compress, SourceStandsBehindTheBlock) {
  Bytes input = MixedInput(70000, 5);
  for (UInt method : {COMPRESS_NONE, COMPRESS_ZLIB, COMPRESS_LZMA}) {
    Bytes stream = Block(input, method, 6);
    size_t blockSize = stream.size();
    stream.insert(stream.end(), {'T', 'A', 'I', 'L'});
    File src, dest;
    src.openMemory(stream.data(), Int(stream.size()));
    dest.openGrowingMemory(4096);
    ASSERT_TRUE(Decompress(src, dest)) << method;
    EXPECT_EQ(src.pos, blockSize) << method;
    EXPECT_EQ(Contents(dest), input);
  }
}

TEST(Compress, UnknownMethodWritesHeaderAndFails) {
  File src, dest;
  Bytes in = {1, 2, 3};
  ASSERT_TRUE(OpenGrowing(src, in));
  dest.openGrowingMemory(64);
  EXPECT_FALSE(Compress(src, dest, 3, 5));
  Bytes block = Contents(dest);
  EXPECT_EQ(block, (Bytes{'C', 'M', 'P', 'R', 0, 3, 3, 0, 0, 0, 0, 0, 0, 0}));
  Bool ok = true;
  Expand(block, ok);
  EXPECT_FALSE(ok);
}

TEST(Compress, DamagedBlocksFail) {
  Bytes input = MixedInput(90000, 6);
  Bool ok = true;

  Bytes stored = Block(input, COMPRESS_NONE, 0);
  Bytes bad = stored;
  bad[0] = 'X';
  Expand(bad, ok);
  EXPECT_FALSE(ok) << "signature";
  bad = stored;
  bad[4] = 1;
  Expand(bad, ok);
  EXPECT_FALSE(ok) << "version";
  for (size_t cut : {size_t(3), size_t(9), size_t(13), stored.size() - 1}) {
    Expand(Bytes(stored.begin(), stored.begin() + long(cut)), ok);
    EXPECT_FALSE(ok) << "stored cut at " << cut;
  }
  bad = stored;
  SetU32(bad, 6, 0xFFFFFFFFu);  // raw size beyond the stream
  Expand(bad, ok);
  EXPECT_FALSE(ok);

  for (UInt method : {COMPRESS_ZLIB, COMPRESS_LZMA}) {
    Bytes block = Block(input, method, 5);
    // Body cut short, in the stream or by the packed size; the window stays in the block.
    for (size_t cut : {size_t(14), size_t(16), size_t(20), block.size() / 2, block.size() - 1}) {
      Expand(Bytes(block.begin(), block.begin() + long(cut)), ok);
      EXPECT_FALSE(ok) << method << " cut at " << cut;
      bad = block;
      SetU32(bad, 10, UInt(cut - 14));
      Expand(bad, ok);
      EXPECT_FALSE(ok) << method << " packed size " << cut - 14;
    }
    // A packed size larger than what is there reads no further than the stream.
    bad = block;
    SetU32(bad, 10, 0xFFFFFFF0u);
    Bytes out = Expand(bad, ok);
    EXPECT_TRUE(ok) << method;
    EXPECT_EQ(out, input);
  }

  // A zlib checksum that does not match.
  bad = Block(input, COMPRESS_ZLIB, 5);
  bad.back() ^= 0x55;
  Expand(bad, ok);
  EXPECT_FALSE(ok);
}

TEST(Compress, LzmaDictionaryFollowsTheOutput) {
  // Properties that claim the largest dictionary: the data still decodes, with a dictionary
  // no larger than the output needs.
  Bytes input = MixedInput(200000, 7);
  Bytes block = Block(input, COMPRESS_LZMA, 5);
  SetU32(block, 15, 0xFFFFFFFFu);
  Bool ok = false;
  EXPECT_EQ(Expand(block, ok), input);
  EXPECT_TRUE(ok);
#if !defined(__SANITIZE_ADDRESS__)
  // Even where the address space has no room for what the properties claim.
  EXPECT_EXIT(
      {
        rlimit r;
        getrlimit(RLIMIT_AS, &r);
        FILE* f = std::fopen("/proc/self/statm", "r");
        unsigned long pages = 0;
        if (!f || std::fscanf(f, "%lu", &pages) != 1) _exit(3);
        std::fclose(f);
        r.rlim_cur = pages * 4096 + (256ul << 20);
        if (setrlimit(RLIMIT_AS, &r)) _exit(3);
        Bool expanded = false;
        Bytes out = Expand(block, expanded);
        _exit(expanded && out == input ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
#endif
  // Invalid properties (lc + lp + pb out of range) fail.
  block[14] = 225;
  Expand(block, ok);
  EXPECT_FALSE(ok);
}

TEST(Compress, RandomDamageNeverCrashes) {
  Bytes input = MixedInput(20000, 8);
  std::mt19937 rng(99);
  for (UInt method : {COMPRESS_NONE, COMPRESS_ZLIB, COMPRESS_LZMA}) {
    Bytes block = Block(input, method, 5);
    for (int round = 0; round < 150; round++) {
      Bytes bad = block;
      int flips = 1 + int(rng() % 4);
      for (int k = 0; k < flips; k++) bad[rng() % bad.size()] ^= Byte(1 + rng() % 255);
      Bool ok;
      Bytes out = Expand(bad, ok);
      // The zlib checksum lets no damaged body through.
      if (ok && method == COMPRESS_ZLIB && std::equal(bad.begin(), bad.begin() + 6, block.begin())) {
        EXPECT_EQ(out, input);
      }
    }
  }
}

TEST(Compress, FailedWritesFail) {
  // A read-only destination takes no byte: every method reports it.
  Bytes input = MixedInput(50000, 9);
  Byte readOnly[16] = {};
  for (UInt method : {COMPRESS_NONE, COMPRESS_ZLIB, COMPRESS_LZMA}) {
    File src, dest;
    ASSERT_TRUE(OpenGrowing(src, input));
    dest.openMemory(readOnly, 16);
    EXPECT_FALSE(Compress(src, dest, method, 5)) << method;
  }
  for (Int level : {0, 9}) {
    File src, dest;
    ASSERT_TRUE(OpenGrowing(src, input));
    dest.openMemory(readOnly, 16);
    EXPECT_FALSE(CompressZlib(src, dest, level));
    src.seek(0);
    EXPECT_FALSE(CompressLzma(src, dest, level, false));
  }
  for (UInt method : {COMPRESS_NONE, COMPRESS_ZLIB, COMPRESS_LZMA}) {
    Bytes block = Block(input, method, 5);
    File src, dest;
    src.openMemory(block.data(), Int(block.size()));
    dest.openMemory(readOnly, 16);
    EXPECT_FALSE(Decompress(src, dest)) << method;
  }
}

TEST(Compress, ReadCallbackTakesWhatIsLeft) {
  Bytes in = {1, 2, 3, 4, 5};
  File f;
  f.openMemory(in.data(), Int(in.size()));
  f.seek(3);
  Byte buffer[8] = {};
  EXPECT_EQ(FileReadCallback(f, buffer, 8), 2);
  EXPECT_EQ(buffer[0], 4);
  EXPECT_EQ(buffer[1], 5);
  EXPECT_EQ(FileReadCallback(f, buffer, 8), 0);
}
