#pragma once

// The editor suite's controls: the main menu's entries and items, the mode tabs' entries, the
// corner combo box, the model editor's tab bars, part bar, views and rename window, created
// on the current desktop. Tests and the editor screenshot program call it; the game never
// does.

namespace OE {
namespace Edit {

// Needs the GUI manager with a desktop.
void CreateEditorSuite();
// Removes the controls and empties the model editor's model; the mode goes back to -1.
void DeleteEditorSuite();
// True between CreateEditorSuite and DeleteEditorSuite.
bool EditorSuiteCreated();

}  // namespace Edit
}  // namespace OE
