/*
 * Exercises the code editor's symbols directly, without parsing text: how keys name them, how
 * scopes, bases and usings are searched, how overload lists form, how types resolve, and when a
 * symbol is reset or freed. The tests build small symbol graphs by hand through a Defined list,
 * which holds one definition per entry and takes them back when it goes out of scope. Two
 * lifetimes run side by side: definitions decide whether lookups see a symbol, while references
 * held by SymbolPtr decide whether it stays in the global table. Because that table is shared by
 * the tests, each one uses key prefixes of its own and leaves nothing defined behind.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "code_fixture.h"
#include "editor/code/symbol.h"
#include "engine/core/chars.h"
#include "tests/support/cpu_time.h"

using namespace OE;
using namespace OE::Edit;

namespace {

// Defines key and declares it once, keeping the definition in the list.
Symbol* Declare(_Memc<SymbolPtr>& defined, const std::string& key, SymbolKind kind, Symbol* parent = nullptr) {
  // The list entry carries the definition, so it has to stay in the list until it is undefined.
  // Callers get the symbol itself, not the entry, and can go on adding to the list while they use
  // it.
  SymbolPtr& p = *defined.addNew();
  p.define(Str(key.c_str()));
  p->declare(SymbolPtr(parent), kind, 0, nullptr);
  return p();
}

// The base is held by a counted reference, so bases that form a cycle keep each other alive.
// Undefining the classes empties their base lists and breaks such a cycle.
void AddBase(Symbol* cls, Symbol* base) { cls->bases.addNew()->symbol = base; }

// Undefines everything in the list (as a source does before reparsing).
struct Defined {
  _Memc<SymbolPtr> list;
  ~Defined() {
    // Runs backwards so that members, which are defined after their scope, go before it. A test
    // may already have undefined an entry; that leaves an empty pointer here, and undefining it
    // again has to be harmless.
    for (Int i = list.count - 1; i >= 0; i--) list[i].undefine();
  }
  Symbol* operator()(const std::string& key, SymbolKind kind, Symbol* parent = nullptr) {
    return Declare(list, key, kind, parent);
  }
};

// Uses find, which does not create a missing symbol as get does. The reference taken here ends
// with the call, so asking does not keep a symbol alive.
bool Found(const char* key) {
  SymbolPtr p;
  p.find(Str(key));
  return bool(p);
}

}  // namespace

TEST(Symbols, KeysDifferingInCaseOrSeparatorNameOneSymbol) {
  Defined d;
  Symbol* ns = d("CaseNs", SYMBOL_NAMESPACE);
  Symbol* v = d("CaseNs/Value", SYMBOL_VAR, ns);
  EXPECT_EQ(CodeTest::Narrow(v->name), "Value");
  EXPECT_EQ(CodeTest::Narrow(v->path), "CaseNs/Value/");
  EXPECT_FALSE(v->upper);
  SymbolPtr p;
  EXPECT_EQ(p.find(Str("caseNS/value"))(), v);
  EXPECT_EQ(p.find(Str("CASENS\\VALUE"))(), v);
  // The two flags are "search the bases too" and "search the scope's own members". Each lookup
  // gets a newly generated UID to tell its walk from earlier ones.
  EXPECT_EQ(FindChild(Str("value"), ns, false, true, UID().generate())(), v);
  EXPECT_EQ(FindSymbol(Str("VALUE"), ns, _Memc<SymbolPtr>())(), v);
  // The key has lower-case letters in its scope part, so only the last part counts for the flag.
  // The symbol has no other holder and leaves the table at the end of this statement.
  EXPECT_TRUE(SymbolPtr::get(Str("CaseNs/MAX_SIZE"))->upper);
  EXPECT_EQ(p.require(Str("casens"))(), ns);
  EXPECT_EQ(ns->definitions, 1) << "require adds no definition";
}

TEST(Symbols, NamesFromTheKeyShareOneBlockAndGrowApart) {
  const Int before = LiveAllocations();
  {
    Symbol s;
    struct Case {
      const char* key;
      const char* name;
    };
    for (const Case& c : {Case{"Outer/Inner/member", "member"}, Case{"x", "x"}, Case{"Outer/Inner/", ""}}) {
      ASSERT_TRUE(s.load(Str(c.key)));  // loading again releases the names before
      // One block more than at the start on each round, so the name, the full name and the path
      // lie in a single allocation and the previous round's block has been released.
      EXPECT_EQ(LiveAllocations(), before + 1) << c.key;
      EXPECT_EQ(CodeTest::Narrow(s.name), c.name);
      EXPECT_EQ(CodeTest::Narrow(s.full_name), c.key);
      // The path is the key plus one separator, even if the key already ends in one:
      // "Outer/Inner/" has an empty name and the path "Outer/Inner//".
      EXPECT_EQ(CodeTest::Narrow(s.path), std::string(c.key) + "/");
    }
    // The pieces grow into blocks of their own; the shared one stays with the name.
    ASSERT_TRUE(s.load(Str("a/b")));
    s.path += Str("child/");
    s.full_name += u'!';
    EXPECT_EQ(CodeTest::Narrow(s.path), "a/b/child/");
    EXPECT_EQ(CodeTest::Narrow(s.full_name), "a/b!");
    EXPECT_EQ(CodeTest::Narrow(s.name), "b");
    // Three blocks: the shared one still used by the name, one for the grown path and one for the
    // grown full name.
    EXPECT_EQ(LiveAllocations(), before + 3);
    // A copy owns its names.
    Symbol copy(s);
    // Reloading the original replaces its names, so a copy that merely pointed into them would
    // fail the next check.
    s.load(Str("c"));
    EXPECT_EQ(CodeTest::Narrow(copy.path), "a/b/child/");
  }
  EXPECT_EQ(LiveAllocations(), before);
}

TEST(Symbols, MembersAreFoundThroughBasesAndCyclesEnd) {
  Defined d;
  Symbol* a = d("BaseA", SYMBOL_CLASS);
  Symbol* b = d("BaseB", SYMBOL_CLASS);
  Symbol* c = d("BaseC", SYMBOL_CLASS);
  Symbol* m = d("BaseA/m", SYMBOL_VAR, a);
  AddBase(b, a);
  AddBase(c, b);
  EXPECT_EQ(FindChild(Str("m"), c, true, true, UID().generate())(), m) << "through the base of a base";
  EXPECT_FALSE(FindChild(Str("m"), c, false, true, UID().generate())) << "without bases";
  Symbol* own = d("BaseC/own", SYMBOL_VAR, c);
  EXPECT_EQ(FindChild(Str("own"), c, true, true, UID().generate())(), own);
  // "own" is a direct member of the start class and is passed over when only bases are asked for,
  // while "m" on the next line still turns up two levels down.
  EXPECT_FALSE(FindChild(Str("own"), c, true, false, UID().generate())) << "not direct: only the bases";
  EXPECT_EQ(FindChild(Str("m"), c, true, false, UID().generate())(), m);

  // A class naming itself as its base, and two classes naming each other, end the walk.
  Symbol* self = d("BaseSelf", SYMBOL_CLASS);
  AddBase(self, self);
  Symbol* p = d("BaseP", SYMBOL_CLASS);
  Symbol* q = d("BaseQ", SYMBOL_CLASS);
  AddBase(p, q);
  AddBase(q, p);
  // The base that leads out of the cycle is added after the one that closes it, so the walk must
  // skip the class it has already visited and carry on with the remaining bases rather than stop.
  AddBase(q, a);
  EXPECT_FALSE(FindChild(Str("missing"), self, true, true, UID().generate()));
  EXPECT_EQ(FindChild(Str("m"), p, true, true, UID().generate())(), m);
  EXPECT_FALSE(FindChild(Str("missing"), p, true, true, UID().generate()));

  // Forty levels of two bases that share the next level: visiting a shared base more than
  // once would take 2^40 steps.
  std::vector<Symbol*> level;
  Symbol* first = nullptr;
  for (int i = 0; i < 40; i++) {
    Symbol* left = d("Lattice/L" + std::to_string(i), SYMBOL_CLASS);
    Symbol* right = d("Lattice/R" + std::to_string(i), SYMBOL_CLASS);
    // Each new pair becomes the bases of both classes of the pair before, so L0 and R0 are nearest
    // to the start and L39 and R39 are deepest.
    if (!level.empty()) {
      AddBase(level[0], left);
      AddBase(level[0], right);
      AddBase(level[1], left);
      AddBase(level[1], right);
    }
    level = {left, right};
    if (!first) first = left;
  }
  Symbol* top = d("Lattice/Top", SYMBOL_CLASS);
  AddBase(top, first);
  // After the loop the pair in hand is the deepest one, so this member can be reached only by
  // going down through all forty levels.
  Symbol* deep = d("Lattice/R39/deep", SYMBOL_VAR, level[1]);
  const auto start = TestSupport::ThreadCpuTime();
  EXPECT_EQ(FindChild(Str("deep"), top, true, true, UID().generate())(), deep);
  // A name that does not exist is the worst case: no early hit can cut the walk short. The limit
  // is on the thread's CPU time, so waiting for a busy machine does not count.
  EXPECT_FALSE(FindChild(Str("absent"), top, true, true, UID().generate()));
  EXPECT_LT(TestSupport::ThreadCpuTime() - start, std::chrono::seconds(2));
}

TEST(Symbols, FindSymbolSearchesScopesOutwardThenUsingsLastFirst) {
  Defined d;
  Symbol* outer = d("Order", SYMBOL_NAMESPACE);
  Symbol* inner = d("Order/Inner", SYMBOL_CLASS, outer);
  Symbol* u1 = d("OrderU1", SYMBOL_NAMESPACE);
  Symbol* u2 = d("OrderU2", SYMBOL_NAMESPACE);
  _Memc<SymbolPtr> usings;
  usings.add(SymbolPtr(u1));
  usings.add(SymbolPtr(u2));
  // From here the same name is defined again and again, from the weakest place to the strongest.
  // Each new definition must hide the one found before, so the order of these steps is the
  // precedence being tested, read backwards.
  Symbol* inU1 = d("OrderU1/name", SYMBOL_VAR, u1);
  EXPECT_EQ(FindSymbol(Str("name"), inner, usings)(), inU1);
  Symbol* inU2 = d("OrderU2/name", SYMBOL_VAR, u2);
  EXPECT_EQ(FindSymbol(Str("name"), inner, usings)(), inU2) << "the last using first";
  Symbol* global = d("name", SYMBOL_VAR);
  EXPECT_EQ(FindSymbol(Str("name"), inner, usings)(), global) << "the global scope before the usings";
  Symbol* inOuter = d("Order/name", SYMBOL_VAR, outer);
  EXPECT_EQ(FindSymbol(Str("name"), inner, usings)(), inOuter);
  Symbol* inInner = d("Order/Inner/name", SYMBOL_VAR, inner);
  EXPECT_EQ(FindSymbol(Str("name"), inner, usings)(), inInner);

  // A class's constructor has the class's name: the lookup skips it and finds the class.
  Symbol* ctor = d("Order/Inner/Inner", SYMBOL_FUNC_LIST, inner);
  ctor->modifiers |= MODIF_CTOR;
  // The search starts inside the class, passes over the constructor there, and finds the class as
  // a member of the enclosing namespace.
  EXPECT_EQ(FindInScopes(Str("Inner"), inner)(), inner);
  EXPECT_EQ(FindSymbol(Str("Inner"), inner, usings)(), inner);
}

TEST(Symbols, OverloadsDisplayTheirListAndLeaveItAtTheirLastDefinition) {
  Defined d;
  Symbol* cls = d("Ops", SYMBOL_CLASS);
  SymbolPtr list = SymbolPtr(d("Ops/+=", SYMBOL_VAR, cls));
  // Both start as the list's own symbol. declareFunction takes the pointer by reference and
  // redirects it to the new overload, so each call needs a fresh copy, and "list" itself keeps
  // naming the list.
  SymbolPtr first = list, second = list;
  declareFunction(d.list, first, 5, nullptr, false);
  EXPECT_EQ(list->kind, SYMBOL_FUNC_LIST);
  declareFunction(d.list, second, 6, nullptr, false);
  ASSERT_EQ(list->overloads.count, 2);
  EXPECT_EQ(first->kind, SYMBOL_FUNC);
  EXPECT_EQ(first->parent(), cls) << "an overload belongs to the list's scope";
  EXPECT_EQ(first->token, 5);
  EXPECT_FALSE(first->named);
  EXPECT_EQ(CodeTest::Narrow(first->displayName()), "operator+=");
  EXPECT_EQ(CodeTest::Narrow(list->displayName()), "+=");
  // The path "Ops/+=/" has 7 characters and the unique name 8, which gives 15 here.
  EXPECT_EQ(first->full_name.length, list->path.length + 8) << "the list's path and a unique name";

  Symbol* f = d("Ops/size", SYMBOL_VAR, cls);
  SymbolPtr fo(f);
  declareFunction(d.list, fo, 7, nullptr, false);
  EXPECT_EQ(CodeTest::Narrow(fo->displayName()), "size");
  SymbolPtr fp(d("Ops/callback", SYMBOL_VAR, cls));
  // The pointer depth is set before the declaration, as for a variable that points to a function.
  // Such a symbol becomes a function kind without turning into a list, and still counts as a
  // variable.
  fp->ptr = 1;
  SymbolPtr pointer = fp;
  declareFunction(d.list, pointer, 8, nullptr, true);
  EXPECT_EQ(pointer(), fp()) << "a function pointer stays one symbol";
  EXPECT_EQ(fp->kind, SYMBOL_FUNC);
  EXPECT_TRUE(fp->isVariable());
  EXPECT_EQ(CodeTest::Narrow(fp->displayName()), "callback");

  // Undefining the overloads' definitions (they sit in the defined list) removes each from
  // the list; the list stays while its own definition lasts.
  Symbol* o1 = list->overloads[0]();
  // The overload's definition was added to this list by declareFunction, so it has to be looked up
  // by its symbol. "first" still refers to the symbol, which keeps the raw pointer valid after the
  // definition is gone.
  for (Int i = d.list.count - 1; i >= 0; i--)
    if (d.list[i] == o1) d.list[i].undefine();
  ASSERT_EQ(list->overloads.count, 1);
  EXPECT_EQ(list->overloads[0](), second());
  for (Int i = d.list.count - 1; i >= 0; i--)
    if (d.list[i] == second()) d.list[i].undefine();
  EXPECT_EQ(list->overloads.count, 0);
  EXPECT_EQ(list->kind, SYMBOL_FUNC_LIST);
  EXPECT_EQ(FindChild(Str("+="), cls, false, true, UID().generate())(), list());
}

TEST(Symbols, TheLastUndefineResetsAndHidesButKeepsTheName) {
  Symbol* s;
  SymbolPtr held;
  {
    Defined d;
    Symbol* ns = d("Gone", SYMBOL_NAMESPACE);
    s = d("Gone/Thing", SYMBOL_CLASS, ns);
    held = s;
    SymbolPtr second;
    // The key differs only in case, so this adds a second definition to the same symbol instead of
    // making a new one.
    second.define(Str("Gone/thing"));
    second->declare(SymbolPtr(), SYMBOL_VAR, 99, nullptr);
    EXPECT_EQ(s->kind, SYMBOL_CLASS) << "only the first declaration counts";
    EXPECT_EQ(s->definitions, 2);
    second.undefine();
    EXPECT_FALSE(second);
    EXPECT_TRUE(FindChild(Str("Thing"), ns, false, true, UID().generate()));
    // These fields are filled so that the reset has something to clear. The checks below show that
    // the specifier flag, the token and the kind survive it, while modifiers, dimensions, bases
    // and the value's pointer depth do not.
    s->modifiers = MODIF_UNION;
    s->specifier = true;
    s->token = 12;
    s->dims.add(3);
    s->bases.addNew()->symbol = ns;
    s->value.ptr = 2;
  }
  EXPECT_EQ(s->definitions, 0);
  EXPECT_FALSE(FindChild(Str("Thing"), nullptr, false, true, UID().generate()));
  SymbolPtr again;
  EXPECT_FALSE(FindInScopes(Str("Gone"), nullptr)) << "the namespace is undefined too";
  EXPECT_EQ(again.find(Str("Gone/Thing"))(), s) << "still in the table while referenced";
  EXPECT_EQ(CodeTest::Narrow(s->name), "Thing");
  EXPECT_EQ(CodeTest::Narrow(s->full_name), "Gone/Thing");
  EXPECT_EQ(s->kind, SYMBOL_CLASS);
  EXPECT_TRUE(s->specifier);
  EXPECT_EQ(s->token, 12);
  EXPECT_EQ(s->modifiers, 0u);
  EXPECT_FALSE(s->is_type);
  EXPECT_FALSE(s->parent);
  EXPECT_EQ(s->dims.count + s->bases.count + s->value.ptr, 0);
  EXPECT_EQ(s->decl_end, -1);
  // Both pointers have to go: the find above gave "again" a reference of its own, and either one
  // would keep the symbol in the table.
  held.clear();
  again.clear();
  EXPECT_FALSE(Found("Gone/Thing")) << "the last reference frees it";
}

TEST(Symbols, DroppingTheLastReferenceFreesTheWholeChain) {
  // Other symbols around the chain, so that the removals move elements of the table.
  std::vector<SymbolPtr> others;
  for (int i = 0; i < 100; i++) others.push_back(SymbolPtr::get(Str(("ChainOther" + std::to_string(i)).c_str())));
  Int held = Symbols.elms();
  {
    // The holder is made last: the symbols it frees are removed while it is being removed.
    SymbolPtr parent = SymbolPtr::get(Str("Chain"));
    parent->parent = SymbolPtr::get(Str("ChainRoot"));
    SymbolPtr value = SymbolPtr::get(Str("Chain/ValueType"));
    value->bases.addNew()->symbol = SymbolPtr::get(Str("Chain/Base"));
    SymbolPtr arg = SymbolPtr::get(Str("Chain/Arg"));
    _Memc<SymbolPtr> overloads;
    for (int i = 0; i < 5; i++) overloads.add(SymbolPtr::get(Str(("Chain/Top/o" + std::to_string(i)).c_str())));
    overloads[0]->params.add(SymbolPtr::get(Str("Chain/Top/o0/param")));
    SymbolPtr top = SymbolPtr::get(Str("Chain/Top"));
    top->parent = parent;
    top->value.symbol = value;
    top->value.templates.addNew()->symbol = arg;
    top->overloads = overloads;
    // Dropping the local pointers leaves "top" as the only way to the chain, so its destruction at
    // the end of the block must release everything else in turn.
    parent.clear();
    value.clear();
    arg.clear();
    overloads.clear();
    // Twelve new symbols: Top, Chain, ChainRoot, ValueType, Base, Arg, the five overloads and the
    // one parameter.
    EXPECT_EQ(Symbols.elms(), held + 12);
  }
  EXPECT_EQ(Symbols.elms(), held) << "every symbol of the chain left the table";
  for (const char* key : {"Chain/Top", "Chain", "ChainRoot", "Chain/ValueType", "Chain/Arg", "Chain/Base",
                          "Chain/Top/o0", "Chain/Top/o4", "Chain/Top/o0/param"})
    EXPECT_FALSE(Found(key)) << key;
  for (int i = 0; i < 100; i++) {
    std::string key = "ChainOther" + std::to_string(i);
    SymbolPtr p;
    // Finding each bystander under its own key shows that the table's lookup still works after the
    // removals have moved its elements.
    EXPECT_EQ(p.find(Str(key.c_str()))(), others[i]()) << key;
    EXPECT_EQ(CodeTest::Narrow(others[i]->full_name), key);
  }
}

TEST(Symbols, FinalAndSetFollowTypedefsAndBindings) {
  Defined d;
  Symbol* cls = d("TypeCls", SYMBOL_CLASS);
  Symbol* ptrDef = d("TypePtr", SYMBOL_TYPEDEF);  // typedef TypeCls* TypePtr
  ptrDef->value.symbol = cls;
  ptrDef->value.ptr = 1;
  Symbol* var = d("typeVar", SYMBOL_VAR);  // TypePtr* typeVar
  var->value.symbol = ptrDef;
  var->value.ptr = 1;
  Int ptr = -1;
  EXPECT_EQ(SymbolType::final(var, ptr, nullptr), cls);
  // The depths along the way add up: 1 from the variable and 1 from the typedef. The -1 set before
  // the call shows that the result replaces the old value instead of adding to it.
  EXPECT_EQ(ptr, 2);
  EXPECT_EQ(SymbolType::final(nullptr, ptr, nullptr), nullptr);
  EXPECT_EQ(ptr, 0);

  // An unbound template parameter is its own result; a bound one leads to its binding.
  Symbol* param = d("TypeTpl/T", SYMBOL_TYPENAME);
  Symbol* member = d("TypeTpl/member", SYMBOL_VAR);
  member->value.symbol = param;
  EXPECT_EQ(SymbolType::final(member, ptr, nullptr), param);
  _Memc<SymbolType> bindings;
  SymbolType& b = *bindings.addNew();
  b.param = param;
  b.symbol = ptrDef;
  b.ptr = 1;
  // The member's type is T, which is bound to TypePtr with depth 1; the typedef adds another 1 on
  // the way to the class, so the depth is 2.
  EXPECT_EQ(SymbolType::final(member, ptr, &bindings), cls);
  EXPECT_EQ(ptr, 2);

  // A cycle of typedefs ends.
  Symbol* loopA = d("TypeLoopA", SYMBOL_TYPEDEF);
  Symbol* loopB = d("TypeLoopB", SYMBOL_TYPEDEF);
  loopA->value.symbol = loopB;
  loopB->value.symbol = loopA;
  Symbol* r = SymbolType::final(loopA, ptr, nullptr);
  // Which of the two the walk stops on is left open; what matters is that it returns at all.
  EXPECT_TRUE(r == loopA || r == loopB);

  SymbolType t;
  t.set(var, 0, MODIF_CONST, nullptr, nullptr);
  EXPECT_EQ(t.symbol(), cls) << "the variable's value, then the typedef, merged in";
  EXPECT_EQ(t.ptr, 2);
  EXPECT_EQ(t.modifiers, UInt(MODIF_CONST));
  SymbolType u;
  u.set(param, 0, 0, nullptr, &bindings);
  EXPECT_EQ(u.symbol(), cls);
  EXPECT_EQ(u.ptr, 2);
  SymbolType w;
  w.set(loopA, 0, 0, nullptr, nullptr);  // ends on the cycle
  EXPECT_TRUE(w.symbol == loopA || w.symbol == loopB);

  // merge appends template arguments, each expanded against the arguments so far.
  SymbolType v;
  v.symbol = cls;
  v.ptr = 1;
  v.modifiers = MODIF_REF;
  SymbolType& arg = *v.templates.addNew();
  arg.symbol = ptrDef;
  SymbolType m;
  m.modifiers = MODIF_CONST;
  // Modifiers are combined, so const and reference are both set afterwards. The argument TypePtr
  // is stored in its resolved form, as TypeCls with depth 1.
  m.merge(v);
  EXPECT_EQ(m.symbol(), cls);
  EXPECT_EQ(m.ptr, 1);
  EXPECT_EQ(m.modifiers, UInt(MODIF_CONST | MODIF_REF));
  ASSERT_EQ(m.templates.count, 1);
  EXPECT_EQ(m.templates[0].symbol(), cls);
  EXPECT_EQ(m.templates[0].ptr, 1);
}

TEST(Symbols, DeclareLocalSpacesAndUniqueNames) {
  Str a = UniqueName(), b = UniqueName();
  EXPECT_EQ(a.length, 8);
  EXPECT_FALSE(Equal(a.data, b.data, true));
  for (Int i = 0; i < a.length; i++) EXPECT_TRUE(HexDigitValue(a.data[i]) >= 0);

  SymbolPtr fn;
  {
    // Declared before the definitions, so it is destroyed after them: the function is undefined
    // while its source still exists.
    Source src;
    Defined d;
    Symbol* ns = d("Spaces", SYMBOL_NAMESPACE);
    Symbol* f = d("Spaces/f", SYMBOL_FUNC, ns);
    f->level = ns->level + 1;
    // This reference outlives the block and keeps the function's symbol alive, so that its state
    // can be examined once the source has gone.
    fn = f;
    f->source = &src;
    EXPECT_EQ(f->level, 1);
    EXPECT_TRUE(f->isVariable() == false);
    Symbol* s0 = src.newLocalSpace(f, 4);
    Symbol* s1 = src.newLocalSpace(f, 9);
    // Local spaces are named by the function's child counter, counting from 0, and each lies one
    // level below the function: level 1 for it, 2 for the spaces.
    EXPECT_EQ(CodeTest::Narrow(s0->full_name), "Spaces/f/0");
    EXPECT_EQ(CodeTest::Narrow(s1->full_name), "Spaces/f/1");
    EXPECT_EQ(f->child_counter, 2);
    EXPECT_EQ(s1->kind, SYMBOL_SPACE);
    EXPECT_EQ(s1->parent(), f);
    EXPECT_EQ(s1->source, &src);
    EXPECT_EQ(s1->token, 9);
    EXPECT_EQ(s1->level, 2);
    EXPECT_FALSE(s1->named);
    EXPECT_TRUE(s1->displayName().length == 0);
    EXPECT_EQ(src.symbols.count, 2);
    EXPECT_TRUE(Found("Spaces/f/1"));
  }
  EXPECT_FALSE(Found("Spaces/f/1")) << "the source undefined its spaces when it went away";
  EXPECT_EQ(fn->definitions, 0);
  EXPECT_EQ(fn->source, nullptr) << "a symbol forgets the source that went away";
}
