#pragma once

// Opening an address, a document or a program with the user's associated program.

#include "engine/core/str.h"

namespace OE {

// An empty name does nothing (true). A name starting with "http://" (any case) is opened as an
// address; any other name is made absolute with the current folder first and opened with its
// folder as the working folder: a program is started with the parameters as its arguments
// (split at spaces, double quotes grouping), anything else goes to the associated program.
// True when it could be started. hide has no effect here: nothing is shown by the start.
Bool ShellOpen(Str name, Str params, Bool hide);

// The major number of a program file's version; -1 when it has none (program files carry no
// version information on this system).
Int FileMajorVersion(const Char* path);

}  // namespace OE
