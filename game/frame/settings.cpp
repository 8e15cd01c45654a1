#include "game/frame/settings.h"

#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/app/mouse.h"
#include "engine/core/text_file.h"
#include "engine/graphics/image_cache.h"
#include "engine/render/renderer.h"
#include "game/frame/data_files.h"
#include "game/frame/messages.h"
#include "game/frame/text_write.h"

namespace SVGame {

using namespace OE;

constinit GameSettings Settings;
constinit GameSettings DefaultSettings;

namespace {

// The keys of "Config.dat" in the order the writer puts them.
enum ConfigKey : Int {
  KEY_SCREEN_WIDTH,
  KEY_SCREEN_HEIGHT,
  KEY_FULLSCREEN,
  KEY_ASPECT,
  KEY_VIEW_DISTANCE,
  KEY_GFX_PROFILE,
  KEY_SHADOWS,
  KEY_BLUR,
  KEY_AA,
  KEY_SMOOTH_CAM,
  KEY_HWD_CURSOR,
  KEY_MUSIC_VOLUME,
  KEY_SOUND_VOLUME,
  KEY_COUNT
};

constexpr const char* KEYS[KEY_COUNT] = {
    "ScreenWidth", "ScreenHeight", "Fullscreen", "Aspect",    "ViewDistance", "GfxProfile", "Shadows",
    "Blur",        "AA",           "SmoothCam",  "HwdCursor", "MusicVolume",  "SoundVolume"};

// The profile index the settings select; an index outside the three profiles selects Medium.
Int ValidProfile(Int index) { return index >= 0 && index < GFX_PROFILES ? index : 1; }

Str ValueText(const GameSettings& s, Int key) {
  const Str none;
  switch (key) {
    case KEY_SCREEN_WIDTH: return none + s.screenWidth;
    case KEY_SCREEN_HEIGHT: return none + s.screenHeight;
    case KEY_FULLSCREEN: return none + UInt(s.fullScreen);
    case KEY_ASPECT: return none + s.aspect;
    case KEY_VIEW_DISTANCE: return none + s.viewDistance;
    case KEY_GFX_PROFILE: return none + UInt(s.gfxProfile);
    case KEY_SHADOWS: return none + UInt(s.shadows);
    case KEY_BLUR: return none + UInt(s.blur);
    case KEY_AA: return none + UInt(s.aa);
    case KEY_SMOOTH_CAM: return none + UInt(s.smoothCam);
    case KEY_HWD_CURSOR: return none + UInt(s.hwdCursor);
    case KEY_MUSIC_VOLUME: return none + s.musicVolume;
    default: return none + s.soundVolume;
  }
}

void ReadValue(TextFile& f, GameSettings& s, Int key) {
  switch (key) {
    case KEY_SCREEN_WIDTH:
      // A size of 0 would make the screen scale divide by zero: it keeps the default.
      s.screenWidth = UInt(f.getInt());
      if (!s.screenWidth) s.screenWidth = DefaultSettings.screenWidth;
      break;
    case KEY_SCREEN_HEIGHT:
      s.screenHeight = UInt(f.getInt());
      if (!s.screenHeight) s.screenHeight = DefaultSettings.screenHeight;
      break;
    case KEY_FULLSCREEN: s.fullScreen = f.getBool(); break;
    case KEY_ASPECT: s.aspect = f.getReal(); break;
    case KEY_VIEW_DISTANCE: s.viewDistance = f.getReal(); break;
    case KEY_GFX_PROFILE: s.gfxProfile = ValidProfile(f.getInt()); break;
    case KEY_SHADOWS: s.shadows = f.getBool(); break;
    case KEY_BLUR: s.blur = f.getBool(); break;
    case KEY_AA: s.aa = f.getBool(); break;
    case KEY_SMOOTH_CAM: s.smoothCam = f.getBool(); break;
    case KEY_HWD_CURSOR: s.hwdCursor = f.getBool(); break;
    case KEY_MUSIC_VOLUME: s.musicVolume = f.getReal(); break;
    default: s.soundVolume = f.getReal(); break;
  }
}

Bool Save(const Str& path, const GameSettings& s) {
  _Memc<Str> lines;
  for (Int key = 0; key < KEY_COUNT; key++) lines.add(Str(KEYS[key]) + " = " + ValueText(s, key));
  if (WriteTextLines(path, lines)) return true;
  DropMessage(Str("Can't write to file: ") + path);
  return false;
}

// Mode a lies beyond mode b in (width, height) order.
Bool Beyond(UInt aw, UInt ah, UInt bw, UInt bh) { return aw > bw || (aw == bw && ah > bh); }

}  // namespace

Bool LoadConfig(const Str& path) {
  TextFile f;
  if (!f.openRead(path)) {
    DropMessage(Str("Can't read from file: ") + path);
    return false;
  }
  while (f.nextWord()) {
    for (Int key = 0; key < KEY_COUNT; key++) {
      if (f.text == KEYS[key]) {
        ReadValue(f, Settings, key);
        break;
      }
    }
  }
  return true;
}

Bool SaveConfig(const Str& path) { return Save(path, Settings); }
Bool SaveDefaultConfig(const Str& path) { return Save(path, DefaultSettings); }

Bool ApplySettings() {
  GameSettings& s = Settings;
  const GfxProfile& p = GfxProfiles[ValidProfile(s.gfxProfile)];
  D.viewRange(s.viewDistance);
  D.alpha(ALPHA_BLEND);

  D.ambientMode(p.ambientMode);
  D.ambientPower(p.ambientPower);
  D.ambientSoft(p.ambientSoft);
  D.ambientJitter(p.ambientJitter);
  D.ambientNormal(p.ambientNormal);
  D.ambientHalfRes(p.ambientHalfRes);
  D.ambientColor(p.ambientColor);
  D.ambientContrast(p.ambientContrast);
  D.ambientRange(p.ambientRange);
  D.ambientScale(p.ambientScale);
  D.ambientBias(p.ambientBias);

  if (!p.bloomEnabled) {
    D.bloomScale(0.0f);
  } else {
    D.bloomOriginal(p.bloomOriginal);
    D.bloomScale(p.bloomScale);
    D.bloomCut(p.bloomCut);
    D.bloomContrast(p.bloomContrast);
    D.bloomOverbright(p.bloomOverbright);
    D.bloomHalfRes(p.bloomHalfRes);
    D.bloomBlurs(p.bloomBlurs);
  }

  D.hdr(p.hdrEnabled);
  D.hdrWeightColor(p.hdrWeightColor);
  D.hdrExposure(p.hdrExposure);
  D.hdrContrast(p.hdrContrast);
  D.hdrMaxDark(p.hdrMaxDarkening);
  D.hdrMaxBright(p.hdrMaxBrighten);
  D.hdrSpeed(p.hdrSpeed);

  D.techniqueLevel(0);
  if (s.blur) {
    D.motionMode(1);
    D.motionScale(0.1f);
  } else {
    D.motionMode(0);
    D.motionScale(0.0f);
  }
  // The switch is the display's shadow mode: off, no light draws or reads a shadow map (the
  // shadow pass draws no casters then, so the maps would only be cleared and sampled).
  D.shadowMode(s.shadows ? 1 : 0);
  if (s.shadows) {
    D.shadowSoft(0);
    D.shadowJitter(false);
    D.shadowOption(false);
  }
  TheRenderer.palette[0].clear();
  TheRenderer.palette[1].clear();

  // A window is never as large as the desktop, and nothing is larger than it.
  if (DisplayModes.count >= 2 && !s.fullScreen) {
    const DisplayMode& last = DisplayModes[DisplayModes.count - 1];
    if (s.screenWidth == last.width || s.screenHeight == last.height) {
      const DisplayMode& smaller = DisplayModes[DisplayModes.count - 2];
      s.screenWidth = smaller.width;
      s.screenHeight = smaller.height;
    }
  }
  const UInt dw = UInt(TheApp.desktopWidth()), dh = UInt(TheApp.desktopHeight());
  if (Beyond(s.screenWidth, s.screenHeight, dw, dh)) {
    s.screenWidth = dw;
    s.screenHeight = dh;
  }
  D.mode(Int(s.screenWidth), Int(s.screenHeight), s.fullScreen);
  D.tripleBuffering(true);
  ListDisplayModes();

  // Off: the engine draws the cursor image itself, so the cursor is part of every frame (and
  // of every picture taken of it); on: the system's own arrow.
  if (s.hwdCursor)
    TheMouse.cursor(ImagePtr(), true);
  else
    TheMouse.cursor(ImagePtr(u"Image/Cursor/Normal.gfx"), false);
  return true;
}

// Each of these changed once the device exists resets it (the render targets made again), and
// a new mode shows the window first in one size, then in another.
void PresetDisplay() {
  const GameSettings& s = Settings;
  UInt w = s.screenWidth, h = s.screenHeight;
  const UInt dw = UInt(TheApp.desktopWidth()), dh = UInt(TheApp.desktopHeight());
  if (Beyond(w, h, dw, dh)) {
    w = dw;
    h = dh;
  }
  D.mode(Int(w), Int(h), s.fullScreen);
  D.tripleBuffering(true);
  D.hdr(GfxProfiles[ValidProfile(s.gfxProfile)].hdrEnabled);
}

void ListDisplayModes() {
  DisplayModes.clear();
  const GameSettings& d = DefaultSettings;
  const UInt dw = UInt(TheApp.desktopWidth()), dh = UInt(TheApp.desktopHeight());
  for (Int i = 0; i < D.modes.count; i++) {
    const UInt w = UInt(D.modes[i].x), h = UInt(D.modes[i].y);
    if (w == d.screenWidth && h > d.screenHeight) break;
    if (w > d.designWidth) break;
    if (Beyond(w, h, dw, dh)) break;
    if (w < 800 && h < 600) continue;
    DisplayMode& m = *DisplayModes.addNew();
    m.width = w;
    m.height = h;
  }
}

}  // namespace SVGame
