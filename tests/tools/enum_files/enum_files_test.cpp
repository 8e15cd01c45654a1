// The enum step of the build: the object-type enum on disk in the build's data folder with
// "_enums.h" beside it, and the tool's failures.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/enum.h"
#include "engine/core/str.h"
#include "tests/engine/core/file_test_helpers.h"

using namespace OE;

namespace {

// Binary mode leaves the bytes as they are. A file that cannot be opened gives an empty string,
// which makes the search in it fail.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// std::system returns a wait status, so the exit code has to be taken out of it. An abnormal end
// gives -1, which matches none of the codes the tests expect.
int RunTool(const std::string& args) {
  const std::string command = std::string(OE_ENUM_TOOL " ") + args + " 2>/dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(EnumFiles, TheBuildWritesTheObjectTypeEnumOnDisk) {
  const std::string dir = OE_BINARY_DIR "/Data/Enum/";
  Enum e;
  ASSERT_TRUE(e.load(Str((dir + "obj_type.enum").c_str())));
  EXPECT_STREQ(e.name, "OBJ_TYPE");
  // The lower-case row shows that the lookup ignores case, and OBJ_TREE that an unknown name gives
  // -1.
  const struct {
    const char* name;
    Int index;
  } elements[] = {{"OBJ_NONE", 0}, {"OBJ_STATIC", 1}, {"OBJ_CHR", 2}, {"OBJ_ITEM", 3}, {"OBJ_DOOR", 4},
                  {"OBJ_MESH_OVERLAY", 5}, {"obj_mesh_overlay", 5}, {"OBJ_TREE", -1}};
  for (const auto& el : elements) EXPECT_EQ(e.find(el.name), el.index) << el.name;
  // Six, though the table has eight rows: one repeats a name in lower case and one is not in the
  // enum.
  EXPECT_EQ(e.count, 6);
  const std::string all = Slurp(dir + "_enums.h");
  EXPECT_NE(all.find("#include \"obj_type.enum.h\""), std::string::npos) << all;
}

TEST(EnumFiles, FailsOnAHeaderThatGivesNoEnum) {
  TempFolder dir;
  const struct {
    const char* what;
    const char* text;
    int code;
  } cases[] = {
      {"plain list", "enum COLOUR\n{\n   RED,\n   GREEN, // the second\n};\n", 0},
      {"assigned value", "enum COLOUR\n{\n   RED = 1,\n};\n", 1},
      {"no enum", "struct COLOUR {};\n", 1},
  };
  // Each case gets its own output folder, Enum0 to Enum2, while the header is overwritten.
  int n = 0;
  for (const auto& c : cases) {
    const std::string header = dir.path + "/colour.enum.h", out = dir.path + "/Enum" + std::to_string(n++);
    // The unnamed stream closes at the end of this statement, so the header is complete on disk
    // before the tool reads it.
    std::ofstream(header) << c.text;
    EXPECT_EQ(RunTool(out + " " + header), c.code) << c.what;
  }
  // A header that cannot be read is a failure, 1; leaving it out altogether is a usage error, 2.
  EXPECT_EQ(RunTool(dir.path + "/Enum " + dir.path + "/missing.enum.h"), 1);
  EXPECT_EQ(RunTool(dir.path + "/Enum"), 2) << "no header";
}
