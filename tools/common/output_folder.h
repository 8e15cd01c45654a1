#pragma once

// The folder a command-line tool writes its files into: made when missing and tried with a
// file made and removed at once, so that a folder the tool cannot write fails before any work.

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace ToolOutput {

// The folder's absolute name, made with its missing parents; empty with `error` set when it
// cannot be made or written.
inline std::string Prepare(const std::string& folder, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = ec.message();
    return {};
  }
  std::string probe = folder + "/.write-test-XXXXXX";
  const int fd = mkstemp(probe.data());
  if (fd < 0) {
    error = std::strerror(errno);
    return {};
  }
  close(fd);
  unlink(probe.c_str());
  char* real = realpath(folder.c_str(), nullptr);
  if (!real) {
    error = std::strerror(errno);
    return {};
  }
  std::string out = real;
  free(real);
  return out;
}

// A new folder under $TMPDIR (or /tmp) for files nobody keeps; empty with `error` set on
// failure. Remove takes it away with everything in it.
inline std::string MakeTemporary(const char* tool, std::string& error) {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + tool + "-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    error = std::strerror(errno);
    return {};
  }
  return Prepare(pattern, error);
}

inline void Remove(const std::string& folder) {
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

}  // namespace ToolOutput
