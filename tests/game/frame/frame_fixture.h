// Files for the game frame's tests: a fresh folder per test that is also the user's data
// folder, files written and read as bytes, UTF-16 text as the game writes it, and the texts the
// loaders drop.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/str.h"
#include "game/frame/messages.h"
#include "platform/os/utf.h"

namespace frame_test {

using Bytes = std::vector<unsigned char>;

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

inline Bytes Ascii(const std::string& text) { return Bytes(text.begin(), text.end()); }

// FF FE, then each character of the ASCII text as two bytes; "\n" becomes CR LF.
inline Bytes Utf16(const std::string& text) {
  Bytes b = {0xFF, 0xFE};
  for (char c : text) {
    if (c == '\n') b.insert(b.end(), {'\r', 0});
    b.push_back(Bytes::value_type(c));
    b.push_back(0);
  }
  return b;
}

inline OE::Str S(const std::string& utf8) { return OE::Str(OS::Utf8ToUtf16(utf8).c_str()); }
inline std::string U(const OE::Str& s) { return OS::Utf16ToUtf8(s.data ? s.data : u""); }

// The texts the loaders dropped since the fixture started.
inline std::vector<std::string>& Dropped() {
  static std::vector<std::string> texts;
  return texts;
}

// A fresh folder named after the test, made the user's data folder ($XDG_DATA_HOME) with the
// game's title folder in it.
class FrameTest : public ::testing::Test {
 protected:
  std::string root;  // the data folder, no trailing slash
  std::string game;  // root + "/Savanora/"

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = std::string(OE_BINARY_DIR) + "/test_tmp/game_frame/" + info->test_suite_name() + "." + info->name();
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root + "/Savanora");
    game = root + "/Savanora/";
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    Dropped().clear();
    SVGame::SetMessageSink([](const OE::Str& t) { Dropped().push_back(U(t)); });
  }
  void TearDown() override { SVGame::SetMessageSink(nullptr); }

  std::string file(const std::string& name) const { return root + "/" + name; }
  OE::Str path(const std::string& name) const { return S(file(name)); }
};

}  // namespace frame_test
