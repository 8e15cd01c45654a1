/*
 * Checks a byte-wise cipher with a 32-byte key: the first half is added to the data and the second
 * half xored over the sum, each picked by position modulo 16. The offset argument is the position
 * of the first byte, so a run can be processed in separate pieces, and a piece is decrypted with a
 * position equal modulo 16. Keyed gives repeatable keys from a seed, so a failure shows again on
 * the next run.
 */
#include "engine/core/secure.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/math/random.h"

using namespace OE;

namespace {

Secure Keyed(UInt seed) {
  Secure s;
  Random r{seed, seed * 3, seed * 7};
  Byte key[32];
  for (Byte& b : key) b = Byte(r.next());
  s.setKey(key);
  return s;
}

}  // namespace

TEST(Secure, RoundTripsEveryByteAtAnyOffset) {
  std::vector<Byte> plain(256);
  for (Int i = 0; i < 256; i++) plain[i] = Byte(i);
  for (UInt seed : {1u, 99u, 12345u}) {
    Secure s = Keyed(seed);
    // From INT32_MAX - 100 the 256 bytes run past the largest Int, and -5 starts below zero; both
    // must still give a key index from 0 to 15.
    for (Int offset : {0, 1, 7, 15, 16, 1000003, INT32_MAX - 100, -5}) {
      std::vector<Byte> data = plain;
      s.encrypt(data.data(), data.data(), 256, offset);  // in place
      // Without this check a cipher that changed nothing would pass the round trip.
      EXPECT_NE(data, plain);
      std::vector<Byte> back(256);
      s.decrypt(back.data(), data.data(), 256, offset);
      EXPECT_EQ(back, plain) << "seed " << seed << " offset " << offset;
    }
  }
}

TEST(Secure, BytesDependOnPositionModulo16Only) {
  Secure s = Keyed(7);
  Byte src[40];
  for (Int i = 0; i < 40; i++) src[i] = Byte(i * 37 + 5);
  Byte whole[40];
  s.encrypt(whole, src, 40, 3);
  // Any piece enciphered alone at its absolute position matches the whole run.
  for (Int start = 0; start < 40; start += 7) {
    Int n = start + 7 <= 40 ? 7 : 40 - start;
    Byte piece[7];
    s.encrypt(piece, src + start, n, 3 + start);
    EXPECT_EQ(std::memcmp(piece, whole + start, n), 0) << start;
  }
  Byte at5, at21, at0[22];
  s.encrypt(&at5, src + 21, 1, 5);
  s.encrypt(&at21, src + 21, 1, 21);
  s.encrypt(at0, src, 22, 0);
  EXPECT_EQ(at5, at21);
  EXPECT_EQ(at21, at0[21]);
}

TEST(Secure, KeyLayoutAndNullSource) {
  Secure s;
  Byte key[32];
  for (Int i = 0; i < 32; i++) key[i] = Byte(i * 9 + 1);
  s.setKey(key);
  EXPECT_EQ(s.add[3], key[3]);
  EXPECT_EQ(s.mask[3], key[19]);
  Byte back[32];
  s.getKey(back);
  EXPECT_EQ(std::memcmp(back, key, 32), 0);

  Byte out[16];
  s.encrypt(out, nullptr, 16, 0);  // zero bytes: add[k] xor mask[k]
  for (Int k = 0; k < 16; k++) EXPECT_EQ(out[k], Byte(s.add[k] ^ s.mask[k]));
  // A worked byte: (add + b) mod 256 xor mask, and back.
  Byte b = 0xF0, e, d;
  // key[2] is 19 and key[18] is 163: 19 + 240 = 259, which is 3 modulo 256, and 3 xor 163 is 160.
  // Position 18 uses the same key bytes as 2, so decrypting there works back: 160 xor 163 is 3,
  // and 3 - 19 is 240 modulo 256.
  s.encrypt(&e, &b, 1, 2);
  EXPECT_EQ(e, Byte(((key[2] + 0xF0) & 0xFF) ^ key[18]));
  s.decrypt(&d, &e, 1, 18);
  EXPECT_EQ(d, 0xF0);
}

TEST(Secure, FreshKeyCopiesAndNoOpsChangeNothing) {
  Secure fresh;
  Byte data[20], copy[20];
  for (Int i = 0; i < 20; i++) data[i] = copy[i] = Byte(i + 100);
  fresh.encrypt(data, data, 20, 9);
  EXPECT_EQ(std::memcmp(data, copy, 20), 0);
  fresh.decrypt(data, data, 20, 9);
  EXPECT_EQ(std::memcmp(data, copy, 20), 0);

  Secure s = Keyed(3);
  s.encrypt(data, copy, 0, 0);
  s.encrypt(data, copy, -4, 0);
  s.decrypt(data, copy, -1, 0);
  s.encrypt(nullptr, copy, 20, 0);
  EXPECT_EQ(std::memcmp(data, copy, 20), 0);
}

TEST(Secure, RandomizeDrawsANewKey) {
  Secure a, b;
  a.randomize();
  b.randomize();
  Byte ka[32], kb[32], zero[32] = {};
  a.getKey(ka);
  b.getKey(kb);
  EXPECT_NE(std::memcmp(ka, kb, 32), 0);
  EXPECT_NE(std::memcmp(ka, zero, 32), 0);
}
