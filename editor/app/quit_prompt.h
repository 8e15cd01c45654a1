#pragma once

// Quitting with code editor sources that hold unsaved changes (their title shows "*"): the
// program asks first, naming them, and saves them all, quits without them or goes on.

#include "engine/gui/button.h"
#include "engine/gui/text.h"
#include "engine/gui/window.h"

namespace OE {
namespace Edit {

struct QuitPrompt : Window {
  OE::Text message;
  Button saveAll, discard, cancel;

  // Made hidden on the current desktop, in front of the editors' windows.
  void create();
  // Shown in front with the names of the changed sources.
  void ask();
};

extern QuitPrompt TheQuitPrompt;

// The names of the code editor's sources with unsaved changes, one per line; empty when none.
Str ChangedSources();
// The application's close request (window closed, Alt+F4): ends at once when no source has
// unsaved changes, else asks.
void EditorCloseRequest();

}  // namespace Edit
}  // namespace OE
