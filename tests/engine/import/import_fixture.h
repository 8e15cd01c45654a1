#pragma once

// Fixture files of the importer tests: written into a fresh folder per test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/str.h"
#include "engine/import/import_check.h"
#include "tests/engine/core/file_test_helpers.h"

struct ImportFiles : testing::Test {
  TempFolder dir;

  std::string write(const std::string& name, const std::string& text) const {
    std::string path = dir / name;
    WriteBytes(path, std::vector<OE::Byte>(text.begin(), text.end()));
    return path;
  }
  std::string writeBytes(const std::string& name, const std::vector<OE::Byte>& bytes) const {
    std::string path = dir / name;
    WriteBytes(path, bytes);
    return path;
  }
  OE::Str name(const std::string& rel) const { return EngineName(dir / rel); }
};

inline std::string Text(const OE::Str& s) {
  std::string out;
  for (OE::Int i = 0; i < s.length; i++) out += s[i] == u'\\' ? '/' : s[i] < 128 ? char(s[i]) : '?';
  return out;
}

inline bool Near(const OE::Vec& a, const OE::Vec& b, float eps = 1e-4f) {
  return std::abs(a.x - b.x) <= eps && std::abs(a.y - b.y) <= eps && std::abs(a.z - b.z) <= eps;
}

inline std::string Show(const OE::Vec& v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}
