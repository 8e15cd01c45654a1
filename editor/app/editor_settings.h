#pragma once

// The editor program's own settings: the data folder, the window's size and the
// synchronisation window's three lines (server address, name, world), kept as a text file in
// the user's folder beside the game's settings.

#include "engine/core/str.h"
#include "engine/core/types.h"

namespace OE {
namespace Edit {

struct EditorSettings {
  Str dataFolder;            // absolute; empty: the folder the program was started in
  Int width = 0, height = 0;  // the window's client size in pixels; 0: the screen's work area
  Str syncAddress, syncName, syncWorld;

  bool operator==(const EditorSettings& o) const;
};

// The window sizes the settings keep; others read as 0 (the work area).
inline constexpr Int EDITOR_MIN_SIZE = 320, EDITOR_MAX_SIZE = 16384;

// The settings file: the user's application-data folder + "Savanora/Editor.dat"; empty
// when the system names no such folder.
Str EditorSettingsPath();
// Reads the file over s: keys it does not hold keep their values, unknown keys are skipped.
// False when it cannot be read.
Bool LoadEditorSettings(const Str& path, EditorSettings& s);
// Writes a temporary file beside path, then moves it over path (its folder made when
// missing); false when any step failed, the old file then untouched.
Bool SaveEditorSettings(const Str& path, const EditorSettings& s);

}  // namespace Edit
}  // namespace OE
