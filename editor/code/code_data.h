#pragma once

// "Code Editor.dat": the built-in sources with their symbols and tokens, the default usings,
// the built-in project items and the predefined macros. The editor reads it; the data tool
// writes it from headers parsed by the editor's own parsers.

#include "engine/core/str.h"
#include "engine/core/types.h"

namespace OE {
struct File;
namespace Edit {

struct CodeEditorClass;

constexpr UInt CODE_DATA_SIGNATURE = 0x564F4443;  // "CDOV"
extern const Char CODE_DATA_NAME[];               // "Code Editor.dat"

// Reads the file into the editor's state. False, with nothing read past the damage, for a
// wrong signature or version, a table that does not load, and any count, length, offset or
// reference that the remaining bytes or the line's text cannot hold.
Bool LoadCodeData(File& f, CodeEditorClass& editor);
// Writes the editor's built-in sources (all sources), usings, items and macros.
Bool SaveCodeData(File& f, const CodeEditorClass& editor);

}  // namespace Edit
}  // namespace OE
