/*
 * Checks the small pieces that work on a single token or expression: keyword lookup, text
 * comparison, symbol reference counting, conversion scores and operator priorities. Most tests run
 * a table of literal cases through one function. The lookup tests and the comparison test belong
 * together, since a binary search works only if the tables are sorted in the same order that
 * CompareToken uses.
 */
#include <gtest/gtest.h>

#include "code_fixture.h"
#include "editor/code/basic_type.h"
#include "editor/code/expr.h"
#include "editor/code/keywords.h"
#include "engine/core/chars.h"

using namespace OE;
using namespace OE::Edit;

namespace {

// A token over a kept text.
struct Word {
  // The token points into this text's buffer, so it may be used only while the Word is alive. A
  // temporary such as Word("Name").token lasts until the end of its full expression.
  Str text;
  Token token;
  explicit Word(const char* t, Int kind = TOKEN_IDENTIFIER) : text(t) {
    token.text = text.data;
    token.length = text.length;
    token.kind = kind;
  }
};

}  // namespace

TEST(Keywords, TablesAreSortedByCodeUnitsAndFoundExactly) {
  // The sizes are pinned, so adding or removing a word means changing these numbers as well. The
  // strict comparison below also rejects duplicates.
  ASSERT_EQ(Keywords.words.count, 73);
  ASSERT_EQ(PreprocWords.words.count, 10);
  for (const WordTable* table : {&Keywords, &PreprocWords})
    for (Int i = 1; i < table->words.count; i++)
      EXPECT_LT(Compare(table->words[i - 1].data, table->words[i].data, true), 0)
          << CodeTest::Narrow(table->words[i]);
  // Every listed word is found by the binary search.
  for (const char* w : KeywordList) EXPECT_TRUE(FindKeyword(Word(w).token)) << w;
  for (const char* w : PreprocWordList) EXPECT_TRUE(FindPreprocWord(Word(w).token)) << w;

  // Directive words are stored without the #, so #define is not found while define is. The word if
  // is in both tables, and in and integer show that a shorter or longer relative of int does not
  // match.
  struct Case {
    const char* word;
    bool keyword, preproc;
  } cases[] = {
      {"int", true, false},      {"Int", false, false},    {"integer", false, false},
      {"in", false, false},      {"__super", true, false}, {"super", false, false},
      {"base", false, false},    {"null", false, false},   {"defined", false, true},
      {"pragma", false, true},   {"#define", false, false}, {"define", false, true},
      {"if", true, true},        {"ifdef", false, true},    {"uint64_t", true, false},
  };
  for (const Case& c : cases) {
    Word w(c.word);
    EXPECT_EQ(FindKeyword(w.token) != nullptr, c.keyword) << c.word;
    EXPECT_EQ(FindPreprocWord(w.token) != nullptr, c.preproc) << c.word;
  }
}

TEST(Tokens, IsAndIsNotAreExactAndCaseSensitive) {
  Word paren("("), two("(("), name("Name"), empty("");
  EXPECT_TRUE(paren.token.is('('));
  EXPECT_FALSE(paren.token.isNot('('));
  EXPECT_TRUE(two.token.isNot('('));
  EXPECT_FALSE(two.token.is('('));
  EXPECT_TRUE(two.token.is("(("));
  EXPECT_FALSE(two.token.is("((("));  // the text must end with the token
  EXPECT_FALSE(two.token.is("("));
  EXPECT_TRUE(name.token.is("Name"));
  EXPECT_FALSE(name.token.is("name"));
  EXPECT_TRUE(name.token.is(u"Name"));
  EXPECT_FALSE(name.token.is(u"Names"));
  EXPECT_TRUE(name.token.is(Str("Name")));
  EXPECT_FALSE(name.token.is(Str("NAME")));
  EXPECT_TRUE(name.token.is(Word("Name").token));
  // The cast selects the char overload, as is() also takes char16_t text. A null pointer counts as
  // empty text, so it equals a token of length zero and no other.
  EXPECT_TRUE(empty.token.is(static_cast<const char*>(nullptr)));
  EXPECT_FALSE(name.token.is(static_cast<const char*>(nullptr)));
  EXPECT_TRUE(name.token.isNot(static_cast<const char*>(nullptr)));
  Str out("old");
  EXPECT_EQ(CodeTest::Narrow(name.token.copyText(out)), "Name");
}

// The result is the sign of the string relative to the token: a sorts before ab and gives -1, abc
// sorts after it and gives 1. B gives -1 because upper-case letters have smaller code units.
TEST(Tokens, CompareTokenOrdersLikeTheTables) {
  Word ab("ab");
  struct Case {
    const char* s;
    int result;
  } cases[] = {{"ab", 0}, {"a", -1}, {"abc", 1}, {"aa", -1}, {"b", 1}, {"", -1}, {"B", -1}};
  for (const Case& c : cases) EXPECT_EQ(CompareToken(Str(c.s), ab.token), c.result) << c.s;
}

TEST(Tokens, ACopyCountsItsSymbolAndReleasesIt) {
  // A raw pointer holds no reference, so it does not keep the symbol alive after the block. The
  // later find must not create an entry, or the last check would fail.
  Symbol* s = nullptr;
  {
    Token a;
    a.symbol.require(Str("TokensTest/Counted"));
    s = a.symbol();
    Token b = a;
    EXPECT_EQ(b.symbol(), s);
  }
  SymbolPtr again;
  again.find(Str("TokensTest/Counted"));
  EXPECT_FALSE(again) << "both references released: the symbol left the table";
}

// The score depends on direction: 4 to 5 gives 3, but 5 to 4 gives 2. Equal numbers are no
// guarantee of a score either, as 3 to 3 gives 4 and 7 to 7 gives 0.
TEST(BasicTypes, ConversionScore) {
  struct Case {
    Int from, to, score;
  } cases[] = {{7, 7, 0}, {7, 3, 3}, {3, 6, 2}, {6, 2, 2}, {0, 0, 0}, {3, 3, 4}, {2, 4, 3},
               {5, 4, 2}, {4, 5, 3}, {6, 5, 0}, {3, 1, 0}, {1, 1, 4}, {7, 2, 0}, {2, 6, 0}};
  for (const Case& c : cases) EXPECT_EQ(ConversionScore(c.from, c.to), c.score) << c.from << " -> " << c.to;
}

TEST(Expressions, PriorityFromKindAndText) {
  struct Case {
    const char* text;
    Int kind, priority;
  } cases[] = {{"->*", TOKEN_OPERATOR, 17}, {"<<=", TOKEN_OPERATOR, 4}, {"?", TOKEN_OPERATOR, 5},
               {"$", TOKEN_OPERATOR, 2},    {"x", TOKEN_IDENTIFIER, 1}, {"::", TOKEN_OPERATOR, 20},
               {"T>", TOKEN_OPERATOR, 19},  {"!!=", TOKEN_OPERATOR, 12}, {"^^", TOKEN_OPERATOR, 7},
               {",", TOKEN_OPERATOR, 3},    {"1", TOKEN_NUMBER, 1},      {"<", TOKEN_OPERATOR, 13}};
  for (const Case& c : cases) {
    Str text(c.text);
    Expr e;
    e.text = text.data;
    e.length = text.length;
    e.kind = c.kind;
    // Text, length and kind must be set first, since the priority is worked out from them. An
    // identifier or number gets 1, and an operator such as $ still gets 2.
    e.setPriority();
    EXPECT_EQ(e.priority, c.priority) << c.text;
  }
}
