#pragma once

#include <string>

#include "engine/core/str.h"

// UTF-16 texts as std::u16string, so that gtest compares and prints them.
inline std::u16string U(const OE::Char* t) { return t ? std::u16string(t) : std::u16string(); }
inline std::u16string U(const OE::Str& s) { return U(s.data); }
