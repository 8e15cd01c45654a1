// The mesh parts' techniques: names built from the option rules, fetched from the packed
// mesh shader files of the engine pak; forward and blend-light sets; the display's hooks.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "device_fixture.h"
#include "engine/app/gpu_buffer.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh_tech.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/shader_main.h"
#include "engine/mesh/mesh_base.h"
#include "engine/render/renderer.h"
#include "engine/render/water.h"
#include "tests/engine/app/engine_pak.h"

using namespace OE;

namespace {

// BONES joins both bone components because the skin digit stays 0 when a part has the indexes
// alone. The other names each stand for a single vertex component, so the tests can spell out a
// vertex layout as a short sum of flags.
constexpr UInt POS = MESH_VTX_POSITION, NRM = MESH_VTX_NORMAL, TAN = MESH_VTX_TANGENT, UV0 = MESH_VTX_UV0,
               UV1 = MESH_VTX_UV1, BONES = MESH_VTX_BONE_INDEXES | MESH_VTX_BONE_WEIGHT, COL = MESH_VTX_COLOR,
               MATW = MESH_VTX_MAT_WEIGHTS, ALT = MESH_VTX_ALT_POSITION, PSIZE = MESH_VTX_POINT_SIZE;

// A refused look-up becomes the text "null", so one string comparison covers both a found
// technique and a missing one, and a failed check prints the wrong name instead of a pointer.
std::string Name(const ShaderTech* t) { return t ? std::string(t->name.data) : std::string("null"); }

// Fixture that puts the global display, renderer and water settings into a known state before each
// test and puts default values back afterwards. The materials and helpers are public because the
// option table reaches them through a MeshTech reference from captureless lambdas, which protected
// members would not allow.
class MeshTech : public DeviceTest {
 public:
  Image tex[6];
  Material m, second, third;

  void SetUp() override {
    DeviceTest::SetUp();
    MountEnginePak();
    // A fatal assertion in a called function leaves only that function, so SetUp has to ask for it
    // here; otherwise it would go on without a device or the mounted pak.
    if (HasFatalFailure()) return;
    D.shaderModel = 3;
    // The main shader is loaded only if an earlier test has not done so already.
    if (!MainShader.Draw) MainShader.load();
    // Technique sets are kept between look-ups, so sets made by an earlier test under other
    // settings are dropped before this one starts.
    ClearMeshTechSets();
    D.bumpMode = 0, D.detailMode = 0, D.reflectionMode_ = 0, D.macroOn = 1, D.leafOn = 1;
    TheRenderer.mainType = RT_DEFERRED;
    TheWater.reflectType = RT_FORWARD;  // both render types in use: every look-up answers
    TheRenderer.flagR = 1;
    for (Image& i : tex) ASSERT_TRUE(i.create(4, 4, 1, IMAGE_R8G8B8A8, IMAGE_MODE_TEXTURE, 1));
  }
  void TearDown() override {
    // The hooks go first: they sit in the global display and would otherwise still answer the
    // look-ups of whichever test runs next.
    D.meshTechHook = nullptr, D.forwardSetHook = nullptr, D.blendLightSetHook = nullptr;
    D.bumpMode = 0, D.detailMode = 0, D.reflectionMode_ = 0, D.macroOn = 1, D.leafOn = 1, D.shaderModel = 3;
    TheRenderer.mainType = RT_DEFERRED;
    TheWater.reflectType = RT_DEFERRED;
    TheRenderer.flagR = 1;
    ClearMeshTechSets();
    DeviceTest::TearDown();
  }

  // The look-ups take four material slots. Slot 0 points at the fixture's own m, so a test can
  // assign a new Material to m and the array stays valid; the empty slots make it a one-material
  // part.
  const Material* mats[4] = {&m, nullptr, nullptr, nullptr};

  void Bump(Byte mode) { D.bumpMode = mode; }
  // Detail and Reflect fill in the material's side only. The display settings detailMode and
  // reflectionMode_ stay as they are, which lets a case show that a complete material still gets
  // digit 0 while the setting is off.
  void Detail() { m.detailMap = &tex[2], m.detPower = 1, m.detScale = 1; }
  void Reflect() { m.reflectionMap = &tex[4], m.param3 = 1; }
  // The light map has no display setting beside it. The colour decides whether mode 4 answers at
  // all, and the vertex flags decide which coordinates the name asks for.
  void LightMap() { m.lightMap = &tex[5], m.lightMapColor = Vec(0.5f, 0.5f, 0.5f); }

  // Shorthand for a look-up with the fixture's one-material array that returns the technique's
  // name. The defaults, lod 0 and tessellation permitted, are what most cases want.
  std::string Mode(Int mode, UInt flags, Int lod = 0, Byte tessPermission = 1) {
    return Name(GetShaderTechMode(mode, mats, flags, lod, tessPermission));
  }
};

TEST_F(MeshTech, StaticTexturedLitPartPerMode) {
  m.base0 = &tex[0];
  const UInt f = POS | NRM | UV0;
  // Read from the left, T011100010 starts with skin 0, one material, one texture and bump 1, which
  // means normals without a bump map. Then come alpha test 0, vertex colour 0 and effect 0. The
  // option cases below change these digits one at a time.
  EXPECT_EQ(Mode(MESH_MODE_SIMPLE, f), "T011100010");
  EXPECT_EQ(Mode(MESH_MODE_EARLY_Z, f), "T0");
  // The deferred name starts with the same five digits, then carries detail, macro, reflection,
  // vertex colour and effect. A vertex colour therefore moves the sixth digit of a simple name but
  // the ninth of a deferred one.
  EXPECT_EQ(Mode(MESH_MODE_DEFERRED, f), "T01110000000");
  EXPECT_EQ(Mode(MESH_MODE_TATTOO, f), "T00");
  EXPECT_EQ(Mode(MESH_MODE_SET_COLOR, f), "T000");
  EXPECT_EQ(Mode(MESH_MODE_BEHIND, f), "T00");
  EXPECT_EQ(Mode(MESH_MODE_BLEND, f), "T001");
  EXPECT_EQ(Mode(MESH_MODE_POSITION, f), "T00000");
  EXPECT_EQ(Mode(MESH_MODE_AMBIENT, f), "null") << "no light-map colour";
  EXPECT_EQ(Mode(MESH_MODE_FUR, f), "null");
  // Mode numbers with no look-up behind them, above the range and below it, have to give null as
  // well.
  EXPECT_EQ(Mode(11, f), "null");
  EXPECT_EQ(Mode(-1, f), "null");
  // The single-material form is the same look-up; shader model 2 changes none of these.
  EXPECT_EQ(GetShaderTechMain(MESH_MODE_SIMPLE, &m, f, 0, 1), GetShaderTechMode(MESH_MODE_SIMPLE, mats, f, 0, 1));
  // The shader model is read at each look-up, so changing it halfway through the test is enough to
  // repeat the check.
  D.shaderModel = 2;
  EXPECT_EQ(Mode(MESH_MODE_SIMPLE, f), "T011100010");
  EXPECT_EQ(Mode(MESH_MODE_POSITION, f), "T00000");
}

// The option rules, one digit at a time, through the names they produce.
TEST_F(MeshTech, OptionDigits) {
  // One row of the table: prepare changes the material or the settings, then the look-up runs with
  // the given mode, flags and lod. The modes are plain numbers here; 0 gives the nine-digit simple
  // names and 2 the eleven-digit deferred ones.
  struct Case {
    const char* what;
    void (*prepare)(MeshTech&);
    Int mode;
    UInt flags;
    Int lod;
    const char* want;
  };
  // Tangents are part of the usual layout because without them the bump digit falls back to 1,
  // whatever the material holds.
  const UInt lit = POS | NRM | UV0 | TAN;
  // The fourth digit is the bump: 0 without normals, 1 flat, 2 normal map, 3 parallax, 4 deep
  // parallax, 5 relief. With bump mode 2, a bump of 0.03 gives 3 and 0.05 gives 4. With mode 3 the
  // same 0.05 gives 5, but drops to 4 on shader model 2.
  const Case cases[] = {
      // bump: the bump mode, both textures, the values above 0.0002, first, R
      {"bump mode 0", [](MeshTech& t) { t.m.base1 = &t.tex[1], t.m.normal = 1; }, 2, lit, 0, "T01210000000"},
      {"normal map", [](MeshTech& t) { t.Bump(1), t.m.base1 = &t.tex[1], t.m.normal = 1; }, 2, lit, 0, "T01220000000"},
      {"normal at the threshold", [](MeshTech& t) { t.Bump(1), t.m.base1 = &t.tex[1], t.m.normal = 0.0002f; }, 2, lit, 0,
       "T01210000000"},
      {"no tangents", [](MeshTech& t) { t.Bump(1), t.m.base1 = &t.tex[1], t.m.normal = 1; }, 2, POS | NRM | UV0, 0,
       "T01210000000"},
      {"R off", [](MeshTech& t) { t.Bump(1), t.m.base1 = &t.tex[1], t.m.normal = 1, TheRenderer.flagR = 0; }, 2, lit,
       0, "T01210000000"},
      {"parallax", [](MeshTech& t) { t.Bump(2), t.m.base1 = &t.tex[1], t.m.bump = 0.03f; }, 2, lit, 0, "T01230000000"},
      {"parallax, deep", [](MeshTech& t) { t.Bump(2), t.m.base1 = &t.tex[1], t.m.bump = 0.05f; }, 2, lit, 0,
       "T01240000000"},
      {"relief", [](MeshTech& t) { t.Bump(3), t.m.base1 = &t.tex[1], t.m.bump = 0.05f; }, 2, lit, 0, "T01250000000"},
      {"relief on model 2", [](MeshTech& t) { t.Bump(3), t.m.base1 = &t.tex[1], t.m.bump = 0.05f, D.shaderModel = 2; },
       2, lit, 0, "T01240000000"},
      {"parallax not at lod 1", [](MeshTech& t) { t.Bump(3), t.m.base1 = &t.tex[1], t.m.bump = 0.05f; }, 2, lit, 1,
       "T01210000000"},
      {"parallax not in mode 3", [](MeshTech& t) { t.Bump(3), t.m.base1 = &t.tex[1], t.m.bump = 0.05f; }, 3, lit, 0,
       "T01210000000"},
      // detail: only at lod 0, never in mode 3, needs the setting, a power and a scale
      {"detail", [](MeshTech& t) { t.Detail(), D.detailMode = 1; }, 2, lit, 0, "T01110100000"},
      {"detail, mode 3", [](MeshTech& t) { t.Detail(), D.detailMode = 1; }, 3, lit, 0, "T01110000000"},
      {"detail, lod 1", [](MeshTech& t) { t.Detail(), D.detailMode = 1; }, 2, lit, 1, "T01110000000"},
      {"detail off", [](MeshTech& t) { t.Detail(); }, 2, lit, 0, "T01110000000"},
      {"detail scale 0", [](MeshTech& t) { t.Detail(), t.m.detScale = 0, D.detailMode = 1; }, 2, lit, 0,
       "T01110000000"},
      // macro: only from lod 1, and with the switch on
      {"macro at lod 0", [](MeshTech& t) { t.m.macroMap = &t.tex[3]; }, 2, lit, 0, "T01110000000"},
      {"macro at lod 1", [](MeshTech& t) { t.m.macroMap = &t.tex[3]; }, 2, lit, 1, "T01110010000"},
      {"macro switched off", [](MeshTech& t) { t.m.macroMap = &t.tex[3], D.macroOn = 0; }, 2, lit, 1,
       "T01110000000"},
      // reflection: the map, param3 and the setting
      {"reflection", [](MeshTech& t) { t.Reflect(), D.reflection(1); }, 2, lit, 0, "T01110001000"},
      {"reflection off", [](MeshTech& t) { t.Reflect(); }, 2, lit, 0, "T01110000000"},
      {"reflection, param3 unset", [](MeshTech& t) { t.Reflect(), t.m.param3 = 0.0001f, D.reflection(2); }, 2, lit,
       0, "T01110000000"},
      // vertex colour, alpha test, no normals
      {"colour", [](MeshTech&) {}, 0, lit | COL, 0, "T011101010"},
      {"alpha test", [](MeshTech& t) { t.m.technique = MTECH_ALPHA_TEST; }, 0, lit, 0, "T011110010"},
      {"alpha test without texture", [](MeshTech& t) { t.m.technique = MTECH_ALPHA_TEST, t.m.base0 = nullptr; }, 0,
       lit, 0, "T010100010"},
      {"no normals", [](MeshTech&) {}, 0, POS | UV0 | COL, 0, "T010001010"},
      {"no normals, deferred", [](MeshTech&) {}, 2, POS | UV0 | COL, 0, "T01000000100"},
      // skin needs both bone components and one material, and no grass or leaf
      {"skinned", [](MeshTech&) {}, 0, lit | BONES, 0, "T111100010"},
      {"bone indexes only", [](MeshTech&) {}, 0, lit | MESH_VTX_BONE_INDEXES, 0, "T011100010"},
      {"skinned, early z", [](MeshTech&) {}, 1, lit | BONES, 0, "T1"},
      // effects
      {"grass", [](MeshTech& t) { t.m.technique = MTECH_GRASS; }, 0, lit | BONES, 0, "T011110110"},
      {"leaf", [](MeshTech& t) { t.m.technique = MTECH_LEAF; }, 0, lit | ALT, 0, "T011110210"},
      {"leaf, point sizes", [](MeshTech& t) { t.m.technique = MTECH_LEAF; }, 0, lit | ALT | PSIZE, 0, "T011110310"},
      {"leaf switched off", [](MeshTech& t) { t.m.technique = MTECH_LEAF, D.leafOn = 0; }, 0, lit | ALT, 0,
       "T011110010"},
      {"leaf without a second position", [](MeshTech& t) { t.m.technique = MTECH_LEAF; }, 0, lit, 0, "T011110010"},
      {"grass, deferred", [](MeshTech& t) { t.m.technique = MTECH_GRASS; }, 2, lit, 0, "T01111000010"},
      {"grass, early z", [](MeshTech& t) { t.m.technique = MTECH_GRASS; }, 1, lit, 0, "null"},
      {"grass, position", [](MeshTech& t) { t.m.technique = MTECH_GRASS; }, 10, lit, 0, "T01010"},
      // tessellation never on shader model 3
      {"tessellation", [](MeshTech&) {}, 5, lit, 0, "T00"},
      // kinds
      {"blend: no simple", [](MeshTech& t) { t.m.technique = MTECH_BLEND; }, 0, lit, 0, "null"},
      {"blend: its own", [](MeshTech& t) { t.m.technique = MTECH_BLEND; }, 9, lit | COL, 0, "T011"},
      {"blend light: no blend", [](MeshTech& t) { t.m.technique = MTECH_BLEND_LIGHT; }, 9, lit, 0, "null"},
      {"blend: no position", [](MeshTech& t) { t.m.technique = MTECH_BLEND; }, 10, lit, 0, "null"},
      {"tested blend light: position", [](MeshTech& t) { t.m.technique = MTECH_TEST_BLEND_LIGHT; }, 10, lit, 0,
       "T01100"},
      {"fur base", [](MeshTech& t) { t.m.technique = MTECH_FUR; }, 2, lit, 0, "Base01"},
      {"fur shells", [](MeshTech& t) { t.m.technique = MTECH_FUR; }, 8, lit | PSIZE, 0, "Soft011"},
      {"fur needs normals", [](MeshTech& t) { t.m.technique = MTECH_FUR; }, 8, POS | UV0, 0, "null"},
      // light maps
      {"light map on UV1", [](MeshTech& t) { t.LightMap(); }, 4, lit | UV1, 0, "T020"},
      {"light map on UV0", [](MeshTech& t) { t.LightMap(); }, 4, lit, 0, "T010"},
      {"light map, no coordinates", [](MeshTech& t) { t.LightMap(); }, 4, POS | NRM, 0, "T000"},
      {"light map, alpha test", [](MeshTech& t) { t.LightMap(), t.m.technique = MTECH_ALPHA_TEST; }, 4, lit, 0,
       "T011"},
      {"light-map colour at the threshold", [](MeshTech& t) { t.LightMap(), t.m.lightMapColor = Vec(0.0002f, 0, 0); },
       4, lit, 0, "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every row starts from a fresh material and flat settings, so no row depends on the one
    // before it. Assigning to m in place keeps the pointer in mats good.
    m = Material();
    // The texture is set before prepare runs, because one row takes it away again to test the
    // alpha test without a texture.
    m.base0 = &tex[0];
    D.bumpMode = 0, D.detailMode = 0, D.reflectionMode_ = 0, D.macroOn = 1, D.leafOn = 1, D.shaderModel = 3;
    TheRenderer.flagR = 1;
    c.prepare(*this);
    EXPECT_EQ(Mode(c.mode, c.flags, c.lod), c.want);
  }
}

// Shows that deferred techniques need a deferred render type in use, and forward sets a forward
// one, either in the main view or in the water reflection.
TEST_F(MeshTech, RenderTypesDecideDeferredAndForward) {
  m.base0 = &tex[0];
  const UInt f = POS | NRM | UV0;
  TheRenderer.mainType = RT_FORWARD;
  TheWater.reflectType = RT_FORWARD;
  EXPECT_EQ(Mode(MESH_MODE_DEFERRED, f), "null");
  EXPECT_NE(GetForwardSet(mats, f, 0, 1), nullptr);
  TheRenderer.mainType = RT_DEFERRED;
  TheWater.reflectType = RT_DEFERRED;
  EXPECT_EQ(Mode(MESH_MODE_DEFERRED, f), "T01110000000");
  // The same materials and flags gave a set a moment ago. Null here means the render types are
  // checked on every call and a kept set does not get round them.
  EXPECT_EQ(GetForwardSet(mats, f, 0, 1), nullptr);
}

TEST_F(MeshTech, MaterialCountRule) {
  m.base0 = &tex[0];
  second.base0 = &tex[1];
  third.base0 = &tex[2];
  // Only the third material has both textures, so a texture digit of 2 can come from nowhere else.
  third.base1 = &tex[3];
  const Material* two[4] = {&m, &second, nullptr, nullptr};
  const Material* three[4] = {&m, &second, &third, nullptr};
  // The third material sits behind an empty second slot. The result is count 1 and texture digit
  // 1, so the third material's two textures must not leak into the name.
  const Material* gap[4] = {&m, nullptr, &third, nullptr};
  const UInt f = POS | NRM | UV0 | COL;
  // The second digit is the material count and the third the texture digit. More than one material
  // counts only if the vertices carry material weights, as the next check shows with the same
  // array and a count of 1.
  EXPECT_EQ(Name(GetShaderTechMode(0, two, f | MATW, 0, 1)), "T021101010") << "count 2, texture digit 1";
  EXPECT_EQ(Name(GetShaderTechMode(0, two, f, 0, 1)), "T011101010") << "no material weights: one material";
  EXPECT_EQ(Name(GetShaderTechMode(2, three, f | MATW, 0, 1)), "T03210000100") << "count 3: the larger texture";
  EXPECT_EQ(Name(GetShaderTechMode(2, gap, f | MATW, 0, 1)), "T01110000100") << "no second: no third";
  // Without its first texture the second material drops out, and the name equals that of the
  // one-material part.
  second.base0 = nullptr;
  EXPECT_EQ(Name(GetShaderTechMode(0, two, f | MATW, 0, 1)), "T011101010") << "a second without texture";
  // Blended materials switch off the reflection and the deep parallax; the detail follows
  // the setting.
  second.base0 = &tex[1];
  for (Material* x : {&m, &second}) {
    x->base1 = &tex[4];
    x->bump = 0.05f;
    x->detailMap = &tex[5];
    x->detPower = 1;
    x->detScale = 1;
    x->reflectionMap = &tex[5];
    x->param3 = 1;
  }
  D.bumpMode = 2, D.detailMode = 1;
  D.reflection(2);
  // Bump 0.05 under mode 2 would give digit 4 for a single material; with two it stops at 3. The
  // reflection digit is 0 although the map, param3 and the setting are all present. Detail setting
  // 1 is enough for a single material but not here.
  EXPECT_EQ(Name(GetShaderTechMode(2, two, f | MATW | TAN, 0, 1)), "T02230000100");
  D.detailMode = 2;
  // Detail setting 2 extends the detail to blended materials: only the sixth digit changes, from 0
  // to 1.
  EXPECT_EQ(Name(GetShaderTechMode(2, two, f | MATW | TAN, 0, 1)), "T02230100100");
}

TEST_F(MeshTech, ForwardSets) {
  m.base0 = &tex[0];
  // Without normals: one technique in all fourteen slots, unlit.
  ForwardTechSet* unlit = GetForwardSet(mats, POS | UV0 | COL, 0, 1);
  ASSERT_NE(unlit, nullptr);
  EXPECT_EQ(unlit->unlit, 1);
  EXPECT_EQ(Name(unlit->tech[0]), "T0100000000000000000");
  // All slots are filled with the same pointer, so code that picks a slot by light needs no
  // special case for unlit parts.
  for (ShaderTech* t : unlit->tech) EXPECT_EQ(t, unlit->tech[0]);

  // Lit, shader model 3: every slot, the splits rounded up to even.
  const UInt f = POS | NRM | UV0 | COL;
  ForwardTechSet* lit = GetForwardSet(mats, f, 0, 1);
  ASSERT_NE(lit, nullptr);
  EXPECT_EQ(lit->unlit, 0);
  // The slots differ only from the tenth digit on. Slots 2 to 7 stand for one to six shadow
  // splits, and an odd number is rounded up: slot 6, with five splits, carries a 6 in the twelfth
  // digit, just like slot 7. Slots 9, 11 and 13 repeat the slot before them with one more digit
  // set, for the shadow.
  const char* want[FORWARD_SLOTS] = {
      "T0111000100000000000", "T0111000101000000000", "T0111000101120000000", "T0111000101120000000",
      "T0111000101140000000", "T0111000101140000000", "T0111000101160000000", "T0111000101160000000",
      "T0111000100001000000", "T0111000100001100000", "T0111000100000010000", "T0111000100000011000",
      "T0111000100000000100", "T0111000100000000110"};
  for (Int i = 0; i < FORWARD_SLOTS; i++) EXPECT_EQ(Name(lit->tech[i]), want[i]) << i;
  EXPECT_EQ(lit->tech[2], lit->tech[3]) << "1 and 2 splits share a name";

  // Made once per key, kept.
  Int sets = ForwardTechSets.count;
  // Pointer equality proves reuse, and the unchanged count of ForwardTechSets proves that no
  // second set was made on the side.
  EXPECT_EQ(GetForwardSet(mats, f, 0, 1), lit);
  EXPECT_EQ(GetForwardSet(&m, f, 0, 1), lit) << "the single-material form";
  EXPECT_EQ(ForwardTechSets.count, sets);

  // The key: bytes compared in order; a grass part has fx 1 and skin 0 even with bones.
  m.technique = MTECH_GRASS;
  ForwardTechSet* grass = GetForwardSet(mats, f | TAN | BONES, 0, 1);
  ASSERT_NE(grass, nullptr);
  EXPECT_EQ(Name(grass->tech[0]), "T0111100010000000000");
  // Exactly one more set: the changed technique leads to a new key, while the set of the plain
  // part stays.
  EXPECT_EQ(ForwardTechSets.count, sets + 1);
  m.technique = MTECH_BLEND;
  EXPECT_EQ(GetForwardSet(mats, f, 0, 1), nullptr) << "blended parts have no forward set";

  // The forward variant: bump limited to 2, detail off with two materials.
  m.technique = MTECH_DEFAULT;
  m.base1 = &tex[1];
  m.bump = 0.05f;
  D.bumpMode = 3;
  // In the deferred mode these values, bump mode 3 with bump 0.05, give digit 5. The forward name
  // stops at 2.
  EXPECT_EQ(Name(GetForwardSet(mats, f | TAN, 0, 1)->tech[0]), "T0122000100000000000");

  // Shader model 2: the shadowed slots stay null.
  ClearMeshTechSets();
  D.shaderModel = 2;
  m.bump = 0;
  ForwardTechSet* sm2 = GetForwardSet(mats, f, 0, 1);
  ASSERT_NE(sm2, nullptr);
  for (Int i = 0; i < FORWARD_SLOTS; i++) {
    // The shadowed slots are the split slots 2 to 7 and the second of each later pair: 9, 11 and
    // 13. The remaining five must still hold a technique.
    bool shadowed = (i >= 2 && i <= 7) || i == 9 || i == 11 || i == 13;
    EXPECT_EQ(sm2->tech[i] == nullptr, shadowed) << i;
  }
}

TEST_F(MeshTech, BlendLightSets) {
  m.base0 = &tex[0];
  m.base1 = &tex[1];
  m.normal = 1;
  m.technique = MTECH_BLEND_LIGHT;
  D.bumpMode = 1;
  const UInt f = POS | NRM | UV0 | TAN;
  // Unlike the forward look-up, which falls back to an unlit set, this one refuses a part without
  // normals.
  EXPECT_EQ(GetBlendLightSet(mats, POS | UV0, 0, 1), nullptr) << "no normals";
  BlendLightTechSet* s = GetBlendLightSet(mats, f, 0, 1);
  ASSERT_NE(s, nullptr);
  // The last digit of the name is the slot number itself, so each slot has its own technique here.
  for (Int i = 0; i < BLEND_LIGHT_SLOTS; i++)
    EXPECT_EQ(Name(s->tech[i]), "T0022001" + std::to_string(i)) << i;
  EXPECT_EQ(GetBlendLightSet(mats, f, 1, 0), s) << "lod and tessellation are not read";

  // Shader model 2, and R off: slot 0 in every slot.
  ClearMeshTechSets();
  D.shaderModel = 2;
  s = GetBlendLightSet(mats, f, 0, 1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Name(s->tech[0]), "T00220010");
  for (ShaderTech* t : s->tech) EXPECT_EQ(t, s->tech[0]);
  D.shaderModel = 3;
  TheRenderer.flagR = 0;
  // COL makes this a different key from the look-ups above, so the set is built anew with R off
  // instead of being taken from the kept ones.
  s = GetBlendLightSet(mats, f | COL, 0, 1);
  EXPECT_EQ(Name(s->tech[0]), "T01210000") << "R off: flat bump";
  for (ShaderTech* t : s->tech) EXPECT_EQ(t, s->tech[0]);
  TheRenderer.flagR = 1;
  // Leaves bend, skinned parts keep their skin.
  m.technique = MTECH_BLEND_LIGHT_LEAF;
  // The sixth digit is the effect, 2 for a bending leaf, and the first is the skin. The leaf has
  // bones in its flags but keeps skin 0; the plain part below has the same flags, takes skin 1 and
  // ignores the second position.
  EXPECT_EQ(Name(GetBlendLightSet(mats, f | ALT | BONES, 0, 1)->tech[0]), "T00220210");
  m.technique = MTECH_BLEND_LIGHT;
  EXPECT_EQ(Name(GetBlendLightSet(mats, f | ALT | BONES, 0, 1)->tech[0]), "T10220010");
}

ShaderTech* HookTech;
// Shared by the three hooks, so one number shows both that each look-up reached its hook and that
// none did so when it should not.
Int HookCalls;
// Answers for one pair of mode and lod only. A wrong or swapped argument gives null, so the test
// also sees that the values arrive in the right places.
ShaderTech* ModeHook(Int mode, const Material* const*, UInt, Int lod, Byte) {
  HookCalls++;
  return mode == 4 && lod == 2 ? HookTech : nullptr;
}
// An empty set that is never drawn with; only its address matters, as proof that the look-up
// returned the hook's answer.
ForwardTechSet HookForward;
ForwardTechSet* ForwardHook(const Material* const*, UInt, Int, Byte) {
  HookCalls++;
  return &HookForward;
}
BlendLightTechSet HookBlend;
BlendLightTechSet* BlendHook(const Material* const*, UInt, Int, Byte) {
  HookCalls++;
  return &HookBlend;
}

TEST_F(MeshTech, HooksReplaceTheDefaultsAndFlagsZeroGiveNothing) {
  m.base0 = &tex[0];
  // Fetched before the hooks are installed, because afterwards this very look-up would go to
  // ModeHook and come back null.
  HookTech = GetShaderTechMode(0, mats, POS | NRM, 0, 1);
  ASSERT_NE(HookTech, nullptr);
  HookCalls = 0;
  D.meshTechHook = ModeHook;
  D.forwardSetHook = ForwardHook;
  D.blendLightSetHook = BlendHook;
  // The material has no light-map colour, so the default rules would give null for mode 4; a
  // technique can only come from the hook.
  EXPECT_EQ(GetShaderTechMode(4, mats, POS, 2, 0), HookTech);
  EXPECT_EQ(GetShaderTechMode(0, mats, POS | NRM | UV0, 0, 1), nullptr) << "the hook's answer, not the default";
  EXPECT_EQ(GetForwardSet(mats, POS, 0, 1), &HookForward);
  EXPECT_EQ(GetBlendLightSet(mats, POS, 0, 1), &HookBlend);
  // Two mode look-ups, one forward and one blend-light make four.
  EXPECT_EQ(HookCalls, 4);
  // Vertex flags 0: nothing, hooks or not.
  for (Int pass = 0; pass < 2; pass++) {
    for (Int mode = 0; mode < MESH_MODES; mode++) EXPECT_EQ(GetShaderTechMode(mode, mats, 0, 0, 1), nullptr) << mode;
    EXPECT_EQ(GetForwardSet(mats, 0, 0, 1), nullptr);
    EXPECT_EQ(GetBlendLightSet(mats, 0, 0, 1), nullptr);
    // The first pass runs with the hooks in place and removes them at its end, so the second pass
    // tests the default look-ups.
    D.meshTechHook = nullptr, D.forwardSetHook = nullptr, D.blendLightSetHook = nullptr;
  }
  // Still four: vertex flags of 0 are turned away before a hook is asked.
  EXPECT_EQ(HookCalls, 4);
}

TEST_F(MeshTech, ReflectionSettingClampsAndReselects) {
  // A value above the range is held at the highest setting: 7 is stored as 2.
  D.reflection(7);
  EXPECT_EQ(D.reflection(), 2);
  D.reflection(0);
  EXPECT_EQ(D.reflection(), 0);
}

// Every combination of the inputs that change a digit goes through the real look-ups on the
// packed files (a missing name would end the program), and every technique they give links.
TEST_F(MeshTech, EveryCombinationFindsItsTechniquesAndTheyLink) {
  // A set of pointers, since many combinations lead to the same technique and each needs to be
  // tried only once.
  std::set<ShaderTech*> found;
  const UInt optional[] = {NRM, TAN, UV0, UV1, BONES, COL, MATW, ALT, PSIZE};
  auto run = [&](const Material* const* materials, Int lods) {
    // Nine optional components give 512 layouts, always with a position. BONES counts as one of
    // the nine although it sets two flags.
    for (UInt bits = 0; bits < (1u << 9); bits++) {
      UInt f = POS;
      for (Int i = 0; i < 9; i++)
        if (bits & (1u << i)) f |= optional[i];
      for (Int lod = 0; lod < lods; lod++) {
        for (Int mode = 0; mode < MESH_MODES; mode++)
          if (ShaderTech* t = GetShaderTechMode(mode, materials, f, lod, 1)) found.insert(t);
        // Forward slots can be null on shader model 2 and are filtered one by one, while a
        // blend-light set has every slot filled.
        if (ForwardTechSet* s = GetForwardSet(materials, f, lod, 1))
          for (ShaderTech* t : s->tech)
            if (t) found.insert(t);
        if (BlendLightTechSet* s = GetBlendLightSet(materials, f, lod, 1))
          for (ShaderTech* t : s->tech) found.insert(t);
      }
    }
  };
  // One material: every kind, texture state and extra, under the settings that open the
  // most digits, then under flat settings and on shader model 2 with R off.
  struct Settings {
    Byte bump, detail, reflection, macro, leaf;
    Int model;
    Byte r;
  };
  const Settings settings[] = {{3, 2, 2, 1, 1, 3, 1}, {2, 1, 1, 1, 1, 3, 1}, {0, 0, 0, 0, 0, 2, 0}, {3, 2, 2, 1, 1, 2, 1}};
  for (const Settings& s : settings) {
    D.bumpMode = s.bump, D.detailMode = s.detail, D.macroOn = s.macro, D.leafOn = s.leaf, D.shaderModel = s.model;
    D.reflectionMode_ = s.reflection;
    TheRenderer.flagR = s.r;
    // Kept sets were built under the previous settings; clearing them makes the new settings go
    // through the name rules again.
    ClearMeshTechSets();
    for (UInt kind = 0; kind < MTECH_NUM; kind++)
      for (Int textures = 0; textures < 3; textures++)
        for (Int extras = 0; extras < 2; extras++)
          for (float bump : {0.0f, 0.02f, 0.05f}) {
            // Leaves 1 + 1 + 3 = 5 texture and bump states, and with and without extras that makes
            // 10 materials per kind. Each goes through 512 layouts at 2 lods, or 10240 rounds per
            // kind and setting.
            if (textures < 2 && bump != 0) continue;  // the bump is read only with both textures
            m = Material();
            m.technique = kind;
            if (textures > 0) m.base0 = &tex[0];
            if (textures > 1) m.base1 = &tex[1];
            // Kept above the 0.0002 threshold, so that bump 0 still reaches the normal-map digit
            // when both textures are there.
            m.normal = 0.5f;
            m.bump = bump;
            if (extras) {
              m.detailMap = &tex[2], m.detPower = 1, m.detScale = 1;
              m.macroMap = &tex[3];
              m.reflectionMap = &tex[4], m.param3 = 1;
              m.lightMap = &tex[5], m.lightMapColor = Vec(1, 1, 1);
            }
            run(mats, 2);
          }
  }
  // Blended materials: two and three, each with one or both textures and the extras.
  D.bumpMode = 3, D.detailMode = 2, D.macroOn = 1, D.shaderModel = 3;
  D.reflectionMode_ = 2;
  TheRenderer.flagR = 1;
  ClearMeshTechSets();
  const Material* blended[4] = {&m, &second, &third, nullptr};
  for (Int t0 = 0; t0 < 3; t0++)
    for (Int t1 = 1; t1 < 3; t1++)
      for (Int t2 = 0; t2 < 3; t2++)
        for (float bump : {0.0f, 0.05f}) {
          Material* all[3] = {&m, &second, &third};
          Int texs[3] = {t0, t1, t2};
          for (Int i = 0; i < 3; i++) {
            Material& x = *all[i];
            // Reset in place, as blended holds the addresses of these three materials.
            x = Material();
            if (texs[i] > 0) x.base0 = &tex[0];
            if (texs[i] > 1) x.base1 = &tex[1];
            x.normal = 0.5f, x.bump = bump;
            x.detailMap = &tex[2], x.detPower = 1, x.detScale = 1;
            x.macroMap = &tex[3];
          }
          run(blended, 2);
        }
  D.shaderModel = 3;

  // Link each distinct pair of stages with a triangle through the full vertex layout.
  std::set<std::pair<IDirect3DVertexShader9*, IDirect3DPixelShader9*>> pairs;
  IDirect3DVertexDeclaration9* decl = GetVtxDecl(0xB80001FF, true);
  ASSERT_NE(decl, nullptr);
  const Int stride = VtxSize(0xB80001FF, true);
  // Three zeroed vertices make a triangle without area. Nothing has to appear; the draw is there
  // to make the two stages link.
  std::vector<Byte> vertices(size_t(stride) * 3, 0);
  for (ShaderTech* t : found) {
    t->begin();
    RestoreSamplerStates();  // the shadowed techniques preset the shadow map's sampler
    ASSERT_TRUE(t->vs && t->ps) << t->name.data;
    // Different techniques can share both stages. A pair that was linked before is skipped, after
    // the check that both stages exist.
    if (!pairs.insert({t->vs, t->ps}).second) continue;
    D3DDevice->SetVertexDeclaration(decl);
    EXPECT_EQ(D3DDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices.data(), UInt(stride)), D3D_OK)
        << t->name.data << ": " << D3D9GlLastShaderLog(D3DDevice);
  }
  // Guards against an empty or tiny set, with which the loop above would pass without having
  // tested much.
  EXPECT_GT(found.size(), 500u);
  // The declaration was set on the device directly, past the display's own record of the current
  // one. Clearing the record keeps later code from relying on a stale entry.
  D.curVtxDecl = nullptr;
}

}  // namespace
