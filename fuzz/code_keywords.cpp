// The code editor's keyword symbol table: the input as the table's text, its symbols defined
// and undefined again.
#include "editor/code/keyword_symbols.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  OE::Str text = OEFuzz::Text(data, size);
  OE::_Memc<OE::Edit::SymbolPtr> defined;
  OE::Int line = 0;
  OE::Edit::DefineKeywordSymbols(text, defined, &line);
  for (OE::Int i = defined.count - 1; i >= 0; i--) defined[i].undefine();
}
