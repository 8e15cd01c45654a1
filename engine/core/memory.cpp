#include "engine/core/memory.h"

#include <sys/mman.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "engine/core/chars.h"
#include "engine/core/fatal_error.h"
#include "engine/core/number_text.h"

namespace OE {

namespace {

// Constant-initialised: blocks are counted before any dynamic initialisation has run.
constinit std::atomic<Int> LiveBlocks{0};

void CountUp() { LiveBlocks.fetch_add(1); }
void CountDown() { LiveBlocks.fetch_sub(1); }

// Bytes of the counted blocks: live, the most since the last reset, and the limit (0 none).
std::atomic<ULong> LiveBytes{0}, PeakBytes{0}, LimitBytes{0};

void AddBytes(std::size_t size) {
  ULong live = LiveBytes.fetch_add(size, std::memory_order_relaxed) + size;
  ULong limit = LimitBytes.load(std::memory_order_relaxed);
  if (limit && live > limit) {
    LiveBytes.fetch_sub(size, std::memory_order_relaxed);
    AllocFailed(size);
  }
  ULong peak = PeakBytes.load(std::memory_order_relaxed);
  while (live > peak && !PeakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
}

// Every block carries a 16-byte head in front of it: the start of the heap
// block (aligned requests move the data) and whether the block was counted.
// The global operators are used by the shared libraries the program loads too
// (the GL driver keeps thousands of blocks until the process ends); blocks
// they ask for are not the engine's and stay out of the count.
struct alignas(16) BlockHead {
  void* base;
  UInt counted;
  UInt size;  // counted blocks: the bytes asked for, saturated
};
static_assert(sizeof(BlockHead) == 16, "block head must keep 16-byte alignment");

BlockHead* HeadOf(void* data) { return static_cast<BlockHead*>(data) - 1; }

// The "counted" value in the head of a block cut from a MemArena: freed with the arena. Such
// a piece has only the last 8 bytes of a head ("counted" and "size") in front of it.
constexpr UInt IN_ARENA = 2;
constexpr Int PIECE_HEAD = PIECE_HEAD_BYTES;
static_assert(offsetof(BlockHead, counted) == sizeof(BlockHead) - PIECE_HEAD, "the head ends with counted, size");

// Marks the 8 bytes at at as the head of a piece; the piece follows them.
void* Piece(Byte* at) {
  const UInt head[2] = {IN_ARENA, 0};
  std::memcpy(at, head, PIECE_HEAD);
  return at + PIECE_HEAD;
}

UInt CountedOf(void* data) {
  UInt counted;
  std::memcpy(&counted, static_cast<Byte*>(data) - PIECE_HEAD, sizeof(counted));
  return counted;
}

void* AllocBlock(std::size_t size, std::size_t align, bool counted) {
  if (align < alignof(BlockHead)) align = alignof(BlockHead);
  std::size_t extra = sizeof(BlockHead) + (align > alignof(BlockHead) ? align : 0);
  void* base = size <= SIZE_MAX - extra ? std::malloc(size + extra) : nullptr;
  if (!base) AllocFailed(size);
  std::uintptr_t data = reinterpret_cast<std::uintptr_t>(base) + sizeof(BlockHead);
  data = (data + align - 1) & ~std::uintptr_t(align - 1);
  BlockHead* head = HeadOf(reinterpret_cast<void*>(data));
  head->base = base;
  head->counted = counted;
  head->size = size < 0xFFFFFFFFu ? UInt(size) : 0xFFFFFFFFu;
  if (counted) {
    AddBytes(head->size);
    CountUp();
  }
  return reinterpret_cast<void*>(data);
}

}  // namespace

// The program's own code: the executable's text (the engine is linked in statically).
extern "C" char __executable_start;
extern "C" char etext;

bool CalledFromProgram(const void* returnAddress) {
  const char* a = static_cast<const char*>(returnAddress);
  return a >= &__executable_start && a < &etext;
}

// A zero-size request of the global operators still needs a unique pointer.
void* AllocNew(std::size_t size, std::size_t align, const void* caller) {
  return AllocBlock(size ? size : 1, align, CalledFromProgram(caller));
}

namespace {

void LoadWord(UInt& v, const Byte* p) { std::memcpy(&v, p, 4); }
// An element of a common size moved through a temporary: inlined, and safe when the
// ranges meet.
template <int N>
void MoveFixed(Byte* d, const Byte* s) {
  Byte t[N];
  std::memcpy(t, s, N);
  std::memcpy(d, t, N);
}
void StoreWord(Byte* p, UInt v) { std::memcpy(p, &v, 4); }

}  // namespace

// "Can't allocate 1 048 576 bytes of memory." then the fatal end. Nothing
// here allocates: the text is built in the error buffer and a stack temporary.
void AllocFailed(ULong size) {
  Char temp[256], text[128];
  Set(text, u"Can't allocate ", Int(std::size(text)));
  Append(text, FormatULong(size, temp, -1, 3), Int(std::size(text)));
  Append(text, u" bytes of memory.", Int(std::size(text)));
  FatalError(text);
}

Int LiveAllocations() { return LiveBlocks.load(); }

ULong AllocatedBytes() { return LiveBytes.load(std::memory_order_relaxed); }
ULong PeakAllocatedBytes() { return PeakBytes.load(std::memory_order_relaxed); }
void ResetPeakAllocatedBytes() { PeakBytes.store(AllocatedBytes(), std::memory_order_relaxed); }
void SetAllocationLimit(ULong bytes) { LimitBytes.store(bytes, std::memory_order_relaxed); }

void* Alloc(UInt size) {
  if (!size) return nullptr;
  return AllocBlock(size, alignof(BlockHead), true);
}

void* AllocZero(UInt size) {
  void* p = Alloc(size);
  if (p) std::memset(p, 0, size);
  return p;
}

void FreeBlock(void* data) {
  if (!data) return;
  UInt counted = CountedOf(data);
  if (counted == IN_ARENA) return;
  BlockHead* head = HeadOf(data);
  if (counted) {
    LiveBytes.fetch_sub(head->size, std::memory_order_relaxed);
    CountDown();
  }
  std::free(head->base);
}

void ReallocBlock(void*& data, Int newSize, Int oldSize) {
  if (newSize == oldSize) {
    if (newSize == 0) Free(data);
    return;
  }
  void* fresh = Alloc(UInt(newSize));
  Int keep = newSize < oldSize ? newSize : oldSize;
  if (fresh && data && keep > 0) std::memcpy(fresh, data, keep);
  Free(data);
  data = fresh;
}

void* MarkPiece(void* at) { return Piece(static_cast<Byte*>(at)); }

// ---------------------------------------------------------------------------
// MemArena

namespace {

constexpr UInt ARENA_FIRST_BLOCK = 64u << 10;
constexpr UInt ARENA_LARGEST_BLOCK = 32u << 20;
// Blocks from this size on start on a large-page boundary and ask for large pages: a large
// arena is written once from end to end, and each small page would cost a fault of its own.
constexpr UInt LARGE_PAGE = 2u << 20;
constexpr UInt ARENA_LARGE_PAGES = 2 * LARGE_PAGE;

}  // namespace

void* AllocLarge(UInt size) {
  if (size < ARENA_LARGE_PAGES) return Alloc(size);
  ULong rounded = (ULong(size) + LARGE_PAGE - 1) & ~ULong(LARGE_PAGE - 1);
  void* fresh = AllocBlock(std::size_t(rounded), LARGE_PAGE, true);
  madvise(fresh, std::size_t(rounded), MADV_HUGEPAGE);
  return fresh;
}

Byte* MemArena::newBlock(UInt size) { return static_cast<Byte*>(AllocLarge(size)); }

void* MemArena::alloc(UInt size) {
  if (!size) return nullptr;
  // Each piece has the 8 bytes of a block head that FreeBlock reads in front of it.
  ULong need = (ULong(size) + 2 * PIECE_HEAD - 1) & ~ULong(PIECE_HEAD - 1);
  if (ULong(end - at) < need) {
    if (need > 0x7FFFFFFF - sizeof(BlockHead) - LARGE_PAGE) AllocFailed(size);
    UInt block = next < ARENA_FIRST_BLOCK ? ARENA_FIRST_BLOCK : next;
    if (last && need * 4 > block) {
      // A large piece gets a block of its own behind the newest one, which stays in use.
      // Every block starts with the address of the one before it.
      Byte* own = newBlock(UInt(need + PIECE_HEAD));
      Byte* before;
      std::memcpy(&before, last, sizeof(before));
      std::memcpy(own, &before, sizeof(before));
      std::memcpy(last, &own, sizeof(own));
      return Piece(own + PIECE_HEAD);
    }
    if (block < need + PIECE_HEAD) block = UInt(need + PIECE_HEAD);
    Byte* fresh = newBlock(block);
    std::memcpy(fresh, &last, sizeof(last));
    last = fresh;
    at = fresh + PIECE_HEAD;
    end = fresh + block;
    next = next < ARENA_FIRST_BLOCK ? ARENA_FIRST_BLOCK * 2 : next < ARENA_LARGEST_BLOCK ? next * 2 : next;
  }
  void* piece = Piece(at);
  at += need;
  return piece;
}

void MemArena::reserve(UInt size) {
  if (ULong(end - at) >= size) return;
  if (size > ARENA_LARGEST_BLOCK) size = ARENA_LARGEST_BLOCK;
  const UInt block = size + PIECE_HEAD < ARENA_FIRST_BLOCK ? ARENA_FIRST_BLOCK : size + PIECE_HEAD;
  Byte* fresh = newBlock(block);
  std::memcpy(fresh, &last, sizeof(last));
  last = fresh;
  at = fresh + PIECE_HEAD;
  end = fresh + block;
  // The blocks after it are no smaller.
  if (next < block) next = block;
}

void MemArena::del() {
  while (last) {
    Byte* before;
    std::memcpy(&before, last, sizeof(before));
    FreeBlock(last);
    last = before;
  }
  forget();
}

MemArena& MemArena::operator=(MemArena&& other) {
  if (this == &other || !other.last) return *this;
  // The other's blocks go behind ours: its newest block becomes ours and our chain hangs
  // below its oldest.
  Byte* oldest = other.last;
  for (;;) {
    Byte* before;
    std::memcpy(&before, oldest, sizeof(before));
    if (!before) break;
    oldest = before;
  }
  std::memcpy(oldest, &last, sizeof(last));
  last = other.last;
  at = other.at;
  end = other.end;
  if (other.next > next) next = other.next;
  other.forget();
  return *this;
}

void ZeroMem(void* data, Int size) {
  if (data && size > 0) std::memset(data, 0, size);
}

void SetMem(void* data, Byte value, Int size) {
  if (data && size > 0) std::memset(data, value, size);
}

void CopyMem(void* dest, const void* src, Int size) {
  if (dest && src && size > 0) std::memmove(dest, src, size);
}

void CopyMasked(void* dest, const void* src, const Byte* mask, Int count, Int elementSize) {
  if (!mask) {
    if (dest && src && count && elementSize) CopyMem(dest, src, count * elementSize);
    return;
  }
  if (!dest || !src) return;
  Byte* d = static_cast<Byte*>(dest);
  const Byte* s = static_cast<const Byte*>(src);
  for (Int i = 0; i < count; i++, s += elementSize) {
    if (mask[i] == 0) continue;
    if (elementSize == 1) {
      *d = *s;
    } else if (elementSize == 4) {
      UInt v;
      LoadWord(v, s);
      StoreWord(d, v);
    } else if (elementSize == 8) {
      MoveFixed<8>(d, s);
    } else if (elementSize == 12) {
      MoveFixed<12>(d, s);
    } else if (elementSize == 16) {
      MoveFixed<16>(d, s);
    } else {
      std::memmove(d, s, elementSize);
    }
    d += elementSize;
  }
}

void Copy8To32(void* dest, const void* src, Int count) {
  if (!dest || !src || count <= 0) return;
  Byte* d = static_cast<Byte*>(dest);
  const Byte* s = static_cast<const Byte*>(src);
  for (Int i = 0; i < count; i++) StoreWord(d + 4 * i, s[i]);
}

void Copy16To32(void* dest, const void* src, Int count) {
  if (!dest || !src || count <= 0) return;
  Byte* d = static_cast<Byte*>(dest);
  const Byte* s = static_cast<const Byte*>(src);
  for (Int i = 0; i < count; i++) {
    UShort v;
    std::memcpy(&v, s + 2 * i, 2);
    StoreWord(d + 4 * i, v);
  }
}

void Copy24To32(void* dest, const void* src, Int count) {
  if (!dest || !src || count <= 0) return;
  Byte* d = static_cast<Byte*>(dest);
  const Byte* s = static_cast<const Byte*>(src);
  Int i = 0;
  for (; i < count - 1; i++) {  // whole words: the fourth byte belongs to the next element
    UInt v;
    LoadWord(v, s + 3 * i);
    StoreWord(d + 4 * i, v & 0xFFFFFF);
  }
  const Byte* last = s + 3 * i;
  StoreWord(d + 4 * i, UInt(last[0]) | UInt(last[1]) << 8 | UInt(last[2]) << 16);
}

void Copy32To8(void* dest, const void* src, Int count) {
  if (!dest || !src || count <= 0) return;
  Byte* d = static_cast<Byte*>(dest);
  const Byte* s = static_cast<const Byte*>(src);
  for (Int i = 0; i < count; i++) {
    UInt v;
    LoadWord(v, s + 4 * i);
    d[i] = Byte(v);
  }
}

void Copy32To16(void* dest, const void* src, Int count) {
  if (!dest || !src || count <= 0) return;
  Byte* d = static_cast<Byte*>(dest);
  const Byte* s = static_cast<const Byte*>(src);
  for (Int i = 0; i < count; i++) {
    UInt v;
    LoadWord(v, s + 4 * i);
    UShort h = UShort(v);
    std::memcpy(d + 2 * i, &h, 2);
  }
}

void Copy32To24(void* dest, const void* src, Int count) {
  if (!dest || !src || count <= 0) return;
  Byte* d = static_cast<Byte*>(dest);
  const Byte* s = static_cast<const Byte*>(src);
  Int i = 0;
  for (; i < count - 1; i++) {  // the fourth byte is overwritten by the next element
    UInt v;
    LoadWord(v, s + 4 * i);
    StoreWord(d + 3 * i, v);
  }
  UInt v;
  LoadWord(v, s + 4 * i);
  d[3 * i] = Byte(v);
  d[3 * i + 1] = Byte(v >> 8);
  d[3 * i + 2] = Byte(v >> 16);
}

void Swap(void* a, void* b, Int size) {
  Byte* x = static_cast<Byte*>(a);
  Byte* y = static_cast<Byte*>(b);
  for (Int n = size / 4; n > 0; n--, x += 4, y += 4) {
    UInt u, v;
    LoadWord(u, x);
    LoadWord(v, y);
    StoreWord(x, v);
    StoreWord(y, u);
  }
  for (Int n = size % 4; n > 0; n--, x++, y++) {
    Byte t = *x;
    *x = *y;
    *y = t;
  }
}

void ReverseOrder(void* data, Int count, Int elementSize) {
  if (count < 2) return;
  Byte* lo = static_cast<Byte*>(data);
  Byte* hi = lo + (count - 1) * elementSize;
  for (Int n = count / 2; n > 0; n--, lo += elementSize, hi -= elementSize) {
    switch (elementSize) {
      case 1: {
        Byte t = *lo;
        *lo = *hi;
        *hi = t;
      } break;
      case 4: {
        UInt u, v;
        LoadWord(u, lo);
        LoadWord(v, hi);
        StoreWord(lo, v);
        StoreWord(hi, u);
      } break;
      case 8: {
        ULong u, v;
        std::memcpy(&u, lo, 8);
        std::memcpy(&v, hi, 8);
        std::memcpy(lo, &v, 8);
        std::memcpy(hi, &u, 8);
      } break;
      default:
        Swap(lo, hi, elementSize);
    }
  }
}

void RotateOrder(void* data, Int count, Int elementSize, Int offset) {
  if (count < 2) return;
  Int k = offset % count;
  if (k == 0) return;
  if (k < 0) k += count;
  Int m = count - k;
  Int small = (k < m ? k : m) * elementSize;
  Byte stackArea[2048];
  Byte* temp = stackArea;
  if (small > Int(sizeof(stackArea))) temp = static_cast<Byte*>(Alloc(UInt(small)));
  Byte* p = static_cast<Byte*>(data);
  if (k <= m) {
    std::memcpy(temp, p + m * elementSize, k * elementSize);
    std::memmove(p + k * elementSize, p, m * elementSize);
    std::memcpy(p, temp, k * elementSize);
  } else {
    std::memcpy(temp, p, m * elementSize);
    std::memmove(p, p + m * elementSize, k * elementSize);
    std::memcpy(p + k * elementSize, temp, m * elementSize);
  }
  if (temp != stackArea) Free(temp);
}

}  // namespace OE

// The program's global allocation operators, all through the engine's allocator;
// blocks asked for by the program's own code are counted.
#define OE_CALLER __builtin_return_address(0)
void* operator new(std::size_t size) { return OE::AllocNew(size, 0, OE_CALLER); }
void* operator new[](std::size_t size) { return OE::AllocNew(size, 0, OE_CALLER); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return OE::AllocNew(size, 0, OE_CALLER);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return OE::AllocNew(size, 0, OE_CALLER);
}
void* operator new(std::size_t size, std::align_val_t align) {
  return OE::AllocNew(size, std::size_t(align), OE_CALLER);
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return OE::AllocNew(size, std::size_t(align), OE_CALLER);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return OE::AllocNew(size, std::size_t(align), OE_CALLER);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return OE::AllocNew(size, std::size_t(align), OE_CALLER);
}
#undef OE_CALLER
void operator delete(void* p) noexcept { OE::FreeBlock(p); }
void operator delete[](void* p) noexcept { OE::FreeBlock(p); }
void operator delete(void* p, std::size_t) noexcept { OE::FreeBlock(p); }
void operator delete[](void* p, std::size_t) noexcept { OE::FreeBlock(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { OE::FreeBlock(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { OE::FreeBlock(p); }
void operator delete(void* p, std::align_val_t) noexcept { OE::FreeBlock(p); }
void operator delete[](void* p, std::align_val_t) noexcept { OE::FreeBlock(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { OE::FreeBlock(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { OE::FreeBlock(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { OE::FreeBlock(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { OE::FreeBlock(p); }
