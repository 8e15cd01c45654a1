// "Language.dat", the graphics profiles and the whole first set-up.
#include <sys/stat.h>

#include "engine/app/app.h"
#include "engine/render/renderer.h"
#include "frame_fixture.h"
#include "game/frame/data_files.h"
#include "game/frame/profiles.h"
#include "game/frame/settings.h"

namespace {

using namespace frame_test;
using namespace SVGame;

// The names and profiles the readers fill are process-wide globals, so SetUp puts them back to
// known defaults. Besides running before each test, it is called again between the cases of a
// table.
class DataFiles : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    AppNameFile = u"Desc/AppName.dat";
    StringsFile = u"Desc/Strings EN.dat";
    TitleFolder = u"Savanora/";
    // The readers write just the keys they find, so a value left by an earlier read would pass for
    // one read now.
    for (GfxProfile& p : GfxProfiles) p = GfxProfile();
  }
};

// Quoted strings are taken by position: the first goes to AppNameFile, the second to StringsFile,
// the third to TitleFolder, and a fourth is dropped.
TEST_F(DataFiles, LanguageFileSetsItsEntriesInOrder) {
  struct Case {
    const char* content;
    const char* app;
    const char* strings;
    const char* title;
  } cases[] = {
      // Fewer than three entries keep the remaining defaults.
      {"App \"Desc/Name PL.dat\"\nStrings \"Desc/Strings PL.dat\"\n", "Desc/Name PL.dat", "Desc/Strings PL.dat",
       "Savanora/"},
      {"A \"a.dat\"\r\nB \"b.dat\"\r\nC \"Folder/\"\r\nD \"ignored\"\r\n", "a.dat", "b.dat", "Folder/"},
      // A block in braces is skipped; the words themselves are ignored.
      {"{ skipped \"no\" }\nA \"a.dat\"\nB \"b.dat\"\n", "a.dat", "b.dat", "Savanora/"},
      {"", "Desc/AppName.dat", "Desc/Strings EN.dat", "Savanora/"},
  };
  for (const Case& c : cases) {
    // Wipes the folder and restores the defaults. Without it the third case, which has two
    // entries, would still see "Folder/" from the second instead of "Savanora/".
    SetUp();
    WriteBytes(file("Language.dat"), Ascii(c.content));
    ReadLanguageFile(path("Language.dat"));
    EXPECT_EQ(U(AppNameFile), c.app) << c.content;
    EXPECT_EQ(U(StringsFile), c.strings) << c.content;
    EXPECT_EQ(U(TitleFolder), c.title) << c.content;
  }
  SetUp();
  ReadLanguageFile(path("missing.dat"));
  EXPECT_EQ(U(TitleFolder), "Savanora/");
}

TEST_F(DataFiles, GfxProfilesAreReadByPositionWithKeysInAnyCase) {
  // UTF-16 with a byte order mark here, plain ASCII in the other profile tests, so both encodings
  // go through the reader. The equals sign is optional, as "HalfRes 1" shows.
  WriteBytes(file("GfxProfiles.dat"), Utf16(
      "low\n{\n  AMBIENT { enabled = 1 mode = 2 power = 0.5 color = 0.1 0.2 0.3 HalfRes 1 }\n"
      "  bloom { Enabled = 1 Blurs = 260 Scale = 0.7 Scale = 0.9 }\n}\n"
      "Medium { Other { Power = 9 } Hdr { Enabled = 1 MaxDarkening = 0.25 Speed = 3 } }\n"
      "HIGH { Bloom { Blurs = 3 Overbright = 1 } }\n"
      "Low { Ambient { Power = 7 } }\n"));
  ReadGfxProfiles(path("GfxProfiles.dat"));
  const GfxProfile& low = GfxProfiles[0];
  EXPECT_TRUE(low.ambientEnabled);
  EXPECT_EQ(low.ambientMode, 2);
  EXPECT_FLOAT_EQ(low.ambientPower, 0.5f);  // the fourth top-level word is never a profile
  EXPECT_FLOAT_EQ(low.ambientColor.z, 0.3f);
  EXPECT_TRUE(low.ambientHalfRes);
  EXPECT_TRUE(low.bloomEnabled);
  // 260 - 256 = 4.
  EXPECT_EQ(low.bloomBlurs, 4);              // 260 kept in 8 bits
  EXPECT_FLOAT_EQ(low.bloomScale, 0.9f);     // the last value wins
  const GfxProfile& medium = GfxProfiles[1];
  EXPECT_FLOAT_EQ(medium.ambientPower, 0);   // an unknown section is skipped
  EXPECT_TRUE(medium.hdrEnabled);
  EXPECT_FLOAT_EQ(medium.hdrMaxDarkening, 0.25f);
  EXPECT_FLOAT_EQ(medium.hdrSpeed, 3);
  EXPECT_EQ(GfxProfiles[2].bloomBlurs, 3);
  EXPECT_TRUE(GfxProfiles[2].bloomOverbright);
}

TEST_F(DataFiles, AProfileOutOfPlaceIsSkipped) {
  // "Medium" first is compared with "Low"; "High" second with "Medium".
  WriteBytes(file("GfxProfiles.dat"), Ascii("Medium { Hdr { Speed 5 } } High { Hdr { Speed 6 } } High { Hdr { Speed 7 } }"));
  ReadGfxProfiles(path("GfxProfiles.dat"));
  EXPECT_FLOAT_EQ(GfxProfiles[0].hdrSpeed, 0);
  EXPECT_FLOAT_EQ(GfxProfiles[1].hdrSpeed, 0);
  // A mismatch still uses up its position, so the second "High" is the third word, meets the third
  // name and lands with speed 7.
  EXPECT_FLOAT_EQ(GfxProfiles[2].hdrSpeed, 7);
}

// A value counts as soon as it is read, even if its braces never close; a key cut off before its
// value leaves 0. Surplus opening braces and trailing closing ones do no harm, but closing braces
// ahead of the profile lose it.
TEST_F(DataFiles, DamagedProfileFilesKeepWhatWasReadBeforeTheirEnd) {
  const struct {
    const char* content;
    float power;
  } cases[] = {{"Low { Ambient { Power", 0}, {"Low { Ambient { Power = 2", 2}, {"Low {{{{ Ambient { Power 3", 3},
               {"}}} Low { Ambient { Power 4 } }", 0}, {"Low", 0}, {"Low { Ambient { Power 5 } } }}}}", 5}};
  for (const auto& c : cases) {
    // Otherwise the 3 read by the third case would linger into the fourth, which expects 0.
    SetUp();
    WriteBytes(file("GfxProfiles.dat"), Ascii(c.content));
    ReadGfxProfiles(path("GfxProfiles.dat"));
    EXPECT_FLOAT_EQ(GfxProfiles[0].ambientPower, c.power) << c.content;
  }
}

// The whole set-up runs in a child process: it mounts the build's packs, which would serve
// names to the other tests of this program.
TEST_F(DataFiles, InitDataFilesMountsSelectsForwardAndMakesTheUserFolder) {
  // The fixture has already made this folder; it must go so that the last check proves the set-up
  // creates it.
  std::filesystem::remove_all(root + "/Savanora");
  auto run = [this] {
    OE::TheApp.desktopW = 1680;
    OE::TheApp.desktopH = 1050;
    // Starts from the other renderer type, so finding forward afterwards shows that the set-up
    // selected it.
    OE::TheRenderer.type(OE::RT_DEFERRED);
    InitDataFiles();
    // Each check leaves with its own exit code, 2 to 6, because the parent sees just the child's
    // status; the code tells which step failed.
    if (OE::TheRenderer.mainType != OE::RT_FORWARD) std::exit(2);
    if (Settings.screenWidth != 1680 || Settings.screenHeight != 1050 || !Settings.fullScreen) std::exit(3);
    if (DefaultSettings.designWidth != 1920 || Settings.gfxProfile != 1 || Settings.soundVolume != 0.5f) std::exit(4);
    if (U(UserFolder) != root + "/" + U(TitleFolder)) std::exit(5);
    struct stat st;
    if (stat(U(UserFolder).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) std::exit(6);
    std::exit(0);
  };
  // Every path through run ends in std::exit, so it never returns, and the mounted packs vanish
  // with the child.
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
