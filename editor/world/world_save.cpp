// Saving the world in place: the session's temp folder copied into the world's "Edit" folder,
// every file first written beside its target under a temporary name and checked, then all of
// them renamed over their targets. A failure leaves the old files as they were.

#include <cstring>
#include <vector>

#include "editor/world/area.h"
#include "editor/world/world_editor.h"
#include "engine/app/fatal.h"
#include "engine/core/chars.h"
#include "engine/core/file_system.h"
#include "engine/gui/gui.h"
#include "engine/math/rect.h"

namespace OE {
namespace Edit {

namespace {

constexpr const Char* SAVING = u".saving";

struct Copy {
  Str source, target;
  DateTime modified;
};

Bool ListFile(const Char* path, FileStat& st, void* user) {
  auto& list = *static_cast<std::vector<Copy>*>(user);
  if (st.type == FSTAT_FILE) list.push_back({Str(path), Str(), st.modified});
  return true;
}

// Writes source into name and reads it back; true when both hold the same bytes.
Bool WriteChecked(const Str& source, const Str& name) {
  File in, out;
  if (!in.openReadOS(source) || !out.openWrite(name)) return false;
  Byte buffer[65536];
  Bool ok = true;
  for (;;) {
    Int got = in.getUpTo(buffer, Int(sizeof(buffer)));
    if (got <= 0) break;
    if (!out.put(buffer, got)) {
      ok = false;
      break;
    }
  }
  ok = out.close() && ok;
  if (!ok) return false;
  File a, b;
  if (!a.openReadOS(source) || !b.openReadOS(name) || a.size != b.size) return false;
  Byte other[65536];
  for (;;) {
    Int n = a.getUpTo(buffer, Int(sizeof(buffer)));
    if (n <= 0) return true;
    if (b.getUpTo(other, n) != n || std::memcmp(buffer, other, size_t(n))) return false;
  }
}

// True when the two files hold the same bytes.
Bool SameBytes(const Str& a, const Str& b) {
  File fa, fb;
  if (!fa.openReadOS(a) || !fb.openReadOS(b) || fa.size != fb.size) return false;
  Byte one[65536], other[65536];
  for (;;) {
    const Int n = fa.getUpTo(one, Int(sizeof(one)));
    if (n <= 0) return true;
    if (fb.getUpTo(other, n) != n || std::memcmp(one, other, size_t(n))) return false;
  }
}

// A session file of the world's content: its areas and global objects (a path below the
// session folder, from its separator on).
Bool ContentFile(const Char* rel) {
  while (*rel == u'/' || *rel == u'\\') rel++;
  for (const Char* folder : {u"Area", u"Global"}) {
    const Int n = Length(folder);
    if (Starts(rel, folder) && (rel[n] == u'/' || rel[n] == u'\\')) return true;
  }
  return false;
}

void SaveFolderChosen(Str path, void*) {
  if (!path.length) return;
  FolderCreateTree(path + u"/Edit");
  WorldEdit.setFolders(path, WorldEdit.tempFolder);
  WorldEdit.saveInPlace();
}

}  // namespace

void WorldEditor::flushKeepingSelection() {
  // The flush deselects every object; those of loaded areas (which stay in memory) are
  // selected again, so that a save does not lose the user's selection.
  _Memc<WorldObject*> kept;
  for (Int i = 0; i < selection.count; i++) {
    WorldObject* o = selection[i];
    const Area* a = o && o->areaCell ? static_cast<const Area*>(o->areaCell->data) : nullptr;
    if (a && Inside(a->xy(), loadedRect)) kept.add(o);
  }
  flush();
  if (kept.count) {
    selectionChangeDepth++;
    for (Int i = 0; i < kept.count; i++) setSelected(kept[i], true);
    endSelectionChange();
  }
}

Bool WorldEditor::unsavedChanges() {
  if (!tempFolder.length) return false;
  flushKeepingSelection();
  std::vector<Copy> files;
  ForEachFile(tempFolder, ListFile, false, true, &files);
  for (const Copy& c : files) {
    const Char* rel = c.source.data + tempFolder.length;
    if (!worldFolder.length) {
      // A world never saved: its settings alone are no work to lose.
      if (ContentFile(rel)) return true;
    } else if (!SameBytes(c.source, editFolder + rel)) {
      return true;
    }
  }
  return false;
}

Bool WorldEditor::saveInPlace() {
  flushKeepingSelection();
  if (!worldFolder.length) {
    // A world never saved: its folder is asked for first.
    WindowIO& io = dialogs[0];
    if (!io.loadFunc && !io.saveFunc) io.create(Str(), Str(), Str(), nullptr, SaveFolderChosen);
    io.save();
    return false;
  }
  FolderCreateTree(editFolder);
  std::vector<Copy> files;
  ForEachFile(tempFolder, ListFile, false, true, &files);
  Int skip = tempFolder.length;
  Bool ok = true;
  for (Copy& c : files) {
    c.target = editFolder + (c.source.data + skip);
    Str folder = c.target;
    // The target's folder.
    Int cut = folder.length;
    while (cut > 0 && folder.data[cut - 1] != u'/' && folder.data[cut - 1] != u'\\') cut--;
    if (cut > 0) {
      folder.clip(cut - 1);
      FolderCreateTree(folder);
    }
    if (!WriteChecked(c.source, c.target + SAVING)) {
      ok = false;
      break;
    }
  }
  if (ok) {
    for (Copy& c : files) {
      if (!FileRename(c.target + SAVING, c.target)) {
        ok = false;
        break;
      }
      SetFileModified(c.target, c.modified);
    }
  }
  for (Copy& c : files)
    if (c.target.length) FileDelete(c.target + SAVING);
  if (!ok)
    TheGui.msgBox(PickLanguageText(u"Error", 21, u"B\u0142\u0105d", 7, u"Fehler", 25, u"\u041e\u0448\u0438\u0431\u043a\u0430", 22, u"Erro"),
                  PickLanguageText(u"Can't save the world into \"", 21, u"Nie mo\u017cna zapisa\u0107 \u015bwiata w \"", 7,
                                   u"Die Welt kann nicht gespeichert werden in \"", 25,
                                   u"\u041d\u0435 \u0443\u0434\u0430\u0451\u0442\u0441\u044f \u0441\u043e\u0445\u0440\u0430\u043d\u0438\u0442\u044c \u043c\u0438\u0440 \u0432 \"",
                                   22, u"N\u00e3o \u00e9 poss\u00edvel gravar o mundo em \"") +
                      editFolder + u"\"");
  return ok;
}

}  // namespace Edit
}  // namespace OE
