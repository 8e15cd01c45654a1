#pragma once

// A fresh folder under /tmp, removed with everything in it when the object goes. A folder
// that cannot be made ends the test program: no test writes beside it instead.

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

struct TempFolder {
  std::string path;
  TempFolder() {
    char name[] = "/tmp/oe-test-XXXXXX";
    if (!mkdtemp(name)) {
      std::perror("mkdtemp");
      std::abort();
    }
    path = name;
  }
  ~TempFolder() { Remove(path); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string operator/(const std::string& name) const { return path + "/" + name; }

  // A file, or a folder with everything in it; links are removed, never followed.
  static void Remove(const std::string& p) {
    if (p.empty()) return;
    std::error_code e;
    std::filesystem::remove_all(p, e);
  }
};
