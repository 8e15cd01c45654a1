#include "editor/app/editor_app.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/app/quit_prompt.h"
#include "editor/assets/data_browser.h"
#include "editor/frame/editor_mode.h"
#include "editor/frame/editor_state.h"
#include "editor/suite/editor_suite.h"
#include "editor/frame/open_file.h"
#include "editor/frame/title_bar.h"
#include "editor/world/world_editor.h"
#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/core/chars.h"
#include "engine/core/fatal_error.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "engine/core/pak.h"
#include "engine/gui/gui.h"
#include "engine/math/scalar.h"
#include "platform/os/utf.h"

namespace OE {
namespace Edit {

EditorStart TheEditorStart;
EditorSettings TheEditorSettings;

namespace {

// The settings as last written (or read): written again only when they differ.
EditorSettings WrittenSettings;

// Keeps the settings each frame while the synchronisation window is closed (an address typed
// and connected is kept at once, not only at the end). It takes no mouse.
struct SettingsKeeper : GuiCustom {
  void update(const GuiCtx& ctx) override {
    GuiCustom::update(ctx);
    if (WorldEdit.syncConnect.hidden) EditorKeepSettings();
  }
  GuiObj* test(const GuiCtx&, const Vec2&) override { return nullptr; }
  void findMouseOver(const GuiCtx&) override {}
};
SettingsKeeper Keeper;

Str FromUtf8(const char* s) { return Str(OS::Utf8ToUtf16(s).c_str()); }

// A path of the command line as an absolute one, from the starting folder.
Str Absolute(const Str& path, const Str& from) {
  if (!path.length || IsAbsolutePath(path.data)) return path;
  if (from.length && from.data[from.length - 1] == u'/') return from + path;
  return from + u"/" + path;
}

Byte TypeOf(const Str& name) {
  FileStat st;
  return st.readOS(name) ? st.type : Byte(FSTAT_NOTHING);
}

Bool ParseSize(const char* v, Int& w, Int& h) {
  char* end = nullptr;
  const long a = std::strtol(v, &end, 10);
  if (end == v || *end != 'x') return false;
  const char* second = end + 1;
  const long b = std::strtol(second, &end, 10);
  if (end == second || *end) return false;
  if (a < EDITOR_MIN_SIZE || a > EDITOR_MAX_SIZE || b < EDITOR_MIN_SIZE || b > EDITOR_MAX_SIZE) return false;
  w = Int(a), h = Int(b);
  return true;
}

// What the start could not find, shown once the suite is up.
Str StartNotice;

}  // namespace

void EditorNotice(const Str& text) {
  std::fprintf(stderr, "oe_editor: %s\n", OS::Utf16ToUtf8(text.data).c_str());
  if (!TheGui.desktop) return;
  TheGui.msgBox(u"Not Found", text);
  if (TheGui.msgBoxes()) FitTitleBar(*TheGui.msgBoxAt(TheGui.msgBoxes() - 1));
}

Bool ParseEditorCommandLine(int argc, const char* const* argv, EditorStart& out, Str& error) {
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    if (!std::strcmp(a, "--data") || !std::strcmp(a, "--size")) {
      if (i + 1 >= argc) {
        error = Str(a) + " needs a value";
        return false;
      }
      const char* v = argv[++i];
      if (a[2] == 'd') {
        out.dataFolder = Absolute(FromUtf8(v), out.startFolder);
      } else if (!ParseSize(v, out.width, out.height)) {
        error = Str("--size takes WIDTHxHEIGHT, each 320 to 16384, not ") + v;
        return false;
      }
      continue;
    }
    if (a[0] == '-' && a[1] == '-') {
      error = Str("unknown option ") + a;
      return false;
    }
    if (out.open.length) {
      error = Str("one world folder or file only");
      return false;
    }
    out.open = Absolute(FromUtf8(a), out.startFolder);
  }
  return true;
}

void OpenGiven(const Str& path) {
  // The browser lists the data folder whatever opens, so that its tab is not empty when a
  // world or a file opens in another editor.
  Str data = GetDataFolder();
  data.tailSlash(false);
  DataBrowser.go(data, Str());
  const Byte type = path.length ? TypeOf(path) : Byte(FSTAT_NOTHING);
  if (type == FSTAT_FOLDER) {
    Str folder = path;
    folder.tailSlash(false);
    if (TypeOf(folder + u"/Edit") == FSTAT_FOLDER || Equal(ExtensionPart(folder).data, u"world")) {
      OpenWorld(folder);
      SetMode(2);
      WorldEdit.lookAtWorld();
      return;
    }
    SetMode(0);
    DataBrowser.go(folder, Str());
    return;
  }
  if (type == FSTAT_FILE) {
    OpenFile(path, false);
    if (CurrentMode() >= 0) return;
    // No editor of its own: shown in the data browser.
    SetMode(0);
    DataBrowser.go(FolderPart(path), FileNamePart(path));
    return;
  }
  SetMode(0);
  if (path.length) EditorNotice(Str(u"\"") + path + u"\" does not exist: nothing was opened.");
}

void SettingsToSuite(const EditorSettings& s) {
  SyncConnect& c = WorldEdit.syncConnect;
  c.lines[0].set(s.syncAddress, true);
  c.lines[1].set(s.syncName, true);
  c.lines[2].set(s.syncWorld, true);
}

void SettingsFromSuite(EditorSettings& s) {
  const SyncConnect& c = WorldEdit.syncConnect;
  s.syncAddress = c.lines[0].text;
  s.syncName = c.lines[1].text;
  s.syncWorld = c.lines[2].text;
  s.dataFolder = GetDataFolder();
  s.dataFolder.tailSlash(false);
}

Bool EditorKeepSettings() {
  EditorSettings& s = TheEditorSettings;
  if (EditorSuiteCreated()) SettingsFromSuite(s);
  if (s == WrittenSettings) return true;
  if (!SaveEditorSettings(TheEditorStart.settingsPath, s)) return false;
  WrittenSettings = s;
  return true;
}

void EditorInitBeforeDisplay() {
  EditorStart& start = TheEditorStart;
  EditorSettings& s = TheEditorSettings;
  if (!start.settingsPath.length) start.settingsPath = EditorSettingsPath();
  LoadEditorSettings(start.settingsPath, s);
  WrittenSettings = s;
  // The command line wins over the settings, and is kept for the next start.
  if (start.dataFolder.length) s.dataFolder = start.dataFolder;
  StartNotice.clear();
  if (!s.dataFolder.length || TypeOf(s.dataFolder) != FSTAT_FOLDER) {
    if (s.dataFolder.length)
      StartNotice = Str(u"The data folder \"") + s.dataFolder + u"\" does not exist: the data folder is \"" +
                    start.startFolder + u"\".";
    s.dataFolder = start.startFolder;
  }
  if (start.width) s.width = start.width, s.height = start.height;
  SetDataFolder(s.dataFolder);

  // The packs beside the program (the current folder is the program's): the engine's, and
  // the game's descriptions and the test scene when they are there.
  if (!LoadedPaks.add(u"Data/Engine.pak")) Exit(u"Can't mount \"Data/Engine.pak\"");
  for (const Char* optional : {u"Data/Desc.pak", u"Data/TestScene.pak"})
    if (FileExists(optional)) LoadedPaks.add(optional);

  TheApp.name(u"Orvane Editor");
  TheApp.flags |= APP_RUN_WHEN_INACTIVE | APP_MINIMIZE_BOX;
  // The window leaves room in the work area for a window manager's frame, whatever size was
  // given or kept: a window as wide or as high as the desktop would be made full screen,
  // without a frame (no title bar, no close button).
  const App::Edges& a = TheApp.workArea;
  const Int roomW = a.right - a.left - FRAME_ROOM_W, roomH = a.bottom - a.top - FRAME_ROOM_H;
  const Bool known = roomW >= EDITOR_MIN_SIZE && roomH >= EDITOR_MIN_SIZE;
  Int w = s.width, h = s.height;
  if (!w || !h) w = known ? roomW : 1280, h = known ? roomH : 800;
  if (known) w = Min(w, roomW), h = Min(h, roomH);
  D.resW = w;
  D.resH = h;
}

Bool EditorInitProgram() {
  if (!TheGui.desktop) return false;
  CreateEditorSuite();
  SettingsToSuite(TheEditorSettings);
  Keeper.create(nullptr);
  TheGui.desktop->addChild(&Keeper);
  TheQuitPrompt.create();
  TheApp.closeCallback = EditorCloseRequest;
  if (StartNotice.length) EditorNotice(StartNotice);
  OpenGiven(TheEditorStart.open);
  return true;
}

void EditorFinishProgram() {
  TheApp.closeCallback = nullptr;
  if (!EditorSuiteCreated()) return;
  TheQuitPrompt.del();
  Keeper.del();
  DeleteEditorSuite();
}

Bool EditorStartUpdate() {
  EditorState.set(0);
  return true;
}

}  // namespace Edit
}  // namespace OE
