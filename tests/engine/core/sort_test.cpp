/*
 * Checks the sorts for raw arrays, block arrays, pools and floats, the binary search and the float
 * compare. Larger inputs are not sorted stably, yet the tests fix the exact place of equal
 * elements and hold the raw and block-array sorts to the same sequence of compares, so a change to
 * the partition steps can fail here even when the output is still sorted. Compare functions take
 * just two elements, so what they count or log goes through globals that a test has to set or
 * clear before it sorts.
 */
#include "engine/core/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/array.h"
#include "engine/core/pool.h"

using namespace OE;

namespace {

// id is the index in the unsorted input, so it tells records with equal keys apart and shows where
// each one came from.
struct Record {
  Int key;
  Int id;
  Int pad;  // 12-byte elements: swaps of a size that is no machine word
};

Int compareCalls = 0;

Int ByKey(const void* a, const void* b) {
  compareCalls++;
  Int x = static_cast<const Record*>(a)->key, y = static_cast<const Record*>(b)->key;
  // The result is exactly -1, 0 or 1, since the sorts ignore other magnitudes; a subtraction would
  // not do, and could overflow as well.
  return x < y ? -1 : x > y ? 1 : 0;
}

// The wrong magnitudes: the sorts only react to exactly +1 or -1.
Int ByKeyLoose(const void* a, const void* b) {
  Int x = static_cast<const Record*>(a)->key, y = static_cast<const Record*>(b)->key;
  return x < y ? -5 : x > y ? 2 : 0;
}

std::vector<Record> Records(const std::vector<Int>& keys) {
  std::vector<Record> r;
  for (Int i = 0; i < Int(keys.size()); i++) r.push_back({keys[i], i, 0});
  return r;
}

std::vector<Int> Ids(const Record* r, Int n) {
  std::vector<Int> ids;
  for (Int i = 0; i < n; i++) ids.push_back(r[i].id);
  return ids;
}

// Sorts the same records as a raw array, a block array and a pool; all three
// must give the same permutation, and the pool's elements must not move.
void ExpectPermutation(const std::vector<Int>& keys, Bool reverse, const std::vector<Int>& expect) {
  Int n = Int(keys.size());
  std::vector<Record> raw = Records(keys);
  Sort(raw.data(), n, Int(sizeof(Record)), ByKey, reverse);
  EXPECT_EQ(Ids(raw.data(), n), expect) << "raw, reverse " << reverse;

  Memb<Record> block(4);
  for (const Record& r : Records(keys)) *block.addNew() = r;
  Sort(block, ByKey, reverse);
  std::vector<Int> blockIds;
  for (Int i = 0; i < n; i++) blockIds.push_back(block[i].id);
  EXPECT_EQ(blockIds, expect) << "block array, reverse " << reverse;

  MemPool pool(Int(sizeof(Record)), 4, nullptr, nullptr);
  std::vector<Record*> addresses;
  for (const Record& r : Records(keys)) {
    addresses.push_back(static_cast<Record*>(pool.addNew()));
    *addresses.back() = r;
  }
  Sort(pool, ByKey, reverse);
  std::vector<Int> poolIds;
  for (Int i = 0; i < n; i++) {
    Record* e = static_cast<Record*>(pool[i]);
    poolIds.push_back(e->id);
    // id leads back to the address the element was created at. Sorting a pool changes the order of
    // its pointers, not the place of the elements, so code holding a pointer keeps the same
    // record.
    EXPECT_EQ(e, addresses[e->id]);
    EXPECT_EQ(pool.slotIndex(e), i);
  }
  EXPECT_EQ(poolIds, expect) << "pool, reverse " << reverse;
}

}  // namespace

TEST(Sort, ExactPermutationOfEqualKeys) {
  const std::vector<Int> keys = {5, 3, 8, 3, 1, 9, 5, 2, 7, 3, 5, 0, 8, 1, 6,
                                 3, 5, 2, 9, 4, 5, 7, 3, 1, 8, 5, 2, 6, 3, 0};
  // The zeros at 11 and 29 come out as 29, 11, which a stable sort would not do.
  ExpectPermutation(keys, false, {29, 11, 13, 4, 23, 7, 17, 26, 3, 15, 9, 1, 28, 22, 19,
                                  20, 25, 0, 10, 6, 16, 27, 14, 21, 8, 12, 24, 2, 18, 5});
  // Not the first result read backwards: the two 7s, at 8 and 21, come out as 21, 8 in both
  // directions.
  ExpectPermutation(keys, true, {5, 18, 2, 24, 12, 21, 8, 14, 27, 25, 20, 16, 0, 6, 10,
                                 19, 28, 15, 9, 1, 22, 3, 17, 7, 26, 13, 23, 4, 11, 29});
}

TEST(Sort, PartitionsFromSeventeenElements) {
  // Up to 16 elements only the insertion pass runs, which never moves an
  // element past an equal one; 17 are partitioned first.
  std::vector<Int> keys16, keys17;
  // i * 7 % 3 runs 0, 1, 2, 0 and so on. Only i = 16 goes to keys17, and the insert below puts the
  // sixteen keys of keys16 in front of it, so the two inputs differ by one last element.
  for (Int i = 0; i < 17; i++) (i < 16 ? keys16 : keys17).push_back(i * 7 % 3);
  keys17.insert(keys17.begin(), keys16.begin(), keys16.end());
  ExpectPermutation(keys16, false, {0, 3, 6, 9, 12, 15, 1, 4, 7, 10, 13, 2, 5, 8, 11, 14});
  ExpectPermutation(keys17, false, {0, 12, 3, 9, 6, 15, 13, 10, 16, 4, 1, 7, 5, 11, 2, 14, 8});
}

TEST(Sort, SmallAndLooseInputs) {
  Record one[1] = {{3, 0, 0}};
  // Neither one element nor an empty null array has a pair to compare, so the counter stays at
  // zero.
  compareCalls = 0;
  Sort(one, 1, Int(sizeof(Record)), ByKey);
  Sort(nullptr, 0, Int(sizeof(Record)), ByKey);
  EXPECT_EQ(compareCalls, 0);

  // Compare results other than exactly +1 / -1 never move an element by
  // themselves: 16 elements stay as they are; 20 are only moved by the
  // partition's unconditional swaps.
  const std::vector<Int> keys = {4, 1, 3, 2, 9, 0, 7, 5, 6, 8, 3, 1, 4, 2, 0, 9, 5, 7, 6, 8};
  for (Bool reverse : {false, true}) {
    std::vector<Record> r = Records(keys);
    Sort(r.data(), 16, Int(sizeof(Record)), ByKeyLoose, reverse);
    for (Int i = 0; i < 16; i++) EXPECT_EQ(r[i].id, i);
    // The call on 16 elements left r in its original order, so this one starts from ids 0 to 19.
    // Since no compare gives +1 or -1, the direction has no effect and both passes expect the same
    // list.
    Sort(r.data(), 20, Int(sizeof(Record)), ByKeyLoose, reverse);
    EXPECT_EQ(Ids(r.data(), 20),
              (std::vector<Int>{0, 17, 16, 15, 14, 13, 12, 11, 10, 18, 9, 7, 6, 5, 4, 3, 2, 1, 8, 19}));
  }
}

TEST(Sort, LargeInputsAgreeWithAReferenceOrder) {
  std::mt19937 gen(7);
  for (Int n : {100, 5000}) {
    for (Int range : {3, 1000000}) {
      std::vector<Int> keys(n);
      for (Int& k : keys) k = Int(gen() % UInt(range));
      std::vector<Int> expect = keys;
      std::sort(expect.begin(), expect.end());

      std::vector<Record> raw = Records(keys);
      Sort(raw.data(), n, Int(sizeof(Record)), ByKey, false);
      MemPool pool(Int(sizeof(Record)), 32, nullptr, nullptr);
      for (const Record& r : Records(keys)) *static_cast<Record*>(pool.addNew()) = r;
      Sort(pool, ByKey, true);
      std::vector<Int> ids(n, 0);
      for (Int i = 0; i < n; i++) {
        ASSERT_EQ(raw[i].key, expect[i]) << n << " " << range;
        ASSERT_EQ(static_cast<Record*>(pool[i])->key, expect[n - 1 - i]) << n << " " << range;
        ids[raw[i].id]++;
      }
      // Each id must be counted exactly once: a lost or doubled record would leave a 0 or a 2 even
      // where the keys look right.
      EXPECT_EQ(std::count(ids.begin(), ids.end(), 1), n);  // a permutation
      // Already sorted and reversed input.
      Sort(raw.data(), n, Int(sizeof(Record)), ByKey, false);
      Sort(raw.data(), n, Int(sizeof(Record)), ByKey, true);
      for (Int i = 0; i < n; i++) ASSERT_EQ(raw[i].key, expect[n - 1 - i]);
    }
  }
}

namespace {

// Every call of the compare, as the keys and tags of its two elements.
std::vector<std::array<Int, 4>> compareLog;
// Element size of the running test; Tag needs it because the compare receives no size.
Int logSize = 4;

Int Tag(const void* e) {
  Int t = 0;
  // Elements of 4 bytes hold only the key, so reading a tag would go past the element; they report
  // 0.
  if (logSize >= 8) std::memcpy(&t, static_cast<const Byte*>(e) + 4, 4);
  return t;
}

Int LoggedByKey(const void* a, const void* b) {
  Int x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  compareLog.push_back({x, Tag(a), y, Tag(b)});
  return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

TEST(Sort, RawArraysSortAsTheBlockArraySort) {
  // The raw sort walks the array with pointers and moves the common element sizes inline;
  // the block-array sort indexes every element. Both must make the same compares in the same
  // order and leave the same bytes, for every element size and direction.
  std::mt19937 gen(3);
  for (Int size : {4, 8, 12, 16, 20, 24}) {
    for (Int n : {17, 300, 4000}) {
      for (Int shape = 0; shape < 4; shape++) {  // random, few keys, ascending, descending
        std::vector<Byte> bytes(size_t(n) * size);
        for (Int i = 0; i < n; i++) {
          Int key = shape == 1 ? Int(gen() % 5) : Int(gen() % 100000);
          // Three neighbours share each key, 0, 0, 0, 1, 1, 1, so the ascending input still has
          // ties.
          if (shape == 2) key = i / 3;
          if (shape == 3) key = n - i / 3;
          Byte* e = &bytes[size_t(i) * size];
          // Random bytes fill the element before key and tag are laid over its start. In the sizes
          // above 8 the rest stays random, so a move that drops part of an element shows in the
          // memcmp.
          for (Int k = 0; k < size; k++) e[k] = Byte(gen());
          std::memcpy(e, &key, 4);
          if (size >= 8) std::memcpy(e + 4, &i, 4);
        }
        for (Bool reverse : {false, true}) {
          logSize = size;
          _Memb b(size, 64, nullptr, nullptr);
          for (Int i = 0; i < n; i++) std::memcpy(b.addNew(), &bytes[size_t(i) * size], size_t(size));
          compareLog.clear();
          Sort(b, LoggedByKey, reverse);
          std::vector<std::array<Int, 4>> expectLog = compareLog;

          std::vector<Byte> raw = bytes;
          compareLog.clear();
          Sort(raw.data(), n, size, LoggedByKey, reverse);
          ASSERT_EQ(compareLog, expectLog) << size << " " << n << " " << shape << " " << reverse;
          for (Int i = 0; i < n; i++)
            ASSERT_EQ(std::memcmp(&raw[size_t(i) * size], b[i], size_t(size)), 0) << size << " " << n << " " << i;
        }
      }
    }
  }
}

TEST(SortFloats, ExactPlacesOfSignedZeros) {
  // Equal values are told apart by the sign of zero: index i holds -0 when odd.
  const Int v[40] = {2, 0, 1, 0, 3, 0, 1, 2, 0, 0, 3, 1, 0, 2, 0, 1, 0, 0, 3, 2,
                     0, 1, 0, 2, 0, 0, 1, 3, 0, 2, 0, 0, 1, 0, 2, 0, 3, 0, 1, 0};
  // up[p] is the input index of the value that ends at place p. For floats the reverse result is
  // this list read backwards, unlike the record sort.
  const Int up[40] = {39, 25, 24, 31, 22, 20, 17, 16, 30, 33, 12, 14, 9, 8, 35, 5, 37, 3, 1, 28,
                      15, 6, 32, 38, 21, 2, 26, 11, 34, 29, 19, 23, 13, 7, 0, 18, 10, 36, 4, 27};
  for (Bool reverse : {false, true}) {
    float a[40];
    for (Int i = 0; i < 40; i++) a[i] = v[i] ? float(v[i]) : (i & 1 ? -0.0f : 0.0f);
    Sort(a, 40, reverse);
    for (Int p = 0; p < 40; p++) {
      Int from = up[reverse ? 39 - p : p];
      EXPECT_EQ(a[p], float(v[from])) << p;
      // -0 equals 0 in the line above, so only the sign bit shows which zero arrived here.
      EXPECT_EQ(std::signbit(a[p]), v[from] == 0 && (from & 1)) << "reverse " << reverse << " at " << p;
    }
  }

  // 24 elements: the insertion pass alone keeps the zeros' order; 25 are
  // partitioned first.
  struct Threshold {
    Int n;
    std::vector<Int> order;
  } thresholds[] = {
      {24, {20, 0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 22, 23, 3}},
      {25, {20, 0, 22, 21, 19, 18, 17, 16, 15, 14, 13, 23, 12, 10, 9, 8, 7, 6, 5, 4, 2, 1, 11, 24, 3}},
  };
  for (const Threshold& t : thresholds) {
    float b[25];
    // Apart from the 1 at index 3 and the -1 at index 20 there are just zeros, so the ends are
    // known and the signs in between show the order of the equal elements.
    for (Int i = 0; i < t.n; i++) b[i] = i & 1 ? -0.0f : 0.0f;
    b[3] = 1;
    b[20] = -1;
    Sort(b, t.n);
    EXPECT_EQ(b[0], -1.0f);
    EXPECT_EQ(b[t.n - 1], 1.0f);
    for (Int p = 1; p < t.n - 1; p++) EXPECT_EQ(std::signbit(b[p]), Bool(t.order[p] & 1)) << t.n << " at " << p;
  }
}

TEST(SortFloats, ReferenceOrderAndNaN) {
  std::mt19937 gen(11);
  std::uniform_real_distribution<float> dist(-1000, 1000);
  std::vector<float> a(3000);
  for (float& x : a) x = dist(gen);
  std::vector<float> expect = a;
  std::sort(expect.begin(), expect.end());
  Sort(a.data(), Int(a.size()), true);
  for (Int i = 0; i < Int(a.size()); i++) ASSERT_EQ(a[i], expect[a.size() - 1 - i]);

  // NaNs end anywhere, but the sort ends and loses nothing.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN is unequal to itself, so vectors holding it never compare equal, and std::sort needs a
  // consistent order. The numbers are therefore compared alone and the NaNs counted apart.
  auto numbers = [](std::vector<float> v) {
    v.erase(std::remove_if(v.begin(), v.end(), [](float x) { return std::isnan(x); }), v.end());
    std::sort(v.begin(), v.end());
    return v;
  };
  for (Int round = 0; round < 20; round++) {
    std::vector<float> in(200);
    for (float& x : in) x = gen() % 4 == 0 ? nan : float(gen() % 50);
    std::vector<float> b = in;
    Sort(b.data(), Int(b.size()));
    EXPECT_EQ(numbers(b), numbers(in));
    EXPECT_EQ(std::count_if(b.begin(), b.end(), [](float x) { return std::isnan(x); }),
              std::count_if(in.begin(), in.end(), [](float x) { return std::isnan(x); }));
  }
}

TEST(BinarySearch, FoundFlagAndInsertionIndex) {
  const Int values[] = {1, 3, 3, 3, 5, 7};
  auto byValue = [](const void* e, const void* v) -> Int {
    Int d = *static_cast<const Int*>(e) - *static_cast<const Int*>(v);
    return d * 7;  // only the sign counts
  };
  Memb<Int> block(2);
  for (Int v : values) *block.addNew() = v;
  // A value that is absent gives the place to insert it: 4 goes to index 4, before 5, and 8 to
  // index 6, past the end. For 3, held at 1 to 3, the match reported is the middle one.
  struct Case {
    Int value, index;
    Bool found;
  } cases[] = {{0, 0, false}, {1, 0, true}, {2, 1, false}, {3, 2, true},
               {4, 4, false}, {5, 4, true}, {7, 5, true},  {8, 6, false}};
  for (const Case& c : cases) {
    // Starts as the opposite of the expected answer, so the search has to write the flag in both
    // cases.
    Bool found = !c.found;
    EXPECT_EQ(BinarySearch(values, 6, 4, &c.value, found, byValue), c.index) << c.value;
    EXPECT_EQ(found, c.found) << c.value;
    found = !c.found;
    EXPECT_EQ(BinarySearch(block, &c.value, found, byValue), c.index) << c.value;
    EXPECT_EQ(found, c.found) << c.value;
  }
  Bool found = true;
  Int v = 4;
  EXPECT_EQ(BinarySearch(nullptr, 0, 4, &v, found, byValue), 0);
  EXPECT_FALSE(found);
}

TEST(Sort, FloatCompare) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float a, b;
    Int result;
  } cases[] = {{1, 2, -1}, {2, 1, 1}, {0.0f, -0.0f, 0}, {nan, 1, 0}, {1, nan, 0}, {inf, inf, 0}, {inf, 1, 1}};
  // A result of 0 does not imply equality: NaN against 1 gives 0 in either order, so Compare
  // cannot place a NaN.
  for (const Case& c : cases) EXPECT_EQ(Compare(c.a, c.b), c.result) << c.a << " " << c.b;
}
