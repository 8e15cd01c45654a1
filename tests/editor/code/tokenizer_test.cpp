/*
 * Lexes short texts and compares the resulting tokens, per-character kinds and line flags with
 * literal expectations, then follows how a source carries comment and continuation state from one
 * line to the next. A line lexed alone, with its start state passed in, is the reference for the
 * same line inside a source. Line::Tokenizations is a static counter shared by the tests, so it is
 * zeroed just before the work being measured.
 */
#include <gtest/gtest.h>

#include "code_fixture.h"

using namespace OE;
using namespace OE::Edit;
using CodeTest::OneLine;

namespace {

// "text/kind" of every token.
std::string Described(const _Memc<Token>& list) {
  std::string r;
  for (Int i = 0; i < list.count; i++)
    r += (i ? " " : "") + CodeTest::Text(list[i]) + "/" + std::to_string(list[i].kind);
  return r;
}

// Two tokenizations are the same record: flags, kinds and tokens.
void ExpectSameRecord(const LineMode& a, const LineMode& b, int row) {
  EXPECT_EQ(a.starts_in_comment, b.starts_in_comment) << row;
  EXPECT_EQ(a.ends_in_comment, b.ends_in_comment) << row;
  EXPECT_EQ(a.preprocessor, b.preprocessor) << row;
  EXPECT_EQ(a.ends_with_backslash, b.ends_with_backslash) << row;
  // Both lists are indexed up to a's count, so the counts must match before the loop runs. A
  // failed ASSERT leaves only this helper; the calling test goes on with its next row.
  ASSERT_EQ(a.kinds.count, b.kinds.count) << row;
  for (Int i = 0; i < a.kinds.count; i++) EXPECT_EQ(a.kinds[i], b.kinds[i]) << row << ":" << i;
  ASSERT_EQ(a.tokens.count, b.tokens.count) << row;
  for (Int i = 0; i < a.tokens.count; i++) {
    EXPECT_TRUE(a.tokens[i].is(b.tokens[i])) << row;
    EXPECT_EQ(a.tokens[i].column, b.tokens[i].column) << row;
    EXPECT_EQ(a.tokens[i].kind, b.tokens[i].kind) << row;
  }
}

}  // namespace

// Comments and blanks yield no tokens. Operator grouping is not that of C++: <<= is one token but
// << is two, and !! joins only in front of =. The sign in 1e-5 is not part of the number, so that
// text gives three tokens.
TEST(Tokenizer, SplitsLinesIntoTokensOfTheirKinds) {
  struct Case {
    const char* text;
    const char* tokens;
  } cases[] = {
      {"x // a /* b", "x/4"},
      {"\"a\\\"b\" x", "\"a\\\"b\"/6 x/4"},  // an escaped quote stays inside the string
      {"'\\'' c", "'\\''/7 c/4"},
      {"1.5f 0x1F", "1.5f/8 0x1F/8"},
      {"1e-5", "1e/8 -/2 5/8"},
      {"a->*b", "a/4 ->*/2 b/4"},
      {"a===b", "a/4 ===/2 b/4"},
      {"a!!=b", "a/4 !!=/2 b/4"},
      {"!!a", "!/2 !/2 a/4"},
      {"x<<=2", "x/4 <<=/2 2/8"},
      {"a<<b", "a/4 </2 </2 b/4"},
      {"a>>b>>=c", "a/4 >/2 >/2 b/4 >>=/2 c/4"},
      {"p->q::r.*s", "p/4 ->/2 q/4 ::/2 r/4 .*/2 s/4"},
      {"a^^b&&c||d", "a/4 ^^/2 b/4 &&/2 c/4 ||/2 d/4"},
      {"#define X", "#define/9 X/4"},
      {"a##b", "a/4 ##/2 b/4"},
      {"#if defined(X)", "#if/9 defined/9 (/2 X/4 )/2"},
      {"defined(X)", "defined/4 (/2 X/4 )/2"},  // a directive word only on a directive line
      {"int Int;", "int/3 Int/4 ;/2"},
      {"\"a\"\"b\"", "\"a\"\"b\"/6"},  // adjacent string literals are one token
      {"a\tb c", "a\tb/4 c/4"},        // a tab continues a word
      {"#define\tN\t2", "#define\tN\t/9 2/8"},  // a digit starts a number even there
      {"f(a,b);", "f/4 (/2 a/4 ,/2 b/4 )/2 ;/2"},
  };
  for (const Case& c : cases) {
    OneLine l(c.text);
    EXPECT_EQ(Described(l.line.tokens), c.tokens) << c.text;
  }
}

TEST(Tokenizer, CommentsCarryOverLinesAndFlagsAreSet) {
  auto s = CodeTest::MakeSource({"a/*b", "c*/d", "x // a /* b", "#define A 1 \\", "  2", "y \\"});
  const Line &first = s->line(0), &second = s->line(1), &third = s->line(2);
  EXPECT_TRUE(first.ends_in_comment);
  EXPECT_EQ(Described(first.tokens), "a/4");
  EXPECT_TRUE(second.starts_in_comment);
  EXPECT_EQ(OneLine("c*/d", true).kinds(), "5554");
  EXPECT_EQ(Described(second.tokens), "d/4");
  EXPECT_FALSE(second.ends_in_comment);
  EXPECT_FALSE(third.ends_in_comment);
  EXPECT_EQ(OneLine("x // a /* b").kinds(), "40555555555");
  EXPECT_TRUE(s->line(3).ends_with_backslash);
  // Row 4 has no # of its own and is a directive line only because row 3 ends with a backslash. It
  // has no backslash itself, so row 5 is plain text.
  EXPECT_TRUE(s->line(4).continued);
  EXPECT_TRUE(s->line(4).preprocessor);
  EXPECT_FALSE(s->line(5).ends_with_backslash) << "not a preprocessor line";
  EXPECT_EQ(OneLine("/*/ x").kinds(), "55555") << "\"/*/\" does not close the comment";
  EXPECT_TRUE(OneLine("/*/ x").line.ends_in_comment);
}

TEST(Tokenizer, CommentOpenedAboveExchangesTheRecordsBelowWithoutTokenizing) {
  std::vector<std::string> text;
  for (int i = 0; i < 100; i++)
    text.push_back(i % 7 == 3 ? "  \"s\" // x /* y" : "int v" + std::to_string(i) + " = f(" + std::to_string(i) + ");");
  auto s = CodeTest::MakeSource(text);
  s->line(9).setText(Str("int a; /* opened"));
  Line::Tokenizations = 0;
  s->tokenizeLines();
  // The changed line builds its record; each line below builds its other record once, when
  // its start state first flips.
  EXPECT_EQ(Line::Tokenizations, 1 + 90);
  for (int i = 10; i < 100; i++) {
    const Line& l = s->line(i);
    ASSERT_TRUE(l.starts_in_comment) << i;
    ExpectSameRecord(l, OneLine(text[i].c_str(), true).line, i);
    ExpectSameRecord(*l.alt, OneLine(text[i].c_str(), false).line, i);
  }
  // Closing it again exchanges them back, still without tokenizing.
  s->line(9).setText(Str("int a;"));
  // The reference lines built in the loop above were lexed too, so the count has to restart here.
  Line::Tokenizations = 0;
  s->tokenizeLines();
  EXPECT_EQ(Line::Tokenizations, 1) << "only the changed line";
  for (int i = 10; i < 100; i++) ExpectSameRecord(s->line(i), OneLine(text[i].c_str(), false).line, i);
  // And opening it again exchanges them once more.
  s->line(9).setText(Str("int a; /* opened"));
  Line::Tokenizations = 0;
  s->tokenizeLines();
  EXPECT_EQ(Line::Tokenizations, 1);
  for (int i = 10; i < 100; i++) ExpectSameRecord(s->line(i), OneLine(text[i].c_str(), true).line, i);
}

// A new comment state only swaps the two records, but a new continuation state makes both stale,
// because the preprocessor flag depends on it. The first argument of tokenize is the comment
// state, the second the continuation.
TEST(Tokenizer, AChangedContinuationTokenizesBothRecordsAgain) {
  OneLine l("int zz;");
  ASSERT_FALSE(l.line.preprocessor);
  l.line.tokenize(true, false);  // the other record built and made current
  ASSERT_TRUE(l.line.alt_made);
  Line::Tokenizations = 0;
  l.line.tokenize(false, true);
  EXPECT_EQ(Line::Tokenizations, 1) << "the current record; the other one is built when asked for";
  EXPECT_FALSE(l.line.alt_made);
  EXPECT_TRUE(l.line.continued);
  // alternative() builds the record for the opposite comment state on demand, which raises the
  // count from 1 to 2, and it keeps the current continuation state.
  EXPECT_TRUE(l.line.alternative().continued);
  EXPECT_TRUE(l.line.alt->starts_in_comment);
  EXPECT_EQ(Line::Tokenizations, 2);
  EXPECT_TRUE(l.line.preprocessor) << "the line continues a directive";
  l.line.tokenize(false, true);
  EXPECT_EQ(Line::Tokenizations, 2) << "unchanged: nothing to do";
  l.line.tokenize(false, false);
  EXPECT_EQ(Line::Tokenizations, 3);
  EXPECT_FALSE(l.line.continued);
  EXPECT_FALSE(l.line.preprocessor);
  EXPECT_EQ(CodeTest::Join(l.line.tokens), "int zz ;");
}

// The match is the last token that starts strictly before the cursor, even on an earlier row:
// column 0 of row 2 still gives abc, and column 2 gives x because yz only starts there. Indexes
// count through the whole source, and -1 means nothing precedes the cursor.
TEST(Tokenizer, TokenAtFindsTheTokenBeforeTheCursor) {
  auto s = CodeTest::MakeSource({"abc", "", "x yz"});
  ASSERT_EQ(s->tokens.count, 3);
  struct Case {
    Int x, y;
    const char* token;
    Int index;
  } cases[] = {{3, 0, "abc", 0}, {1, 0, "abc", 0}, {0, 0, nullptr, -1}, {0, 1, "abc", 0}, {0, 2, "abc", 0},
               {1, 2, "x", 1},   {3, 2, "yz", 2},  {9, 2, "yz", 2},     {2, 2, "x", 1}};
  for (const Case& c : cases) {
    Int index = 99;
    Token* t = s->tokenAt(VecI2(c.x, c.y), index);
    EXPECT_EQ(index, c.index) << c.x << "," << c.y;
    if (c.token) {
      ASSERT_TRUE(t);
      EXPECT_EQ(CodeTest::Text(*t), c.token);
    } else {
      EXPECT_FALSE(t);
    }
  }
}
