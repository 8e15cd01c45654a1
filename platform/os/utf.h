#pragma once

// UTF-8 <-> UTF-16 conversion at the operating-system boundary.
// Malformed input never fails: each bad sequence becomes U+FFFD.

#include <string>
#include <string_view>

#include "base/types.h"

namespace OS {

constexpr OE::Char ReplacementChar = 0xFFFD;

// UTF-8 to UTF-16; code points above U+FFFF become surrogate pairs. Invalid bytes, overlong
// forms, encoded surrogates, values above U+10FFFF and cut sequences give one U+FFFD per
// maximal bad subpart.
std::u16string Utf8ToUtf16(std::string_view text);

// UTF-16 to UTF-8; a surrogate pair becomes one 4-byte sequence, an unpaired surrogate U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// Zero-terminated UTF-16 text (null gives an empty result).
std::string Utf16ToUtf8(const OE::Char* text);

// The same into a caller's buffer of destSize bytes, terminator included; the
// text is cut at a whole character when the buffer is full. Returns the bytes
// written before the terminator. Allocates nothing (usable after the heap ran out).
int Utf16ToUtf8(const OE::Char* text, char* dest, int destSize);

}  // namespace OS
