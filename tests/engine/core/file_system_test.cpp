/*
 * Runs the file system functions on real files, mostly in a temporary folder, and confirms several
 * results with plain POSIX calls or raw reads. The fixture saves the current folder before a test
 * and afterwards restores it and clears the data folder, because both belong to the whole process.
 * Many names are given in another case or with backslashes on purpose, to exercise the lookup that
 * maps them to the names on disk. The recycling test works beside the executable instead and
 * cleans up after itself.
 */
#include "engine/core/file_system.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/file_name.h"
#include "file_test_helpers.h"
#include "text_helpers.h"

using namespace OE;

namespace {

// GoogleTest makes a new fixture object for each test, so files made in one test's folder do not
// show up in another's.
class FileSystem : public testing::Test {
 protected:
  TempFolder dir;
  std::string cwd;
  void SetUp() override {
    char buffer[4096];
    cwd = getcwd(buffer, sizeof buffer);
  }
  // This also runs after a failed ASSERT. Not getting back is reported as a failure, because later
  // tests would otherwise start in the wrong folder.
  void TearDown() override {
    SetDataFolder(Str());
    if (chdir(cwd.c_str()) != 0) FAIL();
  }
  Str name(const std::string& file) const { return EngineName(dir / file); }
  void Touch(const std::string& file, const std::string& text = "x") {
    WriteBytes(dir / file, std::vector<Byte>(text.begin(), text.end()));
  }
  // Makes one level only, so a parent has to be created before its child.
  void Folder(const std::string& folder) { mkdir((dir / folder).c_str(), 0777); }
};

// The file system gives entries in no fixed order, so the names are sorted before they are
// compared.
std::vector<std::string> List(Str folder, Str ext) {
  std::vector<std::string> names;
  FolderIterator it(folder, ext);
  while (it.next()) names.push_back(S(it.name.data));
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST_F(FileSystem, DataFolderAndNamesInIt) {
  // A missing final separator is added as a backslash; a slash that is already there is kept, as
  // "Data/" shows further down.
  SetDataFolder(u"Data");
  EXPECT_EQ(U(GetDataFolder()), u"Data\\");
  EXPECT_EQ(U(InDataFolder(u"x.txt")), u"Data\\x.txt");
  EXPECT_EQ(U(InDataFolder(u"C:\\x.txt")), u"C:\\x.txt");
  EXPECT_EQ(U(InDataFolder(u"/abs/x.txt")), u"/abs/x.txt");  // "/" starts an absolute path here
  // An empty name stays empty and does not turn into the data folder itself.
  EXPECT_EQ(U(InDataFolder(Str())), u"");
  SetDataFolder(u"Data/");
  EXPECT_EQ(U(GetDataFolder()), u"Data/");
  SetDataFolder(u"a/b/../c");
  EXPECT_EQ(U(GetDataFolder()), u"a/c\\");

  // "../" is taken from the executable's folder, resolved, and keeps the slash it was given.
  SetDataFolder(u"../Shared/");
  // ExeFolder has no trailing slash, so FolderPart takes off the executable's own folder and
  // leaves its parent.
  Str exeParent = FolderPart(ExeFolder());
  EXPECT_EQ(U(GetDataFolder()), U(exeParent + u"/Shared/"));
  SetDataFolder(Str());
  EXPECT_EQ(U(GetDataFolder()), u"");
}

TEST_F(FileSystem, CurrentFolderAndTheExecutablesFolder) {
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  EXPECT_EQ(U(CurrentFolder()), U(EngineName(dir.path)));
  // The current folder was moved away first, so this call has a visible effect.
  SetCurrentFolderToExe();
  EXPECT_EQ(U(CurrentFolder()), U(ExeFolder()));
  EXPECT_EQ(U(ExeFolder()), U(EngineName(OE_BINARY_DIR)));
}

TEST_F(FileSystem, ListingFiltersByExtensionAndReportsEntries) {
  Touch("a.PNG", "12345");
  Touch("b.jpg");
  Touch(".hidden.png");
  Folder("c");
  Folder("d.png");
  // Taking away the write permission is what makes the file show as read-only below.
  chmod((dir / "a.PNG").c_str(), 0444);

  // The extension filter ignores case and applies to folders too, so "d.png" is listed.
  EXPECT_EQ(List(name(""), u"png"), (std::vector<std::string>{".hidden.png", "a.PNG", "d.png"}));
  EXPECT_EQ(List(name(""), Str()), (std::vector<std::string>{".hidden.png", "a.PNG", "b.jpg", "c", "d.png"}));
  EXPECT_EQ(List(name("nowhere"), Str()), std::vector<std::string>{});

  FolderIterator it(name("."), u"PNG");
  Int seen = 0;
  while (it.next()) {
    seen++;
    std::string n = S(it.name.data);
    // The folder was given as "." without a slash, so fullPath has to add a backslash before the
    // name.
    EXPECT_EQ(U(it.fullPath()), U(name(".\\") + it.name));
    if (n == "a.PNG") {
      EXPECT_EQ(it.stat.type, FSTAT_FILE);
      EXPECT_EQ(it.stat.size, 5u);
      // An exact comparison, so no other attribute may be set on this file.
      EXPECT_EQ(it.stat.attributes, UInt(FATTRIB_READ_ONLY));
      EXPECT_GE(it.stat.modified.year, 2024);
    } else if (n == "d.png") {
      EXPECT_EQ(it.stat.type, FSTAT_FOLDER);
      EXPECT_EQ(it.stat.size, 0u);
    } else {
      // The filter lets three entries through, so this branch sees ".hidden.png", whose leading
      // dot makes it hidden.
      EXPECT_EQ(it.stat.attributes, UInt(FATTRIB_HIDDEN));
    }
  }
  EXPECT_EQ(seen, 3);
  // A finished iterator stays finished, yet startDrives below can use it again.
  EXPECT_FALSE(it.next());

  // There are no drive letters here, so the root is the single drive.
  it.startDrives();
  ASSERT_TRUE(it.next());
  EXPECT_EQ(U(it.name), u"/");
  EXPECT_EQ(it.stat.type, FSTAT_DRIVE);
  EXPECT_EQ(it.driveType, UInt(DRIVE_FIXED));
  EXPECT_FALSE(it.next());
}

TEST_F(FileSystem, StatOfFilesFoldersAndTheRoot) {
  Touch("Data.bin", "abc");
  Folder("Sub");
  FileStat s(name("data.BIN"));  // found without regard to case
  EXPECT_EQ(s.type, FSTAT_FILE);
  EXPECT_EQ(s.size, 3u);
  EXPECT_TRUE(s.readOS(name("sub/")));
  EXPECT_EQ(s.type, FSTAT_FOLDER);
  EXPECT_TRUE(s.readOS(u"/"));
  EXPECT_EQ(s.type, FSTAT_DRIVE);
  EXPECT_FALSE(s.readOS(name("none")));
  // A failed read resets the type; the drive found just before must not linger.
  EXPECT_EQ(s.type, FSTAT_NOTHING);
  EXPECT_FALSE(s.readOS(Str()));
  EXPECT_FALSE(s.readOS(u"C:\\"));

  // Every field has a different value, so two swapped fields would be noticed.
  DateTime t;
  t.year = 2001;
  t.month = 2;
  t.day = 3;
  t.hour = 4;
  t.minute = 5;
  t.second = 6;
  ASSERT_TRUE(SetFileModified(name("Data.bin"), t));
  ASSERT_TRUE(s.readOS(name("Data.bin")));
  EXPECT_EQ(Compare(s.modified, t), 0);
  EXPECT_TRUE(SetFileModified(name("Sub"), t));
  EXPECT_FALSE(SetFileModified(name("none"), t));
  // Times older than the file system keeps: the earliest time and one before 1901 read back
  // as the earliest time, the oldest kept time as itself.
  DateTime earliest, y1700, y1902;
  earliest.setEarliest();
  y1700 = earliest;
  y1700.year = 1700;
  y1902 = earliest;
  y1902.year = 1902;
  // The entries hold references to the dates above and copy nothing, so those dates must outlive
  // the table.
  const struct {
    const DateTime& set;
    const DateTime& read;
  } old[] = {{earliest, earliest}, {y1700, earliest}, {y1902, y1902}};
  for (const auto& o : old) {
    ASSERT_TRUE(SetFileModified(name("Data.bin"), o.set)) << o.set.year;
    ASSERT_TRUE(s.readOS(name("Data.bin")));
    EXPECT_EQ(Compare(s.modified, o.read), 0) << o.set.year << " read as " << s.modified.year;
  }

  EXPECT_TRUE(FileExistsOS(name("DATA.bin")));
  EXPECT_FALSE(FileExistsOS(Str()));
  SetDataFolder(EngineName(dir.path));
  EXPECT_TRUE(FileExists(u"data.bin"));
  EXPECT_FALSE(FileExists(u"/data.bin"));  // absolute names are not tried under the data folder
}

TEST_F(FileSystem, UnusedNamesCreateRenameAndDelete) {
  // Numbering starts at 0 and takes the first free number, so with Shot0 and Shot1 present the
  // next is Shot2.
  EXPECT_EQ(U(UnusedFileName(name("Shot"), u"bmp")), U(name("Shot0.bmp")));
  Touch("Shot0.bmp");
  Touch("Shot1.bmp");
  EXPECT_EQ(U(UnusedFileName(name("Shot"), u"bmp")), U(name("Shot2.bmp")));
  // Without an extension no dot is added, and "Shot0" is free although "Shot0.bmp" exists.
  EXPECT_EQ(U(UnusedFileName(name("Shot"), Str())), U(name("Shot0")));

  EXPECT_TRUE(FolderCreateTree(name("a\\b/c\\")));
  struct stat st;
  // Plain stat proves that the backslashes became real folder levels and not characters in one
  // name.
  EXPECT_EQ(stat((dir / "a/b/c").c_str(), &st), 0);
  EXPECT_FALSE(FolderCreateTree(name("a/b/c")));  // the last one already existed
  // An empty path has nothing to create and counts as success.
  EXPECT_TRUE(FolderCreateTree(Str()));
  EXPECT_FALSE(FolderCreate(name("x/y")));  // its parent is missing
  EXPECT_TRUE(FolderCreate(name("x")));

  Touch("from.txt", "new");
  Touch("to.txt", "old");
  // The target is matched without regard to case, so "to.txt" is replaced under its own spelling
  // and no second file appears.
  EXPECT_TRUE(FileRename(name("from.txt"), name("TO.txt")));  // replaces the existing target
  EXPECT_EQ(ReadBytes(dir / "to.txt"), (std::vector<Byte>{'n', 'e', 'w'}));
  EXPECT_FALSE(FileExistsOS(name("from.txt")));
  EXPECT_FALSE(FileRename(name("from.txt"), name("again.txt")));
  EXPECT_FALSE(FileRename(Str(), name("again.txt")));

  EXPECT_TRUE(FileDelete(name("to.txt")));
  EXPECT_FALSE(FileDelete(name("to.txt")));
  EXPECT_FALSE(FileDelete(name("x")));  // not a file
}

TEST_F(FileSystem, FolderDeleteNeverFollowsLinksOutOfTheTree) {
  Folder("outside");
  Touch("outside/keep.txt");
  Folder("tree");
  Folder("tree/sub");
  Touch("tree/sub/f.txt");
  Touch("tree/g.txt");
  // One link leads to a folder and one to a file outside the tree; deleting must remove the links
  // and leave their targets.
  ASSERT_EQ(symlink((dir / "outside").c_str(), (dir / "tree/sub/link").c_str()), 0);
  ASSERT_EQ(symlink((dir / "outside/keep.txt").c_str(), (dir / "tree/file-link").c_str()), 0);

  EXPECT_TRUE(FolderDelete(name("TREE")));
  EXPECT_FALSE(FileExistsOS(name("tree")));
  EXPECT_TRUE(FileExistsOS(name("outside/keep.txt")));
  EXPECT_FALSE(FolderDelete(name("tree")));
  EXPECT_FALSE(FolderDelete(Str()));

  // A link given as the folder itself is not followed either.
  ASSERT_EQ(symlink((dir / "outside").c_str(), (dir / "alias").c_str()), 0);
  EXPECT_FALSE(FolderDelete(name("alias")));
  EXPECT_TRUE(FileExistsOS(name("outside/keep.txt")));
}

TEST_F(FileSystem, WalkStopsWhenTheCallbackSaysSo) {
  Folder("w");
  Folder("w/sub");
  Touch("w/1.txt");
  Touch("w/2.txt");
  Touch("w/sub/3.txt");
  // This link points back to the folder being walked, so a walk that followed it would go round in
  // circles.
  ASSERT_EQ(symlink((dir / "w").c_str(), (dir / "w/sub/loop").c_str()), 0);
  // The names are counted after each is added, so a stopAt of 0 never matches and the walk runs to
  // its end.
  struct Walk {
    std::vector<std::string> seen;
    size_t stopAt = 0;
  };
  // The lambda captures nothing, so it can be passed as a plain function pointer; its state
  // travels through user. Returning false ends the walk.
  auto record = [](const Char* path, FileStat& stat, void* user) {
    Walk& w = *static_cast<Walk*>(user);
    w.seen.push_back(S(FileNamePart(path)) + (stat.type == FSTAT_FOLDER ? "/" : ""));
    return w.seen.size() != w.stopAt;
  };

  Walk all;
  EXPECT_TRUE(ForEachFile(name("w"), record, true, true, &all));
  std::sort(all.seen.begin(), all.seen.end());
  // The link to the walked folder is reported but not walked into.
  EXPECT_EQ(all.seen, (std::vector<std::string>{"1.txt", "2.txt", "3.txt", "loop/", "sub/"}));

  Walk filesOnly;
  // With both flags off, neither the subfolder nor the file inside it is reported.
  EXPECT_TRUE(ForEachFile(name("w"), record, false, false, &filesOnly));
  std::sort(filesOnly.seen.begin(), filesOnly.seen.end());
  EXPECT_EQ(filesOnly.seen, (std::vector<std::string>{"1.txt", "2.txt"}));

  Walk stopping;
  stopping.stopAt = 2;
  EXPECT_FALSE(ForEachFile(name("w"), record, false, true, &stopping));
  // The order of visits is not fixed, so just the number of calls is checked.
  EXPECT_EQ(stopping.seen.size(), 2u);
  // A null callback is accepted, and the walk counts as complete.
  EXPECT_TRUE(ForEachFile(name("w"), nullptr, true, true, nullptr));
}

TEST_F(FileSystem, RecycleTakesRelativeNamesBesideTheExecutable) {
  // Everything on the executable's file system, so that the trash used is the one given here.
  std::string exe = OE_BINARY_DIR;
  // The process id keeps runs at the same time apart, and Remove clears what an earlier run with
  // the same id left.
  std::string work = exe + "/recycle-test-" + std::to_string(getpid());
  TempFolder::Remove(work);
  ASSERT_EQ(mkdir(work.c_str(), 0777), 0);
  ASSERT_EQ(mkdir((work + "/cwd").c_str(), 0777), 0);
  // The desktop trash lies in "Trash" under this folder, so the user's own trash stays untouched.
  setenv("XDG_DATA_HOME", (work + "/share").c_str(), 1);
  std::string base = "recycle-me-" + std::to_string(getpid()) + ".txt";
  // Two files share one name but differ in content, 'e' and 'c', so the trash shows which one was
  // taken.
  WriteBytes(exe + "/" + base, {'e'});
  WriteBytes(work + "/cwd/" + base, {'c'});
  ASSERT_EQ(chdir((work + "/cwd").c_str()), 0);

  EXPECT_TRUE(FileRecycle(EngineName(base), true));
  EXPECT_FALSE(FileExistsOS(EngineName(exe + "/" + base)));
  EXPECT_TRUE(FileExistsOS(EngineName(work + "/cwd/" + base)));  // not the one in the current folder
  EXPECT_EQ(ReadBytes(work + "/share/Trash/files/" + base), std::vector<Byte>{'e'});

  // The trash already holds a file of this name, and recycling must still succeed.
  EXPECT_TRUE(FileRecycle(EngineName(work + "\\cwd\\" + base), false));
  EXPECT_FALSE(FileExistsOS(EngineName(work + "/cwd/" + base)));
  EXPECT_FALSE(FileRecycle(EngineName(base), true));  // gone now
  EXPECT_FALSE(FileRecycle(u"C:\\x.txt", true));      // no drive letters here
  EXPECT_FALSE(FileRecycle(Str(), true));
  unsetenv("XDG_DATA_HOME");
  // The current folder is still inside this tree, which Linux allows to be removed; TearDown then
  // changes back.
  TempFolder::Remove(work);
}
