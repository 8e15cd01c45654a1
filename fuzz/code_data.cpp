// "Code Editor.dat": the input read as the code editor's data file into the editor's state, then
// every token text, every kept text and every macro text that the loaded state points at read.
#include "editor/code/code_data.h"
#include "editor/code/code_editor.h"
#include "engine/app/game_hooks.h"
#include "engine/core/file.h"
#include "fuzz/support/target.h"

// The target runs no game: no start-up hooks.
const OE::GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};

namespace {

using OE::Int;

unsigned Touch(const OE::Edit::Token& t) {
  unsigned sum = t.line ? unsigned(t.line->index) : 0u;
  for (Int c = 0; c < t.length; c++) sum += t.text[c];
  return sum;
}

}  // namespace

FUZZ_TARGET(data, size) {
  OE::Edit::CodeEditorClass& e = OE::Edit::CodeEditor;
  OE::File f;
  f.openMemory(data, Int(size));
  volatile unsigned sink = 0;
  if (OE::Edit::LoadCodeData(f, e)) {
    unsigned sum = 0;
    for (Int i = 0; i < e.sourceCount(); i++) {
      const OE::Edit::Source& s = e.source(i);
      for (Int k = 0; k < s.tokens.count; k++) sum += Touch(*s.tokens[k]);
      for (Int l = 0; l < s.lineCount(); l++) {
        const OE::Edit::Line& line = s.line(l);
        for (Int k = 0; k < line.tokens.count; k++) sum += Touch(line.tokens[k]);
        for (Int k = 0; k < line.expanded_tokens.count; k++) sum += Touch(line.expanded_tokens[k]);
        sum += unsigned(line.colorCode().length);
      }
    }
    for (Int m = 0; m < OE::Edit::DefaultMacros.count; m++)
      for (Int k = 0; k < OE::Edit::DefaultMacros[m].body.count; k++) sum += unsigned(OE::Edit::DefaultMacros[m].body[k].length);
    sink = sum;
  }
  (void)sink;
  // The next input starts from an empty editor.
  e.sources.clear();
  e.items.clear();
  e.macros.clear();
  e.usings.clear();
  e.default_usings.clear();
  OE::Edit::DefaultMacros.clear();
}
