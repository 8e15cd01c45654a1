#include "engine/math/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

using namespace OE;

namespace {

// First outputs from the state (0, 0, 0). Step one by hand: lane a gives
// (0 - 0x20589AFB) >> 9 = 0xDFA76505 >> 9 = 0x006FD3B2, lane b gives
// ((0 - 0x6EB7856D) >> 2) >> 5 = 0x24521EA4 >> 5 = 0x012290F5, lane c gives
// 0x322B44B1 >> 3 = 0x06456896; their xor is 0x07082BD1.
constexpr UInt ZERO_SEQUENCE[] = {0x07082BD1, 0xA460EA10, 0x0959EAAD, 0x2CBA2EC0, 0x8E2DB7CA};

struct SharedState {
  Random saved = SharedRandom;
  ~SharedState() { SharedRandom = saved; }
};

}  // namespace

TEST(Random, FixedStatesGiveFixedSequences) {
  Random r;
  for (UInt want : ZERO_SEQUENCE) EXPECT_EQ(r.next(), want);
  EXPECT_EQ(r.s0, 0x977BE815u);
  EXPECT_EQ(r.s1, 0x9D6A0315u);
  EXPECT_EQ(r.s2, 0x843C5CCAu);

  Random q{0x12345678, 0x9ABCDEF0, 0x0F1E2D3C};
  for (UInt want : {0xED4DDC60u, 0xD685ADF3u, 0x42A5494Cu, 0x4AA6C969u}) EXPECT_EQ(q.next(), want);
}

TEST(Random, RangesDrawInOrder) {
  Random r;
  EXPECT_EQ(r(10), 0x07082BD1u % 10);                    // 7
  EXPECT_EQ(r(-5, 5), -1);                                // 0xA460EA10 % 11 - 5
  EXPECT_FLOAT_EQ(r(2.5f), 0.09132067859172821f);         // 0x0959EAAD / 2^32 x 2.5
  EXPECT_FLOAT_EQ(r(-1.0f, 3.0f), -0.301136314868927f);   // -1 + 4 x 0x2CBA2EC0 / 2^32
  EXPECT_EQ(r.next(), ZERO_SEQUENCE[4]);
}

TEST(Random, DegenerateRanges) {
  Random r;
  EXPECT_EQ(r(0u), 0u);  // no draw
  EXPECT_EQ(r(INT32_MIN, INT32_MAX), INT32_MIN);  // the full range: no draw
  EXPECT_EQ(r(5, 5), 5);  // draws
  EXPECT_EQ(r.next(), ZERO_SEQUENCE[1]);

  Random w;  // max < min wraps the unsigned range
  EXPECT_EQ(w(3, 1), Int(ZERO_SEQUENCE[0] % 0xFFFFFFFFu + 3));
}

TEST(Random, RandomizeOrderShufflesWithCountMinusOneDraws) {
  SharedState keep;
  SharedRandom = Random{};
  Int a[5] = {10, 11, 12, 13, 14};
  RandomizeOrder(a, 5, sizeof(Int));
  // j = i + next() % (5 - i): 2, 1, 3, 3.
  EXPECT_EQ(std::vector<Int>(a, a + 5), (std::vector<Int>{12, 11, 13, 10, 14}));
  EXPECT_EQ(SharedRandom.next(), ZERO_SEQUENCE[4]);

  // Elements of an odd size are exchanged whole.
  SharedRandom = Random{};
  char t[5][3] = {"aa", "bb", "cc", "dd", "ee"};
  RandomizeOrder(t, 5, 3);
  EXPECT_STREQ(t[0], "cc");
  EXPECT_STREQ(t[3], "aa");

  SharedRandom = Random{};
  Int one = 7;
  RandomizeOrder(&one, 1, sizeof(Int));
  RandomizeOrder(nullptr, 0, sizeof(Int));
  EXPECT_EQ(one, 7);
  EXPECT_EQ(SharedRandom.next(), ZERO_SEQUENCE[0]);  // nothing was drawn
}

TEST(Random, RandomizeSeedsFromNewUids) {
  Random a, b;
  a.randomize();
  b.randomize();
  EXPECT_FALSE(a.s0 == b.s0 && a.s1 == b.s1 && a.s2 == b.s2);
}

TEST(Random, SharedDrawsFromTwoThreadsAreValuesOfOneSequence) {
  SharedState keep;
  SharedRandom = Random{5, 6, 7};
  constexpr Int N = 100000;
  std::vector<UInt> drawn[2];
  auto draw = [&](Int k) {
    drawn[k].reserve(N);
    for (Int i = 0; i < N; i++) drawn[k].push_back(SharedRandom.next());
  };
  std::thread other(draw, 1);
  draw(0);
  other.join();

  Random alone{5, 6, 7};
  std::vector<UInt> expected(2 * N);
  for (UInt& v : expected) v = alone.next();
  std::vector<UInt> got = drawn[0];
  got.insert(got.end(), drawn[1].begin(), drawn[1].end());
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
  EXPECT_EQ(SharedRandom.s0, alone.s0);
}
