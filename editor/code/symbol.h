#pragma once

// Symbols of the code editor and the one table that holds them all, keyed by full name like
// a path ("ns/Class/member"), compared without case.

#include "editor/code/symbol_ptr.h"
#include "engine/core/array.h"
#include "engine/core/cache.h"
#include "engine/core/str.h"
#include "engine/core/uid.h"

namespace OE {
namespace Edit {

struct Source;

using SymbolKind = Int;
enum : Int {
  SYMBOL_NONE = 0,
  SYMBOL_KEYWORD = 1,
  SYMBOL_PREPROC = 2,
  SYMBOL_ENUM = 3,
  SYMBOL_ENUM_ELM = 4,
  SYMBOL_TYPEDEF = 5,
  SYMBOL_NAMESPACE = 6,
  SYMBOL_CLASS = 7,
  SYMBOL_TYPENAME = 8,
  SYMBOL_FUNC_LIST = 9,
  SYMBOL_FUNC = 10,
  SYMBOL_VAR = 11,
  SYMBOL_SPACE = 12,
};

enum : UInt {
  MODIF_REF = 0x0001,
  MODIF_CONST = 0x0002,
  MODIF_STATIC = 0x0004,
  MODIF_FRIEND = 0x0008,
  MODIF_INIT = 0x0010,
  MODIF_PRIVATE = 0x0020,
  MODIF_PROTECTED = 0x0040,
  MODIF_ACCESS = MODIF_PRIVATE | MODIF_PROTECTED,
  MODIF_CTOR = 0x0080,
  MODIF_DTOR = 0x0100,
  MODIF_FUNC_BODY = 0x0200,
  MODIF_UNION = 0x1000,
  MODIF_ANONYMOUS = 0x2000,
  MODIF_HIDDEN = MODIF_CTOR | MODIF_DTOR,  // skipped by the scope lookups
};

// A type reference: the named type, pointer level, modifiers and template arguments; with
// param set, the binding of a template parameter.
struct SymbolType {
  SymbolPtr symbol;
  Int ptr = 0;
  UInt modifiers = 0;
  _Memc<SymbolType> templates;
  SymbolPtr param;

  // The innermost type behind variables, functions, typedefs and bound template parameters;
  // ptr gets the sum of the pointer levels on the way.
  static Symbol* final(const Symbol* s, Int& ptr, const _Memc<SymbolType>* bindings);
  // Assigns the fields, then expands typedefs and bound parameters into this record.
  void set(Symbol* s, Int ptr, UInt modifiers, Symbol* param, const _Memc<SymbolType>* bindings);
  void merge(const SymbolType& v);
};

struct Symbol {
  // Set by load: full_name and path are pieces of name's block (assigning name after load
  // would free them).
  Str name;
  SymbolKind kind = SYMBOL_NONE;
  Int basic_type = 0;
  Bool upper = false;
  Bool named = true;
  Bool is_enum = false;
  Bool specifier = false;
  Bool available = true;
  Bool is_type = false;
  Bool body_parsed = false;
  Bool stored_flag = false;  // kept by the data file only
  Int level = 0;
  Int child_counter = 0;
  Int definitions = 0;
  Int ptr = 0;
  UInt modifiers = 0;
  UInt access = 0;
  UID find_stamp{};
  UID type_stamp{};
  Str full_name;
  Str path;
  UInt path_hash = 0;  // the table's hash of path, continued by ChildKeyHash for the children's keys
  _Memc<Int> dims;
  _Memc<SymbolPtr> overloads;
  _Memc<Str> spare_keys;  // keys that undefined overloads of this list left for its next ones
  _Memc<SymbolPtr> template_params;
  SymbolType value;
  _Memc<SymbolPtr> params;
  _Memc<SymbolPtr> init_symbols;
  _Memc<SymbolType> bases;
  SymbolPtr parent;
  Int token = 0;
  Int head_begin = 0, head_end = -1;
  Int decl_begin = 0, decl_end = -1;
  Int init_begin = 0, init_end = -1;
  Source* source = nullptr;
  // Set by the table's loader on its own elements, whose references are then counted without
  // a search for the element. A copy of a symbol is never such an element.
  struct TableMark {
    Bool set = false;
    TableMark() = default;
    TableMark(const TableMark&) {}
    TableMark& operator=(const TableMark&) { return *this; }
  } in_table;

  // Names the symbol after its key (the table's loader; never fails).
  Bool load(Str key);
  // Forgets what its declaration set, keeping name, key, kind, upper, specifier, available,
  // token, source and the stamps.
  void reset();
  // Takes the first declaration's kind, parent, token and source (later ones change nothing).
  void declare(const SymbolPtr& parent, SymbolKind kind, Int token, Source* source);
  void declare(Symbol* parent, SymbolKind kind, Int token, Source* source);
  Str displayName() const;
  // The symbol itself when a class, else the first class up the chain of variables, functions,
  // function lists and local spaces; null when another kind comes first.
  Symbol* enclosingClass();
  // The symbol itself when a function, else the first function up the chain of local spaces.
  Symbol* enclosingFunction();
  // The fixed help text of a basic keyword, else the comment after the declaration.
  Str helpText() const;
  // The help text as a green end-of-line comment; empty without one.
  Str infoText() const;
  // The declaration as written; the display name for other kinds.
  Str definitionText() const;
  // A function's declaration with its parameter list, parameter `current` in red.
  Str callTipText(Int current) const;
  Bool isVariable() const { return kind == SYMBOL_VAR || (kind == SYMBOL_FUNC && ptr != 0); }
  Bool hidden() const { return (modifiers & MODIF_HIDDEN) != 0; }
};

struct SymbolTable : Cache<Symbol> {
  SymbolTable();
  // The symbol of key, created when new; kept permanently.
  Symbol* requireUncounted(const Str& key);
};
extern SymbolTable Symbols;

// Eight random hexadecimal digits.
Str UniqueName();
// The names that follow on this thread from a fixed seed (a data tool's repeatable output).
void SeedUniqueNames(ULong seed);
// A look-up stamp that differs from every stamp made before (never zero).
UID NewStamp();
// The folder part of a key ("a/b/c" -> "a/b"; empty without a separator).
Str KeyFolder(const Str& key);
// The table's hash of the key parent->path + name (name alone without a parent).
UInt ChildKeyHash(const Symbol* parent, const Char* name, Int length);
// The same for a key made of parent->path and more.
inline UInt KeyHashUnder(const Symbol* parent, const Str& key) {
  const Int skip = parent ? parent->path.length : 0;
  return ChildKeyHash(parent, key.data + skip, key.length - skip);
}

SymbolPtr FindChild(const Str& name, Symbol* parent, Bool bases, Bool direct, const UID& stamp);
SymbolPtr FindInScopes(const Str& name, Symbol* scope);
SymbolPtr FindSymbol(const Str& name, Symbol* scope, const _Memc<SymbolPtr>& usings);

// Turns a declared variable into a function list (or a function pointer) and replaces sym by
// a new overload of the list.
void declareFunction(_Memc<SymbolPtr>& defined, SymbolPtr& sym, Int token, Source* source, Bool pointer);

void AddSymbol(_Memc<SymbolPtr>& list, Symbol* s);
void AddInt(_Memc<Int>& list, Int v);

}  // namespace Edit
}  // namespace OE
