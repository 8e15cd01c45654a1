/*
 * Keeps the list of player profiles in a text file inside the user's data folder and derives the
 * names of their save files. load must come first, because it sets the folder and path that the
 * other methods build on. add and remove change the list in memory and then write the whole file
 * again through save. The active index points into that list, so changes to the list have to keep
 * the two in step.
 */
#include "game/frame/profiles.h"

#include "engine/core/chars.h"
#include "engine/core/file_system.h"
#include "engine/core/text_file.h"
#include "game/frame/data_files.h"
#include "game/frame/text_write.h"
#include "platform/os/folders.h"
#include "platform/os/utf.h"

namespace SVGame {

using namespace OE;

void FixPathSlashes(Str& path) {
  for (Int i = 0; i < path.length; i++)
    if (path.data[i] == u'\\') path.data[i] = u'/';
}

Str UserDataFolder() {
  const std::string folder = OS::AppDataFolder();
  if (folder.empty()) return Str();
  Str s(OS::Utf8ToUtf16(folder + "/").c_str());
  FixPathSlashes(s);
  return s;
}

Bool IsPlainFileName(const Str& name) {
  if (!name.length || Equal(name.data, u".", true) || Equal(name.data, u"..", true)) return false;
  for (Int i = 0; i < name.length; i++) {
    const Char c = name.data[i];
    if (c < 32 || c == u'/' || c == u'\\') return false;
  }
  return true;
}

Str SaveFileNameFor(const Str& name, const char* ending) {
  Str s;
  for (Int i = 0; i < name.length; i++) {
    const Char c = name.data[i];
    // With the ending ".sav", the name "a:b?" gives "ab.sav".
    if (c >= 32 && !HasChar(u"<>:\"/\\|?*", c)) s += c;
  }
  return s + ending;
}

namespace {

// A save-file name read from the file, or one made from the profile's name when it could reach
// outside the game's folder.
Str CheckedSaveFile(const Str& read, const Str& profileName, const char* ending) {
  return IsPlainFileName(read) ? read : SaveFileNameFor(profileName, ending);
}

}  // namespace

Bool ProfilesManager::load(const Str& fileName) {
  // Without a user data folder there is no place for the file.
  const Str data = UserDataFolder();
  if (!data.length) return false;
  folder = data + TitleFolder;
  path = folder + fileName;
  TextFile f;
  if (!f.openRead(path)) {
    // A file that does not open is replaced by an empty one; the profile list and the active index
    // stay as they were.
    _Memc<Str> none;
    return WriteTextLines(path, none);
  }
  // A profile is complete at its "ProfileSaveFileCopy", with the name and save file read
  // last before it.
  Str name, save;
  while (f.nextWord()) {
    if (f.text == "ActiveProfile") {
      active = f.getInt();
    } else if (f.text == "ProfileName") {
      name = f.getQuoted();
    } else if (f.text == "ProfileSaveFile") {
      save = f.getQuoted();
    } else if (f.text == "ProfileSaveFileCopy") {
      Profile& p = *profiles.addNew();
      p.name = name;
      p.saveFile = CheckedSaveFile(save, name, ".sav");
      // The copy's name is read straight from the line at hand, while name and save were gathered
      // from the lines before it.
      p.saveFileCopy = CheckedSaveFile(f.getQuoted(), name, "_copy.sav");
    }
  }
  // The index stands in the file before the profiles, so it can be limited only now that their
  // count is known. With two profiles a stored 5 becomes 1, and without profiles it becomes -1.
  if (active < -1) active = -1;
  if (active > profiles.count - 1) active = profiles.count - 1;
  return true;
}

Bool ProfilesManager::save() {
  _Memc<Str> lines;
  lines.add(Str("ActiveProfile = ") + active);
  lines.add(Str());
  for (Int i = 0; i < profiles.count; i++) {
    const Profile& p = profiles[i];
    lines.add(Str("ProfileName = \"") + p.name + '"');
    lines.add(Str("ProfileSaveFile = \"") + p.saveFile + '"');
    lines.add(Str("ProfileSaveFileCopy = \"") + p.saveFileCopy + '"');
    lines.add(Str());
  }
  return WriteTextLines(path, lines);
}

Int ProfilesManager::add(const Str& name) {
  // Names are unique within the list, because find returns just the first match.
  if (find(name) != -1) return -1;
  Profile& p = *profiles.addNew();
  p.name = name;
  p.saveFile = SaveFileNameFor(name, ".sav");
  p.saveFileCopy = SaveFileNameFor(name, "_copy.sav");
  save();
  return 1;
}

void ProfilesManager::remove(Int index) {
  if (index < 0 || index >= profiles.count) return;
  // This refers to the entry in the list, so the files are deleted before the entry is removed.
  const Profile& p = profiles[index];
  if (IsPlainFileName(p.saveFile)) FileDelete(folder + p.saveFile);
  if (IsPlainFileName(p.saveFileCopy)) FileDelete(folder + p.saveFileCopy);
  // Later entries move down by one: with profile 3 active, removing profile 1 makes the active
  // index 2.
  if (index < active) active--;
  profiles.remove(index, true);
  save();
}

Int ProfilesManager::find(const Str& name) const {
  for (Int i = 0; i < profiles.count; i++)
    if (Equal(profiles[i].name.data, name.data)) return i;
  return -1;
}

Str ProfilesManager::saveFile() const {
  if (active < 0 || active >= profiles.count) return Str();
  return folder + profiles[active].saveFile;
}

Str ProfilesManager::saveFileCopy() const {
  if (active < 0 || active >= profiles.count) return Str();
  return folder + profiles[active].saveFileCopy;
}

}  // namespace SVGame
