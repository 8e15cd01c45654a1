#pragma once

#include "engine/core/str.h"

namespace OE {

// What the core needs from the running application. The application fills these in when it is
// part of the program; a program without it (the server, the tools) gets the plain forms.
struct CoreHooks {
  // Ends the process with the text (error text, exit callback, error box); never returns.
  // Null: the text goes to standard error and the process ends with exit code -1.
  void (*fatal)(const Char* text) = nullptr;
  // The language of the texts the core shows (9 English, 21 Polish, ...). Null: English.
  const Int* language = nullptr;
  // The executable's path, which follows a rename. Null or empty: the system's path.
  const Str* exePath = nullptr;
};

extern constinit CoreHooks TheCoreHooks;

// Writes the text and a line end to standard error in UTF-8 (up to 1024 characters), without
// allocating or taking a stream's lock.
void WriteToStderr(const Char* text);

// Fatal error: the text goes to the application's end (or standard error), then the process
// ends at once with exit code -1. Nothing here allocates.
[[noreturn]] void FatalError(const Char* text);

// Fatal error with a text of any length (cut to the application's error text).
[[noreturn]] void Exit(Str text);

// The other text when the application language equals language, else the English text.
Str PickLanguageText(Str english, Int language, Str other);
// The text of the first pair whose language equals the application language, else the English
// text.
Str PickLanguageText(Str english, Int lang1, Str text1, Int lang2, Str text2, Int lang3, Str text3);
Str PickLanguageText(Str english, Int lang1, Str text1, Int lang2, Str text2, Int lang3, Str text3, Int lang4,
                     Str text4);

}  // namespace OE
