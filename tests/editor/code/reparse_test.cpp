// The parse driver: reparsing changed lines against a full parse, sources that see each
// other's classes whatever their order, and function bodies parsed once at the cursor.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "code_fixture.h"
#include "symbol_table_text.h"

using namespace OE;
using namespace OE::Edit;
using CodeTest::Defined;

namespace {

// Adds a source to the editor's pool (parsed later by parseAll).
Source& AddSource(const std::string& text, bool foreign = false) {
  CodeTest::UseKeywordSymbols();
  Source& s = *static_cast<Source*>(CodeEditor.sources.addNew());
  s.in_project = true;
  s.foreign = foreign;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) s.addLine(Str(l.c_str()));
  s.tokenizeLines();
  return s;
}

struct Pool {
  ~Pool() {
    while (CodeEditor.sources.count()) CodeEditor.sources.removeLast();
  }
};

const char* const SourceText =
    "namespace RN {\n"
    "class RBase { public: int base_value; virtual void run(int times); };\n"
    "template<typename T, int N> class RArr { T items[N]; int count; };\n"
    "class RK : public RBase {\n"
    "public:\n"
    "   RK() : a(1), b(2) {}\n"
    "   int a, b;\n"
    "   RArr<float, 4> values;\n"
    "   void run(int times) { int local = times * 2; { float inner = 1.5f; } }\n"
    "   int sum(int x, int y = 3) const { return x + y + a; }\n"
    "};\n"
    "enum RColor { R_RED, R_GREEN = 5, R_BLUE };\n"
    "typedef RK* PRK;\n"
    "}\n"
    "int rglobal = 7;\n"
    "void rfree(RN::RK& k) { k.run(1); }\n";

}  // namespace

TEST(CodeReparse, ChangedLineIsRetokenizedAloneAndTheTableEqualsAFullParse) {
  Pool pool;
  Source& s = AddSource(SourceText);
  CodeEditor.parseAll();
  const std::string full = CodeTest::TableText(s);
  ASSERT_NE(full.find("RN/RK/sum"), std::string::npos) << full;

  struct Edit {
    Int line;
    const char* text;
  } edits[] = {
      {14, "int rglobal = 8;"},                                             // a number in a variable
      {9, "   int sum(int x, int y = 4) const { return x + y + a; }"},      // a default value
      {6, "   int a, b, c;"},                                               // a new member
      {11, "enum RColor { R_RED, R_GREEN = 5, R_BLUE, R_WHITE };"},         // a new element
      {6, "   int a, b;"},                                                  // and back
      {6, "   int A, b;"},                                                  // a name's letter case
      {3, "class Rk : public RBase {"},                                     // a class's letter case
      {3, "class RK : public RBase {"},
      {6, "   int a, b;"},
  };
  for (const Edit& e : edits) {
    s.line(e.line).setText(Str(e.text));
    Line::Tokenizations = 0;
    s.reparse(e.line, 1);
    EXPECT_EQ(Line::Tokenizations, 1) << "only the changed line: " << e.text;
    const std::string incremental = CodeTest::TableText(s);
    CodeEditor.parseAll();
    EXPECT_EQ(incremental, CodeTest::TableText(s)) << e.text;
  }
  EXPECT_TRUE(Defined("RN/R_WHITE"));
  EXPECT_FALSE(Defined("RN/RK/c"));
}

// A reparse that declares the same overloads meets the symbols that its batch kept, under
// their old keys; an overload that something still holds keeps its key to itself.
TEST(CodeReparse, OverloadKeysComeBackOnlyWhileNoSymbolHoldsThem) {
  Pool pool;
  Source& s = AddSource("void ov(int a);\nvoid ov(float b);\n");
  CodeEditor.parseAll();
  SymbolPtr list;
  list.find(Str(u"ov"));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->overloads.count, 2);
  Symbol* first = list->overloads[0]();
  SymbolPtr held = list->overloads[1];
  std::string held_key = CodeTest::Narrow(held->full_name);

  s.reparse(1, 1);
  ASSERT_EQ(list->overloads.count, 2);
  EXPECT_EQ(list->overloads[0](), first);
  EXPECT_NE(list->overloads[1](), held());
  EXPECT_NE(CodeTest::Narrow(list->overloads[1]->full_name), held_key);
  EXPECT_EQ(held->definitions, 0) << "the held overload stays undefined";
  std::string reparsed = CodeTest::TableText(s);
  CodeEditor.parseAll();
  EXPECT_EQ(reparsed, CodeTest::TableText(s));
}

TEST(CodeReparse, ClassesOfOneSourceAreKnownInAnotherWhateverThePoolOrder) {
  for (bool user_first : {true, false}) {
    Pool pool;
    if (user_first) AddSource("class RUser { RProvided member; };");
    AddSource("namespace RLib {} class RProvided { int v; };");
    if (!user_first) AddSource("class RUser { RProvided member; };");
    CodeEditor.parseAll();
    Symbol* member = Defined("RUser/member");
    ASSERT_TRUE(member) << user_first;
    EXPECT_EQ(member->value.symbol(), Defined("RProvided")) << user_first;
  }
}

TEST(CodeReparse, SourcesOutsideTheProjectDeclareNothing) {
  Pool pool;
  Source& s = AddSource("class ROutside { int v; };");
  s.in_project = false;
  CodeEditor.parseAll();
  EXPECT_FALSE(Defined("ROutside"));
  EXPECT_EQ(s.symbols.count, 0);
  EXPECT_GT(s.line(0).tokens.count, 0) << "it is tokenized all the same";
}

TEST(CodeReparse, TheFunctionAtTheCursorIsParsedOnceUntilTheNextReparse) {
  Pool pool;
  Source& s = AddSource(
      "void rf1() {\n"
      "   int one;\n"
      "}\n"
      "void rf2() {\n"
      "   int two;\n"
      "}\n");
  s.reparse(0, -1);
  Symbol* f1 = Defined("rf1")->overloads[0]();
  Symbol* f2 = Defined("rf2")->overloads[0]();
  EXPECT_FALSE(f1->body_parsed);
  EXPECT_FALSE(f2->body_parsed);

  s.cursor = VecI2(5, 1);
  s.parseFunctionAtCursor();
  EXPECT_TRUE(f1->body_parsed);
  EXPECT_FALSE(f2->body_parsed);
  const Int after_first = s.symbols.count;
  EXPECT_TRUE(Defined((CodeTest::Narrow(f1->path) + "one").c_str()));

  s.cursor = VecI2(5, 4);
  s.parseFunctionAtCursor();
  EXPECT_TRUE(f2->body_parsed);
  const Int after_second = s.symbols.count;
  EXPECT_GT(after_second, after_first);

  s.cursor = VecI2(5, 1);
  s.parseFunctionAtCursor();
  EXPECT_EQ(s.symbols.count, after_second) << "moving back parses nothing again";

  // A reparse makes the functions anew: only the one at the cursor is parsed.
  s.reparse(1, 1);
  f1 = Defined("rf1")->overloads[0]();
  f2 = Defined("rf2")->overloads[0]();
  EXPECT_TRUE(f1->body_parsed);
  EXPECT_FALSE(f2->body_parsed);
  EXPECT_FALSE(Defined((CodeTest::Narrow(f2->path) + "two").c_str()));
}

TEST(CodeReparse, AnOpenedCommentExchangesTheTokenizationsBelowWithoutRetokenizing) {
  Pool pool;
  std::string text;
  for (int i = 0; i < 100; i++) text += "int rc" + std::to_string(i) + ";\n";
  Source& s = AddSource(text);
  s.reparse(0, -1);
  ASSERT_TRUE(Defined("rc50"));
  s.line(10).setText(Str("/* int rc10;"));
  Line::Tokenizations = 0;
  s.reparse(10, 1);
  // Line 10 is tokenized anew; the lines below build their other record, once.
  EXPECT_EQ(Line::Tokenizations, 1 + 89);
  for (Int i = 11; i < 100; i++) {
    ASSERT_TRUE(s.line(i).starts_in_comment) << i;
    ASSERT_EQ(s.line(i).tokens.count, 0) << i;
  }
  EXPECT_TRUE(Defined("rc9"));
  EXPECT_FALSE(Defined("rc10"));
  EXPECT_FALSE(Defined("rc50")) << "the lines below are comment";
  s.line(10).setText(Str("int rc10;"));
  Line::Tokenizations = 0;
  s.reparse(10, 1);
  EXPECT_EQ(Line::Tokenizations, 1) << "the lines below exchange their records";
  EXPECT_TRUE(Defined("rc50"));
}

TEST(CodeReparse, AChangedDefineTakesEffectBelowAfterAFullReparse) {
  Pool pool;
  Source& s = AddSource("#define RTYPE int\nRTYPE rd1;\nclass RCls {};\n");
  s.reparse(0, -1);
  ASSERT_TRUE(Defined("rd1"));
  EXPECT_EQ(Defined("rd1")->value.symbol(), Defined("int"));
  s.line(0).setText(Str("#define RTYPE RCls"));
  s.reparse(0, 1);
  EXPECT_EQ(Defined("rd1")->value.symbol(), Defined("int")) << "line 1 keeps its expansion until preprocessed";
  s.reparse(0, -1);
  EXPECT_EQ(Defined("rd1")->value.symbol(), Defined("RCls"));
}

// A line whose continued state changed is tokenized again: the declaration below a removed
// backslash comes back with the reparse of the edited line alone, and after a full one.
TEST(CodeReparse, ALineNoLongerContinuedIsTokenizedAgain) {
  Pool pool;
  Source& s = AddSource("#define RM 1 \\\nint rzz;\n");
  s.reparse(0, -1);
  ASSERT_FALSE(Defined("rzz"));
  ASSERT_TRUE(s.line(1).continued);
  s.line(0).setText(Str("#define RM 1"));
  s.reparse(0, 1);
  EXPECT_FALSE(s.line(1).continued);
  EXPECT_EQ(CodeTest::Join(s.line(1).tokens), "int rzz ;");
  EXPECT_TRUE(Defined("rzz"));
  s.reparse(0, -1);
  EXPECT_TRUE(Defined("rzz"));
  // And back: the line continues the directive again and declares nothing.
  s.line(0).setText(Str("#define RM 1 \\"));
  s.reparse(0, -1);
  EXPECT_TRUE(s.line(1).continued);
  EXPECT_FALSE(Defined("rzz"));
}
