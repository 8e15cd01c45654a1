#pragma once

// Engine paths at the operating-system boundary: backslashes become slashes, and a name that
// does not exist as written is matched component by component without regard to case.

#include <string>

#include "base/types.h"

namespace OS {

// UTF-8 form of an engine path with every "\" turned into "/"; null gives an empty text.
std::string NativePath(const OE::Char* name);

// The path with each existing component replaced by the entry of its folder that matches it
// case-insensitively (an exact match wins). From the first component that matches nothing on,
// the rest is kept as written, so the result also serves to create a missing file.
std::string ResolvePathCase(const std::string& path);

// The native form of an engine path, matched case-insensitively when it does not exist as
// written: the path to hand to any system call other than open.
std::string SystemPath(const OE::Char* name);

// open(2) of an engine path: tried as written first; when that fails because a component is
// missing, tried again under the case-insensitive form. Returns the descriptor or -1.
int OpenPath(const OE::Char* name, int flags, int mode = 0);

// Case-insensitive equality of two UTF-8 names (ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic letters fold to one case).
bool EqualNoCase(const std::string& a, const std::string& b);

}  // namespace OS
