#pragma once

// The game's first set-up: the data packs, "Language.dat" with the per-language file names and
// the user's title folder, the three graphics profiles, the default settings and the user's
// game folder.

#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/math/vec.h"

namespace SVGame {

// File names, defaults overwritten from "Language.dat".
extern OE::Str AppNameFile;  // its first non-empty quoted text names the application
extern OE::Str StringsFile;  // the localisation table
extern OE::Str TitleFolder;  // the game's folder in the user's data folder, with a slash
extern OE::Str UserFolder;   // UserDataFolder() + TitleFolder

// One graphics preset of "Desc/GfxProfiles.dat"; a key missing from the file stays zero.
struct GfxProfile {
  // Ambient occlusion ("Enabled" is kept, not applied).
  OE::Bool ambientEnabled = false;
  OE::Int ambientMode = 0;
  float ambientPower = 0;
  OE::Bool ambientSoft = false, ambientJitter = false, ambientNormal = false;
  OE::Bool ambientHalfRes = false;
  OE::Vec ambientColor{0, 0, 0};
  float ambientContrast = 0, ambientRange = 0, ambientScale = 0, ambientBias = 0;
  // Bloom.
  OE::Bool bloomEnabled = false;
  float bloomOriginal = 0, bloomScale = 0, bloomCut = 0, bloomContrast = 0;
  OE::Bool bloomOverbright = false, bloomHalfRes = false;
  OE::Byte bloomBlurs = 0;
  // HDR.
  OE::Bool hdrEnabled = false, hdrWeightColor = false;
  float hdrExposure = 0, hdrContrast = 0, hdrMaxDarkening = 0, hdrMaxBrighten = 0, hdrSpeed = 0;
};

constexpr OE::Int GFX_PROFILES = 3;  // Low, Medium, High
extern constinit GfxProfile GfxProfiles[GFX_PROFILES];

// In order: mounts "Data/Engine.pak", the data folder "Data" and "Data/Desc.pak" (a pack that
// cannot be mounted ends the program), reads "Language.dat" and "Desc/GfxProfiles.dat", selects
// the forward renderer, fills the default and current settings and creates UserFolder.
void InitDataFiles();

// The steps that read files: a file that does not open changes nothing.
void ReadLanguageFile(const OE::Str& name);
void ReadGfxProfiles(const OE::Str& name);
// The default settings for the desktop size, copied into the current settings.
void SetDefaultSettings();

}  // namespace SVGame
