#pragma once

// The declaration parser of the code editor: type names, the scope and member passes, the
// declarators and template parameters, and the shared reading steps. It builds no syntax tree:
// it declares symbols into the shared table and marks the tokens with their scope and symbol.

#include "editor/code/symbol.h"
#include "editor/code/token.h"
#include "engine/core/array.h"

namespace OE {
namespace Edit {

using TokenList = _Memc<Token*>;
using SymbolList = _Memc<SymbolPtr>;

// The fixed texts of the template brackets.
extern const Char TemplateOpen[3];   // "<T"
extern const Char TemplateClose[3];  // "T>"

Bool IsNameToken(const Token& t);  // a keyword or an identifier
Bool IsMemberSeparator(const Token& t);  // ".", "::" or "->"
Bool IsTemplateOpen(const Token& t);     // "<" or "<T"
Bool IsTemplateClose(const Token& t);    // ">" or "T>"
Bool EndsStatement(const Token& t);      // ";", "{" or "}"
// The texts of tokens [from, to) joined.
Str JoinTokens(const TokenList& tokens, Int from, Int to);
// Reads the bracket "[" ... "]" at pos, appending its value by the calculator to dims when
// given; false (pos unchanged) without a closing "]" before the statement ends.
Bool ReadDimension(const TokenList& tokens, Int& pos, Symbol* scope, _Memc<Int>* dims);
// The keyword symbol named like the token (the table's keyword symbols are keyed by the word).
Symbol* KeywordSymbol(const Token& t, Str& buffer);
// While one lives on the thread, KeywordSymbol remembers what it found for each word. For the
// parse passes under the table's lock: they never undefine a symbol nor declare a keyword, so
// no answer changes meanwhile.
struct KeywordLookups {
  KeywordLookups();
  ~KeywordLookups();
  KeywordLookups(const KeywordLookups&) = delete;
  KeywordLookups& operator=(const KeywordLookups&) = delete;
};
// The source of token i (null when i is not an index of the list).
Source* SourceOf(const TokenList& tokens, Int i);

// Type names.
Symbol* ReadType(const TokenList& tokens, Int& pos, Str& buffer, Symbol* scope, _Memc<SymbolType>& bindings,
                 Symbol** qualifier);
Bool IsDeclarationStart(const TokenList& tokens, Int& pos, Str& buffer, Symbol*& type, _Memc<SymbolType>& bindings,
                        Symbol* scope, Symbol** qualifier);
void SkipInitializer(const TokenList& tokens, Int& pos, Str& buffer, Symbol* scope);
// Returns whether func was made a function (the list held no untyped parameter).
Bool ReadParams(SymbolList& defined, const TokenList& tokens, Int& pos, Str& buffer, SymbolPtr* func, Int token,
                Bool pointer, Symbol* scope);
void ReadConversionOperator(Symbol* cls, SymbolList& defined, const TokenList& tokens, Int& pos, Int at,
                            Str& buffer);
void ResolveDeclarations(SymbolList& defined, const TokenList& tokens);

// Scopes and members.
void ParseScopes(SymbolList& symbols, TokenList& tokens, SymbolPtr scope);
void ParseMembers(SymbolList& symbols, TokenList& tokens);
Int ScanHead(TokenList& tokens, Int i, UInt& modifiers, Int& template_start, Str& buffer);
Str DeclarationKey(SymbolPtr parent, const Token& name, Str& buffer, Bool& duplicate, Bool reopen);
void SkipName(TokenList& tokens, Int& i, Symbol* scope);

// Declarators and template parameters.
void ParseDeclaration(Symbol* type, SymbolList& symbols, TokenList& tokens, Int& i, Int start, Str& buffer,
                      const _Memc<SymbolType>& template_arguments, Symbol* qualifier, Bool typedef_mode);
void ParseTemplateParams(SymbolList& symbols, TokenList& tokens, Int i, Symbol& owner);
void SetTemplateBrackets(TokenList& tokens, Int i);
// Marks the tokens of the body "{" ... "}" starting at pos with the scope; returns the index
// after its closing "}" (the list's end without one).
Int MarkBody(const TokenList& tokens, Int pos, Symbol* scope);
// The index after the last ";", "{" or "}" at or before token i (0 without one, -1 past the end).
Int StatementStart(const TokenList& tokens, Int i);

}  // namespace Edit
}  // namespace OE
