#pragma once

#include "engine/core/str.h"

namespace OE {

// The system clipboard as UTF-16 text. Setting an empty text empties the clipboard; false only
// when the clipboard cannot be opened (so before a window exists).
Bool SetClipboardText(Str text);
// The clipboard's text, or an empty string when it holds none or cannot be read.
Str GetClipboardText();

}  // namespace OE
