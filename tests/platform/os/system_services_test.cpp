/*
 * Tests the services that touch the real system: folder lookup, the single-instance lock, opening
 * a target through xdg-open, and moving files to the trash. Each test runs in a fresh temporary
 * folder, with XDG_DATA_HOME pointing inside it, so lock files and trash records never reach the
 * user's own data folder. Results are checked on disk and through child processes, not only by
 * return values.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "platform/os/folders.h"
#include "platform/os/instance_lock.h"
#include "platform/os/os_error.h"
#include "platform/os/shell.h"
#include "platform/os/trash.h"
#include "tests/support/wait_for.h"

using namespace OS;

namespace {

// A missing file reads as an empty string, which lets a caller poll for output that is not written
// yet.
std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, const std::string& text, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << text;
  // The temporary stream is closed at the end of the statement above, and chmod then sets the
  // exact mode whatever the umask is.
  chmod(path.c_str(), mode);
}

bool exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a symbolic link counts as present even when its target is
  // gone.
  return lstat(path.c_str(), &st) == 0;
}

// A scratch folder that is the user's data folder while the test runs.
class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/oe-os-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    data = root + "/data";
    const char* old = getenv("XDG_DATA_HOME");
    hadData = old != nullptr;
    // Copied because the setenv below may invalidate the pointer that getenv returned.
    if (old) oldData = old;
    setenv("XDG_DATA_HOME", data.c_str(), 1);
  }
  // A variable that was unset before is unset again, since an empty value is not the same state.
  void TearDown() override {
    if (hadData) setenv("XDG_DATA_HOME", oldData.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    std::string cmd = "rm -rf '" + root + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  std::string root, data, oldData;
  bool hadData = false;
};

}  // namespace

TEST_F(Scratch, Folders) {
  EXPECT_EQ(AppDataFolder(), data);
  setenv("XDG_DATA_HOME", "relative/path", 1);  // not absolute: ignored
  std::string home = HomeFolder();
  ASSERT_FALSE(home.empty());
  // With "/" as home the prefix is dropped, giving "/.local/share" and not "//.local/share".
  EXPECT_EQ(AppDataFolder(), (home == "/" ? "" : home) + "/.local/share");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(AppDataFolder(), (home == "/" ? "" : home) + "/.local/share");

  std::string exe = ExecutablePath();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe.substr(exe.rfind('/') + 1), "test_platform_os");
  EXPECT_TRUE(exists(exe));
}

TEST_F(Scratch, InstanceLockRefusesSecondHolder) {
  const char* exe = "/opt/Game/Savanora";
  InstanceLock first;
  ASSERT_EQ(first.acquire(exe, false), InstanceLockResult::Acquired) << LastError();
  std::string path = InstanceLockPath(exe);
  // rfind with start 0 can match only at the beginning, so this is a prefix test.
  EXPECT_EQ(path.rfind(data + "/", 0), 0u);
  EXPECT_TRUE(exists(path));

  // A second open of the same lock file, in this process and in another one.
  InstanceLock second;
  // The spelling differs only in case and still meets the same lock.
  EXPECT_EQ(second.acquire("/OPT/game/SAVANORA", false), InstanceLockResult::Held);
  EXPECT_FALSE(second.held());
  // flock belongs to the open file description. The child inherits the first one, but its own open
  // makes a new one, which must conflict.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int fd = open(path.c_str(), O_RDWR);
    // Exit code 0 means the lock was refused; 1 means it was obtained or the file did not open.
    // _exit keeps the child from running the parent's test cleanup.
    _exit(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process got the lock";

  // Another executable path is another program.
  InstanceLock other;
  EXPECT_EQ(other.acquire("/opt/Other/Savanora", false), InstanceLockResult::Acquired);

  first.release();
  // An object whose first attempt failed can be used again once the holder has released.
  EXPECT_EQ(second.acquire(exe, true), InstanceLockResult::Acquired);
}

TEST_F(Scratch, ShellOpenPassesOneArgument) {
  std::string bin = root + "/bin", out = root + "/args.txt";
  ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
  writeFile(bin + "/xdg-open",
            "#!/bin/sh\npwd > '" + out + "'\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\" >> '" +
                out + "'; done\n",
            0755);
  std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (bin + ":" + oldPath).c_str(), 1);

  struct {
    std::string target, arg;
  } cases[] = {
      {"https://example.invalid/a b?x=1&y=$(touch " + root + "/pwned)",
       "https://example.invalid/a b?x=1&y=$(touch " + root + "/pwned)"},
      {root + "/file with spaces; touch " + root + "/pwned2 | cat `id` \"q\" 'x' > <",
       root + "/file with spaces; touch " + root + "/pwned2 | cat `id` \"q\" 'x' > <"},
      {"--manual", "./--manual"},
  };
  // A leading dash gets "./" in front, so that "--manual" cannot be read as an option; the other
  // targets must arrive unchanged.
  for (const auto& c : cases) {
    // Old output must go, or a run that never happened could pass on the previous result.
    unlink(out.c_str());
    Int pid = 0;
    ASSERT_TRUE(ShellOpen(c.target.c_str(), root.c_str(), &pid)) << LastError();
    EXPECT_EQ(WaitProcess(pid), 0);
    EXPECT_EQ(readFile(out), root + "\n[" + c.arg + "]\n");
  }
  // These files would exist if a shell had interpreted the targets and run the touch commands
  // inside them.
  EXPECT_FALSE(exists(root + "/pwned"));
  EXPECT_FALSE(exists(root + "/pwned2"));

  // Detached: reaped in the background, still run.
  unlink(out.c_str());
  ASSERT_TRUE(ShellOpen("/x", nullptr));
  // Without a pid there is nothing to wait for, so the output file is polled.
  EXPECT_TRUE(TestSupport::WaitFor([&] { return readFile(out).find("[/x]") != std::string::npos; })) << readFile(out);

  // PATH now holds only the scratch folder, so an xdg-open installed on the machine cannot be
  // found once the script is deleted.
  setenv("PATH", bin.c_str(), 1);
  unlink((bin + "/xdg-open").c_str());
  EXPECT_FALSE(ShellOpen("/x", nullptr));
  EXPECT_FALSE(std::string(LastError()).empty());
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_FALSE(ShellOpen("", nullptr));
  const char* missing[] = {"/nonexistent/program", nullptr};
  EXPECT_EQ(SpawnProcess(missing, nullptr, false), -1);
}

TEST_F(Scratch, TrashMoveWritesFileAndRecord) {
  std::string work = root + "/work";
  ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
  // The space, the percent sign and the two-byte "ż" each need escaping in the record, while the
  // stored file keeps the raw name.
  std::string name = "a b%ż.txt";
  writeFile(work + "/" + name, "one");
  ASSERT_TRUE(TrashMove((work + "/" + name).c_str())) << LastError();
  std::string trash = data + "/Trash";
  EXPECT_EQ(TrashHomeFolder(), trash);
  EXPECT_FALSE(exists(work + "/" + name));
  EXPECT_EQ(readFile(trash + "/files/" + name), "one");
  std::string info = readFile(trash + "/info/" + name + ".trashinfo");
  // The path is percent-encoded byte by byte: "ż" is C5 BC in UTF-8 and becomes %C5%BC. The
  // slashes stay as they are.
  EXPECT_TRUE(std::regex_match(
      info, std::regex("\\[Trash Info\\]\nPath=" + work + "/a%20b%25%C5%BC\\.txt\n"
                       "DeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n")))
      << info;

  // The same name again gets a free one; a folder moves with its contents.
  writeFile(work + "/" + name, "two");
  ASSERT_TRUE(TrashMove((work + "/" + name).c_str()));
  // The number goes after the whole name, extension included, and the record takes the same suffix
  // so the two still match.
  EXPECT_EQ(readFile(trash + "/files/" + name + ".2"), "two");
  EXPECT_TRUE(exists(trash + "/info/" + name + ".2.trashinfo"));
  ASSERT_EQ(mkdir((work + "/dir").c_str(), 0755), 0);
  writeFile(work + "/dir/inner", "in");
  // The trailing slash must not produce an empty name: the entry is stored as "dir".
  ASSERT_TRUE(TrashMove((work + "/dir/").c_str()));
  EXPECT_EQ(readFile(trash + "/files/dir/inner"), "in");

  // A symbolic link goes itself; its target stays.
  writeFile(work + "/target", "t");
  ASSERT_EQ(symlink((work + "/target").c_str(), (work + "/link").c_str()), 0);
  ASSERT_TRUE(TrashMove((work + "/link").c_str()));
  EXPECT_TRUE(exists(work + "/target"));
  char buf[256] = {};
  // readlink succeeds only on a symbolic link, so this proves that the link itself was moved and
  // not a copy of its target.
  EXPECT_GT(readlink((trash + "/files/link").c_str(), buf, sizeof buf - 1), 0);

  // A missing entry leaves no record behind.
  EXPECT_FALSE(TrashMove((work + "/missing").c_str()));
  EXPECT_FALSE(exists(trash + "/info/missing.trashinfo"));
  EXPECT_FALSE(TrashMove(""));
  // The trash cannot be moved into itself.
  EXPECT_FALSE(TrashMove((trash + "/files").c_str()));
}
