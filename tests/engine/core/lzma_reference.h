#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The SDK's one-shot decoder over a whole method-2 body (5 property bytes, then data):
// true when it decodes to exactly rawSize bytes and finishes on the end-of-stream code.
bool ReferenceLzmaDecode(const std::vector<std::uint8_t>& body, std::size_t rawSize,
                         std::vector<std::uint8_t>& out);
