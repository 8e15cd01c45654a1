// The code editor's keyword symbol table: the input as the table's text, its symbols defined
// and undefined again.
#include "editor/code/keyword_symbols.h"
#include "engine/app/game_hooks.h"
#include "fuzz/support/target.h"

// The target runs no game: no start-up hooks.
const OE::GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};

FUZZ_TARGET(data, size) {
  OE::Str text = OEFuzz::Text(data, size);
  OE::_Memc<OE::Edit::SymbolPtr> defined;
  OE::Int line = 0;
  OE::Edit::DefineKeywordSymbols(text, defined, &line);
  for (OE::Int i = defined.count - 1; i >= 0; i--) defined[i].undefine();
}
