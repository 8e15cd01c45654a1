#pragma once

#include "base/types.h"

namespace OS {

// The system's single-byte ("ANSI") code page: one fixed table, Windows-1250.
// Returns the UTF-16 form of an 8-bit code. Codes the page leaves undefined
// map to the C1 control character of the same value.
OE::Char AnsiCodePageToWide(OE::Byte code);

}  // namespace OS
