// Shader constants: element constants, setters, copy lists; SHDR loading and its checks.

#include <gtest/gtest.h>

#include "engine/graphics/shader_param.h"
#include "engine/math/matrix.h"
#include "engine/math/vec.h"
#include "shader_fixture.h"

using namespace OE;

namespace {

// A file with "PColor", a float4 array of 4 (stride 16, one 16-byte entry per element),
// "PMat" (48 bytes), "PTiny" (4 bytes) and "PThree" (float3[3] from a 12-byte record).
ShdrBytes ArrayFile() {
  ShdrBytes b;
  b.header().u32(4);
  // An array record holds the element count 4, then three 16-bit fields: the stride in storage,
  // the stride in the caller's data and the number of copy entries. One {src, dest, size} entry
  // follows.
  b.str("PColor").u32(64).u32(64).u32(4).u16(16).u16(16).u16(1).u32(0).u32(0).u32(16).u8(0);
  // With an element count of 0 the two strides are absent and the entry count takes 32 bits, so
  // plain and array records differ in layout.
  b.str("PMat").u32(48).u32(48).u32(0).u32(1).u32(0).u32(0).u32(48).u8(0);
  b.str("PTiny").u32(4).u32(4).u32(0).u32(1).u32(0).u32(0).u32(4).u8(0);
  b.str("PThree").u32(48).u32(48).u32(3).u16(16).u16(12).u16(1).u32(0).u32(0).u32(12).u8(0);
  b.u32(0).u32(0).u32(0).u32(0);  // images, vertex code, pixel code, techniques
  return b;
}

class ShaderParams : public ::testing::Test {
 protected:
  // The constants outlive the local Shader, so the tests can find them by name afterwards. They
  // are also shared between the tests, which is why a test clears the changed flag before checking
  // it.
  static void SetUpTestSuite() {
    Shader s;
    ASSERT_TRUE(LoadShdr(s, ArrayFile()));
  }
};

}  // namespace

TEST_F(ShaderParams, ElementConstantsViewTheirArray) {
  ShaderParam* a = FindShaderParam("PColor");
  ShaderParam* e = FindShaderParam("PColor[1]");
  ASSERT_TRUE(a && e);
  EXPECT_EQ(e->data, a->data + 16);
  // Element and array share one flag, so writing a single element marks the whole array as
  // changed.
  EXPECT_EQ(e->changed, a->changed);
  EXPECT_EQ(e->size, 16u);
  EXPECT_EQ(e->gpuSize, 16u);
  EXPECT_EQ(FindShaderParam("PColor[1]"), e);  // created once

  *a->changed = 0;
  e->set(Vec4(1, 2, 3, 4));
  EXPECT_EQ(*a->changed, 1);
  EXPECT_EQ(reinterpret_cast<float*>(a->data)[4], 1.0f);
  EXPECT_EQ(reinterpret_cast<float*>(a->data)[7], 4.0f);

  // Index 4 is one past the last of four elements. A bad index or an unknown name gives null
  // instead of ending the program.
  for (const char* missing : {"PColor[4]", "PColor[-1]", "PNothing", "PNothing[0]"})
    EXPECT_EQ(FindShaderParam(missing), nullptr) << missing;
}

TEST_F(ShaderParams, ArrayTranslationExpandsPerElement) {
  ShaderParam* p = FindShaderParam("PThree");
  ASSERT_TRUE(p);
  ASSERT_EQ(p->translation.count, 3);
  // Each row is {src, dest, size}. The source advances by 12 and the storage by 16, so element 2
  // reads from 2 * 12 = 24 and writes to 2 * 16 = 32.
  const UInt want[3][3] = {{0, 0, 12}, {12, 16, 12}, {24, 32, 12}};
  for (Int i = 0; i < 3; i++) {
    EXPECT_EQ(p->translation[i].src, want[i][0]);
    EXPECT_EQ(p->translation[i].dest, want[i][1]);
    EXPECT_EQ(p->translation[i].size, want[i][2]);
  }
  // Element 2 starts at its own register and works on one element of the caller's array.
  ShaderParam* e = FindShaderParam("PThree[2]");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->data, p->data + 32);
  ASSERT_EQ(e->translation.count, 1);
  EXPECT_EQ(e->translation[0].src, 0u);
  EXPECT_EQ(e->translation[0].dest, 0u);
  // The size covers the 12 bytes in use, without the 4 bytes of padding up to the stride.
  EXPECT_EQ(e->size, 12u);
}

TEST_F(ShaderParams, SettersStayInsideTheStorage) {
  ShaderParam* m = FindShaderParam("PMat");
  ShaderParam* tiny = FindShaderParam("PTiny");
  ASSERT_TRUE(m && tiny);
  Matrix4 m4{};
  m4.x = Vec4(9, 9, 9, 9);
  *m->changed = 0;
  m->set(m4);  // 64 bytes do not fit 48
  // A value that is too large is dropped whole, and the flag stays clear because nothing was
  // written.
  EXPECT_EQ(*m->changed, 0);
  EXPECT_EQ(reinterpret_cast<float*>(m->data)[0], 0.0f);

  Matrix mat;
  mat.identity();
  mat.pos = Vec(5, 6, 7);
  m->set(mat);
  const float* f = reinterpret_cast<float*>(m->data);
  EXPECT_EQ(f[0], 1.0f);
  // The matrix is stored as three rows of four floats with the position last in each row, so 5, 6,
  // 7 land at indices 3, 7 and 11. The 12 floats fill the 48 bytes exactly.
  EXPECT_EQ(f[3], 5.0f);
  EXPECT_EQ(f[7], 6.0f);
  EXPECT_EQ(f[11], 7.0f);

  // The plain setters never write past a small constant's storage.
  reinterpret_cast<float*>(tiny->data)[0] = 3;
  tiny->set(Vec4(1, 2, 3, 4));
  tiny->set(Vec(1, 2, 3));
  EXPECT_EQ(reinterpret_cast<float*>(tiny->data)[0], 3.0f);
  tiny->set(8.0f);
  EXPECT_EQ(reinterpret_cast<float*>(tiny->data)[0], 8.0f);
  GpuMatrix many[2] = {};
  // The array setter behaves differently from the ones above: two matrices do not fit either, yet
  // the part that fits is written, so the 8 becomes 0.
  tiny->set(many, 2);
  EXPECT_EQ(reinterpret_cast<float*>(tiny->data)[0], 0.0f);

  *tiny->changed = 0;
  // The stored value is already 0, so an equal value leaves the flag alone; the 2 below differs
  // and raises it.
  tiny->setConditional(0.0f);
  EXPECT_EQ(*tiny->changed, 0);
  tiny->setConditional(2.0f);
  EXPECT_EQ(*tiny->changed, 1);
}

TEST(ShaderParamCopyList, ContiguousMembersBecomeOneCopy) {
  ShaderParam p;
  p.translation.add({8, 24, 4});
  p.translation.add({0, 16, 4});
  p.translation.add({4, 20, 4});
  p.translation.add({16, 0, 4});  // apart on both sides
  // The entries were added out of source order. Sorted, {0, 16, 4}, {4, 20, 4} and {8, 24, 4} each
  // start where the one before ends, in source and destination alike, and merge into {0, 16, 12}.
  p.buildCopyList();
  ASSERT_EQ(p.copyList.count, 2);
  EXPECT_EQ(p.copyList[0].src, 0u);
  EXPECT_EQ(p.copyList[0].dest, 16u);
  EXPECT_EQ(p.copyList[0].size, 12u);
  EXPECT_EQ(p.copyList[1].src, 16u);

  Byte storage[32] = {};
  Byte flag = 0;
  p.data = storage;
  p.changed = &flag;
  p.size = 32;
  p.external = 1;
  // Source bytes 0 to 11 go to storage byte 16, which is float 4, and source byte 16 goes to float
  // 0. The fourth value, at byte 12, belongs to no entry and is not copied.
  const float src[5] = {1, 2, 3, 0, 5};
  p.setData(src, sizeof(src));
  const float* f = reinterpret_cast<float*>(storage);
  EXPECT_EQ(f[4], 1.0f);
  EXPECT_EQ(f[6], 3.0f);
  EXPECT_EQ(f[0], 5.0f);
  EXPECT_EQ(flag, 1);
}

TEST(ShaderFile, SharedConstantKeepsOneValue) {
  ShdrBytes a, b;
  a.header().u32(1).float4("SharedMat", 1, 2, 3, 4).u32(0).u32(0).u32(0).u32(0);
  b.header().u32(1).float4("SharedMat", 7, 7, 7, 7).u32(0).u32(0).u32(0).u32(0);
  Shader s1, s2;
  ASSERT_TRUE(LoadShdr(s1, a));
  ShaderParam* p = FindShaderParam("SharedMat");
  ASSERT_TRUE(p);
  Byte* storage = p->data;
  ASSERT_TRUE(LoadShdr(s2, b));  // same fields: the first value stays
  // The second load keeps the existing storage, so pointers taken after the first one stay usable.
  EXPECT_EQ(p->data, storage);
  EXPECT_EQ(reinterpret_cast<float*>(p->data)[0], 1.0f);
}

TEST(ShaderFileDeath, ConflictingConstantAndMissingConstantEndTheProgram) {
  ShdrBytes a, b;
  a.header().u32(1).float4("ConflictMat", 1, 2, 3, 4).u32(0).u32(0).u32(0).u32(0);
  // The same constant with one translation size changed.
  b.header().u32(1).str("ConflictMat").u32(16).u32(16).u32(0).u32(1).u32(0).u32(0).u32(12).u8(0);
  b.u32(0).u32(0).u32(0).u32(0);
  // The body is a lambda because the comma in its declaration would split the macro's arguments.
  // EXPECT_EXIT runs it in a child process, so the exit does not stop the test program.
  auto conflict = [&] {
    Shader s1, s2;
    LoadShdr(s1, a);
    LoadShdr(s2, b, u"Second");
  };
  EXPECT_EXIT(conflict(),
      ::testing::ExitedWithCode(255),
      "Shader Param \"ConflictMat\"\nfrom Shader File \"Second\"\nAlready exists in Shader Constants Map");

  ShdrBytes t;
  t.header().u32(0).u32(0).u32(0).u32(0).u32(1);
  t.str("T").u32(0).u32(0).u32(0).u32(1).str("NeverDeclared").u32(0).u32(1).u32(0).u32(0);
  auto missing = [&] {
    Shader s;
    LoadShdr(s, t);
  };
  EXPECT_EXIT(missing(),
      ::testing::ExitedWithCode(255), "Shader Technique refers to non existing constant");
}

TEST(ShaderFile, DamagedFilesFailCleanly) {
  ShdrBytes good;
  good.header().u32(1).float4("DamageMat", 1, 2, 3, 4).u32(1).str("DamageImg");
  good.code({kTestVS}).code({kTestPS}).u32(1);
  good.str("T").u32(0).u32(0).u32(1).u32(0).str("DamageImg").u32(1).str("DamageMat").u32(0).u32(1).u32(0);
  good.u32(1).str("DamageMat").u32(0).u32(1).u32(0);
  {
    Shader s;
    ASSERT_TRUE(LoadShdr(s, good));
    EXPECT_EQ(s.techs.count, 1);
  }
  // Every truncation fails and leaves the shader empty.
  for (size_t n = 0; n < good.b.size(); n++) {
    ShdrBytes cut;
    cut.b.assign(good.b.begin(), good.b.begin() + long(n));
    Shader s;
    EXPECT_FALSE(LoadShdr(s, cut)) << n;
    EXPECT_EQ(s.techs.count, 0);
  }
  // Wrong header fields, huge counts, uploads past the constant or the register file.
  struct Case {
    size_t at;
    uint32_t value;
  };
  // The header takes 9 bytes, so this is the offset of the constant count, which the last case
  // replaces with 0x7FFFFFFF.
  const size_t afterHeader = 9;
  for (Case c : {Case{0, 0x12345678u}, Case{4, 1u}, Case{afterHeader, 0x7FFFFFFFu}}) {
    ShdrBytes bad = good;
    // Offset 9 is not aligned for a 32-bit store, hence the byte copy.
    std::memcpy(bad.b.data() + c.at, &c.value, 4);
    Shader s;
    EXPECT_FALSE(LoadShdr(s, bad)) << c.at;
  }
  ShdrBytes wideUpload;
  // DamageMat repeats the fields of the earlier declaration, because a conflicting one would end
  // the program instead of returning false.
  wideUpload.header().u32(1).float4("DamageMat", 1, 2, 3, 4).u32(0).code({kTestVS}).code({kTestPS}).u32(1);
  wideUpload.str("T").u32(0).u32(0).u32(0).u32(1).str("DamageMat").u32(0).u32(2).u32(0).u32(0);
  Shader s;
  EXPECT_FALSE(LoadShdr(s, wideUpload));  // two registers of a one-register constant
  ShdrBytes pastFile;
  pastFile.header().u32(1).float4("DamageMat", 1, 2, 3, 4).u32(0).code({kTestVS}).code({kTestPS}).u32(1);
  // One register starting at 224 lies just past the last valid one, 223.
  pastFile.str("T").u32(0).u32(0).u32(0).u32(0).u32(1).str("DamageMat").u32(224).u32(1).u32(0);
  EXPECT_FALSE(LoadShdr(s, pastFile));  // pixel registers end at 224
}
