// Expression evaluation and typing: members through ".", "->" and an overloaded "->", casts,
// unary and binary operators, literals, the neighbour rule, the early result at the target,
// calls chosen by argument scores, template deduction, indexing and the start of an expression.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor/code/basic_type.h"
#include "editor/code/expr.h"
#include "tests/editor/code/code_fixture.h"

using namespace OE;
using namespace OE::Edit;
using CodeTest::Defined;

namespace {

const char* const TEXT =
    "class Vec { public: float x, y; };\n"                  // 0
    "class Obj { public: Vec pos; int m; };\n"              // 1
    "class Smart { public: Obj* operator->(); };\n"         // 2
    "class Foo { public: int x; };\n"                       // 3
    "class Base { public: int b; };\n"                      // 4
    "class Derived : public Base { };\n"                    // 5
    "class Conv { public: Conv(int v); };\n"                // 6
    "class Callable { public: int operator()(int a); };\n"  // 7
    "class Arr { public: Vec operator[](int i); };\n"       // 8
    "void f(int a);\n"                                      // 9
    "void f(float a);\n"                                    // 10
    "void g(int a, int b = 0);\n"                           // 11
    "void h(int a, int b);\n"                               // 12
    "void p(void* q);\n"                                    // 13
    "void r(Obj* o);\n"                                     // 14
    "void d(Base b);\n"                                     // 15
    "void c(Conv v);\n"                                     // 16
    "float operator()(Callable k, int a);\n"                // 17
    "template<typename T> T max(T a, T b);\n"               // 18
    "void test()\n"                                         // 19
    "{\n"                                                   // 20
    "   Obj ob; Obj* pt; Smart sm; Foo br; int i; float fl; int* ip; Arr ar; Callable cl; Derived dv;\n"
    "   ob.pos.x;\n"              // 22
    "   pt->m;\n"                 // 23
    "   sm->m;\n"               // 24
    "   (Foo)br;\n"               // 25
    "   (Foo)br.x;\n"             // 26
    "   static_cast<Foo*>(ip);\n"  // 27
    "   i == fl;\n"                // 28
    "   !br;\n"                   // 29
    "   *ip;\n"                    // 30
    "   &i;\n"                     // 31
    "   1.5;\n"                    // 32
    "   1.5d;\n"                   // 33
    "   15;\n"                     // 34
    "   \"s\";\n"                  // 35
    "   ob - br - dv;\n"        // 36
    "   ob - br;\n"              // 37
    "   ob.m + nothing.zzz;\n"    // 38
    "   f(i);\n"                   // 39
    "   f(fl);\n"                  // 40
    "   cl(1);\n"                // 41
    "   Foo(1);\n"                 // 42
    "   sizeof(i);\n"              // 43
    "   max(fl, fl);\n"            // 44
    "   max(i, fl);\n"             // 45
    "   ip[0];\n"                  // 46
    "   ar[0];\n"                 // 47
    "   br[0];\n"                 // 48
    "   i = ob.pos;\n"            // 49
    "}\n";

class ExprEval : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    src = CodeTest::Parse(TEXT).release();
    src->cursor = VecI2(4, 22);
    src->parseFunctionAtCursor();
  }
  static void TearDownTestSuite() {
    delete src;
    src = nullptr;
  }
  static Source* src;

  // The index of the nth token with this text on the row; -1 when there is none.
  static Int token(Int row, const char* text, Int nth = 0) {
    for (Int i = 0; i < src->tokens.count; i++) {
      const Token& t = *src->tokens[i];
      if (t.line && t.line->index == row && t.is(text) && nth-- == 0) return i;
    }
    return -1;
  }
  // The row's statement without its ";" evaluated, with the token of this text as the target.
  static bool eval(Int row, Expr& out, const char* target = nullptr, Int last = -1) {
    Int first = -1, semicolon = -1;
    for (Int i = 0; i < src->tokens.count; i++)
      if (src->tokens[i]->line && src->tokens[i]->line->index == row) {
        if (first < 0) first = i;
        if (src->tokens[i]->is(';')) semicolon = i;
      }
    if (last < 0) last = semicolon - 1;
    return src->evaluate(first, last, out, target ? token(row, target) : -1, false);
  }
  static Symbol* Key(const char* key) { return Defined(key); }
};
Source* ExprEval::src = nullptr;

TEST_F(ExprEval, MembersCastsOperatorsAndLiterals) {
  struct Case {
    Int row;
    const char* target;
    const char* symbol;  // key of the result's symbol; null: none
    Int ptr;
    bool instance;
    Int basic;
  } cases[] = {
      {22, "x", "Vec/x", 0, true, BT_NONE},     // the target's member itself
      {23, "m", "Obj/m", 0, true, BT_NONE},       // through a pointer
      {24, "m", "Obj/m", 0, true, BT_NONE},       // through the class's operator "->"
      {25, nullptr, "Foo", 0, true, BT_NONE},    // a cast
      {26, nullptr, "Foo", 0, true, BT_NONE},    // the member first, then the cast
      {26, "x", "Foo/x", 0, true, BT_NONE},       // ... which the target shows
      {27, nullptr, "Foo", 1, true, BT_NONE},    // static_cast<Foo*>(ip)
      {28, nullptr, nullptr, 0, true, BT_BOOL},  // a comparison
      {29, nullptr, nullptr, 0, true, BT_BOOL},  // "!" on a class without it
      {30, nullptr, "int", 0, true, BT_INT},
      {31, nullptr, "int", 1, true, BT_INT},
      {32, nullptr, nullptr, 0, true, BT_FLOAT},
      {33, nullptr, nullptr, 0, true, BT_DOUBLE},
      {34, nullptr, nullptr, 0, true, BT_INT},
      {35, nullptr, "char", 1, true, BT_CHAR},
      {36, nullptr, "Derived", 0, true, BT_NONE},  // equal priorities block: the last symbol
      {37, nullptr, "Obj", 0, true, BT_NONE},      // the left operand stands
      {38, "m", "Obj/m", 0, true, BT_NONE},         // the result at the target, the rest unresolved
      {42, nullptr, "Foo", 0, true, BT_NONE},      // a class name called
      {43, nullptr, nullptr, 0, true, BT_INT},     // sizeof
      {44, nullptr, "float", 0, true, BT_FLOAT},   // max(float, float)
      {45, nullptr, "float", 0, true, BT_FLOAT},   // max(int, float): the last binding
      {46, nullptr, "int", 0, true, BT_INT},       // a pointer indexed
      {47, nullptr, "Vec", 0, true, BT_NONE},      // the class's "[]"
      {48, nullptr, "Foo", 0, true, BT_NONE},      // no "[]": unchanged
      {41, nullptr, "int", 0, true, BT_INT},       // the member "()" over the global one
  };
  for (const Case& c : cases) {
    Expr e;
    EXPECT_TRUE(eval(c.row, e, c.target)) << "row " << c.row;
    EXPECT_EQ(e.type.symbol(), c.symbol ? Key(c.symbol) : nullptr) << "row " << c.row;
    if (c.symbol) {
      EXPECT_NE(Key(c.symbol), nullptr) << c.symbol;
    }
    EXPECT_EQ(e.type.ptr, c.ptr) << "row " << c.row;
    EXPECT_EQ(e.instance, c.instance) << "row " << c.row;
    EXPECT_EQ(e.basic_type, c.basic) << "row " << c.row;
  }
  // The cast keyword with its template brackets alone becomes the type.
  Expr cast;
  ASSERT_TRUE(eval(27, cast, nullptr, token(27, "T>")));
  EXPECT_EQ(cast.type.symbol(), Key("Foo"));
  EXPECT_EQ(cast.type.ptr, 1);
  EXPECT_FALSE(cast.instance);
}

TEST_F(ExprEval, CallsPickTheBestScoredOverload) {
  for (Int row : {39, 40}) {
    Expr e;
    ASSERT_TRUE(eval(row, e, "f"));
    ASSERT_TRUE(e.type.symbol && e.type.symbol->kind == SYMBOL_FUNC) << row;
    EXPECT_EQ(e.type.symbol->params[0]->value.symbol(), Key(row == 39 ? "int" : "float")) << row;
  }
  // The scores of f(int) and f(float) for an int argument.
  Expr one;
  ASSERT_TRUE(eval(34, one));
  _Memc<Candidate> list;
  AddCandidates(list, Key("f")->overloads, &one, 1, nullptr, false);
  ASSERT_EQ(list.count, 2);
  for (Int i = 0; i < 2; i++)
    EXPECT_EQ(list[i].score, list[i].func->params[0]->value.symbol() == Key("int") ? 5 : 4);
  // A default parameter adds nothing, a missing one loses 5, an extra one too.
  struct Case {
    const char* list;
    Int args, score;
  } cases[] = {{"g", 1, 5}, {"h", 1, 0}, {"f", 2, 0}};
  for (const Case& c : cases) {
    Expr args[2] = {one, one};
    _Memc<Candidate> l;
    AddCandidate(l, Key(c.list)->overloads[0](), args, c.args, nullptr, false);
    ASSERT_EQ(l.count, 1);
    EXPECT_EQ(l[0].score, c.score) << c.list;
  }
}

TEST_F(ExprEval, ArgumentConversionScores) {
  auto param = [](const char* func) { return Key(func)->overloads[0]->params[0](); };
  Expr ip, der, obj, one;
  ASSERT_TRUE(eval(46, ip, nullptr, token(46, "ip")));
  ASSERT_TRUE(eval(36, der, nullptr, token(36, "dv")));
  ASSERT_TRUE(eval(37, obj, nullptr, token(37, "ob")));
  ASSERT_TRUE(eval(34, one));
  Expr null = one;
  null.text = u"null";
  null.length = 4;
  null.kind = TOKEN_IDENTIFIER;
  null.basic_type = BT_NONE;
  EXPECT_EQ(ArgScore(ip, param("p"), nullptr), 3);    // any pointer to void*
  EXPECT_EQ(ArgScore(null, param("r"), nullptr), 3);  // null to a pointer
  EXPECT_EQ(ArgScore(der, param("d"), nullptr), 4);   // derived to base
  EXPECT_EQ(ArgScore(one, param("c"), nullptr), 1);   // through a constructor
  EXPECT_EQ(ArgScore(obj, param("d"), nullptr), 0);
  EXPECT_EQ(ClassConvScore(Key("Base"), 0, Key("Derived"), 0, nullptr, NewStamp()), 0);
}

TEST_F(ExprEval, ExpressionAtFindsItsStart) {
  Bool instance = false, found = false;
  Int ptr = -1;
  // Without a target the "=" ends the walk back: "obj.pos" is typed.
  EXPECT_EQ(src->expressionAt(token(49, "pos"), instance, ptr, found, -1, false), Key("Vec"));
  EXPECT_TRUE(found);
  EXPECT_TRUE(instance);
  EXPECT_EQ(ptr, 0);
  // A comma at depth 0 ends the walk too.
  EXPECT_EQ(src->expressionAt(token(44, "fl", 1), instance, ptr, found, -1, false), Key("float"));
  EXPECT_EQ(src->expressionAt(src->tokens.count, instance, ptr, found, -1, false), nullptr);
  EXPECT_FALSE(found);
}

}  // namespace
