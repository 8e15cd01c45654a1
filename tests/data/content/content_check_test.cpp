// The content check over the build's packs, and over a damaged copy of the packed trees.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "content_check.h"
#include "tests/support/tool_run.h"

namespace fs = std::filesystem;

namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

}  // namespace

TEST(ContentCheck, TheBuildsDataHasEverythingTheGameLoads) {
  std::vector<std::string> problems;
  bool passed = ContentCheck::Run(OE_BINARY_DIR, problems);
  EXPECT_TRUE(passed) << Joined(problems);
  EXPECT_TRUE(problems.empty());
}

// A copy of the trees that make Data/Desc.pak, with one sound removed and the menu's sprite
// list cut after its fifth sprite, packed again: the check fails and names both.
TEST(ContentCheck, AMissingFileAndAShortListAreNamed) {
  fs::path root = fs::path(OE_BINARY_DIR) / "content_check_damaged";
  fs::remove_all(root);
  fs::create_directories(root / "Data");
  fs::copy(fs::path(OE_SOURCE_DIR) / "data/desc", root / "desc", fs::copy_options::recursive);
  fs::copy(fs::path(OE_BINARY_DIR) / "data/desc", root / "desc",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::copy_file(fs::path(OE_BINARY_DIR) / "Data/Engine.pak", root / "Data/Engine.pak");
  fs::copy_file(fs::path(OE_BINARY_DIR) / "Language.dat", root / "Language.dat");

  ASSERT_TRUE(fs::remove(root / "desc/Sound/Click.wav"));
  fs::path list = root / "desc/Desc/MenuSprites.dat";
  std::string text;
  {
    std::ifstream in(list, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  size_t cut = 0;
  for (int i = 0; i < 5; i++) cut = text.find('}', cut) + 1;
  std::ofstream(list, std::ios::binary | std::ios::trunc) << text.substr(0, cut) << "\n";

  TestSupport::ToolRun pack = TestSupport::RunTool(
      OE_PAK_TOOL, "create '" + (root / "Data/Desc.pak").string() + "' '" + (root / "desc").string() + "'");
  ASSERT_EQ(pack.code, 0) << pack.out;

  std::vector<std::string> problems;
  EXPECT_FALSE(ContentCheck::Run(root.string(), problems));
  std::string all = Joined(problems);
  EXPECT_NE(all.find("missing: Sound/Click.wav (line 11 of Desc/Sounds.dat)"), std::string::npos) << all;
  EXPECT_NE(all.find("short: Desc/MenuSprites.dat has 5 sprites, the game indexes 11"), std::string::npos) << all;
  EXPECT_EQ(problems.size(), 2u) << all;
  fs::remove_all(root);
}
