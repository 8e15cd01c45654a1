// The declaration parser over small sources: the keyword table, type names, the scope and
// member passes, declarators, template parameters and function bodies.

#include <gtest/gtest.h>

#include "code_fixture.h"
#include "editor/code/basic_type.h"
#include "editor/code/parser.h"

using namespace OE;
using namespace OE::Edit;
using CodeTest::Defined;
using CodeTest::Parse;

namespace {

// A missing symbol gives a text that shows up in the failure message, where reading its name would
// dereference null.
std::string Name(const Symbol* s) { return s ? CodeTest::Narrow(s->name) : "(null)"; }

// The index of the n-th token (from 0) with the text.
Int TokenIndex(const Source& s, const char* text, Int nth = 0) {
  // nth goes down only on a token whose text matches, because && stops before it otherwise. With
  // nth = 1 the first match lowers it to 0 and the second is returned.
  for (Int i = 0; i < s.tokens.count; i++)
    if (s.tokens[i]->is(text) && nth-- == 0) return i;
  return -1;
}

// Parses the body of the function declared at the first token with the text.
void ParseBodyOf(Source& s, const char* name) {
  Int i = TokenIndex(s, name);
  ASSERT_GE(i, 0);
  Symbol* f = s.tokens[i]->symbol();
  ASSERT_TRUE(f);
  // The name's token may hold the function list, while a body belongs to one function. Overload 0
  // is taken, so this helper suits names declared once; the tests fetch a later definition through
  // overloads[1].
  if (f->kind == SYMBOL_FUNC_LIST) f = f->overloads[0]();
  s.parseFunctionBody(*f);
}

}  // namespace

TEST(CodeKeywords, TableDefinesKeywordsScriptTypesAndPreprocessorWords) {
  CodeTest::UseKeywordSymbols();
  // The sum is exact, so a word added to or removed from the table has to be matched here.
  EXPECT_EQ(CodeEditor.keywords.count, 73 + 15 + 10);
  struct Case {
    const char* key;
    SymbolKind kind;
    Int basic_type;
    bool type, specifier;
  } cases[] = {
      {"int", SYMBOL_KEYWORD, BT_INT, true, false},     {"Int", SYMBOL_KEYWORD, BT_INT, true, false},
      {"UInt", SYMBOL_KEYWORD, BT_INT, true, false},    {"Flt", SYMBOL_KEYWORD, BT_FLOAT, true, false},
      {"Dbl", SYMBOL_KEYWORD, BT_DOUBLE, true, false},  {"Char", SYMBOL_KEYWORD, BT_CHAR, true, false},
      {"void", SYMBOL_KEYWORD, BT_VOID, true, false},   {"Bool", SYMBOL_KEYWORD, BT_BOOL, true, false},
      {"const", SYMBOL_KEYWORD, BT_NONE, false, true},  {"unsigned", SYMBOL_KEYWORD, BT_NONE, false, true},
      {"typename", SYMBOL_KEYWORD, BT_NONE, false, true}, {"return", SYMBOL_KEYWORD, BT_NONE, false, false},
      {"#if", SYMBOL_PREPROC, BT_NONE, false, false},   {"#define", SYMBOL_PREPROC, BT_NONE, false, false},
  };
  for (const Case& c : cases) {
    Symbol* s = Defined(c.key);
    ASSERT_TRUE(s) << c.key;
    EXPECT_EQ(s->kind, c.kind) << c.key;
    EXPECT_EQ(s->basic_type, c.basic_type) << c.key;
    EXPECT_EQ(s->is_type, c.type) << c.key;
    EXPECT_EQ(s->specifier, c.specifier) << c.key;
  }
  EXPECT_EQ(Defined("Int"), Defined("int")) << "keys compare without case";
  // "int" and "Int" lead to this one symbol, yet it counts a single definition.
  EXPECT_EQ(Defined("int")->definitions, 1);

  // A damaged table defines nothing and names its line.
  for (const char* bad : {"int keyword int\nlong keyword longer\n", "x keyword int specifier extra\n",
                          "y macro\n", "z preprocessor int\n"}) {
    _Memc<SymbolPtr> defined;
    Int line = 0;
    EXPECT_FALSE(DefineKeywordSymbols(Str(bad), defined, &line)) << bad;
    // Failure is all or nothing: the list stays empty even when the text has several lines. The
    // line starts at 0, so a value of 1 or more shows that it was reported.
    EXPECT_EQ(defined.count, 0);
    EXPECT_GE(line, 1);
  }
}

TEST(CodeParser, ScopePassDeclaresClassesOnceWithTheirAccessAndEnums) {
  {
    auto s = Parse("class PA; class PA {};\nfriend class PB;\nstruct PS { int y; };");
    Symbol* a = Defined("PA");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->kind, SYMBOL_CLASS);
    EXPECT_EQ(a->definitions, 1) << "the forward declaration declares nothing";
    EXPECT_TRUE(a->named);
    EXPECT_FALSE(Defined("PB")) << "a friend declaration declares nothing";
    ASSERT_TRUE(Defined("PS/y"));
    // Public has no bit of its own: it is the state with no access bit set, so the masked
    // modifiers are compared with 0.
    EXPECT_EQ(Defined("PS/y")->modifiers & MODIF_ACCESS, 0u);
    EXPECT_EQ(Defined("PS/y")->value.symbol(), Defined("int"));
  }
  // A class's default access: private in a C++ source, public in a script source; a struct's
  // is public in both.
  for (bool foreign : {true, false}) {
    // The source goes out of scope at the end of each round, before the next round parses the same
    // class names again.
    auto s = Parse("class PC { int x; };\nstruct PT { int y; };", foreign);
    ASSERT_TRUE(Defined("PC/x")) << foreign;
    EXPECT_EQ(Defined("PC/x")->modifiers & MODIF_ACCESS, foreign ? UInt(MODIF_PRIVATE) : 0u);
    EXPECT_EQ(Defined("PT/y")->modifiers & MODIF_ACCESS, 0u);
  }
  {
    // Anonymous enum at the global scope; declarations after it stay global.
    auto s = Parse("enum { RED, GREEN = 2, BLUE };\nint after;");
    Symbol* red = Defined("RED");
    ASSERT_TRUE(red);
    EXPECT_EQ(red->kind, SYMBOL_ENUM_ELM);
    ASSERT_TRUE(Defined("GREEN"));
    ASSERT_TRUE(Defined("BLUE"));
    // An enum constant reaches its enum through value. Its parent stays null at the global scope,
    // so the enum has to be fetched this way, having no written name to look up.
    Symbol* e = red->value.symbol();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, SYMBOL_ENUM);
    EXPECT_TRUE(e->modifiers & MODIF_ANONYMOUS);
    EXPECT_EQ(Defined("BLUE")->value.symbol(), e);
    EXPECT_FALSE(red->parent);
    ASSERT_TRUE(Defined("after"));
    EXPECT_FALSE(Defined("after")->parent);
  }
  {
    // An anonymous union's members belong to the class around it; a reopened namespace keeps
    // its key; a second class of the same key gets a unique suffix.
    auto s = Parse("class PK { union { int i; float f; }; };\nnamespace PN { int a; }\nnamespace PN { int b; }\n"
                   "class PD {}; class PD {};");
    // The union adds no level to the key: its members are found directly under PK, and their
    // parent is PK too.
    ASSERT_TRUE(Defined("PK/i"));
    ASSERT_TRUE(Defined("PK/f"));
    EXPECT_EQ(Defined("PK/i")->parent(), Defined("PK"));
    // Each opening of the namespace counts as a definition of the same symbol, and the members of
    // both stay reachable under it.
    EXPECT_EQ(Defined("PN")->definitions, 2);
    EXPECT_TRUE(Defined("PN/a") && Defined("PN/b"));
    EXPECT_EQ(Defined("PD")->definitions, 1);
    Int duplicates = 0;
    // The suffix isn't known beforehand, so the second class can't be looked up by key. The
    // source's own symbols are searched for the prefix "PD_" instead, which must be followed by
    // exactly 8 characters, 11 in all.
    for (Int i = 0; i < s->symbols.count; i++) {
      Symbol* d = s->symbols[i]();
      std::string key = CodeTest::Narrow(d->full_name);
      if (key.rfind("PD_", 0) == 0) {
        duplicates++;
        EXPECT_EQ(key.size(), 3u + 8u) << key;
        // Not being named sets the duplicate apart from the first class, which keeps the plain key
        // PD.
        EXPECT_FALSE(d->named);
        EXPECT_EQ(d->kind, SYMBOL_CLASS);
      }
    }
    EXPECT_EQ(duplicates, 1);
  }
}

TEST(CodeParser, DeclaratorsGiveVariablesFunctionsOperatorsAndTypedefs) {
  auto s = Parse(
      "int da, *db, dc[4][2];\n"
      "void df(); void df(int);\n"
      "class Vec { Vec operator+(const Vec& v) const; operator int(); };\n"
      "typedef int* PInt;\n"
      "class Foo {}; typedef const Foo Bar;\n"
      "template<typename T, int N> class Arr {};\n"
      "int (*fp)(int);\n"
      "static const float df2 = 1.5f;");
  ASSERT_TRUE(Defined("da") && Defined("db") && Defined("dc"));
  // The star belongs to one declarator, not to the shared type: in "int da, *db" the level is 1
  // for db and 0 for da.
  EXPECT_EQ(Defined("db")->value.ptr, 1);
  EXPECT_EQ(Defined("da")->value.ptr, 0);
  Symbol* c = Defined("dc");
  ASSERT_EQ(c->dims.count, 2);
  // Dimensions are kept in written order, so dc[4][2] gives 4 and then 2.
  EXPECT_EQ(c->dims[0], 4);
  EXPECT_EQ(c->dims[1], 2);

  Symbol* f = Defined("df");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->kind, SYMBOL_FUNC_LIST);
  // The two declarations stay separate overloads although neither ends up with a parameter symbol,
  // so a count of parameter symbols can't tell them apart.
  ASSERT_EQ(f->overloads.count, 2);
  EXPECT_EQ(f->overloads[0]->params.count, 0);
  EXPECT_EQ(f->overloads[1]->params.count, 0) << "an unnamed parameter declares no symbol";
  EXPECT_EQ(f->overloads[0]->kind, SYMBOL_FUNC);

  // An operator's key is its bare sign under the class. A conversion operator has no sign, so it
  // is filed under "operator" and marked as not named, with the target type as its value.
  Symbol* plus = Defined("Vec/+");
  ASSERT_TRUE(plus);
  EXPECT_EQ(plus->kind, SYMBOL_FUNC_LIST);
  ASSERT_EQ(plus->overloads.count, 1);
  Symbol* op = plus->overloads[0]();
  EXPECT_EQ(op->value.symbol(), Defined("Vec"));
  ASSERT_EQ(op->params.count, 1);
  EXPECT_EQ(Name(op->params[0]()), "v");
  EXPECT_TRUE(op->params[0]->modifiers & MODIF_CONST);
  EXPECT_TRUE(op->params[0]->modifiers & MODIF_REF);
  Symbol* conversion = Defined("Vec/operator");
  ASSERT_TRUE(conversion);
  EXPECT_FALSE(conversion->named);
  ASSERT_EQ(conversion->overloads.count, 1);
  EXPECT_EQ(conversion->overloads[0]->value.symbol(), Defined("int"));

  Symbol* pint = Defined("PInt");
  ASSERT_TRUE(pint);
  EXPECT_EQ(pint->kind, SYMBOL_TYPEDEF);
  EXPECT_EQ(pint->value.symbol(), Defined("int"));
  EXPECT_EQ(pint->value.ptr, 1) << "the declarator's pointer level survives the target's resolution";
  Symbol* bar = Defined("Bar");
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->value.symbol(), Defined("Foo"));
  // The typedef's const is kept with the type it stands for, in value.modifiers; the const of the
  // parameter v above is read from the symbol's own modifiers.
  EXPECT_TRUE(bar->value.modifiers & MODIF_CONST);

  Symbol* arr = Defined("Arr");
  ASSERT_TRUE(arr);
  ASSERT_EQ(arr->template_params.count, 2);
  EXPECT_EQ(Name(arr->template_params[0]()), "T");
  EXPECT_EQ(arr->template_params[0]->kind, SYMBOL_TYPENAME);
  EXPECT_EQ(Name(arr->template_params[1]()), "N");
  // A parameter with a type in front is a variable of that type, here an int, while one after
  // typename is a type name itself.
  EXPECT_EQ(arr->template_params[1]->kind, SYMBOL_VAR);
  EXPECT_EQ(arr->template_params[1]->value.symbol(), Defined("int"));

  Symbol* fp = Defined("fp");
  ASSERT_TRUE(fp);
  EXPECT_EQ(fp->kind, SYMBOL_FUNC) << "a function pointer is itself the function";
  // The symbol's own ptr holds the star of (*fp), and value.ptr holds the level of the returned
  // type. A function returning int* would show its star in the second one.
  EXPECT_EQ(fp->ptr, 1);
  EXPECT_EQ(fp->value.ptr, 0);

  Symbol* d2 = Defined("df2");
  ASSERT_TRUE(d2);
  // Masking with all three flags and comparing for equality demands that each is set, where a
  // plain test of the mask would pass with one.
  EXPECT_EQ(d2->modifiers & (MODIF_STATIC | MODIF_CONST | MODIF_INIT), UInt(MODIF_STATIC | MODIF_CONST | MODIF_INIT));
  EXPECT_EQ(CodeTest::Narrow(s->tokens[d2->init_begin]->str()), "1.5f");
  // The range includes its last token, so a value of one token such as 1.5f begins and ends at the
  // same index.
  EXPECT_EQ(d2->init_end, d2->init_begin);
}

TEST(CodeParser, ParametersTakeDefaultsDimensionsAndAccessOfBases) {
  auto s = Parse("void pf(int a, int b = 3, int v[4], void (*cb)(int, float));\n"
                 "class B1 {}; class B2 {};\nclass PDer : protected B1, B2 {};\nstruct PSd : B1 {};",
                 true);
  Symbol* list = Defined("pf");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->overloads.count, 1);
  Symbol* f = list->overloads[0]();
  // The callback counts as one parameter: the int and float inside its own brackets are not added
  // to those of pf.
  ASSERT_EQ(f->params.count, 4);
  EXPECT_EQ(Name(f->params[0]()), "a");
  EXPECT_FALSE(f->params[0]->modifiers & MODIF_INIT);
  Symbol* b = f->params[1]();
  EXPECT_TRUE(b->modifiers & MODIF_INIT);
  EXPECT_EQ(CodeTest::Narrow(s->tokens[b->init_begin]->str()), "3");
  EXPECT_EQ(b->init_end, b->init_begin);
  EXPECT_EQ(b->decl_end, b->init_end) << "the default value lies inside the declarator";
  ASSERT_EQ(f->params[2]->dims.count, 1);
  EXPECT_EQ(f->params[2]->dims[0], 4);
  EXPECT_EQ(Name(f->params[3]()), "cb");
  // A function pointer's value is the type it returns, so cb leads to void and not to a type of
  // its own.
  EXPECT_EQ(f->params[3]->value.symbol(), Defined("void"));

  Symbol* d = Defined("PDer");
  ASSERT_EQ(d->bases.count, 2);
  EXPECT_EQ(d->bases[0].symbol(), Defined("B1"));
  // The access word covers only the base it stands before: B1 is protected, and B2 after the comma
  // falls back to the default.
  EXPECT_EQ(d->bases[0].modifiers, UInt(MODIF_PROTECTED));
  EXPECT_EQ(d->bases[1].symbol(), Defined("B2"));
  EXPECT_EQ(d->bases[1].modifiers, UInt(MODIF_PRIVATE)) << "a class's bases default to private in C++";
  ASSERT_EQ(Defined("PSd")->bases.count, 1);
  EXPECT_EQ(Defined("PSd")->bases[0].modifiers, 0u) << "a struct's to public";
}

TEST(CodeParser, TypeNamesResolveQualifiedGlobalBaseAndTemplateNames) {
  auto s = Parse(
      "namespace TA { class TB { class TC {}; }; }\n"
      "TA::TB::TC q1;\n"
      "class TG {}; namespace TN { class TG {}; ::TG q2; TG q3; }\n"
      "template<typename T, typename U> class TP {};\n"
      "TP<int, float*> q4;\n"
      "template<typename T, int N> class TArr {};\n"
      "TArr<int, 4> q5;\n"
      "TP<Unknown, int> q6;\n");
  ASSERT_TRUE(Defined("q1"));
  EXPECT_EQ(Defined("q1")->value.symbol(), Defined("TA/TB/TC"));
  EXPECT_EQ(Defined("TN/q2")->value.symbol(), Defined("TG")) << "a leading :: looks at the global scope";
  EXPECT_EQ(Defined("TN/q3")->value.symbol(), Defined("TN/TG"));

  Symbol* q4 = Defined("q4");
  ASSERT_TRUE(q4);
  EXPECT_EQ(q4->value.symbol(), Defined("TP"));
  ASSERT_EQ(q4->value.templates.count, 2);
  // Each binding pairs an argument with the template parameter it fills: symbol and ptr describe
  // the argument, param the parameter. So float* gives float with ptr 1, bound to U.
  EXPECT_EQ(q4->value.templates[0].symbol(), Defined("int"));
  EXPECT_EQ(q4->value.templates[0].param(), Defined("TP/T"));
  EXPECT_EQ(q4->value.templates[0].ptr, 0);
  EXPECT_EQ(q4->value.templates[1].symbol(), Defined("float"));
  EXPECT_EQ(q4->value.templates[1].param(), Defined("TP/U"));
  EXPECT_EQ(q4->value.templates[1].ptr, 1);
  Int open = TokenIndex(*s, "<T", 0);
  ASSERT_GE(open, 0) << "template brackets are retagged";

  Symbol* q5 = Defined("q5");
  ASSERT_TRUE(q5) << "a number as a template argument is a value";
  // Only type arguments are bound. The 4 for N leaves no entry, so the list is shorter than the
  // template's parameter list.
  ASSERT_EQ(q5->value.templates.count, 1);
  EXPECT_EQ(q5->value.templates[0].param(), Defined("TArr/T"));
  Symbol* q6 = Defined("q6");
  ASSERT_TRUE(q6) << "an unknown argument is stepped over";
  ASSERT_EQ(q6->value.templates.count, 1);
  EXPECT_EQ(q6->value.templates[0].symbol(), Defined("int"));
  EXPECT_EQ(q6->value.templates[0].param(), Defined("TP/T")) << "it binds the parameter the unknown one would have";

  // ReadType directly: a name after "." is a member, not a type.
  Int dot = TokenIndex(*s, "q1");
  _Memc<SymbolType> bindings;
  Str buffer;
  Int pos = TokenIndex(*s, "TB", 1);
  EXPECT_FALSE(ReadType(s->tokens, pos, buffer, nullptr, bindings, nullptr)) << "a name after :: is no type";
  pos = dot - 5;  // the first token of "TA :: TB :: TC"
  Symbol* q = nullptr;
  // On success three results come back: the type, the scope written in front of it through q, and
  // pos moved past the five tokens of the name to q1.
  EXPECT_EQ(ReadType(s->tokens, pos, buffer, nullptr, bindings, &q), Defined("TA/TB/TC"));
  EXPECT_EQ(q, Defined("TA/TB"));
  EXPECT_EQ(pos, dot);
}

TEST(CodeParser, DeclarationStartTellsDeclarationsFromExpressions) {
  auto s = Parse("class DS {}; int dk;\nvoid dz() { DS (dk); DS (*dfp)(); DS (&dr); }\n");
  // The occurrences of DS count from 0 at the class itself, so 1, 2 and 3 are the three statements
  // in dz. Brackets that open with "*" or "&" make a declaration; DS (dk) holds a plain name and
  // is taken as an expression.
  struct Case {
    const char* at;
    Int nth;
    bool start;
  } cases[] = {{"DS", 1, false}, {"DS", 2, true}, {"DS", 3, true}, {"dk", 0, false}, {"int", 0, true}};
  for (const Case& c : cases) {
    Int pos = TokenIndex(*s, c.at, c.nth);
    ASSERT_GE(pos, 0);
    Symbol* type = nullptr;
    _Memc<SymbolType> bindings;
    Str buffer;
    EXPECT_EQ(IsDeclarationStart(s->tokens, pos, buffer, type, bindings, nullptr, nullptr), c.start)
        << c.at << " " << c.nth;
  }
  // The body pass declares the function pointer and the reference, not the expression.
  ParseBodyOf(*s, "dz");
  Symbol* f = Defined("dz")->overloads[0]();
  // A local's key is the function's path with the name appended directly. The path matters for dk
  // below, because a global dk exists and the bare key would find it.
  EXPECT_TRUE(Defined((CodeTest::Narrow(f->path) + "dfp").c_str()));
  EXPECT_TRUE(Defined((CodeTest::Narrow(f->path) + "dr").c_str()));
  EXPECT_FALSE(Defined((CodeTest::Narrow(f->path) + "dk").c_str()));
}

TEST(CodeParser, ConstructorsInitializersAndFunctionBodies) {
  auto s = Parse(
      "class K { int a, b; K(); ~K(); void m(); };\n"
      "K::K() : a(1), b(2) {}\n"
      "K::~K() {}\n"
      "void K::m() { int i; { float j; } a * b; }\n"
      "class B { void bm(); }; class E : B { void bm(); void g() { base.bm(); } };");
  Symbol* ctors = Defined("K/K");
  ASSERT_TRUE(ctors);
  EXPECT_TRUE(ctors->hidden()) << "a class's name finds the class, not its constructors";
  ASSERT_EQ(ctors->overloads.count, 2) << "the declaration and the definition";
  // Overloads are listed in source order, so 0 is the declaration inside the class and 1 the
  // definition after it, the one that has a body and an initializer list.
  Symbol* ctor = ctors->overloads[1]();
  EXPECT_TRUE(ctor->modifiers & MODIF_CTOR);
  EXPECT_TRUE(ctor->modifiers & MODIF_FUNC_BODY);
  ASSERT_TRUE(Defined("K/~K"));
  EXPECT_TRUE(Defined("K/~K")->overloads[1]->modifiers & MODIF_DTOR);

  // Occurrence 0 of each name is the member's declaration, and 1 is in the initializer list. From
  // a the tokens run a ( 1 ) , b, so a + 2 is the argument and b - 1 the comma.
  Int a = TokenIndex(*s, "a", 1), b = TokenIndex(*s, "b", 1);
  ASSERT_GE(a, 0);
  EXPECT_TRUE(s->tokens[a]->initializer);
  EXPECT_TRUE(s->tokens[a + 1]->initializer) << "the ( after the member";
  EXPECT_FALSE(s->tokens[a + 2]->initializer) << "not the argument";
  EXPECT_TRUE(s->tokens[b - 1]->initializer) << "the comma";
  // The two passes share the work: the first only marks the initializer tokens, and their symbols
  // stay null until parseFunctionBody looks the names up among the members.
  EXPECT_FALSE(s->tokens[a]->symbol) << "resolved by the body pass";
  s->parseFunctionBody(*ctor);
  EXPECT_EQ(s->tokens[a]->symbol(), Defined("K/a"));
  EXPECT_EQ(s->tokens[b]->symbol(), Defined("K/b"));
  ASSERT_EQ(ctor->init_symbols.count, 2);

  Symbol* m = Defined("K/m")->overloads[1]();
  // The definition stands outside the class, and its parent comes from the "K::" in front of its
  // name. Names in the body, such as the member a, are found through it.
  EXPECT_EQ(m->parent(), Defined("K"));
  s->parseFunctionBody(*m);
  EXPECT_TRUE(m->body_parsed);
  Symbol* i = Defined((CodeTest::Narrow(m->path) + "i").c_str());
  ASSERT_TRUE(i) << "i is declared in the function itself";
  EXPECT_EQ(i->value.symbol(), Defined("int"));
  // A nested block has no name, so its key is a number under the function's path; the first one
  // gets 0. Its own path then prefixes what it declares.
  Symbol* space = Defined((CodeTest::Narrow(m->path) + "0").c_str());
  ASSERT_TRUE(space);
  EXPECT_EQ(space->kind, SYMBOL_SPACE);
  Symbol* j = Defined((CodeTest::Narrow(space->path) + "j").c_str());
  ASSERT_TRUE(j) << "j in the local space inside it";
  EXPECT_EQ(j->parent(), space);
  // a is an int member of K and not a type, so the star multiplies. Read as a declaration, the
  // line would have left a local b under the function's path.
  EXPECT_FALSE(Defined((CodeTest::Narrow(m->path) + "b").c_str())) << "'a * b;' declares nothing";

  ParseBodyOf(*s, "g");
  // The first bm is declared in B, the second in E, and the third is the call in g. E has a bm of
  // its own, so the result tells a lookup in the bases from an ordinary one.
  Int bm = TokenIndex(*s, "bm", 2);
  ASSERT_GE(bm, 0);
  EXPECT_EQ(CodeTest::Narrow(s->tokens[bm - 2]->str()), "base");
  EXPECT_EQ(s->tokens[bm]->symbol(), Defined("B/bm")) << "base looks only in the bases";
}
