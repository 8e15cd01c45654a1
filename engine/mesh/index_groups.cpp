/*
 * Sorts numbered elements into groups that share one block of storage, and holds small helpers for
 * index arrays. The caller first counts the members of each group, then the layout turns the
 * counts into positions, and the fill uses the same counts as write cursors. Filling before the
 * layout would write through unset pointers.
 */
#include "engine/mesh/index_groups.h"

#include "engine/core/array.h"
#include "engine/core/memory.h"

namespace OE {

namespace {

// Points each group at its place in the storage, adds up the total and resets the counts.
void LayOut(IndexGroup* group, Int groups, Int* storage, Int& total, Int& largest) {
  for (Int g = 0; g < groups; g++) {
    Int n = group[g].count;
    if (n > largest) largest = n;
    // Each group starts where the previous one ends: counts 2, 0, 3 give starts 0, 2, 2 and a
    // total of 5.
    group[g].elms = storage + total;
    total += n;
    group[g].count = 0;
  }
}

Int CountSum(const IndexGroup* group, Int groups) {
  Long sum = 0;
  for (Int g = 0; g < groups; g++) sum += group[g].count;
  return Int(sum);
}

// A zeroed group table (on large pages when big: a vertex-to-face table has one per vertex).
IndexGroup* ZeroedGroups(Int groups) {
  Int bytes = ArrayBytes(groups, Int(sizeof(IndexGroup)));
  void* p = AllocLarge(UInt(bytes));
  ZeroMem(p, bytes);
  return static_cast<IndexGroup*>(p);
}

}  // namespace

void IndexGroups::create(Int groups, Int elms) {
  del();
  this->groups = groups;
  this->elms = elms;
  group = ZeroedGroups(groups);
  groupOf = static_cast<Int*>(AllocLarge(UInt(ArrayBytes(elms, 4))));
  storage = static_cast<Int*>(AllocLarge(UInt(ArrayBytes(elms, 4))));
}

void IndexGroups::set(const Int* groupOf) {
  if (!storage) storage = static_cast<Int*>(AllocLarge(UInt(ArrayBytes(CountSum(group, groups), 4))));
  total = 0;
  LayOut(group, groups, storage, total, largest);
  const Int* of = groupOf ? groupOf : this->groupOf;
  if (!of) return;
  // The counts must add up to the number of entries in the array, since total bounds this loop.
  // Once filled, each count is back at its counted value.
  for (Int e = 0; e < total; e++) {
    IndexGroup& g = group[of[e]];
    g.elms[g.count++] = e;
  }
}

void IndexGroups::del() {
  Free(groupOf);
  Free(storage);
  Free(group);
  groups = total = largest = elms = 0;
}

void IndexGroupsLight::create(Int groups) {
  del();
  this->groups = groups;
  group = ZeroedGroups(groups);
}

void IndexGroupsLight::layOut() {
  // A new layout frees the old block, so earlier elms pointers become invalid.
  Free(storage);
  storage = static_cast<Int*>(AllocLarge(UInt(ArrayBytes(CountSum(group, groups), 4))));
  total = 0;
  LayOut(group, groups, storage, total, largest);
}

void IndexGroupsLight::del() {
  Free(storage);
  Free(group);
  groups = total = largest = 0;
}

Int CountSet(const Byte* set, Int n) {
  Int sum = 0;
  for (Int i = 0; i < n; i++) sum += set[i];
  return sum;
}

// Entries of out whose byte is clear are left untouched: 1, 0, 1 writes 0 to out[0] and 1 to
// out[2].
void RunningIndex(const Byte* set, Int n, Int* out) {
  Int k = 0;
  for (Int i = 0; i < n; i++)
    if (set[i]) out[i] = k++;
}

// Each index must be a valid position in table; -1 is not treated specially.
void Remap(Int* indexes, Int n, const Int* table) {
  for (Int i = 0; i < n; i++) indexes[i] = table[indexes[i]];
}

Bool RemoveValue(Int* list, Int& count, Int value) {
  for (Int i = 0; i < count; i++) {
    if (list[i] == value) {
      // Filling the gap with the last entry avoids shifting but changes the order: removing 5 from
      // 5, 7, 9 leaves 9, 7.
      list[i] = list[--count];
      return true;
    }
  }
  return false;
}

void ReplaceValue(Int* list, Int count, Int from, Int to) {
  for (Int i = 0; i < count; i++)
    if (list[i] == from) list[i] = to;
}

}  // namespace OE
