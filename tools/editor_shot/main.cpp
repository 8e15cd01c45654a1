// editor_shot: draws an editor of the suite offscreen and writes it as a PNG: the model editor
// in its animation mode (the two-bone tube of the test scene with a generated animation), the
// GUI editor with a small loaded layout, the data browser listing the packs' top level, the
// code editor with a small project and one of its sources open, or the world editor in its
// object mode over the fixture world of data/editorfixtures. It
// opens the display in a window of the given size (SDL's off-screen driver works) and mounts
// Data/Engine.pak and Data/TestScene.pak of the current folder, else of its own folder.
// With --material it draws the material editor with the test scene's sphere material instead;
// with --import, the model editor's mesh mode over that model file imported with its first part
// selected: the engine files are written into the folder --out names (made when missing),
// else into a temporary folder removed at the end; never beside the model. With --window, after
// writing the picture it goes on running the editor in its window, taking the mouse and keys,
// until the window is closed.
//   editor_shot OUT.png [--size WxH] [--material | --import MODEL [--out FOLDER]] [--view model|gui|browser|code|world] [--window]
// Exit code 0 on success, 1 when something failed (told on standard error, as is an output
// folder it cannot write), 2 for bad usage.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/app/app.h"
#include "engine/app/app_steps.h"
#include "engine/app/game_hooks.h"
#include "editor/frame/editor_state.h"
#include "engine/core/frame_clock.h"
#include "engine/core/pak.h"
#include "platform/os/utf.h"
#include "platform/os/video.h"
#include "tools/common/data_folder.h"
#include "tools/common/output_folder.h"
#include "tools/editor_shot/editor_shot.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

// The editors' fixture folder beside the packs: data/editorfixtures of the build folder.
OE::Str WorldShotFixtures() { return OE::CurrentFolder() + u"/data/editorfixtures"; }

int Usage() {
  std::fprintf(stderr,
               "usage: editor_shot OUT.png [--size WxH] [--material | --import MODEL [--out FOLDER]] "
               "[--view model|gui|browser|code|world] [--window]\n");
  return 2;
}

bool ParseInt(const char* s, long lo, long hi, long& out) {
  char* end = nullptr;
  out = std::strtol(s, &end, 10);
  return end != s && *end == 0 && out >= lo && out <= hi;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace OE;
  if (argc < 2) return Usage();
  std::string out = argv[1];
  long w = 640, h = 480;
  bool material = false, window = false;
  std::string view = "model";
  std::string model, folder;
  for (int i = 2; i < argc; i++) {
    const std::string a = argv[i];
    if (a == "--material") {
      material = true;
      continue;
    }
    if (a == "--window") {
      window = true;
      continue;
    }
    if (a == "--import" && i + 1 < argc) {
      model = argv[++i];
      continue;
    }
    if (a == "--out" && i + 1 < argc) {
      folder = argv[++i];
      continue;
    }
    if ((a != "--size" && a != "--view") || i + 1 >= argc) return Usage();
    if (a == "--view") {
      view = argv[++i];
      if (view != "model" && view != "gui" && view != "browser" && view != "code" && view != "world") return Usage();
      continue;
    }
    const char* v = argv[++i];
    const char* x = std::strchr(v, 'x');
    if (!x) return Usage();
    const std::string ws(v, x);
    if (!ParseInt(ws.c_str(), 64, 4096, w) || !ParseInt(x + 1, 64, 4096, h)) return Usage();
  }
  if (!folder.empty() && model.empty()) return Usage();
  out = ToolData::Absolute(out);
  model = ToolData::Absolute(model);
  folder = ToolData::Absolute(folder);
  if (!ToolData::EnterDataFolder()) {
    std::fprintf(stderr, "editor_shot: no Data/Engine.pak in the current folder or beside the program\n");
    return 1;
  }
  if (!OS::VideoInit()) {
    std::fprintf(stderr, "editor_shot: no video\n");
    return 1;
  }
  if (!LoadedPaks.add(u"Data/Engine.pak") || !LoadedPaks.add(u"Data/TestScene.pak")) {
    std::fprintf(stderr, "editor_shot: can't mount Data/Engine.pak and Data/TestScene.pak\n");
    return 1;
  }
  // The import's files: the folder named, else a temporary one.
  std::string imported, error;
  if (!model.empty()) {
    imported = folder.empty() ? ToolOutput::MakeTemporary("editor_shot", error) : ToolOutput::Prepare(folder, error);
    if (imported.empty()) {
      std::fprintf(stderr, "editor_shot: can't write to the folder %s: %s\n",
                   folder.empty() ? "for the imported files" : folder.c_str(), error.c_str());
      OS::VideoQuit();
      return 1;
    }
  }
  OS::DesktopSize(TheApp.desktopW, TheApp.desktopH);
  TheApp.horizontalAlign = -1;
  TheApp.verticalAlign = 1;
  D.resW = Int(w);
  D.resH = Int(h);
  TheApp.windowCreate();
  D.create();
  int code = 0;
  if (!model.empty() &&
      !EditorShot::PrepareImport(Str(OS::Utf8ToUtf16(model).c_str()), Str(OS::Utf8ToUtf16(imported).c_str()))) {
    std::fprintf(stderr, "editor_shot: %s gave no mesh\n", model.c_str());
    code = 1;
  } else if (model.empty() && !(material          ? EditorShot::PrepareMaterial()
                                : view == "gui"     ? EditorShot::PrepareGuiEditor()
                                : view == "browser" ? EditorShot::PrepareBrowser()
                                : view == "code"    ? EditorShot::PrepareCode()
                                : view == "world"   ? EditorShot::PrepareWorld(WorldShotFixtures())
                                                    : EditorShot::Prepare())) {
    std::fprintf(stderr, "editor_shot: the %s view could not be set up\n", material ? "material" : view.c_str());
    code = 1;
  } else {
    D.beginScene();
    Int pw = 0, ph = 0;
    const std::vector<uint8_t> rgba = EditorShot::Draw(pw, ph);
    D.endScene();
    if (rgba.empty() || !stbi_write_png(out.c_str(), pw, ph, 4, rgba.data(), pw * 4)) {
      std::fprintf(stderr, "editor_shot: can't write %s\n", out.c_str());
      code = 1;
    }
    if (window && !code && InputDevicesCreate()) {
      Clock.init();
      TheApp.flags |= APP_RUN_WHEN_INACTIVE;
      Edit::EditorState.set(0);
      TheApp.loop();
      InputDevicesDel();
    }
  }
  EditorShot::Finish();
  D.del();
  TheApp.windowDel();
  OS::VideoQuit();
  if (!model.empty() && folder.empty()) ToolOutput::Remove(imported);
  return code;
}

// The screenshot program runs no game: no start-up hooks.
const OE::GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};
