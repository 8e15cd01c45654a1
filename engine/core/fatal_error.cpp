#include "engine/core/fatal_error.h"

#include <unistd.h>

#include "engine/core/chars.h"
#include "platform/os/utf.h"

namespace OE {

constinit CoreHooks TheCoreHooks;

namespace {

// Room of the application's error text, terminator included.
constexpr Int FATAL_TEXT_SIZE = 1024;

// Exit's copy of its text, which it frees before the end.
constinit Char ExitText[FATAL_TEXT_SIZE] = {};

Int Language() { return TheCoreHooks.language ? *TheCoreHooks.language : 9; }

}  // namespace

void WriteToStderr(const Char* text) {
  char utf8[4 * FATAL_TEXT_SIZE + 2];
  Int n = OS::Utf16ToUtf8(text, utf8, 4 * FATAL_TEXT_SIZE);
  utf8[n++] = '\n';
  for (Int done = 0; done < n;) {
    ssize_t w = write(STDERR_FILENO, utf8 + done, size_t(n - done));
    if (w <= 0) break;
    done += Int(w);
  }
}

void FatalError(const Char* text) {
  if (TheCoreHooks.fatal) TheCoreHooks.fatal(text);
  // No application (or its end returned): another thread may hold a stream's lock, so the
  // process ends without flushing.
  WriteToStderr(text);
  _exit(-1);
}

void Exit(Str text) {
  Set(ExitText, text.data ? text.data : u"", FATAL_TEXT_SIZE);
  text.del();
  FatalError(ExitText);
}

Str PickLanguageText(Str english, Int language, Str other) { return Language() == language ? other : english; }

Str PickLanguageText(Str english, Int lang1, Str text1, Int lang2, Str text2, Int lang3, Str text3) {
  const Int l = Language();
  return l == lang1 ? text1 : l == lang2 ? text2 : l == lang3 ? text3 : english;
}

Str PickLanguageText(Str english, Int lang1, Str text1, Int lang2, Str text2, Int lang3, Str text3, Int lang4,
                     Str text4) {
  const Int l = Language();
  return l == lang1 ? text1 : l == lang2 ? text2 : l == lang3 ? text3 : l == lang4 ? text4 : english;
}

}  // namespace OE
