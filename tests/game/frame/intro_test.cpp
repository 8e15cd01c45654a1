// The intro's splash list: the working record carried from element to element, and the
// messages of a missing, empty or odd list. (The screen itself runs in tests/game/run.)

#include "engine/core/file_system.h"
#include "frame_fixture.h"
#include "game/frame/state_intro.h"

using namespace SVGame;
using namespace frame_test;

namespace {

class SplashList : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    std::filesystem::create_directories(root + "/Splash");
    OE::SetDataFolder(path(""));
    Intro.splashes.del();
  }
  void TearDown() override {
    Intro.splashes.del();
    OE::SetDataFolder(u"");
    FrameTest::TearDown();
  }
};

}  // namespace

// Elements without images: an attribute an element lacks keeps the previous element's value;
// other elements are skipped, letter case is ignored, unknown attributes are reported.
TEST_F(SplashList, MissingAttributesKeepThePreviousValues) {
  WriteBytes(file("Splash/Splash.dat"),
             Ascii("<splash show_time=\"2000\" show_alpha_time=\"1200\" hide_time=\"900\" hide_alpha_time=\"1000\"/>\n"
                   "<Splash show_alpha_time=\"500\" colour=\"red\"/>\n"
                   "<logo show_alpha_time=\"7\"/>\n"
                   "<SPLASH hide_time=\"1.5\"/>\n"));
  ASSERT_TRUE(Intro.loadSplashes());
  ASSERT_EQ(Intro.splashes.count, 3);
  struct Expected {
    float show, showAlpha, hide, hideAlpha;
  };
  const Expected expected[] = {{2000, 1200, 900, 1000}, {2000, 500, 900, 1000}, {2000, 500, 1.5f, 1000}};
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    const Splash& s = Intro.splashes[i];
    EXPECT_EQ(s.showTime, expected[i].show);
    EXPECT_EQ(s.showAlphaTime, expected[i].showAlpha);
    EXPECT_EQ(s.hideTime, expected[i].hide);
    EXPECT_EQ(s.hideAlphaTime, expected[i].hideAlpha);
    EXPECT_EQ(s.image, nullptr);
  }
  EXPECT_EQ(Dropped(), std::vector<std::string>{"Unknown param: colour in file: Splash/Splash.dat"});
}

TEST_F(SplashList, MissingListFailsAndAnEmptyOneLoadsNothing) {
  struct Case {
    const char* content;  // null: no file
    bool loads;
    const char* dropped;
  };
  const Case cases[] = {
      {nullptr, false, "Loading file: Splash/Splash.dat failed"},
      {"", true, "File: Splash/Splash.dat is empty"},
      {"  \n", true, "File: Splash/Splash.dat is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content ? c.content : "no file");
    Dropped().clear();
    std::filesystem::remove(file("Splash/Splash.dat"));
    if (c.content) WriteBytes(file("Splash/Splash.dat"), Ascii(c.content));
    EXPECT_EQ(Intro.loadSplashes(), c.loads);
    EXPECT_EQ(Intro.splashes.count, 0);
    EXPECT_EQ(Dropped(), std::vector<std::string>{c.dropped});
  }
}
