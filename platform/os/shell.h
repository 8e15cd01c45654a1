#pragma once

// Starting programs with an argument vector (never through a shell), and opening a file,
// folder or address with the user's associated program through xdg-open.

#include "base/types.h"

namespace OS {

using OE::Int;

// Starts argv[0] (looked up on PATH when it holds no slash) with the null-terminated
// argument vector, in `workDir` when it is not null or empty. With `detach` the child is
// reaped in the background and the result is only a success sign (> 0); otherwise the caller
// collects it with WaitProcess. -1 with LastError when the program could not be started.
Int SpawnProcess(const char* const* argv, const char* workDir, bool detach);
// Waits for a child started without detach; its exit code, or -1 (killed by a signal or
// not a child).
Int WaitProcess(Int pid);

// Opens `target` (a path or an address, UTF-8) with xdg-open as its single argument. A target
// that starts with "-" is passed as "./" + target so that it can't be read as an option.
// `pid` null: detached; else the child's id for WaitProcess. False with LastError when
// xdg-open could not be started.
bool ShellOpen(const char* target, const char* workDir, Int* pid = nullptr);

}  // namespace OS
