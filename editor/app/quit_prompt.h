#pragma once

// Quitting with code editor sources that hold unsaved changes (their title shows "*") or with
// world changes not saved: the program asks first, naming them, and saves them all, quits
// without them or goes on. The world's session folder stays until the answer.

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
  // Shown in front naming the changed sources and the world with unsaved changes.
  void ask(const Str& sources, const Str& world);
};

extern QuitPrompt TheQuitPrompt;

// The names of the code editor's sources with unsaved changes, one per line; empty when none.
Str ChangedSources();
// The name of the open world, in quotes, when it has changes not saved (for one never saved
// a text that says so); empty when none. Flushes the world into its session folder first.
Str UnsavedWorld();
// The application's close request (window closed, Alt+F4): ends at once when no source and
// not the world has unsaved changes, else asks.
void EditorCloseRequest();

}  // namespace Edit
}  // namespace OE
