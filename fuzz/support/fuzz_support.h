// Shared pieces of the fuzz targets: the fatal exit turned into a rejected input, the
// display's device, and inputs handed to readers that open files by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/str.h"

namespace OEFuzz {

// Thrown out of the engine's fatal exit; the target counts the input as rejected.
struct FatalExit {};

// Installs the fatal-exit hook (once) and quiets the engine's error output.
void Init();

// Attaches the small device on a hidden window (once); false when there is none.
bool Device();

// Runs the reading call; a fatal exit inside it counts as a rejected input.
template <class F>
void Guarded(F&& read) {
  try {
    read();
  } catch (const FatalExit&) {
  }
}

// Writes the input to a file of this process (the same name each time, with the given
// extension) and returns its name.
OE::Str TempFile(const uint8_t* data, size_t size, const char* extension);
std::string TempFolder();

// Text of the input for the readers of text: UTF-8 decoded, control bytes kept.
OE::Str Text(const uint8_t* data, size_t size);

}  // namespace OEFuzz

namespace OE {
class Secure;
struct File;
}  // namespace OE

namespace OEFuzz {

// The key the enciphered seeds are written with and the targets read them with.
OE::Secure& Cipher();

// Reads the stream to its end in pieces (what a caller of an opened entry does).
void Drain(OE::File& f);

}  // namespace OEFuzz
