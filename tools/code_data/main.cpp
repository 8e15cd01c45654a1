// Writes "Code Editor.dat": the keyword symbols, the predefined macros and the script
// interface headers parsed by the code editor's own tokenizer, preprocessor and parsers, with
// the default usings and one built-in "Library" project item holding the headers.
//
//   code_data <output> <keywords.txt> <macros.h> <usings> <header>...
//
// usings: namespace keys separated by commas. Each header becomes the built-in source
// "Engine\<file name>".

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "editor/code/code_data.h"
#include "editor/code/code_editor.h"
#include "editor/code/keyword_symbols.h"
#include "engine/app/game_hooks.h"
#include "engine/core/file.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"

using namespace OE;
using namespace OE::Edit;

// The tool runs no game: no start-up hooks.
const OE::GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};

namespace {

bool ReadLines(const char* path, Source& s) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string expanded;
    for (char c : line) expanded += c == '\t' ? std::string(INDENT_SIZE, ' ') : std::string(1, c);
    s.addLine(Str(expanded.c_str()));
  }
  return true;
}

Source& NewSource() { return *static_cast<Source*>(CodeEditor.sources.addNew()); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: code_data <output> <keywords.txt> <macros.h> <usings> <header>...\n");
    return 2;
  }
  CodeEditorClass& e = CodeEditor;
  SeedUniqueNames(0x4344'4F56);  // the same headers give the same keys, so the same file

  // The keyword symbols: a built-in source without lines defines them.
  Source& words = NewSource();
  words.builtin = true;
  if (!LoadKeywordSymbols(Str(argv[2]), words.symbols)) {
    std::fprintf(stderr, "code_data: can't read the keyword table %s\n", argv[2]);
    return 1;
  }
  for (Int i = 0; i < words.symbols.count; i++) words.symbols[i]->source = &words;

  // The predefined macros: the table the preprocessor leaves after the macro file's lines.
  {
    Source macros;
    if (!ReadLines(argv[3], macros)) {
      std::fprintf(stderr, "code_data: can't read %s\n", argv[3]);
      return 1;
    }
    macros.in_project = true;
    macros.tokenizeLines();
    macros.preprocess(0, -1);
    e.macros = macros.macrosBefore(macros.lineCount());
    DefaultMacros = e.macros;
  }

  // The default usings.
  std::stringstream usings(argv[4]);
  for (std::string key; std::getline(usings, key, ',');)
    if (!key.empty()) e.default_usings.addNew()->require(Str(key.c_str()));
  e.usings = e.default_usings;

  // The headers, parsed together, and the "Library" item holding them.
  CodeEditorClass::Filter& library = *static_cast<CodeEditorClass::Filter*>(e.items.addNew());
  library.builtin = true;
  library.type = 1;
  library.name = u"Library";
  for (int i = 5; i < argc; i++) {
    Source& s = NewSource();
    s.builtin = true;
    s.in_project = true;
    s.read_only = true;
    if (!ReadLines(argv[i], s)) {
      std::fprintf(stderr, "code_data: can't read %s\n", argv[i]);
      return 1;
    }
    s.path = Str(u"Engine\\") + FileNamePart(Str(argv[i]));
    s.name = FileNamePart(s.path);
    // The header's own time, so that the same headers give the same file.
    FileStat stat;
    if (stat.readOS(Str(argv[i]))) s.edit_time = stat.modified;
    s.tokenizeLines();
    library.addChild().setFile(s.path, true);
  }
  e.parseAll();
  for (Int i = 0; i < e.sourceCount(); i++) e.source(i).collectTokens();
  words.edit_time.zero();

  File f;
  if (!f.openWrite(Str(argv[1])) || !SaveCodeData(f, e) || !f.close()) {
    std::fprintf(stderr, "code_data: can't write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
