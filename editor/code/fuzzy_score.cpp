/*
 * Scores a typed word greedily: from the current typed position the best run found anywhere in the
 * name is added to the total, and the search resumes behind that run.
 */
#include "editor/code/fuzzy_score.h"

#include "engine/core/chars.h"

namespace OE {
namespace Edit {

namespace {

// Upper-case or without case: its upper-case form is itself.
Bool UpperOrCaseless(Char c) { return ToUpperCase(c) == c; }

}  // namespace

Int matchRun(const Char* typed, const Char* name, Int& score, Bool hump) {
  score = 0;
  Int n = 0;
  while (typed[n] && name[n] && Compare(typed[n], name[n]) == 0) {
    if (UpperOrCaseless(typed[n]) && typed[n] == name[n]) score++;
    n++;
  }
  score += 2 * n;
  if (n > 0 && hump && UpperOrCaseless(name[0])) score++;
  return n;
}

Int fuzzyScore(const Str& name, const Str& typed, Bool upper) {
  if (!typed.length || !name.length) return 0;
  Int total = 0;
  Bool whole = false;
  for (Int p = 0; p < typed.length;) {
    Int best = 0, best_n = 0;
    for (Int s = 0; s < name.length; s++) {
      Int sc = 0;
      const Int n = matchRun(typed.data + p, name.data + s, sc, p != 0 && s != 0 && !upper);
      // Squaring favours one long run over several short ones. Typing "ab" for the name "ab" gives
      // sc = 4 and (20 + 3 + 1) * 16 = 384, and the exact match below makes it 385.
      const Int v = (20 + (p == 0 ? 3 : 0) + (s == p ? 1 : 0)) * sc * sc;
      if (v > best) {
        best = v;
        best_n = n;
      }
    }
    if (best_n == name.length && name.length == typed.length) whole = true;
    total += best;
    // A typed character without any match is skipped at no cost.
    p += best_n > 0 ? best_n : 1;
  }
  if (whole) {
    Bool same = true;
    for (Int i = 0; i < name.length && same; i++) same = name.data[i] == typed.data[i];
    if (same) total++;
  }
  return total;
}

}  // namespace Edit
}  // namespace OE
