#pragma once

// A source of the code editor on the editor suite's window, with the code text style of the
// default style's values (no font is loaded), its rows as one string.

#include <memory>
#include <string>
#include <vector>

#include "editor/code/code_editor.h"
#include "editor/code/code_style.h"
#include "editor/code/source.h"
#include "engine/graphics/text_style.h"
#include "tests/editor/code/code_fixture.h"
#include "tests/editor/suite/editor_fixture.h"

class SourceEditTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    OE::SetDefaultTextStyle();
    OE::Edit::SetCodeStyle();
    OE::Edit::ClipLine = false;
    OE::Edit::ClipText.clear();
    OE::Edit::SuggestionHistory.clear();
  }
  void TearDown() override {
    OE::DefaultTextStyle = OE::TextStyle(nullptr);
    OE::Edit::SetCodeStyle();
    OE::TheKeyboard.shift = OE::TheKeyboard.ctrl = OE::TheKeyboard.alt = false;
    EditorTest::TearDown();
  }
  // A parsed source of these lines placed in a view of 80 columns and `rows` rows.
  static std::unique_ptr<OE::Edit::Source> make(const std::vector<std::string>& lines, OE::Int rows = 20) {
    CodeTest::UseKeywordSymbols();
    auto s = std::make_unique<OE::Edit::Source>();
    for (const std::string& l : lines) s->addLine(OE::Str(l.c_str()));
    s->reparse(0, -1);
    const float w = OE::Edit::CellWidth(), h = OE::Edit::LineHeight();
    s->place(OE::Rect(-1.2f, 0.9f - rows * h, -1.2f + 80 * w, 0.9f));
    return s;
  }
  // The rows joined with "|".
  static std::string Lines(const OE::Edit::Source& s) {
    std::string r;
    for (OE::Int i = 0; i < s.lineCount(); i++) r += (i ? "|" : "") + CodeTest::Narrow(s.line(i));
    return r;
  }
};
