/*
 * Answers questions about processes through the platform layer and converts the results to engine
 * types. The functions that take a process id treat 0 as no process and return before asking the
 * platform.
 */
#include "engine/core/process.h"

#include <unistd.h>

#include "engine/core/memory.h"

#include "platform/os/process.h"
#include "platform/os/utf.h"
#include "platform/os/window.h"

namespace OE {

void WaitForProcess(UInt processId) {
  if (processId) OS::WaitForProcessEnd(processId);
}

void* FindProcessWindow(UInt processId) {
  if (!processId || processId != UInt(getpid())) return nullptr;
  OS::WindowHandle w = OS::MainWindow();
  if (!w || !(OS::WindowIsVisible() || OS::WindowIsMinimized())) return nullptr;
  return w;
}

void ListProcesses(_Memc<UInt>& ids) {
  constexpr Int MAX_PROCESSES = 2048;
  // The callbacks go first, so that clear and setCount run with none set and the ids are handled
  // as plain numbers.
  ids.construct = nullptr;
  ids.destruct = nullptr;
  ids.clear();
  // Collecting on the stack first means the array is sized once, when the number of ids is known.
  UInt found[MAX_PROCESSES];
  Int n = OS::ListProcessIds(found, MAX_PROCESSES);
  if (n <= 0) return;
  ids.setCount(n);
  CopyMem(ids.data, found, n * Int(sizeof(UInt)));
}

Str ProcessExePath(UInt processId) {
  if (!processId) return Str();
  std::string path = OS::ProcessExecutable(processId);
  if (path.empty()) return Str();
  std::u16string wide = OS::Utf8ToUtf16(path);
  return Str(wide.c_str());
}

}  // namespace OE
