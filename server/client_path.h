#pragma once
// Paths as clients send them: untrusted text that names a place in the store.

#include <string>
#include <vector>

#include "engine/core/str.h"

namespace OE {

using PathParts = std::vector<std::u16string>;

constexpr Int CLIENT_PATH_MAX_PARTS = 64;    // components of one path
constexpr Int CLIENT_PATH_MAX_PART = 200;    // characters (UTF-16 units) of one component
constexpr Int CLIENT_PATH_MAX_PART_BYTES = 253;  // its bytes in UTF-8: a store name is 2 more

// The limit a path was refused for, when it was refused for its length alone.
enum class PathLimit { NONE, PARTS, CHARACTERS, BYTES };

// Splits a client path at "/" and "\" into its components, dropping empty and "." ones.
// Refused (false): an absolute path (a leading separator), a drive letter or any ":", "..",
// NUL and other control characters, the characters a file name cannot hold on the client's
// system (< > " | ? *), unpaired surrogates, too many or too long components (in characters or
// in UTF-8 bytes), and an empty result unless allowEmpty (the store's top folder). limit, when
// given, tells which length limit refused it (NONE for any other refusal).
Bool SplitClientPath(const Str& path, Bool allowEmpty, PathParts& parts, PathLimit* limit = nullptr);
// Why a path refused for a limit does not fit, for the log and the client.
std::string PathLimitText(PathLimit limit);

// Letter case as the store ignores it: Latin (ASCII, Latin-1, Latin Extended-A), Greek and
// Cyrillic letters fold to their upper case (ß to ẞ, final sigma to sigma); every other
// character stays itself.
char16_t FoldNameCase(char16_t c);
// The name with every character folded: names with equal keys are one entry of the store.
std::u16string NameKey(const std::u16string& name);

// The path for the log: printable ASCII kept, everything else as "?"; at most 200 characters.
std::string LogText(const Str& text);

}  // namespace OE
