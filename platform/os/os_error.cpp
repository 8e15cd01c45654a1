/*
 * Keeps one failure text per thread; a pointer from LastError holds until that text changes.
 */
#include "platform/os/os_error.h"

#include <string>

namespace OS {

namespace {
thread_local std::string lastError;
}

const char* LastError() { return lastError.c_str(); }

void SetLastError(const char* text) { lastError = text ? text : ""; }

void ClearLastError() { lastError.clear(); }

}  // namespace OS
