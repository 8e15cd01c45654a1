// The model editor's information text, line by line, per mode and mesh tool.

#include <string>
#include <vector>

#include "editor/assets/model_tools.h"
#include "editor/assets/model_snapshot.h"
#include "engine/core/chars.h"
#include "tests/editor/suite/editor_fixture.h"

using namespace OE;
using namespace OE::Edit;

namespace {

// Each 16-bit unit is cut to a char with no encoding step, so comparisons hold for ASCII text
// only. An empty Str gives an empty string, because the loop never reads data.
std::string Utf8(const Str& s) {
  std::string out;
  for (Int i = 0; i < s.length; i++) out += char(s.data[i]);
  return out;
}

// Holds the text as std::string, so gtest can compare whole line lists with == and print them when
// they differ.
struct Info {
  std::string header;
  std::vector<std::string> white, yellow;
};

// Reads the global editor as it stands at the call, so a test sets its mode, part and tool first
// and calls again after every change.
Info Build() {
  ModelInfoText t;
  ModelEditor.infoText(t);
  Info i;
  i.header = Utf8(t.header);
  for (const Str& l : t.white) i.white.push_back(Utf8(l));
  for (const Str& l : t.yellow) i.yellow.push_back(Utf8(l));
  return i;
}

using Lines = std::vector<std::string>;

class ModelInfoTest : public EditorTest {
 protected:
  // The mesh tool made active through its window or its menu check (0: none).
  static void SetTool(Int tool) {
    // Tool 8 is the one switched by a window; 3, 5 and 6 go by menu checks. Each call sets all
    // four, so the tool chosen before is switched off.
    MeshEditLod.hidden = tool != 8;
    MainMenu.set(u"Mesh/Cloth/Edit", tool == 3, true);
    MainMenu.set(u"Mesh/Texture Transform/Custom", tool == 5, true);
    MainMenu.set(u"Mesh/Tree Leaf Attachment/Manual", tool == 6, true);
    // A fatal failure here leaves only this helper; the calling test goes on with the wrong tool.
    ASSERT_EQ(ModelEditor.meshTool(), tool);
  }

  void TearDown() override {
    // The panel must be hidden before SetTool(0): while it is shown, meshTool() reports the
    // transform tool and the check in SetTool fails.
    TransPanel.hidden = true;
    // Setting hidden directly bypasses hide(), which would have cleared the preview, so it is
    // reset by hand.
    TransPanel.preview.identity();
    SetTool(0);
    ModelEditor.joinPart = -1;
    EditorTest::TearDown();
  }
};

}  // namespace

TEST_F(ModelInfoTest, MeshModeNamesThePartItsComponentsAndSelections) {
  ModelEditorClass& e = ModelEditor;
  e.mesh.create(2);
  e.mesh.parts[0].base.create(4, 0, 2, 0, MESH_VTX_POSITION);
  e.mesh.parts[1].base.create(5, 0, 1, 1, MESH_VTX_POSITION | MESH_VTX_NORMAL | MESH_VTX_UV0 | MESH_VTX_BONE_INDEXES |
                                              MESH_TRI_INDEXES | MESH_QUAD_INDEXES | MESH_TRI_ADJ_FACES);
  Set(e.mesh.parts[0].name, "Body", 32);
  // These two bits give the line "Flag: NoPhysBody Hidden"; part 0, whose flags are not set, has
  // no Flag line at all.
  e.mesh.parts[1].flags = 1 | 4;
  e.mode = 0;

  // No part: the counts of LOD 0, nothing else.
  e.part = -1;
  Info i = Build();
  // Sums over both parts: 4 + 5 vertices, 2 + 1 triangles and 0 + 1 quads.
  EXPECT_EQ(i.header, "9 vtxs, 3 tris, 1 quads");
  EXPECT_TRUE(i.white.empty());

  // A part with positions only (and the triangles' indexes), no flags and three selected
  // vertices.
  e.selectPart(0, false);
  e.selVtxs.add(0);
  e.selVtxs.add(1);
  e.selVtxs.add(2);
  i = Build();
  EXPECT_EQ(i.header, "4 vtxs, 2 tris, 0 quads");
  EXPECT_EQ(i.white, (Lines{"Name: \"Body\"", "Material: \"\"", "Vtx: Pos, selected 3", "Face: Ind"}));

  // Flags, components in their order, face components and a selected face; joining.
  e.selectPart(1, false);
  e.selFaces.add(0);
  e.joinPart = 0;
  i = Build();
  // The Vtx line carries no selected count here, although three vertices were selected while part
  // 0 was current.
  EXPECT_EQ(i.white, (Lines{"Name: \"\"", "Material: \"\"", "Flag: NoPhysBody Hidden", "Vtx: Pos Nrm Tex Matrix",
                            "Face: Ind AdjFace, selected 1", "Join 1 with .."}));

  // The tools' lines.
  const struct {
    Int tool, part;
    const char* line;
  } tools[] = {{3, 0, "Cloth Edit Mode"},
               {3, -1, "Cloth Edit Mode - Please select a MeshPart"},
               {5, 0, "Texture Edit Mode"},
               {6, -1, "Leaf Attachment Mode"}};
  // The Join line came last above, and the loop compares the last line, so joining is ended first.
  e.joinPart = -1;
  for (const auto& t : tools) {
    SetTool(t.tool);
    // Part -1 changes the cloth line into a prompt to select a part, while the leaf line stays the
    // same without one.
    e.part = t.part;
    i = Build();
    // Calling back() on an empty vector is undefined, so an empty list has to stop the test here.
    ASSERT_FALSE(i.white.empty());
    EXPECT_EQ(i.white.back(), t.line) << t.tool;
  }
}

TEST_F(ModelInfoTest, BoxLinesAndTheirTransformedCopies) {
  ModelEditorClass& e = ModelEditor;
  e.mesh.create(1);
  MeshBase& b = e.mesh.parts[0].base;
  b.create(2, 0, 0, 0, MESH_VTX_POSITION);
  // Two opposite corners are enough to fix the box: the center is their mean, (0, 1, 2), and the
  // size their difference, (2, 2, 4).
  b.vtxPos[0] = Vec(-1, 0, 0);
  b.vtxPos[1] = Vec(1, 2, 4);
  // Has to follow the vertex positions, since the expected lines come from the box computed here.
  e.mesh.setBox();
  e.mode = 0;
  e.part = -1;
  MainMenu.set(u"ME View/box", true, true);
  Info i = Build();
  EXPECT_EQ(i.white, (Lines{"min     (-1.000, 0.000, 0.000)", "max    (1.000, 2.000, 4.000)",
                            "center (0.000, 1.000, 2.000)", "size    (2.000, 2.000, 4.000)"}));
  EXPECT_TRUE(i.yellow.empty()) << "the transform panel is hidden";
  TransPanel.hidden = false;
  // A pure move by 10 along x shifts min, max and center, for example -1 to 9, and leaves the size
  // alone.
  TransPanel.preview.pos = Vec(10, 0, 0);
  i = Build();
  EXPECT_EQ(i.yellow, (Lines{"min     (9.000, 0.000, 0.000)", "max    (11.000, 2.000, 4.000)",
                             "center (10.000, 1.000, 2.000)", "size    (2.000, 2.000, 4.000)"}));
  // The transform panel is still shown at this point, so the box check alone decides whether the
  // white lines appear.
  MainMenu.set(u"ME View/box", false, true);
  EXPECT_TRUE(Build().white.empty());
}

TEST_F(ModelInfoTest, LodHeaderWithItsRoundedShare) {
  ModelEditorClass& e = ModelEditor;
  e.mesh.create(1);
  // The header counts 4 triangles + 1 quad = 5 faces, but the share counts a quad as two
  // triangles, which makes 6.
  e.mesh.parts[0].base.create(8, 0, 4, 1, MESH_VTX_POSITION);
  // The count includes the mesh itself as LOD 0, so e.lod 1 and 2 are lods[0] and lods[1].
  e.mesh.setLods(3);
  e.mesh.lods[0].create(1);
  e.mesh.lods[0].parts[0].base.create(3, 0, 3, 0, MESH_VTX_POSITION);
  // Its single part gets no geometry, which makes the last LOD the zero case: 0 vertices, 0 faces,
  // 0%.
  e.mesh.lods[1].create(1);
  e.mode = 0;
  SetTool(8);
  e.lod = 0;
  Info i = Build();
  EXPECT_EQ(i.header, "1/3 lod, 8/8 vtxs, 5/5 faces, 100%");
  EXPECT_TRUE(i.white.empty());
  // Triangles 3 of 6 and vertices 3 of 8: (0.5 + 0.375) / 2 = 43.75 %.
  e.lod = 1;
  EXPECT_EQ(Build().header, "2/3 lod, 3/8 vtxs, 3/5 faces, 44%");
  e.lod = 2;
  EXPECT_EQ(Build().header, "3/3 lod, 0/8 vtxs, 0/5 faces, 0%");
}

TEST_F(ModelInfoTest, SkeletonBonesPointsAndTheBoneLimit) {
  ModelEditorClass& e = ModelEditor;
  e.skeleton.setBones(3);
  const char* names[3] = {"Hip", "Leg", "Foot"};
  for (Int k = 0; k < 3; k++) {
    Set(e.skeleton.bones[k].name, names[k], 32);
    // Builds the chain Hip, Leg, Foot: each bone's parent is the one before it, and the first has
    // none.
    e.skeleton.bones[k].parent = k ? Byte(k - 1) : BONE_NONE;
  }
  e.skeleton.bones[1].flags = 1;
  e.skeleton.setSlots(2);
  Set(e.skeleton.slots[0].name, "Toe", 32);
  e.skeleton.slots[0].bone = 2;
  Set(e.skeleton.slots[1].name, "Free", 32);
  e.skeleton.slots[1].bone = BONE_NONE;
  e.mode = 1;

  // An index of -1 means nothing is highlighted and gives no line; the header stays the same for
  // every row.
  const struct {
    Int litBone, litSlot;
    Lines lines;
  } rows[] = {
      {-1, -1, {}},
      {0, -1, {"Bone: \"Hip\" (Children: 1)"}},
      {1, 0, {"Bone: \"Leg\" (Parent: \"Hip\", Children: 1) RAGDOLL", "Point: \"Toe\" (Bone: \"Foot\")"}},
      {2, 1, {"Bone: \"Foot\" (Parent: \"Leg\", Children: 0)", "Point: \"Free\""}},
  };
  for (const auto& r : rows) {
    e.litBone = r.litBone;
    e.litSlot = r.litSlot;
    const Info i = Build();
    EXPECT_EQ(i.header, "3 bones, 2 points");
    EXPECT_EQ(i.white, r.lines) << r.litBone;
  }
  // The vertex-paint check shows the selected bone instead of the highlighted one.
  e.litSlot = -1;
  // litBone is still 2 (Foot) from the last row, so getting Leg proves that the selected bone is
  // used.
  e.bone = 1;
  MainMenu.set(u"Skeleton/Vertex Paint Mode", true, true);
  EXPECT_EQ(Build().white, (Lines{"Bone: \"Leg\" (Parent: \"Hip\", Children: 1) RAGDOLL"}));
  MainMenu.set(u"Skeleton/Vertex Paint Mode", false, true);

  // A lone bone shows its name only; 300 bones exceed the limit by 45.
  e.skeleton.del();
  e.skeleton.setBones(300);
  // With no parents set, no bone has children either, so the highlighted bone's line is reduced to
  // its name.
  for (Int k = 0; k < 300; k++) e.skeleton.bones[k].parent = BONE_NONE;
  Set(e.skeleton.bones[7].name, "Lone", 32);
  e.litBone = 7;
  const Info i = Build();
  EXPECT_EQ(i.header, "300 bones, 0 points");
  EXPECT_EQ(i.white, (Lines{"Bone: \"Lone\"", "Error: Number of bones exceeds maximum (max:255, exceeded by:45)"}));
}

TEST_F(ModelInfoTest, AnimationPhysicsAndTheOtherModes) {
  ModelEditorClass& e = ModelEditor;
  e.animation.length = 2;
  e.time = 0.5f;
  e.mode = 2;
  const struct {
    Byte flags;
    const char* header;
  } anims[] = {{0, "time 0.500/2.000s"},
               {ANIM_LOOP, "time 0.500/2.000s looped"},
               {ANIM_LINEAR, "time 0.500/2.000s, linear"},
               {ANIM_LOOP | ANIM_LINEAR, "time 0.500/2.000s looped, linear"}};
  for (const auto& a : anims) {
    e.animation.flags = a.flags;
    const Info i = Build();
    EXPECT_EQ(i.header, a.header);
    EXPECT_TRUE(i.white.empty());
  }
  e.mode = 3;
  e.phys.density = 1.25f;
  EXPECT_EQ(Build().header, "density 1.250");
  // Without a selected shape source the particle mode shows nothing; so do the destructible
  // mode and no mode.
  for (Int m : {4, 5, -1}) {
    e.mode = m;
    // The check is on so that the empty text in mode 4 is due to the missing shape source and not
    // to a cleared check.
    MainMenu.set(u"Particle/Draw Shape", true, true);
    const Info i = Build();
    EXPECT_EQ(i.header, "") << m;
    EXPECT_TRUE(i.white.empty() && i.yellow.empty()) << m;
  }
  // TearDown of this fixture does not reset this check, so the test clears it itself.
  MainMenu.set(u"Particle/Draw Shape", false, true);
}

// The snapshot copies the whole model, the body and the particles; a later change of the
// model leaves it as it was.
TEST_F(ModelInfoTest, SnapshotCopiesTheModel) {
  ModelEditorClass& e = ModelEditor;
  e.mesh.create(2);
  e.mesh.parts[1].base.create(3, 0, 1, 0, MESH_VTX_POSITION | MESH_TRI_INDEXES);
  e.skeleton.setBones(2);
  e.animation.length = 3;
  e.phys.density = 4;
  e.phys.setParts(1);
  e.particles.setCount(5);
  ModelSnapshot.take();
  // Rebuilds the part with one vertex and no triangles; a snapshot sharing its arrays with the
  // model would show that below.
  e.mesh.parts[1].base.create(1, 0, 0, 0, MESH_VTX_POSITION);
  e.skeleton.setBones(1);
  e.animation.length = 1;
  e.phys.density = 1;
  e.particles.setCount(0);
  EXPECT_EQ(ModelSnapshot.taken, 1);
  // Fatal, because the next lines index parts[1].
  ASSERT_EQ(ModelSnapshot.mesh.parts.count, 2);
  EXPECT_EQ(ModelSnapshot.mesh.parts[1].base.vtxs, 3);
  EXPECT_NE(ModelSnapshot.mesh.parts[1].base.triInd, nullptr);
  EXPECT_EQ(ModelSnapshot.skeleton.bones.count, 2);
  EXPECT_EQ(ModelSnapshot.animation.length, 3);
  EXPECT_EQ(ModelSnapshot.phys.density, 4);
  EXPECT_EQ(ModelSnapshot.phys.parts.count, 1);
  EXPECT_EQ(ModelSnapshot.particles.count, 5);
  // Only the density was changed after the snapshot, so the physics part is still in the global
  // editor and is removed here.
  e.phys.del();
  e.particles.del();
}
