// The entry point of one fuzz target: FUZZ_TARGET(data, size) { ... }.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fuzz/support/fuzz_support.h"

// Expands to the C entry point that libFuzzer calls, which for each input runs Init and then the
// body inside Guarded, and returns 0. The macro ends on FuzzOne's open signature, so the braces
// after it become the body.
#define FUZZ_TARGET(data, size)                                                   \
  static void FuzzOne(const uint8_t* data, size_t size);                          \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {       \
    OEFuzz::Init();                                                               \
    OEFuzz::Guarded([&] { FuzzOne(data, size); });                                \
    return 0;                                                                     \
  }                                                                               \
  static void FuzzOne(const uint8_t* data, size_t size)
