#pragma once

#include "engine/core/types.h"

namespace OE {

// One group: its count and its place in the shared storage.
struct IndexGroup {
  Int count;
  Int* elms;
};

// Counted group lists (vertex-to-face, vertex-to-edge, grid cells) built in three moves:
// count the members of each group, lay the groups out in one block, fill.
struct IndexGroups {
  Int groups = 0;
  Int total = 0;    // entries stored over all groups
  Int largest = 0;  // largest group laid out since create
  Int elms = 0;
  Int* groupOf = nullptr;  // the group of each element, filled by the caller
  Int* storage = nullptr;
  IndexGroup* group = nullptr;

  IndexGroups() = default;
  IndexGroups(const IndexGroups&) = delete;
  IndexGroups& operator=(const IndexGroups&) = delete;
  ~IndexGroups() { del(); }

  // A zeroed group table and room for elms elements; the caller then writes groupOf and
  // counts each element in group[g].count.
  void create(Int groups, Int elms);
  // Lays the groups out and fills them with the element numbers (ascending per group), by
  // groupOf when given, else by the object's own array.
  void set(const Int* groupOf = nullptr);
  void del();
};

// The light kind: the caller counts, lays out, then appends the values itself.
struct IndexGroupsLight {
  Int groups = 0;
  Int total = 0;
  Int largest = 0;
  Int* storage = nullptr;
  IndexGroup* group = nullptr;

  IndexGroupsLight() = default;
  IndexGroupsLight(const IndexGroupsLight&) = delete;
  IndexGroupsLight& operator=(const IndexGroupsLight&) = delete;
  ~IndexGroupsLight() { del(); }

  void create(Int groups);
  void layOut();  // storage for the counted entries; every count back to 0
  void add(Int g, Int value) {
    IndexGroup& grp = group[g];
    grp.elms[grp.count++] = value;
  }
  void del();
};

// Operations on index arrays.
Int CountSet(const Byte* set, Int n);                         // sum of the 0/1 bytes
void RunningIndex(const Byte* set, Int n, Int* out);          // out[i] = set bytes before i
void Remap(Int* indexes, Int n, const Int* table);            // x becomes table[x]
Bool RemoveValue(Int* list, Int& count, Int value);           // first occurrence, last moves in
void ReplaceValue(Int* list, Int count, Int from, Int to);    // every occurrence

}  // namespace OE
