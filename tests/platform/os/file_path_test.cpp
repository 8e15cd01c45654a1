/*
 * Checks case-blind comparison of UTF-8 names and the mapping of a path onto the spelling its
 * components have on disk. The path test works on a small tree made in a temporary folder.
 */
#include "platform/os/file_path.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/temp_folder.h"

using namespace OS;

TEST(FilePath, CaseBlindEqualityOfUtf8Names) {
  // × is U+00D7 and ÷ is U+00F7, 0x20 apart just like Æ and æ, so a plain offset rule would
  // wrongly pair them. The last row is invalid UTF-8, which must still equal itself.
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"Logo.GFX", "logo.gfx", true},
      {"ZAŻÓŁĆ", "zażółć", true},
      {"ÆØÅ", "æøå", true},
      {"ПРИВЕТ", "привет", true},
      {"ΣΟΦΙΑ", "σοφια", true},
      {"a", "ab", false},
      {"×", "÷", false},  // not a case pair
      {"\xFF\xFE", "\xFF\xFE", true},
  };
  for (const Case& c : cases) EXPECT_EQ(EqualNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(FilePath, ResolveMatchesExistingComponentsOnly) {
  const TempFolder folder;
  const std::string root = folder.path;
  mkdir((root + "/Sub").c_str(), 0755);
  std::FILE* f = std::fopen((root + "/Sub/File.TXT").c_str(), "w");
  std::fclose(f);

  EXPECT_EQ(NativePath(u"a\\b/c"), "a/b/c");
  EXPECT_EQ(ResolvePathCase(root + "/sub/file.txt"), root + "/Sub/File.TXT");
  // A missing component ends the matching; what follows stays as written.
  EXPECT_EQ(ResolvePathCase(root + "/SUB/new/FILE.txt"), root + "/Sub/new/FILE.txt");
  EXPECT_EQ(ResolvePathCase(root + "/sub/"), root + "/Sub/");
  // Without its leading slash the path is relative and resolves only from the root folder. The
  // working directory belongs to the whole process, so it is saved and put back.
  std::string rel = root.substr(1) + "/SUB";
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_EQ(ResolvePathCase(rel), root.substr(1) + "/Sub");
  ASSERT_EQ(chdir(cwd), 0);
}
