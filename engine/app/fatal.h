#pragma once

#include "engine/core/str.h"

namespace OE {

// Fatal error: the text goes to the application's error text, the exit
// callback, standard error and (where a display exists) an error box; then
// the process ends at once with exit code -1.
[[noreturn]] void Exit(Str text);

// The other text when the application language equals language, else the English text.
Str PickLanguageText(Str english, Int language, Str other);
// The text of the first pair whose language equals the application language, else the English
// text.
Str PickLanguageText(Str english, Int lang1, Str text1, Int lang2, Str text2, Int lang3, Str text3);
Str PickLanguageText(Str english, Int lang1, Str text1, Int lang2, Str text2, Int lang3, Str text3, Int lang4,
                     Str text4);

// Title of the error box for a language: 21 "Błąd", 25 "Ошибка", 22 "Erro", 4 "错误", else "Error".
const Char* ErrorBoxTitle(Int language);

}  // namespace OE
