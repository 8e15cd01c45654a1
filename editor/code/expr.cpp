/*
 * Ranks an element by looking its text up in a fixed operator table, where a higher number binds
 * tighter and a sign has one rank for both its prefix and binary uses.
 */
#include "editor/code/expr.h"

namespace OE {
namespace Edit {

namespace {

struct PriorityRow {
  Int priority;
  // The assignment row fills all 11 places; shorter rows end in null pointers, which setPriority
  // skips.
  const char* texts[11];
};

constexpr PriorityRow Priorities[] = {
    {20, {".", "->", "::"}},
    {19, {"(", ")", "[", "]", "<T", "T>", "++", "--"}},
    {18, {"~", "!"}},
    {17, {".*", "->*"}},
    {16, {"*", "/", "%"}},
    {15, {"+", "-"}},
    {14, {"<<", ">>"}},
    {13, {"<", ">", "<=", ">="}},
    {12, {"==", "!=", "===", "!!="}},
    {11, {"&"}},
    {10, {"^"}},
    {9, {"|"}},
    {8, {"&&"}},
    {7, {"^^"}},
    {6, {"||"}},
    {5, {"?", ":"}},
    {4, {"=", "*=", "/=", "%=", "+=", "-=", "<<=", ">>=", "&=", "|=", "^="}},
    {3, {","}},
};

}  // namespace

Bool Expr::is(const char* t) const {
  for (Int i = 0; i < length; i++)
    if (!t[i] || text[i] != Char(Byte(t[i]))) return false;
  // Refuses a longer t: "<" gets through the loop against "<=" but fails here.
  return t[length] == 0;
}

void Expr::setPriority() {
  if (kind != TOKEN_OPERATOR) {
    priority = 1;
    return;
  }
  for (const PriorityRow& row : Priorities)
    for (const char* t : row.texts)
      if (t && is(t)) {
        priority = row.priority;
        return;
      }
  priority = 2;
}

}  // namespace Edit
}  // namespace OE
