#include <gtest/gtest.h>

#include <chrono>

#include "code_fixture.h"
#include "tests/support/cpu_time.h"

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

// Tokenizing comes first because preprocessing works on the tokens of the changed text. Lines
// outside the range can keep old expansions; a count of -1 runs to the last line.
void Reparse(Source& s, Int from, Int count) {
  s.tokenizeLines();
  s.preprocess(from, count);
}

}  // namespace

TEST(Preprocessor, ExpandsObjectAndFunctionLikeMacros) {
  struct Case {
    std::vector<std::string> lines;
    // One slot per source line, so a directive leaves an empty slot. A call that spans lines shows
    // its whole result, with the text after its closing parenthesis, on its first line: "F(1," and
    // "2) * 3" give "1 + 2 * 3" and then an empty slot.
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
  // Missing arguments count as empty, so with a-b as the body "F(1) F(4" gives "1 -" and "4 -". A
  // name met again inside its own expansion stays as it is: A becomes B, B becomes A, and there it
  // stops.
  for (const Case& c : cases) {
    auto s = MakeSource(c.lines);
    EXPECT_EQ(SeenLines(*s), c.seen) << c.lines.back();
    // The token list is what the lines show.
    std::string all;
    // Empty lines are skipped here, since they add no tokens and would otherwise leave double
    // spaces in the joined text.
    for (Int i = 0; i < s->lineCount(); i++) {
      std::string l = Seen(s->line(i));
      if (!l.empty()) all += (all.empty() ? "" : " ") + l;
    }
    EXPECT_EQ(CodeTest::Join(s->tokens), all) << c.lines.back();
  }
}

TEST(Preprocessor, TablesChangeOnlyAtDefinesAndUndefines) {
  auto s = MakeSource({"#define F (x) x", "#define G(a, b) a b", "#include <x>", "#undef M", "#undef F", "x"});
  ASSERT_TRUE(s->line(0).table_changed);
  const MacroTable f = s->macrosBefore(1), g = s->macrosBefore(2);
  ASSERT_EQ(f.count, 1);
  EXPECT_EQ(f[0].params, -1) << "a space before the parenthesis: object-like";
  EXPECT_TRUE(f[0].upper);
  ASSERT_EQ(g.count, 2);
  EXPECT_EQ(g[1].params, 2);
  ASSERT_EQ(g[1].body.count, 2);
  // A body token that names a parameter carries that parameter's index, here a as 0 and b as 1.
  EXPECT_EQ(g[1].body[0].param, 0);
  EXPECT_EQ(g[1].body[1].param, 1);
  EXPECT_FALSE(s->line(2).table_changed);
  EXPECT_FALSE(s->line(3).table_changed) << "an unknown name changes nothing";
  EXPECT_TRUE(s->line(4).table_changed);
  EXPECT_EQ(s->macrosBefore(4).count, 2);
  ASSERT_EQ(s->macrosBefore(6).count, 1);
  EXPECT_EQ(CodeTest::Narrow(s->macrosBefore(6)[0].name), "G");
  EXPECT_EQ(s->macrosBefore(0).count, 0);
  for (Int i = 0; i < 5; i++) EXPECT_TRUE(s->line(i).expanded && !s->line(i).expanded_tokens.count) << i;
  EXPECT_FALSE(s->line(5).expanded);
}

// A line preprocessed alone expands with the table that the lines above it leave: defaults
// replaced or removed, redefinitions, removals, in line order.
TEST(Preprocessor, ALineAloneSeesTheTableOfTheLinesAboveIt) {
  Str name("PREDEF"), other("GONE");
  Token t;
  t.text = name.data;
  t.length = name.length;
  DefaultMacros.addNew()->setName(t);  // "GONE" sorts before "PREDEF"
  t.text = other.data;
  t.length = other.length;
  DefaultMacros.insertNew(0)->setName(t);
  auto s = MakeSource({"#define A 1", "#define PREDEF 2", "#define A 3", "#undef GONE", "#define B A", "#undef B",
                       "#define B 4", "x"});
  s->line(7).setText(Str("A B PREDEF GONE"));
  Reparse(*s, 7, 1);
  const std::string seen = Seen(s->line(7));
  const MacroTable table = s->macrosBefore(8);
  const Int above_undef = s->macrosBefore(3).count;
  // Cleared before the first ASSERT, which would return from the test on failure and leave the
  // defaults to later tests. The results needed below were taken before this.
  DefaultMacros.clear();
  EXPECT_EQ(seen, "3 4 2 GONE");
  ASSERT_EQ(table.count, 3);
  EXPECT_EQ(CodeTest::Narrow(table[0].name) + CodeTest::Narrow(table[1].name) + CodeTest::Narrow(table[2].name),
            "ABPREDEF");
  EXPECT_EQ(above_undef, 3) << "A, GONE and PREDEF";
}

// Thousands of definitions, as in large system headers: each line keeps its own change, not a
// copy of the table, so the time and the memory grow with the lines.
TEST(Preprocessor, ManyDefinitionsStayLinear) {
  // 7919 and 4000 share no factor, so i * step % n gives each number from 0 to 3999 exactly once
  // and no name is defined twice.
  const int n = 4000, step = 7919;  // the names defined out of order
  std::vector<std::string> lines;
  for (int i = 0; i < n; i++) lines.push_back("#define NAME_" + std::to_string(i * step % n) + " " + std::to_string(i));
  lines.push_back("NAME_0 NAME_" + std::to_string(step % n));
  const auto start = TestSupport::ThreadCpuTime();
  auto s = MakeSource(lines);
  EXPECT_EQ(Seen(s->line(n)), "0 1");
  // An edit at the end preprocesses its line with the whole table above it.
  int one = 0;
  while (one * step % n != 1) one++;
  // NAME_1 has as its value the i for which i * 7919 % 4000 is 1. The loop finds 1679, as 1679 *
  // 7919 = 13296001.
  s->line(n).setText(Str("NAME_1"));
  Reparse(*s, n, 1);
  EXPECT_EQ(Seen(s->line(n)), std::to_string(one));
  EXPECT_EQ(s->macrosBefore(n).count, n);
  EXPECT_LT(TestSupport::ThreadCpuTime() - start, std::chrono::seconds(1));
}

TEST(Preprocessor, ExpansionsAndCopiedTablesOutliveTheirDefiningLine) {
  auto s = MakeSource({"#define GREETING hello world", "GREETING;", "#define LATER 1", "LATER GREETING"});
  ASSERT_EQ(SeenLines(*s), " | hello world ; |  | 1 hello world");
  s->line(0).setText(Str("#define GREETING changed text that is much longer than before"));
  Reparse(*s, 0, 1);
  EXPECT_EQ(Seen(s->line(1)), "hello world ;") << "not preprocessed again: the old expansion";
  EXPECT_EQ(Seen(s->line(3)), "1 hello world");
  const MacroTable copied = s->macrosBefore(3);
  ASSERT_EQ(copied.count, 2);
  EXPECT_EQ(CodeTest::Narrow(copied[0].body[0].text, copied[0].body[0].length), "changed");
  // Removes the definition of GREETING and then its first use, which has moved up to index 0. The
  // copied table must still give readable body text afterwards.
  s->removeLine(0);
  s->removeLine(0);
  EXPECT_EQ(Seen(s->line(1)), "1 hello world");
  EXPECT_EQ(CodeTest::Narrow(copied[0].body[1].text, copied[0].body[1].length), "text");
  EXPECT_EQ(s->macrosBefore(2).count, 1) << "the removed line's definition went with it";
  Reparse(*s, 0, -1);
  EXPECT_EQ(SeenLines(*s), " | 1 GREETING");
}

TEST(Preprocessor, RunawayExpansionsStayBounded) {
  std::vector<std::string> lines;
  // Each letter from a to y becomes the next one twice, so a full expansion of "a" would be 2^25,
  // or 33554432, tokens.
  for (char c = 'a'; c < 'z'; c++) lines.push_back(std::string("#define ") + c + " " + char(c + 1) + " " + char(c + 1));
  lines.push_back("#define R(x) R(R(x)) x");
  lines.push_back("a R(1)");
  const auto start = TestSupport::ThreadCpuTime();
  auto s = MakeSource(lines);
  EXPECT_LT(TestSupport::ThreadCpuTime() - start, std::chrono::seconds(5));
  EXPECT_LE(s->line(lines.size() - 1).expanded_tokens.count, Source::MAX_EXPANDED_TOKENS + 64);
  // The lower bound shows that a runaway expansion is cut short, not dropped.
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
