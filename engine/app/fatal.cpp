#include "engine/app/fatal.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>

#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/core/chars.h"
#include "engine/core/memory.h"
#include "engine/core/number_text.h"
#include "platform/os/message_box.h"
#include "platform/os/window.h"

// The C++ run-time's exit processing: with a null handle it runs every
// registered exit handler, global destructors included, in reverse order,
// without ending the process.
extern "C" void __cxa_finalize(void* dso);

namespace OE {

namespace {

// flush: the leak report ends a normal exit, whose buffered output is due;
// a fatal error ends at once (another thread may hold a stream's lock).
[[noreturn]] void EndProcess(int code, Bool flush) {
  if (flush) std::fflush(nullptr);
  _exit(code);
}

}  // namespace

const Char* ErrorBoxTitle(Int language) {
  switch (language) {
    case 21: return u"Błąd";
    case 25: return u"Ошибка";
    case 22: return u"Erro";
    case 4: return u"错误";
    default: return u"Error";
  }
}

void App::setError(Char* dest, const Char* text) { Set(dest, text, ERROR_TEXT_SIZE); }

void App::exitNow() {
  if (exitCallback) exitCallback(errorText);
  showError(false);
  if (flags & APP_DEBUG_BREAK_ON_FATAL) std::raise(SIGTRAP);
  EndProcess(-1, false);
}

void App::showError(Bool atExit) {
  Bool leakReport = (flags & APP_LEAK_REPORT) && LiveAllocations() != 0 && !errorText[0] && atExit;
  UInt leaks = 0;
  if (leakReport) {
    __cxa_finalize(nullptr);
    Int count = LiveAllocations();
    leaks = count < 0 ? 0u - UInt(count) : UInt(count);
    if (leaks) {
      Char temp[256];
      setError(errorText, FormatUInt(leaks, temp, -1, 0));
      Append(errorText, u" Memory Leak(s)", ERROR_TEXT_SIZE);
    }
  }
  if (errorText[0]) {
    if (D.fullScreen && window) OS::WindowHide();
    WriteToStderr(errorText);
    OS::ShowErrorBox(ErrorBoxTitle(language), errorText);
  }
  // Exit code 0 when the destruction of the globals released every block.
  if (leakReport) EndProcess(leaks ? -1 : 0, true);
}

}  // namespace OE
