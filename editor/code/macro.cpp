/*
 * Keeps macro texts in their own storage and finds a macro by halving a table that must stay
 * sorted by name; copying a token goes through setText, which points text at the copy's own
 * storage.
 */
#include "editor/code/macro.h"

#include "engine/core/chars.h"

namespace OE {
namespace Edit {

MacroToken& MacroToken::operator=(const MacroToken& o) {
  if (this == &o) return *this;
  kind = o.kind;
  param = o.param;
  setText(o.text, o.length);
  return *this;
}

void MacroToken::setText(const Char* t, Int n) {
  if (t == storage.data && n == storage.length) {
    text = storage.data;
    length = n;
    return;
  }
  // The text is copied out first, because t may point into the storage about to be replaced.
  Str copy;
  if (n > 0) AppendChars(copy, t, n);
  storage = copy;
  text = n > 0 ? storage.data : nullptr;
  length = n > 0 ? n : 0;
}

void Macro::setName(const Token& t) {
  t.copyText(name);
  upper = true;
  for (Int i = 0; i < name.length; i++)
    if (ToUpperCase(name.data[i]) != name.data[i]) upper = false;  // a lower-case letter
}

void Macro::reset() {
  params = -1;
  body.clear();
}

Int FindMacro(const MacroTable& table, const Token& t, Int* at) {
  Int lo = 0, hi = table.count;
  while (lo < hi) {
    Int mid = (lo + hi) >> 1;
    Int c = CompareToken(table[mid].name, t);
    if (!c) {
      if (at) *at = mid;
      return mid;
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  // lo is now the first place whose name is not below the token's, so inserting there keeps the
  // order.
  if (at) *at = lo;
  return -1;
}

}  // namespace Edit
}  // namespace OE
