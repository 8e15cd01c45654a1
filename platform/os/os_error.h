#pragma once

// The last failure text of a platform call on this thread (empty when none).

namespace OS {

const char* LastError();
void SetLastError(const char* text);
void ClearLastError();

}  // namespace OS
