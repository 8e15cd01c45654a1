#pragma once

// Runs a command line through the shell and collects its exit code and everything it printed
// (standard output and error), for tests of the build's command-line tools.

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace TestSupport {

struct ToolRun {
  int code = -1;    // exit code; -1 when it did not run or did not exit
  std::string out;  // standard output and error
};

inline ToolRun RunCommand(const std::string& command) {
  ToolRun r;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// A program (quoted) with its arguments.
inline ToolRun RunTool(const char* program, const std::string& args) {
  return RunCommand(std::string("'") + program + "' " + args);
}

}  // namespace TestSupport
