#pragma once

#include "engine/core/fatal_error.h"
#include "engine/core/str.h"

namespace OE {

// Title of the error box for a language: 21 "Błąd", 25 "Ошибка", 22 "Erro", 4 "错误", else "Error".
const Char* ErrorBoxTitle(Int language);

}  // namespace OE
