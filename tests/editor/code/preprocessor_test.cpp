#include <gtest/gtest.h>

#include <chrono>

#include "code_fixture.h"

using namespace OE;
using namespace OE::Edit;
using CodeTest::MakeSource;
using CodeTest::Seen;

namespace {

// What the parsers see of every line, lines separated by " | ".
std::string SeenLines(const Source& s) {
  std::string r;
  for (Int i = 0; i < s.lineCount(); i++) r += (i ? " | " : "") + Seen(s.line(i));
  return r;
}

void Reparse(Source& s, Int from, Int count) {
  s.tokenizeLines();
  s.preprocess(from, count);
}

}  // namespace

TEST(Preprocessor, ExpandsObjectAndFunctionLikeMacros) {
  struct Case {
    std::vector<std::string> lines;
    const char* seen;
  } cases[] = {
      {{"#define N 10", "int a[N];"}, " | int a [ 10 ] ;"},
      {{"#define F(x) x+1", "F(2)", "F + 2"}, " | 2 + 1 | + 1 + 2"},
      {{"#define F (x) x", "F"}, " | ( x ) x"},
      {{"#define A B", "#define B A", "A", "B"}, " |  | A | B"},
      {{"#define CAT(a,b) a##b", "CAT(x,y) CAT(1,2)"}, " | xy 12"},
      {{"#define N 10", "#undef N", "N", "#undef M", "N"}, " |  | N |  | N"},
      {{"#define F(a,b) a+b", "F(1,", "2) * 3", "F"}, " | 1 + 2 * 3 |  | +"},
      {{"#include <x.h>", "#if X", "#pragma once", "#ifdef Y", "x"}, " |  |  |  | x"},
      {{"#define L 1 \\", "  2", "L"}, " |  | 1"},
      {{"#define G(x) (x)", "#define F(x) G(x)*2", "F(F(1))"}, " |  | ( ( 1 ) * 2 ) * 2"},
      {{"#define f g", "#define g(x) x+x", "f(3);"}, " |  | 3 + 3 ;"},
      {{"#define F(x) F(x)", "F(1)"}, " | F ( 1 )"},
      {{"#define F(a,b) b a", "F((1,2),3)"}, " | 3 ( 1 , 2 )"},
      {{"#define F(a,b) a-b", "F(1) F(4"}, " | 1 - 4 -"},
      {{"#define E()", "#define M() m", "E() M() M"}, " |  | m m"},
      {{"#define inline", "inline int f;"}, " | int f ;"},
      {{"#define X(a) [a]", "#define Y X", "Y(Y(1))"}, " |  | [ [ 1 ] ]"},
      {{"#define P(a, a) a", "P(1,2)"}, " | 2"},  // the last parameter of a name wins
      {{"#define", "#define 5 x", "#undef"}, " |  | "},
  };
  for (const Case& c : cases) {
    auto s = MakeSource(c.lines);
    EXPECT_EQ(SeenLines(*s), c.seen) << c.lines.back();
    // The token list is what the lines show.
    std::string all;
    for (Int i = 0; i < s->lineCount(); i++) {
      std::string l = Seen(s->line(i));
      if (!l.empty()) all += (all.empty() ? "" : " ") + l;
    }
    EXPECT_EQ(CodeTest::Join(s->tokens), all) << c.lines.back();
  }
}

TEST(Preprocessor, TablesChangeOnlyAtDefinesAndUndefines) {
  auto s = MakeSource({"#define F (x) x", "#define G(a, b) a b", "#include <x>", "#undef M", "#undef F", "x"});
  const Line &f = s->line(0), &g = s->line(1);
  ASSERT_TRUE(f.table_changed);
  ASSERT_EQ(f.macros.count, 1);
  EXPECT_EQ(f.macros[0].params, -1) << "a space before the parenthesis: object-like";
  EXPECT_TRUE(f.macros[0].upper);
  ASSERT_EQ(g.macros.count, 2);
  EXPECT_EQ(g.macros[1].params, 2);
  ASSERT_EQ(g.macros[1].body.count, 2);
  EXPECT_EQ(g.macros[1].body[0].param, 0);
  EXPECT_EQ(g.macros[1].body[1].param, 1);
  EXPECT_FALSE(s->line(2).table_changed);
  EXPECT_FALSE(s->line(3).table_changed) << "an unknown name changes nothing";
  EXPECT_TRUE(s->line(4).table_changed);
  EXPECT_EQ(s->line(4).macros.count, 1);
  EXPECT_EQ(&s->macrosBefore(4), &s->line(1).macros);
  EXPECT_EQ(&s->macrosBefore(6), &s->line(4).macros);
  EXPECT_EQ(&s->macrosBefore(0), &DefaultMacros);
  for (Int i = 0; i < 5; i++) EXPECT_TRUE(s->line(i).expanded && !s->line(i).expanded_tokens.count) << i;
  EXPECT_FALSE(s->line(5).expanded);
}

TEST(Preprocessor, TheDefaultTableHoldsAboveTheFirstDefine) {
  Str name("PREDEF");
  Token t;
  t.text = name.data;
  t.length = name.length;
  Macro& m = *DefaultMacros.addNew();
  m.setName(t);
  MacroToken& e = *m.body.addNew();
  e.kind = TOKEN_NUMBER;
  e.setText(u"42", 2);
  auto s = MakeSource({"PREDEF", "#define OTHER 1", "PREDEF OTHER", "#undef PREDEF", "PREDEF OTHER"});
  DefaultMacros.clear();
  EXPECT_EQ(SeenLines(*s), "42 |  | 42 1 |  | PREDEF 1");
}

TEST(Preprocessor, ACallOverLinesIsRedoneFromItsFirstLine) {
  auto s = MakeSource({"#define F(a,b) a+b", "x F(1,", "", "2) * 3", "y"});
  EXPECT_EQ(SeenLines(*s), " | x 1 + 2 * 3 |  |  | y");
  EXPECT_TRUE(s->line(2).expansion_continues);
  EXPECT_TRUE(s->line(3).expansion_continues);
  EXPECT_FALSE(s->line(4).expansion_continues);
  // Changing the last line of the call and preprocessing only it redoes the whole call.
  s->line(3).setText(Str("5)"));
  Reparse(*s, 3, 1);
  EXPECT_EQ(SeenLines(*s), " | x 1 + 5 |  |  | y");
  // When the call no longer spans the lines, they show their own tokens again once they are
  // preprocessed; lines below the range keep what they had until they are preprocessed again.
  s->line(1).setText(Str("x F(1,9)"));
  Reparse(*s, 1, 1);
  EXPECT_EQ(SeenLines(*s), " | x 1 + 9 |  |  | y");
  Reparse(*s, 0, -1);
  EXPECT_EQ(SeenLines(*s), " | x 1 + 9 |  | 5 ) | y");
  EXPECT_FALSE(s->line(3).expansion_continues);
  // A continued directive line is preprocessed from its first line.
  auto c = MakeSource({"#define L 1 \\", "  2", "L"});
  c->line(0).setText(Str("#define L 7 \\"));
  Reparse(*c, 1, 2);
  EXPECT_EQ(SeenLines(*c), " |  | 7");
}

TEST(Preprocessor, SourcesOutsideTheProjectAreNotExpanded) {
  Source s;
  s.addLine(Str("#define N 1"));
  s.addLine(Str("N"));
  s.tokenizeLines();
  s.preprocess(0, -1);
  EXPECT_EQ(s.tokens.count, 0);
  EXPECT_FALSE(s.line(1).expanded);
  s.in_project = true;
  s.preprocess(-5, 100);
  EXPECT_EQ(CodeTest::Join(s.tokens), "1");
  s.preprocess(7, 1);  // past the last line: only the tokens are collected
  EXPECT_EQ(CodeTest::Join(s.tokens), "1");
}

// The open point: a macro owns its texts, and so does every expansion, so that nothing reads
// the text of a defining line that changed or went away before the lines below it were
// preprocessed again.
TEST(Preprocessor, ExpansionsAndCopiedTablesOutliveTheirDefiningLine) {
  auto s = MakeSource({"#define GREETING hello world", "GREETING;", "#define LATER 1", "LATER GREETING"});
  ASSERT_EQ(SeenLines(*s), " | hello world ; |  | 1 hello world");
  s->line(0).setText(Str("#define GREETING changed text that is much longer than before"));
  Reparse(*s, 0, 1);
  EXPECT_EQ(Seen(s->line(1)), "hello world ;") << "not preprocessed again: the old expansion";
  EXPECT_EQ(Seen(s->line(3)), "1 hello world");
  const MacroTable& copied = s->line(2).macros;
  ASSERT_EQ(copied.count, 2);
  EXPECT_EQ(CodeTest::Narrow(copied[0].body[0].text, copied[0].body[0].length), "hello");
  s->removeLine(0);
  s->removeLine(0);
  EXPECT_EQ(Seen(s->line(1)), "1 hello world");
  EXPECT_EQ(CodeTest::Narrow(s->line(0).macros[0].body[1].text, s->line(0).macros[0].body[1].length), "world");
  Reparse(*s, 0, -1);
  EXPECT_EQ(SeenLines(*s), " | 1 GREETING");
}

TEST(Preprocessor, RunawayExpansionsStayBounded) {
  std::vector<std::string> lines;
  for (char c = 'a'; c < 'z'; c++) lines.push_back(std::string("#define ") + c + " " + char(c + 1) + " " + char(c + 1));
  lines.push_back("#define R(x) R(R(x)) x");
  lines.push_back("a R(1)");
  auto start = std::chrono::steady_clock::now();
  auto s = MakeSource(lines);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_LE(s->line(lines.size() - 1).expanded_tokens.count, Source::MAX_EXPANDED_TOKENS + 64);
  EXPECT_GT(s->line(lines.size() - 1).expanded_tokens.count, 1000);
}

// A line inserted inside a call that spans lines belongs to the call, so that changing a line
// further down still preprocesses the call from its first line.
TEST(Preprocessor, ALineInsertedInsideACallKeepsTheCallTogether) {
  auto s = MakeSource({"#define F(a,b) a+b", "F(1,", "2", ")"});
  ASSERT_EQ(SeenLines(*s), " | 1 + 2 |  | ");
  s->insertLine(2, Str("+ 4"));
  Reparse(*s, 2, 1);
  EXPECT_EQ(SeenLines(*s), " | 1 + + 4 2 |  |  | ");
  s->line(3).setText(Str("5"));
  Reparse(*s, 3, 1);
  EXPECT_EQ(SeenLines(*s), " | 1 + + 4 5 |  |  | ");
  s->removeLine(3);
  Reparse(*s, 2, 2);
  EXPECT_EQ(SeenLines(*s), " | 1 + + 4 |  | ");
}
