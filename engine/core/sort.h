#pragma once

#include "engine/core/types.h"

namespace OE {

struct _Memb;
struct MemPool;

// Element compare: -1 when a goes before b, 0 when equal, +1 when after. The
// sorts react only to exactly +1 (or -1 when reversing); the binary search
// looks only at the sign (there b is the searched value).
using CompareFunc = Int (*)(const void* a, const void* b);

// The engine's sort: an iterative quicksort with median of three that leaves
// ranges of 16 elements or fewer to one final insertion pass. Not stable;
// reverse gives the descending order of the same compare.
void Sort(void* data, Int elms, Int elmSize, CompareFunc compare, Bool reverse = false);
void Sort(_Memb& array, CompareFunc compare, Bool reverse = false);
// Sorts the order of the pool's live elements; no element moves. compare
// receives the element data.
void Sort(MemPool& pool, CompareFunc compare, Bool reverse = false);
// Ascending by value (ranges of 24 or fewer left to the insertion pass);
// reverse reverses the ascending result.
void Sort(float* data, Int elms, Bool reverse = false);

// Index of an element equal to value (found true), else the index at which
// value would be inserted to keep the order (found false).
Int BinarySearch(const void* data, Int elms, Int elmSize, const void* value, Bool& found,
                 CompareFunc compare);
Int BinarySearch(const _Memb& array, const void* value, Bool& found, CompareFunc compare);

// +1 when a - b > 0, -1 when a - b < 0, else 0 (NaN included).
Int Compare(const float& a, const float& b);

}  // namespace OE
