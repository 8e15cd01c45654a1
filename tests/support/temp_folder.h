#pragma once

// A fresh folder under /tmp, removed with everything in it when the object goes.

#include <stdlib.h>

#include <filesystem>
#include <string>

struct TempFolder {
  std::string path;
  TempFolder() {
    char name[] = "/tmp/oe-test-XXXXXX";
    path = mkdtemp(name);
  }
  ~TempFolder() {
    std::error_code e;
    std::filesystem::remove_all(path, e);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};
