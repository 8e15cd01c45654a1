/*
 * Saves index arrays to a File in memory and loads them back. The first byte gives the bits per
 * index, and the indexes follow at that width. The bound passed to the save picks the narrowest
 * width from 8 to 32 that holds bound - 1; a bound of 0 or less gives 32.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/file.h"
#include "engine/mesh/index_pack.h"
#include "tests/engine/core/file_test_helpers.h"

using namespace OE;

TEST(PackedIndexes, WidthFollowsTheBoundAndValuesSurvive) {
  struct Case {
    Int bound;
    Byte bits;
  } cases[] = {{256, 8}, {257, 16}, {65536, 16}, {65537, 24}, {16777216, 24}, {16777217, 32}, {0, 32}, {-5, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bound);
    // The largest index the bound allows must survive: 255 still fits 8 bits at bound 256.
    std::vector<UInt> values = {0, 1, c.bound > 0 ? UInt(c.bound - 1) : 0xFFFFFFFFu, 7};
    File f;
    f.openGrowingMemory(64);
    ASSERT_TRUE(SaveIndexes(f, values.data(), Int(values.size()), c.bound));
    std::vector<Byte> bytes = Contents(f);
    ASSERT_EQ(bytes.size(), 1 + values.size() * c.bits / 8);
    EXPECT_EQ(bytes[0], c.bits);
    f.seek(0);
    std::vector<UInt> back(values.size(), 0xAAAAAAAAu);
    ASSERT_TRUE(LoadIndexes(f, back.data(), Int(back.size())));
    EXPECT_EQ(back, values);
  }
}

TEST(PackedIndexes, DamagedArraysFail) {
  UInt values[3] = {1, 2, 3};
  File f;
  f.openGrowingMemory(64);
  ASSERT_TRUE(SaveIndexes(f, values, 3, 100000));  // 24 bits
  std::vector<Byte> whole = Contents(f);
  UInt back[3];
  // The whole array takes 1 + 3 * 3 = 10 bytes, so each length from 0 to 9 must fail.
  for (size_t n = 0; n < whole.size(); n++) {
    File g;
    g.openMemory(whole.data(), Int(n));
    EXPECT_FALSE(LoadIndexes(g, back, 3)) << n;
  }
  for (Byte width : {0, 7, 12, 64}) {
    std::vector<Byte> bad = whole;
    bad[0] = width;
    File g;
    g.openMemory(bad.data(), Int(bad.size()));
    EXPECT_FALSE(LoadIndexes(g, back, 3)) << int(width);
  }
}
