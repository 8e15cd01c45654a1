#pragma once

// The sample model files of the Debian package the importer tests read (never a fixed
// folder: the package tells where its files are).

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tool_run.h"

constexpr const char* SAMPLE_PACKAGE = "assimp-testmodels";

// Every file of the package, sorted; empty (with a failure naming the package) when it is
// not installed.
inline const std::vector<std::string>& SamplePackageFiles() {
  static std::vector<std::string> files = [] {
    std::vector<std::string> out;
    TestSupport::ToolRun r = TestSupport::RunCommand(std::string("dpkg -L ") + SAMPLE_PACKAGE);
    if (r.code != 0) return out;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line))
      if (line.find("/models/") != std::string::npos && line.find('.') != std::string::npos) out.push_back(line);
    std::sort(out.begin(), out.end());
    return out;
  }();
  return files;
}

inline std::string LowerExtension(const std::string& path) {
  size_t dot = path.rfind('.'), slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string e = path.substr(dot + 1);
  for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

// The package's files of one extension (any case); inInvalid: only those of its folder of
// empty and malformed files, else only the others.
inline std::vector<std::string> SampleFiles(const std::string& ext, bool inInvalid = false) {
  std::vector<std::string> out;
  for (const std::string& f : SamplePackageFiles()) {
    bool invalid = f.find("/invalid/") != std::string::npos;
    if (invalid == inInvalid && LowerExtension(f) == ext) out.push_back(f);
  }
  return out;
}

#define REQUIRE_SAMPLES()                                                                     \
  ASSERT_FALSE(SamplePackageFiles().empty())                                                  \
      << "the sample model files are missing: install the Debian package " << SAMPLE_PACKAGE \
      << " (scripts/install-deps does)"
