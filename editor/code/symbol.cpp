#include "editor/code/symbol.h"

#include <atomic>
#include <cstring>

#include "editor/code/token.h"
#include "engine/core/chars.h"

namespace OE {
namespace Edit {

namespace {

Bool LoadSymbol(void* resource, Str key) {
  Symbol* s = static_cast<Symbol*>(resource);
  s->in_table.set = true;
  return s->load(key);
}

// A symbol is read for its mark only while the table holds elements: a reference that outlives
// the table (a global destroyed after it) touches nothing.
void IncRef(const Symbol* s) {
  if (!s || !Symbols.holdsElements()) return;
  s->in_table.set ? Symbols.incRefElement(s) : Symbols.incRef(s);
}

void DecRef(const Symbol* s) {
  if (!s || !Symbols.holdsElements()) return;
  s->in_table.set ? Symbols.decRefElement(s) : Symbols.decRef(s);
}

Bool SameStamp(const UID& a, const UID& b) {
  return a.i[0] == b.i[0] && a.i[1] == b.i[1] && a.i[2] == b.i[2] && a.i[3] == b.i[3];
}

Bool IsSeparator(Char c) { return c == u'/' || c == u'\\'; }

// Steps of one expansion walk: a bound for chains that the stamps alone would not end (a
// nested walk re-stamps the symbols of the outer one).
constexpr Int MAX_TYPE_STEPS = 256;

}  // namespace

// ---------------------------------------------------------------------------------------------
// References

SymbolPtr::SymbolPtr(Symbol* s) : data(s) { IncRef(s); }

SymbolPtr::SymbolPtr(const SymbolPtr& o) : data(o.data) { IncRef(data); }

SymbolPtr& SymbolPtr::operator=(Symbol* s) {
  if (s == data) return *this;
  IncRef(s);
  Symbol* old = data;
  data = s;
  DecRef(old);
  return *this;
}

SymbolPtr& SymbolPtr::operator=(SymbolPtr&& o) {
  if (this == &o) return *this;
  Symbol* old = data;
  data = o.data;
  o.data = nullptr;
  // The same symbol held twice keeps one reference.
  DecRef(old);
  return *this;
}

SymbolPtr& SymbolPtr::clear() {
  if (Symbol* old = data) {
    data = nullptr;
    DecRef(old);
  }
  return *this;
}

SymbolPtr& SymbolPtr::require(const Str& key) {
  clear();
  // The untyped call takes the key by reference (the typed one copies it).
  data = static_cast<Symbol*>(Symbols.Cache<void>::require(key, nullptr, true));
  return *this;
}

SymbolPtr& SymbolPtr::find(const Str& key) {
  clear();
  data = static_cast<Symbol*>(Symbols.Cache<void>::find(key, nullptr, true));
  return *this;
}

SymbolPtr& SymbolPtr::define(const Str& key) {
  require(key);
  if (data) data->definitions++;
  return *this;
}

SymbolPtr& SymbolPtr::find(const Str& key, UInt hash) {
  clear();
  data = static_cast<Symbol*>(Symbols.findHashed(key, hash, true));
  return *this;
}

SymbolPtr& SymbolPtr::require(const Str& key, UInt hash) {
  clear();
  data = static_cast<Symbol*>(Symbols.getHashed(key, hash, true));
  return *this;
}

SymbolPtr& SymbolPtr::define(const Str& key, UInt hash) {
  require(key, hash);
  if (data) data->definitions++;
  return *this;
}

SymbolPtr SymbolPtr::get(const Str& key) {
  SymbolPtr p;
  p.require(key);
  return p;
}

void SymbolPtr::undefine(Bool keep_key) {
  if (!data) return;
  if (data->definitions > 0 && --data->definitions == 0) {
    if (data->kind == SYMBOL_FUNC && data->ptr == 0) {
      // The list's key is the folder of the overload's, built in a buffer kept for the thread.
      thread_local Str folder;
      const Str& key = data->full_name;
      Int end = key.length;
      while (end > 0 && !IsSeparator(key.data[end - 1])) end--;
      folder.clear();
      if (end > 1) AppendChars(folder, key.data, end - 1);
      SymbolPtr list;
      list.find(folder);
      if (list) {
        for (Int i = list->overloads.count - 1; i >= 0; i--) {
          if (list->overloads[i] != data) continue;
          list->overloads.remove(i, false);
          if (keep_key) list->spare_keys.add(data->full_name);
        }
      }
    }
    data->reset();
  }
  clear();
}

// ---------------------------------------------------------------------------------------------
// Symbols

Bool Symbol::load(Str key) {
  Int start = key.length;
  while (start > 0 && !IsSeparator(key.data[start - 1])) start--;
  // The three names share one block that name owns: full_name and path are pieces of it that
  // Free leaves in place (name, declared first, is destroyed last), so a symbol allocates and
  // frees one block for them instead of three.
  path.del();
  full_name.del();
  name.del();
  const Int n = key.length - start, k = key.length;
  auto bytes = [](Int chars) { return (UInt(chars) * UInt(sizeof(Char)) + 7u) & ~7u; };
  Byte* block = static_cast<Byte*>(Alloc(bytes(n + 1) + bytes(k + 1) + bytes(k + 2) + 2 * PIECE_HEAD_BYTES));
  auto place = [](Str& s, Char* at, const Char* text, Int length, Int room) {
    s.data = at;
    if (length) std::memcpy(at, text, size_t(length) * sizeof(Char));
    at[length] = 0;
    s.length = length;
    s.capacity = room;
  };
  place(name, reinterpret_cast<Char*>(block), key.data + start, n, n + 1);
  Byte* at = block + bytes(n + 1);
  place(full_name, static_cast<Char*>(MarkPiece(at)), key.data, k, k + 1);
  at += PIECE_HEAD_BYTES + bytes(k + 1);
  place(path, static_cast<Char*>(MarkPiece(at)), key.data, k, k + 2);
  path.data[k] = u'/';
  path.data[k + 1] = 0;
  path.length = k + 1;
  path_hash = HashPathMore(HASH_PATH_START, path.data, path.length, Symbols.caseSensitive);
  upper = true;
  for (Int i = 0; i < name.length; i++)
    if (ToUpperCase(name.data[i]) != name.data[i]) upper = false;
  return true;
}

namespace {

template <typename T>
void ClearList(_Memc<T>& list) {
  if (list.count) list.clear();
}

}  // namespace

void Symbol::reset() {
  named = true;
  is_enum = is_type = body_parsed = stored_flag = false;
  basic_type = level = child_counter = ptr = 0;
  modifiers = access = 0;
  ClearList(dims);
  ClearList(overloads);
  ClearList(template_params);
  ClearList(params);
  ClearList(init_symbols);
  ClearList(bases);
  ClearList(value.templates);
  value.symbol.clear();
  value.param.clear();
  value.ptr = 0;
  value.modifiers = 0;
  parent.clear();
  head_begin = decl_begin = init_begin = 0;
  head_end = decl_end = init_end = -1;
}

void Symbol::declare(const SymbolPtr& p, SymbolKind k, Int tok, Source* src) { declare(p(), k, tok, src); }

void Symbol::declare(Symbol* p, SymbolKind k, Int tok, Source* src) {
  if (definitions != 1) return;
  body_parsed = false;
  parent = p;
  kind = k;
  basic_type = (k == SYMBOL_ENUM || k == SYMBOL_ENUM_ELM) ? 7 : 0;
  level = p ? p->level + 1 : 0;
  token = tok;
  source = src;
  is_type = k == SYMBOL_CLASS || k == SYMBOL_TYPENAME || k == SYMBOL_ENUM || k == SYMBOL_TYPEDEF;
  is_enum = k == SYMBOL_ENUM;
  if (k == SYMBOL_SPACE || (k == SYMBOL_FUNC && ptr == 0)) named = false;
}

Str Symbol::displayName() const {
  if (kind == SYMBOL_SPACE) return Str();
  if (kind != SYMBOL_FUNC || ptr != 0) return name;
  Str folder = KeyFolder(full_name);
  Int start = folder.length;
  while (start > 0 && !IsSeparator(folder.data[start - 1])) start--;
  Str r;
  if (start < folder.length && CharType(folder.data[start]) != CHAR_WORD) r = u"operator";
  AppendChars(r, folder.data + start, folder.length - start);
  return r;
}

Symbol* Symbol::enclosingClass() {
  for (Symbol* s = this; s; s = s->parent()) {
    if (s->kind == SYMBOL_CLASS) return s;
    if (s->kind != SYMBOL_VAR && s->kind != SYMBOL_FUNC && s->kind != SYMBOL_FUNC_LIST && s->kind != SYMBOL_SPACE)
      return nullptr;
  }
  return nullptr;
}

Symbol* Symbol::enclosingFunction() {
  for (Symbol* s = this; s; s = s->parent()) {
    if (s->kind == SYMBOL_FUNC) return s;
    if (s->kind != SYMBOL_SPACE) return nullptr;
  }
  return nullptr;
}

SymbolTable::SymbolTable() : Cache<Symbol>(64, LoadSymbol) { useHash(); }

Symbol* SymbolTable::requireUncounted(const Str& key) { return require(key, nullptr, false); }

UID NewStamp() {
  // Stamps only need to differ from every earlier one (and from the zero of a new symbol).
  static std::atomic<ULong> last{0};
  ULong n = last.fetch_add(1, std::memory_order_relaxed) + 1;
  UID u{};
  u.i[0] = UInt(n);
  u.i[1] = UInt(n >> 32);
  return u;
}

namespace {

// A generator seeded once per thread from a new UID: random names without a system call each.
ULong& UniqueNameState() {
  thread_local ULong state = [] {
    UID seed;
    seed.generate();
    return (ULong(seed.i[1]) << 32) | seed.i[0];
  }();
  return state;
}

}  // namespace

void SeedUniqueNames(ULong seed) { UniqueNameState() = seed; }

Str UniqueName() {
  static const Char digits[] = u"0123456789ABCDEF";
  ULong& state = UniqueNameState();
  state += 0x9E3779B97F4A7C15ull;
  ULong z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  UInt v = UInt(z >> 32);
  Char text[9];
  for (Int k = 0; k < 8; k++) text[k] = digits[(v >> (28 - 4 * k)) & 15];
  text[8] = 0;
  return Str(text);
}

UInt ChildKeyHash(const Symbol* parent, const Char* name, Int length) {
  return HashPathMore(parent ? parent->path_hash : HASH_PATH_START, name, length, Symbols.caseSensitive);
}

Str KeyFolder(const Str& key) {
  Int end = key.length;
  while (end > 0 && !IsSeparator(key.data[end - 1])) end--;
  Str r;
  if (end > 1) AppendChars(r, key.data, end - 1);
  return r;
}

void AddSymbol(_Memc<SymbolPtr>& list, Symbol* s) { *list.addNew() = s; }
void AddInt(_Memc<Int>& list, Int v) { list.add(v); }

// ---------------------------------------------------------------------------------------------
// Look-ups

SymbolPtr FindChild(const Str& name, Symbol* parent, Bool bases, Bool direct, const UID& stamp) {
  if (direct) {
    SymbolPtr r;
    if (parent) {
      // The key is built in a buffer kept for the thread: no allocation per look-up.
      thread_local Str key;
      key = parent->path;
      key += name;
      r.find(key, ChildKeyHash(parent, name.data, name.length));
    } else {
      r.find(name);
    }
    if (r && r->definitions) return r;
  }
  if (bases && parent && parent->kind == SYMBOL_CLASS && !SameStamp(parent->find_stamp, stamp)) {
    parent->find_stamp = stamp;
    for (Int i = 0; i < parent->bases.count; i++) {
      // A base that names no class yet has nothing to search (not the global scope).
      Symbol* base = parent->bases[i].symbol();
      if (!base) continue;
      SymbolPtr r = FindChild(name, base, bases, true, stamp);
      if (r) return r;
    }
  }
  return SymbolPtr();
}

SymbolPtr FindInScopes(const Str& name, Symbol* scope) {
  for (Symbol* s = scope;; s = s->parent()) {
    SymbolPtr r = FindChild(name, s, true, true, NewStamp());
    if (r && !r->hidden()) return r;
    if (!s) return SymbolPtr();
  }
}

SymbolPtr FindSymbol(const Str& name, Symbol* scope, const _Memc<SymbolPtr>& usings) {
  SymbolPtr r = FindInScopes(name, scope);
  if (r) return r;
  for (Int i = usings.count - 1; i >= 0; i--) {
    r = FindChild(name, usings[i](), true, true, NewStamp());
    if (r && !r->hidden()) return r;
  }
  return SymbolPtr();
}

// ---------------------------------------------------------------------------------------------
// Type references

Symbol* SymbolType::final(const Symbol* s, Int& ptr, const _Memc<SymbolType>* bindings) {
  ptr = s ? s->ptr : 0;
  if (!s) return nullptr;
  UID stamp = NewStamp();
  Symbol* t = const_cast<Symbol*>(s);
  for (;;) {
    if (SameStamp(t->type_stamp, stamp)) return t;
    t->type_stamp = stamp;
    if (t->kind == SYMBOL_TYPENAME) {
      if (!bindings) return t;
      const SymbolType* b = nullptr;
      for (Int i = bindings->count - 1; i >= 0 && !b; i--)
        if ((*bindings)[i].param == t) b = &(*bindings)[i];
      if (!b || !b->symbol) return t;
      ptr += b->ptr;
      if (b->symbol == t) return t;
      t = b->symbol();
    } else {
      if (!t->value.symbol) return t;
      ptr += t->value.ptr;
      t = t->value.symbol();
    }
  }
}

void SymbolType::set(Symbol* s, Int p, UInt m, Symbol* prm, const _Memc<SymbolType>* bindings) {
  symbol = s;
  ptr = p;
  modifiers = m;
  param = prm;
  UID stamp = NewStamp();
  for (Int step = 0; step < MAX_TYPE_STEPS; step++) {
    Symbol* cur = symbol();
    if (!cur || SameStamp(cur->type_stamp, stamp)) return;
    cur->type_stamp = stamp;
    if (cur->kind == SYMBOL_TYPENAME) {
      const SymbolType* b = nullptr;
      if (bindings)
        for (Int i = bindings->count - 1; i >= 0 && !b; i--)
          if ((*bindings)[i].param == cur) b = &(*bindings)[i];
      if (!b) return;
      SymbolType copy = *b;  // the bindings may be this record's own list, which merge grows
      merge(copy);
    } else if (cur->value.symbol) {
      SymbolType copy = cur->value;
      merge(copy);
    } else {
      return;
    }
    if (symbol == cur) return;
  }
}

void SymbolType::merge(const SymbolType& v) {
  symbol = v.symbol;
  modifiers |= v.modifiers;
  ptr += v.ptr;
  Int n = v.templates.count;
  for (Int i = 0; i < n; i++) {
    SymbolType a = v.templates[i];
    SymbolType t;
    t.templates = a.templates;
    t.set(a.symbol(), a.ptr, a.modifiers, a.param(), &templates);
    templates.add(t);
  }
}

// ---------------------------------------------------------------------------------------------
// Functions

namespace {

// A key for a new overload of list: the last one that an undefined overload of it left while
// no symbol holds it any more (a reparse that declares the same overloads again meets the
// elements that its batch keeps), else a new unique name.
Str OverloadKey(Symbol& list) {
  while (list.spare_keys.count) {
    Str key = list.spare_keys[list.spare_keys.count - 1];
    list.spare_keys.removeLast();
    SymbolPtr held;
    if (!held.find(key, KeyHashUnder(&list, key))) return key;
  }
  return list.path + UniqueName();
}

}  // namespace

void declareFunction(_Memc<SymbolPtr>& defined, SymbolPtr& sym, Int token, Source* source, Bool pointer) {
  if (!sym) return;
  if (sym->kind == SYMBOL_VAR && sym->definitions == 1) sym->kind = pointer ? SYMBOL_FUNC : SYMBOL_FUNC_LIST;
  if (sym->kind != SYMBOL_FUNC_LIST) return;
  SymbolPtr overload;
  const Str key = OverloadKey(*sym);
  overload.define(key, KeyHashUnder(sym(), key));
  defined.add(overload);
  overload->declare(sym->parent, SYMBOL_FUNC, token, source);
  sym->overloads.add(overload);
  sym = overload;
}

}  // namespace Edit
}  // namespace OE
