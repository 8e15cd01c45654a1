/*
 * Starts child programs with posix_spawnp and collects their exit codes with waitpid. ShellOpen
 * builds the argument vector for xdg-open and hands it to SpawnProcess. A child that was not
 * started detached must be collected with WaitProcess, or it stays a zombie after it ends.
 */
#include "platform/os/shell.h"

#include <errno.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/os/os_error.h"

extern char** environ;

namespace OS {

Int SpawnProcess(const char* const* argv, const char* workDir, bool detach) {
  if (!argv || !argv[0] || !argv[0][0]) {
    SetLastError("no program to start");
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (workDir && workDir[0]) posix_spawn_file_actions_addchdir_np(&actions, workDir);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv),
                        environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, so strerror gets rc and not errno.
  if (rc != 0) {
    std::string e = std::string("can't start ") + argv[0] + ": " + strerror(rc);
    SetLastError(e.c_str());
    return -1;
  }
  if (detach) {
    // pid is captured by value because the thread outlives this call.
    std::thread([pid] {
      int status;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
  return pid;
}

Int WaitProcess(Int pid) {
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool ShellOpen(const char* target, const char* workDir, Int* pid) {
  if (!target || !target[0]) {
    SetLastError("nothing to open");
    return false;
  }
  std::string arg = target;
  if (arg[0] == '-') arg = "./" + arg;
  const char* argv[] = {"xdg-open", arg.c_str(), nullptr};
  // Without a place for the id the caller could not collect the child, so it is started detached.
  Int child = SpawnProcess(argv, workDir, pid == nullptr);
  if (child < 0) return false;
  if (pid) *pid = child;
  return true;
}

}  // namespace OS
