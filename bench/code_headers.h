#pragma once

// The code editor on real headers: a file opened as the editor opens it (read, tokenized,
// preprocessed, parsed) in a child process of its own for its peak memory, beside
// clang -fsyntax-only on the same file; every libstdc++ header opened in turn; closing a large
// generated file; the slowest expression look-up over the libstdc++ headers.

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "editor/code/code_editor.h"
#include "platform/os/heap.h"
#include "editor/code/source.h"

extern char** environ;

namespace Bench {

struct Run {
  bool ok = false;
  double ms = -1;       // wall time of the work
  double peak_mb = 0;   // the process's peak resident memory
  double value = 0;     // what the work reported besides its time
  double cpu_ms = -1;   // the processor time of the timed part, when the work set WorkCpuMs
  int status = -1;
};

// Set by a child's work to the processor time of the part it timed.
inline double WorkCpuMs = -1;

// The processor time this process has used, in ms.
inline double ProcessMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

inline double MsBetween(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Runs work in a forked child; work returns its time in ms and may set a value. The peak
// memory is the child's whole resident set, the parent's pages it kept included.
inline Run InChild(const std::function<double(double&)>& work) {
  Run r;
  int fds[2];
  if (pipe(fds) != 0) return r;
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    double out[3] = {0, 0, -1};
    out[0] = work(out[1]);
    out[2] = WorkCpuMs;
    std::fflush(stdout);
    const bool sent = write(fds[1], out, sizeof out) == ssize_t(sizeof out);
    _exit(sent ? 0 : 1);
  }
  close(fds[1]);
  double in[3];
  const bool got = pid > 0 && read(fds[0], in, sizeof in) == ssize_t(sizeof in);
  close(fds[0]);
  if (pid <= 0) return r;
  int status = 0;
  struct rusage ru {};
  wait4(pid, &status, 0, &ru);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.ok = got && r.status == 0;
  if (got) {
    r.ms = in[0];
    r.value = in[1];
    r.cpu_ms = in[2];
  }
  r.peak_mb = double(ru.ru_maxrss) / 1024.0;
  return r;
}

// clang -fsyntax-only on a header read as C++17: its wall time, peak memory and exit status.
inline Run ClangSyntaxOnly(const std::string& path) {
  Run r;
  std::vector<std::string> args = {"clang", "-fsyntax-only", "-x", "c++", "-std=c++17", "-Wno-everything", path};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const auto a = std::chrono::steady_clock::now();
  const int spawned = posix_spawnp(&pid, "clang", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return r;
  int status = 0;
  struct rusage ru {};
  wait4(pid, &status, 0, &ru);
  r.ms = MsBetween(a, std::chrono::steady_clock::now());
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.ok = true;  // ran; the status says whether it accepted the file alone
  r.peak_mb = double(ru.ru_maxrss) / 1024.0;
  r.cpu_ms = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000.0 +
             double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1000.0;
  return r;
}

inline bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

inline long FileBytes(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? long(st.st_size) : 0;
}

// Every regular file under a folder, sorted.
inline void ListFiles(const std::string& folder, std::vector<std::string>& out) {
  DIR* d = opendir(folder.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      ListFiles(path, out);
    else if (S_ISREG(st.st_mode))
      out.push_back(path);
  }
  closedir(d);
  std::sort(out.begin(), out.end());
}

// A file opened as the editor opens it: a project source loaded (and so parsed) from its path.
inline OE::Edit::Source& OpenInEditor(const std::string& path) {
  using namespace OE::Edit;
  Source& s = *static_cast<Source*>(CodeEditor.sources.addNew());
  s.in_project = true;
  s.load(OE::Str(path.c_str()));
  return s;
}

inline void CloseAll() {
  while (OE::Edit::CodeEditor.sources.count()) OE::Edit::CodeEditor.sources.removeLast();
}

// The heap as the editor program has it once its display device exists, for a row that opens
// files as the editor program would.
inline void HeapAsInTheEditor() { OS::KeepFreedHeap(); }

struct ExprTimes {
  double slowest_ms = 0;       // the most processor time of one call
  std::string where;
  double slowest_wall_ms = 0;  // the longest wall time of one call, waits for a core included
  std::string wall_where;
  long calls = 0;
  long over_1ms = 0, over_5ms = 0;  // calls by processor time
  std::vector<std::string> slow;    // the calls over 5 ms, with their times
  std::vector<float>* each = nullptr;  // when set, every call's processor time in ms, in order
};

// The processor time this thread has used, in ms.
inline double ThreadMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// Times the expression look-up at every token of a parsed source as member completion asks
// for it (the expression ending at a "." or "->") and as going to a definition asks for it (the
// symbol of the name at the token). Each call is timed once, by the processor time of the
// thread (on a busy machine the wall time also counts the waits for a core) and by wall time.
inline void TimeExpressions(OE::Edit::Source& s, const std::string& name, ExprTimes& t) {
  using namespace OE;
  auto timed = [&](const std::function<void()>& call, const char* what, Int i) {
    const double c0 = ThreadMs();
    auto a = std::chrono::steady_clock::now();
    call();
    auto b = std::chrono::steady_clock::now();
    const double cpu = ThreadMs() - c0, wall = MsBetween(a, b);
    t.calls++;
    if (t.each) t.each->push_back(float(cpu));
    t.over_1ms += cpu > 1;
    t.over_5ms += cpu > 5;
    if (cpu > 5)
      t.slow.push_back(name + " token " + std::to_string(i) + " (" + what + ") " + std::to_string(cpu) + " ms");
    if (cpu > t.slowest_ms) {
      t.slowest_ms = cpu;
      t.where = name + " token " + std::to_string(i) + " (" + what + ")";
    }
    if (wall > t.slowest_wall_ms) {
      t.slowest_wall_ms = wall;
      t.wall_where = name + " token " + std::to_string(i) + " (" + what + ")";
    }
  };
  for (Int i = 0; i < s.tokens.count; i++) {
    Bool instance = false, found = false;
    Int ptr = 0;
    timed([&] { s.expressionAt(i, instance, ptr, found, -1, false); }, "expression ending there", i);
    timed([&] { s.exprSymbolAt(i, false); }, "symbol at the token", i);
  }
}

}  // namespace Bench
