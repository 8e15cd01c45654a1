#pragma once

#include "engine/core/str.h"
#include "engine/core/types.h"

namespace OE {

// The editing state a text box keeps beside its string.
struct TextEdit {
  Bool overwrite = false;  // typing replaces the character under the cursor
  Bool protect = false;    // copy and cut do nothing
  Int cursor = 0;          // 0..length
  Int selStart = -1;       // -1: no selection; else it runs between here and the cursor

  // Removes the selected characters, or with no selection the whole text. True.
  Bool deleteSelection(Str& text);
  // The selected characters, or with no selection the whole text, to the clipboard.
  void copySelection(const Str& text) const;
};

// Applies this frame's key and typed characters to text: cursor moves by character and by
// word, selection with Shift, deletion, insert and overwrite typing, copy, cut, paste and
// select all. Keys it handles are consumed. True when the text changed.
Bool EditTextByKeys(Str& text, TextEdit& edit);

}  // namespace OE
