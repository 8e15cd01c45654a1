#pragma once

// The fuzzy match of a typed word against a name: runs of equal characters (ignoring case),
// squared, weighted by their place, with points for matching case and word starts.

#include "engine/core/str.h"

namespace OE {
namespace Edit {

// The length n of the run of characters equal ignoring case at the starts of typed and name;
// score gets 2n, one per typed upper-case or caseless character equal exactly, and one for a
// run starting on an upper-case or caseless character of the name when hump is set.
Int matchRun(const Char* typed, const Char* name, Int& score, Bool hump);
// 0 for no match; upper: the name has no lower-case letter (no word starts inside it).
Int fuzzyScore(const Str& name, const Str& typed, Bool upper);

}  // namespace Edit
}  // namespace OE
