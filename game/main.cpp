// The Savanora program: its entry function and its globals.

#include <string>

#include "engine/app/app.h"
#include "platform/os/utf.h"

// The program's globals, defined in the order they are constructed: the engine's, then the
// editor suite's, then the game's. Globals that are constant-initialised (the application
// object, the states, the clock) are ready before any of these and are defined with their
// code; a global with a constructor that runs at start-up is defined here, in its section.

// Engine.

// Editor suite: defined in editor/suite/globals.cpp; this reference links them in.
#include "editor/frame/editor_mode.h"
[[gnu::used]] static OE::Int* const EditorSuiteGlobals = &OE::Edit::EditorMode;

// Game.
#include "game/frame/define_globals.h"

namespace {

// The command line as the program's first function receives it: the arguments after the
// program's name, separated by spaces; an argument that is empty or holds a space, a tab or
// a double quote is quoted, with its double quotes escaped by a backslash.
std::u16string CommandLine(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (i > 1) line += ' ';
    if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) {
      line += a;
      continue;
    }
    line += '"';
    for (char c : a) {
      if (c == '"') line += '\\';
      line += c;
    }
    line += '"';
  }
  return OS::Utf8ToUtf16(line);
}

}  // namespace

int main(int argc, char** argv) {
  static const std::u16string commandLine = CommandLine(argc, argv);
  if (OE::TheApp.create(commandLine.c_str(), nullptr)) OE::TheApp.loop();
  OE::TheApp.del();
  return 0;
}
