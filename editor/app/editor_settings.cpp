/*
 * Keeps the editor's settings in a text file with one "key = value" line for each setting. Loading
 * and saving share the key constants, so a key changed here stops matching in files already
 * written. Values are checked on the way: texts that would break a line are saved as empty, and
 * sizes out of range are read as 0. The equality operator lets a caller skip a save when nothing
 * changed.
 */
#include "editor/app/editor_settings.h"

#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "engine/core/text_file.h"
#include "platform/os/folders.h"
#include "platform/os/utf.h"

namespace OE {
namespace Edit {

namespace {

const char* const KEY_DATA = "DataFolder";
const char* const KEY_WIDTH = "WindowWidth";
const char* const KEY_HEIGHT = "WindowHeight";
const char* const KEY_ADDRESS = "ServerAddress";
const char* const KEY_NAME = "ServerName";
const char* const KEY_WORLD = "ServerWorld";

// An empty text is compared as the literal u"", so its data pointer is not used. The comparison is
// case-sensitive: a change of case alone counts as a changed setting.
Bool Same(const Str& a, const Str& b) { return Equal(a.length ? a.data : u"", b.length ? b.data : u"", true); }

// A value the quoted text of a line can hold: none with a double quote, a tab or a control
// character (it would end the value early and spoil the lines after it).
Str Quotable(const Str& v) {
  // One bad character drops the whole value, not just that character, so a shortened path or name
  // is not kept.
  for (Int i = 0; i < v.length; i++)
    if (v.data[i] == u'"' || v.data[i] < 32) return Str();
  return v;
}

// With the limits 320 and 16384, 319 gives 0 and 320 stays 320.
Int ValidSize(Int v) { return v >= EDITOR_MIN_SIZE && v <= EDITOR_MAX_SIZE ? v : 0; }

}  // namespace

bool EditorSettings::operator==(const EditorSettings& o) const {
  return Same(dataFolder, o.dataFolder) && width == o.width && height == o.height && Same(syncAddress, o.syncAddress) &&
         Same(syncName, o.syncName) && Same(syncWorld, o.syncWorld);
}

Str EditorSettingsPath() {
  const std::string folder = OS::AppDataFolder();
  if (folder.empty()) return Str();
  return Str(OS::Utf8ToUtf16(folder + "/Savanora/Editor.dat").c_str());
}

Bool LoadEditorSettings(const Str& path, EditorSettings& s) {
  TextFile f;
  if (!path.length || !f.openRead(path)) return false;
  // Keys may come in any order, and of a repeated key the last value wins. The values go straight
  // into s, so defaults must be set before the call.
  while (f.nextWord()) {
    if (f.text == KEY_DATA)
      s.dataFolder = f.getQuoted();
    else if (f.text == KEY_WIDTH)
      s.width = ValidSize(f.getInt());
    else if (f.text == KEY_HEIGHT)
      s.height = ValidSize(f.getInt());
    else if (f.text == KEY_ADDRESS)
      s.syncAddress = f.getQuoted();
    else if (f.text == KEY_NAME)
      s.syncName = f.getQuoted();
    else if (f.text == KEY_WORLD)
      s.syncWorld = f.getQuoted();
  }
  return true;
}

Bool SaveEditorSettings(const Str& path, const EditorSettings& s) {
  if (!path.length) return false;
  _Memc<Str> lines;
  auto text = [&](const char* key, const Str& value) { lines.add(Str(key) + u" = \"" + Quotable(value) + u"\""); };
  auto number = [&](const char* key, Int value) { lines.add(Str(key) + u" = " + value); };
  text(KEY_DATA, s.dataFolder);
  number(KEY_WIDTH, s.width);
  number(KEY_HEIGHT, s.height);
  text(KEY_ADDRESS, s.syncAddress);
  text(KEY_NAME, s.syncName);
  text(KEY_WORLD, s.syncWorld);

  const Str folder = FolderPart(path);
  if (folder.length) FolderCreateTree(folder);
  return WriteTextLines(path, lines);
}

}  // namespace Edit
}  // namespace OE
