#pragma once

#include "engine/core/types.h"

namespace OE {

// UTF-16 to UTF-8 into a caller's buffer of destSize bytes (terminator
// included); an unpaired surrogate becomes U+FFFD; the text is cut at a whole
// character when the buffer is full. Returns the bytes written before the
// terminator. Allocates nothing.
Int Utf16ToUtf8(const Char* src, char* dest, Int destSize);

}  // namespace OE
