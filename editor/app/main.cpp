// oe_editor: the editor suite as a program.
//   oe_editor [--data FOLDER] [--size WxH] [world folder | file]
// Exit code 0, 2 for bad usage.

#include <cstdio>
#include <string>

#include "editor/app/editor_app.h"
#include "engine/app/app.h"
#include "engine/app/game_hooks.h"
#include "engine/core/file_system.h"

// The program's globals: the engine's, then the editor suite's (editor/suite/globals.cpp;
// this reference links them in). No game.
#include "editor/frame/editor_mode.h"
[[gnu::used]] static OE::Int* const EditorSuiteGlobals = &OE::Edit::EditorMode;

int main(int argc, char** argv) {
  using namespace OE;
  Edit::EditorStart& start = Edit::TheEditorStart;
  start.startFolder = CurrentFolder();
  Str error;
  if (!Edit::ParseEditorCommandLine(argc, argv, start, error)) {
    std::fprintf(stderr, "oe_editor: %s\nusage: oe_editor [--data FOLDER] [--size WxH] [world folder | file]\n",
                 NarrowStr(error.data).data);
    return 2;
  }
  if (TheApp.create(u"", nullptr)) TheApp.loop();
  Edit::EditorKeepSettings();
  Edit::EditorFinishProgram();
  TheApp.del();
  return 0;
}

const OE::GameHooks OE::TheGameHooks{OE::Edit::EditorInitBeforeDisplay, OE::Edit::EditorInitProgram,
                                     OE::Edit::EditorStartUpdate};
