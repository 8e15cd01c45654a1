/*
 * Sorts raw arrays, block arrays, pools and floats with one scheme, and searches sorted data by
 * halving. Each sort partitions ranges taken from an explicit stack, leaves short ones unsorted,
 * and finishes with one insertion pass over the whole array. QuickSort reaches its elements
 * through a small adapter, BlockElements or PoolElements, while SortRaw and the float version
 * repeat the steps on memory directly.
 */
#include "engine/core/sort.h"

#include <cstring>

#include "engine/core/array.h"
#include "engine/core/pool.h"

namespace OE {

namespace {

// Both ends are inclusive. A range with last below first is empty and is dropped by the size test
// after Pop.
struct Range {
  Int first, last;
};

void Push(_Memc<>& stack, Int first, Int last) {
  Range* r = static_cast<Range*>(stack.addNew());
  r->first = first;
  r->last = last;
}

Range Pop(_Memc<>& stack) {
  Range r = *static_cast<Range*>(stack[stack.count - 1]);
  stack.removeLast();
  return r;
}

// Elements of a block array, moved as bytes one by one.
struct BlockElements {
  _Memb& array;
  // Room for one element, used first for the pivot and later for the element being inserted; the
  // two uses never overlap, since partitioning ends before the insertion pass begins.
  Byte* held;

  void* at(Int i) const { return array[i]; }
  void swap(Int a, Int b) { Swap(at(a), at(b), array.elementSize); }
  void* holdPivot(Int m) {
    CopyMem(held, at(m), array.elementSize);
    return held;
  }
  void* hold(Int k) { return holdPivot(k); }
  void place(Int k, Int m) {
    // Overwrites position k, so hold(k) must have saved it. For k = 3 and m = 1, element 2 goes to
    // 3, 1 goes to 2, and the saved one lands at 1.
    for (Int i = k; i > m; i--) CopyMem(at(i), at(i - 1), array.elementSize);
    CopyMem(at(m), held, array.elementSize);
  }
};

// Live elements of a pool: only their order changes, so the pivot and the
// held element are the elements themselves.
struct PoolElements {
  MemPool& pool;

  void* at(Int i) const { return pool[i]; }
  void swap(Int a, Int b) { pool.swapOrder(a, b); }
  void* holdPivot(Int m) { return at(m); }
  void* hold(Int k) { return at(k); }
  void place(Int k, Int m) {
    // Ends in the same order as the block version, but through position swaps, which also keep the
    // pool's headers right.
    for (Int i = k; i > m; i--) pool.swapOrder(i - 1, i);
  }
};

// Needs an adapter whose holdPivot result stays valid while elements are swapped: a byte copy for
// block arrays, the element's own address for pools. Reversing just changes which compare result
// counts as out of order.
template <typename Elements>
void QuickSort(Elements& a, Int elms, CompareFunc compare, Bool reverse) {
  const Int sign = reverse ? -1 : 1;
  _Memc<> stack(Int(sizeof(Range)), nullptr, nullptr);
  Push(stack, 0, elms - 1);
  while (stack.count > 0) {
    Range range = Pop(stack);
    Int l = range.first, r = range.last;
    if (r - l < 16) continue;  // left to the insertion pass
    Int m = Int((UInt(l) + UInt(r)) >> 1);
    // The three tests leave the smallest at l, the median at m and the largest at r: 9, 5, 1
    // becomes 1, 5, 9 with the first swap.
    if (compare(a.at(l), a.at(r)) == sign) a.swap(l, r);
    if (compare(a.at(l), a.at(m)) == sign) a.swap(l, m);
    if (compare(a.at(m), a.at(r)) == sign) a.swap(m, r);
    void* pivot = a.holdPivot(m);
    a.swap(m, r - 1);
    // The pivot at r - 1 stops the i scan and a[l] the j scan.
    Int i = l, j = r - 1;
    for (;;) {
      do i++;
      while (compare(pivot, a.at(i)) == sign);
      do j--;
      while (compare(a.at(j), pivot) == sign);
      // Both scans also stop at elements equal to the pivot, which keeps runs of equal elements
      // from all falling on one side.
      if (i > j) break;
      a.swap(i, j);
    }
    // Position i holds the first element that does not belong before the pivot, so this swap puts
    // the pivot in its final place. When the scans met on one element, it equals the pivot and
    // rightly lies in neither pushed range.
    a.swap(i, r - 1);
    Push(stack, l, j);
    Push(stack, i + 1, r);
  }
  stack.del();

  // Elements left unsorted share a range of at most 16, so with a consistent compare none moves
  // more than 15 places here.
  for (Int k = 1; k < elms; k++) {
    void* held = a.hold(k);
    Int m = k;
    while (m > 0 && compare(a.at(m - 1), held) == sign) m--;
    if (m != k) a.place(k, m);
  }
}

// The same algorithm over a raw array, walked with pointers. Size is the element size when
// the compiler knows it (the common sizes get inlined moves), else 0 and size is used; Sign
// is the compare result that puts a pair out of order.
template <Int Size, Int Sign>
void SortRaw(Byte* data, Int elms, Int size, CompareFunc compare) {
  // Kept as Long so that byte offsets such as m * s are computed in 64 bits.
  const Long s = Size ? Size : size;
  auto swap = [s](Byte* a, Byte* b) {
    // A constant size lets memcpy compile to a few register moves; other sizes go through the
    // general Swap.
    if constexpr (Size == 4 || Size == 8 || Size == 12 || Size == 16) {
      Byte t[Size];
      std::memcpy(t, a, Size);
      std::memcpy(a, b, Size);
      std::memcpy(b, t, Size);
    } else {
      Swap(a, b, Int(s));
    }
  };
  auto copy = [s](Byte* dest, const Byte* src) { std::memcpy(dest, src, size_t(Size ? Size : s)); };
  auto index = [data, s](const Byte* p) { return Int((p - data) / s); };
  Byte* held = static_cast<Byte*>(Alloc(UInt(size)));  // pivot and insertion buffer

  _Memc<> stack(Int(sizeof(Range)), nullptr, nullptr);
  Push(stack, 0, elms - 1);
  while (stack.count > 0) {
    Range range = Pop(stack);
    Int l = range.first, r = range.last;
    if (r - l < 16) continue;  // left to the insertion pass
    Int m = Int((UInt(l) + UInt(r)) >> 1);
    Byte *pl = data + l * s, *pm = data + m * s, *pr = data + r * s;
    if (compare(pl, pr) == Sign) swap(pl, pr);
    if (compare(pl, pm) == Sign) swap(pl, pm);
    if (compare(pm, pr) == Sign) swap(pm, pr);
    // The pivot is copied out because the swaps below move bytes, and a pointer into the array
    // would soon show another element.
    copy(held, pm);
    Byte* last = pr - s;
    swap(pm, last);
    Byte *pi = pl, *pj = last;
    for (;;) {
      do pi += s;
      while (compare(held, pi) == Sign);
      do pj -= s;
      while (compare(pj, held) == Sign);
      if (pi > pj) break;
      swap(pi, pj);
    }
    swap(pi, last);
    Push(stack, l, index(pj));
    Push(stack, index(pi) + 1, r);
  }
  stack.del();

  Byte* end = data + elms * s;
  for (Byte* pk = data + s; pk < end; pk += s) {
    copy(held, pk);
    Byte* pm = pk;
    while (pm > data && compare(pm - s, held) == Sign) pm -= s;
    if (pm != pk) {
      // Source and target overlap, hence memmove. With pk at element 5 and pm at 2, elements 2 to
      // 4 move to 3 to 5 in one go and the held one goes to 2.
      std::memmove(pm + s, pm, size_t(pk - pm));
      copy(pm, held);
    }
  }
  Free(held);
}

template <Int Size>
void SortRaw(void* data, Int elms, Int size, CompareFunc compare, Bool reverse) {
  // The direction becomes a template argument, so the inner loops compare against a constant.
  if (reverse)
    SortRaw<Size, -1>(static_cast<Byte*>(data), elms, size, compare);
  else
    SortRaw<Size, 1>(static_cast<Byte*>(data), elms, size, compare);
}

}  // namespace

void Sort(void* data, Int elms, Int elmSize, CompareFunc compare, Bool reverse) {
  if (elms < 2) return;
  switch (elmSize) {
    case 4: return SortRaw<4>(data, elms, elmSize, compare, reverse);
    case 8: return SortRaw<8>(data, elms, elmSize, compare, reverse);
    case 12: return SortRaw<12>(data, elms, elmSize, compare, reverse);
    case 16: return SortRaw<16>(data, elms, elmSize, compare, reverse);
    default: return SortRaw<0>(data, elms, elmSize, compare, reverse);
  }
}

void Sort(_Memb& array, CompareFunc compare, Bool reverse) {
  if (array.count < 2) return;
  // One buffer of element size serves the entire sort and is freed after it.
  BlockElements a{array, static_cast<Byte*>(Alloc(UInt(array.elementSize)))};
  QuickSort(a, array.count, compare, reverse);
  Free(a.held);
}

void Sort(MemPool& pool, CompareFunc compare, Bool reverse) {
  if (pool.count() < 2) return;
  PoolElements a{pool};
  QuickSort(a, pool.count(), compare, reverse);
}

void Sort(float* a, Int elms, Bool reverse) {
  if (elms < 2) return;
  _Memc<> stack(Int(sizeof(Range)), nullptr, nullptr);
  Push(stack, 0, elms - 1);
  while (stack.count > 0) {
    Range range = Pop(stack);
    Int l = range.first, r = range.last;
    // The smallest range partitioned here has 25 elements.
    if (r - l < 24) continue;
    Int m = Int((UInt(l) + UInt(r)) >> 1);
    float t;
    if (a[l] > a[r]) t = a[l], a[l] = a[r], a[r] = t;
    if (a[l] > a[m]) t = a[l], a[l] = a[m], a[m] = t;
    if (a[m] > a[r]) t = a[m], a[m] = a[r], a[r] = t;
    float pivot = a[m];
    a[m] = a[r - 1];
    a[r - 1] = pivot;
    Int i = l, j = r - 1;
    for (;;) {
      do i++;
      while (pivot > a[i]);
      do j--;
      while (a[j] > pivot);
      if (i > j) break;
      t = a[i], a[i] = a[j], a[j] = t;
    }
    // The pivot is still in its own variable, so two assignments replace a swap.
    a[r - 1] = a[i];
    a[i] = pivot;
    Push(stack, l, j);
    Push(stack, i + 1, r);
  }
  stack.del();

  // Insertion pass, its inner step unrolled by four.
  for (Int k = 1; k < elms; k++) {
    float v = a[k];
    Int m = k;
    for (;;) {
      // The bound is tested before each read, so a[-1] is never touched, and any of the four
      // copies may end the search.
      if (m < 1 || !(a[m - 1] > v)) break;
      a[m] = a[m - 1], m--;
      if (m < 1 || !(a[m - 1] > v)) break;
      a[m] = a[m - 1], m--;
      if (m < 1 || !(a[m - 1] > v)) break;
      a[m] = a[m - 1], m--;
      if (m < 1 || !(a[m - 1] > v)) break;
      a[m] = a[m - 1], m--;
    }
    a[m] = v;
  }
  // The sort itself is always ascending; descending order comes from turning the finished array
  // round, in elements of 4 bytes.
  if (reverse) ReverseOrder(a, elms, 4);
}

namespace {

// Expects ascending order under the same compare, and calls it with the element first and the
// value second. Among equal elements it returns whichever the halving meets first: three equal
// ones give index 1.
template <typename At>
Int Search(Int elms, const void* value, Bool& found, CompareFunc compare, At at) {
  Int l = 0, r = elms - 1;
  while (l <= r) {
    // The unsigned sum cannot overflow for valid indices: 1500000000 and 1600000000 add up to
    // 3100000000, beyond a signed Int, and halve to 1550000000.
    Int m = Int((UInt(l) + UInt(r)) >> 1);
    Int c = compare(at(m), value);
    if (c < 0) {
      l = m + 1;
    } else if (c > 0) {
      r = m - 1;
    } else {
      found = true;
      return m;
    }
  }
  found = false;
  // Everything before l is less than the value and everything from l on is greater. Searching 4 in
  // 1, 3, 5 moves l to 2, then r to 1, and returns 2; no elements gives 0.
  return l;
}

}  // namespace

Int BinarySearch(const void* data, Int elms, Int elmSize, const void* value, Bool& found,
                 CompareFunc compare) {
  const Byte* d = static_cast<const Byte*>(data);
  return Search(elms, value, found, compare, [=](Int i) { return d + Long(i) * elmSize; });
}

Int BinarySearch(const _Memb& array, const void* value, Bool& found, CompareFunc compare) {
  return Search(array.count, value, found, compare, [&](Int i) { return array[i]; });
}

Int Compare(const float& a, const float& b) {
  // Two equal infinities subtract to NaN, which fails both tests and so compares as equal.
  float d = a - b;
  if (d > 0) return 1;
  if (d < 0) return -1;
  return 0;
}

}  // namespace OE
