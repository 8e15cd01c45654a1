/*
 * Evaluates an expression held as text. Calc lets the readers turn the characters into a linked
 * list of tokens, adds the multiplications that brackets imply, and then runs ReducePass until
 * nothing changes. There is no syntax tree: each reduction overwrites an operand's token with the
 * result and removes the tokens around it. The readers share one cursor and advance it past what
 * they consume. CalcError is shared state that Calc clears at the start of each evaluation.
 */
#include "engine/math/calc.h"

#include "engine/core/chars.h"
#include "engine/math/scalar.h"

namespace OE {

namespace {

using Node = MemList::Node;

CalcToken& TokenOf(const Node* n) { return *static_cast<CalcToken*>(const_cast<Node*>(n)->data()); }

// A missing neighbour counts as kind 0.
UInt KindOf(const Node* n) { return n ? TokenOf(n).kind : 0; }
Bool IsValue(const Node* n) { return KindOf(n) == CalcToken::VALUE; }
Bool IsRow(const Node* n, Int row) { return KindOf(n) == CalcToken::ROW && TokenOf(n).row == row; }
CalcValue& ValueOf(const Node* n) { return TokenOf(n).value; }
const CalcFunc& RowOf(const Node* n) { return CalcFuncs[TokenOf(n).row]; }

CalcToken& Append(MemList& tokens, UInt kind) {
  CalcToken& t = *static_cast<CalcToken*>(tokens.addNew());
  t.kind = kind;
  return t;
}

void AppendRow(MemList& tokens, Int row) { Append(tokens, CalcToken::ROW).row = row; }

void AppendValue(MemList& tokens, const CalcValue& v) { Append(tokens, CalcToken::VALUE).value = v; }

Bool IsLetter(Char c) { return CharFlag(c) & CHARF_LETTER; }
Bool IsDigit(Char c) { return CharFlag(c) & CHARF_DIGIT; }

// Between a value and "(", ")" and a value, ")" and a function, ")" and "(".
void InsertMultiplications(MemList& tokens) {
  // 2(3) becomes 2*(3), and (2)(3) becomes (2)*(3). A function name followed by "(" gets nothing,
  // since that bracket holds its arguments, and neither do two adjacent values.
  for (Node* n = tokens.first; n && n->next; n = n->next) {
    Node* m = n->next;
    Bool close = IsRow(n, CALC_CLOSE);
    if ((IsValue(n) && IsRow(m, CALC_OPEN)) ||
        (close && (IsValue(m) || KindOf(m) == CalcToken::FUNCTION || IsRow(m, CALC_OPEN)))) {
      CalcToken& t = TokenOf(tokens.insertBefore(m));
      t.kind = CalcToken::ROW;
      t.row = CALC_MUL;
    }
  }
}

// A binary operator's neighbour two places away lets it reduce when it is
// missing or an operator row whose priority byte passes the test.
Bool Yields(const Node* n, UInt priority, Bool orEqual) {
  if (!n) return true;
  if (KindOf(n) != CalcToken::ROW) return false;
  UInt p = RowOf(n).priority();
  // A larger byte binds more loosely. The left side is tested strictly and the right side with
  // equality, which makes equal priorities run left to right: in 10-4-3 the second "-" must wait
  // for the first, giving 6 and then 3. Brackets and commas pass through the same test, so their
  // rows need bytes large enough to let the operators between them reduce.
  return orEqual ? p >= priority : p > priority;
}

// A "+" or "-" with no left operand: at the start or after a row other than ")".
Bool NoLeftOperand(const Node* prev) {
  return !prev || (KindOf(prev) == CalcToken::ROW && TokenOf(prev).row != CALC_CLOSE);
}

// One reduction pass. Returns whether anything changed; a failing entry
// clears ok but the pass runs to its end.
Bool ReducePass(MemList& tokens, Bool& ok) {
  Bool changed = false;
  for (Node* n = tokens.first; n;) {
    Node* prev = n->prev;
    Node* next = n->next;
    const CalcToken& t = TokenOf(n);
    if (t.kind == CalcToken::ROW) {
      const CalcFunc& row = CalcFuncs[t.row];
      UInt cls = row.operatorClass();
      if (cls == 1 && IsValue(next)) {
        // The result is written into the operand's token, which stays in the list. In a chain such
        // as !!1 the inner operator goes first and the outer one waits for the next pass.
        if (!row.func.one(ValueOf(next))) ok = false;
        tokens.remove(n);
        n = next->next;
        changed = true;
        continue;
      }
      if (cls == 2 && IsValue(prev) && IsValue(next) && Yields(prev->prev, row.priority(), false) &&
          Yields(next->next, row.priority(), true)) {
        if (!row.func.two(ValueOf(prev), ValueOf(next))) ok = false;
        tokens.remove(n);
        tokens.remove(next);
        // Continues at the operator after the result, so 1+2+3 can be finished in one pass.
        n = prev->next;
        changed = true;
        continue;
      }
      // A sign binds to the value on its right before a binary operator can take that value: in
      // -2**2 the first 2 is negated before ** runs. After ")" the sign is left alone, because the
      // bracket will become a left operand.
      if ((t.row == CALC_ADD || t.row == CALC_SUB) && IsValue(next) && NoLeftOperand(prev)) {
        if (t.row == CALC_SUB && !ValueOf(next).neg()) ok = CalcTypeError("-", ValueOf(next));
        tokens.remove(n);
        n = next->next;
        changed = true;
        continue;
      }
      // Brackets around a single value dissolve, except after a function, where CalcIsCall still
      // needs them.
      if (t.row == CALC_OPEN && IsValue(next) && IsRow(next->next, CALC_CLOSE) &&
          KindOf(prev) != CalcToken::FUNCTION) {
        tokens.remove(next->next);
        tokens.remove(n);
        n = next->next;
        changed = true;
        continue;
      }
    } else if (t.kind == CalcToken::FUNCTION && CalcIsCall(n, t.func->arity())) {
      // A function may take at most 4 arguments, and at least 1, because the first argument's
      // token is the one that stays and must hold the result after the call.
      CalcValue* args[4];
      Node* first = next->next;
      Node* a = first;
      // Steps from value to value over the commas. CalcIsCall has already checked this layout.
      for (Int i = 0; i < t.func->arity(); i++, a = a->next->next) args[i] = &ValueOf(a);
      if (!t.func->call(args)) ok = false;
      while (!IsRow(first->next, CALC_CLOSE)) tokens.remove(first->next);
      tokens.remove(first->next);
      tokens.remove(next);
      // t refers into n, so it must not be read after this.
      tokens.remove(n);
      n = first->next;
      changed = true;
      continue;
    }
    n = next;
  }
  return changed;
}

}  // namespace

Char CalcSkipSpace(const Char*& cursor) {
  if (!cursor) return 0;
  for (;;) {
    Char c = *cursor;
    // Only the space character is skipped; a tab or line break is returned like other characters.
    if (c == u' ') {
      cursor++;
    } else if (c == u'/' && cursor[1] == u'*') {
      cursor += 2;
      while (*cursor && !(cursor[0] == u'*' && cursor[1] == u'/')) cursor++;
      // A comment that is never closed ends at the terminator, which must not be stepped over.
      if (*cursor) cursor += 2;
    } else {
      return c;
    }
  }
}

Bool CalcReadNumber(const Char*& cursor, MemList& tokens) {
  Int base = 10;
  if (cursor[0] == u'0') {
    Char c = cursor[1];
    if (c == u'b' || c == u'B')
      base = 2;
    else if (c == u'x' || c == u'X')
      base = 16;
    if (base != 10) cursor += 2;
  }
  Bool real = false, fraction = false;
  Int integer = 0;
  double value = 0, weight = 1;
  // Skipping blanks between digits lets 1 000 read as 1000.
  for (Char c = CalcSkipSpace(cursor); c; c = CalcSkipSpace(cursor)) {
    if (c == u'.') {
      // Copied only once: a literal that has already outgrown the integer keeps its value when the
      // point arrives.
      if (!real) value = integer;
      real = fraction = true;
    } else {
      Int d = HexDigitValue(c);
      if (d < 0 || d >= base) break;
      if (!real) {
        // The limit is 2^27, so the largest step in base 16 is (2^27 - 1) * 16 + 15 = 2^31 - 1,
        // which still fits a signed 32-bit integer. From there on the number continues as a real,
        // in base 2 and 10 too.
        if (integer < 134217728) {
          integer = integer * base + d;
        } else {
          value = double(integer) * base + d;
          real = true;
        }
      } else if (!fraction) {
        value = value * base + d;
      } else {
        // The weight follows the base, so 0x0.8 is 8 / 16 = 0.5.
        weight /= base;
        value += d * weight;
      }
    }
    cursor++;
  }
  CalcValue v;
  if (real) {
    v.type = CalcValue::REAL;
    v.r = value;
  } else {
    v.type = CalcValue::INT;
    v.i = integer;
  }
  AppendValue(tokens, v);
  return true;
}

Bool CalcReadName(const Char*& cursor, MemList& tokens, const CalcVar* vars, Int count) {
  Str name;
  // Blanks inside a name are dropped, so two names separated only by a space are read as one.
  for (Char c = *cursor; c && (IsLetter(c) || IsDigit(c) || c == u'.'); c = CalcSkipSpace(cursor)) {
    name += c;
    cursor++;
  }
  if (Equal(name.data, u"pi")) {
    CalcValue v;
    v.type = CalcValue::REAL;
    v.r = PI_D;
    AppendValue(tokens, v);
    return true;
  }
  for (Int r = CALC_LAST_FUNCTION; r >= CALC_FIRST_FUNCTION; r--) {
    if (Equal(name.data, CalcFuncs[r].name)) {
      Append(tokens, CalcToken::FUNCTION).func = &CalcFuncs[r];
      return true;
    }
  }
  // Reached only when neither pi nor a function matched, so those names hide variables. Searching
  // from the end lets the last of several equal names win.
  for (Int i = count; vars && i-- > 0;) {
    if (Equal(name.data, vars[i].name.data)) {
      AppendValue(tokens, vars[i].value);
      return true;
    }
  }
  return CalcSetError(name);
}

Bool CalcReadOperator(const Char*& cursor, MemList& tokens) {
  Char c = cursor[0], d = cursor[1];
  // The row of c alone, and of c followed by second (and by third, for "<" and ">").
  struct Pair {
    Char first;
    Int single;
    Char second;
    Int both;
    Char third;
    Int bothThird;
  };
  static const Pair Pairs[] = {
      {u'!', CALC_NOT, u'=', CALC_NOT_EQUAL, 0, -1},
      {u'&', CALC_AND, u'&', CALC_LOGICAL_AND, 0, -1},
      {u'|', CALC_OR, u'|', CALC_LOGICAL_OR, 0, -1},
      {u'^', CALC_XOR, u'^', CALC_LOGICAL_XOR, 0, -1},
      {u'*', CALC_MUL, u'*', CALC_POW_OP, 0, -1},
      {u'/', CALC_DIV, u'/', CALC_SQRT_OP, 0, -1},
      {u'<', CALC_LESS, u'<', CALC_SHL, u'=', CALC_LESS_EQUAL},
      {u'>', CALC_GREATER, u'>', CALC_SHR, u'=', CALC_GREATER_EQUAL},
      {u'=', -1, u'=', CALC_EQUAL, 0, -1},
      {u'%', CALC_MOD, 0, -1, 0, -1},
      {u'~', CALC_BIT_NOT, 0, -1, 0, -1},
      {u'+', CALC_ADD, 0, -1, 0, -1},
      {u'-', CALC_SUB, 0, -1, 0, -1},
      {u',', CALC_COMMA, 0, -1, 0, -1},
      {u'(', CALC_OPEN, 0, -1, 0, -1},
      {u')', CALC_CLOSE, 0, -1, 0, -1},
  };
  for (const Pair& p : Pairs) {
    if (p.first != c) continue;
    Int row = p.single;
    // The test for a nonzero second keeps the terminator, which is d at the end of the text, from
    // matching an unused entry. Both characters must be adjacent: "<=" is one operator, but "< ="
    // is not.
    if (p.second && d == p.second) {
      row = p.both;
      cursor++;
    } else if (p.third && d == p.third) {
      row = p.bothThird;
      cursor++;
    }
    cursor++;
    if (row >= 0) AppendRow(tokens, row);  // a single "=" gives no token
    return true;
  }
  return CalcSetError(cursor);
}

// Matches only when each argument is already a single value, so inner expressions reduce first. A
// call with the wrong number of arguments never matches and stays in the list.
Bool CalcIsCall(const MemList::Node* function, Int arity) {
  const Node* n = function ? function->next : nullptr;
  if (!IsRow(n, CALC_OPEN)) return false;
  for (Int i = 0; i < arity; i++) {
    if (i) {
      n = n->next;
      if (!IsRow(n, CALC_COMMA)) return false;
    }
    n = n->next;
    if (!IsValue(n)) return false;
  }
  return IsRow(n->next, CALC_CLOSE);
}

Bool Calc(CalcValue& result, Str text, const CalcVar* vars, Int count) {
  result = CalcValue();
  CalcError[0] = 0;
  MemList tokens(sizeof(CalcToken), ElementConstructor<CalcToken>(), ElementDestructor<CalcToken>());
  const Char* cursor = text.data;
  for (Char c; (c = CalcSkipSpace(cursor));) {
    Bool read;
    if (IsDigit(c) || c == u'.')
      read = CalcReadNumber(cursor, tokens);
    else if (IsLetter(c))
      read = CalcReadName(cursor, tokens, vars, count);
    else
      read = CalcReadOperator(cursor, tokens);
    if (!read) return false;
  }
  InsertMultiplications(tokens);
  Bool ok = true;
  // Ends because each change removes at least one token. If the priorities let + reduce between
  // brackets, 2*(3+4) becomes 2*(7), then 2*7, then 14, and a last pass finds nothing.
  for (Bool changed = true; changed;) {
    changed = ReducePass(tokens, ok);
    if (!ok) return false;
  }
  // Tokens that cannot be reduced, as in "2+", or an empty text leave result at its default while
  // the return value is still true.
  if (tokens.count == 1 && IsValue(tokens.first)) result = ValueOf(tokens.first);
  return true;
}

Int CalcToInt(Str text, const CalcVar* vars, Int count) {
  CalcValue v;
  // The success flag is dropped, so a failed evaluation gives the integer form of a default
  // CalcValue.
  Calc(v, text, vars, count);
  return v.asInt();
}

}  // namespace OE
