#pragma once

// A source's symbols as sorted text lines, for comparing one parse with another: keys, kinds,
// definitions, parents, value types, modifiers, token ranges, dimensions, parameters, template
// parameters and bases. Unique-name parts (8 hexadecimal digits) are written as "#".

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "code_fixture.h"

namespace CodeTest {

inline std::string CanonicalKey(const OE::Edit::Symbol* s) {
  if (!s) return "-";
  static const std::regex unique("(^|/|_)[0-9A-F]{8}(?=/|$)");
  return std::regex_replace(Narrow(s->full_name), unique, "$1#");
}

inline std::string TypeText(const OE::Edit::SymbolType& t) {
  std::string r = CanonicalKey(t.symbol()) + "*" + std::to_string(t.ptr) + "m" + std::to_string(t.modifiers);
  if (t.param) r += "=" + CanonicalKey(t.param());
  if (t.templates.count) {
    r += "<";
    for (OE::Int i = 0; i < t.templates.count; i++) r += (i ? "," : "") + TypeText(t.templates[i]);
    r += ">";
  }
  return r;
}

inline std::string SymbolText(const OE::Edit::Symbol& s) {
  std::string r = CanonicalKey(&s) + " k" + std::to_string(s.kind) + " d" + std::to_string(s.definitions) + " p" +
                  CanonicalKey(s.parent()) + " v" + TypeText(s.value) + " m" + std::to_string(s.modifiers) + " a" +
                  std::to_string(s.access) + " n" + std::to_string(s.named) + " t" + std::to_string(s.token) + " h" +
                  std::to_string(s.head_begin) + "-" + std::to_string(s.head_end) + " r" +
                  std::to_string(s.decl_begin) + "-" + std::to_string(s.decl_end) + " i" +
                  std::to_string(s.init_begin) + "-" + std::to_string(s.init_end) + " f" + std::to_string(s.ptr);
  for (OE::Int i = 0; i < s.dims.count; i++) r += " [" + std::to_string(s.dims[i]) + "]";
  for (OE::Int i = 0; i < s.params.count; i++) r += " (" + CanonicalKey(s.params[i]()) + ")";
  for (OE::Int i = 0; i < s.template_params.count; i++) r += " <" + CanonicalKey(s.template_params[i]()) + ">";
  for (OE::Int i = 0; i < s.bases.count; i++) r += " :" + TypeText(s.bases[i]);
  r += " o" + std::to_string(s.overloads.count);
  return r;
}

// Every symbol that the source defines, one line each, sorted.
inline std::string TableText(const OE::Edit::Source& source) {
  std::vector<std::string> lines;
  for (OE::Int i = 0; i < source.symbols.count; i++) {
    const OE::Edit::Symbol* s = source.symbols[i]();
    if (s && s->definitions) lines.push_back(SymbolText(*s));
  }
  std::sort(lines.begin(), lines.end());
  std::string r;
  for (const std::string& l : lines) r += l + "\n";
  return r;
}

}  // namespace CodeTest
