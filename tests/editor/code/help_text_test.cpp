// The texts that describe symbols: token ranges as written, the keyword help table and the
// comment after a declaration, definitions over two lines and call tips with the current
// parameter in red.

#include <gtest/gtest.h>

#include <memory>

#include "editor/code/source.h"
#include "tests/editor/code/code_fixture.h"

using namespace OE;
using namespace OE::Edit;
using CodeTest::Defined;
using CodeTest::Narrow;

namespace {

// Row 0 has two spaces inside its comment, row 1 breaks its declaration over two lines with a
// comment in between, and row 4 has a default value. The token range test reads from both ends of
// this text, so its first and last declarations must keep their shape.
const char* const TEXT =
    "int speed;   // current  speed\n"       // 0
    "float twoLine(int a,/* first */\n"       // 1
    "float b);\n"                             // 2
    "void call(int a, float b); // calls\n"   // 3
    "void def(int a, int b = 3);\n"           // 4
    "namespace Space { int x; }\n"            // 5
    "class Thing { public: int v; };\n";      // 6

class HelpText : public ::testing::Test {
 protected:
  // release() hands the parsed source to a raw static pointer shared by the suite's tests, so
  // TearDownTestSuite has to delete it.
  static void SetUpTestSuite() { src = CodeTest::Parse(TEXT).release(); }
  static void TearDownTestSuite() {
    delete src;
    src = nullptr;
  }
  // The key finds a function list, and the function itself is its overload 0. Exactly one overload
  // is demanded, so a second declaration of the same name in TEXT would fail here.
  static Symbol* Func(const char* key) {
    Symbol* list = Defined(key);
    EXPECT_TRUE(list && list->overloads.count == 1) << key;
    return list && list->overloads.count ? list->overloads[0]() : nullptr;
  }
  static Source* src;
};
Source* HelpText::src = nullptr;

TEST_F(HelpText, KeywordTableIsCaseSensitive) {
  struct Case {
    const char* name;
    const char* start;  // of the text; empty for none
  } cases[] = {
      {"Int", "Signed Integer -2 147 483 648"},
      {"I32", "Signed Integer -2 147 483 648"},
      {"INT", ""},
      {"case", "keyword used to perform different codes"},
      {"Flt", "Floating Point 1-bit sign + 8-bit"},
      {"long", "Signed Integer -9 223 372 036 854 775 808 ..  9"},
      {"base", "Access member/method of a base class.\n\nSample usage:\n\n   class BaseClass"},
      {"Return", ""},
  };
  for (const Case& c : cases) {
    // Only the name and the kind are set, with no parsing, so the text can come from nothing else.
    Symbol k;
    k.name = Str(c.name);
    k.kind = SYMBOL_KEYWORD;
    const std::string help = Narrow(k.helpText());
    EXPECT_EQ(help.substr(0, strlen(c.start)), c.start) << c.name;
    // An empty start matches any text, so the rows without help also need the whole text compared.
    if (!*c.start) {
      EXPECT_EQ(help, "") << c.name;
    }
    // infoText wraps the help in a colour tag after a leading space, and leaves out the tag too
    // when there is no help.
    EXPECT_EQ(Narrow(k.infoText()), *c.start ? " [color=080]// " + help + "[/color]" : "") << c.name;
  }
  // An identifier named like a keyword gets no keyword help.
  Symbol v;
  v.name = Str("int");
  v.kind = SYMBOL_VAR;
  EXPECT_EQ(v.helpText().length, 0);
}

TEST_F(HelpText, CommentAfterTheDeclaration) {
  Symbol* speed = Defined("speed");
  ASSERT_TRUE(speed);
  EXPECT_EQ(Narrow(speed->helpText()), "current speed");
  EXPECT_EQ(Narrow(speed->infoText()), " [color=080]// current speed[/color]");
  EXPECT_EQ(Narrow(speed->definitionText()), "int speed");
  EXPECT_EQ(Narrow(Func("call")->helpText()), "calls");
  EXPECT_EQ(Defined("call")->helpText().length, 0) << "a function list has none";
  EXPECT_EQ(Defined("Space")->helpText().length, 0) << "a namespace has none";
  // Nothing follows this declaration inside the string; the row number beside it is a comment of
  // the test itself.
  EXPECT_EQ(Defined("Thing/v")->helpText().length, 0);
}

TEST_F(HelpText, TokenRangesAndDefinitions) {
  // A first index below 0 is clamped: -5 to 1 gives tokens 0 and 1. A last index past the end is
  // clamped too, but a range that starts past the end or runs backwards is empty.
  EXPECT_EQ(Narrow(src->tokensText(-5, 1)), "int speed");
  EXPECT_EQ(Narrow(src->tokensText(0, 0)), "int");
  EXPECT_EQ(src->tokensText(src->tokens.count, src->tokens.count + 3).length, 0);
  EXPECT_EQ(src->tokensText(3, 2).length, 0);
  EXPECT_EQ(Narrow(src->tokensText(src->tokens.count - 3, 1 << 20)), "; };");
  // Two lines join directly; the comment between them is left out.
  EXPECT_EQ(Narrow(Func("twoLine")->definitionText()), "float twoLine(int a,float b)") << "the comment left out";
  EXPECT_EQ(Narrow(Defined("Thing")->definitionText()), "class Thing");
  // A local space's definition is its display name: empty.
  Symbol* space = src->newLocalSpace(nullptr, 0);
  EXPECT_EQ(space->definitionText().length, 0);
  EXPECT_EQ(Narrow(Defined("call")->definitionText()), "call") << "a function list shows its name";
}

TEST_F(HelpText, CallTipsHighlightTheCurrentParameter) {
  Symbol* call = Func("call");
  // The index counts from 0. With two parameters, 2 and -1 match neither, so the tip stays without
  // a highlight.
  EXPECT_EQ(Narrow(call->callTipText(1)), "void call(int a, [color=F00]float b[/color])");
  EXPECT_EQ(Narrow(call->callTipText(0)), "void call([color=F00]int a[/color], float b)");
  EXPECT_EQ(Narrow(call->callTipText(2)), "void call(int a, float b)");
  EXPECT_EQ(Narrow(call->callTipText(-1)), "void call(int a, float b)");
  EXPECT_EQ(Narrow(Func("def")->callTipText(1)), "void def(int a, [color=F00]int b = 3[/color])");
  // The tip puts ", " between the parameters, where definitionText gives "int a,float b" for the
  // same function.
  EXPECT_EQ(Narrow(Func("twoLine")->callTipText(0)), "float twoLine([color=F00]int a[/color], float b)");
  EXPECT_EQ(Narrow(Defined("speed")->callTipText(0)), "speed") << "not a function";
}

}  // namespace
