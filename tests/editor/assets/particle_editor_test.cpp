// The particle editor: the emitter's values, source and palette shown in the windows and
// written back, the source selection rules, the palette entries' layout and removal.

#include <string>

#include "editor/assets/particle_editor.h"
#include "tests/editor/suite/editor_fixture.h"

using namespace OE;
using namespace OE::Edit;

namespace {

bool Same(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

class ParticleEditorTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    if (HasFatalFailure()) return;
    ParticleEditorClass& pe = ParticleEditor;
    pe.sources.clear();
    const struct {
      const Char* name;
      UInt type;
      Int kind;
    } sources[] = {{u"Ball", SHAPE_BALL, 1}, {u"Box", SHAPE_BOX, 1},       {u"Ball 2", SHAPE_BALL, 2},
                   {u"Bones", SHAPE_NONE, 5}, {u"Mesh", SHAPE_NONE, 6}, {u"Mesh 2", SHAPE_NONE, 6}};
    for (const auto& s : sources) {
      ParticleEditorClass::Source& e = *pe.sources.addNew();
      e.name = s.name;
      e.kind = s.kind;
      e.shape.type = s.type;
    }
    pe.setSources();
  }
  void TearDown() override {
    ParticleEditor.palette.clear();
    ParticleEditor.image.clear();
    ParticleEditor.sources.clear();
    EditorTest::TearDown();
  }
  static Particles Emitter(Int pairs) {
    Particles p;
    p.radius = 0.25f;
    p.life = 3;
    p.vel = Vec(0, 2, 0);
    p.color = Color(10, 20, 30, 40);
    Shape ball;
    ball.type = SHAPE_BALL;
    ball.ball = OE::Ball(2, Vec(1, 2, 3));
    p.setShape(ball);
    Color c[4] = {Color(255, 0, 0, 255), Color(0, 255, 0, 255), Color(0, 0, 255, 255), Color(9, 9, 9, 9)};
    p.setPalette(c, pairs);
    return p;
  }
};

}  // namespace

TEST_F(ParticleEditorTest, SetShowsTheEmitterAndGetWritesItBack) {
  ParticleEditorClass& pe = ParticleEditor;
  Particles p = Emitter(2);
  pe.set(p);
  // The first of the two ball entries is selected; both took the emitter's ball.
  EXPECT_EQ(pe.sourceCombo.selection, 0);
  EXPECT_EQ(pe.sources[0].shape.ball.r, 2);
  EXPECT_EQ(pe.sources[2].shape.ball.r, 2);
  EXPECT_EQ(pe.sources[1].shape.type, UInt(SHAPE_BOX));
  ASSERT_NE(pe.selectedShape(), nullptr);
  EXPECT_EQ(pe.selectedShape()->ball.pos.z, 3);
  // Palette entries: "Begin" and "End" rows and a "Remove" button 0.16 by 0.045 each, the
  // next entry 0.05 below the button.
  ASSERT_EQ(pe.palette.count(), 2);
  for (Int i = 0; i < 2; i++) {
    const ParticleEditorClass::PaletteEntry& e = pe.entry(i);
    EXPECT_EQ(e.owner, &pe);
    ASSERT_EQ(e.rows.count, 2);
    EXPECT_EQ(std::u16string(e.rows[0].label.text.data), u"Begin");
    EXPECT_EQ(std::u16string(e.rows[1].label.text.data), u"End");
    EXPECT_NEAR(e.remove.rect.max.x - e.remove.rect.min.x, 0.16f, 1e-5f);
    EXPECT_NEAR(e.remove.rect.max.y - e.remove.rect.min.y, 0.045f, 1e-5f);
  }
  EXPECT_NEAR(pe.entry(0).remove.rect.max.y, -0.01f, 1e-5f);
  EXPECT_NEAR(pe.entry(1).remove.rect.max.y, pe.entry(0).remove.rect.min.y - 0.05f, 1e-5f);
  EXPECT_TRUE(Same(pe.entry(1).begin, Color(0, 0, 255, 255)));

  Particles q;
  pe.paletteCheck.set(true, true);
  pe.get(q);
  EXPECT_EQ(q.radius, 0.25f);
  EXPECT_EQ(q.life, 3);
  EXPECT_EQ(q.vel.y, 2);
  EXPECT_TRUE(Same(q.color, Color(10, 20, 30, 40)));
  EXPECT_EQ(q.source, UInt(PARTICLE_SOURCE_SHAPE));
  EXPECT_EQ(q.shape.ball.r, 2);
  ASSERT_EQ(q.paletteCount, 2u);
  EXPECT_TRUE(Same(q.palette[1], Color(0, 255, 0, 255)));
  EXPECT_TRUE(Same(q.palette[2], Color(0, 0, 255, 255)));
  // The check box off clears the palette although entries are listed.
  pe.paletteCheck.set(false, true);
  pe.get(q);
  EXPECT_EQ(q.paletteCount, 0u);
  EXPECT_EQ(pe.palette.count(), 2);
}

TEST_F(ParticleEditorTest, SkeletonAndMeshSourcesWinOverAMatchingShape) {
  ParticleEditorClass& pe = ParticleEditor;
  const struct {
    UInt source;
    Int selected;
  } rows[] = {{PARTICLE_SOURCE_MESH, 4}, {PARTICLE_SOURCE_BONES, 3}};
  for (const auto& r : rows) {
    Particles p = Emitter(0);
    p.source = r.source;  // the ball still matches entries 0 and 2
    pe.set(p);
    EXPECT_EQ(pe.sourceCombo.selection, r.selected) << r.source;
    EXPECT_EQ(pe.selectedShape(), nullptr);
    Particles q;
    pe.get(q);
    EXPECT_EQ(q.source, r.source);
    if (r.source == PARTICLE_SOURCE_MESH) { EXPECT_EQ(q.mesh.mesh, &ModelEditor.mesh) << "the model editor's mesh"; }
  }
  pe.sourceCombo.set(-1, true);
  EXPECT_EQ(pe.selectedShape(), nullptr);
}

TEST_F(ParticleEditorTest, RemovingEntriesRebuildsTheRowsAndKeepsTheCheckBox) {
  ParticleEditorClass& pe = ParticleEditor;
  Particles p = Emitter(2);
  pe.set(p);
  pe.paletteCheck.set(false, true);
  pe.removeEntry(pe.entry(0));
  ASSERT_EQ(pe.palette.count(), 1);
  EXPECT_TRUE(Same(pe.entry(0).begin, Color(0, 0, 255, 255)));
  EXPECT_NEAR(pe.entry(0).remove.rect.max.y, -0.01f, 1e-5f) << "laid out again from the top";
  EXPECT_FALSE(pe.paletteCheck.on) << "the check box keeps its state";
  pe.paletteCheck.set(true, true);
  pe.removeEntry(pe.entry(0));
  EXPECT_EQ(pe.palette.count(), 0);
  EXPECT_EQ(pe.region.children.count(), 0) << "an empty palette region";
  EXPECT_TRUE(pe.paletteCheck.on);
  EXPECT_EQ(pe.sourceCombo.selection, 0) << "the source kept through the rebuild";
}

TEST_F(ParticleEditorTest, VisibleShowsAndHidesTheFourWindows) {
  ParticleEditor.visible(true);
  for (const Window& w : ParticleEditor.windows) EXPECT_FALSE(w.hidden);
  ParticleEditor.visible(false);
  for (const Window& w : ParticleEditor.windows) EXPECT_TRUE(w.hidden);
}
