// "Config.dat" and how the settings reach the display.
#include <unistd.h>

#include "engine/app/app.h"
#include "engine/app/bare_device.h"
#include "engine/app/display.h"
#include "engine/app/mouse.h"
#include "engine/core/file_system.h"
#include "engine/graphics/image.h"
#include "engine/render/renderer.h"
#include "frame_fixture.h"
#include "game/frame/data_files.h"
#include "game/frame/settings.h"

namespace {

using namespace frame_test;
using namespace SVGame;

// The default settings on a 1680 x 1050 desktop, in the writer's order.
const char* const DEFAULT_CONFIG =
    "ScreenWidth = 1680\nScreenHeight = 1050\nFullscreen = 1\nAspect = 1.600\nViewDistance = 400.000\n"
    "GfxProfile = 1\nShadows = 0\nBlur = 0\nAA = 0\nSmoothCam = 1\nHwdCursor = 0\nMusicVolume = 1.000\n"
    "SoundVolume = 0.500\n";

// The defaults for a 1680 x 1050 desktop (the desktop of the offscreen video, once another test
// started it, is another).
class Config : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    SetDefaultSettings();
    DefaultSettings.screenWidth = 1680;
    DefaultSettings.screenHeight = 1050;
    Settings = DefaultSettings;
  }
};

TEST_F(Config, DefaultFileIsWrittenAndReadBackByteForByte) {
  ASSERT_TRUE(SaveDefaultConfig(path("Config.dat")));
  EXPECT_EQ(ReadBytes(file("Config.dat")), Utf16(DEFAULT_CONFIG));
  Settings.screenWidth = 1;
  ASSERT_TRUE(LoadConfig(path("Config.dat")));
  EXPECT_EQ(Settings.screenWidth, 1680u);
  ASSERT_TRUE(SaveConfig(path("Again.dat")));
  EXPECT_EQ(ReadBytes(file("Again.dat")), Utf16(DEFAULT_CONFIG));
  EXPECT_FALSE(std::filesystem::exists(file("Config.dat.tmp")));
}

TEST_F(Config, KeysInAnyCaseOrderAndEncoding) {
  const std::string text =
      "soundvolume = 0.25\nHWDCURSOR = 1\naa = 1\nsmoothcam = 0\nblur = 1\nshadows = 1\ngfxprofile = 2\n"
      "viewdistance = 250.5\naspect = 1.25\nfullscreen = 0\nscreenheight = 900\nscreenwidth = 1440\n"
      "musicvolume = 0.75\nunknown = 5\n";
  const Bytes utf8 = [&] {
    Bytes b = {0xEF, 0xBB, 0xBF};
    b.insert(b.end(), text.begin(), text.end());
    return b;
  }();
  for (const Bytes& content : {Ascii(text), Utf16(text), utf8}) {
    Settings = DefaultSettings;
    WriteBytes(file("Config.dat"), content);
    ASSERT_TRUE(LoadConfig(path("Config.dat")));
    const GameSettings& s = Settings;
    EXPECT_EQ(s.screenWidth, 1440u);
    EXPECT_EQ(s.screenHeight, 900u);
    EXPECT_FALSE(s.fullScreen);
    EXPECT_FLOAT_EQ(s.aspect, 1.25f);
    EXPECT_FLOAT_EQ(s.viewDistance, 250.5f);
    EXPECT_EQ(s.gfxProfile, 2);
    EXPECT_TRUE(s.shadows && s.blur && s.aa && s.hwdCursor);
    EXPECT_FALSE(s.smoothCam);
    EXPECT_FLOAT_EQ(s.musicVolume, 0.75f);
    EXPECT_FLOAT_EQ(s.soundVolume, 0.25f);
  }
}

TEST_F(Config, MissingKeysKeepTheirValuesAndBadOnesTheDefault) {
  WriteBytes(file("Config.dat"), Ascii("Fullscreen = 0\n"));
  ASSERT_TRUE(LoadConfig(path("Config.dat")));
  EXPECT_FALSE(Settings.fullScreen);
  EXPECT_EQ(Settings.screenWidth, 1680u);
  EXPECT_FLOAT_EQ(Settings.aspect, 1.6f);

  // A profile outside the three and a zero size would index past the profiles and divide by 0.
  for (const char* content : {"GfxProfile = 7\nScreenHeight = 0\nScreenWidth = 0\n", "GfxProfile = -1\n"}) {
    Settings = DefaultSettings;
    Settings.screenWidth = Settings.screenHeight = 5;
    WriteBytes(file("Config.dat"), Ascii(content));
    ASSERT_TRUE(LoadConfig(path("Config.dat")));
    EXPECT_EQ(Settings.gfxProfile, 1) << content;
  }
  EXPECT_EQ(Settings.screenHeight, 5u);
  Settings = DefaultSettings;
  WriteBytes(file("Config.dat"), Ascii("GfxProfile = 7\nScreenHeight = 0\nScreenWidth = 0\n"));
  ASSERT_TRUE(LoadConfig(path("Config.dat")));
  EXPECT_EQ(Settings.screenWidth, 1680u);
  EXPECT_EQ(Settings.screenHeight, 1050u);

  EXPECT_FALSE(LoadConfig(path("missing.dat")));
  ASSERT_FALSE(Dropped().empty());
  EXPECT_EQ(Dropped().back(), "Can't read from file: " + file("missing.dat"));
}

TEST_F(Config, AFailedWriteLeavesTheOldFileWhole) {
  WriteBytes(file("Config.dat"), Ascii("old settings"));
  Settings.screenWidth = 800;

  // The temporary name taken by a folder: nothing can be written.
  std::filesystem::create_directories(file("Config.dat.tmp"));
  EXPECT_FALSE(SaveConfig(path("Config.dat")));
  EXPECT_EQ(ReadBytes(file("Config.dat")), Ascii("old settings"));
  ASSERT_FALSE(Dropped().empty());
  EXPECT_EQ(Dropped().back(), "Can't write to file: " + file("Config.dat"));
  std::filesystem::remove(file("Config.dat.tmp"));

  // The stream pointed at a full disk: the writes fail at the close.
  ASSERT_EQ(symlink("/dev/full", file("Config.dat.tmp").c_str()), 0);
  EXPECT_FALSE(SaveConfig(path("Config.dat")));
  EXPECT_EQ(ReadBytes(file("Config.dat")), Ascii("old settings"));
  EXPECT_FALSE(std::filesystem::is_symlink(file("Config.dat.tmp")));

  // A folder that does not exist.
  EXPECT_FALSE(SaveDefaultConfig(path("no/Config.dat")));
  ASSERT_TRUE(SaveConfig(path("Config.dat")));
  EXPECT_NE(ReadBytes(file("Config.dat")), Ascii("old settings"));
}

// The offscreen device (the settings set render states) and its desktop, with adapter modes
// around the desktop size.
class Apply : public Config {
 protected:
  OE::UInt dw = 0, dh = 0;
  void SetUp() override {
    Config::SetUp();
    ASSERT_TRUE(OE::AttachBareDevice());
    SetDefaultSettings();
    dw = DefaultSettings.screenWidth;
    dh = DefaultSettings.screenHeight;
    ASSERT_GT(dw, 900u);
    ASSERT_LT(dw, 1900u);
    for (GfxProfile& p : GfxProfiles) p = GfxProfile();
    setModes({{640, 480}, {800, 480}, {800, 600}, {dw - 24, dh + 100}, {dw, dh}, {dw, dh + 150}, {1920, 1200}});
    DisplayModes.clear();
  }
  void TearDown() override {
    OE::D.modes.del();
    Config::TearDown();
  }
  void setModes(std::initializer_list<std::pair<OE::UInt, OE::UInt>> modes) {
    OE::D.modes.del();
    for (const auto& m : modes) OE::D.modes(OE::D.modes.count) = OE::VecI2(OE::Int(m.first), OE::Int(m.second));
  }
  std::vector<std::pair<OE::UInt, OE::UInt>> listed() const {
    std::vector<std::pair<OE::UInt, OE::UInt>> out;
    for (OE::Int i = 0; i < DisplayModes.count; i++) out.emplace_back(DisplayModes[i].width, DisplayModes[i].height);
    return out;
  }
};

using Modes = std::vector<std::pair<OE::UInt, OE::UInt>>;

TEST_F(Apply, ModesAreListedUpToTheDesktopWithoutSmallOnes) {
  // 640 x 480 is too small; 800 x 480 is listed; the list ends at the desktop's width with a
  // larger height.
  ListDisplayModes();
  EXPECT_EQ(listed(), (Modes{{800, 480}, {800, 600}, {dw - 24, dh + 100}, {dw, dh}}));

  // It also ends at the first mode wider than the design width, and at the first mode beyond the
  // desktop.
  DefaultSettings.designWidth = 900;
  ListDisplayModes();
  EXPECT_EQ(listed(), (Modes{{800, 480}, {800, 600}}));
  DefaultSettings.designWidth = 1920;
  DefaultSettings.screenWidth = 0;  // the desktop alone ends it where the first rule did
  ListDisplayModes();
  EXPECT_EQ(listed(), (Modes{{800, 480}, {800, 600}, {dw - 24, dh + 100}, {dw, dh}}));
  setModes({{800, 600}, {dw, dh + 1}, {dw + 1, 600}});
  ListDisplayModes();
  EXPECT_EQ(listed(), (Modes{{800, 600}}));
}

TEST_F(Apply, ScreenSizeIsKeptWithinTheDesktop) {
  const struct {
    OE::UInt w, h;
    bool full;
    OE::UInt appliedW, appliedH;
  } cases[] = {
      {dw, dh, false, dw - 24, dh + 100},      // a window as wide as the desktop: the next smaller mode
      {800, dh, false, dw - 24, dh + 100},     // or as high
      {dw, dh, true, dw, dh},
      {dw + 100, 600, true, dw, dh},           // wider than the desktop
      {dw, dh + 1, true, dw, dh},              // as wide and higher
      {dw - 24, dh + 100, true, dw - 24, dh + 100},  // narrower but higher stays
      {800, 600, false, 800, 600},
  };
  for (const auto& c : cases) {
    ListDisplayModes();
    Settings.screenWidth = c.w;
    Settings.screenHeight = c.h;
    Settings.fullScreen = c.full;
    EXPECT_TRUE(ApplySettings());
    EXPECT_EQ(Settings.screenWidth, c.appliedW) << c.w << " x " << c.h;
    EXPECT_EQ(Settings.screenHeight, c.appliedH) << c.w << " x " << c.h;
    EXPECT_EQ(OE::D.resW, OE::Int(c.appliedW));
    EXPECT_EQ(OE::D.resH, OE::Int(c.appliedH));
  }
  // The first apply of the program has no listed modes yet: only the desktop limits.
  DisplayModes.clear();
  Settings.screenWidth = dw, Settings.screenHeight = dh, Settings.fullScreen = false;
  ApplySettings();
  EXPECT_EQ(Settings.screenWidth, dw);
  EXPECT_EQ(DisplayModes.count, 4);
}

TEST_F(Apply, TheSelectedProfileAndSwitchesReachTheDisplay) {
  GfxProfiles[1].ambientMode = 2;
  GfxProfiles[1].ambientColor = OE::Vec(0.25f, 0.5f, 0.75f);
  GfxProfiles[1].hdrExposure = 0.4f;
  GfxProfiles[1].bloomCut = 0.6f;  // bloom is off: only its scale is set (to 0)
  GfxProfiles[2].bloomEnabled = true;
  GfxProfiles[2].bloomBlurs = 3;
  GfxProfiles[2].bloomCut = 0.7f;
  OE::D.bloomCut(0.3f);
  OE::D.shadowSoft(2);
  OE::D.shadowJitter(true);
  OE::D.shadowOption(true);

  // A profile index set out of range in memory still selects Medium.
  Settings.gfxProfile = 9;
  Settings.blur = true;
  ApplySettings();
  EXPECT_EQ(OE::D.ambientMode(), 2);
  EXPECT_FLOAT_EQ(OE::D.ambientColor().y, 0.5f);
  EXPECT_FLOAT_EQ(OE::D.hdrExposure(), 0.4f);
  EXPECT_FLOAT_EQ(OE::D.bloomScale(), 0.0f);
  EXPECT_FLOAT_EQ(OE::D.bloomCut(), 0.3f);
  EXPECT_EQ(OE::D.motionMode(), 1);
  EXPECT_FLOAT_EQ(OE::D.motionScale(), 0.1f);
  EXPECT_EQ(OE::D.techniqueLevel(), 0);
  EXPECT_EQ(OE::D.alphaMode, OE::ALPHA_BLEND);
  EXPECT_EQ(OE::D.shadowSoft(), 2);  // shadows off: left as they are
  EXPECT_TRUE(OE::D.shadowOption());
  EXPECT_EQ(OE::D.shadowMode(), 0);  // and no light draws or reads a shadow map

  Settings.gfxProfile = 2;
  Settings.blur = false;
  Settings.shadows = true;
  ApplySettings();
  EXPECT_EQ(OE::D.bloomBlurs(), 3);
  EXPECT_FLOAT_EQ(OE::D.bloomCut(), 0.7f);
  EXPECT_EQ(OE::D.motionMode(), 0);
  EXPECT_FLOAT_EQ(OE::D.motionScale(), 0.0f);
  EXPECT_EQ(OE::D.shadowSoft(), 0);
  EXPECT_FALSE(OE::D.shadowJitter());
  EXPECT_FALSE(OE::D.shadowOption());
  EXPECT_EQ(OE::D.shadowMode(), 1);
}

TEST_F(Apply, CursorAndRendererImages) {
  std::filesystem::create_directories(root + "/Image/Cursor");
  OE::Image img;
  img.createSoft(8, 8, OE::IMAGE_R8G8B8A8);
  ASSERT_TRUE(img.save(path("Image/Cursor/Normal.gfx")));
  ASSERT_TRUE(img.save(path("palette.gfx")));
  OE::SetDataFolder(path(""));
  OE::TheRenderer.palette[0] = OE::ImagePtr(path("palette.gfx"));
  OE::TheRenderer.palette[1] = OE::TheRenderer.palette[0];
  ASSERT_NE(OE::TheRenderer.palette[0].image, nullptr);

  Settings.hwdCursor = false;
  ApplySettings();
  EXPECT_EQ(OE::TheRenderer.palette[0].image, nullptr);
  EXPECT_EQ(OE::TheRenderer.palette[1].image, nullptr);
  ASSERT_NE(OE::TheMouse.cursorImage.image, nullptr);
  EXPECT_EQ(OE::TheMouse.cursorImage->w, 8);
  EXPECT_FALSE(OE::TheMouse.hardwareWanted) << "with the hardware cursor off the engine draws the image";

  Settings.hwdCursor = true;  // the system's arrow
  ApplySettings();
  EXPECT_EQ(OE::TheMouse.cursorImage.image, nullptr);
  OE::SetDataFolder(u"");
  OE::Images.del();
}

}  // namespace
