// The editing-sessions window: listing, resuming and removing sessions.

#include "editor/world/world_sessions.h"

#include "editor/frame/editor_mode.h"
#include "editor/world/world_editor.h"
#include "engine/app/fatal.h"
#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "engine/graphics/text_style.h"

namespace OE {
namespace Edit {

namespace {

// The style is made on the first call and never freed; the rows all share this one object, so a
// change to it shows in each of them.
TextStyle* RowStyle() {
  static TextStyle* style = nullptr;
  if (!style) {
    style = new TextStyle(DefaultTextStyle);
    style->align = Vec2(1, -1);
    // Dark on the region's light ground at the buttons' size, without the default's halo.
    style->size = Vec2(0.04f, 0.04f);
    style->shadow = 0;
    style->color = Color(0, 0, 0, 255);
  }
  return style;
}

// Case matters here. The length is checked before each character is read, so a name shorter than
// the prefix gives false, and an empty prefix matches everything.
Bool StartsWith(const Str& s, const Char* prefix) {
  Int i = 0;
  for (; prefix[i]; i++)
    if (i >= s.length || s.data[i] != prefix[i]) return false;
  return true;
}

// The pointer is the row address that open hands to setFunc, so a row must stay at its address for
// as long as its buttons exist.
void ResumeChosen(void* row) { WorldEdit.sessions.resume(*static_cast<WorldEditSessions::Session*>(row)); }
void RemoveChosen(void* row) { WorldEdit.sessions.remove(*static_cast<WorldEditSessions::Session*>(row)); }
void NewSessionChosen(void*) {
  WorldEditSessions& s = WorldEdit.sessions;
  WorldEdit.openWorld(s.world, Str());
  WorldEdit.lookAtWorld();
  s.hide();
}
void CloseChosen(void*) { WorldEdit.sessions.hide(); }

}  // namespace

// Child positions count down from the window's top edge: the list ends at -0.66 and the two
// buttons lie below it, from -0.69 to -0.76.
void WorldEditSessions::create() {
  ClosableWindow::create(Rect(-0.7f, -0.45f, 0.7f, 0.45f),
                         PickLanguageText(u"Editing Sessions", 21, u"Sesje edycji", 7, u"Bearbeitungssitzungen", 25,
                                          u"\u0421\u0435\u0430\u043d\u0441\u044b \u0440\u0435\u0434\u0430\u043a\u0442\u0438\u0440\u043e\u0432\u0430\u043d\u0438\u044f",
                                          22, u"Sess\u00f5es de edi\u00e7\u00e3o"));
  region.create(Rect(0.02f, -0.66f, 1.36f, -0.02f));
  buttons[0].create(Rect(0.3f, -0.76f, 0.66f, -0.69f),
                    PickLanguageText(u"New Session", 21, u"Nowa sesja", 7, u"Neue Sitzung", 25,
                                     u"\u041d\u043e\u0432\u044b\u0439 \u0441\u0435\u0430\u043d\u0441", 22, u"Nova sess\u00e3o"));
  buttons[0].setFunc(NewSessionChosen);
  buttons[1].create(Rect(0.72f, -0.76f, 0.98f, -0.69f),
                    PickLanguageText(u"Close", 21, u"Zamknij", 7, u"Schlie\u00dfen", 25,
                                     u"\u0417\u0430\u043a\u0440\u044b\u0442\u044c", 22, u"Fechar"));
  buttons[1].setFunc(CloseChosen);
  addChild(&region);
  addChild(&buttons[0]);
  addChild(&buttons[1]);
}

// The widgets of each row are deleted while the row still exists; only then does the pool drop its
// elements.
void WorldEditSessions::clearRows() {
  for (Int i = rows.count() - 1; i >= 0; i--) {
    Session& r = row(i);
    r.name.del();
    r.resume.del();
    r.remove.del();
  }
  rows.clear();
}

// Without a world the bare folder name is returned, relative to the current folder, which is the
// one open lists in that case.
Str WorldEditSessions::folderOf(const Session& r) const {
  return world.length ? world + u"/" + r.name.text : r.name.text;
}

void WorldEditSessions::open(Str w) {
  world = w;
  clearRows();
  const Char* prefix = world.length ? u"Temp " : u"World Editor Temp ";
  Str own = FileNamePart(WorldEdit.tempFolder);
  // ComparePath gives zero for equal paths. Only when the listed world is the one being edited can
  // the running session's folder be among those found; it is skipped below, so it can't be resumed
  // or removed from under the editor.
  Bool sameWorld = world.length && WorldEdit.worldFolder.length && !ComparePath(world.data, WorldEdit.worldFolder.data);
  Int n = 0;
  for (FolderIterator it(world.length ? world : CurrentFolder(), Str()); it.next();) {
    if (it.stat.type != FSTAT_FOLDER || !StartsWith(it.name, prefix)) continue;
    if (sameWorld && !ComparePath(it.name.data, own.data)) continue;
    Session& r = *static_cast<Session*>(rows.addNew());
    // n grows only for folders that pass the filters, so the rows have no gaps: the first spans 0
    // to -0.05, the second -0.06 to -0.11.
    float y = -0.06f * float(n++);
    r.name.create(Rect(0.03f, y - 0.05f, 0.78f, y), it.name, RowStyle());
    r.resume.create(Rect(0.8f, y - 0.05f, 1.0f, y),
                    PickLanguageText(u"Resume", 21, u"Wzn\u00f3w", 7, u"Fortsetzen", 25,
                                     u"\u041f\u0440\u043e\u0434\u043e\u043b\u0436\u0438\u0442\u044c", 22, u"Retomar"));
    r.resume.setFunc(ResumeChosen, &r);
    r.remove.create(Rect(1.05f, y - 0.05f, 1.25f, y),
                    PickLanguageText(u"Remove", 21, u"Usu\u0144", 7, u"Entfernen", 25,
                                     u"\u0423\u0434\u0430\u043b\u0438\u0442\u044c", 22, u"Remover"));
    r.remove.setFunc(RemoveChosen, &r);
    region.addChild(&r.name);
    region.addChild(&r.resume);
    region.addChild(&r.remove);
  }
  region.virtualSize(nullptr);
  if (rows.count()) {
    if (CurrentMode() == 2) activate();
  } else if (world.length) {
    WorldEdit.openWorld(world, Str());
  }
}

void WorldEditSessions::resume(Session& r) {
  // Taken as a separate string before the world is opened, so the path no longer depends on the
  // row.
  Str folder = folderOf(r);
  WorldEdit.openWorld(world, folder);
  WorldEdit.lookAtWorld();
  hide();
}

void WorldEditSessions::remove(Session& r) {
  // The path is built from the text of r.name, so this must come before the widgets are deleted.
  FileRecycle(folderOf(r), true);
  r.name.del();
  r.resume.del();
  r.remove.del();
  // Ends the life of r, so it has to stay last. The other rows keep the positions open gave them.
  rows.removeData(&r, true);
}

}  // namespace Edit
}  // namespace OE
