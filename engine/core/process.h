#pragma once

#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/core/types.h"

namespace OE {

// Other running processes. Failures are quiet: 0, null or empty.

// Waits until the process ends (without time-out); nothing for id 0 or a process that
// cannot be watched.
void WaitForProcess(UInt processId);
// The first visible or minimised top-level window of the process. Only this process's own
// window can be known here: other processes' windows give null.
void* FindProcessWindow(UInt processId);
// Replaces the array's elements (and element callbacks) with the ids of the running
// processes, at most 2048, in ascending order; empty on failure.
void ListProcesses(_Memc<UInt>& ids);
// Full file name of the process's executable; empty for id 0 or when it cannot be read.
Str ProcessExePath(UInt processId);

}  // namespace OE
