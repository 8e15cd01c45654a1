// The data build is reproducible: built twice in two fresh folders (with this build's tools),
// the packs, "Language.dat" and every generated file come out byte for byte the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/support/tool_run.h"

namespace fs = std::filesystem;

namespace {

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The files a data build made, by their path inside the build folder.
std::map<std::string, std::string> Made(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const char* part : {"Data", "data"})
    for (const auto& e : fs::recursive_directory_iterator(root / part))
      if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = Bytes(e.path());
  files["Language.dat"] = Bytes(root / "Language.dat");
  return files;
}

struct Folder {
  fs::path path;
  explicit Folder(const char* name) : path(fs::path(OE_BINARY_DIR) / name) { fs::remove_all(path); }
  ~Folder() { fs::remove_all(path); }
};

}  // namespace

TEST(DataBuild, TwoFreshBuildsGiveTheSameBytes) {
  Folder a("data_build_a"), b("data_build_b");
  // Both builds run at once, each on two jobs.
  std::string build;
  for (const Folder* f : {&a, &b})
    build += "(cmake -S '" OE_SOURCE_DIR "' -B '" + f->path.string() + "' -G Ninja -DOE_DATA_TOOLS='" OE_BINARY_DIR
             "' > '" + f->path.string() + ".log' && cmake --build '" + f->path.string() +
             "' --target data_paks -j 2 >> '" + f->path.string() + ".log') & ";
  TestSupport::ToolRun run = TestSupport::RunCommand("{ " + build + "wait; } && test -f '" + a.path.string() + "/Data/Desc.pak' && test -f '" +
                     b.path.string() + "/Data/Desc.pak'");
  std::string logs = Bytes(a.path.string() + ".log") + Bytes(b.path.string() + ".log");
  fs::remove(a.path.string() + ".log");
  fs::remove(b.path.string() + ".log");
  ASSERT_EQ(run.code, 0) << run.out << logs;

  auto first = Made(a.path), second = Made(b.path);
  ASSERT_EQ(first.size(), second.size());
  for (const char* must : {"Data/Desc.pak", "Data/Engine.pak", "Language.dat", "data/desc/Fonts/Aklatanic.font",
                           "data/desc/Image/BackgroundW.gfx", "data/desc/Sound/Click.wav", "data/desc/Music/Savanna1.ogg",
                           "data/desc/Desc/World.dat", "data/desc/Desc/Camera.dat", "data/desc/Desc/Path/PathBoat.dat",
                           "data/desc/Obj/Ground/Ground0.mesh", "data/desc/Anim/People/Wet.anim",
                           "data/desc/Anim/Animals/Giraffe.skel", "data/desc/Obj/Plant/BananaWilt4.mesh",
                           "data/desc/Particle/Boat.particle"})
    EXPECT_TRUE(first.count(must)) << must;
  for (const auto& [name, bytes] : first) {
    auto other = second.find(name);
    ASSERT_NE(other, second.end()) << name;
    EXPECT_FALSE(bytes.empty()) << name;
    EXPECT_TRUE(bytes == other->second) << name << " differs between the two builds";
  }
  // The build's own packs are the same as well: nothing depends on the folder.
  EXPECT_TRUE(first["Data/Desc.pak"] == Bytes(fs::path(OE_BINARY_DIR) / "Data/Desc.pak"));
}
