// Materials: derived values, technique kinds, fitting to textures, copies, MTRL files of every
// version (and damaged ones), the cache with its delete test, the user enums and the
// multi-material map.

#include "engine/graphics/material.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/chars.h"
#include "engine/core/enum.h"
#include "engine/core/file.h"
#include "engine/core/file_system.h"
#include "tests/support/temp_folder.h"

using namespace OE;

namespace {

// A software image of a size, for slots that only need one.
struct SoftImage {
  Image img;
  SoftImage(Int w, Int h) { img.createSoft(w, h, IMAGE_L8); }
};

// Finds the cache entry by address and gives its reference count. An image outside the cache gives
// -2, which cannot be mistaken for a count the tests expect.
Int CacheRefs(const Image* image) {
  for (Int i = 0; i < Images.elms(); i++)
    if (&Images[i] == image) return Images.elm(i).refs;
  return -2;
}

// Compares addresses only and never reads through m, so it can be asked about a material that has
// already been deleted.
Bool InMaterialCache(const Material* m) {
  for (Int i = 0; i < MaterialCache.elms(); i++)
    if (&MaterialCache[i] == m) return true;
  return false;
}

// MTRL bytes written field by field.
struct MtrlBytes {
  std::vector<Byte> b;
  // The writers append and return the same object, so a chain of calls reads in file order.
  MtrlBytes& u8(Byte v) {
    b.push_back(v);
    return *this;
  }
  MtrlBytes& u32(uint32_t v) { return raw(&v, 4); }
  MtrlBytes& f32(float v) { return raw(&v, 4); }
  MtrlBytes& raw(const void* p, size_t n) {
    const Byte* c = static_cast<const Byte*>(p);
    b.insert(b.end(), c, c + n);
    return *this;
  }
  MtrlBytes& floats(std::initializer_list<float> fs) {
    for (float f : fs) f32(f);
    return *this;
  }
  MtrlBytes& head(Byte version) { return u32(MTRL_TAG).u8(version); }
  // Length, then the characters without a terminator: "a.gfx" takes 4 + 5 = 9 bytes.
  MtrlBytes& str(const std::string& s) { return u32(uint32_t(s.size())).raw(s.data(), s.size()); }
  // The older form also stores the terminating zero but leaves it out of the length: "a.gfx" has
  // length 5 and takes 4 + 6 = 10 bytes.
  MtrlBytes& oldStr(const std::string& s) { return u32(uint32_t(s.size())).raw(s.c_str(), s.size() + 1); }
  // A fixed field of 80 bytes, padded with zeros and without a length; s must not be longer than
  // the field.
  MtrlBytes& fixed80(const std::string& s) {
    std::vector<Byte> f(80, 0);
    std::memcpy(f.data(), s.data(), s.size());
    return raw(f.data(), 80);
  }
  // The sixteen values 1..16 as one block.
  MtrlBytes& block() {
    // Each value is its own 1-based position, so a field read from the wrong offset shows up as a
    // wrong number. The specular value, for instance, is the eighth float and must read as 8.
    for (int i = 1; i <= 16; i++) f32(float(i));
    return *this;
  }
};

// A folder with texture files: a.gfx (4 x 2), sub/b.gfx, and ../other/c.gfx beside it.
struct MaterialFiles : testing::Test {
  // The folder is declared before root and dir because members are initialised in declaration
  // order and both paths are built from it.
  const TempFolder folder;
  const std::string root = folder.path, dir = root + "/mat";

  void SetUp() override {
    LoadMaterialEnums();
    for (const char* d : {"/mat", "/mat/sub", "/other"}) ASSERT_EQ(mkdir((root + d).c_str(), 0700), 0);
    for (const char* n : {"/mat/a.gfx", "/mat/sub/b.gfx", "/other/c.gfx"}) {
      Image img;
      img.createSoft(4, 2, IMAGE_L8);
      ASSERT_TRUE(img.save(Str((root + n).c_str())));
    }
  }
  // Materials go first: they hold references to cached images, which must still exist when those
  // references are released.
  void TearDown() override {
    MaterialCache.del();
    Images.del();
  }

  Str path(const std::string& rel) const { return Str((dir + "/" + rel).c_str()); }
  // Opening with "wb" empties an existing file, so a test can write the same name again and again.
  // Empty data still leaves a file of 0 bytes.
  void write(const std::string& rel, const MtrlBytes& m) const {
    FILE* f = std::fopen((dir + "/" + rel).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!m.b.empty()) std::fwrite(m.b.data(), 1, m.b.size(), f);
    std::fclose(f);
  }
  Str cacheName(const Image* img) const { return Str(Images.name(img)); }
};

// What a failed load must leave behind. The 64 bytes are the sixteen floats that start at color,
// which have to stay contiguous in Material for this comparison to work.
void ExpectDefault(const Material& m) {
  EXPECT_EQ(std::memcmp(&m.color, &MaterialDefault.color, 64), 0);
  EXPECT_EQ(m.technique, MaterialDefault.technique);
  EXPECT_EQ(m.cull, MaterialDefault.cull);
  EXPECT_EQ(m.base0.image, nullptr);
  EXPECT_EQ(m.macroMap.image, nullptr);
  EXPECT_EQ(m.userShaderName.length, 0);
}

}  // namespace

TEST(Material, FreshAndDefaultValues) {
  Material fresh;
  EXPECT_EQ(fresh.color.w, 0.0f);
  EXPECT_EQ(fresh.param2, 0.0f);
  EXPECT_TRUE(fresh.cull);
  EXPECT_EQ(fresh.firstInstance[3], -1);
  EXPECT_TRUE(MaterialCanDelete(fresh));

  LoadMaterialEnums();
  const Material& d = MaterialDefault;
  EXPECT_EQ(d.color.x, 1.0f);
  EXPECT_EQ(d.normal, 0.5f);
  EXPECT_EQ(d.bump, 0.03f);
  EXPECT_EQ(d.param2, 1.0f);
  EXPECT_EQ(d.detScale, 4.0f);
  EXPECT_EQ(d.detPower, 0.3f);
  EXPECT_EQ(d.param3, 0.2f);
  EXPECT_TRUE(d.cull);
  EXPECT_FALSE(MaterialDefaultNoCull.cull);
  EXPECT_EQ(MaterialDefaultNoCull.bump, 0.03f);
  EXPECT_EQ(d.multiParams[18], 1.0f);  // param2
  EXPECT_EQ(d.multiParams[19], 4.0f);  // detScale

  // Deletion needs both an instance count of 0 and -1 in the firstInstance entries. Index 0 is a
  // real instance, so a single entry of 0 is enough to block it.
  fresh.instanceCount = 1;
  EXPECT_FALSE(MaterialCanDelete(fresh));
  fresh.instanceCount = 0;
  fresh.firstInstance[1] = 0;
  EXPECT_FALSE(MaterialCanDelete(fresh));
}

TEST(Material, TechniqueKinds) {
  // hasAlpha, isAlphaTest, isBlend, isBlendLight, isGrass, isLeaf per kind; 12 and up: none.
  const char* table[] = {"000000", "110000", "000000", "110010", "110001", "101000", "101100",
                         "101110", "101101", "111100", "111110", "111101", "000000", "000000"};
  for (UInt t = 0; t < 14; t++) {
    Material m;
    // The last row uses the largest unsigned value instead of 13, so a technique far outside the
    // enum must also count as no kind at all.
    m.technique = t == 13 ? 0xFFFFFFFFu : t;
    m.validate();
    std::string got;
    for (Bool b : {m.hasAlpha(), m.isAlphaTest(), m.isBlend(), m.isBlendLight(), m.isGrass(), m.isLeaf()})
      got += b ? '1' : '0';
    EXPECT_EQ(got, table[t]) << "technique " << t;
    // Only the pure blend kinds, 5 to 8, stop writing depth. Kinds 9 to 11 blend too but are also
    // alpha tested, and they keep writing it.
    EXPECT_EQ(m.depthWrite, !(t >= 5 && t <= 8)) << "technique " << t;
  }
  EXPECT_STREQ(MaterialTechNames[MTECH_TEST_BLEND_LIGHT_LEAF], "Test Blend Light Leaf");
}

TEST(Material, ValidateDerivesTheShaderBlock) {
  LoadMaterialEnums();
  SoftImage wide(512, 256), square(64, 64), any(1, 1);
  Material m;
  m.reset();
  m.specular = 0.7f;
  m.glow = 0.25f;
  m.base0 = &wide.img;
  m.base1 = &any.img;
  m.validate();
  // Points into m, so the values seen through p change with each later validate().
  const float* p = m.multiParams;
  // The 512 x 256 texture scales the horizontal bump by 256 / 512: 0.03 x 0.5 = 0.015, while the
  // vertical one stays 0.03. The next two terms are minus half of these, -0.0075 and -0.015.
  const float bumpTerms[6] = {0.015f, 0.03f, -0.0075f, -0.015f, 0.03f, 256.0f};
  for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(p[12 + i], bumpTerms[i]) << i;
  // base1 present: multiply (specular, 2 normal, glow, 2 normal), add (0, -normal, 0, -normal).
  const float withBase1[8] = {0.7f, 1.0f, 0.25f, 1.0f, 0, -0.5f, 0, -0.5f};
  for (int i = 0; i < 8; i++) EXPECT_FLOAT_EQ(p[4 + i], withBase1[i]) << i;
  EXPECT_EQ(p[20], 0.0f);  // no detail map
  EXPECT_EQ(p[22], 0.0f);  // no macro map

  m.base0 = &square.img;
  m.detailMap = &any.img;
  m.macroMap = &any.img;
  m.validate();
  // A square texture has aspect 1, so both directions get the full bump.
  EXPECT_FLOAT_EQ(p[12], 0.03f);
  EXPECT_FLOAT_EQ(p[13], 0.03f);
  // The detail pair is detPower and minus half of it, so a middle value of 0.5 cancels out: 0.5 x
  // 0.3 - 0.15 = 0.
  EXPECT_FLOAT_EQ(p[20], 0.3f);
  EXPECT_FLOAT_EQ(p[21], -0.15f);
  EXPECT_EQ(p[22], 1.0f);

  // Without base1: constant specular and glow, no bump terms.
  m.base1.clear();
  m.validate();
  // Specular and glow move from the multiply terms to the add terms. With the multipliers at 0,
  // nothing sampled for base1 can change the result.
  const float noBase1[8] = {0, 0, 0, 0, 0.7f, 0, 0.25f, 0};
  for (int i = 0; i < 8; i++) EXPECT_EQ(p[4 + i], noBase1[i]) << i;
  for (int i = 12; i < 18; i++) EXPECT_EQ(p[i], 0.0f) << i;

  // The blend factor's alpha: glow x 255 rounded, clamped.
  const std::pair<float, int> glows[] = {{0.5f, 128}, {-0.3f, 0}, {1.7f, 255}, {1e30f, 255}, {0.0f, 0}};
  for (auto [g, a] : glows) {
    m.glow = g;
    m.validate();
    EXPECT_EQ(m.blendFactor.a, a) << "glow " << g;
    EXPECT_EQ(m.blendFactor.r + m.blendFactor.g + m.blendFactor.b, 0);
  }
}

TEST(Material, FitToTextures) {
  LoadMaterialEnums();
  struct Case {
    UInt technique;
    float alpha, bump, normal, specular, glow;
    Bool bumpOn, normalOn, specularOn, glowOn, alphaOn, keep;
    UInt wantTechnique;
    float wantAlpha, wantBump, wantNormal, wantSpecular, wantGlow;
  } cases[] = {
      // Alpha on a Default material: 0.9 alpha, Alpha Test.
      {MTECH_DEFAULT, 1.0f, 0, 0, 0, 0, false, false, false, false, true, false, MTECH_ALPHA_TEST, 0.9f, 0, 0, 0, 0},
      // Alpha off on Grass: Default.
      {MTECH_GRASS, 0.5f, 0, 0, 0, 0, false, false, false, false, false, false, MTECH_DEFAULT, 0.5f, 0, 0, 0, 0},
      // A blend kind keeps its alpha; unset bump and normal take the default's; specular and
      // glow become 1.
      {MTECH_BLEND, 1.0f, 0, 0, 0, 0, true, false, true, true, true, false, MTECH_BLEND, 1.0f, 0.03f, 0.5f, 1, 1},
      // A given normal map gives normal 1; set values stay.
      {MTECH_DEFAULT, 1.0f, 0.1f, 0.2f, 0.4f, 0.3f, true, true, true, true, false, false, MTECH_DEFAULT, 1.0f, 0.1f,
       1.0f, 0.4f, 0.3f},
      // Keep: only bump and normal change.
      {MTECH_GRASS, 1.0f, 0.1f, 0.2f, 0, 0, false, true, true, true, false, true, MTECH_GRASS, 1.0f, 0, 1.0f, 0, 0},
  };
  for (const Case& c : cases) {
    // A new material for each case, so nothing fitted in one row carries over to the next.
    Material m;
    m.technique = c.technique;
    m.color.w = c.alpha;
    m.bump = c.bump;
    m.normal = c.normal;
    m.specular = c.specular;
    m.glow = c.glow;
    // The keep row shows both directions: bump falls from 0.1 to 0 because its flag is off and
    // normal rises from 0.2 to 1, yet specular and glow stay 0 although their flags are on.
    m.fitToTextures(c.bumpOn, c.normalOn, c.specularOn, c.glowOn, c.alphaOn, c.keep);
    SCOPED_TRACE(testing::Message() << "technique " << c.technique << " alpha on " << c.alphaOn);
    EXPECT_EQ(m.technique, c.wantTechnique);
    EXPECT_FLOAT_EQ(m.color.w, c.wantAlpha);
    EXPECT_FLOAT_EQ(m.bump, c.wantBump);
    EXPECT_FLOAT_EQ(m.normal, c.wantNormal);
    EXPECT_FLOAT_EQ(m.specular, c.wantSpecular);
    EXPECT_FLOAT_EQ(m.glow, c.wantGlow);
  }
}

TEST_F(MaterialFiles, CopyingKeepsSharedTextureCounts) {
  Material a, b;
  a.base0.require(path("a.gfx"));
  b.base0 = a.base0;
  b.base1.require(path("sub/b.gfx"));
  EXPECT_EQ(CacheRefs(a.base0), 2);
  // The count must stay at 2, one for each material. At 3 the image would outlive both of them,
  // and at 1 it could be released while still in use.
  b = a;  // base0 shared: unchanged; base1 released
  EXPECT_EQ(CacheRefs(a.base0), 2);
  EXPECT_EQ(b.base1.image, nullptr);
  // a has a count of 0 here, so a plain memberwise copy would be noticed.
  b.instanceCount = 3;
  b = a;
  EXPECT_EQ(b.instanceCount, 3u) << "the draw-list bookkeeping is the material's own";
}

TEST_F(MaterialFiles, Version7RoundTrip) {
  Enum shaders;
  {
    // The enum is read from source text. WATER is its second entry, value 1, and the lower-case
    // "water" set below must still resolve to it.
    FILE* f = std::fopen((dir + "/user.enum.h").c_str(), "w");
    std::fputs("enum USER\n{\n  NONE,\n  WATER,\n};\n", f);
    std::fclose(f);
    ASSERT_TRUE(shaders.create(path("user.enum.h")));
  }
  MaterialUserShaderEnum = &shaders;

  Material m;
  m.reset();
  float* v = &m.color.x;
  // The values 0.5 to 15.5 are all different and exact in binary, so the block can be compared
  // byte for byte after loading.
  for (int i = 0; i < 16; i++) v[i] = 0.5f + i;
  m.cull = false;
  m.technique = MTECH_TEST_BLEND_LIGHT_GRASS;
  m.base0.require(path("a.gfx"));
  m.detailMap.require(path("sub/b.gfx"));
  m.lightMap.require(Str((root + "/other/c.gfx").c_str()));
  m.userShaderName = "water";
  m.userTypeName = "r\xE9sum\xE9";  // 8-bit text with bytes above 127
  m.validate();
  ASSERT_TRUE(m.save(path("m.mtrl")));

  Material r;
  ASSERT_TRUE(r.load(path("m.mtrl")));
  EXPECT_EQ(std::memcmp(&r.color, &m.color, 64), 0);
  EXPECT_FALSE(r.cull);
  EXPECT_EQ(r.technique, UInt(MTECH_TEST_BLEND_LIGHT_GRASS));
  // Equal pointers show that the saved name, once resolved against the material's folder, leads
  // back to the same cache entry and not to a second copy.
  EXPECT_EQ(r.base0.image, m.base0.image);
  EXPECT_EQ(r.detailMap.image, m.detailMap.image);
  EXPECT_EQ(r.lightMap.image, m.lightMap.image);
  EXPECT_EQ(r.base1.image, nullptr);
  EXPECT_STREQ(r.userShaderName.data, "water");
  EXPECT_STREQ(r.userTypeName.data, "r\xE9sum\xE9");
  EXPECT_EQ(r.userShader, 1);
  EXPECT_EQ(r.userType, 0);  // no type enum
  // The file holds no multiParams, so a match means that load derived them again from the values
  // it read.
  EXPECT_EQ(std::memcmp(r.multiParams, m.multiParams, sizeof(m.multiParams)), 0);
  EXPECT_EQ(r.blendFactor.a, m.blendFactor.a);

  // The enum is local to this test; a pointer left behind would dangle when a later load looks up
  // a shader name.
  MaterialUserShaderEnum = nullptr;
}

TEST_F(MaterialFiles, TextureNamesAreRelativeToTheMaterial) {
  Material m;
  m.reset();
  m.base0.require(path("a.gfx"));
  m.base1.require(path("sub/b.gfx"));
  m.macroMap.require(Str((root + "/other/c.gfx").c_str()));
  ASSERT_TRUE(m.save(path("m.mtrl")));
  File f;
  ASSERT_TRUE(f.openRead(path("m.mtrl")));
  // Steps over the tag (4), the version (1), the sixteen floats (64) and the cull and technique
  // bytes (2), 71 bytes in all, to reach the first texture name.
  ASSERT_TRUE(f.skip(4 + 1 + 64 + 2));
  Str names[6];
  for (Str& n : names) f.getString(n);
  EXPECT_TRUE(EqualPath(names[0].data, u"a.gfx"));
  EXPECT_TRUE(EqualPath(names[1].data, u"sub/b.gfx"));
  EXPECT_EQ(names[2].length, 0);
  // The macro map lies beside the material's folder, not below it, so no relative name is stored.
  EXPECT_TRUE(EqualPath(names[3].data, cacheName(m.macroMap).data)) << "outside the folder: the whole name";
}

TEST_F(MaterialFiles, OlderVersionsRead) {
  // Each version's body with recognisable values; version 0 with old technique 4 (Fur).
  write("v6.mtrl", MtrlBytes().head(6).block().u8(0).u8(MTECH_LEAF).str("a.gfx").str("").str("").str("sub/b.gfx")
                       .str("").str("").oldStr("water"));
  write("v5.mtrl", MtrlBytes().head(5).block().u8(1).u8(MTECH_BLEND).str("").str("").str("").str("").str("a.gfx")
                       .oldStr("x"));
  write("v4.mtrl", MtrlBytes().head(4).block().u8(1).u8(MTECH_GRASS).str("a.gfx").str("").str("").str("").str(""));
  // Version 3 has fifteen floats: param2 is missing and must come out as 1, and the values after
  // its place move up by one, so detPower reads 14 and param3 reads 15.
  write("v3.mtrl", MtrlBytes().head(3).floats({1, 2, 3, 4}).floats({5, 6, 7}).floats({8, 9, 10, 11, 12, 13, 14, 15})
                       .u8(1).u8(MTECH_ALPHA_TEST).oldStr("").oldStr("").oldStr("").oldStr("").oldStr("a.gfx"));
  // From version 2 down an extra byte follows the version and the light map colour is absent. For
  // Fur, the colour's fourth value is really the detail power: 0.25 must end up in detPower,
  // replacing the stored 14, and the alpha becomes 1.
  write("v2.mtrl", MtrlBytes().head(2).u8(99).floats({1, 2, 3, 0.25f}).floats({8, 9, 10, 11, 12, 13, 14, 15})
                       .u8(0).u8(MTECH_FUR).oldStr("a.gfx").oldStr("").oldStr("").oldStr(""));
  // Version 1 also lacks param1, which must come out as 0. Since this technique is not Fur, the
  // alpha of 4 and the detPower of 14 stay where they were read.
  write("v1.mtrl", MtrlBytes().head(1).u8(99).floats({1, 2, 3, 4}).floats({8, 10, 11, 12, 13, 14, 15})
                       .u8(1).u8(MTECH_ALPHA_TEST).oldStr("").oldStr("sub/b.gfx").oldStr("").oldStr(""));
  // Version 0 has the same floats as version 1 but stores its names in fixed fields. Its technique
  // numbers differ too: the old 4 has to be translated to MTECH_FUR.
  write("v0.mtrl", MtrlBytes().head(0).u8(99).floats({1, 2, 3, 0.25f}).floats({8, 10, 11, 12, 13, 14, 15})
                       .u8(1).u8(4).fixed80("a.gfx").fixed80("").fixed80("").fixed80(""));

  // Put into the texture slots before each load, so a slot found empty afterwards was cleared by
  // load and not merely never set.
  SoftImage held(1, 1);
  struct Expect {
    const char* file;
    UInt technique;
    Bool cull;
    Vec4 color;
    Vec lightMapColor;
    float specular, param1, param2, detPower, param3;
    const char* userShaderName;
  } cases[] = {
      {"v6.mtrl", MTECH_LEAF, false, {1, 2, 3, 4}, {5, 6, 7}, 8, 9, 13, 15, 16, "water"},
      {"v5.mtrl", MTECH_BLEND, true, {1, 2, 3, 4}, {5, 6, 7}, 8, 9, 13, 15, 16, "x"},
      {"v4.mtrl", MTECH_GRASS, true, {1, 2, 3, 4}, {5, 6, 7}, 8, 9, 13, 15, 16, ""},
      {"v3.mtrl", MTECH_ALPHA_TEST, true, {1, 2, 3, 4}, {5, 6, 7}, 8, 9, 1, 14, 15, ""},
      {"v2.mtrl", MTECH_FUR, false, {1, 2, 3, 1}, {0, 0, 0}, 8, 9, 1, 0.25f, 15, ""},
      {"v1.mtrl", MTECH_ALPHA_TEST, true, {1, 2, 3, 4}, {0, 0, 0}, 8, 0, 1, 14, 15, ""},
      {"v0.mtrl", MTECH_FUR, true, {1, 2, 3, 1}, {0, 0, 0}, 8, 0, 1, 0.25f, 15, ""},
  };
  for (const Expect& e : cases) {
    SCOPED_TRACE(e.file);
    Material m;
    m.macroMap = &held.img;  // no version below 6 keeps a macro map
    m.lightMap = &held.img;
    ASSERT_TRUE(m.load(path(e.file)));
    EXPECT_EQ(m.technique, e.technique);
    EXPECT_EQ(m.cull, e.cull);
    EXPECT_EQ(std::memcmp(&m.color, &e.color, 16), 0);
    EXPECT_EQ(std::memcmp(&m.lightMapColor, &e.lightMapColor, 12), 0);
    EXPECT_EQ(m.specular, e.specular);
    EXPECT_EQ(m.param1, e.param1);
    EXPECT_EQ(m.param2, e.param2);
    EXPECT_EQ(m.detPower, e.detPower);
    EXPECT_EQ(m.param3, e.param3);
    // An empty string can have null data, which EXPECT_STREQ does not treat as equal to "".
    EXPECT_STREQ(m.userShaderName.data ? m.userShaderName.data : "", e.userShaderName);
    EXPECT_EQ(m.userShader, 0);  // no enum loaded
    // The second character of the name is the version digit; version 6 does store a macro map.
    if (e.file[1] != '6') {
      EXPECT_EQ(m.macroMap.image, nullptr);
    }
  }

  // Texture slots by version.
  Material m;
  // One material is loaded again and again, so each load must also drop the textures of the one
  // before: base0 from version 6 has to be gone after version 5, and lightMap from version 3 after
  // version 2.
  ASSERT_TRUE(m.load(path("v6.mtrl")));
  EXPECT_NE(m.base0.image, nullptr);
  EXPECT_NE(m.macroMap.image, nullptr);
  ASSERT_TRUE(m.load(path("v5.mtrl")));
  EXPECT_EQ(m.base0.image, nullptr);
  EXPECT_NE(m.lightMap.image, nullptr);
  ASSERT_TRUE(m.load(path("v3.mtrl")));
  EXPECT_NE(m.lightMap.image, nullptr);
  ASSERT_TRUE(m.load(path("v2.mtrl")));
  EXPECT_NE(m.base0.image, nullptr);
  EXPECT_EQ(m.lightMap.image, nullptr);
  ASSERT_TRUE(m.load(path("v1.mtrl")));
  EXPECT_NE(m.base1.image, nullptr);
  ASSERT_TRUE(m.load(path("v0.mtrl")));
  EXPECT_EQ(m.base0.image, Images.find(path("a.gfx")));
  // The comparison above would also hold if both sides were null, so the image itself is checked
  // too.
  EXPECT_NE(m.base0.image, nullptr);
}

TEST_F(MaterialFiles, DamagedFilesFailCleanly) {
  MtrlBytes v7 = MtrlBytes().head(7).block().u8(1).u8(0).str("a.gfx").str("").str("").str("").str("").str("")
                     .str("water").str("stone");
  MtrlBytes v0 = MtrlBytes().head(0).u8(0).floats({1, 2, 3, 4}).floats({8, 10, 11, 12, 13, 14, 15}).u8(1).u8(0)
                     .fixed80("").fixed80("").fixed80("").fixed80("");
  // One file with length-prefixed strings and one with fixed fields, as the two layouts can run
  // out of data in different places.
  for (const MtrlBytes* whole : {&v7, &v0}) {
    // Tries every length short of the whole, from an empty file up to one missing byte: 118 cuts
    // for version 7 and 372 for version 0. A cut inside any field must fail the load.
    for (size_t n = 0; n < whole->b.size(); n++) {
      MtrlBytes cut;
      cut.b.assign(whole->b.begin(), whole->b.begin() + n);
      write("cut.mtrl", cut);
      Material m;
      // A value that is not the default, so a load that fails without resetting the material is
      // caught.
      m.glow = 5;
      EXPECT_FALSE(m.load(path("cut.mtrl"))) << n << " of " << whole->b.size() << " bytes";
      ExpectDefault(m);
    }
    // The uncut bytes must load; otherwise the failures above could come from a badly built file
    // and not from the cut.
    write("whole.mtrl", *whole);
    Material m;
    EXPECT_TRUE(m.load(path("whole.mtrl")));
  }

  // A string length far beyond the file, an unknown version, another tag, no file.
  const MtrlBytes bad[] = {
      MtrlBytes().head(7).block().u8(1).u8(0).u32(0x7FFFFFF0u),
      MtrlBytes().head(7).block().u8(1).u8(0).u32(0xFFFFFFF0u),
      MtrlBytes().head(8).block().u8(1).u8(0).str("").str("").str("").str("").str("").str("").str("").str(""),
      MtrlBytes().u32(0x4C52544E).u8(7),
  };
  // Read as signed, 0xFFFFFFF0 is -16, so a check that only looks for lengths that are too large
  // would miss it. The version 8 entry is complete in the version 7 layout, so its version number
  // alone must refuse it.
  for (const MtrlBytes& b : bad) {
    write("bad.mtrl", b);
    Material m;
    m.technique = MTECH_BLEND;
    EXPECT_FALSE(m.load(path("bad.mtrl")));
    ExpectDefault(m);
  }
  Material m;
  EXPECT_FALSE(m.load(path("missing.mtrl")));
  // A fresh material has param2 at 0 and the default has 1, so this also shows that load sets the
  // defaults when there is no file to open.
  ExpectDefault(m);
}

TEST_F(MaterialFiles, CacheSharesAndKeepsQueuedMaterials) {
  Material m;
  m.reset();
  m.glow = 0.5f;
  ASSERT_TRUE(m.save(path("c.mtrl")));
  // A plain pointer that holds no reference, so it does not keep the material alive once the block
  // ends.
  Material* held;
  {
    MaterialPtr a, b;
    a.require(path("c.mtrl"));
    b.require(path("c.mtrl"));
    ASSERT_NE(a.material, nullptr);
    EXPECT_EQ(a.material, b.material);
    EXPECT_EQ(a->glow, 0.5f);
    _Memc<MaterialPtr> list;
    EXPECT_TRUE(list.include(a));
    // b points to the same material as a, so the list already contains it and adds nothing.
    EXPECT_FALSE(list.include(b));
    // The copied list has to take references of its own, because both lists release theirs at the
    // end of the block.
    _Memc<MaterialPtr> copy(list);
    EXPECT_EQ(copy[0].material, a.material);
    held = a.material;
    held->instanceCount = 1;  // queued in a draw list
  }
  EXPECT_TRUE(InMaterialCache(held)) << "a queued material is not deleted";
  held->instanceCount = 0;
  { MaterialPtr again(held); }
  EXPECT_FALSE(InMaterialCache(held));
}

TEST(MultiMaterial, CombinationsGoWithTheirMaterials) {
  // The keys are declared outside the block so that they outlive the materials they point to.
  MultiMaterialKey k1, k2;
  {
    Material a, b;
    k1.m[0] = &a;
    k1.m[2] = &b;
    k2.m[1] = &b;
    MultiMaterialData* d = MultiMaterialMap(k1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->m[2], &b);
    EXPECT_EQ(d->firstInstance, -1);
    ASSERT_NE(MultiMaterialMap(k2), nullptr);
    // Asking again with the same key must give the same address even after another entry was
    // added, since callers may hold on to it. It also adds no entry, so the count stays at 2.
    EXPECT_EQ(MultiMaterialMap(k1), d);
    EXPECT_EQ(MultiMaterialMap.count, 2);
  }
  // Locals are destroyed in reverse order, so b goes first. It is part of both combinations, and
  // both entries must go with it, or the map would keep pointers to a dead material.
  EXPECT_EQ(MultiMaterialMap.count, 0);
}
