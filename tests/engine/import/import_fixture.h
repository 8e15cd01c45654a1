/*
 * Gives an importer test a folder to put its input files in, and helpers to build and compare
 * data. A test writes a file under a relative name, then passes name() of the same relative name
 * to the engine. LeBytes chains calls that append to one buffer, so the order of calls is the
 * layout of the file. Text and Show turn engine values into printable strings, and the Near
 * overloads compare with a tolerance per component.
 */
#pragma once

// Fixture files of the importer tests: written into a fresh folder per test.

#include <gtest/gtest.h>

#include <cstring>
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

// Binary fixtures written field by field, little-endian.
struct LeBytes {
  std::vector<OE::Byte> b;

  LeBytes& u8(int v) {
    b.push_back(OE::Byte(v));
    return *this;
  }
  LeBytes& u16(int v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
  // The low half goes first, and u16 does the same with its bytes: 0x01020304 is stored as 04 03
  // 02 01.
  LeBytes& u32(unsigned v) { return u16(int(v & 0xFFFF)).u16(int(v >> 16)); }
  LeBytes& i32(int v) { return u32(unsigned(v)); }
  LeBytes& f32(float f) {
    unsigned u;
    std::memcpy(&u, &f, 4);
    return u32(u);
  }
  // A text field of width bytes, zero-padded (cut to the width).
  LeBytes& text(const std::string& s, size_t width) {
    for (size_t i = 0; i < width; i++) u8(i < s.size() ? s[i] : 0);
    return *this;
  }
  LeBytes& zeros(size_t n) { return text("", n); }
  LeBytes& add(const LeBytes& o) {
    b.insert(b.end(), o.b.begin(), o.b.end());
    return *this;
  }
};

inline std::string Text(const OE::Str& s) {
  std::string out;
  // Backslashes become slashes and characters from 128 up become '?', so expected paths can be
  // written one way in plain ASCII.
  for (OE::Int i = 0; i < s.length; i++) out += s[i] == u'\\' ? '/' : s[i] < 128 ? char(s[i]) : '?';
  return out;
}

inline bool Near(const OE::Vec& a, const OE::Vec& b, float eps = 1e-4f) {
  return std::abs(a.x - b.x) <= eps && std::abs(a.y - b.y) <= eps && std::abs(a.z - b.z) <= eps;
}

inline bool Near(const OE::Vec2& a, const OE::Vec2& b, float eps = 1e-4f) {
  return std::abs(a.x - b.x) <= eps && std::abs(a.y - b.y) <= eps;
}

inline bool Near(const OE::Vec4& a, const OE::Vec4& b, float eps = 1e-4f) {
  return Near(OE::Vec(a.x, a.y, a.z), OE::Vec(b.x, b.y, b.z), eps) && std::abs(a.w - b.w) <= eps;
}

inline std::string Show(const OE::Vec& v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}
