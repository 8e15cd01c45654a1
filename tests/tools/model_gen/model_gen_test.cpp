// model_gen: a skinned recipe comes back through the engine's readers as written (bones,
// blended weights, a moving animation of the recipe's length), plants get their stages, the
// output does not change between runs, painted models are one part in their materials' colours,
// and faulty recipes are refused naming their line.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/app/bare_device.h"
#include "engine/app/display.h"
#include "engine/core/file_system.h"
#include "engine/graphics/image.h"
#include "engine/graphics/material.h"
#include "engine/mesh/animation.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/skeleton.h"
#include "platform/os/utf.h"
#include "tests/support/no_mesh_techniques.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_run.h"

namespace fs = std::filesystem;
using namespace OE;

namespace {

// The program's own folder, removed when it ends.
const TempFolder RootFolder;
// Must stand below RootFolder: globals of one source file are built in the order in which they are
// written.
const fs::path Root = RootFolder.path;

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the recipe and runs the tool on it into `out`.
TestSupport::ToolRun Make(const std::string& kind, const std::string& recipe, const std::string& base,
                          const fs::path& out) {
  // Does nothing when the folder is already there, so each call can ask for it.
  fs::create_directories(Root);
  const fs::path file = Root / "recipe.txt";
  // Each call overwrites the same recipe file. The unnamed stream closes at the end of the
  // statement, so the tool finds the whole text.
  std::ofstream(file, std::ios::trunc) << recipe;
  // The base is a path without an extension inside the output folder: Anim/Arm gives
  // Anim/Arm.mesh, .skel and .anim, with the materials under Material/Anim/Arm.
  return TestSupport::RunCommand("SDL_VIDEODRIVER=offscreen '" OE_MODEL_GEN "' '" + out.string() + "' " + kind + " '" +
                                 file.string() + "' " + base);
}

// Goes through UTF-8 and UTF-16, so a folder name with letters beyond ASCII survives.
Str Name(const fs::path& p) { return Str(OS::Utf8ToUtf16(p.string().c_str()).c_str()); }

// Lower starts at y 1, halfway up a capsule that runs from 0 to 2 and names both bones, so its
// skin has to blend. The sleeve hangs on Upper alone and brings a second, striped material. Lower
// is turned by keys and Upper by a wave that also moves it, so both ways of animating are covered.
// Several tests use this text, and their numbers depend on it.
constexpr const char* ARM = R"(# a two-bone arm
material Skin 0.8 0.6 0.5
material Cloth 0.2 0.3 0.8 pattern stripes 0.9 0.9 0.9 8
bone Upper - 0 0 0
bone Lower Upper 0 1 0
part Arm Skin
capsule 0 0 0 0 2 0 0.2 bone Upper Lower
part Sleeve Cloth
box 0 0.5 0 0.5 0.6 0.5 bone Upper
length 2
clip bend 0 2 1
key Lower 0 0 0 0
key Lower 1 0 0 1.2
wave Upper 0 2 1 0.3 0 0 move 0 0.1 0
)";

}  // namespace

TEST(ModelGen, SkinnedRecipeReadsBackAsWritten) {
  const fs::path out = Root / "arm";
  fs::remove_all(out);
  TestSupport::ToolRun run = Make("model", ARM, "Anim/Arm", out);
  ASSERT_EQ(run.code, 0) << run.out;
  ASSERT_TRUE(AttachBareDevice());
  TestSupport::ChooseNoMeshTechniques();

  // The mesh names its materials and skeleton relative to the output folder.
  SetDataFolder(Name(out.string() + "/"));
  Skeleton skel;
  ASSERT_TRUE(skel.load(u"Anim/Arm.skel"));
  ASSERT_EQ(skel.bones.count, 2);
  // Bones keep the order of the recipe, so 0 is Upper.
  EXPECT_EQ(skel.bones[1].parent, 0);
  EXPECT_FLOAT_EQ(skel.bones[1].pos.y, 1);

  Mesh m;
  ASSERT_TRUE(m.load(u"Anim/Arm.mesh"));
  ASSERT_EQ(m.parts.count, 2);
  ASSERT_EQ(m.boneMapCount, 2);
  EXPECT_STREQ(m.boneName(1), "Lower");
  EXPECT_NE(m.skeleton, nullptr);
  EXPECT_TRUE(m.parts[1].materials[0] && m.parts[1].materials[0]->base0.image) << "the striped texture";
  // The capsule blends from the upper bone at its foot to the lower one at its top.
  MeshBase arm;
  // Takes the vertices out of the part's render data, so that they can be read one by one.
  arm.create(m.parts[0].render);
  ASSERT_TRUE(arm.vtxBone && arm.vtxBlend);
  bool upperOnly = false, lowerOnly = false, blended = false;
  for (Int i = 0; i < arm.vtxs; i++) {
    // Bone numbers in the vertices start at 1, so 1 is Upper here although it is bone 0 of the
    // skeleton.
    const Byte first = arm.vtxBone[i].x, second = arm.vtxBone[i].y;
    const float w = arm.vtxBlend[i], y = arm.vtxPos[i].y;
    // The blend is the share of the first bone, and the second gets the rest. With Lower first,
    // Upper second and a blend of 0.7, Upper's share is 0.3; a vertex that does not name Upper
    // gives 0.
    const float upper = first == 1 ? w : second == 1 ? 1 - w : 0;
    // Each flag needs just one fitting vertex: one near the foot held by Upper, one near the top
    // held by Lower, and one anywhere shared by both.
    if (y < 0.2f) upperOnly = upperOnly || upper > 0.99f;
    if (y > 1.8f) lowerOnly = lowerOnly || upper < 0.01f;
    blended = blended || (upper > 0.1f && upper < 0.9f);
  }
  EXPECT_TRUE(upperOnly && lowerOnly && blended);

  Animation a;
  ASSERT_TRUE(a.load(u"Anim/Arm.anim"));
  EXPECT_FLOAT_EQ(a.length, 2);
  ASSERT_EQ(a.bones.count, 2);
  // The lower bone turns by 1.2 about z at 1 s; the wave keys the upper one eight times a second.
  ASSERT_EQ(a.bones[1].keys.orns.count, 2);
  // The dot product of two unit directions is the cosine of the angle between them, so a turn of
  // 1.2 gives about 0.362.
  EXPECT_NEAR(Dot(a.bones[1].keys.orns[0].orn.dir, a.bones[1].keys.orns[1].orn.dir), std::cos(1.2f), 1e-4f);
  // Two seconds at eight keys each make 16 steps, and the closing key makes 17. The wave both
  // turns and moves the bone, so both lists have that length.
  EXPECT_EQ(a.bones[0].keys.orns.count, 17);
  EXPECT_EQ(a.bones[0].keys.poss.count, 17);
  // Other tests write models under these same names in other folders. What is left in the caches
  // would be handed to them in place of their own materials and skeleton.
  ClearMeshCache();
  ClearMaterialCache();
  ClearSkeletonCache();
  SetDataFolder(u"");

  // A second run writes the same bytes.
  const fs::path again = Root / "arm2";
  fs::remove_all(again);
  ASSERT_EQ(Make("model", ARM, "Anim/Arm", again).code, 0);
  // The materials and the texture drawn for the stripes are compared along with the model's three
  // files.
  for (const char* f : {"Anim/Arm.mesh", "Anim/Arm.skel", "Anim/Arm.anim", "Material/Anim/Arm/Cloth.mtrl",
                        "Material/Anim/Arm/Cloth.gfx"})
    EXPECT_TRUE(Bytes(out / f) == Bytes(again / f)) << f;
}

// A size statement anywhere in the recipe scales every length: the skeleton, the shapes and
// the bones' moves, not the turns.
TEST(ModelGen, SizeScalesEveryLengthOfTheModel) {
  const fs::path one = Root / "size1", two = Root / "size2";
  fs::remove_all(one);
  fs::remove_all(two);
  ASSERT_EQ(Make("model", ARM, "Anim/Arm", one).code, 0);
  // The factor is put in front of the same recipe, so the two models differ in nothing else.
  ASSERT_EQ(Make("model", std::string("size 2.5\n") + ARM, "Anim/Arm", two).code, 0);
  ASSERT_TRUE(AttachBareDevice());
  TestSupport::ChooseNoMeshTechniques();
  // What is kept of each model once its files are closed: its box, the height of the lower joint,
  // the farthest move of the upper bone, and the cosine of the lower bone's turn.
  struct Read {
    Box box;
    float bone = 0, move = 0, turn = 0;
  } read[2];
  for (int i = 0; i < 2; i++) {
    SetDataFolder(Name((i ? two : one).string() + "/"));
    Mesh m;
    ASSERT_TRUE(m.load(u"Anim/Arm.mesh"));
    read[i].box = m.box;
    Skeleton skel;
    ASSERT_TRUE(skel.load(u"Anim/Arm.skel"));
    read[i].bone = skel.bones[1].pos.y;
    Animation a;
    ASSERT_TRUE(a.load(u"Anim/Arm.anim"));
    // A wave passes through zero, so a single key could show no move at all; the largest over all
    // keys is taken.
    for (Int k = 0; k < a.bones[0].keys.poss.count; k++)
      read[i].move = std::fmax(read[i].move, a.bones[0].keys.poss[k].pos.length());
    read[i].turn = Dot(a.bones[1].keys.orns[0].orn.dir, a.bones[1].keys.orns[1].orn.dir);
    // Both models go by the same names, so the caches must be empty before the folder changes to
    // the second one.
    ClearMeshCache();
    ClearMaterialCache();
    ClearSkeletonCache();
  }
  SetDataFolder(u"");
  EXPECT_FLOAT_EQ(read[1].bone, 2.5f * read[0].bone);
  EXPECT_NEAR(read[1].box.size().y, 2.5f * read[0].box.size().y, 1e-4f);
  EXPECT_NEAR(read[1].box.size().x, 2.5f * read[0].box.size().x, 1e-4f);
  // Guards the next check: with no move at all, 0 would equal 2.5 times 0 and prove nothing.
  EXPECT_GT(read[0].move, 0.05f);
  EXPECT_NEAR(read[1].move, 2.5f * read[0].move, 1e-4f);
  // A size changes lengths, not angles, so the cosine must be the same in both.
  EXPECT_FLOAT_EQ(read[1].turn, read[0].turn);
}

TEST(ModelGen, PlantsGetTheirStages) {
  const fs::path out = Root / "plant";
  fs::remove_all(out);
  // Two values after "stages" ask for two growth stages. The leaf's wilt colour adds a wilting
  // twin of each, and the part marked dry becomes a mesh of its own.
  TestSupport::ToolRun run = Make("plant",
                                  "material Leaf 0.2 0.6 0.2 wilt 0.6 0.5 0.2\nmaterial Earth 0.4 0.3 0.2\n"
                                  "part Leaves Leaf\nsphere 0 1 0 1\npart Bed Earth dry\ncylinder 0 0 0 0 0.1 0 0.8\n"
                                  "stages 0.5 1\ndroop 0.5\n",
                                  "Obj/Plant/Bush", out);
  ASSERT_EQ(run.code, 0) << run.out;
  for (const char* f : {"Bush1", "Bush2", "BushWilt1", "BushWilt2", "BushDry"})
    EXPECT_TRUE(fs::exists(out / "Obj/Plant" / (std::string(f) + ".mesh"))) << f;
  // The number of stages comes from the recipe, so there must be no third.
  EXPECT_FALSE(fs::exists(out / "Obj/Plant/Bush3.mesh"));
  EXPECT_TRUE(Bytes(out / "Material/Obj/Plant/Bush/Leaf.mtrl") != Bytes(out / "Material/Obj/Plant/BushWilt/Leaf.mtrl"))
      << "the wilting stages take the wilt colour";
}

// A painted plant is one part per stage: each shape in its material's colour, the patterned
// one over the texture (its brighter channels in the vertices, its texture coordinates kept),
// the plain ones on the texture's white corner; the wilting stages take the wilting colours.
TEST(ModelGen, PaintedPlantIsOnePartInItsMaterialsColours) {
  const fs::path out = Root / "painted";
  fs::remove_all(out);
  TestSupport::ToolRun run =
      Make("plant",
           "painted\nmaterial Leaf 0.2 0.6 0.2 pattern speckle 0.1 0.3 0.1 4 wilt 0.6 0.5 0.2\n"
           "material Berry 0.8 0.1 0.2\nmaterial Earth 0.4 0.3 0.2\npart Leaves Leaf\nsphere 0 1 0 1\n"
           "part Berries Berry coarse\nsphere 2 1 0 0.1\npart Bed Earth dry\ncylinder 0 0 0 0 0.1 0 0.8\nstages 1\n",
           "Obj/Plant/Bush", out);
  ASSERT_EQ(run.code, 0) << run.out;
  ASSERT_TRUE(AttachBareDevice());
  // The hooks answer with null, so the loaded parts choose no techniques.
  D.meshTechHook = [](Int, const Material* const*, UInt, Int, Byte) -> ShaderTech* { return nullptr; };
  D.forwardSetHook = [](const Material* const*, UInt, Int, Byte) -> ForwardTechSet* { return nullptr; };
  D.blendLightSetHook = [](const Material* const*, UInt, Int, Byte) -> BlendLightTechSet* { return nullptr; };
  SetDataFolder(Name(out.string() + "/"));
  // One step of tolerance in each channel allows for either rounding of a colour such as 0.5 * 255
  // = 127.5.
  auto near = [](Color c, Int r, Int g, Int b) { return std::abs(c.r - r) <= 1 && std::abs(c.g - g) <= 1 && std::abs(c.b - b) <= 1; };
  struct Stage {
    const char16_t* file;
    // The leaf colour of the recipe in bytes: 0.2 0.6 0.2 gives 51, 153, 51, and the wilting 0.6
    // 0.5 0.2 gives 153, 128, 51. The speckle is darker in all channels, so the leaf's own colour
    // is the one that goes into the vertices.
    Int leaf[3];
  } stages[] = {{u"Obj/Plant/Bush1.mesh", {51, 153, 51}}, {u"Obj/Plant/BushWilt1.mesh", {153, 128, 51}}};
  for (const Stage& s : stages) {
    SCOPED_TRACE(s.leaf[0]);
    Mesh m;
    ASSERT_TRUE(m.load(s.file));
    ASSERT_EQ(m.parts.count, 1);
    ASSERT_TRUE(m.parts[0].materials[0] && m.parts[0].materials[0]->base0.image) << "the leaves' speckle";
    // The material itself must be white, because the colours now sit in the vertices and would
    // otherwise be tinted twice.
    const Vec4 white = m.parts[0].materials[0]->color;
    EXPECT_TRUE(white.x == 1 && white.y == 1 && white.z == 1);
    MeshBase b;
    b.create(m.parts[0].render);
    ASSERT_TRUE(b.vtxColor && b.vtxTex0);
    Int berries = 0, leaves = 0, wrong = 0;
    bool leafTexture = false;
    for (Int i = 0; i < b.vtxs; i++) {
      // The berry spans x 1.9 to 2.1 and the leaves end at 1, so 1.5 tells them apart.
      const bool berry = b.vtxPos[i].x > 1.5f;
      (berry ? berries : leaves)++;
      // A berry vertex must have 0.8 0.1 0.2 in bytes and sit at one fixed point near the
      // texture's corner, where the white leaves its colour unchanged.
      if (berry)
        wrong += !near(b.vtxColor[i], 204, 26, 51) || b.vtxTex0[i].x != 1.0f / 128 || b.vtxTex0[i].y != 1.0f / 128;
      else
        wrong += !near(b.vtxColor[i], s.leaf[0], s.leaf[1], s.leaf[2]);
      // Leaves must keep coordinates of their own; if they too were gathered at the corner, the
      // speckle would never show.
      leafTexture = leafTexture || (!berry && b.vtxTex0[i].x > 0.1f);
    }
    // This also shows that the dry bed stays out of the growth stages: it lies within x 0.8, so
    // its earth colour, about 102, 77, 51, would count as a wrong leaf.
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(leafTexture);
    EXPECT_GT(berries, 0);
    EXPECT_LT(berries, 50) << "a coarse ball";
    // The leaves, a sphere without "coarse", need more than twice the vertices allowed to the
    // berry.
    EXPECT_GT(leaves, 100);
  }
  // The texture's corner is white, whatever its speckle.
  Image t;
  ASSERT_TRUE(t.load(Str(u"Material/Obj/Plant/Bush/Painted.gfx")));
  ASSERT_TRUE(t.lock(LOCK_READ));
  // All four corner pixels have to be white, not just the first, so that filtering at the corner
  // does not mix in the speckle.
  for (UInt y = 0; y < 2; y++)
    for (UInt x = 0; x < 2; x++) EXPECT_TRUE(near(t.color(x, y), 255, 255, 255));
  t.unlock();
  Mesh dry;
  ASSERT_TRUE(dry.load(u"Obj/Plant/BushDry.mesh"));
  ASSERT_EQ(dry.parts.count, 1);
  EXPECT_FALSE(dry.parts[0].materials[0]->base0.image) << "the bed is plain";
  ClearMeshCache();
  ClearMaterialCache();
  SetDataFolder(u"");
}

TEST(ModelGen, FaultyRecipesAreRefusedNamingTheLine) {
  struct Case {
    const char* recipe;
    // A piece of text that must appear in the tool's output. A leading ":2:" is the line of the
    // recipe at fault, counted from 1; the three rows without a number are matched by their words
    // alone.
    const char* message;
  } cases[] = {
      {"material A 1 1 1\nbox 0 0 0 1 1 1\n", ":2: a shape before the first part"},
      {"material A 1 1 1\npart P A\nbox 0 0 0 1 one 1\n", ":3: not a number: \"one\""},
      {"material A 1 1 1\npart P B\n", ":2: unknown material \"B\""},
      {"bone A - 0 0 0\nbone B C 0 1 0\n", ":2: unknown parent bone \"C\""},
      {"material A 1 1 1\npart P A\nbox 0 0 0 1 1 1 bone X\n", ":3: unknown bone \"X\""},
      {"material A 1 1 1\npart P A\nsphere 0 0 0 1 bone\n", ":3: missing value after \"bone\""},
      {"material A 1 1 1\npart P A\nteapot 1\n", ":3: unknown statement \"teapot\""},
      {"size 0\n", ":1: a size needs a positive factor"},
      {"material A 1 1 1\npart P A smooth 0\n", ":2: a smooth part needs a positive radius"},
      {"material A 1 1 1 pattern patches 0 0 0 8 tile -1\n", ":1: a tile needs a positive length"},
      {"material A 1 1 1\npart P A smooth 0.1\nring 0 1 2\n", "a smooth part takes spheres, capsules, cylinders, cones and boxes, not ring"},
      {"bone A - 0 0 0\nmaterial M 1 1 1\npart P M\nbox 0 0 0 1 1 1\nlength 1\nclip c 0 1.5 1\n",
       "clip \"c\" ends at 1.5, past the animation's 1"},
      {"painted\nmaterial A 1 1 1 pattern stripes 0 0 0 8\nmaterial B 1 1 1 pattern spots 0 0 0 8\npart P A\n"
       "box 0 0 0 1 1 1\npart Q B\nbox 0 0 0 1 1 1\n",
       "a painted model takes one patterned material, not A and B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recipe);
    // All cases share one output folder, which is fine because none of them is expected to
    // succeed.
    TestSupport::ToolRun run = Make("model", c.recipe, "Obj/Bad", Root / "bad");
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
  }
}

// A smooth part through the tool: one body of the recipe's shapes, skinned to both bones, the
// same bytes on a second run.
TEST(ModelGen, SmoothPartIsOneSkinnedBodyWrittenTheSameEachRun) {
  // The capsule's round top ends at y 1.2 and the flattened ball starts at 1.4 - 0.24 = 1.16, so
  // the shapes overlap a little and can join into one body. Each hangs on a bone of its own.
  const std::string recipe =
      "material Skin 0.8 0.6 0.5\nbone Upper - 0 0 0\nbone Lower Upper 0 1 0\n"
      "part Arm Skin smooth 0.15\ncapsule 0 0 0 0 1 0 0.2 bone Upper\nsphere 0 1.4 0 0.3 scale 1 0.8 1 bone Lower\n"
      "length 1\nclip c 0 1 1\n";
  const fs::path out = Root / "smooth", again = Root / "smooth2";
  fs::remove_all(out);
  fs::remove_all(again);
  TestSupport::ToolRun run = Make("model", recipe, "Anim/Arm", out);
  ASSERT_EQ(run.code, 0) << run.out;
  ASSERT_EQ(Make("model", recipe, "Anim/Arm", again).code, 0);
  // The surface is built and then simplified, so equal bytes show that neither step depends on
  // anything but the recipe.
  EXPECT_TRUE(Bytes(out / "Anim/Arm.mesh") == Bytes(again / "Anim/Arm.mesh"));

  ASSERT_TRUE(AttachBareDevice());
  TestSupport::ChooseNoMeshTechniques();
  SetDataFolder(Name(out.string() + "/"));
  Mesh m;
  ASSERT_TRUE(m.load(u"Anim/Arm.mesh"));
  ASSERT_EQ(m.parts.count, 1);
  // From the capsule's foot (-0.2) to the ball's top (1.4 + 0.24), as wide as the ball.
  EXPECT_NEAR(m.box.min.y, -0.2f, 0.05f);
  EXPECT_NEAR(m.box.max.y, 1.64f, 0.05f);
  EXPECT_NEAR(m.box.max.x, 0.3f, 0.05f);
  MeshBase b;
  b.create(m.parts[0].render);
  ASSERT_TRUE(b.vtxBone && b.vtxBlend);
  bool upper = false, lower = false;
  for (Int i = 0; i < b.vtxs; i++) {
    // Bone numbers start at 1 here, so 1 is Upper and 2 is Lower. Even after joining, some
    // vertices must belong almost wholly to each of them.
    upper = upper || (b.vtxBone[i].x == 1 && b.vtxBlend[i] > 0.99f);
    lower = lower || (b.vtxBone[i].x == 2 && b.vtxBlend[i] > 0.99f);
  }
  EXPECT_TRUE(upper && lower);
  EXPECT_LT(b.tris, 3000) << "the simplifier reduced the surface";
  ClearMeshCache();
  ClearMaterialCache();
  ClearSkeletonCache();
  SetDataFolder(u"");
}
