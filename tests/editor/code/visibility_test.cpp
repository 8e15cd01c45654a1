// Symbol visibility at the cursor: private, protected and static members with and without a
// member access, private inheritance below the first level, cyclic hierarchies, the kind and
// full names, the token under a position, open brackets and the symbol of an expression.

#include <gtest/gtest.h>

#include <memory>

#include "editor/code/source.h"
#include "editor/code/visibility.h"
#include "tests/editor/code/code_fixture.h"

using namespace OE;
using namespace OE::Edit;
using CodeTest::Defined;

namespace {

const char* const TEXT =
    "class Base { public: int pub; static int spub; protected: int prot; private: int priv;\n"  // 0
    "   public: void own() { int a; a = 0; } };\n"                                               // 1
    "class Mid : private Base { public: void m() { int a; a = 0; } };\n"                           // 2
    "class Low : public Mid { public: void l() { int a; a = 0; } };\n"                             // 3
    "class Pub : public Base { public: class Nested { }; typedef int T; static void sf();\n"      // 4
    "   void p() { int a; a = 0; } static void st() { int a; a = 0; } };\n"                       // 5
    "void freeFunc() { int a; a = 0; }\n"                                                          // 6
    "namespace A { class B { public: void f(); }; }\n"                                           // 7
    "union U { int i; float f; };\n"                                                               // 8
    "class Cyc1 { }; class Cyc2 : public Cyc1 { };\n"                                             // 9
    "class Obj { public: int add(int x); int add(int x, int y); };\n"                              // 10
    "void calls() { Obj o; int r; r = o.add(1, 2); call(a[1, 2); }\n"                              // 11
    "int z = g(1, { 2 });\n";                                                                       // 12

class Visibility : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { src = CodeTest::Parse(TEXT).release(); }
  static void TearDownTestSuite() {
    delete src;
    src = nullptr;
  }
  // The scope of the token "a" in "a = 0" on row y, with the function there parsed.
  static Symbol* BodyScope(Int y) {
    const Line& l = src->line(y);
    Int x = -1;
    for (Int i = 0; i + 4 < l.length; i++)
      if (l.data[i] == u'a' && l.data[i + 1] == u' ' && l.data[i + 2] == u'=') {
        x = i;
        break;
      }
    src->cursor = VecI2(x + 1, y);
    src->parseFunctionAtCursor();
    Int index;
    const Token* t = src->tokenAt(src->cursor, index);
    return t ? t->scope : nullptr;
  }
  static Symbol* S(const char* key) {
    Symbol* s = Defined(key);
    EXPECT_TRUE(s) << key;
    return s;
  }
  static Source* src;
};
Source* Visibility::src = nullptr;

TEST_F(Visibility, PrivateAndProtectedMembersByTheFreeRule) {
  Symbol *priv = S("Base/priv"), *prot = S("Base/prot"), *pub = S("Base/pub"), *spub = S("Base/spub");
  struct Case {
    Int row;
    const char* where;
    bool priv, prot, pub, spub;
  } cases[] = {
      {1, "Base::own", true, true, true, true},
      {2, "Mid::m (private base, first level)", false, true, true, true},
      {3, "Low::l (private base below)", false, false, false, false},
      {5, "Pub::p (public base)", false, true, true, true},
      {6, "a free function", false, false, false, false},
  };
  for (const Case& c : cases) {
    Symbol* scope = BodyScope(c.row);
    ASSERT_TRUE(scope) << c.where;
    EXPECT_EQ(visibleFree(*priv, scope), c.priv) << c.where;
    EXPECT_EQ(visibleFree(*prot, scope), c.prot) << c.where;
    EXPECT_EQ(visibleFree(*pub, scope), c.pub) << c.where;
    EXPECT_EQ(visibleFree(*spub, scope), c.spub) << c.where;
  }
  // Non-static members need a non-static member function: the second body of row 5 is static.
  Symbol* st = nullptr;
  {
    const Line& l = src->line(5);
    Int x = 0;
    for (Int i = l.length - 6; i > 0; i--)
      if (l.data[i] == u'a' && l.data[i + 1] == u' ' && l.data[i + 2] == u'=') {
        x = i;
        break;
      }
    src->cursor = VecI2(x + 1, 5);
    src->parseFunctionAtCursor();
    Int index;
    st = src->tokenAt(src->cursor, index)->scope;
  }
  ASSERT_TRUE(st && st->enclosingFunction());
  EXPECT_TRUE(st->enclosingFunction()->modifiers & MODIF_STATIC);
  EXPECT_FALSE(visibleFree(*pub, st)) << "a static member function has no object";
  // Locals are visible in their function only.
  Symbol* local = BodyScope(6);
  Int index;
  const Token* a = src->tokenAt(VecI2(src->cursor.x, 6), index);
  ASSERT_TRUE(a && a->symbol);
  EXPECT_TRUE(visibleFree(*a->symbol, local));
  EXPECT_FALSE(visibleFree(*a->symbol, BodyScope(1)));
}

TEST_F(Visibility, MemberAccessThroughObjectsAndTypeNames) {
  Symbol *pub_cls = S("Pub"), *low = S("Low"), *base = S("Base");
  Symbol *nested = S("Pub/Nested"), *typedef_t = S("Pub/T"), *sf = S("Pub/sf"), *pub = S("Base/pub");
  Symbol *prot = S("Base/prot"), *priv = S("Base/priv"), *spub = S("Base/spub");
  Symbol* outside = BodyScope(6);
  // Through an object: values only.
  EXPECT_FALSE(visibleMember(*nested, pub_cls, outside, true, true, false, false, false));
  EXPECT_FALSE(visibleMember(*typedef_t, pub_cls, outside, true, true, false, false, false));
  EXPECT_TRUE(visibleMember(*pub, pub_cls, outside, true, true, false, false, false));
  EXPECT_TRUE(visibleMember(*sf, pub_cls, outside, true, true, false, false, false));
  EXPECT_FALSE(visibleMember(*prot, pub_cls, outside, true, true, false, false, false));
  // Through the type name: types and static members; non-static ones only directly.
  EXPECT_TRUE(visibleMember(*nested, pub_cls, outside, true, false, false, true, false));
  EXPECT_TRUE(visibleMember(*spub, base, outside, true, false, false, true, false));
  EXPECT_FALSE(visibleMember(*pub, base, outside, true, false, false, true, false));
  EXPECT_TRUE(visibleMember(*pub, base, outside, true, false, false, false, true));
  EXPECT_FALSE(visibleMember(*pub, pub_cls, outside, true, false, false, false, true))
      << "direct: members of the type itself only";
  // Protected members from inside derived classes.
  Symbol* in_pub = BodyScope(5);
  EXPECT_TRUE(visibleMember(*prot, pub_cls, in_pub, true, true, false, false, false));
  EXPECT_FALSE(visibleMember(*priv, pub_cls, in_pub, true, true, false, false, false));
  Symbol* in_low = BodyScope(3);
  EXPECT_FALSE(visibleMember(*prot, low, in_low, true, true, false, false, false))
      << "private inheritance below the first level";
  EXPECT_FALSE(visibleMember(*pub, low, in_low, true, true, false, false, false));
  Symbol* in_base = BodyScope(1);
  EXPECT_TRUE(visibleMember(*priv, base, in_base, true, true, false, false, false));
  // Without a type only symbols without a parent pass; keywords never.
  EXPECT_TRUE(visibleMember(*S("freeFunc"), nullptr, outside, true, true, false, false, false));
  EXPECT_FALSE(visibleMember(*S("freeFunc"), pub_cls, outside, true, true, false, false, false));
  CodeTest::UseKeywordSymbols();
  EXPECT_FALSE(visibleMember(*S("int"), nullptr, outside, true, true, false, false, false));
}

TEST_F(Visibility, BaseWalksAndCycles) {
  Symbol *base = S("Base"), *mid = S("Mid"), *low = S("Low"), *c1 = S("Cyc1"), *c2 = S("Cyc2");
  EXPECT_TRUE(derivesFrom(mid, base, false, false));
  EXPECT_FALSE(derivesFrom(mid, base, false, true));
  EXPECT_FALSE(derivesFrom(low, base, true, false));
  EXPECT_TRUE(anyBase(low, base));
  EXPECT_TRUE(privatePath(low, base, false));
  EXPECT_FALSE(privatePath(mid, base, false));
  EXPECT_FALSE(derivesFrom(base, base, false, false));
  EXPECT_TRUE(derivesFrom(base, base, true, false));
  // Cyc1 listed as a base of itself through Cyc2: every walk ends.
  c1->bases.addNew()->symbol = c2;
  EXPECT_TRUE(derivesFrom(c1, c2, false, false));
  EXPECT_FALSE(derivesFrom(c1, base, true, false));
  EXPECT_FALSE(anyBase(c1, base));
  EXPECT_FALSE(privatePath(c1, base, false));
  EXPECT_FALSE(visibleMember(*S("Base/pub"), c1, BodyScope(6), true, true, false, false, false));
  c1->bases.clear();
}

TEST_F(Visibility, KindAndFullNames) {
  EXPECT_EQ(CodeTest::Narrow(kindName(*S("U"))), "Union");
  EXPECT_EQ(CodeTest::Narrow(kindName(*S("Base"))), "Class");
  EXPECT_EQ(CodeTest::Narrow(kindName(*S("Base/pub"))), "Variable");
  EXPECT_EQ(CodeTest::Narrow(kindName(*S("A/B/f"))), "Function List");
  EXPECT_EQ(CodeTest::Narrow(kindName(*S("A"))), "Namespace");
  Symbol none;
  EXPECT_EQ(kindName(none).length, 0);
  EXPECT_EQ(CodeTest::Narrow(fullName(*S("A/B/f"))), "A.B.f");
  Symbol* f = S("A/B/f");
  ASSERT_EQ(f->overloads.count, 1);
  EXPECT_EQ(CodeTest::Narrow(fullName(*f->overloads[0])), "A.B.f");
  EXPECT_EQ(findSymbol(Str(u"A/B")).operator->(), S("A/B"));
  EXPECT_FALSE(findSymbol(Str(u"A/Missing")));
}

TEST_F(Visibility, TokensUnderPositionsAndOpenBrackets) {
  // Row 11: "void calls() { Obj o; int r; r = o.add(1, 2); call(f(a[1, 2)); }"
  Int i;
  const Token* t = src->tokenCovering(VecI2(6, 11), i);
  ASSERT_TRUE(t);
  EXPECT_EQ(CodeTest::Text(*t), "calls");
  EXPECT_EQ(src->tokens[i], t);
  EXPECT_EQ(src->tokenCovering(VecI2(4, 11), i), nullptr) << "the space between two tokens";
  EXPECT_EQ(i, -1);
  EXPECT_EQ(src->tokenCovering(VecI2(500, 11), i), nullptr);
  const std::string row = CodeTest::Narrow(src->line(11));
  // An unclosed call with an unclosed index inside it; a closed call; an open call before a brace.
  EXPECT_TRUE(src->insideBrackets(VecI2(Int(row.find("a[1")) + 3, 11)));
  EXPECT_FALSE(src->insideBrackets(VecI2(Int(row.find("2);")) + 3, 11)));
  EXPECT_FALSE(src->insideBrackets(VecI2(Int(CodeTest::Narrow(src->line(12)).find("2 ")) + 1, 12)));
}

TEST_F(Visibility, ExpressionSymbolCoversTheWholeCall) {
  const std::string row = CodeTest::Narrow(src->line(11));
  src->cursor = VecI2(Int(row.find("r = o")) + 1, 11);
  src->parseFunctionAtCursor();
  Int add;
  ASSERT_TRUE(src->tokenCovering(VecI2(Int(row.find("add")), 11), add));
  // From "add" the call that follows is part of the expression: its overload, chosen by the
  // arguments up to the closing parenthesis (the statement's ";" is not taken).
  Symbol* list = Defined("Obj/add");
  ASSERT_TRUE(list && list->overloads.count == 2);
  EXPECT_EQ(src->exprSymbolAt(add, false), list->overloads[1]());
  // The name alone: the function list.
  EXPECT_EQ(src->exprSymbolAt(add, true), list);
  // The object's own name.
  EXPECT_EQ(src->exprSymbolAt(add - 2, false), src->tokens[add - 2]->symbol());
  EXPECT_EQ(src->exprSymbolAt(-1, true), nullptr);
}

}  // namespace
