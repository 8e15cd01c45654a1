#include "engine/core/memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/array.h"

using namespace OE;

namespace {

Int Live() { return LiveAllocations(); }

std::vector<Byte> Bytes(const void* p, Int n) {
  const Byte* b = static_cast<const Byte*>(p);
  return std::vector<Byte>(b, b + n);
}

}  // namespace

TEST(Memory, AllocAndFreeKeepTheLiveCount) {
  Int before = Live();
  EXPECT_EQ(Alloc(0), nullptr);
  EXPECT_EQ(AllocZero(0), nullptr);
  EXPECT_EQ(Live(), before);

  Byte* p = nullptr;
  Alloc(p, 100);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Live(), before + 1);
  Free(p);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(Live(), before);
  Free(p);  // null: nothing
  EXPECT_EQ(Live(), before);

  Byte* z = static_cast<Byte*>(AllocZero(64));
  for (Int i = 0; i < 64; i++) ASSERT_EQ(z[i], 0);
  Free(z);
  EXPECT_EQ(Live(), before);
}

TEST(Memory, GlobalOperatorsAreCounted) {
  // Direct calls: new-expressions may be merged or left out by the compiler.
  Int before = Live();
  void* one = ::operator new(4);
  void* many = ::operator new[](40);
  void* wide = ::operator new(64, std::align_val_t(64));
  void* wides = ::operator new[](192, std::align_val_t(64));
  void* quiet = ::operator new(4, std::nothrow);
  void* quietMany = ::operator new[](4, std::nothrow);
  void* quietWide = ::operator new(64, std::align_val_t(128), std::nothrow);
  EXPECT_EQ(Live(), before + 7);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide) % 64, 0u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wides) % 64, 0u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(quietWide) % 128, 0u);
  ::operator delete(one, 4);
  ::operator delete[](many);
  ::operator delete(wide, std::align_val_t(64));
  ::operator delete[](wides, 192, std::align_val_t(64));
  ::operator delete(quiet, std::nothrow);
  ::operator delete[](quietMany, std::nothrow);
  ::operator delete(quietWide, std::align_val_t(128), std::nothrow);
  EXPECT_EQ(Live(), before);

  // A zero-size request still gives a distinct, releasable block.
  void* a = ::operator new(0);
  void* b = ::operator new[](0);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(a, b);
  ::operator delete(a);
  ::operator delete[](b);
  EXPECT_EQ(Live(), before);
}

extern "C" void* ForeignNew(unsigned size);
extern "C" void ForeignDelete(void* p);

TEST(Memory, SharedLibraryBlocksAreNotCounted) {
  Int before = Live();
  void* foreign = ForeignNew(32);
  EXPECT_EQ(Live(), before);
  // Released by the program's own code: still not counted.
  ::operator delete(foreign);
  EXPECT_EQ(Live(), before);
  // The program's block released by the library: counted down.
  void* own = ::operator new(32);
  EXPECT_EQ(Live(), before + 1);
  ForeignDelete(own);
  EXPECT_EQ(Live(), before);
}

TEST(Memory, Realloc) {
  Int before = Live();
  Byte* p = nullptr;
  Alloc(p, 8);
  std::memcpy(p, "abcdefgh", 8);
  Realloc(p, 4, 8);  // shrink keeps the first bytes
  EXPECT_EQ(Bytes(p, 4), Bytes("abcd", 4));
  Byte* same = p;
  Realloc(p, 4, 4);  // equal non-zero sizes: nothing
  EXPECT_EQ(p, same);
  Realloc(p, 16, 4);
  EXPECT_EQ(Bytes(p, 4), Bytes("abcd", 4));
  Realloc(p, 0, 16);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(Live(), before);

  Alloc(p, 4);
  Realloc(p, 0, 0);  // both 0: the block is freed
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(Live(), before);

  // Pointer arrays count pointers, not bytes.
  int** table = nullptr;
  Realloc(table, 3, 0);
  int x = 1, y = 2, z = 3;
  table[0] = &x;
  table[1] = &y;
  table[2] = &z;
  Realloc(table, 5, 3);
  EXPECT_EQ(table[2], &z);
  Realloc(table, 0, 5);
  EXPECT_EQ(Live(), before);
}

TEST(Memory, ArenaPiecesActAsBlocksAndGoWithTheArena) {
  Int before = Live();
  {
    MemArena a;
    EXPECT_EQ(a.alloc(0), nullptr);
    // Small pieces over several large blocks, one piece far larger than a block among them.
    std::vector<Byte*> pieces;
    pieces.reserve(20000);
    Int start = Live();
    for (Int i = 0; i < 20000; i++) {
      UInt size = i == 7000 ? (5u << 20) : UInt(1 + i % 37);
      Byte* p = static_cast<Byte*>(a.alloc(size));
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u);
      std::memset(p, Byte(i), size);
      pieces.push_back(p);
    }
    for (Int i = 0; i < 20000; i++)
      ASSERT_EQ(pieces[size_t(i)][(i == 7000 ? (5 << 20) : 1 + i % 37) - 1], Byte(i)) << i;
    Int held = Live();
    EXPECT_GT(held, start);

    // Free leaves a piece in place; Realloc moves it to a block of its own.
    Byte* p = pieces[3];
    Byte* kept = p;
    Free(p);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(kept[0], 3);
    Byte* q = pieces[4];
    Realloc(q, 100, 5);
    EXPECT_EQ(Bytes(q, 5), std::vector<Byte>(5, 4));
    EXPECT_EQ(Live(), held + 1);
    Free(q);
    EXPECT_EQ(Live(), held);

    // A copy starts empty; a moved arena takes the blocks, a move assignment keeps its own too.
    MemArena copy(a);
    MemArena other;
    Byte* mine = static_cast<Byte*>(other.alloc(16));
    std::memset(mine, 0xAB, 16);
    other = static_cast<MemArena&&>(a);
    MemArena last(static_cast<MemArena&&>(other));
    EXPECT_EQ(Live(), held + 1);
    EXPECT_EQ(pieces[19999][0], Byte(19999 & 0xFF));
    EXPECT_EQ(mine[15], 0xAB);
    a.del();
    copy.del();
    EXPECT_EQ(Live(), held + 1);
    last.del();
    EXPECT_EQ(Live(), start);
  }
  EXPECT_EQ(Live(), before);
}

TEST(Memory, ArenaReservedRoomHoldsThePiecesInOneBlock) {
  Int before = Live();
  {
    MemArena a;
    a.alloc(8);
    a.reserve(1u << 20);
    const Int held = Live();
    // 1,000 pieces of 1 KiB follow one another in the reserved block: no block is added.
    Byte* first = static_cast<Byte*>(a.alloc(1024));
    Byte* p = first;
    for (Int i = 1; i < 1000; i++) {
      Byte* q = static_cast<Byte*>(a.alloc(1024));
      ASSERT_EQ(q, p + 1024 + 8) << i;
      p = q;
    }
    EXPECT_EQ(Live(), held);
    // Room already there adds nothing.
    a.reserve(1024);
    EXPECT_EQ(Live(), held);
    EXPECT_EQ(static_cast<Byte*>(a.alloc(16)), p + 1024 + 8);
  }
  EXPECT_EQ(Live(), before);
}

TEST(Memory, BlockArrayCutFromAnArena) {
  Int before = Live();
  {
    MemArena a;
    Memb<Long> m(4);
    m.arena = &a;
    for (Int i = 0; i < 100; i++) *m.addNew() = i * 3;
    const Int held = Live();  // the arena's block and the array's block table
    for (Int i = 0; i < 100; i++) ASSERT_EQ(m[i], i * 3) << i;
    EXPECT_EQ(m.index(&m[57]), 57);
    // Deleting the array leaves its blocks to the arena: only the table goes.
    m.del();
    EXPECT_LT(Live(), held);
    for (Int i = 0; i < 9; i++) *m.addNew() = i;
    EXPECT_EQ(m[8], 8);
    m.del();
    a.del();
  }
  EXPECT_EQ(Live(), before);
}

TEST(Memory, FillAndCopyIgnoreNullAndZero) {
  Byte b[4] = {1, 2, 3, 4};
  ZeroMem(nullptr, 4);
  SetMem(b, 9, 0);
  CopyMem(b, nullptr, 4);
  CopyMem(nullptr, b, 4);
  EXPECT_EQ(Bytes(b, 4), (std::vector<Byte>{1, 2, 3, 4}));
  CopyMem(b + 1, b, 3);  // overlapping: behaves as a move
  EXPECT_EQ(Bytes(b, 4), (std::vector<Byte>{1, 1, 2, 3}));
  SetMem(b, 7, 2);
  ZeroMem(b + 2, 2);
  EXPECT_EQ(Bytes(b, 4), (std::vector<Byte>{7, 7, 0, 0}));
}

TEST(Memory, CopyMaskedPacksSelectedElements) {
  for (Int size : {1, 4, 3}) {
    std::vector<Byte> src(4 * size), dest(4 * size, 0xEE);
    for (Int i = 0; i < 4; i++) std::memset(&src[i * size], i + 1, size);
    const Byte mask[4] = {7, 0, 0, 2};  // any non-zero byte selects
    CopyMasked(dest.data(), src.data(), mask, 4, size);
    std::vector<Byte> expect(4 * size, 0xEE);
    std::memset(&expect[0], 1, size);
    std::memset(&expect[size], 4, size);
    EXPECT_EQ(dest, expect) << "element size " << size;
  }
  Byte src[3] = {1, 2, 3}, dest[3] = {};
  CopyMasked(dest, src, nullptr, 3, 1);
  EXPECT_EQ(Bytes(dest, 3), Bytes(src, 3));
}

TEST(Memory, WideningAndNarrowingStayInsideTheirArrays) {
  // Guard bytes behind each 3-byte side must stay untouched.
  Byte packed[7] = {1, 2, 3, 4, 5, 6, 0xAA};
  UInt wide[2];
  Copy24To32(wide, packed, 2);
  EXPECT_EQ(wide[0], 0x030201u);
  EXPECT_EQ(wide[1], 0x060504u);

  UInt src[2] = {0x11223344, 0x55667788};
  Byte out[7];
  std::memset(out, 0xAA, sizeof(out));
  Copy32To24(out, src, 2);
  EXPECT_EQ(Bytes(out, 7), (std::vector<Byte>{0x44, 0x33, 0x22, 0x88, 0x77, 0x66, 0xAA}));

  Byte b8[3] = {1, 200, 255};
  UInt w8[3];
  Copy8To32(w8, b8, 3);
  EXPECT_EQ(w8[2], 255u);
  UShort s16[2] = {0xFFFF, 7};
  UInt w16[2];
  Copy16To32(w16, s16, 2);
  EXPECT_EQ(w16[0], 0xFFFFu);

  UInt big[2] = {0x12345678, 0xFFFFFFFF};
  Byte n8[2];
  UShort n16[2];
  Copy32To8(n8, big, 2);
  Copy32To16(n16, big, 2);
  EXPECT_EQ(n8[0], 0x78);
  EXPECT_EQ(n16[0], 0x5678);
  EXPECT_EQ(n16[1], 0xFFFF);
}

TEST(Memory, SwapAndReverse) {
  Byte a[7] = {1, 2, 3, 4, 5, 6, 7}, b[7] = {11, 12, 13, 14, 15, 16, 17};
  Swap(a, b, 7);
  EXPECT_EQ(a[6], 17);
  EXPECT_EQ(b[0], 1);

  // Five 3-byte elements: two pairs exchanged, the middle one stays.
  Byte e[15];
  for (Int i = 0; i < 15; i++) e[i] = Byte(i / 3);
  ReverseOrder(e, 5, 3);
  for (Int i = 0; i < 15; i++) EXPECT_EQ(e[i], 4 - i / 3);

  for (Int size : {1, 4, 8}) {
    std::vector<Byte> v(5 * size);
    for (Int i = 0; i < 5 * size; i++) v[i] = Byte(i / size);
    ReverseOrder(v.data(), 5, size);
    for (Int i = 0; i < 5 * size; i++) ASSERT_EQ(v[i], 4 - i / size) << size;
  }
}

TEST(Memory, RotateOrder) {
  struct Case {
    Int offset;
    const char* expect;
  } cases[] = {{2, "deabc"}, {-1, "bcdea"}, {5, "abcde"}, {0, "abcde"}, {7, "deabc"}, {-6, "bcdea"}, {4, "bcdea"}};
  for (const Case& c : cases) {
    char s[6] = "abcde";
    RotateOrder(s, 5, 1, c.offset);
    EXPECT_STREQ(s, c.expect) << c.offset;
  }
  // Elements too large for the stack area go through a heap block.
  const Int size = 1500;
  std::vector<Byte> v(4 * size);
  for (Int i = 0; i < 4 * size; i++) v[i] = Byte(i / size);
  Int before = Live();
  RotateOrder(v.data(), 4, size, 2);
  EXPECT_EQ(Live(), before);
  for (Int i = 0; i < 4 * size; i++) ASSERT_EQ(v[i], (i / size + 2) % 4);
}

TEST(MemoryDeathTest, ExhaustedHeapEndsTheProgram) {
  // Through the global operator: a size no heap supplies.
  EXPECT_EXIT(
      {
        void* p = ::operator new(std::size_t(1) << 62);
        ::operator delete(p);
      },
      testing::ExitedWithCode(255), "Can't allocate 4 611 686 018 427 387 904 bytes of memory\\.");
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // Through OE::Alloc with the address space limited (the sanitizers need their own).
  EXPECT_EXIT(
      {
        rlimit limit;
        limit.rlim_cur = limit.rlim_max = std::size_t(1) << 31;
        setrlimit(RLIMIT_AS, &limit);
        Alloc(0xFFFFFFFFu);
      },
      testing::ExitedWithCode(255), "Can't allocate 4 294 967 295 bytes of memory\\.");
#endif
}
