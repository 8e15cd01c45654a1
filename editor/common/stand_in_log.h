#pragma once

// The record of calls into editors that are not built yet: each stand-in appends one line
// ("World.visible 1", "Browser.goTo Folder/A.gfx") so that tests see what the frame asked of
// them. Main thread only.

#include <string>
#include <vector>

#include "engine/core/str.h"

namespace OE {
namespace Edit {

extern std::vector<std::string> StandInCalls;

// Appends "what" or "what arg" (the argument as UTF-8).
void StandInCall(const char* what);
void StandInCall(const char* what, const Str& arg);
void StandInCall(const char* what, Int arg);

}  // namespace Edit
}  // namespace OE
