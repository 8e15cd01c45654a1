// The particle editor: the emitter's values, source and palette shown in the windows and
// written back, the source selection rules, the palette entries' layout and removal; a
// particles file opened, changed, saved and opened again, and the windows' buttons.

#include <sys/stat.h>

#include <string>

#include "editor/assets/particle_editor.h"
#include "platform/os/event_inject.h"
#include "platform/os/key_codes.h"
#include "platform/os/utf.h"
#include "tests/editor/suite/editor_display_fixture.h"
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

// ---------------------------------------------------------------- files, the emitter and
// the buttons, on the display with the test scene's atlas emitter in the data folder

namespace {

class ParticleFilesTest : public EditorDisplayTest {
 protected:
  std::string file;

  void SetUp() override {
    EditorDisplayTest::SetUp();
    if (HasFatalFailure()) return;
    mkdir((dir / "Particle").c_str(), 0755);
    for (const char* name : {"Atlas.particle", "Spark.gfx", "Spark.gfx.imga", "Dot.gfx"})
      WriteBytes(dir / (std::string("Particle/") + name), ReadBytes(std::string(OE_BINARY_DIR "/data/testscene/Particle/") + name));
    file = dir / "Particle/Atlas.particle";
    ModelEditor.openParticles(EngineName(file));
  }
  void TearDown() override {
    ModelEditor.particles.del();
    ParticleEditor.palette.clear();
    EditorDisplayTest::TearDown();
  }
  static Property& Row(Memb<Property>& group, const char16_t* label) {
    for (Int i = 0; i < group.count; i++)
      if (std::u16string(group[i].label.text.data) == label) return group[i];
    ADD_FAILURE() << "no row " << std::string(label, label + std::char_traits<char16_t>::length(label));
    return group[0];
  }
  static std::u16string Shown(Property& row) { return row.textLine.text.data ? row.textLine.text.data : u""; }
  // A value typed into a row, as the keyboard leaves it.
  static void Type(Property& row, const char16_t* text) { row.textLine.set(Str(text)); }
  // A frame: the widgets' calls run, then the editor's update takes the change.
  static void Frame() {
    TheGui.update();
    ParticleEditor.update();
  }
  static Int Select(const char16_t* source) {
    ParticleEditorClass& pe = ParticleEditor;
    for (Int i = 0; i < pe.sources.count; i++)
      if (std::u16string(pe.sources[i].name.data) == source) {
        pe.sourceCombo.set(i);
        return i;
      }
    return -1;
  }
};

}  // namespace

TEST_F(ParticleFilesTest, AFileShowsItsValuesTakesChangesAndSavesThemForTheNextOpening) {
  ParticleEditorClass& pe = ParticleEditor;
  Particles& emitter = ModelEditor.particles;
  ASSERT_EQ(emitter.count, 120);
  EXPECT_EQ(Shown(Row(pe.groupA, u"Count")), u"120");
  EXPECT_EQ(Shown(Row(pe.groupA, u"Life")), u"1.600");
  EXPECT_EQ(Shown(Row(pe.groupA, u"Position")), u"0.600, 0.800, -4.600");
  EXPECT_EQ(Shown(Row(pe.groupB, u"Acceleration")), u"0.000, -0.200, 0.000");
  EXPECT_EQ(Shown(Row(pe.groupC, u"Frame Rate")), u"5.000");
  EXPECT_EQ(std::u16string(pe.sources[pe.sourceCombo.selection].name.data), u"Ball");
  EXPECT_EQ(Shown(pe.shapeRows[1]), u"0.350");
  EXPECT_NE(std::u16string(pe.imageText.text.data).find(u"Spark.gfx"), std::u16string::npos);
  // The file's palette is in use: taking the windows' state keeps it.
  ASSERT_EQ(pe.palette.count(), 2);
  EXPECT_TRUE(pe.paletteCheck.on);
  pe.apply();
  EXPECT_EQ(emitter.paletteCount, 2u);
  EXPECT_EQ(emitter.framesX, 4);
  EXPECT_TRUE(emitter.image);

  // Changes reach the emitter in the next update: a row typed, a palette entry removed, the
  // source made a box of another size.
  Type(Row(pe.groupA, u"Radius"), u"0.6");
  Type(Row(pe.groupA, u"Count"), u"50");
  Frame();
  EXPECT_EQ(emitter.radius, 0.6f);
  EXPECT_EQ(emitter.count, 50);
  const Color second = emitter.palette[2];
  pe.removeEntry(pe.entry(0));
  ASSERT_GE(Select(u"Box"), 0);
  EXPECT_FALSE(pe.shapeRows[1].textLine.hidden);
  Type(pe.shapeRows[1], u"1, 2, 3");
  Type(pe.shapeRows[0], u"0, 0.5, 0");
  Frame();
  EXPECT_EQ(emitter.paletteCount, 1u);
  EXPECT_EQ(emitter.source, UInt(PARTICLE_SOURCE_SHAPE));
  ASSERT_EQ(emitter.shape.type, UInt(SHAPE_BOX));
  EXPECT_EQ(emitter.shape.box.max.y - emitter.shape.box.min.y, 2);

  // Saved under a new name through "ME File/Save Particles", and read back.
  const Int e = MainMenu.element(u"ME File");
  ASSERT_GE(e, 0);
  CMenuItem* item = MainMenu.elms[e].menu.item(u"Save Particles");
  ASSERT_TRUE(item && item->userFunc);
  item->userFunc(item->user);
  WindowIO& io = ModelEditor.particlesIO;
  EXPECT_FALSE(io.hidden);
  EXPECT_EQ(io.mode, 1);
  const std::string saved = dir / "Particle/Changed.particle";
  io.saveFunc(EngineName(saved), io.user);
  EXPECT_EQ(OS::Utf16ToUtf8(ModelEditor.particlesName.data), saved);
  Particles q;
  ASSERT_TRUE(q.load(EngineName(saved)));
  EXPECT_EQ(q.radius, 0.6f);
  EXPECT_EQ(q.count, 50);
  EXPECT_EQ(q.life, 1.6f);
  EXPECT_EQ(q.fadeType, 1u);
  EXPECT_EQ(q.frameRate, 5.0f);
  EXPECT_EQ(q.accel.y, -0.2f);
  EXPECT_EQ(q.matrix.pos.z, -4.6f);
  ASSERT_EQ(q.paletteCount, 1u);
  EXPECT_TRUE(Same(q.palette[0], second));
  ASSERT_EQ(q.shape.type, UInt(SHAPE_BOX));
  EXPECT_NEAR(q.shape.box.min.x, -0.5f, 1e-6f);
  EXPECT_NEAR(q.shape.box.max.z, 1.5f, 1e-6f);
  EXPECT_NEAR(q.shape.box.max.y, 1.5f, 1e-6f);
  // The image is stored beside the file and found again, with its atlas.
  ASSERT_TRUE(q.image);
  EXPECT_EQ(q.image.image, emitter.image.image);
  EXPECT_EQ(q.framesX, 4);
  EXPECT_EQ(q.framesY, 2);

  // Opened again, the windows show what was saved.
  ModelEditor.openParticles(EngineName(saved));
  EXPECT_EQ(Shown(Row(pe.groupA, u"Radius")), u"0.600");
  EXPECT_EQ(std::u16string(pe.sources[pe.sourceCombo.selection].name.data), u"Box");
  EXPECT_EQ(Shown(pe.shapeRows[1]), u"1.000, 2.000, 3.000");
  EXPECT_EQ(pe.palette.count(), 1);
  // A save that cannot be written keeps the name.
  EXPECT_FALSE(pe.save(EngineName(dir / "Missing/Changed.particle")));
  EXPECT_EQ(OS::Utf16ToUtf8(ModelEditor.particlesName.data), saved);
}

TEST_F(ParticleFilesTest, TheButtonsSaveAddAColourAndChooseTheImage) {
  ParticleEditorClass& pe = ParticleEditor;
  Particles& emitter = ModelEditor.particles;
  auto push = [](Button& b) {
    ASSERT_TRUE(b.func);
    b.func(b.user);
  };
  // "Save" writes the open file at once.
  Type(Row(pe.groupA, u"Life"), u"2.5");
  push(pe.buttons[2]);
  EXPECT_TRUE(ModelEditor.particlesIO.hidden);
  Particles q;
  ASSERT_TRUE(q.load(EngineName(file)));
  EXPECT_EQ(q.life, 2.5f);

  // "Add Color": a third entry, white fading out, in use.
  pe.paletteCheck.set(false, true);
  push(pe.buttons[1]);
  ASSERT_EQ(pe.palette.count(), 3);
  EXPECT_TRUE(pe.paletteCheck.on);
  EXPECT_TRUE(Same(pe.entry(2).begin, Color(255, 255, 255, 255)));
  EXPECT_TRUE(Same(pe.entry(2).end, Color(255, 255, 255, 0)));
  Frame();
  EXPECT_EQ(emitter.paletteCount, 3u);
  EXPECT_EQ(emitter.framesX, 4) << "the atlas stays";

  // "Image": its dialog chooses another image, without an atlas.
  push(pe.buttons[0]);
  EXPECT_FALSE(pe.imageIO.hidden);
  EXPECT_NE(OS::Utf16ToUtf8(pe.imageIO.fullPath().data).find("Particle"), std::string::npos) << "in the image's folder";
  pe.imageIO.loadFunc(EngineName(dir / "Particle/Dot.gfx"), pe.imageIO.user);
  Frame();
  ASSERT_TRUE(emitter.image);
  EXPECT_NE(std::u16string(pe.imageText.text.data).find(u"Dot.gfx"), std::u16string::npos);
  EXPECT_EQ(emitter.framesX, 0);

  // A new emitter's "Save" asks for a name.
  ModelEditor.setParticlesName(Str());
  push(pe.buttons[2]);
  EXPECT_FALSE(ModelEditor.particlesIO.hidden);
  EXPECT_EQ(ModelEditor.particlesIO.mode, 1);
}

// Typed into a row at the window, as a user does it: the emitter takes the value.
TEST_F(ParticleEditorTest, ARowTypedAtTheWindowReachesTheEmitter) {
  ParticleEditorClass& pe = ParticleEditor;
  Particles p = Emitter(1);
  ModelEditor.particles = p;
  pe.set(ModelEditor.particles);
  SetMode(1);
  ModelEditor.setMode(4);
  GuiFrame();
  Property* radius = nullptr;
  for (Int i = 0; i < pe.groupA.count; i++)
    if (std::u16string(pe.groupA[i].label.text.data) == u"Radius") radius = &pe.groupA[i];
  ASSERT_NE(radius, nullptr);
  const Vec2 a = radius->textLine.absPos();
  Click(Vec2(a.x + 0.05f, a.y - 0.02f));
  ASSERT_EQ(TheGui.kbFocus, &radius->textLine);
  Hold({OS::DIK_LCONTROL});
  Tap(OS::DIK_A);
  Release({OS::DIK_LCONTROL});
  for (const char* c : {"0", ".", "5"}) {
    ASSERT_TRUE(OS::InjectText(c));
    GuiFrame();
  }
  GuiFrame();
  EXPECT_EQ(std::u16string(radius->textLine.text.data), u"0.5");
  EXPECT_EQ(ModelEditor.particles.radius, 0.5f);
  ModelEditor.particles.del();
}
