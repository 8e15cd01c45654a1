/*
 * Runs the editors as an application state: init builds the suite if needed and puts this state in
 * ReturnState, then each frame updates and draws the GUI.
 */
#include "editor/frame/editor_state.h"

#include "editor/suite/editor_suite.h"
#include "engine/app/display.h"
#include "engine/gui/gui.h"

namespace OE {
namespace Edit {

namespace {

constexpr Color BACKGROUND(48, 48, 48, 255);

Bool EditorInit() {
  if (!TheGui.desktop) return false;
  // The suite outlives one stay in this state, so coming back finds its controls still there.
  if (!EditorSuiteCreated()) CreateEditorSuite();
  ReturnState = &EditorState;
  return true;
}

Bool EditorUpdate() {
  TheGui.update();
  return true;
}

void EditorDraw() {
  D.clear(BACKGROUND);
  TheGui.draw();
}

}  // namespace

State EditorState(EditorUpdate, EditorDraw, EditorInit);
constinit State* ReturnState = nullptr;

}  // namespace Edit
}  // namespace OE
