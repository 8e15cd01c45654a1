// The synthesiser: every recipe of the data set decodes through the engine's sound readers to
// its recipe's length and is not silent, the two loops join without a click, the click sound
// plays at its level on a loopback device, and broken recipes are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/sound.h"
#include "engine/app/sound_stream.h"
#include "engine/core/pak.h"
#include "tests/engine/app/sound_fixtures.h"
#include "tests/support/tool_run.h"

namespace fs = std::filesystem;

namespace {

using TestSupport::ToolRun;

ToolRun Tool(const std::string& args) { return TestSupport::RunTool(OE_SOUND_TOOL, args); }

// Where the build put the sound made from a recipe of a data/sound folder.
struct Kind {
  const char* folder;
  const char* into;
  const char* extension;
};
constexpr Kind kKinds[] = {{"effects", "Sound", "wav"}, {"ambience", "Sound/Ambience", "ogg"}, {"music", "Music", "ogg"}};

// Every sample of a sound file, decoded through the engine's stream reader (16-bit mono).
bool Decode(const std::string& file, std::vector<short>& samples, OE::SoundFormat& format) {
  OE::SoundStream s;
  if (!s.open(OE::Str(file.c_str()).data)) return false;
  format = s.format;
  if (format.bits != 16 || format.channels != 1) return false;
  std::vector<char> bytes;
  char buffer[8192];
  for (;;) {
    OE::Int n = s.read(buffer, OE::Int(bytes.size()), sizeof buffer);
    if (n < 0) return false;
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  samples.resize(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return true;
}

}  // namespace

TEST(SoundTool, EverySoundDecodesToItsRecipesLengthAndIsHeard) {
  OE::SoundFileCallbacks();
  int count = 0;
  for (const Kind& k : kKinds) {
    for (const auto& e : fs::directory_iterator(fs::path(OE_SOURCE_DIR) / "data/sound" / k.folder)) {
      std::string recipe = e.path().string();
      std::string file = std::string(OE_BINARY_DIR) + "/data/desc/" + k.into + "/" + e.path().stem().string() + "." +
                         k.extension;
      ToolRun frames = Tool("--frames '" + recipe + "'");
      ASSERT_EQ(frames.code, 0) << frames.out;
      std::vector<short> samples;
      OE::SoundFormat format;
      ASSERT_TRUE(Decode(file, samples, format)) << file;
      EXPECT_EQ(long(samples.size()), std::stol(frames.out)) << file;
      EXPECT_EQ(format.frequency, 22050u) << file;
      // Normalised to the recipe's peak (0.8 of full scale by default); the Ogg coder may
      // overshoot a little.
      int peak = 0;
      for (short s : samples) peak = std::max(peak, std::abs(int(s)));
      EXPECT_GT(peak, 20000) << file;
      EXPECT_LT(peak, 32767) << file;
      count++;
    }
  }
  EXPECT_EQ(count, 33 + 4 + 4);
}

// The wrap-around step from the last sample to the first is no larger than the largest step
// between two samples inside the sound: no click where the loop starts again.
TEST(SoundTool, LoopsJoinWithoutAClick) {
  for (const char* name : {"BoatIdle", "BoatEngine"}) {
    std::vector<short> s;
    OE::SoundFormat format;
    ASSERT_TRUE(Decode(std::string(OE_BINARY_DIR) + "/data/desc/Sound/" + name + ".wav", s, format)) << name;
    ASSERT_GT(s.size(), 1000u);
    int bound = 0;
    for (size_t i = 1; i < s.size(); i++) bound = std::max(bound, std::abs(s[i] - s[i - 1]));
    int wrap = std::abs(s.front() - s.back());
    EXPECT_LE(wrap, bound) << name;
  }
  // Without the blend a smooth tone that stops mid-period fails the same check.
  std::string dir = OE_BINARY_DIR "/sound_tool_test";
  fs::create_directories(dir);
  FILE* f = std::fopen((dir + "/cut.txt").c_str(), "w");
  std::fputs("length 0.5\ntone sine 0 0.6 91.3 91.3 0.6 0 0\n", f);
  std::fclose(f);
  ASSERT_EQ(Tool("'" + dir + "/cut.wav' '" + dir + "/cut.txt'").code, 0);
  std::vector<short> s;
  OE::SoundFormat format;
  ASSERT_TRUE(Decode(dir + "/cut.wav", s, format));
  int bound = 0;
  for (size_t i = 1; i < s.size(); i++) bound = std::max(bound, std::abs(s[i] - s[i - 1]));
  EXPECT_GT(std::abs(s.front() - s.back()), 10 * bound);
  fs::remove_all(dir);
}

TEST(SoundTool, ClickPlaysAtItsLevelOnALoopbackDevice) {
  soundfx::Engine engine(22050, 1);
  ASSERT_TRUE(engine.created());
  OE::SoundPlay(OE::Str(OE_BINARY_DIR "/data/desc/Sound/Click.wav"), 1.0f);
  engine.Run(4);
  float peak = 0;
  size_t heard = 0;
  for (float v : engine.out) {
    peak = std::max(peak, std::fabs(v));
    heard += std::fabs(v) > 0.01f;
  }
  // Written at 0.8 of full scale; 80 ms at 22050 Hz, most of it above the floor.
  EXPECT_NEAR(peak, 0.8f, 0.05f);
  EXPECT_GT(heard, 600u);
}

TEST(SoundTool, BrokenRecipesAndUsageAreRefused) {
  std::string dir = OE_BINARY_DIR "/sound_tool_bad";
  fs::create_directories(dir);
  struct Case {
    const char* text;
    const char* told;
  } cases[] = {
      {"tone sine 0 1 440 440 1 0 0\n", "no length"},
      {"length 1\n", "no sound"},
      {"length 1\ntone sine 0 1 440\n", "line 2"},
      {"length 1\ntone hum 0 1 440 440 1 0 0\n", "line 2"},
      {"length 1\nnotes sine 0 0.5 1 0 0 H4\n", "line 2"},
      {"length 1\nnotes sine 0 0.5 1 0 0 _ C4\n", "line 2"},
      {"length 1\ntremolo 3 0.5\n", "line 2"},
      {"length 1\nloop 0.8\ntone sine 0 1 440 440 1 0 0\n", "half"},
      {"length 500\ntone sine 0 1 440 440 1 0 0\n", "line 1"},
      {"length 1 2\ntone sine 0 1 440 440 1 0 0\n", "line 1"},
  };
  for (const Case& c : cases) {
    FILE* f = std::fopen((dir + "/bad.txt").c_str(), "w");
    std::fputs(c.text, f);
    std::fclose(f);
    ToolRun r = Tool("'" + dir + "/bad.wav' '" + dir + "/bad.txt'");
    EXPECT_EQ(r.code, 1) << c.text;
    EXPECT_NE(r.out.find(c.told), std::string::npos) << c.text << r.out;
    EXPECT_FALSE(fs::exists(dir + "/bad.wav")) << c.text;
  }
  EXPECT_EQ(Tool("'" + dir + "/x.wav' '" + dir + "/missing.txt'").code, 1);
  EXPECT_EQ(Tool("'" + dir + "/x.mp3' '" + dir + "/bad.txt'").code, 2);
  EXPECT_EQ(Tool("").code, 2);
  fs::remove_all(dir);
}
