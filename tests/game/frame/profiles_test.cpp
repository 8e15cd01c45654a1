// "Profiles.dat", the profiles and their save files, and the user's folder.
#include "frame_fixture.h"
#include "game/frame/data_files.h"
#include "game/frame/profiles.h"

namespace {

using namespace frame_test;
using namespace SVGame;

// The exact layout save() writes, with a blank line after the active index and after each profile,
// so the same text serves as input and as the expected bytes.
const char* const TWO_PROFILES =
    "ActiveProfile = 1\n\n"
    "ProfileName = \"Anna\"\nProfileSaveFile = \"Anna.sav\"\nProfileSaveFileCopy = \"Anna_copy.sav\"\n\n"
    "ProfileName = \"Ben K\"\nProfileSaveFile = \"Ben K.sav\"\nProfileSaveFileCopy = \"Ben K_copy.sav\"\n\n";

class Profiles : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    TitleFolder = u"Savanora/";
  }
  std::vector<std::string> names(const ProfilesManager& m) const {
    std::vector<std::string> out;
    for (OE::Int i = 0; i < m.profiles.count; i++) out.push_back(U(m.profiles[i].name));
    return out;
  }
  // The content doesn't matter here; the tests look at whether the file is still there.
  void touch(const std::string& name) { WriteBytes(game + name, Ascii("save")); }
  bool exists(const std::string& name) { return std::filesystem::exists(game + name); }
};

TEST_F(Profiles, UserDataFolderFollowsTheEnvironment) {
  EXPECT_EQ(U(UserDataFolder()), root + "/");
  const char* home = getenv("HOME");
  // Copied before the first setenv, because changing the environment may invalidate the pointer
  // getenv returned.
  const std::string savedHome = home ? home : "";
  setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored
  // The backslash is deliberate: the folder comes back with forward slashes, as
  // root/home/.local/share/.
  setenv("HOME", (root + "\\home").c_str(), 1);
  EXPECT_EQ(U(UserDataFolder()), root + "/home/.local/share/");
  setenv("HOME", savedHome.c_str(), 1);
  OE::Str s = u"a\\b\\c/";
  FixPathSlashes(s);
  EXPECT_EQ(U(s), "a/b/c/");
}

TEST_F(Profiles, TwoProfilesReadAndWriteBackTheSameBytes) {
  WriteBytes(game + "Profiles.dat", Utf16(TWO_PROFILES));
  ProfilesManager m;
  ASSERT_TRUE(m.load(u"Profiles.dat"));
  // The index counts from zero, so 1 is "Ben K" and both save paths below are his.
  EXPECT_EQ(m.active, 1);
  EXPECT_EQ(names(m), (std::vector<std::string>{"Anna", "Ben K"}));
  EXPECT_EQ(U(m.path), game + "Profiles.dat");
  EXPECT_EQ(U(m.saveFile()), game + "Ben K.sav");
  EXPECT_EQ(U(m.saveFileCopy()), game + "Ben K_copy.sav");
  // With the old file gone, the bytes compared below can only come from save().
  std::filesystem::remove(game + "Profiles.dat");
  ASSERT_TRUE(m.save());
  EXPECT_EQ(ReadBytes(game + "Profiles.dat"), Utf16(TWO_PROFILES));
}

// Keys match in any letter case and may share a line. A missing ActiveProfile gives -1, and so
// does -7. In the third case the name goes from "a" to "b" before the first copy key, and the two
// copy keys then add "b" twice.
TEST_F(Profiles, ReadingAppendsAtEachCopyKey) {
  const struct {
    const char* content;
    std::vector<std::string> names;
    int active;
  } cases[] = {
      {"activeprofile = 0 profilename = \"a\" PROFILESAVEFILE = \"a.sav\" profilesavefilecopy = \"a_copy.sav\"", {"a"}, 0},
      // Entries without the copy key make no profile.
      {"ActiveProfile = -1\nProfileName = \"a\"\nProfileSaveFile = \"a.sav\"\n", {}, -1},
      // The copy key takes the name read last before it.
      {"ProfileName = \"a\" ProfileName = \"b\" ProfileSaveFileCopy = \"x\" ProfileSaveFileCopy = \"y\"", {"b", "b"}, -1},
      {"ActiveProfile = -7", {}, -1},
  };
  for (const auto& c : cases) {
    WriteBytes(game + "Profiles.dat", Ascii(c.content));
    ProfilesManager m;
    ASSERT_TRUE(m.load(u"Profiles.dat"));
    EXPECT_EQ(names(m), c.names) << c.content;
    EXPECT_EQ(m.active, c.active) << c.content;
  }
}

TEST_F(Profiles, AMissingFileIsCreatedEmpty) {
  ProfilesManager m;
  ASSERT_TRUE(m.load(u"Profiles.dat"));
  EXPECT_EQ(m.profiles.count, 0);
  EXPECT_EQ(m.active, -1);
  // Just the UTF-16 little-endian byte order mark, with no keys after it.
  EXPECT_EQ(ReadBytes(game + "Profiles.dat"), (Bytes{0xFF, 0xFE}));
  // With active at -1 there is no profile to take a name from, so both paths come back empty.
  EXPECT_EQ(m.saveFile().length, 0);
  EXPECT_EQ(m.saveFileCopy().length, 0);

  std::filesystem::remove_all(game);  // no folder to create it in
  ProfilesManager n;
  EXPECT_FALSE(n.load(u"Profiles.dat"));
}

TEST_F(Profiles, AddFindAndRemove) {
  ProfilesManager m;
  ASSERT_TRUE(m.load(u"Profiles.dat"));
  for (const char* name : {"Anna", "Ben", "Cleo"}) EXPECT_EQ(m.add(S(name)), 1);
  // Names are compared without regard to case, so this is "Anna" again and is refused with -1.
  EXPECT_EQ(m.add(u"aNNA"), -1);
  EXPECT_EQ(m.find(u"CLEO"), 2);
  EXPECT_EQ(m.find(u"Dora"), -1);
  EXPECT_EQ(m.active, -1);  // adding activates nothing
  EXPECT_EQ(U(m.profiles[1].saveFile), "Ben.sav");
  EXPECT_EQ(U(m.profiles[1].saveFileCopy), "Ben_copy.sav");
  EXPECT_FALSE(exists("Ben.sav"));
  // No save() was called: add() wrote the file itself, and a second manager reads the three names
  // from it.
  ProfilesManager reread;
  ASSERT_TRUE(reread.load(u"Profiles.dat"));
  EXPECT_EQ(names(reread), (std::vector<std::string>{"Anna", "Ben", "Cleo"}));

  // Removing a profile below the active one moves the index with its profile.
  m.active = 2;
  touch("Anna.sav");
  touch("Anna_copy.sav");
  touch("Ben.sav");
  // Ben moves from 1 to 0 and Cleo from 2 to 1, so active drops from 2 to 1 to stay on Cleo. Both
  // of Anna's files are deleted with her.
  m.remove(0);
  EXPECT_EQ(m.active, 1);
  EXPECT_EQ(U(m.profiles[m.active].name), "Cleo");
  EXPECT_FALSE(exists("Anna.sav"));
  EXPECT_FALSE(exists("Anna_copy.sav"));
  EXPECT_TRUE(exists("Ben.sav"));
  // Removing the active one keeps the index: it designates the next, or none.
  m.remove(1);
  // One profile is left, at index 0, so index 1 is past the end and saveFile() gives an empty
  // path.
  EXPECT_EQ(m.active, 1);
  EXPECT_EQ(m.saveFile().length, 0);
  // Indexes outside the list are ignored, above as well as below.
  m.remove(5);
  m.remove(-1);
  EXPECT_EQ(names(m), (std::vector<std::string>{"Ben"}));
  ProfilesManager last;
  ASSERT_TRUE(last.load(u"Profiles.dat"));
  EXPECT_EQ(names(last), (std::vector<std::string>{"Ben"}));
}

TEST_F(Profiles, SaveFileNamesNeverLeaveTheGameFolder) {
  // A plain name has no slash, backslash or control character and isn't empty, "." or "..". Dots
  // inside a longer name do no harm, so "..sav" passes.
  const struct {
    const char* name;
    bool plain;
  } names[] = {{"a.sav", true}, {"..sav", true}, {"", false}, {".", false}, {"..", false}, {"../x", false},
               {"a\\b", false}, {"/etc/x", false}, {"a\tb", false}};
  for (const auto& n : names) EXPECT_EQ(IsPlainFileName(S(n.name)), n.plain) << n.name;

  // The files the entries below point at, one by a relative path and one by an absolute path; both
  // have to survive the removals.
  WriteBytes(root + "/victim.sav", Ascii("keep"));
  WriteBytes(root + "/abs.sav", Ascii("keep"));
  const std::string content = "ActiveProfile = 99\n"
      "ProfileName = \"Bad<:>\"\nProfileSaveFile = \"../victim.sav\"\nProfileSaveFileCopy = \"" + root + "/abs.sav\"\n"
      "ProfileName = \"Dots\"\nProfileSaveFile = \"..\"\nProfileSaveFileCopy = \"\"\n";
  WriteBytes(game + "Profiles.dat", Utf16(content));
  ProfilesManager m;
  ASSERT_TRUE(m.load(u"Profiles.dat"));
  // 99 is past the two profiles read, so it is brought down to the last one.
  EXPECT_EQ(m.active, 1);
  // A save name that isn't plain is replaced by one made from the profile's name: "Bad<:>" loses
  // its forbidden characters and becomes "Bad.sav".
  EXPECT_EQ(U(m.profiles[0].saveFile), "Bad.sav");
  EXPECT_EQ(U(m.profiles[0].saveFileCopy), "Bad_copy.sav");
  EXPECT_EQ(U(m.profiles[1].saveFile), "Dots.sav");
  EXPECT_EQ(U(m.profiles[1].saveFileCopy), "Dots_copy.sav");

  // Added names lose the characters that cannot stand in a file name.
  EXPECT_EQ(m.add(u"../../up"), 1);
  // Only the two slashes go, and the four dots before "up" stay.
  EXPECT_EQ(U(m.profiles[2].saveFile), "....up.sav");
  touch("Bad.sav");
  // The list closes up after a removal, so index 0 three times empties it.
  m.remove(0);
  m.remove(0);
  m.remove(0);
  EXPECT_FALSE(exists("Bad.sav"));
  EXPECT_EQ(ReadBytes(root + "/victim.sav"), Ascii("keep"));
  EXPECT_EQ(ReadBytes(root + "/abs.sav"), Ascii("keep"));
}

TEST_F(Profiles, AFailedSaveKeepsTheOldFile) {
  WriteBytes(game + "Profiles.dat", Utf16(TWO_PROFILES));
  ProfilesManager m;
  ASSERT_TRUE(m.load(u"Profiles.dat"));
  // A folder holding the temporary file's name makes the write fail before the real file is
  // touched.
  std::filesystem::create_directories(game + "Profiles.dat.tmp");
  EXPECT_EQ(m.add(u"Cleo"), 1);  // added, but the file could not be written
  EXPECT_FALSE(m.save());
  EXPECT_EQ(ReadBytes(game + "Profiles.dat"), Utf16(TWO_PROFILES));
}

}  // namespace
