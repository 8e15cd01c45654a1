// The code editor drawn offscreen as the screenshot program draws it: the data file read on the
// first show, the fixture project in its panel, a source in syntax colours in fixed columns.

#include <string>
#include <vector>

#include "editor/code/code_editor.h"
#include "editor/code/code_style.h"
#include "tests/editor/suite/editor_shot_fixture.h"

using namespace OE;
using namespace OE::Edit;

namespace {

class CodeShot : public EditorShotTest {
 protected:
  bool prepareEditor() override { return ::EditorShot::PrepareCode(); }
};

// Pixels of a colour (within 60 per channel) in a screen rectangle.
int Count(const TestSupport::Picture& p, const Rect& r, int red, int green, int blue) {
  int n = 0;
  const int x0 = int((r.min.x + D.w) / (2 * D.w) * float(p.w)), x1 = int((r.max.x + D.w) / (2 * D.w) * float(p.w));
  const int y0 = int((D.h - r.max.y) / (2 * D.h) * float(p.h)), y1 = int((D.h - r.min.y) / (2 * D.h) * float(p.h));
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) {
      const uint8_t* px = p.at(x, y);
      n += std::abs(px[0] - red) < 60 && std::abs(px[1] - green) < 60 && std::abs(px[2] - blue) < 60;
    }
  return n;
}

TEST_F(CodeShot, SourceInColoursAndTheProjectMatchTheReference) {
  // The first show read the data file: its headers and the project's source are loaded.
  EXPECT_TRUE(CodeEditor.data_loaded);
  EXPECT_GE(CodeEditor.sourceCount(), 5);
  ASSERT_TRUE(CodeEditor.cur);
  EXPECT_EQ(std::u16string(CodeEditor.cur->name.data), u"Park.h");
  EXPECT_TRUE(CodeEditor.cur->in_project);
  EXPECT_FALSE(CodeEditor.project_region.hidden);
  // A member typed in a call: the popup lists the class's members.
  ASSERT_FALSE(CodeEditor.cur->sug_region.hidden);
  ASSERT_GE(CodeEditor.cur->suggestions.count, 1);
  EXPECT_EQ(std::u16string(CodeEditor.cur->suggestions[0].text.data), u"visitors");
  const TestSupport::Picture p = Shoot();
  ASSERT_EQ(p.w, 640);
  EXPECT_TRUE(TestSupport::MatchesReference(p, OE_TEST_DIR "/code_editor_shot.png"));
  // Rows in their colours: the comment green, the keyword blue, the string red.
  const Source& s = *CodeEditor.cur;
  auto row = [&](Int r) {
    const Vec2 o = s.childOrigin();
    return Rect(o.x, o.y - (r + 1) * LineHeight(), o.x + 30 * CellWidth(), o.y - r * LineHeight());
  };
  EXPECT_GT(Count(p, row(0), 0, 128, 0), 20);
  EXPECT_GT(Count(p, row(2), 0, 0, 255), 10);
  EXPECT_GT(Count(p, row(6), 163, 21, 21), 10);
  // Fixed cells: every row is as wide as its characters.
  for (Int i = 0; i < s.lineCount(); i++)
    EXPECT_NEAR(s.line(i).GuiObj::rect.max.x, s.line(i).length * CellWidth(), 1e-5f) << i;
  if (!TestSupport::WritingReferences()) {
    EXPECT_TRUE(ProgramDrawsTheSame("--size 640x480 --view code", p));
  }
}

}  // namespace
