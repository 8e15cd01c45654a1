#pragma once

// A counted reference to a symbol of the symbol table.

#include "engine/core/str.h"
#include "engine/core/types.h"

namespace OE {
namespace Edit {

struct Symbol;

struct SymbolPtr {
  SymbolPtr() = default;
  SymbolPtr(Symbol* s);  // adds a reference
  SymbolPtr(const SymbolPtr& o);
  // A move hands the reference over: nothing is counted.
  SymbolPtr(SymbolPtr&& o) : data(o.data) { o.data = nullptr; }
  ~SymbolPtr() {
    if (data) clear();
  }
  SymbolPtr& operator=(const SymbolPtr& o) { return *this = o.data; }
  SymbolPtr& operator=(SymbolPtr&& o);
  // The new symbol gains its reference before the old one loses its own.
  SymbolPtr& operator=(Symbol* s);

  SymbolPtr& clear();
  // The symbol of key, created when new (never null for a non-empty key).
  SymbolPtr& require(const Str& key);
  // The symbol of key without creating it; null when not in the table.
  SymbolPtr& find(const Str& key);
  // require, then one more definition.
  SymbolPtr& define(const Str& key);
  // find, require and define of a key whose hash is known (ChildKeyHash).
  SymbolPtr& find(const Str& key, UInt hash);
  SymbolPtr& require(const Str& key, UInt hash);
  SymbolPtr& define(const Str& key, UInt hash);
  // One definition less; at the last one an overload leaves its list and the symbol is reset.
  // The reference is dropped in every case. keep_key leaves the overload's key with its list
  // for the next overload declared (a reparse declaring the same overloads meets the same keys).
  void undefine(Bool keep_key = true);
  // A new counted reference to key, created when new.
  static SymbolPtr get(const Str& key);

  Symbol* operator()() const { return data; }
  Symbol* operator->() const { return data; }
  Symbol& operator*() const { return *data; }
  explicit operator Bool() const { return data != nullptr; }
  Bool operator==(const SymbolPtr& o) const { return data == o.data; }
  Bool operator==(const Symbol* s) const { return data == s; }

 private:
  Symbol* data = nullptr;
};

}  // namespace Edit
}  // namespace OE
