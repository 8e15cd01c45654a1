#pragma once

// Helpers of the code editor tests: sources built from 8-bit lines, token texts as strings.

#include <memory>
#include <string>
#include <vector>

#include "editor/code/source.h"

namespace CodeTest {

inline std::string Narrow(const OE::Char* t, OE::Int n) {
  std::string s;
  for (OE::Int i = 0; i < n; i++) s += t[i] < 128 ? char(t[i]) : '?';
  return s;
}

inline std::string Narrow(const OE::Str& s) { return Narrow(s.data, s.length); }

inline std::string Text(const OE::Edit::Token& t) { return Narrow(t.text, t.length); }

// The texts of a token list joined by single spaces.
inline std::string Join(const OE::_Memc<OE::Edit::Token>& list) {
  std::string r;
  for (OE::Int i = 0; i < list.count; i++) r += (i ? " " : "") + Text(list[i]);
  return r;
}

inline std::string Join(const OE::_Memc<OE::Edit::Token*>& list) {
  std::string r;
  for (OE::Int i = 0; i < list.count; i++) r += (i ? " " : "") + Text(*list[i]);
  return r;
}

// What the parsers see of one line: its expansion or its own tokens.
inline std::string Seen(const OE::Edit::Line& l) { return Join(l.expanded ? l.expanded_tokens : l.tokens); }

// A source taking part in parsing, tokenized and preprocessed.
inline std::unique_ptr<OE::Edit::Source> MakeSource(const std::vector<std::string>& lines) {
  auto s = std::make_unique<OE::Edit::Source>();
  s->in_project = true;
  for (const std::string& l : lines) s->addLine(OE::Str(l.c_str()));
  s->tokenizeLines();
  s->preprocess(0, -1);
  return s;
}

// One line tokenized by itself.
struct OneLine {
  OE::Edit::Line line;
  explicit OneLine(const char* text, bool starts_in_comment = false, bool continued = false) {
    line.setText(OE::Str(text));
    line.tokenize(starts_in_comment, continued);
  }
  std::string kinds() const {
    std::string r;
    for (OE::Int i = 0; i < line.kinds.count; i++) r += char('0' + line.kinds[i]);
    return r;
  }
};

}  // namespace CodeTest

#include <sstream>

#include "editor/code/code_editor.h"
#include "editor/code/keyword_symbols.h"

namespace CodeTest {

// The keyword symbols of data/code, defined once for the test program, and again when a loaded
// data file's keyword source took their definitions with it.
inline void UseKeywordSymbols() {
  OE::_Memc<OE::Edit::SymbolPtr>& k = OE::Edit::CodeEditor.keywords;
  if (k.count && k[0]->definitions) return;
  k.clear();
  OE::Edit::LoadKeywordSymbols(OE::Str(OE_SOURCE_DIR "/data/code/keywords.txt"), OE::Edit::CodeEditor.keywords);
}

// A source holding the text (lines split at "\n"), parsed by a full reparse.
inline std::unique_ptr<OE::Edit::Source> Parse(const std::string& text, bool foreign = false) {
  UseKeywordSymbols();
  auto s = std::make_unique<OE::Edit::Source>();
  s->in_project = true;
  s->foreign = foreign;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) s->addLine(OE::Str(l.c_str()));
  s->reparse(0, -1);
  return s;
}

// The symbol of key when something defines it, else null.
inline OE::Edit::Symbol* Defined(const char* key) {
  OE::Edit::SymbolPtr p;
  p.find(OE::Str(key));
  return p && p->definitions ? p() : nullptr;
}

}  // namespace CodeTest
