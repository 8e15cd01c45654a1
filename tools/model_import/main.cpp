// model_import: imports model files the way the model editor does, without a screen: the
// skeleton, the mesh with its material files and images, and the animations are written
// into the output folder, never beside the model unless that is the folder named (existing
// material files and images are kept). The output folder is "imported" under the current
// folder unless --out names another; it is made when missing. It opens the display on SDL's
// off-screen driver and mounts Data/Engine.pak beside the program.
//
//   model_import [--out FOLDER] <model file>...
//
// Prints the files written for each model. Exit code 0 when every model gave a mesh, a
// skeleton or an animation, 1 when one gave none (or the output folder cannot be written, or
// the display failed), 2 for bad usage.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "editor/frame/editor_mode.h"
#include "editor/suite/editor_suite.h"
#include "editor/assets/model_editor.h"
#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/app/game_hooks.h"
#include "engine/core/file_system.h"
#include "engine/core/pak.h"
#include "engine/gui/gui.h"
#include "platform/os/utf.h"
#include "platform/os/video.h"
#include "tools/common/output_folder.h"

namespace {

std::string Utf8(const OE::Str& s) { return OS::Utf16ToUtf8(std::u16string(s.data, size_t(s.length))); }

// The folder of the program, with a trailing slash; empty when it is run by a bare name.
std::string ProgramFolder(const char* argv0) {
  const std::string p = argv0;
  const size_t cut = p.find_last_of('/');
  return cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace OE;
  std::string folder = "imported";
  int first = 1;
  if (argc > 2 && std::string(argv[1]) == "--out") {
    folder = argv[2];
    first = 3;
  }
  if (first >= argc || folder.empty()) {
    std::fprintf(stderr, "usage: model_import [--out FOLDER] <model file>...\n");
    return 2;
  }
  std::string error;
  const std::string out = ToolOutput::Prepare(folder, error);
  if (out.empty()) {
    std::fprintf(stderr, "model_import: can't write to the folder %s: %s\n", folder.c_str(), error.c_str());
    return 1;
  }
  // SDL picks its off-screen driver unless the caller chose one.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  const std::string pak = ProgramFolder(argv[0]) + "Data/Engine.pak";
  if (!OS::VideoInit()) {
    std::fprintf(stderr, "model_import: no video\n");
    return 1;
  }
  if (!LoadedPaks.add(Str(OS::Utf8ToUtf16(pak).c_str()))) {
    std::fprintf(stderr, "model_import: can't mount %s\n", pak.c_str());
    OS::VideoQuit();
    return 1;
  }
  OS::DesktopSize(TheApp.desktopW, TheApp.desktopH);
  D.resW = 320;
  D.resH = 240;
  TheApp.windowCreate();
  D.create();
  int result = 0;
  if (!D.created()) {
    std::fprintf(stderr, "model_import: no display\n");
    result = 1;
  } else {
    TheGui.create();
    Edit::CreateEditorSuite();
    Edit::ModelEditorClass& e = Edit::ModelEditor;
    e.importFolder = Str(OS::Utf8ToUtf16(out).c_str());
    for (int i = first; i < argc; i++) {
      const Str name(OS::Utf8ToUtf16(argv[i]).c_str());
      e.meshName.clear();
      e.skelName.clear();
      e.animName.clear();
      e.importFile(name);
      std::printf("%s:\n", argv[i]);
      for (const Str* n : {&e.meshName, &e.skelName, &e.animName})
        if (n->length) std::printf("  %s\n", Utf8(*n).c_str());
      if (!e.meshName.length && !e.skelName.length && !e.animName.length) {
        std::printf("  nothing imported\n");
        result = 1;
      }
    }
    e.importFolder.clear();
    Edit::DeleteEditorSuite();
    TheGui.del();
  }
  D.del();
  TheApp.windowDel();
  OS::VideoQuit();
  return result;
}

// The tool runs no game: no start-up hooks.
const OE::GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};
