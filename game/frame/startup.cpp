#include "game/frame/startup.h"

#include "engine/app/app.h"
#include "engine/app/input.h"
#include "engine/app/mouse.h"
#include "engine/app/music.h"
#include "engine/app/sound.h"
#include "engine/app/sound_device.h"
#include "engine/core/text_file.h"
#include "game/frame/data_files.h"
#include "game/frame/localization.h"
#include "game/frame/mouse_cursor.h"
#include "game/frame/profiles.h"
#include "game/frame/save_file.h"
#include "game/frame/settings.h"
#include "game/frame/sound_mgr.h"
#include "game/frame/state_game.h"
#include "game/frame/state_intro.h"
#include "game/frame/state_menu.h"
#include "game/park/game_loader.h"

namespace SVGame {

using namespace OE;

Bool Started = false;
Bool ConfigOk = true;
Str ConfigPath;

namespace {

// The start-up's loading status; nothing reads it.
Int StartStatus = 0;

}  // namespace

Bool LoadStage(Int* status, Int stage, const Str& saveFile) {
  TheMouse.visible(false);
  switch (stage) {
    case 2:
      if (!Localization::load()) return false;
      if (!Cursor.load()) return false;
      Cursor.reset();
      if (!Sounds.load(u"Desc/Sounds.dat", u"Desc/Music.dat")) return false;
      StartMusic(Sounds, 0);
      break;
    case 3:
      if (!Intro.loadSplashes()) return false;
      break;
    case 4:
      if (!Menu.loadData()) return false;
      break;
    case 5:
      if (!GameLoader::load(GameScreen)) return false;
      if (!LoadSaveOrCopy(saveFile, Profiles.saveFileCopy())) return false;
      break;
    default:
      break;
  }
  if (status) *status = 2;
  // No pause after the stage: it would block the main thread, and with it the frames and the
  // player's clicks, for nothing but a longer look at the loading picture. Nothing answered
  // input during the load: what was clicked or typed meanwhile is dropped.
  if (Started) InputDropWaiting();
  TheMouse.visible(true);
  return true;
}

void StartMusic(SoundMgr& sounds, Int track) {
  SoundHold hold;
  Music.play(&sounds.playlist, track);
  Music.fadeInTime = 10.0f;
  Music.fadeOutTime = 3.0f;
}

}  // namespace SVGame

void InitBeforeDisplay() {
  using namespace SVGame;
  InitDataFiles();
  ConfigPath = UserDataFolder() + TitleFolder + "Config.dat";
  if (!LoadConfig(ConfigPath) && !SaveDefaultConfig(ConfigPath)) ConfigOk = false;
  PresetDisplay();
  // The first non-empty quoted text names the application; the words are ignored.
  OE::TextFile f;
  if (f.openRead(AppNameFile)) {
    while (f.nextWord() && f.text.length) OE::TheApp.name(f.getQuoted());
  }
}

OE::Bool InitGame() {
  using namespace SVGame;
  if (!ConfigOk) {
    // Without this text the program would end without a word.
    OE::App::setError(OE::TheApp.errorText,
                      (OE::Str("Can't read or write the settings file \"") + ConfigPath + "\"").data);
    return false;
  }
  if (!ApplySettings()) return false;
  OE::SoundVolume::music(Settings.musicVolume);
  OE::SoundVolume::fx(Settings.soundVolume);
  LoadStage(&StartStatus, 2, OE::Str());
  LoadStage(&StartStatus, 3, OE::Str());
  LoadStage(&StartStatus, 4, OE::Str());
  return true;
}

// Hands over to the intro screen at once, with the mouse cursor hidden.
OE::Bool StartUpdate() {
  SVGame::Intro.state.set(0, false);
  OE::TheMouse.visible(false);
  SVGame::Started = true;
  return true;
}
