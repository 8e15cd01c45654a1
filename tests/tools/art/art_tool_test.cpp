// The art tool turns drawings into GFX textures, and every picture of the data set came out
// at its size and with something drawn in it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "engine/app/bare_device.h"
#include "engine/graphics/image.h"
#include "tests/support/tool_run.h"

namespace fs = std::filesystem;

using namespace OE;

namespace {

using TestSupport::ToolRun;

// The arguments travel as one string, so callers put their own quotes round each path.
ToolRun Tool(const std::string& args) { return TestSupport::RunTool(OE_ART_TOOL, args); }

// A scratch folder, emptied when built and removed when it goes. The path is fixed, so two must
// not live at once: building the second would erase the first one's files.
struct Dir {
  std::string path = OE_BINARY_DIR "/art_tool_test";
  Dir() {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Dir() { fs::remove_all(path); }
  // Replaces a file of the same name and returns the full path, ready to be put on the tool's
  // command line.
  std::string write(const char* name, const char* text) const {
    std::string full = path + "/" + name;
    FILE* f = std::fopen(full.c_str(), "w");
    std::fputs(text, f);
    std::fclose(f);
    return full;
  }
};

class ArtTool : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite, because the tests read the written textures
  // back through Image in this process.
  static void SetUpTestSuite() { ASSERT_TRUE(AttachBareDevice()); }
};

}  // namespace

// Left half opaque red, right half blue at half alpha: the texture keeps both, with alpha.
TEST_F(ArtTool, DrawingBecomesATextureWithAlpha) {
  Dir dir;
  std::string svg = dir.write("two.svg",
                              "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='4'>"
                              "<rect x='0' y='0' width='4' height='4' fill='#ff0000'/>"
                              "<rect x='4' y='0' width='4' height='4' fill='#0000ff' fill-opacity='0.5'/></svg>");
  // The output comes first, then the drawing and the size. Doubling 8 x 4 to 16 x 8 puts the
  // border between the two halves at x 8.
  ToolRun r = Tool("'" + dir.path + "/two.gfx' '" + svg + "' 16 8");
  ASSERT_EQ(r.code, 0) << r.out;
  Image img;
  ASSERT_TRUE(img.load(Str((dir.path + "/two.gfx").c_str())));
  EXPECT_EQ(img.w, 16);
  EXPECT_EQ(img.h, 8);
  EXPECT_EQ(img.mode, IMAGE_MODE_TEXTURE);
  EXPECT_EQ(img.mips, 5);  // 16 x 8 down to 1 x 1
  ASSERT_TRUE(img.lock(LOCK_READ));
  // Both points lie well away from the border at x 8, so no blending of the two halves reaches
  // them.
  Color left = img.color(2, 4), right = img.color(13, 4);
  img.unlock();
  EXPECT_EQ(left.r, 255);
  EXPECT_EQ(left.b, 0);
  EXPECT_EQ(left.a, 255);
  EXPECT_LE(right.r, 1);
  // Half of 255 is 127.5, so 127 to 129 accepts either way of rounding.
  EXPECT_NEAR(right.a, 128, 1);
  // A loose bound: blue passes whether it is stored in full (255) or multiplied by its alpha
  // (about 128).
  EXPECT_GT(right.b, 100);

  // Without the option an 8 x 4 texture could go down through 4 x 2 and 2 x 1 to 1 x 1; asking for
  // one level must leave the full size alone.
  ASSERT_EQ(Tool("'" + dir.path + "/one.gfx' '" + svg + "' 8 4 --mips 1").code, 0);
  ASSERT_TRUE(img.load(Str((dir.path + "/one.gfx").c_str())));
  EXPECT_EQ(img.mips, 1);
}

// Three drawings in one texture: each at its rectangle of the written sprite list, in order,
// with empty pixels around it.
TEST_F(ArtTool, AtlasPacksDrawingsAndWritesTheirSpriteList) {
  Dir dir;
  // The rectangle fills its drawing from edge to edge, so an alpha of 0 found in the atlas belongs
  // to the gaps and not to a sprite.
  auto rect = [&](const char* name, const char* colour) {
    std::string text = std::string("<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><rect width='4' "
                                   "height='4' fill='") + colour + "'/></svg>";
    return dir.write(name, text.c_str());
  };
  std::string red = rect("red.svg", "#ff0000"), green = rect("green.svg", "#00ff00"), blue = rect("blue.svg", "#0000ff");
  // After the two output paths comes the image name, which is copied into the list as given, then
  // each drawing as path:width:height.
  ToolRun r = Tool("--atlas '" + dir.path + "/atlas.gfx' '" + dir.path + "/list.dat' Image/Atlas.gfx '" + red +
                   ":20:10' '" + green + ":8:8' '" + blue + ":30:4'");
  ASSERT_EQ(r.code, 0) << r.out;
  // 32 wide (the widest with its gaps is 34: 64); red and green share the first row of 14,
  // blue follows on the second at y 16; 22 rows in all.
  Image img;
  ASSERT_TRUE(img.load(Str((dir.path + "/atlas.gfx").c_str())));
  // Each drawing has 2 empty pixels on every side, which makes cells of 24 x 14, 12 x 12 and 34 x
  // 8. Red and green take 36 of the 64 columns; blue's 34 more would end at 70, so it opens a
  // second row, and 14 + 8 gives the height of 22.
  EXPECT_EQ(img.w, 64);
  EXPECT_EQ(img.h, 22);
  EXPECT_GT(img.mips, 1);
  std::ifstream in(dir.path + "/list.dat");
  std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Tw and Th hold the right and bottom edges, not a size, all as fractions of the texture. Red:
  // 0.03125 * 64 = 2 and 0.34375 * 64 = 22, which is 20 wide; 2 / 22 = 0.0909091 and 12 / 22 =
  // 0.545455, which is 10 high. The text is compared exactly, so order, indents and the six digits
  // count too.
  EXPECT_EQ(list,
            "Sprite\n{\n   Image = Image/Atlas.gfx\n   Tx = 0.03125\n   Ty = 0.0909091\n   Tw = 0.34375\n"
            "   Th = 0.545455\n   Sx = 1\n   Sy = 1\n}\n"
            "Sprite\n{\n   Image = Image/Atlas.gfx\n   Tx = 0.40625\n   Ty = 0.0909091\n   Tw = 0.53125\n"
            "   Th = 0.454545\n   Sx = 1\n   Sy = 1\n}\n"
            "Sprite\n{\n   Image = Image/Atlas.gfx\n   Tx = 0.03125\n   Ty = 0.727273\n   Tw = 0.5\n"
            "   Th = 0.909091\n   Sx = 1\n   Sy = 1\n}\n");
  ASSERT_TRUE(img.lock(LOCK_READ));
  // Red and blue are read at their very first pixel, (2, 2) and (2, 16), which pins their place.
  // Column 23 lies in the gap between red's end at 22 and green's start at 26; column 40 is past
  // green's end at 34.
  Color inRed = img.color(2, 2), inGreen = img.color(27, 5), inBlue = img.color(2, 16), between = img.color(23, 5),
        outside = img.color(40, 3);
  img.unlock();
  EXPECT_TRUE(inRed.r == 255 && inRed.g == 0 && inRed.a == 255);
  EXPECT_TRUE(inGreen.g == 255 && inGreen.r == 0 && inGreen.a == 255);
  EXPECT_TRUE(inBlue.b == 255 && inBlue.r == 0 && inBlue.a == 255);
  EXPECT_EQ(between.a, 0);
  EXPECT_EQ(outside.a, 0);

  // A size of 3000 and an empty list of drawings are refused as bad arguments with 2; a
  // well-formed entry whose file does not exist gives 1.
  EXPECT_EQ(Tool("--atlas '" + dir.path + "/a.gfx' '" + dir.path + "/l.dat' X '" + red + ":3000:4'").code, 2);
  EXPECT_EQ(Tool("--atlas '" + dir.path + "/a.gfx' '" + dir.path + "/l.dat' X").code, 2);
  EXPECT_EQ(Tool("--atlas '" + dir.path + "/a.gfx' '" + dir.path + "/l.dat' X '" + dir.path + "/none.svg:4:4'").code, 1);
}

// Exit code 1 stands for work that failed and 2 for a command line that was refused.
TEST_F(ArtTool, FailuresAreToldAndLeaveNoFile) {
  Dir dir;
  std::string bad = dir.write("bad.svg", "<svg this is not a drawing");
  ToolRun r = Tool("'" + dir.path + "/bad.gfx' '" + bad + "' 8 8");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("rsvg-convert failed"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(dir.path + "/bad.gfx"));
  EXPECT_EQ(Tool("'" + dir.path + "/x.gfx' '" + dir.path + "/missing.svg' 8 8").code, 1);
  // In order: nothing, no size, a zero width, a height over the limit, an unknown type, an option
  // without its value, and a number with a letter behind it. No test writes in.svg, so getting 2
  // and not 1 shows that the arguments are judged before the drawing is opened.
  for (const char* args : {"", "out.gfx in.svg", "out.gfx in.svg 0 8", "out.gfx in.svg 8 9000",
                           "out.gfx in.svg 8 8 --type dxt9", "out.gfx in.svg 8 8 --mips", "out.gfx in.svg 8x 8"})
    EXPECT_EQ(Tool(args).code, 2) << args;
}

// Every picture the build drew: its size, and more than one colour in it (none left blank).
TEST_F(ArtTool, EveryPictureOfTheDataSetHasItsSizeAndContent) {
  // The name is relative to the build's data/desc folder; w and h are the exact size expected.
  struct Picture {
    const char* name;
    int w, h;
  } pictures[] = {
      {"Image/Cursor/Normal.gfx", 32, 32},   {"Splash/Mark.gfx", 1024, 640},       {"Splash/Title.gfx", 1024, 640},
      {"Image/BackgroundW.gfx", 1920, 1200}, {"Image/Logo.gfx", 1024, 384},        {"Image/Menu/Panel.gfx", 512, 640},
      {"Image/Menu/Button.gfx", 256, 64},    {"Image/Menu/ArrowLeft.gfx", 64, 64}, {"Image/Menu/ArrowRight.gfx", 64, 64},
      {"Image/Menu/SwitchOff.gfx", 64, 64},  {"Image/Menu/SwitchOn.gfx", 64, 64},  {"Image/Menu/Select.gfx", 64, 64},
      {"Image/Menu/SelectActive.gfx", 64, 64}, {"Image/Menu/Delete.gfx", 64, 64},  {"Image/Menu/Create.gfx", 64, 64},
      {"Image/Menu/VolumeSegment.gfx", 32, 64},
  };
  for (const Picture& p : pictures) {
    Image img;
    std::string file = std::string(OE_BINARY_DIR) + "/data/desc/" + p.name;
    ASSERT_TRUE(img.load(Str(file.c_str()))) << p.name;
    EXPECT_EQ(img.w, p.w) << p.name;
    EXPECT_EQ(img.h, p.h) << p.name;
    ASSERT_TRUE(img.lock(LOCK_READ)) << p.name;
    std::set<UInt> colours;
    int opaque = 0;
    // Every second pixel of every second row is enough, a quarter of the picture, which keeps the
    // large ones quick.
    for (int y = 0; y < img.h; y += 2)
      for (int x = 0; x < img.w; x += 2) {
        Color c = img.color(UInt(x), UInt(y));
        // Packs the three channels into one number and leaves alpha out, so a change in opacity
        // alone does not count as another colour.
        colours.insert(UInt(c.r) | UInt(c.g) << 8 | UInt(c.b) << 16);
        opaque += c.a == 255;
      }
    img.unlock();
    EXPECT_GT(colours.size(), 3u) << p.name;
    // w * h / 4 is the number of pixels looked at, and more than a tenth of them must be fully
    // opaque: for 64 x 64 that is over 102 of 1024.
    EXPECT_GT(opaque, img.w * img.h / 4 / 10) << p.name;
  }
}
