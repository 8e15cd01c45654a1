#pragma once

#include <string>

#include "engine/core/str.h"
#include "platform/os/utf.h"

// UTF-16 texts as std::u16string, so that gtest compares and prints them;
// S gives UTF-8 for failure messages.
inline std::u16string U(const OE::Char* t) { return t ? std::u16string(t) : std::u16string(); }
inline std::u16string U(const OE::Str& s) { return U(s.data); }
inline std::string S(const OE::Char* t) { return OS::Utf16ToUtf8(t); }
