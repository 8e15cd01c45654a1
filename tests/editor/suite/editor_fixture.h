#pragma once

// The editor suite set up on the GUI of an 800 x 600 window of the offscreen video driver with
// its input devices (the keyboard's exclusive mode needs the device).

#include "editor/code/code_editor.h"
#include "editor/frame/editor_mode.h"
#include "editor/suite/editor_suite.h"
#include "editor/assets/model_editor.h"
#include "tests/engine/gui/gui_fixture.h"

#include <string>

// A path with the engine's backslashes turned into slashes.
inline std::string Slashed(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

class EditorTest : public GuiInputTest {
 protected:
  void SetUp() override {
    GuiInputTest::SetUp();
    if (HasFatalFailure()) return;
    OE::TheApp.language = 9;
    OE::Edit::CreateEditorSuite();
    // The code editor's first show reads its data file from the packs, which these tests do
    // not mount: its own tests read it.
    OE::Edit::CodeEditor.data_loaded = true;
  }
  void TearDown() override {
    OE::Edit::DeleteEditorSuite();
    GuiInputTest::TearDown();
  }
};
