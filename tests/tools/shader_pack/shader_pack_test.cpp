// The shader packer: its files load in the engine, broken sources fail, and the placeholder
// list matches the count the README gives.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "engine/app/display.h"
#include "engine/core/file.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/shader_main.h"
#include "platform/d3d9/d3d9.h"
#include "platform/os/utf.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_run.h"

using namespace OE;

namespace {

// The packer run into the test's own folder, which also holds the sources written for it.
class ShaderPack : public testing::Test {
 protected:
  TempFolder dir;

  TestSupport::ToolRun Pack(const std::string& sources) const {
    return TestSupport::RunTool(OE_BINARY_DIR "/shader_pack", "'" + dir.path + "/' " + sources);
  }
  // A source file of the folder; its name quoted for the command line.
  std::string Temp(const std::string& name, const std::string& text) const {
    std::ofstream(dir / name) << text;
    return "'" + (dir / name) + "'";
  }
  Str Packed(const std::string& name) const { return Str(OS::Utf8ToUtf16(dir / name).c_str()); }
};

const char* kSource =
    "//@const float4 PackTint[2] = 1 0 0 1  0 0 0 0\n"
    "//@const struct PackLight size=24 { float vol @0; float3 dir @4; float2 range @16 }\n"
    "//@image PackImg 2D\n"
    "//@file Packed\n"
    "//@tech Fill[A]{1,2} vs=V ps=P\n"
    "//@tech Later vs=V ps=Z placeholder\n"
    "//@vs V\n"
    "layout(location = OE_ATTR_POSITION0) in vec2 aPos;\n"
    "void main() { gl_Position = vec4(aPos, 0.0, 1.0); }\n"
    "//@ps P\n"
    "layout(location = 0) out vec4 oC0;\n"
    "void main() { oC0 = PackTint(0) * float(NUM0 + OPT_A) + texture(PackImg, PackLight_range).x\n"
    "  * vec4(PackLight_dir, PackLight_vol); }\n"
    "//@ps Z\n"
    "layout(location = 0) out vec4 oC0;\n"
    "void main() { oC0 = vec4(0.0); }\n";

}  // namespace

TEST_F(ShaderPack, PackedFileLoadsWithItsLayout) {
  TestSupport::ToolRun r = Pack(Temp("pack_ok.glsl", kSource));
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("placeholder techniques: 1\n  replaced by (no issue named): 1\n    Packed: Later"),
            std::string::npos)
      << r.out;

  Shader s;
  File f;
  ASSERT_TRUE(f.openRead(Packed("Packed")));
  ASSERT_TRUE(s.load(f, Str(u"Packed")));
  ASSERT_EQ(s.techs.count, 5);  // sorted: Fill1 Fill2 FillA1 FillA2 Later
  EXPECT_STREQ(s.techs[0].name.data, "Fill1");
  EXPECT_STREQ(s.techs[4].name.data, "Later");
  EXPECT_EQ(s.psCode.count, 5);  // each variant is its own pixel stage
  EXPECT_EQ(s.vsCode.count, 1);  // the vertex stage is shared

  ShaderParam* tint = FindShaderParam("PackTint");
  ASSERT_NE(tint, nullptr);
  EXPECT_EQ(tint->size, 32u);
  EXPECT_EQ(reinterpret_cast<float*>(tint->data)[3], 1.0f);
  // The structure's members: dir fits behind vol in the first register, range starts the
  // second; contiguous on both sides, the copy list makes one copy of them.
  ShaderParam* light = FindShaderParam("PackLight");
  ASSERT_NE(light, nullptr);
  ASSERT_EQ(light->translation.count, 3);
  EXPECT_EQ(light->translation[1].dest, 4u);
  EXPECT_EQ(light->translation[2].dest, 16u);
  EXPECT_EQ(light->size, 32u);
  EXPECT_EQ(light->copyList.count, 1);

  const ShaderTech& t = s.techs[0];
  ASSERT_EQ(t.psConsts.count, 2);
  EXPECT_EQ(t.psConsts[0].param, tint);
  EXPECT_EQ(t.psConsts[0].first, 0u);
  EXPECT_EQ(t.psConsts[1].first, 2u);
  EXPECT_EQ(t.psConsts[1].count, 2u);
  EXPECT_EQ(t.vsConsts.count, 0);
  ASSERT_EQ(t.images.count, 1);
  EXPECT_EQ(t.images[0].sampler, 0u);
}

// Stages written before any file serve every file of every source; a file's own stage of the
// same name wins.
TEST_F(ShaderPack, StagesBeforeAnyFileServeEveryFile) {
  const std::string common =
      "//@vs V\n"
      "layout(location = OE_ATTR_POSITION0) in vec2 aPos;\n"
      "void main() { gl_Position = vec4(aPos, 0.0, 1.0); }\n"
      "//@ps P\n"
      "layout(location = 0) out vec4 oC0;\n"
      "void main() { oC0 = vec4(0.25); }\n";
  const std::string a = "//@file SharedA\n//@tech T vs=V ps=P\n";
  const std::string b =
      "//@file SharedB\n//@tech T vs=V ps=P\n"
      "//@ps P\n"
      "layout(location = 0) out vec4 oC0;\n"
      "void main() { oC0 = vec4(0.75); }\n";
  TestSupport::ToolRun r = Pack(Temp("shared_common.glsl", common) + " " + Temp("shared_a.glsl", a) + " " +
                            Temp("shared_b.glsl", b));
  ASSERT_EQ(r.code, 0) << r.out;
  for (const char* name : {"SharedA", "SharedB"}) {
    SCOPED_TRACE(name);
    Shader s;
    File f;
    ASSERT_TRUE(f.openRead(Packed(name)));
    ASSERT_TRUE(s.load(f, Str(OS::Utf8ToUtf16(name).c_str())));
    ASSERT_EQ(s.techs.count, 1);
    ASSERT_EQ(s.psCode.count, 1);
    std::string ps(reinterpret_cast<const char*>(s.psCode[0].code.data), size_t(s.psCode[0].code.count));
    EXPECT_NE(ps.find(std::string(name) == "SharedA" ? "vec4(0.25)" : "vec4(0.75)"), std::string::npos) << ps;
  }
  // Techniques still belong to a file.
  EXPECT_EQ(Pack(Temp("shared_bad.glsl", "//@tech T vs=V ps=P\n")).code, 1);
}

// A def= value naming a choice of the pattern takes its value, so names that differ only in
// choices a stage does not read share that stage; placeholders are grouped by the issue
// that replaces them.
TEST_F(ShaderPack, DefinesTakeChoicesAndPlaceholdersGroupByIssue) {
  const std::string src =
      "//@file Choices\n"
      "//@tech T{0,1}{2,3}(a|b) vs=V ps=P def=FIRST:NUM0,KIND:ALT0\n"
      "//@tech U{0,1} vs=V ps=Z placeholder=B06\n"
      "//@tech W vs=V ps=Z placeholder=B09\n"
      "//@vs V\n"
      "layout(location = OE_ATTR_POSITION0) in vec2 aPos;\n"
      "void main() { gl_Position = vec4(aPos, 0.0, 1.0); }\n"
      "//@ps P\n"
      "layout(location = 0) out vec4 oC0;\n"
      "void main() { oC0 = vec4(float(FIRST), float(KIND), 0.0, 1.0); }\n"
      "//@ps Z\n"
      "layout(location = 0) out vec4 oC0;\n"
      "void main() { oC0 = vec4(0.0); }\n";
  TestSupport::ToolRun r = Pack(Temp("choices.glsl", src));
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("placeholder techniques: 3\n  replaced by B06: 2\n    Choices: U0\n    Choices: U1\n"
                       "  replaced by B09: 1\n    Choices: W\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(Pack(Temp("choices_bad.glsl", "//@file C\n//@tech W vs=V ps=Z placeholder=\n")).code, 1);

  Shader s;
  File f;
  ASSERT_TRUE(f.openRead(Packed("Choices")));
  ASSERT_TRUE(s.load(f, Str(u"Choices")));
  ASSERT_EQ(s.techs.count, 11);
  // T, then U and W: four pixel stages for the (FIRST, KIND) pairs, one for the placeholders.
  EXPECT_EQ(s.psCode.count, 5);
  // (by name without creating shader objects, which would drop the code texts)
  auto tech = [&](const char* name) -> const ShaderTech* {
    for (Int i = 0; i < s.techs.count; i++)
      if (!std::strcmp(s.techs[i].name.data, name)) return &s.techs[i];
    return nullptr;
  };
  const ShaderTech* t12b = tech("T12b");
  const ShaderTech* t13b = tech("T13b");
  const ShaderTech* t12a = tech("T12a");
  ASSERT_TRUE(t12b && t13b && t12a);
  EXPECT_EQ(t12b->psIndex, t13b->psIndex) << "the second number is read by no stage";
  EXPECT_NE(t12b->psIndex, t12a->psIndex);
  std::string ps(reinterpret_cast<const char*>(s.psCode[t12b->psIndex].code.data),
                 size_t(s.psCode[t12b->psIndex].code.count));
  EXPECT_NE(ps.find("#define FIRST 1\n"), std::string::npos) << ps;
  EXPECT_NE(ps.find("#define KIND 1\n"), std::string::npos) << ps;
}

TEST_F(ShaderPack, BrokenSourcesFail) {
  const std::string bad[] = {
      std::string(kSource) + "//@tech Broken vs=V ps=Q\n//@ps Q\nvoid main() { oC0 = undefined_thing; }\n",
      std::string(kSource) + "//@tech Fill1 vs=V ps=P\n",
      std::string(kSource) + "//@tech NoStage vs=V ps=Missing\n",
      std::string(kSource) + "//@const float4 PackTint\n",
      std::string(kSource) + "//@unknown thing\n",
  };
  for (size_t i = 0; i < sizeof(bad) / sizeof(bad[0]); i++) {
    TestSupport::ToolRun r = Pack(Temp("pack_bad" + std::to_string(i) + ".glsl", bad[i]));
    EXPECT_EQ(r.code, 1) << i << ": " << r.out;
  }
}

TEST_F(ShaderPack, PlaceholderCountMatchesTheReadme) {
  std::string data = std::string(OE_SOURCE_DIR) + "/data/shaders/";
  std::string sources = data + "common.glsl";
  for (const char* f : {"main", "ambient_occlusion", "layered_clouds", "volumetric_clouds", "volumetric_lights",
                        "hdr", "motion_blur", "depth_of_field", "water", "simple", "early_z", "deferred", "fur",
                        "ambient", "tattoo", "set_color", "behind", "blend", "position", "forward", "blend_light", "overlay"})
    sources += " " + data + f + ".glsl";
  TestSupport::ToolRun r = Pack(sources);
  ASSERT_EQ(r.code, 0) << r.out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex("placeholder techniques: ([0-9]+)")));
  std::ifstream in(std::string(OE_SOURCE_DIR) + "/README.md");
  std::stringstream readme;
  readme << in.rdbuf();
  std::string text = readme.str();
  std::smatch want;
  ASSERT_TRUE(std::regex_search(text, want, std::regex("([0-9]+) placeholder techniques")));
  EXPECT_EQ(m[1].str(), want[1].str());
}
