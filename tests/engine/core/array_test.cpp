/*
 * Checks three containers: _Memc, which keeps its elements in one buffer, _Memb, which spreads
 * them over blocks so that their addresses stay put, and Mems, which holds exactly its count.
 * Build numbers the elements in the order they are made and logs that number, and Destroy logs it
 * negated, so the event list shows which elements were built or destroyed and in what order. Many
 * tests also compare the live allocation count before and after an inner scope, whose end runs the
 * destructors, to find leaks. Misuse that ends the process is tested in death tests.
 */
#include "engine/core/memory.h"
#include "engine/core/array.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/app/app.h"
#include "engine/core/file.h"
#include "engine/core/str.h"
#include "element_log.h"
#include "text_helpers.h"

using namespace OE;

namespace {

Int Live() { return LiveAllocations(); }

using ElementLog::Build;
using ElementLog::Destroy;
using ElementLog::events;
// Restarts the numbering at 1 as well as emptying the log. A plain events.clear() keeps the
// numbering going, which is why some tests expect numbers such as 10 to 13 after it.
constexpr auto ResetEvents = ElementLog::Reset;

// Reads each element as an Int, so it suits only containers whose elements begin with one, such as
// the 4-byte ones made by Build.
std::vector<Int> Ints(const _Memc<>& a) {
  std::vector<Int> v;
  for (Int i = 0; i < a.count; i++) v.push_back(*static_cast<Int*>(a[i]));
  return v;
}

std::vector<Int> Ints(const _Memb& a) {
  std::vector<Int> v;
  for (Int i = 0; i < a.count; i++) v.push_back(*static_cast<Int*>(a[i]));
  return v;
}

}  // namespace

TEST(Memc, GrowsInPowersOfTwoAndDestroysFromTheTop) {
  ResetEvents();
  Int before = Live();
  {
    _Memc<> a(4, Build, Destroy);
    a.setCount(5);
    EXPECT_EQ(a.capacity, 8);
    EXPECT_EQ(events, (std::vector<Int>{1, 2, 3, 4, 5}));
    a.setCount(8);
    EXPECT_EQ(a.capacity, 8);
    a.setCount(9);
    EXPECT_EQ(a.capacity, 16);
    EXPECT_EQ(Ints(a), (std::vector<Int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));  // kept across the move
    events.clear();
    // Shrinking destroys from the last element down to the new count, here 9 to 3, and leaves the
    // capacity alone.
    a.setCount(2);
    EXPECT_EQ(a.capacity, 16);
    EXPECT_EQ(events, (std::vector<Int>{-9, -8, -7, -6, -5, -4, -3}));
    // A negative count is taken as 0.
    a.setCount(-4);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.capacity, 16);  // clearing keeps the buffer

    // addCount returns the count from before the call, which is the index of the first new
    // element. A negative amount adds nothing, so the next call returns 3 and the count stays 3.
    EXPECT_EQ(a.addCount(3), 0);
    EXPECT_EQ(a.addCount(-2), 3);
    EXPECT_EQ(a.count, 3);
    events.clear();
    a.clear();
    EXPECT_EQ(events, (std::vector<Int>{-12, -11, -10}));
    EXPECT_NE(a.data, nullptr);
    // Element 13 is left in place for the destructor to destroy.
    a.addNew();
  }
  EXPECT_EQ(events.back(), -13);  // the destructor deletes what is left
  EXPECT_EQ(Live(), before);
}

TEST(Memc, ReserveTakesExactRoomAndKeepsTheElements) {
  ResetEvents();
  Int before = Live();
  {
    _Memc<> a(4, Build, Destroy);
    a.setCount(3);
    const std::vector<Int> three = Ints(a);
    events.clear();
    // reserve takes exactly 5, where setCount(5) on a fresh container would have taken 8.
    a.reserve(5);
    EXPECT_EQ(a.capacity, 5);
    EXPECT_EQ(a.count, 3);
    EXPECT_EQ(Ints(a), three);
    EXPECT_TRUE(events.empty());  // nothing built or destroyed
    a.reserve(2);                 // less than held: nothing changes
    EXPECT_EQ(a.capacity, 5);
    void* data = a.data;
    a.setCount(5);
    EXPECT_EQ(a.data, data);  // within the reserved room: no new buffer
    // The capacity goes from 5 to the next power of two, 8, and not to twice its old value.
    a.setCount(6);
    EXPECT_EQ(a.capacity, 8);  // growing past it goes on in powers of two
  }
  EXPECT_EQ(Live(), before);
}

TEST(Memc, SetCountZeroAndGrowingIndex) {
  _Memc<UInt> a;
  a.setCount(4);
  // Fills the buffer with non-zero bytes. setCount(0) keeps that buffer, so the zeros read below
  // must come from setCountZero.
  for (Int i = 0; i < 4; i++) a[i] = 0xDEADBEEF;
  a.setCount(0);
  a.setCountZero(3);  // reused buffer, zeroed again
  EXPECT_EQ(a[0] | a[1] | a[2], 0u);

  _Memc<Int> b;
  // The call operator grows the container to index + 1 and zeroes the new elements, so b(3) on an
  // empty one gives a count of 4.
  b(3) = 7;
  ASSERT_EQ(b.count, 4);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[2], 0);
  EXPECT_EQ(b[3], 7);
  b(1) = 5;  // below count: no growth
  EXPECT_EQ(b.count, 4);
}

TEST(Memc, InsertAndRemove) {
  ResetEvents();
  _Memc<> a(4, Build, Destroy);
  a.setCount(4);  // 1 2 3 4
  // An index below 0 is taken as the front and one past the count as the end. From 1 2 3 4 the
  // first two inserts give 5 1 2 3 4 and then 5 1 2 3 4 6.
  EXPECT_EQ(*static_cast<Int*>(a.insertNew(-3)), 5);
  EXPECT_EQ(*static_cast<Int*>(a.insertNew(a.count + 5)), 6);
  EXPECT_EQ(*static_cast<Int*>(a.insertNew(2)), 7);  // 5 1 7 2 3 4 6: fits the capacity
  EXPECT_EQ(a.capacity, 8);
  a.insertNew(3);  // 8 elements
  a.insertNew(1);  // 9: a new buffer, both halves copied around the gap
  EXPECT_EQ(a.capacity, 16);
  EXPECT_EQ(Ints(a), (std::vector<Int>{5, 9, 1, 7, 8, 2, 3, 4, 6}));

  struct Case {
    Int index;
    Bool keepOrder;
    std::vector<Int> after;
  } cases[] = {
      {1, false, {1, 4, 3}},
      {1, true, {1, 3, 4}},
      {3, false, {1, 2, 3}},
      {0, true, {2, 3, 4}},
      {4, true, {1, 2, 3, 4}},
      {-1, false, {1, 2, 3, 4}},
  };
  // Without keepOrder the last element fills the hole, so taking index 1 from 1 2 3 4 leaves 1 4
  // 3; with it the later ones move down, leaving 1 3 4. Indices 4 and -1 are outside and change
  // nothing. Element i carries the number i + 1, and only the removed one may be destroyed, not
  // the one moved into its place.
  for (const Case& c : cases) {
    ResetEvents();
    _Memc<> b(4, Build, Destroy);
    b.setCount(4);
    events.clear();
    b.remove(c.index, c.keepOrder);
    EXPECT_EQ(Ints(b), c.after) << c.index << " " << c.keepOrder;
    if (c.index >= 0 && c.index < 4) {
      EXPECT_EQ(events, std::vector<Int>{-(c.index + 1)});
    }
  }

  ResetEvents();
  _Memc<> b(4, Build, Destroy);
  b.setCount(4);
  Int outside = 0;
  // removeData finds the element by its address and ignores an address that is not inside the used
  // part of the buffer, null included.
  b.removeData(&outside, true);
  b.removeData(nullptr, true);
  b.removeData(static_cast<Byte*>(b[0]) + 4 * b.count, true);  // one past the end
  EXPECT_EQ(b.count, 4);
  // Takes out 3, leaving 1 2 4, and removeLast then takes the 4.
  b.removeData(b[2], true);
  b.removeLast();
  EXPECT_EQ(Ints(b), (std::vector<Int>{1, 2}));
}

TEST(Memc, RawCopiesAndMoves) {
  _Memc<Int> a;
  a.setCount(3);
  const Int src[3] = {4, 5, 6};
  // No length is passed: copyFrom and copyTo go by the container's count, so it must be set first
  // and the plain array must hold that many elements.
  a.copyFrom(src);
  Int dst[3] = {};
  a.copyTo(dst);
  EXPECT_EQ(dst[2], 6);

  Byte* buffer = a.data;
  // The cast does what std::move does and selects the move constructor. The buffer changes owner
  // and the source is left empty, so only one of the two frees it.
  _Memc<Int> b(static_cast<_Memc<Int>&&>(a));
  EXPECT_EQ(b.data, buffer);
  EXPECT_EQ(b.count, 3);
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(a.capacity, 0);
}

TEST(Memc, IncludeAndExclude) {
  Int x = 1, y = 2, z = 3;
  _Memc<Int*> list;
  EXPECT_TRUE(list.include(&x));
  EXPECT_TRUE(list.include(&y));
  EXPECT_FALSE(list.include(&x));
  EXPECT_EQ(list.count, 2);
  EXPECT_TRUE(list.include(&z));
  // The second argument keeps the order. Had the last element filled the hole, the list would read
  // z, y.
  EXPECT_TRUE(list.exclude(&x, true));
  EXPECT_FALSE(list.exclude(&x, true));
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list[0], &y);
  EXPECT_EQ(list[1], &z);
}

TEST(Memc, StringsAreConstructedCopiedAndReleased) {
  Int before = Live();
  {
    _Memc<Str> a;
    a.add(u"one");
    a.add(Str(u"two"));
    // The argument refers into the buffer that add may have to replace, so its value must outlive
    // the old buffer. Two strings plus 40 make 42, which forces several moves.
    for (Int i = 0; i < 40; i++) a.add(a[0]);  // an element of its own buffer, across growth
    EXPECT_EQ(a.count, 42);
    EXPECT_EQ(U(a[41]), u"one");

    _Memc<Str> b;
    b.add(u"x");
    b.add(u"y");
    b.add(u"z");
    // The three strings b already holds have to be released; the allocation count at the end would
    // show it if they were not.
    b = a;
    ASSERT_EQ(b.count, 42);
    EXPECT_EQ(U(b[1]), u"two");
    EXPECT_NE(b[1].data, a[1].data);  // deep copies
    // Self-assignment must not release the strings it is about to copy.
    b = b;
    EXPECT_EQ(U(b[1]), u"two");

    _Memc<Str> c(a);
    a.setCount(1);
    EXPECT_EQ(U(c[1]), u"two");
    // The old string moves up to index 1, and slot 0 gets a newly constructed empty one instead of
    // a leftover pointer to the same text.
    a.insertNew(0);
    EXPECT_EQ(a[0].length, 0);  // constructed in place
    EXPECT_EQ(U(a[1]), u"one");
  }
  EXPECT_EQ(Live(), before);
}

// EXPECT_EXIT runs the block in a child process and matches its error output against a regular
// expression, hence the escaped parentheses.
TEST(MemcDeathTest, NegativeGrowingIndexIsFatal) {
  EXPECT_EXIT(
      {
        _Memc<Int> a;
        a(-1);
      },
      testing::ExitedWithCode(255), "i<0 inside _Memc::operator\\(Int i\\)");
}

TEST(Memc, RawFormRoundTrip) {
  _Memc<Int> a;
  for (Int i = 0; i < 5; i++) a.add(i * 1000 - 2);
  File f;
  f.openGrowingMemory(16);
  ASSERT_TRUE(a.saveRaw(f));
  // A 4-byte count and five 4-byte elements: 4 + 5 * 4 = 24. The count is stored with its low byte
  // first, so the first byte is 5 and the fourth 0.
  EXPECT_EQ(f.size, 24u);
  Byte head[4];
  f.seek(0);
  f.get(head, 4);
  EXPECT_EQ(head[0], 5);
  EXPECT_EQ(head[3], 0);

  _Memc<Int> b;
  // Gives b something to lose: loading replaces the contents and does not append.
  b.add(99);
  f.seek(0);
  ASSERT_TRUE(b.loadRaw(f));
  ASSERT_EQ(b.count, 5);
  for (Int i = 0; i < 5; i++) EXPECT_EQ(b[i], a[i]);
  EXPECT_TRUE(f.seek(0));

  _Memc<Int> empty;
  File g;
  g.openGrowingMemory(8);
  ASSERT_TRUE(empty.saveRaw(g));
  g.seek(0);
  EXPECT_TRUE(b.loadRaw(g));
  EXPECT_EQ(b.count, 0);

  File closed;
  EXPECT_FALSE(a.saveRaw(closed));
}

TEST(Memc, DamagedRawFormFailsCleanly) {
  struct Case {
    const char* what;
    std::vector<Byte> bytes;
  } cases[] = {
      {"empty stream", {}},
      {"cut count", {5, 0}},
      {"negative count", {0xFF, 0xFF, 0xFF, 0xFF}},
      {"huge count", {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4}},
      {"count past the end", {3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}},
      {"cut element", {1, 0, 0, 0, 1, 0, 0}},
  };
  Int before = Live();
  // Each array starts with one element, so a count of 0 afterwards shows that a failed load
  // empties it, and the capacity of at most 1 is what that element needed. In "count past the
  // end", three elements would take 12 bytes but only 8 follow the count.
  for (const Case& c : cases) {
    _Memc<Int> a;
    a.add(42);
    File f;
    f.openMemory(c.bytes.data(), Int(c.bytes.size()));
    EXPECT_FALSE(a.loadRaw(f)) << c.what;
    EXPECT_EQ(a.count, 0) << c.what;
    EXPECT_LE(a.capacity, 1) << c.what;  // nothing sized after the damaged count
  }
  EXPECT_EQ(Live(), before);

  // Element bytes past the stream's limit do not count as present.
  const Byte ok[] = {2, 0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0};
  _Memc<Int> a;
  File f;
  // One byte short: 11 bytes hold the count and 7 of the 8 element bytes. The same array then
  // loads the full data, so a failed load leaves it usable.
  f.openMemory(ok, sizeof(ok) - 1);
  EXPECT_FALSE(a.loadRaw(f));
  f.openMemory(ok, sizeof(ok));
  ASSERT_TRUE(a.loadRaw(f));
  EXPECT_EQ(a[1], 9);
}

TEST(Memb, BlocksAndStableAddresses) {
  struct Case {
    Int perBlock, elements, blockElements, blocks;
  } cases[] = {
      {4, 5, 4, 2}, {4, 9, 4, 4}, {5, 1, 8, 1}, {0, 3, 1, 4}, {1, 3, 1, 4}, {32, 33, 32, 2},
  };
  // The elements per block are rounded up to a power of two, so 5 gives 8 and 0 gives 1. The
  // number of blocks is rounded up too: 9 elements at 4 per block need 3 blocks and get 4.
  for (const Case& c : cases) {
    Memb<Int> a(c.perBlock);
    a.setCount(c.elements);
    EXPECT_EQ(a.blockElements, c.blockElements) << c.perBlock << " " << c.elements;
    EXPECT_EQ(a.blocks, c.blocks) << c.perBlock << " " << c.elements;
    EXPECT_EQ(1 << a.shift, a.blockElements);
  }

  Int before = Live();
  {
    Memb<Int> a(4);
    std::vector<Int*> addresses;
    for (Int i = 0; i < 40; i++) {
      Int* e = a.addNew();
      *e = i;
      addresses.push_back(e);
    }
    for (Int i = 0; i < 40; i++) {
      EXPECT_EQ(&a[i], addresses[i]);
      EXPECT_EQ(a.index(addresses[i]), i);
    }
    EXPECT_EQ(a.index(reinterpret_cast<Byte*>(addresses[5]) + 2), 5);  // inside the element
    Int outside = 0;
    EXPECT_EQ(a.index(&outside), -1);
    EXPECT_EQ(a.index(nullptr), -1);
    // Elements 8 to 11 share a block, so element 11 lies in the same block as the live element 9
    // and only the count rules it out. Element 20 lies in a block with no live element at all. The
    // 16 blocks come from 40 elements at 4 per block, which is 10 rounded up.
    a.setCount(10);  // blocks stay, elements past the count are not indexed
    EXPECT_EQ(a.blocks, 16);
    EXPECT_EQ(a.index(addresses[11]), -1);
    EXPECT_EQ(a.index(addresses[20]), -1);
    EXPECT_EQ(&a[9], addresses[9]);

    // Slots 10 to 12 still held their old values, 10 to 12, so reading zeros there shows that
    // growing cleared reused memory.
    a(13) = 5;
    EXPECT_EQ(a.count, 14);
    EXPECT_EQ(a[10] | a[11] | a[12], 0);
    EXPECT_EQ(a[13], 5);
  }
  EXPECT_EQ(Live(), before);
}

TEST(Memb, RemoveAndDestructionOrder) {
  struct Case {
    Int index;
    Bool keepOrder;
    std::vector<Int> after;
  } cases[] = {
      {1, false, {1, 6, 3, 4, 5}},
      {1, true, {1, 3, 4, 5, 6}},
      {5, true, {1, 2, 3, 4, 5}},
      {6, true, {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    ResetEvents();
    _Memb a(4, 2, Build, Destroy);
    a.setCount(6);  // across three blocks
    events.clear();
    a.remove(c.index, c.keepOrder);
    EXPECT_EQ(Ints(a), c.after) << c.index;
    if (c.index < 6) {
      EXPECT_EQ(events, std::vector<Int>{-(c.index + 1)});
    }
  }

  ResetEvents();
  Int before = Live();
  {
    _Memb a(4, 2, Build, Destroy);
    a.setCount(3);
    // Only the two new elements are touched, and they are built after being zeroed, so they read 4
    // and 5 and not 0.
    a.setCountZero(5);
    EXPECT_EQ(Ints(a), (std::vector<Int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(a.addCount(-1), 5);
    events.clear();
    a.clear();
    EXPECT_EQ(events, (std::vector<Int>{-5, -4, -3, -2, -1}));
    // Five elements at 2 per block need 3 blocks, rounded up to 4, and clear keeps them all.
    EXPECT_EQ(a.blocks, 4);
    a.setCount(2);
    events.clear();
    // Unlike clear, del also frees the blocks and their table once the elements are destroyed.
    a.del();
    EXPECT_EQ(events, (std::vector<Int>{-7, -6}));
    EXPECT_EQ(a.blocks, 0);
    EXPECT_EQ(a.blockTable, nullptr);
  }
  EXPECT_EQ(Live(), before);
}

TEST(MembDeathTest, MisuseIsFatal) {
  EXPECT_EXIT(
      {
        Memb<Int> a(4);
        a(-2);
      },
      testing::ExitedWithCode(255), "i<0 inside _Memb::operator\\(Int i\\)");
  // The first argument is the element size, here 0.
  EXPECT_EXIT(
      {
        _Memb a(0, 4, nullptr, nullptr);
        a.setCount(1);
      },
      testing::ExitedWithCode(255),
      "Attempting to create an object of zero size in Memb container\\.\nThe Memb is not "
      "initialized or it is abstract and 'replaceClass' hasn't been called\\.");
}

TEST(Mems, ResizesExactlyAndKeepsTheFirstElements) {
  Int before = Live();
  {
    Mems<Int> a;
    EXPECT_EQ(a.data, nullptr);
    a.setCount(3);
    for (Int i = 0; i < 3; i++) a[i] = i + 10;
    Int* old = a.data;
    // An equal count must return early: Mems has no spare capacity, so another count means another
    // buffer.
    a.setCount(3);  // same count: nothing
    EXPECT_EQ(a.data, old);
    a.setCount(5);
    EXPECT_EQ(a[2], 12);
    a.setCount(2);
    EXPECT_EQ(a.count, 2);
    EXPECT_EQ(a[1], 11);
    a(4) = 7;
    EXPECT_EQ(a.count, 5);
    EXPECT_EQ(a[4], 7);

    Mems<Int> b;
    b = a;
    EXPECT_EQ(b.count, 5);
    EXPECT_EQ(b[1], 11);
    EXPECT_NE(b.data, a.data);
    // A negative count acts as 0, and here the buffer is freed too, where _Memc would keep its
    // own.
    a.setCount(-1);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.data, nullptr);
    b.del();
    EXPECT_EQ(b.count, 0);
  }
  EXPECT_EQ(Live(), before);
}

TEST(MemsDeathTest, NegativeGrowingIndexIsFatal) {
  EXPECT_EXIT(
      {
        Mems<Int> a;
        a(-1);
      },
      testing::ExitedWithCode(255), "i<0 inside Mems::operator\\(Int i\\)");
}

TEST(ArrayDeathTest, SizesNoBlockHoldsAreExhaustedMemory) {
  // 0x10000000 elements of 16 bytes make 2^32 bytes, which would wrap to 0 in 32 bits. The message
  // must give the full size.
  EXPECT_EXIT(
      {
        _Memc<> a(16, nullptr, nullptr);
        a.setCount(0x10000000);
      },
      testing::ExitedWithCode(255), "Can't allocate 4 294 967 296 bytes of memory\\.");
  // The count itself fits an Int, but rounding 0x40000001 up to a power of two gives 0x80000000,
  // one more than a signed 32-bit number holds.
  EXPECT_EXIT(
      {
        _Memc<> a(1, nullptr, nullptr);
        a.setCount(0x40000001);
      },
      testing::ExitedWithCode(255), "Can't allocate 2 147 483 648 bytes of memory\\.");
}
