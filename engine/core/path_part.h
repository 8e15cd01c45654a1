#pragma once

#include "engine/core/types.h"

namespace OE {

// Classifying path texts. "/" and "\" both separate components. A drive letter is
// any character from 'A' to 'z' in code order.

// "/" or "\".
inline Bool IsSeparator(Char c) { return c == u'/' || c == u'\\'; }

// Exactly a drive letter and ":", optionally followed by one separator.
Bool IsDriveRoot(const Char* path);
// A drive letter and ":" followed by the end or a separator.
Bool StartsWithDrive(const Char* path);
// Starts with a drive, with two backslashes, or (on this system) with "/".
Bool IsAbsolutePath(const Char* path);
// Just behind the last separator; the text itself without one or for a drive root; null for null.
const Char* FileNamePart(const Char* path);
// Just behind the last "."; null without one or when a separator comes after it.
const Char* ExtensionPart(const Char* path);

}  // namespace OE
