#pragma once

#include <cstdint>
#include <cstddef>

namespace OE {

// Basic types of the engine and its platform layers: sizes are fixed, whatever the platform.
using Int = std::int32_t;     // 32-bit signed
using UInt = std::uint32_t;   // 32-bit unsigned
using Byte = std::uint8_t;    // 8-bit unsigned
using Bool = bool;            // one-byte truth value
using Char = char16_t;        // one UTF-16 code unit
using Char8 = char;           // one byte of 8-bit (code page) text
using Long = std::int64_t;
using ULong = std::uint64_t;
using Short = std::int16_t;
using UShort = std::uint16_t;

static_assert(sizeof(Bool) == 1, "Bool must be one byte");
static_assert(sizeof(Char) == 2, "Char must be one UTF-16 code unit");

}  // namespace OE
