#pragma once

// Macros of the code editor's preprocessor and the tables that hold them.

#include "editor/code/token.h"
#include "engine/core/array.h"
#include "engine/core/str.h"

namespace OE {
namespace Edit {

// One element of a replacement list. Every macro owns its texts: text points into storage,
// so a table stays readable after the line that defined the macro changed or went away.
struct MacroToken {
  Int kind = TOKEN_NONE;
  Int param = -1;  // the parameter this element stands for, or -1
  const Char* text = nullptr;
  Int length = 0;
  Str storage;

  MacroToken() = default;
  MacroToken(const MacroToken& o) { *this = o; }
  MacroToken& operator=(const MacroToken& o);
  void setText(const Char* t, Int n);
};

struct Macro {
  Bool upper = false;  // the name holds no lower-case letter
  Int params = -1;     // -1 object-like; else the number of parameters
  Str name;
  _Memc<MacroToken> body;

  void setName(const Token& t);
  void reset();
};

// Sorted by name (CompareToken order).
using MacroTable = _Memc<Macro>;

// The index of the macro named like the token, or -1; at receives the sorted place.
Int FindMacro(const MacroTable& table, const Token& t, Int* at = nullptr);

// The predefined macros, in effect above the first line that changes the table.
extern MacroTable DefaultMacros;

}  // namespace Edit
}  // namespace OE
