// The pak tool run as a program, and the packs the build made with it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>

#include <cstdio>
#include <string>

#include "engine/core/file_system.h"
#include "engine/core/pak.h"
#include "tests/engine/core/file_test_helpers.h"
#include "tests/engine/core/text_helpers.h"
#include "tests/support/tool_run.h"

using namespace OE;

namespace {

using TestSupport::ToolRun;

// The arguments go over as one string, so callers put single quotes round each path themselves.
ToolRun Tool(const std::string& args) { return TestSupport::RunTool(OE_PAK_TOOL, args); }

// Writes exactly the characters of the text, with no line end or closing zero, so a listed size
// equals the text's length: "font!" shows as 5.
void Write(const std::string& path, const std::string& text) {
  WriteBytes(path, std::vector<Byte>(text.begin(), text.end()));
}

}  // namespace

TEST(PakTool, BuildMadeBothPacks) {
  for (const char* pak : {"Engine.pak", "Desc.pak"}) {
    std::string path = std::string(OE_BINARY_DIR) + "/Data/" + pak;
    ToolRun list = Tool("list '" + path + "'");
    EXPECT_EQ(list.code, 0) << list.out;
    EXPECT_NE(list.out.find("README.txt  "), std::string::npos) << list.out;
    // LoadedPaks is shared by the whole program, and the order of these calls decides which pack
    // answers when both hold the same name.
    EXPECT_TRUE(LoadedPaks.add(EngineName(path))) << pak;
  }
  // Mounted in the game's order: both trees are one.
  EXPECT_NE(LoadedPaks.find(u"readme.txt"), nullptr);
  // Both packs list a README.txt, so the merged lookup has to pick one, and this pins it to the
  // entry in pak(1). The lower-case name also shows that case does not matter.
  EXPECT_EQ(LoadedPaks.find(u"readme.txt")->pak, &LoadedPaks.pak(1));
  // Unmounts the packs again, so that a later test in the same process does not find their files.
  LoadedPaks.clear();
}

TEST(PakTool, CreatesUpdatesAndListsPaks) {
  TempFolder dir;
  // mkdir makes one level at a time, so each parent stands before its children in this list.
  for (const char* f : {"kept", "kept/Gfx", "kept/Gfx/Font", "built", "built/gfx", "more", "conflict"}) mkdir((dir / f).c_str(), 0777);
  Write(dir / "kept/Gfx/logo.gfx", "logo");
  Write(dir / "kept/Gfx/Font/main.fnt", "font!");
  Write(dir / "kept/readme.txt", "kept readme");
  // The two trees spell the shared names differently (Gfx and gfx, readme.txt and README.TXT), so
  // the merge below works only if names are matched without case.
  Write(dir / "built/gfx/made.gfx", "made");
  Write(dir / "built/README.TXT", "built");
  Write(dir / "more/new.txt", "new");

  // Two trees merge; the later one's file wins and its folder names are kept.
  ToolRun create = Tool("create '" + dir / "out.pak" + "' '" + dir / "kept" + "' '" + dir / "built" + "'");
  ASSERT_EQ(create.code, 0) << create.out;
  ToolRun list = Tool("list '" + dir / "out.pak" + "'");
  EXPECT_EQ(list.code, 0);
  // A folder line ends in a slash, its contents are indented by two spaces, and a file line ends
  // in its size in bytes. README.TXT has 5, the length of "built", where the losing "kept readme"
  // would give 11.
  EXPECT_EQ(list.out,
            "gfx/\n"
            "  Font/\n"
            "    main.fnt  5\n"
            "  logo.gfx  4\n"
            "  made.gfx  4\n"
            "README.TXT  5\n");

  // One run both merges a tree and removes entries. GFX/Font is spelled unlike the stored gfx/Font
  // on purpose, so removal has to ignore case too.
  ToolRun update = Tool("update '" + dir / "out.pak" + "' '" + dir / "more" + "' -r gfx/logo.gfx -r GFX/Font");
  ASSERT_EQ(update.code, 0) << update.out;
  list = Tool("list '" + dir / "out.pak" + "'");
  // Removing the folder entry keeps its files: they bring their folder back.
  EXPECT_EQ(list.out,
            "gfx/\n"
            "  Font/\n"
            "    main.fnt  5\n"
            "  made.gfx  4\n"
            "new.txt  3\n"
            "README.TXT  5\n");
  Pak pak;
  ASSERT_TRUE(pak.load(EngineName(dir / "out.pak")));
  File f;
  // Reads through the engine instead of the tool's list: the first byte of "font!" shows that the
  // data still sits where its entry points after the update.
  ASSERT_TRUE(f.openRead(pak, *pak.find(u"gfx/font/main.fnt")));
  EXPECT_EQ(f.getByte(), 'f');

  // An empty tree makes a pak without entries.
  mkdir((dir / "empty").c_str(), 0777);
  EXPECT_EQ(Tool("create '" + dir / "empty.pak" + "' '" + dir / "empty" + "'").code, 0);
  list = Tool("list '" + dir / "empty.pak" + "'");
  EXPECT_EQ(list.code, 0);
  // An empty listing with code 0 tells an empty pak from one that could not be read.
  EXPECT_EQ(list.out, "");

  // Failures are told and give exit code 1; bad usage 2.
  ToolRun missing = Tool("create '" + dir / "x.pak" + "' '" + dir / "nowhere" + "'");
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.out.find("no folder"), std::string::npos) << missing.out;
  Write(dir / "conflict/gfx", "a file where another tree has a folder");
  ToolRun conflict = Tool("create '" + dir / "x.pak" + "' '" + dir / "kept" + "' '" + dir / "conflict" + "'");
  EXPECT_EQ(conflict.code, 1);
  // Both failed runs named x.pak as their output, so neither may leave a file behind.
  EXPECT_FALSE(FileExistsOS(EngineName(dir / "x.pak")));
  auto bytes = ReadBytes(dir / "out.pak");
  // One byte short is enough for list and update to refuse the pak. The cut goes into a copy, so
  // out.pak stays whole.
  bytes.resize(bytes.size() - 1);
  WriteBytes(dir / "cut.pak", bytes);
  EXPECT_EQ(Tool("list '" + dir / "cut.pak" + "'").code, 1);
  EXPECT_EQ(Tool("update '" + dir / "cut.pak" + "' -r a").code, 1);
  EXPECT_EQ(Tool("list").code, 2);
  EXPECT_EQ(Tool("pack '" + dir / "out.pak" + "'").code, 2);
  EXPECT_EQ(Tool("create '" + dir / "out.pak" + "'").code, 2);
}

TEST(PakTool, StampGivesEveryEntryOneTimeAndSameBytes) {
  TempFolder dir;
  for (const char* f : {"a", "a/sub"}) mkdir((dir / f).c_str(), 0777);
  Write(dir / "a/one.txt", "one");
  Write(dir / "a/sub/two.txt", "two");
  ToolRun first = Tool("create --stamp 1700000000 '" + dir / "1.pak" + "' '" + dir / "a" + "'");
  ASSERT_EQ(first.code, 0) << first.out;
  // Files written again get other times on the disk; the pack's bytes stay the same.
  struct timespec times[2] = {{1000, 0}, {1000, 0}};
  // Moves the times to 1000 seconds after 1970, on a file and on a folder, since folders are
  // entries with a time of their own.
  utimensat(AT_FDCWD, (dir / "a/one.txt").c_str(), times, 0);
  utimensat(AT_FDCWD, (dir / "a/sub").c_str(), times, 0);
  ASSERT_EQ(Tool("create --stamp 1700000000 '" + dir / "2.pak" + "' '" + dir / "a" + "'").code, 0);
  EXPECT_EQ(ReadBytes(dir / "1.pak"), ReadBytes(dir / "2.pak"));

  Pak pak;
  ASSERT_TRUE(pak.load(EngineName(dir / "1.pak")));
  for (const char16_t* name : {u"one.txt", u"sub", u"sub/two.txt"}) {
    const PakEntry* e = pak.find(name);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->modified.toUnixTime(), 1700000000);
  }
  // Without the option the disk's time is kept.
  ASSERT_EQ(Tool("create '" + dir / "3.pak" + "' '" + dir / "a" + "'").code, 0);
  ASSERT_TRUE(pak.load(EngineName(dir / "3.pak")));
  // The disk's time for one.txt is the 1000 set above, so it cannot equal the stamp by chance.
  EXPECT_NE(pak.find(u"one.txt")->modified.toUnixTime(), 1700000000);

  // With "--stamp" alone, the pak's path lands where the number belongs. The others are no number,
  // a negative one, and one with a letter after its digits.
  for (const char* bad : {"--stamp", "--stamp x", "--stamp -5", "--stamp 12z"})
    EXPECT_EQ(Tool(std::string("create ") + bad + " '" + dir / "4.pak" + "' '" + dir / "a" + "'").code, 2) << bad;
}
