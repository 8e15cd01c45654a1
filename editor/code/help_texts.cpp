// The texts that describe a symbol: its declaration as written, the fixed help of the basic
// keywords or the comment written after a declaration, and a function's call tip with the
// parameter being typed in red.

#include "editor/code/line.h"
#include "editor/code/source.h"
#include "editor/code/symbol.h"

namespace OE {
namespace Edit {

namespace {

// One help text shared by up to three spellings. Names left out of an initializer are null, so a
// reader of the array has to test each pointer.
struct KeywordHelp {
  const char* names[3];
  const char* text;
};

const KeywordHelp KEYWORD_HELP[] = {
    {{"switch", "case", "default"},
     "keyword used to perform different codes basing on a value of parameter.\n\nSample usage:\n\n"
     "   int x=1;\n"
     "   switch(x)\n"
     "   {\n"
     "      case 0: x++; break; // handles 0\n"
     "      case 1: x--; break; // handles 1\n"
     "      case 2:\n"
     "      case 3: x=0; break; // handles 2 and 3\n"
     "      default: break; // handles all other values\n"
     "   }"},
    {{"continue"}, "proceed to the next step of current loop"},
    {{"break"}, "break current loop or case statement"},
    {{"return"}, "return from function"},
    {{"if"},
     "Perform conditional code.\n\nSample usage:\n\n"
     "   int x=1;\n"
     "   if(x>0)\n"
     "   {\n"
     "      // x is greater than 0\n"
     "   }"},
    {{"goto"},
     "Jump to specified label (code position).\n\nSample usage:\n\n"
     "   for(int y=0; y<10; y++)\n"
     "   for(int x=0; x<10; x++)\n"
     "   {\n"
     "      if(x*y==12)goto break_both_loops;\n"
     "   }\n"
     "   break_both_loops:"},
    {{"sizeof"},
     "Obtain size of element in bytes.\n\nSample usage:\n\n"
     "   byte b; int i;\n"
     "   sizeof(b   ); // 1\n"
     "   sizeof(byte); // 1\n"
     "   sizeof(i   ); // 4\n"
     "   sizeof(int ); // 4"},
    {{"this"},
     "Get reference to self.\n\nSample usage:\n\n"
     "   class Class\n"
     "   {\n"
     "      int value;\n"
     "      void set(int value) {this.value=value;}\n"
     "   }"},
    {{"__super", "super", "base"},
     "Access member/method of a base class.\n\nSample usage:\n\n"
     "   class BaseClass\n"
     "   {\n"
     "      void method() {}\n"
     "   }\n"
     "   class ExtendedClass : BaseClass\n"
     "   {\n"
     "      void method()\n"
     "      {\n"
     "         base.method(); // calls the method of BaseClass\n"
     "      }\n"
     "   }"},
    {{"char", "Char"}, "Unicode Character (16-bit size)."},
    {{"bool", "Bool"}, "Boolean value 'true' or 'false' (8-bit size)."},
    {{"sbyte", "I8"}, "Signed Integer -128 .. 127 (8-bit size)."},
    {{"byte", "Byte", "U8"}, "Unsigned Integer 0 .. 255 (8-bit size)."},
    {{"short", "I16"}, "Signed Integer -32 768 .. 32 767 (16-bit size)."},
    {{"ushort", "U16"}, "Unsigned Integer 0 .. 65 535 (16-bit size)."},
    {{"int", "Int", "I32"}, "Signed Integer -2 147 483 648 .. 2 147 483 647 (32-bit size)."},
    {{"uint", "UInt", "U32"}, "Unsigned Integer 0 .. 4 294 967 295 (32-bit size)."},
    {{"long", "I64"},
     "Signed Integer -9 223 372 036 854 775 808 ..  9 223 372 036 854 775 807 (64-bit size)."},
    {{"ulong", "U64"}, "Unsigned Integer 0 .. 18 446 744 073 709 551 615 (64-bit size)."},
    {{"float", "Flt"}, "Floating Point 1-bit sign + 8-bit exponent + 23-bit mantissa (32-bit size)."},
    {{"double", "Dbl"}, "Floating Point 1-bit sign + 11-bit exponent + 52-bit mantissa (64-bit size)."},
};

// True only when both texts end together, so a prefix does not count. The cast through Byte keeps
// a char above 127 from being sign-extended before the comparison.
Bool SameText(const Str& s, const char* t) {
  Int i = 0;
  for (; t[i]; i++)
    if (i >= s.length || s.data[i] != Char(Byte(t[i]))) return false;
  return i == s.length;
}

// The kind list can be shorter than the text, and a position outside it reads as kind 0.
Int KindAt(const Line& l, Int x) { return x >= 0 && x < l.kinds.count ? l.kinds[x] : 0; }

// The source's token i when it is an index of the list.
const Token* TokenOf(const Source* src, Int i) {
  return src && i >= 0 && i < src->tokens.count ? src->tokens[i] : nullptr;
}

Bool HasDeclaration(const Symbol& s) { return TokenOf(s.source, s.token) != nullptr; }

}  // namespace

Str Source::tokensText(Int from, Int to) const {
  if (from < 0) from = 0;
  if (to > tokens.count - 1) to = tokens.count - 1;
  if (from >= tokens.count || to < 0 || from > to) return Str();
  const Token& first = *tokens[from];
  const Token& last = *tokens[to];
  // Columns mean something only together with a line, so an end token without one gives an empty
  // text.
  if (!first.line || !last.line) return Str();
  const Int y0 = first.line->index, y1 = last.line->index;
  // Rejects a line whose index is unset (-1), out of order or beyond the source before line() is
  // called with it.
  if (y0 < 0 || y1 < y0 || y1 >= lineCount()) return Str();
  const Line& end_line = line(y1);
  // The end of the last token is found from what follows it: the next token's column on the same
  // line, or else the line's end, moved back over spaces and comments. In "int x; // n" with x as
  // the last token, the ';' at column 5 sets the end.
  Int end = end_line.length;
  if (to + 1 < tokens.count && tokens[to + 1]->line == last.line && tokens[to + 1]->column < end)
    end = tokens[to + 1]->column;
  while (end > 0 && (end_line.data[end - 1] == u' ' || KindAt(end_line, end - 1) == TOKEN_COMMENT)) end--;
  Str r;
  for (Int y = y0; y <= y1; y++) {
    const Line& l = line(y);
    const Int a = y == y0 ? first.column : 0;
    const Int b = y == y1 ? end : l.length;
    for (Int x = a < 0 ? 0 : a; x < b && x < l.length; x++) {
      if (KindAt(l, x) == TOKEN_COMMENT) continue;
      const Char c = l.data[x];
      // With r still empty the space is dropped as well, so the result never begins with one.
      if (c == u' ' && (!r.length || r.data[r.length - 1] == u' ')) continue;
      r += c;
    }
  }
  if (r.length && r.data[r.length - 1] == u' ') r.removeLast();
  return r;
}

// A keyword found in the table gets its fixed text; one that is not listed goes on like other
// symbols. For those the help is the comment on the line of the symbol's own token, and comments
// on the lines above or below are not looked at.
Str Symbol::helpText() const {
  if (kind == SYMBOL_KEYWORD)
    for (const KeywordHelp& h : KEYWORD_HELP)
      for (const char* n : h.names)
        if (n && SameText(name, n)) return Str(h.text);
  if (kind == SYMBOL_NAMESPACE || kind == SYMBOL_FUNC_LIST) return Str();
  const Token* t = TokenOf(source, token);
  if (!t || !t->line) return Str();
  const Line& l = *t->line;
  Str r;
  // Starting at the symbol's column leaves out a comment written before it. Several comments
  // further along the line run together into one text.
  for (Int x = t->column < 0 ? 0 : t->column; x < l.length; x++) {
    if (KindAt(l, x) != TOKEN_COMMENT) continue;
    const Char c = l.data[x];
    if (c == u' ' && r.length && r.data[r.length - 1] == u' ') continue;
    r += c;
  }
  // Only a leading "//" and the spaces after it are cut. For "int x; // the width" r holds "// the
  // width", skip becomes 3 and "the width" remains.
  Int skip = r.length >= 2 && r.data[0] == u'/' && r.data[1] == u'/' ? 2 : 0;
  while (skip < r.length && r.data[skip] == u' ') skip++;
  if (skip) r.remove(0, skip);
  return r;
}

// The help text as a coloured suffix: the leading space parts it from the text it follows, and a
// symbol without help adds nothing.
Str Symbol::infoText() const {
  const Str h = helpText();
  if (!h.length) return Str();
  Str r(u" [color=080]// ");
  r += h;
  r += u"[/color]";
  return r;
}

// Joins two token ranges of the symbol, the head and the declaration, with one space; tokens lying
// between the ranges do not appear. Other kinds, and symbols whose token is not in a source, fall
// back to the display name.
Str Symbol::definitionText() const {
  const Bool described = kind == SYMBOL_VAR || kind == SYMBOL_FUNC || kind == SYMBOL_ENUM || kind == SYMBOL_ENUM_ELM ||
                         kind == SYMBOL_NAMESPACE || kind == SYMBOL_CLASS || kind == SYMBOL_TYPEDEF;
  if (!described || !HasDeclaration(*this)) return displayName();
  Str r = source->tokensText(head_begin, head_end);
  r += u' ';
  r += source->tokensText(decl_begin, decl_end);
  return r;
}

// The parameter list is cut off the declaration and built again from params, so that a single
// parameter can be wrapped in a colour. A current outside the list, such as -1, leaves every
// parameter plain.
Str Symbol::callTipText(Int current) const {
  if (kind != SYMBOL_FUNC || !HasDeclaration(*this)) return displayName();
  Str d = source->tokensText(decl_begin, decl_end);
  Int count = 0;
  // Finds the '(' that pairs with the last ')' by counting from the end, since parameters can hold
  // parentheses themselves. In "f(int (*g)(int))" the count goes -1, -2, -1, -2, -1 and reaches 0
  // at the '(' after f, so "f" is kept. Without such a pair d stays whole.
  for (Int i = d.length - 1; i >= 0; i--) {
    if (d.data[i] == u')') count--;
    if (d.data[i] == u'(' && ++count == 0) {
      d.clip(i);
      break;
    }
  }
  Str r = source->tokensText(head_begin, head_end);
  r += u' ';
  r += d;
  r += u'(';
  for (Int i = 0; i < params.count; i++) {
    if (i) r += u", ";
    const Symbol* p = params[i]();
    // A parameter whose symbol is gone still takes its place and its comma, so the positions keep
    // agreeing with current.
    const Str text = p ? source->tokensText(p->head_begin, p->decl_end) : Str();
    if (i == current) r += u"[color=F00]";
    r += text;
    if (i == current) r += u"[/color]";
  }
  r += u')';
  return r;
}

}  // namespace Edit
}  // namespace OE
