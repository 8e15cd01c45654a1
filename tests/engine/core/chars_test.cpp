/*
 * Pins the exact results of the character and text functions, from single characters up to whole
 * texts, paths and bounded buffers. The early tests fix the code page, case, class and collation
 * answers; the later ones rely on these when they compare, search and copy 8-bit and 16-bit text
 * in mixed pairs. Most checks are literal tables walked by a loop, so a new case is usually one
 * more row. The last test runs a separate program, because the first use of the tables can happen
 * only once per process.
 */
#include "engine/core/chars.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "text_helpers.h"

using namespace OE;

TEST(Chars, CodePageRoundTrip) {
  EXPECT_EQ(NarrowToWideChar('\xA3'), u'Ł');
  EXPECT_EQ(NarrowToWideChar('\x9C'), u'ś');
  EXPECT_EQ(NarrowToWideChar('\x80'), u'€');
  EXPECT_EQ(WideToNarrowChar(u'ż'), '\xBF');
  EXPECT_EQ(WideToNarrowChar(u'a'), 'a');
  EXPECT_EQ(WideToNarrowChar(u'Ж'), '?');  // not in the code page
  // Every byte has to come back as itself, so no two bytes may convert to the same wide character,
  // and none may fall back to '?' except '?' itself.
  for (Int c = 0; c < 256; c++) ASSERT_EQ(Byte(WideToNarrowChar(NarrowToWideChar(Char8(c)))), c);
  // The 8-bit side is converted before comparing, and equality of single characters respects case.
  EXPECT_TRUE(Equal('\xB9', u'ą'));
  EXPECT_FALSE(Equal('a', u'A'));
}

TEST(Chars, CaseTables) {
  struct Case {
    Char lower, upper;
  } pairs[] = {{u'a', u'A'}, {u'z', u'Z'}, {u'ą', u'Ą'}, {u'ł', u'Ł'}, {u'ź', u'Ź'}, {u'ż', u'Ż'}, {u'ŕ', u'Ŕ'},
               {u'à', u'À'}, {u'ý', u'Ý'}, {u'я', u'Я'}, {u'а', u'А'}, {u'ω', u'Ω'}, {u'α', u'Α'}};
  // Each pair is checked in both directions, so a letter added to only one of the two conversions
  // fails here.
  for (const Case& c : pairs) {
    EXPECT_EQ(ToUpperCase(c.lower), c.upper);
    EXPECT_EQ(ToLowerCase(c.upper), c.lower);
  }
  // Left alone: signs, the final sigma, thorn, y with diaeresis, letters not listed.
  for (Char c : {u'×', u'÷', u'ς', u'þ', u'ÿ', u'š', u'1', u'_'}) EXPECT_EQ(ToUpperCase(c), c);
  EXPECT_EQ(ToUpperCase(u'ß'), Char(0x1E9E));
  EXPECT_EQ(ToLowerCase(Char(0x1E9E)), u'ß');
  // A capital without a listed partner stays as it is, even though it is a letter.
  EXPECT_EQ(ToLowerCase(u'Ş'), u'Ş');
}

TEST(Chars, FlagsAndTypes) {
  // The flags are compared as a whole, so an extra flag fails as surely as a missing one. Digits 0
  // and 1 also count as binary, which is why '7' has one flag fewer.
  EXPECT_EQ(CharFlag(u'0'), CHARF_BINARY | CHARF_DIGIT | CHARF_HEX);
  EXPECT_EQ(CharFlag(u'7'), CHARF_DIGIT | CHARF_HEX);
  EXPECT_EQ(CharFlag(u'f'), CHARF_HEX | CHARF_LETTER);
  EXPECT_EQ(CharFlag(u'F'), CHARF_HEX | CHARF_LETTER | CHARF_UPPER);
  EXPECT_EQ(CharFlag(u'ą'), CHARF_LETTER);
  EXPECT_EQ(CharFlag(u'Ą'), CHARF_LETTER | CHARF_UPPER);
  EXPECT_EQ(CharFlag(u' '), CHARF_SPACE);
  EXPECT_EQ(CharFlag(u'`'), CHARF_SYMBOL);
  EXPECT_EQ(CharFlag(u'_'), CHARF_LETTER);
  struct Case {
    Char c;
    Int type;
  } cases[] = {{u'\t', CHAR_NONE}, {u'\n', CHAR_NONE}, {Char(127), CHAR_NONE}, {u'_', CHAR_WORD},
               {u'9', CHAR_WORD},  {u'x', CHAR_WORD},  {Char(128), CHAR_WORD}, {u'×', CHAR_WORD},
               {Char(0xFFFF), CHAR_WORD}, {u' ', CHAR_SPACE}, {u'+', CHAR_SYMBOL}, {u'\\', CHAR_SYMBOL}};
  // Types are coarser than flags: the underscore counts as a word character, and so do the tested
  // characters from 128 up, even the sign '×'. Whole-word searches depend on this.
  for (const Case& c : cases) EXPECT_EQ(CharType(c.c), c.type) << Int(c.c);
  EXPECT_EQ(CharType('\xA3'), CHAR_WORD);  // 8-bit, converted first
  Int symbols = 0;
  // The counter is an Int because a 16-bit Char would wrap to 0 before reaching 65536. The
  // expected 31 equals the 32 ASCII punctuation signs less the underscore, which is flagged as a
  // letter.
  for (Int c = 0; c < 65536; c++) symbols += (CharFlag(Char(c)) & CHARF_SYMBOL) != 0;
  EXPECT_EQ(symbols, 31);
}

TEST(Chars, CollationOrder) {
  // Each text sorts before the next one, case-insensitively.
  const Char* order[] = {u"\r", u"\n", u".", u",", u"!", u"?", u" ", u"_", u"0", u"9", u"a", u"Ą", u"À",
                         u"æ", u"b", u"c", u"ć", u"ç", u"l", u"ł", u"m", u"n", u"ń", u"ñ", u"o", u"ò",
                         u"ø", u"s", u"ś", u"ß", u"z", u"Ż", u"ź", u"\x01", u"\x7F", u"Š", u"Б", u"б"};
  // Only neighbours are compared, in both directions, so a new text must be inserted exactly at
  // its sorted place. The bound i + 1 keeps the last text from being paired with something past
  // the array.
  for (size_t i = 0; i + 1 < sizeof(order) / sizeof(order[0]); i++) {
    EXPECT_EQ(Compare(order[i], order[i + 1]), -1) << i;
    EXPECT_EQ(Compare(order[i + 1], order[i]), 1) << i;
  }
  EXPECT_EQ(Compare(u'ß', Char(0x1E9E)), 0);
  EXPECT_EQ(Compare(u'Ł', u'ł'), 0);
  EXPECT_EQ(Compare(u'А', u'а'), -1);  // Cyrillic: no shared key
}

TEST(Chars, CompareTexts) {
  struct Case {
    const Char* a;
    const Char* b;
    Bool cs;
    Int result;
  } cases[] = {
      {u"abc", u"ABC", false, 0}, {u"abc", u"ABC", true, 1},   {u"abc", u"abd", false, -1},
      {u"ab", u"abc", false, -1}, {u"abc", u"ab", true, 1},    {nullptr, u"", false, 0},
      {nullptr, nullptr, false, 0}, {nullptr, u"x", false, -1}, {u"x", nullptr, false, 1},
      {u"", nullptr, true, 0},    {u"łódź", u"ŁÓDŹ", false, 0}, {u"lz", u"łA", false, -1},
  };
  // Null compares as an empty text, and a text that is the beginning of another sorts before it.
  // The first differing letter decides: "lz" precedes "łA" because l sorts before ł, whatever
  // follows. With case respected, "abc" sorts after "ABC".
  for (const Case& c : cases) EXPECT_EQ(Compare(c.a, c.b, c.cs), c.result) << S(c.a) << " " << S(c.b);
  EXPECT_TRUE(Equal(u"Mesh", "MESH"));
  EXPECT_FALSE(Equal(u"Mesh", "MESH", true));
  EXPECT_EQ(Compare("abc", "ABD"), -1);
  EXPECT_EQ(Compare("\x8A", "\xA0", true), -1);  // 8-bit against 8-bit: bytes
  EXPECT_EQ(Compare("\xA3", u"ł"), 0);
  EXPECT_EQ(Compare(u"Ł", "\xB3"), 0);
  EXPECT_EQ(Compare("\xA3", u"Ł", true), 0);
  // An 8-bit character whose key lies above 255 keeps only the low byte of it.
  EXPECT_NE(Compare("\x85", u"…"), 0);
  EXPECT_EQ(Compare("\x85", "\x85"), 0);
}

TEST(Chars, PathComparisons) {
  // One separator at the end is ignored on either side, and both kinds of slash are equal.
  EXPECT_EQ(ComparePath(u"Data/Img/", u"data\\img"), 0);
  EXPECT_EQ(ComparePath(u"a/b/", u"a\\b"), 0);
  EXPECT_EQ(ComparePath(u"a\\b", u"a/b/"), 0);
  EXPECT_EQ(ComparePath(u"a/b", u"a/c"), -1);
  EXPECT_EQ(ComparePath(u"a/b", u"A/B", true), 1);
  EXPECT_TRUE(EqualPath(u"x\\y", u"X/Y"));

  struct Case {
    const Char* path;
    const Char* start;
    Bool starts;
    const Char* rest;  // SkipStartPath; "=" for the path itself
  } cases[] = {
      {u"a/b/c", u"A\\B", true, u"c"}, {u"a/bc", u"a/b", false, u"="}, {u"a/b", u"a/b/", true, nullptr},
      {u"a/b/", u"a/b", true, nullptr}, {u"a/b", u"a/b", true, nullptr}, {u"x/y", u"a", false, u"="},
      {u"a/b/c", u"a/", true, u"b/c"}, {u"a/b", u"", true, u"="},
  };
  for (const Case& c : cases) {
    // A start matches only up to a separator or the end of the path, so "a/bc" does not start with
    // "a/b".
    EXPECT_EQ(StartsPath(c.path, c.start), c.starts) << S(c.path) << " " << S(c.start);
    const Char* rest = SkipStartPath(c.path, c.start);
    // For "=" the pointers themselves are compared: when nothing is skipped, the function must
    // return the very address it was given. An empty start matches yet skips nothing, so it
    // belongs here too.
    if (c.rest && c.rest[0] == u'=') {
      EXPECT_EQ(rest, c.path) << S(c.path);
    } else {
      EXPECT_EQ(U(rest), U(c.rest)) << S(c.path) << " " << S(c.start);
    }
  }
  EXPECT_FALSE(StartsPath(nullptr, u"a"));
  EXPECT_EQ(SkipStartPath(nullptr, u"a"), nullptr);

  Char buffer[260];
  // The cut is at the last separator of either kind, and earlier ones stay as written. A lone
  // leading slash is kept as "/", while "C:\a.txt" loses its slash and gives "C:".
  EXPECT_EQ(U(GetPath(u"Data/Img\\a.gfx", buffer)), u"Data/Img");
  EXPECT_EQ(U(GetPath(u"a.gfx", buffer)), u"");
  EXPECT_EQ(U(GetPath(u"/a.gfx", buffer)), u"/");
  EXPECT_EQ(U(GetPath(u"C:\\a.txt", buffer)), u"C:");
  EXPECT_EQ(U(GetPath(u"C:\\", buffer)), u"");
}

TEST(Chars, StartsEndsContains) {
  EXPECT_TRUE(Starts(u"public:", u"public", true, true));
  // With whole words asked for, the character after the match must not continue the word: 'i'
  // does, ':' does not. A start ending in a symbol, such as "a+", needs no such boundary.
  EXPECT_FALSE(Starts(u"publicity", u"public", true, true));
  EXPECT_TRUE(Starts(u"publicity", u"public", true, false));
  EXPECT_TRUE(Starts(u"a+b", u"a+", true, true));
  EXPECT_TRUE(Starts(u"Public", "public"));
  EXPECT_FALSE(Starts(u"Public", "public", true));
  EXPECT_TRUE(Starts(u"x", u""));
  EXPECT_FALSE(Starts(u"ab", u"abc"));
  // A null text starts with nothing, not even the empty text, unlike the "x" above.
  EXPECT_FALSE(Starts(nullptr, u""));
  EXPECT_TRUE(Starts("abc", "AB"));

  EXPECT_TRUE(Ends(u"File.TXT", u".txt"));
  EXPECT_FALSE(Ends(u"File.TXT", u".txt", true));
  EXPECT_TRUE(Ends(u"abc", u""));
  EXPECT_FALSE(Ends(u"c", u"abc"));

  struct Case {
    const Char* t;
    const Char* part;
    Bool ww;
    Bool result;
  } cases[] = {
      {u"the cat", u"cat", true, true},  {u"concatenate", u"cat", true, false}, {u"concatenate", u"cat", false, true},
      {u"x(y)", u"(", true, true},       {u"cat_x", u"cat", true, false},       {u"a.cat", u"cat", true, true},
      {u"THE CAT", u"cat", true, true},  {u"abc", u"", true, true},             {u"abc", u"abcd", false, false},
  };
  // The underscore joins words, so "cat" is not a whole word in "cat_x", but it is one in "a.cat".
  for (const Case& c : cases) EXPECT_EQ(Contains(c.t, c.part, false, c.ww), c.result) << S(c.t) << " " << S(c.part);
  EXPECT_FALSE(Contains(u"THE CAT", u"cat", true));
  EXPECT_TRUE(Contains(u"the cat", "CAT"));
  EXPECT_TRUE(Contains("the cat", "cat", false, true));
  EXPECT_FALSE(Contains(nullptr, u""));

  // The third argument is the number of the occurrence, counted from 0. In "aaaa" the part "aa"
  // occurs at 0, 1 and 2, so number 3 gives -1.
  EXPECT_EQ(TextPos(u"aaaa", u"aa", 1), 1);  // overlapping occurrences count
  EXPECT_EQ(TextPos(u"aaaa", u"aa", 2), 2);
  EXPECT_EQ(TextPos(u"aaaa", u"aa", 3), -1);
  // The "cat" at 7, inside "concat", is not counted, so occurrence 1 is the one at 11.
  EXPECT_EQ(TextPos(u"cat concat cat", u"cat", 1, false, true), 11);
  // An empty part has no position, although Contains accepts it.
  EXPECT_EQ(TextPos(u"abc", u""), -1);

  // The second text is split at spaces, and its words may occur in any order; with no words at all
  // the answer is true.
  EXPECT_TRUE(ContainsAll(u"the quick brown fox", u"  FOX quick "));
  EXPECT_FALSE(ContainsAll(u"the quick brown fox", u"fox dog"));
  EXPECT_TRUE(ContainsAll(u"abc", u"   "));
  EXPECT_FALSE(ContainsAll(u"the quick", u"qu", false, true));
  EXPECT_FALSE(ContainsAll(nullptr, u"x"));
}

TEST(Chars, CharacterSearch) {
  EXPECT_TRUE(HasChar(u"abc", u'b'));
  // The terminating zero does not count as a character of the text.
  EXPECT_FALSE(HasChar(u"abc", 0));
  EXPECT_EQ(TextPos(u"a.b.c", u'.', 1), 3);
  EXPECT_EQ(TextPos(u"a.b.c", u'.', 2), -1);
  EXPECT_EQ(TextPos(nullptr, u'.'), -1);
  const Char* t = u"x/y/z";
  EXPECT_EQ(FindChar(t, u'/', 0), t + 1);
  EXPECT_EQ(FindChar(t, u'q', 0), nullptr);
  EXPECT_EQ(U(SkipStart(u"Data/x", u"data/")), u"x");
  EXPECT_EQ(U(SkipStart(u"Data/x", u"img")), u"Data/x");
  EXPECT_EQ(U(SkipSpaces(u"  a b")), u"a b");
  EXPECT_EQ(U(CharName(u' ')), u"Space");
  EXPECT_EQ(U(CharName(u'`')), u"Tilde");
  EXPECT_EQ(U(CharName(u'Q')), u"Q");
  EXPECT_EQ(Sign(-5), -1);
  EXPECT_EQ(Sign(0), 0);
}

TEST(Chars, BoundedCopyAndAppend) {
  Char b[8] = {u'#', u'#', u'#', u'#', u'#', u'#', u'#', u'#'};
  // The size is the whole buffer including the terminating zero, so 4 places take three characters
  // and 1 place only the zero.
  Set(b, u"abcdef", 4);
  EXPECT_EQ(U(b), u"abc");
  Set(b, u"abcdef", 1);
  EXPECT_EQ(U(b), u"");
  b[0] = u'q';
  Set(b, u"abcdef", 0);  // untouched
  EXPECT_EQ(b[0], u'q');
  // The cast picks the 16-bit overload, since a bare nullptr would fit the 8-bit one as well.
  Set(b, static_cast<const Char*>(nullptr), 8);
  EXPECT_EQ(U(b), u"");
  // The result counts the characters written, without the terminating zero.
  EXPECT_EQ(SetCount(b, u"abcdef", 4), 3);
  EXPECT_EQ(SetCount(b, u"ab", 0), 0);

  Set(b, u"abc", 8);
  Append(b, u"xyz", 5);  // two places left: one character
  EXPECT_EQ(U(b), u"abcx");
  Append(b, u"xyz", 5);  // one place left: nothing
  EXPECT_EQ(U(b), u"abcx");
  Append(b, "\xB3", 8);  // 8-bit, converted
  EXPECT_EQ(U(b), u"abcxł");

  char n[4];
  Set(n, u"ł€Ж", 4);
  EXPECT_STREQ(n, "\xB3\x80?");
  Set(n, "abcdef", 3);
  EXPECT_STREQ(n, "ab");
  Char w[4];
  Set(w, "\xA5z", 4);
  EXPECT_EQ(U(w), u"Ąz");

  EXPECT_EQ(Length(u"abc"), 3);
  EXPECT_EQ(Length(static_cast<const Char8*>(nullptr)), 0);
  EXPECT_TRUE(NotEmpty(u"a"));
  EXPECT_FALSE(NotEmpty(u""));
  EXPECT_TRUE(HasNonAscii(u"aé"));
  // 0x7F is the last ASCII code, so the limit is tested from both sides.
  EXPECT_FALSE(HasNonAscii("abc\x7F"));
  EXPECT_TRUE(HasNonAscii("\x80"));
}

// The tables' first use in a fresh process comes from sixteen threads at once (a server's
// sessions after a start): every thread sees the tables a single thread sees.
TEST(Chars, FirstUseFromManyThreadsAtOnce) {
  // Each run starts a new process, giving the threads another chance to collide on tables not yet
  // used.
  for (int run = 0; run < 8; run++) {
    // std::system returns a wait status, not the exit code, so WEXITSTATUS means something only
    // after WIFEXITED; a program ended by a signal fails too.
    const int status = std::system(OE_CHAR_TABLES_PROGRAM);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << run << ", status " << status;
  }
}
