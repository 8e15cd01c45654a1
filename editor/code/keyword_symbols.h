#pragma once

// The keyword symbols of the symbol table, defined from the table in data/code/keywords.txt:
// one line per symbol, "word kind [basic type] [specifier]", kind "keyword" or "preprocessor",
// the basic type one of void, bool, int, float, double, char or "-"; "//" starts a comment line.

#include "editor/code/symbol.h"

namespace OE {
namespace Edit {

// Defines the symbols of the table's text into defined; false (nothing defined) when a line is
// not of that form, with the line's number in error_line.
Bool DefineKeywordSymbols(const Str& text, _Memc<SymbolPtr>& defined, Int* error_line = nullptr);
// The same from a file.
Bool LoadKeywordSymbols(const Str& path, _Memc<SymbolPtr>& defined);

}  // namespace Edit
}  // namespace OE
