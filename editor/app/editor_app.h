#pragma once

// The editor program: the editor suite at a real window with the data packs mounted, what its
// command line names opened by type, and its own settings kept between runs. main.cpp hands
// the application's start-up hooks to the functions here.

#include "editor/app/editor_settings.h"
#include "engine/core/str.h"
#include "engine/core/types.h"

namespace OE {
namespace Edit {

// What the command line gave (paths absolute, from the folder the program was started in).
struct EditorStart {
  Str dataFolder;  // --data; empty: the settings' folder, else the starting folder
  Str open;        // a world folder or a file to open
  Int width = 0, height = 0;  // --size; 0: the settings' size, else the screen's work area
  Str startFolder;            // the folder the program was started in
  Str settingsPath;           // the settings file (EditorSettingsPath unless a test sets one)
};

extern EditorStart TheEditorStart;
extern EditorSettings TheEditorSettings;

// The default window's room left in the work area for a window manager's frame (its sides and
// its title bar).
inline constexpr Int FRAME_ROOM_W = 16, FRAME_ROOM_H = 48;

// Reads "editor [--data FOLDER] [--size WxH] [world folder | file]"; false on bad usage (the
// error text says why).
Bool ParseEditorCommandLine(int argc, const char* const* argv, EditorStart& out, Str& error);

// Opens what the command line named: a folder holding an "Edit" folder (or named *.world) in
// the world editor, another folder in the data browser, a file by its type (OpenFile); a file
// no editor takes is selected in the data browser. Nothing given, or a name that does not
// exist: the data browser over the data folder, and a message saying so (EditorNotice). Needs
// the editor suite.
void OpenGiven(const Str& path);

// A start-up message: on standard error, and in a message box when the GUI is up.
void EditorNotice(const Str& text);

// The settings into the suite's widgets (the synchronisation window's lines) and back; the
// data folder is the current one.
void SettingsToSuite(const EditorSettings& s);
void SettingsFromSuite(EditorSettings& s);

// The start-up hooks: before the window (settings read, packs mounted, window size and
// name), after the display (the suite made, the settings applied, the given path opened),
// and the start state's update (into the editor's screen).
void EditorInitBeforeDisplay();
Bool EditorInitProgram();
Bool EditorStartUpdate();
// After the loop: the program's windows and the suite removed, before the display goes.
void EditorFinishProgram();
// Writes the settings when they changed since they were last written; false when that failed.
Bool EditorKeepSettings();

}  // namespace Edit
}  // namespace OE
