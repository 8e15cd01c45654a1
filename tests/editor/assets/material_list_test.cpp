// The material list: what it lists in which order and kind, the loading budget with an
// injected clock, failing and world-editor materials, and where a click sends the material.

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/assets/material_editor.h"
#include "editor/assets/material_list.h"
#include "editor/assets/model_tools.h"
#include "editor/world/material_brush.h"
#include "editor/sync/sync_message.h"
#include "engine/graphics/material.h"
#include "engine/mesh/object.h"
#include "engine/core/file.h"
#include "engine/core/file_system.h"
#include "platform/os/utf.h"
#include "tests/editor/suite/editor_fixture.h"
#include "tests/engine/core/file_test_helpers.h"

using namespace OE;
using namespace OE::Edit;

namespace {

// Time moves on by FakeStep seconds at each reading, so a test decides how long a load seems to
// take without any real waiting.
double FakeNow = 0, FakeStep = 0;
double FakeClock() { return FakeNow += FakeStep; }

// Runs the list on a temporary data folder with a fake clock. Tests write material files, show the
// list and then step frames, because loading happens in update and not in show.
class MaterialListTest : public EditorTest {
 protected:
  TempFolder dir;

  void SetUp() override {
    EditorTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // here before going on.
    if (HasFatalFailure()) return;
    SetDataFolder(EngineName(dir.path));
    // Parents come before their children, since mkdir creates a single level at a time.
    for (const char* f : {"Mtrl", "Mtrl/Sub", "Material", "Materials", "Models", "Models/Lion", "Models/Lion/Sub"})
      ASSERT_EQ(mkdir((dir / f).c_str(), 0755), 0);
    MaterialList.clock = FakeClock;
    FakeStep = 1;
  }
  // The list, the editor, the brush and the generator settings let go of their materials before
  // the cache is cleared, so none of them keeps a reference to a cleared element. The clock and
  // the modes are globals and are reset for the next test.
  void TearDown() override {
    MaterialList.hide();
    MaterialList.entries.clear();
    MaterialList.clock = nullptr;
    MaterialEditor.set(MaterialPtr());
    for (MaterialPtr& s : MaterialBrush.slots) s.clear();
    DestructSetts.material.clear();
    ModelEditor.meshName.clear();
    ModelEditor.mode = -1;
    ClearMaterialCache();
    SetDataFolder(Str());
    EditorMode = -1;
    EditorTest::TearDown();
  }

  void write(const char* name, UInt technique = MTECH_DEFAULT) {
    Material m;
    m.reset();
    m.technique = technique;
    m.color = Vec4(0.5f, 0.25f, 1, 1);
    ASSERT_TRUE(m.save(EngineName(dir / name)));
  }
  void writeBytes(const char* name, const std::string& bytes) {
    WriteBytes(dir / name, std::vector<Byte>(bytes.begin(), bytes.end()));
  }
  // Gives the names of one kind in list order: 0 for the mesh's own folder, 1 for the shared
  // folders. Backslashes become slashes so the expected names read the same on any platform.
  std::vector<std::string> names(Int kind) const {
    std::vector<std::string> out;
    for (Int i = 0; i < MaterialList.entries.count; i++)
      if (MaterialList.entries[i].kind == kind) {
        std::string n = OS::Utf16ToUtf8(MaterialList.entries[i].name.data);
        std::replace(n.begin(), n.end(), '\\', '/');
        out.push_back(n);
      }
    return out;
  }
  Int loaded() const {
    Int n = 0;
    for (Int i = 0; i < MaterialList.entries.count; i++) n += MaterialList.entries[i].material.material != nullptr;
    return n;
  }
  void frame() { MaterialList.update(GuiCtx()); }
  // The screen position of the list's first row.
  Vec2 firstRow() const { return MaterialList.list.absPos() + Vec2(0.05f, -0.025f); }
  // Press and release are injected in separate frames, so the GUI sees both edges of the button.
  void rightClick(const Vec2& p) {
    MoveTo(p);
    GuiFrame();
    ASSERT_TRUE(OS::InjectMouseButton(1, true, Px(p.x), Py(p.y)));
    GuiFrame();
    ASSERT_TRUE(OS::InjectMouseButton(1, false, Px(p.x), Py(p.y)));
    GuiFrame();
  }
};

}  // namespace

TEST_F(MaterialListTest, ListsTheMeshFolderThenTheSharedFoldersRecursively) {
  // The upper-case extension must be accepted. Models/e.mtrl lies in neither a shared folder nor
  // the mesh's own, so it must never be listed.
  for (const char* f : {"Mtrl/a.mtrl", "Mtrl/Sub/b.mtrl", "Material/c.MTRL", "Materials/d.mtrl", "Models/Lion/x.mtrl",
                        "Models/Lion/Sub/y.mtrl", "Models/e.mtrl"})
    write(f);
  writeBytes("Materials/readme.txt", "not a material");
  // Sub/b comes before a because upper-case S sorts below lower-case a in byte order.
  const std::vector<std::string> shared{"Mtrl/Sub/b.mtrl", "Mtrl/a.mtrl", "Material/c.MTRL", "Materials/d.mtrl"};
  auto sharedSorted = [&] {
    std::vector<std::string> got = names(1);
    // Within a folder the iterator's order; the folders in their order.
    EXPECT_EQ(got.size(), 4u);
    // Only the two Mtrl entries are sorted. The remaining two stay where they were found, so the
    // order of the folders is still tested.
    if (got.size() == 4) std::sort(got.begin(), got.begin() + 2);
    return got;
  };
  // Outside the model editor only the shared folders.
  ModelEditor.meshName = u"Models/Lion/Lion.mesh";
  MaterialList.show();
  EXPECT_TRUE(names(0).empty());
  EXPECT_EQ(sharedSorted(), shared);
  EXPECT_EQ(MaterialList.list.elms, 4);
  // In the model editor the mesh's folder first, without its sub-folders.
  MaterialList.hide();
  EditorMode = 1;
  MaterialList.show();
  std::vector<std::string> own = names(0);
  // One entry, because y.mtrl in the sub-folder is left out here, although the shared folders are
  // searched recursively.
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0], "Models/Lion/x.mtrl");
  EXPECT_EQ(MaterialList.entries[0].kind, 0);
  EXPECT_EQ(sharedSorted(), shared);
  // No mesh name: the shared folders only.
  MaterialList.hide();
  ModelEditor.meshName.clear();
  MaterialList.show();
  EXPECT_EQ(MaterialList.entries.count, 4);
}

TEST_F(MaterialListTest, LoadsWithinTheBudgetAtLeastOnePerFrame) {
  for (const char* f : {"Mtrl/a.mtrl", "Mtrl/b.mtrl", "Mtrl/c.mtrl", "Mtrl/d.mtrl", "Mtrl/e.mtrl"}) write(f);
  MaterialList.show();
  ASSERT_EQ(MaterialList.entries.count, 5);
  EXPECT_EQ(loaded(), 0) << "nothing loads on show";
  FakeStep = 1;  // every load ends past the budget
  frame();
  EXPECT_EQ(loaded(), 1);
  frame();
  EXPECT_EQ(loaded(), 2);
  // The first load ends at 15 ms, inside the budget, so a second one starts. It ends at 30 ms and
  // stops the frame, taking the count from 2 to 4.
  FakeStep = 0.015;  // the second load of a frame ends past 20 ms
  frame();
  EXPECT_EQ(loaded(), 4);
  // With the clock standing still the budget never runs out, so whatever is left loads in this
  // frame.
  FakeStep = 0;
  frame();
  EXPECT_EQ(loaded(), 5);
  const MaterialListClass::Material& e = MaterialList.entries[0];
  // The expected colour goes through the same Vec4 conversion as the entry's, so the check does
  // not depend on how 0.5 and 0.25 are rounded to bytes.
  const Color want(Vec4(0.5f, 0.25f, 1, 1));
  EXPECT_TRUE(e.color.r == want.r && e.color.g == want.g && e.color.b == want.b && e.color.a == want.a);
  EXPECT_EQ(e.alpha, 0);
  EXPECT_EQ(e.image.image, nullptr);
}

TEST_F(MaterialListTest, AFailingFileStaysListedAndIsAskedAgain) {
  write("Mtrl/a.mtrl");
  writeBytes("Mtrl/broken.mtrl", "MTRL broken");
  MaterialList.show();
  FakeStep = 0;
  frame();
  // The second frame shows that a failed load neither removes the row nor upsets the one that
  // worked.
  frame();
  ASSERT_EQ(MaterialList.entries.count, 2);
  EXPECT_EQ(loaded(), 1);
  // The folder's order is not fixed, so the broken row is found as the one without a material.
  Int broken = MaterialList.entries[0].material ? 1 : 0;
  EXPECT_EQ(MaterialList.entries[broken].material.material, nullptr);
  // Mended on disk: the next frame loads it.
  ClearMaterialCache();
  write("Mtrl/broken.mtrl");
  frame();
  EXPECT_NE(MaterialList.entries[broken].material.material, nullptr);
}

TEST_F(MaterialListTest, TheWorldEditorDropsMaterialsOfOtherTechniques) {
  write("Mtrl/a.mtrl");
  write("Mtrl/b.mtrl", MTECH_BLEND);
  write("Materials/c.mtrl");
  EditorMode = 2;
  MaterialList.show();
  // The technique is known only after loading, so unsuitable rows can be dropped only then. A
  // still clock lets all three files load in the single frame below.
  FakeStep = 0;
  frame();
  const std::vector<std::string> got = names(1);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], "Mtrl/a.mtrl") << "the order of the others kept";
  EXPECT_EQ(got[1], "Materials/c.mtrl");
  EXPECT_EQ(MaterialList.list.elms, 2);
  EXPECT_EQ(loaded(), 2);
}

TEST_F(MaterialListTest, ClicksGoToTheEditorOfTheMode) {
  write("Mtrl/a.mtrl");
  // The last row expects none of the three targets to receive the material and the list to stay
  // open, as the click goes to the model being edited.
  const struct {
    Int mode, modelMode;
    const char* where;  // "editor", "brush", "generator", "model"
    bool hides;
  } rows[] = {{-1, -1, "editor", true}, {0, -1, "editor", true}, {2, -1, "brush", true},
              {1, 5, "generator", true}, {1, 0, "model", false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.where);
    EditorMode = r.mode;
    ModelEditor.mode = r.modelMode;
    // All targets are emptied for each row, so a material left by the previous click cannot pass
    // for a new one.
    MaterialEditor.set(MaterialPtr());
    MaterialBrush.slots[0].clear();
    MaterialBrush.selected = 0;  // the slot the list fills
    DestructSetts.material.clear();
    MaterialList.show();
    MaterialList.activate();
    // The description is given only in the tile layout, as the end of this test shows.
    MaterialList.list.layout = LIST_TILES;
    const Vec2 p = firstRow();
    MoveTo(p);
    GuiFrame();
    GuiFrame();
    ASSERT_EQ(MaterialList.list.lit, 0);
    EXPECT_EQ(std::u16string(MaterialList.list.desc.data ? MaterialList.list.desc.data : u""),
              u"Material \"" + std::u16string(MaterialList.entries[0].name.data) +
                  u"\"\nPress LMB to apply material\nPress RMB to edit material");
    Click(p);
    // Read after the click, because the entry is filled by the frames that ran since show.
    const MaterialPtr m = MaterialList.entries[0].material;
    ASSERT_NE(m.material, nullptr);
    const std::string w = r.where;
    // Each target is compared with whether the row names it, so the checks also fail when the
    // material reaches a second place.
    EXPECT_EQ(MaterialEditor.edited == m, w == "editor");
    EXPECT_EQ(MaterialBrush.slots[0] == m, w == "brush");
    EXPECT_EQ(DestructSetts.material == m, w == "generator");
    EXPECT_EQ(Bool(MaterialList.hidden), r.hides);
    MaterialList.hide();
  }
  // A right click always opens the material editor.
  EditorMode = 2;
  MaterialEditor.set(MaterialPtr());
  MaterialList.show();
  MaterialList.activate();
  rightClick(firstRow());
  EXPECT_EQ(MaterialEditor.edited, MaterialList.entries[0].material);
  EXPECT_NE(MaterialEditor.edited.material, &MaterialEditor.own);
  EXPECT_TRUE(MaterialList.hidden);
  // Not as tiles: no description.
  MaterialList.show();
  MaterialList.list.layout = LIST_ROWS;
  MoveTo(firstRow());
  GuiFrame();
  GuiFrame();
  EXPECT_EQ(MaterialList.list.desc.length, 0);
}
