#include "game/frame/data_files.h"

#include "engine/app/app.h"
#include "engine/core/file_system.h"
#include "engine/core/pak.h"
#include "engine/core/text_file.h"
#include "engine/render/renderer.h"
#include "game/frame/profiles.h"
#include "game/frame/settings.h"

namespace SVGame {

using namespace OE;

constinit GfxProfile GfxProfiles[GFX_PROFILES];

namespace {

// Reads the value of a key into a field of its type.
void Read(TextFile& f, Bool& v) { v = f.getBool(); }
void Read(TextFile& f, Int& v) { v = f.getInt(); }
void Read(TextFile& f, float& v) { v = f.getReal(); }
void Read(TextFile& f, Vec& v) { v = f.getVec(); }
void Read(TextFile& f, Byte& v) { v = Byte(f.getInt()); }  // an integer kept in 8 bits

template <typename T>
Bool Key(TextFile& f, const char* key, T& field) {
  if (!(f.text == key)) return false;
  Read(f, field);
  return true;
}

void ReadAmbient(TextFile& f, GfxProfile& p) {
  while (f.nextWord()) {
    Key(f, "Enabled", p.ambientEnabled) || Key(f, "Mode", p.ambientMode) ||
        Key(f, "Power", p.ambientPower) || Key(f, "Soft", p.ambientSoft) ||
        Key(f, "Jitter", p.ambientJitter) || Key(f, "Normal", p.ambientNormal) ||
        Key(f, "HalfRes", p.ambientHalfRes) || Key(f, "Color", p.ambientColor) ||
        Key(f, "Contrast", p.ambientContrast) || Key(f, "Range", p.ambientRange) ||
        Key(f, "Scale", p.ambientScale) || Key(f, "Bias", p.ambientBias);
  }
}

void ReadBloom(TextFile& f, GfxProfile& p) {
  while (f.nextWord()) {
    Key(f, "Enabled", p.bloomEnabled) || Key(f, "Original", p.bloomOriginal) ||
        Key(f, "Scale", p.bloomScale) || Key(f, "Cut", p.bloomCut) ||
        Key(f, "Contrast", p.bloomContrast) || Key(f, "Overbright", p.bloomOverbright) ||
        Key(f, "HalfRes", p.bloomHalfRes) || Key(f, "Blurs", p.bloomBlurs);
  }
}

void ReadHdr(TextFile& f, GfxProfile& p) {
  while (f.nextWord()) {
    Key(f, "Enabled", p.hdrEnabled) || Key(f, "WeightColor", p.hdrWeightColor) ||
        Key(f, "Exposure", p.hdrExposure) || Key(f, "Contrast", p.hdrContrast) ||
        Key(f, "MaxDarkening", p.hdrMaxDarkening) || Key(f, "MaxBrighten", p.hdrMaxBrighten) ||
        Key(f, "Speed", p.hdrSpeed);
  }
}

void ReadProfile(TextFile& f, GfxProfile& p) {
  while (f.nextWord()) {
    if (f.text == "Ambient") {
      if (f.enterLevel()) ReadAmbient(f, p);
    } else if (f.text == "Bloom") {
      if (f.enterLevel()) ReadBloom(f, p);
    } else if (f.text == "Hdr") {
      if (f.enterLevel()) ReadHdr(f, p);
    }
  }
}

}  // namespace

void ReadLanguageFile(const Str& name) {
  TextFile f;
  if (!f.openRead(name)) return;
  // Entries are a word and a quoted text; the words are ignored. An empty word is the end.
  for (Int entry = 0; f.nextWord() && f.text.length; entry++) {
    const Str& quoted = f.getQuoted();
    if (entry == 0) AppNameFile = quoted;
    else if (entry == 1) StringsFile = quoted;
    else if (entry == 2) TitleFolder = quoted;
  }
}

void ReadGfxProfiles(const Str& name) {
  static const char* const names[GFX_PROFILES] = {"Low", "Medium", "High"};
  TextFile f;
  if (!f.openRead(name)) return;
  // The n-th top-level word can only be the n-th profile; other words are skipped with their
  // blocks by nextWord.
  for (Int index = 0; f.nextWord(); index++) {
    if (index < GFX_PROFILES && f.text == names[index] && f.enterLevel())
      ReadProfile(f, GfxProfiles[index]);
  }
}

void SetDefaultSettings() {
  DefaultSettings = GameSettings();
  DefaultSettings.screenWidth = UInt(TheApp.desktopWidth());
  DefaultSettings.screenHeight = UInt(TheApp.desktopHeight());
  Settings = DefaultSettings;
}

void InitDataFiles() {
  LoadedPaks.addOrExit(u"Data/Engine.pak");
  SetDataFolder(u"Data");
  LoadedPaks.addOrExit(u"Data/Desc.pak");
  ReadLanguageFile(u"Language.dat");
  ReadGfxProfiles(u"Desc/GfxProfiles.dat");
  TheRenderer.type(RT_FORWARD);
  SetDefaultSettings();
  // Without a user data folder there is no game folder either: the settings cannot be written.
  // The data folder itself may be missing on a new account: it is made too.
  const Str data = UserDataFolder();
  UserFolder = data.length ? data + TitleFolder : Str();
  if (UserFolder.length) FolderCreateTree(UserFolder);
}

}  // namespace SVGame
