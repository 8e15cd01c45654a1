// The mesh simplification window on a generated sphere: results taken from the worker with
// their percentage, the selection read at the start of each run, hiding while a run goes,
// and many show, update and hide cycles.

#include <chrono>
#include <string>
#include <thread>

#include "editor/assets/mesh_simplify.h"
#include "engine/core/chars.h"
#include "engine/core/number_text.h"
#include "engine/math/ball.h"
#include "engine/math/scalar.h"
#include "tests/editor/suite/editor_display_fixture.h"
#include "tests/support/wait_for.h"

using namespace OE;
using namespace OE::Edit;

namespace {

std::u16string U(const Str& s) { return s.data ? std::u16string(s.data) : std::u16string(); }

class MeshSimplifyTest : public EditorDisplayTest {
 protected:
  void SetUp() override {
    EditorDisplayTest::SetUp();
    if (HasFatalFailure()) return;
    ModelEditorClass& e = ModelEditor;
    e.mesh.create(2);
    e.mesh.parts[0].base.createBall(OE::Ball(1, Vec(0, 0, 0)), MESH_VTX_NORMAL | MESH_VTX_UV0, 24, 16);
    e.mesh.parts[1].base.createBall(OE::Ball(0.5f, Vec(3, 0, 0)), MESH_VTX_NORMAL, 12, 8);
    Set(e.mesh.parts[0].name, "Head", 32);
    e.mesh.setRender();
    e.part = -1;
    row(u"Pos Distance").textLine.set(u"0.2", true);
  }
  void TearDown() override {
    MeshSimplify.hide();
    ModelEditor.part = -1;
    EditorDisplayTest::TearDown();
  }
  static Property& row(const Char* name) {
    for (Int i = 0; i < MeshSimplify.props.count; i++)
      if (Equal(MeshSimplify.props[i].label.text.data, name)) return MeshSimplify.props[i];
    return MeshSimplify.props[0];
  }
  static void waitRun() {
    TestSupport::WaitFor([] { return !(MeshSimplify.thread.handle && MeshSimplify.thread.running); });
  }
  // Updates until a result has been taken (the percentage text set).
  static void untilShown() {
    MeshSimplify.texts[5].set(Str());
    for (Int i = 0; i < 200 && !MeshSimplify.texts[5].text.length; i++) {
      MeshSimplify.update(GuiCtx());
      waitRun();
    }
  }
};

}  // namespace

TEST_F(MeshSimplifyTest, ResultShownWithItsPercentage) {
  MeshSimplifyClass& s = MeshSimplify;
  s.activate();
  s.update(GuiCtx());
  EXPECT_NEAR(s.posDistance, 0.2f, 1e-6f) << "rows read by name";
  EXPECT_NEAR(s.normalCos, 0.9f, 1e-6f);
  EXPECT_EQ(s.sourcePart, -1);
  EXPECT_EQ(s.sourceParts, 2);
  EXPECT_EQ(s.source.parts.count, 2) << "no part selected: the whole LOD 0";
  untilShown();
  ASSERT_GT(s.shown.parts.count, 0);
  const Int all = s.source.vtxs() + s.source.faces(), kept = s.shown.vtxs() + s.shown.faces();
  EXPECT_LT(kept, all);
  EXPECT_GT(s.shown.parts[0].render.vtxs(), 0) << "render data built by the worker";
  EXPECT_EQ(U(s.texts[5].text), U(Str() + Round(float(double(kept) * 100 / all)) + u"%"));
  EXPECT_EQ(U(s.texts[3].text), U(FormatReal(0.2f, 3, 0)));
  EXPECT_TRUE(s.showResult) << "the Show row";

  // The selected part alone, with its name and material recorded.
  ModelEditor.part = 0;
  waitRun();
  s.update(GuiCtx());
  EXPECT_EQ(s.sourcePart, 0);
  EXPECT_EQ(s.source.parts.count, 1);
  EXPECT_EQ(s.sourceVtxs, ModelEditor.mesh.parts[0].base.vtxs);
  EXPECT_STREQ(s.sourceName.data, "Head");
}

TEST_F(MeshSimplifyTest, EmptyLodZeroReadsOneHundredPercent) {
  ModelEditor.mesh.del();
  MeshSimplify.activate();
  untilShown();
  EXPECT_EQ(U(MeshSimplify.texts[5].text), u"100%");
}

TEST_F(MeshSimplifyTest, SelectionChangedDuringARunTakesEffectWithTheNext) {
  MeshSimplifyClass& s = MeshSimplify;
  s.activate();
  s.update(GuiCtx());  // starts a run on the whole LOD 0
  ModelEditor.part = 1;
  waitRun();
  s.update(GuiCtx());  // takes it, starts the next on part 1
  EXPECT_EQ(s.shown.parts.count, 2) << "the running one's result is still shown";
  EXPECT_EQ(s.sourcePart, 1);
  waitRun();
  s.update(GuiCtx());
  EXPECT_EQ(s.shown.parts.count, 1);
}

TEST_F(MeshSimplifyTest, HidingWaitsForTheRunAndShowingEmptiesThePreview) {
  MeshSimplifyClass& s = MeshSimplify;
  s.activate();
  untilShown();
  ASSERT_GT(s.shown.parts.count, 0);
  s.update(GuiCtx());  // a run starts
  s.hide();
  EXPECT_FALSE(s.thread.running);
  EXPECT_EQ(s.thread.handle, nullptr);
  EXPECT_EQ(s.ready, 0);
  s.activate();
  EXPECT_EQ(s.shown.parts.count, 0);
  // Many cycles: every hide waits for the run its update started.
  for (Int i = 0; i < 300; i++) {
    s.activate();
    s.update(GuiCtx());
    if (i % 3 == 0) s.update(GuiCtx());
    s.hide();
    ASSERT_FALSE(s.thread.running) << i;
  }
}
