// A save writer killed at every step of its write. A child process writes the park's save under
// the parent's trace and is killed as it enters its n-th system call, for n = 1, 2, ... until
// it finishes: before and after the temporary is created, after each write, before and after
// the flush to disc, the close and the rename, and in the folder's flush.
// After every kill the save holds the old or the new bytes whole (old until the rename has run,
// new after it) and loads through the game's reader; a left-over temporary does not hinder the
// next save.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "game/frame/save_file.h"
#include "game/frame/state_game.h"
#include "game/park/game_loader.h"
#include "tests/game/frame/frame_fixture.h"
#include "tests/game/frame/save_fixture.h"

using namespace OE;
using namespace SVGame;
using frame_test::Bytes;

namespace {

bool IsRename(long nr) {
#ifdef SYS_rename
  if (nr == SYS_rename) return true;
#endif
  return nr == SYS_renameat || nr == SYS_renameat2;
}

// How a traced writer ended: killed at the entry of system call `nr` (its `entries`-th), or
// finished with `status`.
struct WriterEnd {
  bool killed = false;
  long nr = -1;
  bool renamed = false;  // a rename had run before the kill
  int status = 0;
};

// Forks a writer of the park's save to `path`, lets it run under trace and kills it as it
// enters its `killAt`-th system call after the start (never when killAt is 0).
WriterEnd TracedWrite(const Str& path, int killAt) {
  WriterEnd run;
  const pid_t child = fork();
  if (child < 0) return run;
  if (child == 0) {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(2);
    raise(SIGSTOP);
    _exit(GameLoader::createSaveData(path) ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  int entries = 0;
  bool inRename = false;
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, child, nullptr, nullptr) != 0) break;
    if (waitpid(child, &status, 0) != child || WIFEXITED(status) || WIFSIGNALED(status)) break;
    if (!WIFSTOPPED(status) || WSTOPSIG(status) != (SIGTRAP | 0x80)) continue;
    __ptrace_syscall_info info{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0) break;
    if (info.op == PTRACE_SYSCALL_INFO_EXIT) {
      if (inRename) run.renamed = true;
      inRename = false;
      continue;
    }
    if (info.op != PTRACE_SYSCALL_INFO_ENTRY) continue;
    inRename = IsRename(long(info.entry.nr));
    if (++entries == killAt) {
      run.killed = true;
      run.nr = long(info.entry.nr);
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
  }
  run.status = status;
  return run;
}

class SaveKill : public frame_test::FrameTest {
 protected:
  StateGame& g = GameScreen;

  void SetUp() override {
    FrameTest::SetUp();
    save_test::BuildSavePark(g);
  }
  void TearDown() override {
    g.clear();
    FrameTest::TearDown();
  }
  Bytes written(const std::string& name) {
    EXPECT_TRUE(GameLoader::createSaveData(path(name)));
    return frame_test::ReadBytes(file(name));
  }
};

TEST_F(SaveKill, AWriterKilledAtEveryStepLeavesALoadableSave) {
  ASSERT_TRUE(GameLoader::loadSaveData(path("p.sav"))) << "a fresh save";
  const Bytes old = frame_test::ReadBytes(file("p.sav"));
  ASSERT_FALSE(old.empty());
  const Int oldCash = g.player.cash;
  const Int newCash = oldCash + 777;

  std::set<long> steps;
  int killAt = 1;
  for (;; killAt++) {
    ASSERT_LT(killAt, 500) << "the writer never finished";
    SCOPED_TRACE(killAt);
    // The park to write: the old save's with other cash, and the bytes it makes.
    g.player.cash = newCash;
    const Bytes fresh = written("expected.sav");
    ASSERT_NE(fresh, old);

    // Every writer starts alike (the name look-up differs while a temporary exists).
    std::filesystem::remove(file("p.sav.tmp"));
    const WriterEnd run = TracedWrite(path("p.sav"), killAt);
    if (!run.killed) {
      ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status;
      EXPECT_EQ(WEXITSTATUS(run.status), 0) << "the untouched writer succeeds";
      EXPECT_EQ(frame_test::ReadBytes(file("p.sav")), fresh);
      EXPECT_FALSE(std::filesystem::exists(file("p.sav.tmp")));
      break;
    }
    ASSERT_TRUE(WIFSIGNALED(run.status));
    steps.insert(run.nr);
    const Bytes now = frame_test::ReadBytes(file("p.sav"));
    EXPECT_EQ(now, run.renamed ? fresh : old) << "killed entering system call " << run.nr;
    g.player.cash = 0;
    ASSERT_TRUE(GameLoader::loadSaveData(path("p.sav"))) << "killed entering system call " << run.nr;
    EXPECT_EQ(g.player.cash, run.renamed ? newCash : oldCash);
    // Back to the old save for the next step.
    frame_test::WriteBytes(file("p.sav"), old);
    ASSERT_TRUE(GameLoader::loadSaveData(path("p.sav")));
  }
  EXPECT_GT(killAt, 8) << "a write of a handful of steps";

  // A killed writer's half-written temporary does not hinder the next save.
  frame_test::WriteBytes(file("p.sav.tmp"), Bytes(old.begin(), old.begin() + Long(old.size()) / 2));
  g.player.cash = newCash;
  EXPECT_EQ(written("p.sav"), written("expected.sav"));
  EXPECT_FALSE(std::filesystem::exists(file("p.sav.tmp")));

  // Every step of the write was a place of a kill.
  for (long nr : {long(SYS_openat), long(SYS_write), long(SYS_fsync), long(SYS_close)})
    EXPECT_TRUE(steps.count(nr)) << "no kill at system call " << nr;
  bool rename = false;
  for (long nr : steps) rename = rename || IsRename(nr);
  EXPECT_TRUE(rename) << "no kill at the rename";
}

}  // namespace
