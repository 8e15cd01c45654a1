/*
 * Lets the user walk drives and folders and hands the chosen path to a load or save callback. The
 * current place is folder, the root set by path(), followed by subFolder, the part walked below
 * it; unless empty, both end in a backslash, so names can be appended directly. load() and save()
 * set the mode and activate the dialog, which lists the place anew. After that update() turns keys
 * and clicks into walking, renaming, recycling or choose(). Renaming and recycling go through two
 * helper windows that act on targetName, and the dialog is disabled while either is open.
 */
#include "engine/gui/file_dialog.h"

#include "engine/app/app.h"
#include "engine/app/fatal.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "engine/core/number_text.h"
#include "engine/core/path_part.h"
#include "engine/core/shell_open.h"
#include "engine/gui/gui.h"
#include "platform/os/key_codes.h"

namespace OE {

namespace {

constexpr Int POLISH = 21;

Str Pick(const char16_t* english, const char16_t* polish) { return PickLanguageText(english, POLISH, polish); }

// For a file: (size + 1023) / 1024 with grouped digits and " KB"; empty for drives and folders.
Str SizeText(const void* record) {
  const WindowIO::File& f = *static_cast<const WindowIO::File*>(record);
  if (f.kind != 3) return Str();
  // Rounds up to whole kilobytes: 1 byte and 1024 bytes both give 1, 1025 bytes give 2, and an
  // empty file gives 0.
  Str t = FormatLong((f.size + 1023) / 1024, -1, 3);
  t += u" KB";
  return t;
}

// Lets the size column sort by the number in the record and not by its text, in which "10 KB"
// would come before "9 KB".
const DataMember SizeMember(DATA_INT, UInt(MemberOffset(&WindowIO::File::size)), 8);

// "Name" and "Size", shared by every dialog: built by the manager's create (their names follow
// the language at that moment), released by its del.
ListColumn* Table = nullptr;

// Builds the pair on the first call and returns the same pair until freeColumns(), so what
// initColumns() sets on column 1 reaches the dialogs created afterwards.
ListColumn* Columns() {
  if (!Table)
    Table = new ListColumn[2]{ListColumn(&WindowIO::File::name, 0.9f, Pick(u"Name", u"Nazwa")),
                              ListColumn(SizeText, 0.29f, Pick(u"Size", u"Rozmiar"))};
  return Table;
}

// Backslashes for slashes, and one at the end. A leading slash stays: on this system it is
// what makes a path absolute.
Str Backslashed(Str s) {
  for (Int i = 1; i < s.length; i++)
    if (s.data[i] == u'/') s.data[i] = u'\\';
  // An empty string stays empty, since refresh() lists the drives only when both parts have no
  // length. "a/b" becomes "a\b\" here.
  if (s.length && s.last() != u'\\') s += u'\\';
  return s;
}

Bool EndsWithSeparator(const Str& s) { return s.length && IsSeparator(s.last()); }

WindowIO* Dialog(void* user) { return static_cast<WindowIO*>(user); }

}  // namespace

void WindowIO::freeColumns() {
  delete[] Table;
  // The null makes the next Columns() call build a new pair.
  Table = nullptr;
}

void WindowIO::initColumns() {
  ListColumn* c = Columns();
  c[1].leftAligned = 0;
  c[1].sortMember = &SizeMember;
}

WindowIO::~WindowIO() { WindowIO::del(); }

void WindowIO::del() {
  extension.del();
  dottedExtension.del();
  folder.del();
  subFolder.del();
  targetName.del();
  entries.del();
  Window::del();
  renameWindow.del();
  confirmWindow.del();
  mode = 0;
  // choose() tests both for null before a call, so a deleted dialog has no callback left to run.
  loadFunc = saveFunc = nullptr;
}

// Builds the dialog, its two helper windows and the list, and leaves them hidden until load() or
// save(). The pointer u is kept for the callbacks and passed to them unchanged.
WindowIO& WindowIO::create(Str e, Str dir, Str subfolder, void (*loadF)(Str, void*), void (*saveF)(Str, void*),
                           void* u) {
  Window::create(Rect(-0.7f, -0.64f, 0.7f, 0.64f), Str());
  buttons[2].show();
  Desktop* desk = TheGui.desktop;
  if (desk) desk->addChild(this);

  struct Spec {
    Button* b;
    Rect r;
    const char16_t *en, *pl, *descEn, *descPl;
    void (*f)(void*);
  };
  // Lambdas without captures convert to plain function pointers. They get the dialog back from the
  // this pointer given to setFunc() below, so the dialog must stay at one address while its
  // buttons live.
  const Spec specs[6] = {
      {&ok, Rect(1.02f, -1.05f, 1.32f, -0.98f), u"OK", u"OK", nullptr, nullptr, [](void* d) { Dialog(d)->choose(); }},
      {&cancel, Rect(1.02f, -1.14f, 1.32f, -1.07f), u"Cancel", u"Anuluj", nullptr, nullptr,
       [](void* d) { Dialog(d)->hide(); }},
      {&makeDir, Rect(0.08f, -1.14f, 0.5f, -1.08f), u"Create Directory", u"Utwórz Katalog",
       u"Create Directory using name specified above", u"Utwórz Katalog na podstawie podanej nazwy",
       [](void* d) { Dialog(d)->createDir(); }},
      {&renameButton, Rect(0.08f, -0.12f, 0.42f, -0.06f), u"Rename", u"Zmień Nazwę", u"Rename (F2)",
       u"Zmień nazwę (F2)", [](void* d) { Dialog(d)->rename(); }},
      {&deleteButton, Rect(0.53f, -0.12f, 0.87f, -0.06f), u"Delete", u"Usuń", u"Move to Recycle Bin (Del)",
       u"Przenieś do kosza (Del)", [](void* d) { Dialog(d)->recycle(); }},
      {&exploreButton, Rect(0.98f, -0.12f, 1.32f, -0.06f), u"Explore", u"Eksploruj", u"Open in Windows Explorer (F4)",
       u"Otwórz w Eksploratorze Windows (F4)", [](void* d) { Dialog(d)->explore(); }},
  };
  region.create(Rect(0.08f, -0.93f, 1.32f, -0.15f));
  addChild(&region);
  nameField.create(Rect(0.08f, -1.05f, 0.97f, -0.98f));
  nameField.setFunc([](void* d) { Dialog(d)->updateTitle(); }, this);
  nameField.setDesc(Pick(u"Name", u"Nazwa"));
  addChild(&nameField);
  for (const Spec& s : specs) {
    s.b->create(s.r, Pick(s.en, s.pl));
    s.b->setFunc(s.f, this);
    if (s.descEn) s.b->setDesc(Pick(s.descEn, s.descPl));
    addChild(s.b);
  }

  renameWindow.create(Rect(-0.6f, -0.07f, 0.6f, 0.07f), Str());
  renameWindow.setLevel(1);
  renameWindow.hide();
  if (desk) desk->addChild(&renameWindow);
  // Inside a window y runs from 0 at the top down to -rs.y, so the field fills the window but for
  // a margin of 0.01.
  const Vec2 rs = renameWindow.innerSize();
  renameField.create(Rect(0.01f, -rs.y + 0.01f, rs.x - 0.01f, -0.01f));
  renameWindow.addChild(&renameField);

  confirmWindow.create(Rect(-0.5f, -0.2f, 0.5f, 0.2f), Str());
  confirmWindow.setLevel(1);
  confirmWindow.hide();
  if (desk) desk->addChild(&confirmWindow);
  const float w = confirmWindow.innerSize().x;
  confirmText.create(Rect(w / 2, -0.1f, w / 2, -0.1f),
                     Pick(u"Are you sure you wish to recycle selected item?",
                          u"Czy jesteś pewien że chcesz przenieść\nwybrany element do kosza?"));
  confirmWindow.addChild(&confirmText);
  // The buttons are centred at a quarter and three quarters of the inner width: with w = 1, Yes
  // spans 0.11 to 0.39 and No 0.61 to 0.89.
  yes.create(Rect(w / 4 - 0.14f, -0.285f, w / 4 + 0.14f, -0.215f), Pick(u"Yes", u"Tak"));
  yes.setFunc([](void* d) { Dialog(d)->recycleConfirmed(); }, this);
  no.create(Rect(3 * w / 4 - 0.14f, -0.285f, 3 * w / 4 + 0.14f, -0.215f), Pick(u"No", u"Nie"));
  no.setFunc([](void* d) { Dialog(d)->closeConfirm(); }, this);
  confirmWindow.addChild(&yes);
  confirmWindow.addChild(&no);

  list.create();
  list.setColumns(Columns(), 2, false);
  region.addChild(&list);
  // Rows are grouped by kind, which keeps drives, folders and files apart whichever column sorts
  // them.
  list.setMember(LIST_MEMBER_GROUP, Int(MemberOffset(&File::kind)));
  list.flags |= LIST_GROUP;
  list.sortColumns[0] = 0;
  list.sortDirections[0] = 0;
  list.cursorMode = LIST_CURSOR_ALWAYS;

  MenuNode none;
  menu.create(none);
  menu.hide();

  hide();
  ext(e);
  path(dir, subfolder);
  loadFunc = loadF;
  saveFunc = saveF;
  user = u;
  return *this;
}

// Sets the place without listing it, so a caller that wants to see it must refresh or activate
// afterwards. An empty dir means no root, and up() can then climb as far as the list of drives.
WindowIO& WindowIO::path(Str dir, Str subfolder) {
  if (dir.length) {
    if (!IsAbsolutePath(dir.data)) {
      // A relative folder is taken from the current one: "maps/a" under C:\work ends up as
      // "C:\work\maps\a\" after Backslashed().
      Str abs = CurrentFolder();
      abs += u"\\";
      abs += dir;
      dir = abs;
    }
    folder = Backslashed(dir);
  } else {
    folder.clear();
  }
  subFolder = Backslashed(subfolder);
  return *this;
}

WindowIO& WindowIO::ext(Str e) {
  extension = e;
  // With an empty extension this still holds a single dot, so refresh() and choose() check
  // extension.length before they compare with it.
  dottedExtension = u".";
  dottedExtension += e;
  return *this;
}

WindowIO& WindowIO::load() {
  // The mode has to be set first because updateTitle() picks its wording from it.
  mode = 0;
  updateTitle();
  activate();
  return *this;
}

WindowIO& WindowIO::save() {
  mode = 1;
  updateTitle();
  activate();
  return *this;
}

WindowIO& WindowIO::level(Int l) {
  setLevel(l);
  // The helper windows stay one level higher than the dialog they disable: level(3) gives them 4.
  renameWindow.setLevel(l + 1);
  confirmWindow.setLevel(l + 1);
  return *this;
}

void WindowIO::activate() {
  // With "txt" as the extension, "notes.txt" is shown as "notes"; choose() puts the ending back.
  // The listing that follows picks up changes made on disk since the last activation.
  nameField.set(SkipEnd(nameField.text, dottedExtension.data ? dottedExtension.data : u""), true);
  refresh();
  Window::activate();
}

void WindowIO::hide() {
  Window::hide();
  // The helper windows are children of the desktop and not of the dialog, so they have to be
  // hidden separately.
  renameWindow.hide();
  confirmWindow.hide();
}

Str WindowIO::fullPath() const {
  const Char* t = nameField.text.data ? nameField.text.data : u"";
  // A typed absolute path replaces the current place. Otherwise "C:\a\", "b\" and "c.txt" join to
  // "C:\a\b\c.txt".
  if (IsAbsolutePath(t)) return nameField.text;
  return folder + subFolder + nameField.text;
}

void WindowIO::updateTitle() {
  Str t = mode == 0 ? Pick(u"Load ", u"Wczytaj ") : Pick(u"Save ", u"Zapisz ");
  t += extension;
  t += u" - ";
  t += folder;
  t += subFolder;
  setTitle(t);
}

// ---------------------------------------------------------------- listing and walking

void WindowIO::refresh() {
  entries.clear();
  if (!folder.length && !subFolder.length) {
    FolderIterator it;
    it.startDrives();
    while (it.next()) {
      // Only fixed drives are offered; removable, optical and network ones are passed over.
      if (it.driveType != DRIVE_FIXED) continue;
      File* f = entries.addNew();
      f->kind = 1;
      f->name = it.name;
      // "C:\" is stored as "C:", because enter() appends a backslash of its own.
      if (f->name.length > 1 && IsSeparator(f->name.last())) f->name.removeLast();
    }
  } else {
    FolderIterator it(folder + subFolder, Str());
    while (it.next()) {
      if (!it.name.length || Equal(it.name.data, u".") || Equal(it.name.data, u"..")) continue;
      if (it.stat.attributes & FATTRIB_HIDDEN) continue;
      if (it.stat.type == FSTAT_FOLDER) {
        File* f = entries.addNew();
        f->kind = 2;
        f->name = it.name;
      } else if (it.stat.type == FSTAT_FILE) {
        // The filter applies to files only, so folders remain visible and can be walked whatever
        // the extension.
        if (extension.length && !Ends(it.name.data, dottedExtension.data)) continue;
        File* f = entries.addNew();
        f->kind = 3;
        f->size = Long(it.stat.size);
        f->name = it.name;
      }
    }
  }
  list.setData(entries);
  // The lit row was an index into the old listing and could now mark a different entry.
  list.lit = -1;
  updateTitle();
}

void WindowIO::select(Str name) {
  for (Int i = entries.count - 1; i >= 0; i--)
    if (Equal(entries[i].name.data ? entries[i].name.data : u"", name.data ? name.data : u"")) {
      // i counts entries in the order they were read, while the cursor counts rows as sorted and
      // grouped. A name that isn't found leaves the cursor where it is.
      list.cursor = list.absToVis(i);
      list.scrollTo(list.cursor, true);
      return;
    }
}

void WindowIO::up() {
  // An empty subFolder means the root is reached, and there is no way above it. From "a\b\" the
  // last backslash goes, "b" is remembered, the loop cuts back to "a\", and the folder just left
  // is selected in the new listing.
  if (!EndsWithSeparator(subFolder)) return;
  subFolder.removeLast();
  const Str last = Str(FileNamePart(subFolder.data));
  while (subFolder.length && !EndsWithSeparator(subFolder)) subFolder.removeLast();
  refresh();
  select(last);
}

// The name comes by value, which matters because refresh() clears the entries it was taken from.
void WindowIO::enter(Str name) {
  subFolder += name;
  subFolder += u"\\";
  refresh();
  list.scrollTo(0, true);
}

// ---------------------------------------------------------------- choosing

namespace {

// The Enter the dialog answered, also when more keys came in its frame: queued behind them it
// would reach the source or field the choice opens.
void EatEnter(Keyboard& k) {
  k.eat(OS::DIK_RETURN);
  k.dropQueuedKey(OS::VK_RETURN);
}

}  // namespace

void WindowIO::choose() {
  if (!nameField.text.length) return;
  Keyboard& k = TheKeyboard;
  FileStat st;
  // A name that is itself a drive or folder is walked into and not passed to the callback.
  if (st.readOS(nameField.text) && (st.type == FSTAT_DRIVE || st.type == FSTAT_FOLDER)) {
    EatEnter(k);
    TheMouse.eat(0);
    const Str name = nameField.text;
    // Walking stays below the root: with "C:\a\" as folder, "C:\a\b" sets subFolder to "b\", while
    // a path elsewhere only clears the field.
    if (!folder.length || StartsPath(name.data, folder.data)) {
      const Str keep = folder;
      path(keep, SkipStartPath(name, keep.data ? keep.data : u""));
      refresh();
      list.scrollTo(0, true);
    }
    nameField.clear();
    return;
  }
  EatEnter(k);
  // Hiding comes before the callback, so a callback that opens the dialog again doesn't have it
  // closed behind its back.
  hide();
  Str p = fullPath();
  // With "txt" as the extension, "notes" is passed on as "notes.txt" and "notes.txt" stays as it
  // is.
  if (extension.length && !Ends(p.data ? p.data : u"", dottedExtension.data)) p += dottedExtension;
  void* u = user;
  if (mode == 0) {
    if (void (*f)(Str, void*) = loadFunc) f(p, u);
  } else {
    void (*f)(Str, void*) = saveFunc;
    // Missing folders of the path are made before the callback gets to write there.
    FolderCreateTree(FolderPart(p));
    if (f) f(p, u);
  }
}

void WindowIO::createDir() {
  if (!nameField.text.length) return;
  const Str p = fullPath();
  // On the list of drives a plain name yields no absolute path, so nothing is created. With a root
  // set, the new folder has to lie below it.
  if (!IsAbsolutePath(p.data)) return;
  if (folder.length && !StartsPath(p.data, folder.data)) return;
  if (!FolderCreateTree(p)) return;
  const Str keep = folder;
  // Walks into the new folder: root "C:\a\" and path "C:\a\b\c" give the subFolder "b\c\".
  path(keep, SkipStartPath(p, keep.data ? keep.data : u""));
  refresh();
  nameField.clear();
}

Bool WindowIO::takeTarget(Window& w, Str title) {
  const File* e = cursorEntry();
  if (!e || e->kind == 1) return false;
  // The name is kept apart from the entry, because a refresh before the user confirms would clear
  // the entries.
  targetName = e->name;
  title += u"\"";
  title += targetName;
  title += u"\"";
  w.setTitle(title);
  w.activate();
  return true;
}

// Only opens the window; update() waits for Enter in it and then calls renameConfirmed().
void WindowIO::rename() {
  if (!takeTarget(renameWindow, Pick(u"Rename ", u"Zmień nazwę "))) return;
  renameField.set(targetName, true);
  renameField.selectFileName();
}

void WindowIO::recycle() {
  if (!takeTarget(confirmWindow, Pick(u"Move to Recycle Bin ", u"Przenieś do kosza "))) return;
  yes.activate();
}

void WindowIO::recycleConfirmed() {
  if (FileRecycle(folder + subFolder + targetName, true)) {
    // The field may still hold the name of the file that is now gone.
    nameField.clear();
    refresh();
  }
  closeConfirm();
}

void WindowIO::closeConfirm() { backToList(confirmWindow); }

void WindowIO::backToList(Window& w) {
  w.hide();
  // Enabled here and not left to the next update(), so the list is activated in a dialog that
  // already takes input.
  setDisabled(false);
  list.activate();
}

void WindowIO::explore() {
  if (folder.length || subFolder.length) ShellOpen(folder + subFolder, Str(), false);
}

void WindowIO::renameConfirmed() {
  // update() calls this only with a non-empty field, so name.data can be used below without a null
  // check.
  const Str name = renameField.text;
  const Str from = folder + subFolder + targetName, to = folder + subFolder + name;
  // Renaming onto another existing entry would replace it: refused. Only the entry's own
  // letter case may change.
  Bool taken = FileStat().readOS(to) && !Equal(name.data, targetName.data ? targetName.data : u"");
  // This pass respects letter case, so it finds a listed "A.txt" beside the target "a.txt" where
  // the file system keeps both; the test above lets that pair through.
  for (Int i = 0; i < entries.count && !taken; i++)
    taken = Equal(entries[i].name.data ? entries[i].name.data : u"", name.data, true) &&
            !Equal(entries[i].name.data ? entries[i].name.data : u"", targetName.data ? targetName.data : u"", true);
  if (taken) return;
  // A change of letter case only goes through a free name: the file layer would find the
  // entry itself under the new name.
  Bool done = false;
  if (Equal(name.data, targetName.data ? targetName.data : u"")) {
    // "a.txt" becomes "A.txt" by way of a free name built from "a.txt~", and a failed second step
    // is undone. An unchanged name takes this route too.
    const Str step = UnusedFileName(from + u"~", Str());
    if (step.length && FileRename(from, step)) {
      done = FileRename(step, to);
      if (!done) FileRename(step, from);
    }
  } else {
    done = FileRename(from, to);
  }
  if (done) {
    refresh();
    select(name);
  }
}

// ---------------------------------------------------------------- per frame

void WindowIO::update(const GuiCtx& ctx) {
  Gui& g = TheGui;
  Keyboard& k = TheKeyboard;
  Mouse& m = TheMouse;
  // Taken before Window::update() runs the list, so a cursor moved in this frame can be recognised
  // further down.
  const Int before = list.cursor;
  const Bool justSet = list.dataJustSet != 0;
  Window::update(ctx);
  const Bool escape = k.key == OS::VK_ESCAPE || (m.buttons[2] & KEY_PUSHED);
  if (g.activeWindow == &renameWindow) {
    // The key state is read and not k.key, which holds a single key and may be a different one in
    // a frame with several.
    if ((k.states[OS::DIK_RETURN] & KEY_PUSHED) && renameField.text.length) {
      EatEnter(k);
      // Hiding the rename window activates the dialog again, which lists the folder anew:
      // the rename and its selection come after.
      backToList(renameWindow);
      renameConfirmed();
    } else if (escape) {
      k.eat(OS::DIK_ESCAPE);
      backToList(renameWindow);
    }
  }
  if (g.activeWindow == &confirmWindow && escape) {
    k.eat(OS::DIK_ESCAPE);
    closeConfirm();
  }
  // Worked out again in each frame, so the dialog is enabled however a helper window was closed.
  setDisabled(!renameWindow.hidden || !confirmWindow.hidden);
  if (g.activeWindow != this || disabled) return;

  const Bool listFocus = g.kbFocus == &list;
  // Backspace walks up only with the focus on the list, since in the name field it has to delete
  // text. The mouse buttons need the pointer on the list.
  if ((k.key == OS::VK_BACK && listFocus) ||
      (((m.buttons[1] | m.buttons[4]) & KEY_PUSHED) && g.mouseFocus == &list)) {
    k.eat(OS::DIK_BACK);
    m.eat(1);
    m.eat(4);
    up();
  } else if (!(k.key == OS::VK_ESCAPE || (m.buttons[2] & KEY_PUSHED))) {
    // Function key codes are consecutive, so F1 + 1 is F2 and F1 + 3 further down is F4.
    if (k.key == OS::VK_F1 + 1) {
      k.eat(OS::DIK_F2);
      rename();
    } else if (k.key == OS::VK_DELETE && g.kbFocus != &nameField) {
      k.eat(OS::DIK_DELETE);
      recycle();
    } else if (k.key == OS::VK_F1 + 3) {
      k.eat(OS::DIK_F4);
      explore();
    }
  } else {
    k.eat(OS::DIK_ESCAPE);
    hide();
    return;
  }
  // The name is copied only when the cursor moved or the data was just set; otherwise typed text
  // would be overwritten in every frame. Folders and drives leave the field alone.
  if (list.cursor != before || justSet)
    if (const File* e = cursorEntry())
      if (e->kind == 3) nameField.set(e->name);
  const Bool enterKey = (k.states[OS::DIK_RETURN] & KEY_PUSHED) != 0;
  const Bool doubleClick = (m.buttons[0] & KEY_DOUBLE) && g.mouseFocus == &list;
  // Looked up again because up() may have rebuilt the entries in this same call.
  const File* e = cursorEntry();
  if (e && ((enterKey && listFocus) || doubleClick) && (e->kind == 1 || e->kind == 2)) {
    EatEnter(k);
    m.eat(0);
    enter(e->name);
    return;
  }
  // Enter chooses from the name field as well, while a double click needs an entry under the
  // cursor.
  if (enterKey || (doubleClick && e)) choose();
}

}  // namespace OE
