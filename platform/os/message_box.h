#pragma once

#include "base/types.h"

namespace OS {

// Receives the title and text of every error box the fatal exit decides to
// show, whether or not a box appears. Tests set it.
using ErrorBoxHook = void (*)(const OE::Char* title, const OE::Char* text);
extern ErrorBoxHook ErrorBoxCapture;

// Shows a modal error box (no owner). It appears only when SDL video is
// initialised and OE_NO_MESSAGE_BOX is not set; otherwise nothing is shown.
// The capture hook is called first in every case. Allocates nothing of the
// engine's heap, so it may run after an allocation failure.
void ShowErrorBox(const OE::Char* title, const OE::Char* text);

}  // namespace OS
