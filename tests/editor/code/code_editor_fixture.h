#pragma once

// The code editor on the editor suite's window without its data file (the built-in sources
// are not needed), with the code text style of the default style's values (no font is loaded),
// the files a test reads kept in a folder of its own, and the message boxes it showed.

#include <fstream>
#include <iterator>
#include <string>

#include "editor/code/code_editor.h"
#include "editor/code/code_style.h"
#include "engine/graphics/text_style.h"
#include "tests/editor/code/code_fixture.h"
#include "tests/editor/suite/editor_fixture.h"
#include "tests/engine/core/file_test_helpers.h"

namespace CodeTest {

inline std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void WriteText(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

}  // namespace CodeTest

class CodeEditorFilesTest : public EditorTest {
 protected:
  TempFolder dir;
  void SetUp() override {
    EditorTest::SetUp();
    OE::SetDefaultTextStyle();
    OE::Edit::SetCodeStyle();
    OE::Edit::CodeEditor.data_loaded = true;
  }
  void TearDown() override {
    while (OE::TheGui.msgBoxes()) OE::TheGui.removeMsgBox(OE::TheGui.msgBoxAt(0));
    EditorTest::TearDown();
    OE::DefaultTextStyle = OE::TextStyle(nullptr);
    OE::Edit::SetCodeStyle();
  }
  // A file of the test's folder with these bytes; its engine path.
  OE::Str file(const std::string& name, const std::string& bytes = "int x;\n") {
    CodeTest::WriteText(dir / name, bytes);
    return EngineName(dir / name);
  }
  // The title and text of the last message box shown; empty when none is.
  static std::string LastMessage() {
    if (!OE::TheGui.msgBoxes()) return "";
    OE::GuiMsgBox* b = OE::TheGui.msgBoxAt(OE::TheGui.msgBoxes() - 1);
    return CodeTest::Narrow(b->title) + ": " + CodeTest::Narrow(b->message.text);
  }
};
