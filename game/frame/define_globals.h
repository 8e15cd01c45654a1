#pragma once

// The game frame's globals that have constructors, defined in the order they are constructed.
// Definitions, not declarations: exactly one translation unit of each program that uses the
// game frame includes this file (the Savanora program in the game's section of game/main.cpp,
// after the engine's and the editor suite's globals; a test program or tool in one file of
// its own).

#include "engine/app/game_hooks.h"
#include "game/frame/data_files.h"
#include "game/frame/localization.h"
#include "game/frame/mouse_cursor.h"
#include "game/frame/state_game.h"
#include "game/frame/profiles.h"
#include "game/frame/settings.h"
#include "game/frame/sound_mgr.h"
#include "game/frame/startup.h"
#include "game/frame/state_intro.h"
#include "game/frame/state_map.h"
#include "game/frame/state_menu.h"
#include "game/park/park_lists.h"

OE::Str SVGame::AppNameFile(u"Desc/AppName.dat");
OE::Str SVGame::StringsFile(u"Desc/Strings EN.dat");
OE::Str SVGame::TitleFolder(u"Savanora/");
OE::Str SVGame::UserFolder;
OE::_Memc<SVGame::DisplayMode> SVGame::DisplayModes;
OE::_Memc<SVGame::Localization::Entry> SVGame::Localization::table;
OE::Font SVGame::GameFont;
SVGame::MouseCursor SVGame::Cursor;
SVGame::SoundMgr SVGame::Sounds;
SVGame::StateIntro SVGame::Intro;
SVGame::StateMenu SVGame::Menu;
SVGame::StateGame SVGame::GameScreen;
SVGame::StateCutScene SVGame::CutScene;
SVGame::StateMap SVGame::MapScreen;
SVGame::ProfilesManager SVGame::Profiles;
OE::_Memc<SVGame::ObjAnim> SVGame::HumanModels;
OE::_Memc<SVGame::Sprite> SVGame::PlantIcons;
OE::_Memc<SVGame::Sprite> SVGame::AnimalIcons;
OE::_Memc<SVGame::Sprite> SVGame::GfxFruits;
OE::_Memc<SVGame::Sprite> SVGame::ActionIcons;
OE::_Memc<SVGame::Sprite> SVGame::TouristIcons;

// The game's hooks, through which the engine's application object starts the game.
const OE::GameHooks OE::TheGameHooks{InitBeforeDisplay, InitGame, StartUpdate};
