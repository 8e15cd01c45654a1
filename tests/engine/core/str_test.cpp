/*
 * Checks Str and NarrowStr by what a caller can observe: text, length, capacity and whether a
 * buffer exists at all. Capacity counts the terminator. Construction and concatenation take exact
 * room while appends leave some spare, and the expected capacities spell those rules out, so a
 * change of growth policy shows up here. 8-bit text converts to and from UTF-16 by code page 1250.
 * The tests on buffer counts compare LiveAllocations before and after a scope, so their strings
 * must be destroyed before the last check.
 */
#include "engine/core/memory.h"
#include "engine/core/str.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/app/app.h"
#include "engine/math/vec.h"
#include "text_helpers.h"

using namespace OE;

TEST(Str, ConstructionTakesExactRoom) {
  Str empty;
  EXPECT_EQ(empty.data, nullptr);
  // Empty, null and zero-character sources all leave the string without a buffer, so data may be
  // null in a valid Str.
  EXPECT_EQ(Str(u"").data, nullptr);
  EXPECT_EQ(Str(static_cast<const Char*>(nullptr)).capacity, 0);
  EXPECT_EQ(Str(Char(0)).data, nullptr);
  Str c(u'x');
  EXPECT_EQ(c.capacity, 2);
  EXPECT_EQ(U(c), u"x");
  EXPECT_EQ(U(Str('\xA3')), u"Ł");

  Str s(u"abc");
  EXPECT_EQ(s.capacity, 4);
  EXPECT_EQ(s.length, 3);
  // The literal is split because "d" is a hex digit and would otherwise join the \xF3 escape.
  Str n("\xB3\xF3" "d\x9F");  // 8-bit, converted
  EXPECT_EQ(U(n), u"łódź");
  EXPECT_EQ(n.capacity, 5);
  Str copy(s);
  EXPECT_EQ(copy.capacity, 4);
  EXPECT_NE(copy.data, s.data);
  Str extra(s, 10);
  // 3 characters, 10 extra and the terminator.
  EXPECT_EQ(extra.capacity, 14);
  EXPECT_EQ(U(extra), u"abc");
  // Asking for extra room allocates even with nothing to copy: 0 + 0 + 1.
  Str emptyExtra(empty, 0);
  EXPECT_EQ(emptyExtra.capacity, 1);
  EXPECT_EQ(U(emptyExtra), u"");
  EXPECT_EQ(U(Str(NarrowStr("ab\xA5"))), u"abĄ");
}

TEST(Str, GrowthRules) {
  Str s(u"abc");
  s += u"d";  // 3 + 1 + 1 > 4: 5 + 16
  EXPECT_EQ(s.capacity, 21);
  EXPECT_EQ(U(s), u"abcd");
  s += u"";  // nothing
  EXPECT_EQ(s.capacity, 21);

  Str t(u"abc");
  t += u'd';  // 3 + 1 reaches 4: 4 + 32
  EXPECT_EQ(t.capacity, 36);
  Str none;
  none += u'a';
  // A single character grows the old capacity by 32, here 0 + 32.
  EXPECT_EQ(none.capacity, 32);
  // Appending the zero character adds nothing; otherwise the length would count a terminator.
  none += Char(0);
  EXPECT_EQ(none.length, 1);

  Str a;
  a.reserve(10);
  a = u"ab";  // fits: buffer kept
  EXPECT_EQ(a.capacity, 10);
  a = u"abcdefghijkl";
  // Assignment that outgrows the buffer takes exact room, 12 + 1, unlike an append.
  EXPECT_EQ(a.capacity, 13);
  a = u"";  // cleared, buffer kept
  EXPECT_EQ(a.capacity, 13);
  EXPECT_EQ(a.length, 0);

  Str z;
  // Unlike construction from a zero character, assigning one allocates a buffer.
  z = Char(0);
  EXPECT_EQ(z.capacity, 32);
  EXPECT_EQ(z.length, 0);
  z = 'q';
  EXPECT_EQ(U(z), u"q");

  // Assigning the string itself or its own buffer changes nothing.
  Str self(u"same");
  const Char* before = self.data;
  self = self;
  self = self.data;
  EXPECT_EQ(self.data, before);
  EXPECT_EQ(U(self), u"same");

  // Appending a string to itself.
  self += self;
  EXPECT_EQ(U(self), u"samesame");
  self += self.data + 4;
  EXPECT_EQ(U(self), u"samesamesame");

  Str ins(u"ad");
  ins.insert(1, u"bc");
  EXPECT_EQ(U(ins), u"abcd");
  // Insertion grows to exact room: 4 + 1.
  EXPECT_EQ(ins.capacity, 5);
  // Positions outside the text are clamped: -4 means the start, 99 the end.
  ins.insert(-4, u"<");
  ins.insert(99, u">");
  EXPECT_EQ(U(ins), u"<abcd>");
}

TEST(Str, ConcatenationHasNoSpareRoom) {
  Str s(u"ab");
  Str r = s + u"cd";
  EXPECT_EQ(U(r), u"abcd");
  EXPECT_EQ(r.capacity, 5);
  Str c = s + u'!';
  EXPECT_EQ(c.capacity, 4);
  Str e = Str() + u"";
  EXPECT_EQ(e.data, nullptr);
  EXPECT_EQ(U(s + 42), u"ab42");
  EXPECT_EQ((s + 42).capacity, 5);
  // Byte and Bool are written as numbers, not as characters or words.
  EXPECT_EQ(U(s + -7 + u'|' + 7u + u'|' + Byte(255) + u'|' + true), u"ab-7|7|255|1");
  // A float gets three decimals, a double nine.
  EXPECT_EQ(U(s + 1.5f), u"ab1.500");
  EXPECT_EQ(U(s + 0.25), u"ab0.250000000");
  EXPECT_EQ(U(s + "\xA3" + NarrowStr("x") + Str(u"y") + 'z'), u"abŁxyz");
  EXPECT_EQ(U(Str() + Vec2(1, -2)), u"1.000, -2.000");
  EXPECT_EQ(U(Str() + VecI2(3, 4)), u"3, 4");
  EXPECT_EQ(U(Str() + Vec(1, 2, 3)), u"1.000, 2.000, 3.000");
  EXPECT_EQ(U(Str() + Vec4(0, 0, 0, 1)), u"0.000, 0.000, 0.000, 1.000");
}

TEST(Str, AssignNumbersAndVectors) {
  Str s;
  s = 123;
  EXPECT_EQ(U(s), u"123");
  // Written as a subtraction because 2147483648 does not fit an int, so negating it would give a
  // wider type.
  s = -2147483647 - 1;
  EXPECT_EQ(U(s), u"-2147483648");
  s = 4000000000u;
  EXPECT_EQ(U(s), u"4000000000");
  s = false;
  EXPECT_EQ(U(s), u"0");
  s = Vec(0.5f, 1, -1);
  EXPECT_EQ(U(s), u"0.500, 1.000, -1.000");
  // Nothing separates an appended number from the text before it, hence "-1.0002.500".
  s += 2.5f;
  EXPECT_EQ(U(s), u"0.500, 1.000, -1.0002.500");
}

TEST(Str, EditingMembers) {
  struct RemoveCase {
    Int i, n;
    const Char* result;
  } removes[] = {{-2, 3, u"bcdef"}, {4, 10, u"abcd"}, {6, 1, u"abcdef"}, {0, 0, u"abcdef"}, {2, 2, u"abef"}};
  // The range is cut to the text: 3 characters from -2 cover -2, -1 and 0, so only "a" goes. A
  // start at the end removes nothing.
  for (const RemoveCase& c : removes) {
    Str s(u"abcdef");
    s.remove(c.i, c.n);
    EXPECT_EQ(U(s), U(c.result)) << c.i << " " << c.n;
  }
  Str s(u"abc");
  // Reading outside the text gives 0 on both sides.
  EXPECT_EQ(s[-1], 0);
  EXPECT_EQ(s[3], 0);
  EXPECT_EQ(s[1], u'b');
  EXPECT_EQ(s.last(), u'c');
  s.removeLast();
  EXPECT_EQ(U(s), u"ab");
  // A length above the current one changes nothing; a negative one empties the text.
  s.clip(5);
  EXPECT_EQ(U(s), u"ab");
  s.clip(-1);
  EXPECT_EQ(U(s), u"");
  EXPECT_EQ(Str().last(), 0);

  struct SlashCase {
    const Char* text;
    Bool on;
    const Char* result;
  } slashes[] = {{u"/", false, u"/"}, {u"a/", false, u"a"}, {u"a\\", false, u"a"}, {u"", true, u""},
                 {u"a", true, u"a\\"}, {u"a/", true, u"a/"}, {u"ab", false, u"ab"}};
  // Switching off drops one final slash of either kind but keeps a lone "/". Switching on adds a
  // backslash, unless the text is empty or already ends in a slash.
  for (const SlashCase& c : slashes) {
    Str t(c.text);
    t.tailSlash(c.on);
    EXPECT_EQ(U(t), U(c.result)) << S(c.text);
  }
  Str sp(u"a");
  sp.space();
  EXPECT_EQ(U(sp), u"a ");
  Str nl(u"a\n");
  // A final line feed already counts as a space, so none is added.
  nl.space();
  EXPECT_EQ(U(nl), u"a\n");

  Str r(u"abcdef");
  r.reserve(20);
  EXPECT_EQ(U(r), u"abcdef");
  r.reserve(3);  // below the text: cut so the terminator stays inside
  EXPECT_EQ(r.capacity, 3);
  EXPECT_EQ(U(r), u"ab");
  r.del();
  EXPECT_EQ(r.data, nullptr);
  EXPECT_EQ(r.length, 0);
}

TEST(Str, EqualityAndFunctions) {
  // Comparison ignores case, and a string without a buffer equals "".
  EXPECT_TRUE(Str(u"Mesh") == "mesh");
  EXPECT_FALSE(Str(u"Mesh") == "mesh2");
  EXPECT_TRUE(Str() == "");
  EXPECT_TRUE("MESH" == Str(u"mesh"));

  EXPECT_EQ(U(SkipEnd(Str(u"File.TXT"), u".txt")), u"File");
  EXPECT_EQ(U(SkipEnd(Str(u"File.TXT"), u".bin")), u"File.TXT");
  EXPECT_EQ(U(SkipStart(Str(u"Data/a"), u"DATA/")), u"a");
  // The separator after the prefix goes too, and a path equal to the prefix leaves nothing.
  EXPECT_EQ(U(SkipStartPath(Str(u"a/b"), u"a/b")), u"");
  EXPECT_EQ(U(SkipStartPath(Str(u"a/b/c"), u"a")), u"b/c");
  EXPECT_EQ(U(SkipSpaces(Str(u"  x"))), u"x");
  EXPECT_EQ(U(ToLowerCase(Str(u"ŁÓDŹ Abc"))), u"łódź abc");

  EXPECT_EQ(U(Replace(Str(u"a.b.c"), u'.', u'/')), u"a/b/c");
  // Replacing with the zero character deletes the matches.
  EXPECT_EQ(U(Replace(Str(u"a.b.c"), u'.', Char(0))), u"abc");
  struct Case {
    const Char* t;
    const Char* from;
    const Char* to;
    Bool cs, ww;
    const Char* result;
  } cases[] = {
      {u"aaa", u"aa", u"b", false, false, u"ba"},
      {u"cat concat", u"cat", u"dog", false, true, u"dog concat"},
      {u"cat concat", u"cat", u"dog", false, false, u"dog condog"},
      {u"Cat cat", u"cat", u"dog", true, false, u"Cat dog"},
      {u"catcat", u"cat", u"dog", false, true, u"catcat"},
      {u"a+b", u"+", u" plus ", false, true, u"a plus b"},
      {u"x", u"", u"y", false, false, u"x"},
      {u"", u"a", u"y", false, false, u""},
      {u"abc", u"b", nullptr, false, false, u"ac"},
  };
  // Matches run left to right without overlap, so "aaa" gives "b" and the leftover "a". A
  // whole-word search skips "concat" and "catcat", yet finds "+" between letters. An empty search
  // text changes nothing, and a null replacement deletes.
  for (const Case& c : cases)
    EXPECT_EQ(U(Replace(Str(c.t), c.from, c.to, c.cs, c.ww)), U(c.result)) << S(c.t) << " " << S(c.from);
}

TEST(Str, NarrowStr) {
  NarrowStr n(u"łx€Ж");
  // The Cyrillic letter has no place in the code page and becomes "?".
  EXPECT_STREQ(n.data, "\xB3x\x80?");
  EXPECT_EQ(n.capacity, 5);
  n += "ab";
  EXPECT_EQ(n.capacity, 7 + 16);
  NarrowStr m("q");
  m += 'r';
  // The growth rules match those of Str: 1 + 1 reaches 2, so 32 more.
  EXPECT_EQ(m.capacity, 2 + 32);
  m += -5;
  m += u"ó";
  EXPECT_STREQ(m.data, "qr-5\xF3");
  NarrowStr v;
  v = Vec2(1, 2);
  EXPECT_STREQ(v.data, "1.000, 2.000");
  v = DoubleVec(0.5, 1, 2);
  EXPECT_STREQ(v.data, "0.500000000, 1.000000000, 2.000000000");
  v = VecI4(1, -2, 3, 4);
  EXPECT_STREQ(v.data, "1, -2, 3, 4");
  v = ByteVec4(255, 0, 7, 1);
  EXPECT_STREQ(v.data, "255, 0, 7, 1");
  v = 17;
  EXPECT_STREQ(v.data, "17");
  EXPECT_STREQ((NarrowStr("a") + "b" + 'c' + 5).data, "abc5");
  EXPECT_EQ((NarrowStr("a") + 'c').capacity, 3);
  NarrowStr fromStr(Str(u"Ąb"));
  EXPECT_STREQ(fromStr.data, "\xA5" "b");
}

TEST(Str, BuffersAreCounted) {
  Int before = LiveAllocations();
  {
    Str s(u"abc");
    s += u"defghijklmnopqrstuvwxyz";
    Str t = s + s;
    NarrowStr n("abc");
    // One buffer each for s, t and n: the one s outgrew is already freed.
    EXPECT_EQ(LiveAllocations(), before + 3);
  }
  EXPECT_EQ(LiveAllocations(), before);
}

TEST(Str, SplitGivesOneMorePieceThanSeparators) {
  struct Case {
    const Char* text;
    std::vector<std::u16string> pieces;
  } cases[] = {
      {u"", {u""}},
      {u"abc", {u"abc"}},
      {u"a,,b", {u"a", u"", u"b"}},
      {u",x,", {u"", u"x", u""}},
  };
  Int before = LiveAllocations();
  for (const Case& c : cases) {
    // The pieces are destroyed at the end of each pass, so the count taken before the loop must
    // hold again after it.
    _Memc<Str> pieces = Split(Str(c.text), u',');
    std::vector<std::u16string> got;
    for (Int i = 0; i < pieces.count; i++) got.push_back(U(pieces[i]));
    EXPECT_EQ(got, c.pieces) << S(c.text);
  }
  EXPECT_EQ(LiveAllocations(), before);
}
