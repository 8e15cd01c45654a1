#pragma once

// Other processes, looked up through /proc.

#include <string>

#include "base/types.h"

namespace OS {

using OE::Int;
using OE::UInt;

// Fills ids with up to max process ids in ascending order; the number found, or -1 when
// the process list cannot be read.
Int ListProcessIds(UInt* ids, Int max);

// Full path of a process's executable (UTF-8); empty when it cannot be read (no such
// process, no permission, a kernel thread).
std::string ProcessExecutable(UInt pid);

// Waits without time-out until the process ends; false at once when it cannot be watched
// (no such process).
bool WaitForProcessEnd(UInt pid);

}  // namespace OS
