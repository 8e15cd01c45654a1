// The data browser's previews: the worker on a folder of good and damaged
// images and materials (on the offscreen device), refreshing and stopping it,
// the preview viewport's zoom, the material images' double click and the
// materials of the previewed item.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "editor/assets/data_browser.h"
#include "editor/frame/editor_mode.h"
#include "editor/suite/editor_suite.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/chars.h"
#include "engine/core/frame_clock.h"
#include "engine/gui/gui.h"
#include "platform/os/utf.h"
#include "tests/editor/suite/editor_fixture.h"
#include "tests/engine/app/display_fixture.h"
#include "tests/engine/core/file_test_helpers.h"
#include "tests/support/offscreen_shot.h"
#include "tests/support/picture.h"
#include "tests/support/wait_for.h"
#include "tools/editor_shot/editor_shot.h"

using namespace OE;
using namespace OE::Edit;

namespace {

class BrowserPreview : public DisplayTest {
 protected:
  TempFolder dir;

  void SetUp() override {
    DisplayTest::SetUp();
    if (HasFatalFailure()) return;
    D3DDevice = watch->real;  // the worker makes textures from its own thread
    Edit::CreateEditorSuite();
  }
  void TearDown() override {
    Edit::DeleteEditorSuite();
    DisplayTest::TearDown();
  }

  Str Path(const std::string& name) const { return EngineName(dir / name); }

  DataBrowserClass::File& Entry(const std::string& name) {
    Memb<DataBrowserClass::File>& files = DataBrowser.files[LIST_ALL_FILES];
    for (Int i = 0; i < files.count; i++)
      if (EqualPath(Path(name).data, files[i].fullPath().data)) return files[i];
    ADD_FAILURE() << "no " << name;
    return files[0];
  }

  // Waits until every entry but the listed ones has its preview.
  bool WaitForPreviews(const std::vector<std::string>& never) {
    Memb<DataBrowserClass::File>& files = DataBrowser.files[LIST_ALL_FILES];
    const bool all = TestSupport::WaitFor([&] {
      SectionHold hold(DataBrowser.previewLock);
      for (Int k = 0; k < files.count; k++) {
        bool skip = false;
        for (const std::string& n : never) skip = skip || EqualPath(Path(n).data, files[k].fullPath().data);
        if (!skip && !files[k].preview_done) return false;
      }
      return true;
    });
    if (!all) {
      SectionHold hold(DataBrowser.previewLock);
      for (Int k = 0; k < files.count; k++)
        if (!files[k].preview_done) ADD_FAILURE() << OS::Utf16ToUtf8(files[k].name.data) << " has no preview";
    }
    return all;
  }

  void WriteGfx(const std::string& name) {
    Image img;
    ASSERT_TRUE(img.create(4, 4, 1, IMAGE_R8G8B8A8, IMAGE_MODE_SOFT, 1));
    ASSERT_TRUE(img.save(Path(name)));
  }
};

}  // namespace

TEST_F(BrowserPreview, WorkerMakesIconsAndNothingItMeetsEndsTheProgram) {
  WriteGfx("good.gfx");
  WriteBytes(dir / "bad.gfx", {'G', 'F', 'X', 0, 9, 9, 9});
  const uint8_t rgba[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  ASSERT_TRUE(TestSupport::WritePng(dir / "pic.png", rgba, 2, 2));
  {
    Material m;
    m.reset();
    m.color = Vec4(1, 0, 0, 1);
    m.base0.get(Path("good.gfx"));
    ASSERT_TRUE(m.base0.image);
    ASSERT_TRUE(m.save(Path("mat.mtrl")));
    Material plain;
    plain.reset();
    ASSERT_TRUE(plain.save(Path("plain.mtrl")));
    WriteGfx("gone.gfx");
    Material missing;
    missing.reset();
    missing.base0.get(Path("gone.gfx"));
    ASSERT_TRUE(missing.save(Path("missing.mtrl")));
  }
  ASSERT_EQ(unlink((dir / "gone.gfx").c_str()),
            0);  // no reference holds it in the cache
  WriteBytes(dir / "broken.mtrl", {'M', 'T', 'R', 'L', 7, 1, 2});
  WriteBytes(dir / "thing.mesh", {1});
  WriteBytes(dir / "thing.obj", {1});

  DataBrowserClass& b = DataBrowser;
  b.panels[LIST_ALL_FILES].show();
  b.go(EngineName(dir.path), Str());
  // Refreshing while the worker runs replaces the queue; the list's entries are
  // renewed.
  for (int i = 0; i < 5; i++) b.listAll(Str());
  ASSERT_TRUE(b.worker.running);
  ASSERT_TRUE(WaitForPreviews({"thing.mesh", "thing.obj"}));

  Image* fileIcon = Images.get(u"gui/file.gfx");
  ASSERT_NE(fileIcon, nullptr);
  EXPECT_EQ(Entry("good.gfx").icon.image, Images.get(Path("good.gfx")));
  EXPECT_EQ(Entry("good.gfx").icon->w, 4);
  EXPECT_EQ(Entry("bad.gfx").icon.image, fileIcon);
  EXPECT_EQ(Entry("pic.png").icon.image, &Entry("pic.png").image);
  EXPECT_EQ(Entry("mat.mtrl").icon.image, Images.get(Path("good.gfx")));
  EXPECT_EQ(Entry("mat.mtrl").material_color.r, 255);
  EXPECT_EQ(Entry("mat.mtrl").material_color.g, 0);
  EXPECT_EQ(Entry("mat.mtrl").material_alpha, 0u);
  EXPECT_EQ(Entry("plain.mtrl").icon.image, &b.blank);
  EXPECT_EQ(Entry("missing.mtrl").icon.image, fileIcon);
  EXPECT_EQ(Entry("broken.mtrl").icon.image, fileIcon);
  for (const char* never : {"thing.mesh", "thing.obj"}) {
    EXPECT_EQ(Entry(never).preview_done, 0);
    EXPECT_EQ(Entry(never).icon.image, fileIcon) << "keeps its kind icon";
  }
  // Entries already done are not queued again.
  b.queuePreviews();
  {
    SectionHold hold(b.previewLock);
    EXPECT_EQ(b.queue.count, 0);
  }
  // Stopping waits for the worker.
  b.shutdown();
  EXPECT_FALSE(b.worker.running);
  EXPECT_EQ(b.worker.handle, nullptr);
}

TEST_F(BrowserPreview, ViewportWheelZoomsAndEasesBack) {
  DataBrowserClass& b = DataBrowser;
  GuiCtx ctx;
  TheGui.mouseFocus = &b.viewport;
  TheMouse.buttons[0] = KEY_ON;
  TheMouse.wheel = 1;
  TheMouse.delta = Vec2(0.1f, 0.2f);
  b.viewport.update(ctx);
  EXPECT_FLOAT_EQ(b.zoom, 1 / 1.2f);
  EXPECT_FLOAT_EQ(b.rotation.x, -0.1f);
  EXPECT_FLOAT_EQ(b.rotation.y, 0.2f);
  b.zoom = 1;
  TheMouse.wheel = -1;
  b.viewport.update(ctx);
  EXPECT_FLOAT_EQ(b.zoom, 1.2f);
  // Let go: eased back towards 1 and no rotation.
  TheGui.mouseFocus = nullptr;
  TheMouse.buttons[0] = 0;
  TheMouse.wheel = 0;
  Clock.delta = 0.5f;
  b.viewport.update(ctx);
  EXPECT_LT(b.zoom, 1.2f);
  EXPECT_GT(b.zoom, 1.0f);
  EXPECT_LT(b.rotation.y, 0.2f);
  Clock.delta = 0;
}

TEST_F(BrowserPreview, MaterialImageDoubleClickGoesToItsFile) {
  DataBrowserClass& b = DataBrowser;
  DataBrowserClass::MaterialImage& m = b.materialImages[0];
  GuiCtx ctx;
  TheGui.mouseFocus = &m;
  TheMouse.buttons[0] = KEY_DOUBLE;
  b.filterTabs.set(2, true);
  const Int before = TheGui.queuedFuncCalls();
  m.update(ctx);
  EXPECT_EQ(TheGui.queuedFuncCalls(), before) << "an empty caption does nothing";
  EXPECT_EQ(b.filterTabs.selected, 2);
  WriteGfx("t.gfx");
  m.caption = u"Base0";
  m.path = Path("t.gfx");
  m.update(ctx);
  EXPECT_GT(TheGui.queuedFuncCalls(), before);
  EXPECT_EQ(b.filterTabs.selected, 0);
  TheMouse.buttons[0] = 0;
  TheGui.mouseFocus = nullptr;
  TheGui.update();  // runs the queued call
  EXPECT_EQ(OS::Utf16ToUtf8(b.folder.data), dir.path);
  ASSERT_GE(b.lists[LIST_FOLDER].cursor, 0);
  EXPECT_EQ(
      OS::Utf16ToUtf8(
          static_cast<DataBrowserClass::File*>(b.lists[LIST_FOLDER].visToData(b.lists[LIST_FOLDER].cursor))->name.data),
      "t.gfx");
}

TEST_F(BrowserPreview, PreviewMaterialsInItsFourCases) {
  DataBrowserClass& b = DataBrowser;
  Material m1, m2, m3;
  m1.reset(), m2.reset(), m3.reset();
  auto list = [&] {
    _Memc<MaterialPtr> out;
    DataBrowserClass::PreviewMaterials(out);
    std::vector<Material*> got;
    for (Int i = 0; i < out.count; i++) got.push_back(out[i].material);
    return got;
  };
  // The object template's own material.
  b.previewObject.material = &m3;
  EXPECT_EQ(list(), std::vector<Material*>{&m3});
  // Without one: the parts of its mesh.
  Mesh objectMesh;
  objectMesh.create(2);
  objectMesh.parts[0].materials[0] = &m2;
  objectMesh.parts[1].materials[0] = &m1;
  b.previewObject.material = nullptr;
  b.previewObject.mesh = &objectMesh;
  EXPECT_EQ(list(), (std::vector<Material*>{&m2, &m1}));
  // The preview mesh's parts, each material once.
  b.previewMesh.create(3);
  b.previewMesh.parts[0].materials[0] = &m1;
  b.previewMesh.parts[1].materials[0] = &m2;
  b.previewMesh.parts[2].materials[0] = &m1;
  EXPECT_EQ(list(), (std::vector<Material*>{&m1, &m2}));
  // A previewed material file: the cache's material of that name.
  ASSERT_TRUE(m1.save(Path("p.mtrl")));
  b.previewPath = Path("p.mtrl");
  const std::vector<Material*> got = list();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], MaterialCache.get(Path("p.mtrl")));
  b.previewPath = Path("missing.mtrl");
  EXPECT_TRUE(list().empty()) << "a material that does not load is left out";
  b.previewMesh.del();
  b.previewObject.del();
}

// The folder list's cursor row is previewed: a material on a ball in the preview viewport
// with its textures in the material images; a folder clears the preview.
TEST_F(BrowserPreview, TheCursorRowIsPreviewedAndDrawn) {
  WriteGfx("good.gfx");
  {
    Material m;
    m.reset();
    m.color = Vec4(1, 0, 0, 1);
    ASSERT_TRUE(m.save(Path("red.mtrl")));
    m.base0.get(Path("good.gfx"));
    ASSERT_TRUE(m.save(Path("textured.mtrl")));
  }
  ASSERT_EQ(mkdir((dir / "Sub").c_str(), 0755), 0);
  DataBrowserClass& b = DataBrowser;
  SetMode(0);
  b.go(EngineName(dir.path), u"textured.mtrl");
  ASSERT_GE(b.lists[LIST_FOLDER].cursor, 0);
  b.updateRows();
  EXPECT_EQ(Slashed(OS::Utf16ToUtf8(b.previewPath.data)), dir / "textured.mtrl");
  EXPECT_EQ(OS::Utf16ToUtf8(b.materialImages[0].caption.data), "Base0");
  EXPECT_EQ(b.materialImages[0].image.image, Images.get(Path("good.gfx")));
  EXPECT_FALSE(b.materialImages[0].hidden);
  EXPECT_EQ(b.materialImages[1].caption.length, 0) << "an empty slot has no caption";

  // The viewport's picture without a preview, then with the red material's.
  b.go(EngineName(dir.path), u"red.mtrl");
  b.preview(nullptr);
  TestSupport::Picture empty;
  empty.rgba = ::EditorShot::Draw(empty.w, empty.h);
  b.updateRows();
  EXPECT_EQ(Slashed(OS::Utf16ToUtf8(b.previewPath.data)), dir / "red.mtrl");
  EXPECT_GT(b.previewBall.parts.count, 0);
  TestSupport::Picture shown;
  shown.rgba = ::EditorShot::Draw(shown.w, shown.h);
  ASSERT_EQ(shown.rgba.size(), empty.rgba.size());
  ASSERT_FALSE(shown.rgba.empty());
  // Red pixels appeared on the preview's side of the screen (the viewport's).
  int red = 0;
  for (int y = 0; y < shown.h; y++)
    for (int x = shown.w / 2; x < shown.w; x++) {
      const size_t i = (size_t(y) * size_t(shown.w) + size_t(x)) * 4;
      auto isRed = [&](const std::vector<uint8_t>& p) { return p[i] > 60 && p[i] > 2 * p[i + 1] && p[i] > 2 * p[i + 2]; };
      if (isRed(shown.rgba) && !isRed(empty.rgba)) red++;
    }
  EXPECT_GT(red, 50) << "the red ball is drawn in the preview viewport";

  b.go(EngineName(dir.path), u"Sub");
  b.updateRows();
  EXPECT_EQ(b.previewPath.length, 0);
  EXPECT_EQ(b.previewBall.parts.count, 0);
  EXPECT_TRUE(b.materialImages[0].hidden);
  SetMode(-1);
}

// An opaque material's ball shows its colour in the first frame whatever its alpha: a deferred
// main type left the ball's parts without a forward set, so it went to the blend list and was
// mixed by the alpha with what the viewport held (here the blue ball of the frame before).
TEST_F(BrowserPreview, AnOpaqueMaterialsBallIsDrawnWholeWhateverItsAlpha) {
  ASSERT_EQ(TheRenderer.mainType, RT_DEFERRED);
  const struct {
    const char* name;
    Vec4 colour;
  } materials[] = {{"blue.mtrl", Vec4(0, 0, 1, 1)}, {"red.mtrl", Vec4(1, 0, 0, 1)}, {"faint.mtrl", Vec4(1, 0, 0, 0.2f)}};
  for (const auto& c : materials) {
    Material m;
    m.reset();
    m.color = c.colour;
    ASSERT_TRUE(m.save(Path(c.name)));
    ASSERT_FALSE(m.hasAlpha()) << "opaque";
  }
  DataBrowserClass& b = DataBrowser;
  SetMode(0);
  const Rect& r = b.viewport.rect;
  // The material previewed and drawn: the mean colour of the preview viewport's middle ninth.
  auto ball = [&](const char* name) {
    b.go(EngineName(dir.path), Str(reinterpret_cast<const Char8*>(name)));
    b.updateRows();
    TestSupport::Picture p;
    p.rgba = ::EditorShot::Draw(p.w, p.h);
    const Vec2 a = b.viewport.absPos();
    const float w = r.max.x - r.min.x, h = r.max.y - r.min.y;
    const auto px = [&](float x) { return int((x + D.w) / (2 * D.w) * float(p.w)); };
    const auto py = [&](float y) { return int((D.h - y) / (2 * D.h) * float(p.h)); };
    double sum[3] = {0, 0, 0};
    int n = 0;
    for (int y = py(a.y - h / 3); y < py(a.y - 2 * h / 3); y++)
      for (int x = px(a.x + w / 3); x < px(a.x + 2 * w / 3); x++, n++)
        for (int c = 0; c < 3; c++) sum[c] += p.rgba[(size_t(y) * size_t(p.w) + size_t(x)) * 4 + size_t(c)];
    EXPECT_GT(n, 100);
    return std::vector<double>{sum[0] / n, sum[1] / n, sum[2] / n};
  };
  ball("blue.mtrl");
  const std::vector<double> red = ball("red.mtrl");
  ASSERT_GT(red[0], 2 * red[2]) << "a red ball";
  ball("blue.mtrl");
  const std::vector<double> faint = ball("faint.mtrl");
  for (int c = 0; c < 3; c++) EXPECT_NEAR(faint[c], red[c], 3) << "channel " << c;
  SetMode(-1);
}
