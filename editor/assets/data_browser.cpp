/*
 * Lists a folder from the disk and the packs, sets it against the server's copy, and can list the
 * files of its subfolders too. Control runs through go: it sets the folder, drops the old server
 * entries, calls listFolder and, inside the data folder, asks the server for its list. Entries
 * live in files[], and setListData hands them to the list widgets through the current filter.
 * compare marks differences only once the server's list has arrived. Threads share this state:
 * listsLock covers the folder change and the server's list, previewLock the preview queue.
 */
#include "editor/assets/data_browser.h"

#include "editor/sync/sync_message.h"
#include "engine/graphics/material.h"
#include "engine/mesh/object.h"
#include "engine/app/display.h"
#include "engine/app/mouse.h"
#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "engine/core/number_text.h"
#include "engine/core/sort.h"
#include "engine/gui/gui.h"

namespace OE {
namespace Edit {

namespace {

const Char* const KindIcons[4] = {u"gui/file.gfx", u"gui/drive.gfx", u"gui/folder.gfx", u"gui/file.gfx"};

// A type outside the drive to file range falls back to entry 0, the file icon, so the index stays
// inside the array.
const Char* KindIcon(Int type) { return KindIcons[type >= BROWSER_DRIVE && type <= BROWSER_FILE ? type : 0]; }

// Orders names without regard to case. CompareToName must keep the same order, because it searches
// lists that were sorted with this one.
Int CompareNames(const void* a, const void* b) {
  return Compare(static_cast<const DataBrowserClass::File*>(a)->name.data,
                 static_cast<const DataBrowserClass::File*>(b)->name.data, false);
}

// The searched value of a binary search is a name.
Int CompareToName(const void* a, const void* b) {
  return Compare(static_cast<const DataBrowserClass::File*>(a)->name.data, static_cast<const Str*>(b)->data, false);
}

// The comparison is case-sensitive, so ext must be lower case already; File::setup and
// AddToAllFiles both store it that way.
Bool ExtIs(const Str& ext, const Char* name) { return Equal(ext.data, name, true); }

// A pack inside a world folder: its two copies conflict when their times differ
// at all.
Bool IsWorldPak(const DataBrowserClass::File& f, const Str& folder) {
  // The slash is added before the search so that a pack directly in the world folder counts too:
  // folder "a.world" and name "b.pak" give "a.world/b.pak", which contains ".world/".
  if (!ExtIs(f.ext, u"pak")) return false;
  const Str path = folder + u"/" + f.name;
  return Contains(path.data, u".world/") || Contains(path.data, u".world\\");
}

// The entries of one list marked against their namesakes in the other, sorted,
// list.
void CompareLists(Memb<DataBrowserClass::File>& mine, Memb<DataBrowserClass::File>& other, const Str& folder) {
  // Only the list searched has to be sorted; the order in which this one is walked does not
  // matter.
  for (Int i = mine.count - 1; i >= 0; i--) {
    DataBrowserClass::File& f = mine[i];
    if (f.type != BROWSER_FILE) continue;
    Bool found = false;
    const Int at = BinarySearch(other, &f.name, found, CompareToName);
    if (!found) {
      // An entry without a namesake counts as newer: it exists on this side only.
      f.newer = 1;
      continue;
    }
    DataBrowserClass::File& o = other[at];
    if (!IsWorldPak(f, folder)) {
      // Only the later side is handled here, marking both entries. When the other entry is the
      // later one, the call with the lists swapped marks the pair, which is why compare runs both
      // directions.
      if (Compare(f.time_local, o.time_local) > 0) {
        f.newer = 1;
        o.older = 1;
      }
    } else if (Compare(f.time_local, o.time_local) != 0) {
      f.conflict = o.conflict = 1;
    }
  }
}

Bool AddToAllFiles(const Char* path, FileStat& stat, void* user) {
  DataBrowserClass& b = *static_cast<DataBrowserClass*>(user);
  const Str full(path);
  const Str ext = ToLowerCase(ExtensionPart(full));
  // Of the folders only those with the extension "world" are listed, since a world is a folder
  // that is opened as one item. Returning true goes on with the next entry.
  if (stat.type == FSTAT_FOLDER && !Equal(ext.data, u"world", true)) return true;
  DataBrowserClass::File& f = *b.files[LIST_ALL_FILES].addNew();
  f.name = FileNamePart(full);
  f.folder = FolderPart(full);
  f.type = stat.type;
  f.ext = ext;
  f.desc = full + u"\nPress 2xLMB to open file location\nPress MMB to close file listing";
  f.icon.get(KindIcon(f.type));  // until the preview worker has been at it
  return true;
}

}  // namespace

// ---------------------------------------------------------------- entries

void DataBrowserClass::File::setup() {
  // Derives the extension, description, icon and colour from the other fields, so name, type,
  // size, version and the state flags must be set before the call.
  ext = ToLowerCase(ExtensionPart(name));
  desc = Str(u"\"") + name + u"\"\n";
  if (type == BROWSER_DRIVE)
    desc = desc + u"Drive";
  else if (type == BROWSER_FOLDER)
    desc = desc + u"Folder";
  else if (size >= 0)
    desc = desc + FormatLong(size, -1, 3) + u" bytes";
  desc = desc + (version ? u"\nDouble-Click to restore this version"
                         : u"\nPress MMB to list all files from current level "
                           u"and sub-folders");
  icon.get(KindIcon(type));
  setColor();
}

// The first matching state decides, so the order is the priority. An entry that is both in
// conflict and missing from the disk is yellow, and one that is newer and read-only is green, not
// faded.
void DataBrowserClass::File::setColor() {
  if (conflict)
    color = Color(220, 220, 0, 255);
  else if (!on_disk)
    color = Color(0, 0, 0, 80);
  else if (newer)
    color = Color(0, 160, 0, 255);
  else if (older)
    color = Color(255, 0, 0, 255);
  else if (attr)
    color = Color(0, 0, 0, 128);
  else
    color = Color(0, 0, 0, 255);
}

Str DataBrowserClass::File::fullPath() const {
  Str f = folder;
  f.tailSlash(true);
  return f + name;
}

// ---------------------------------------------------------------- the browser

DataBrowserClass::DataBrowserClass() {
  // The nested widgets and links reach the browser's lists and counters through these back
  // pointers, which are set once here and hold as long as the browser stays at its address.
  filterTabs.browser = this;
  for (Int i = 0; i < 2; i++) {
    progress[i].browser = this;
    progress[i].pair = i;
  }
  for (MaterialImage& m : materialImages) m.browser = this;
  for (ServerLink& l : links) l.owner = this;
}

DataBrowserClass::~DataBrowserClass() { shutdown(); }

Bool DataBrowserClass::inDataFolder() const {
  // An empty data folder is ruled out first: no folder then counts as inside it, and nothing is
  // asked of the server.
  const Char* data = GetDataFolder();
  return data[0] && folder.length && StartsPath(folder.data, data);
}

void DataBrowserClass::visible(Bool on) {
  if (on) {
    region.show();
    D.ambientPower(0.3f);
    D.bloomOriginal(1.0f).bloomScale(0.3f).bloomContrast(1.0f).bloomCut(0.3f);
    // The focus is taken only when no widget but the desktop holds it, so that showing the browser
    // does not interrupt typing elsewhere.
    if (!TheGui.kbFocus || TheGui.kbFocus == TheGui.desktop) GuiObj::setKeyboardFocus(&region);
  } else {
    region.hide();
    for (Window& w : windows) w.hide();
    menu.hide();
  }
}

// Both texts are taken by value on purpose: FolderEntered passes folderLine's own text, and the
// first statement sets that line again.
void DataBrowserClass::go(Str where, Str select) {
  folderLine.set(where, true);
  {
    // The link thread compares the folder and fills the server's list under the same lock.
    SectionHold hold(listsLock);
    folder = where;
    folder.tailSlash(false);
    // Cleared together with the old entries, so that compare does nothing until a list for the new
    // folder is in; otherwise the new folder would be marked against the former one.
    serverListReceived = 0;
    for (Int i : {1, 2}) {
      files[i].clear();
      lists[i].setData(files[i]);
    }
  }
  if (inDataFolder())
    buttons[9].show();
  else
    buttons[9].hide();
  // Runs before the link is used, so the local entries show whether or not a server answers.
  listFolder(select);
  const Bool linked = inDataFolder() && connectLink();
  if (linked) {
    SectionHold hold(links[0].lock);
    // The server gets the path relative to the data folder, as the two machines may keep their
    // data in different places.
    SyncRequestList(links[0].connection, SkipStartPath(folder, GetDataFolder()));
  }
  // The server's list shows while the server is asked for it.
  if (linked && !allFilesShown())
    panels[LIST_SERVER].show();
  else
    panels[LIST_SERVER].hide();
  // While the all-files listing is open it follows the folder: it is built again from the new one,
  // and the selected name is looked up by its full path.
  if (allFilesShown()) {
    Str f = folder;
    f.tailSlash(true);
    listAll(f + select);
  }
}

// Collects the disk's entries first, then adds those found only in the packs. An empty folder path
// lists the drives instead.
void DataBrowserClass::listFolder(Str select) {
  Memb<File>& list = files[LIST_FOLDER];
  list.clear();
  FolderIterator it;
  if (folder.length)
    it.start(folder, Str());
  else
    it.startDrives();
  while (it.next()) {
    File& f = *list.addNew();
    f.type = it.stat.type;
    f.on_disk = 1;
    f.time = it.stat.modified;
    f.time_local = f.time;
    f.time_local.toLocal();
    f.name = it.name;
    f.folder = folder;
    f.size = f.type == BROWSER_FILE ? Long(it.stat.size) : -1;
    f.attr = (it.stat.attributes & (FATTRIB_READ_ONLY | FATTRIB_HIDDEN)) != 0;
    // Called last, because it reads the name, type, size and flags filled in above.
    f.setup();
  }
  if (inDataFolder()) {
    SectionHold hold(listsLock);
    SectionHold pakHold(paks.lock);
    const Str rel = SkipStartPath(folder, GetDataFolder());
    // A node's children stand next to each other in paks.nodes, so a start and a count describe
    // them. At the data folder itself the range is the first rootCount nodes; a folder the packs
    // do not know leaves the count at 0 and adds nothing.
    UInt first = 0, count = 0;
    if (!rel.length) {
      count = paks.rootCount;
    } else if (const PakNode* node = paks.find(rel.data)) {
      first = node->firstChild;
      count = node->children;
    }
    // Fixed before pack entries are added, so each is checked against the disk's entries only. A
    // file on the disk hides its pack copy, also when the names differ in case.
    const Int known = list.count;
    for (UInt i = 0; i < count && first + i < UInt(paks.nodes.count); i++) {
      const PakNode& n = paks.nodes[Int(first + i)];
      if (!n.entry || !n.entry->name) continue;
      Bool there = false;
      for (Int k = 0; k < known && !there; k++) there = Equal(list[k].name.data, n.entry->name, false);
      if (there) continue;
      File& f = *list.addNew();
      f.on_disk = 0;
      // A pack keeps no kind: a node with children is a folder.
      f.type = n.children ? BROWSER_FOLDER : BROWSER_FILE;
      f.time = n.entry->modified;
      f.time.addSecond();
      f.time_local = f.time;
      f.time_local.toLocal();
      f.name = n.entry->name;
      f.folder = folder;
      f.size = f.type == BROWSER_FILE ? Long(n.entry->size) : -1;
      f.setup();
    }
  }
  // Must come before both calls below: setListData gives the widget the entries in their final
  // order, and compare finds names by binary search.
  Sort(list, CompareNames);
  setListData(lists[LIST_FOLDER], list, true);
  compare();
  if (select.length) {
    _List& l = lists[LIST_FOLDER];
    // Rows are searched as the widget shows them, after filter and sorting, so a name that is
    // filtered out selects nothing.
    for (Int row = 0; row < l.visibleElms; row++) {
      const File* f = static_cast<const File*>(l.visToData(row));
      if (f && Equal(f->name.data, select.data, false)) {
        selectRow(l, row);
        break;
      }
    }
  }
}

// Scrolls twice to show the row with up to 16 rows around it. For row 50 of 200 it scrolls to 66,
// then to 34; for row 5 of 10 to 9, then to 0. Both targets are held within the list.
void DataBrowserClass::selectRow(_List& list, Int row) {
  list.cursor = row;
  const Int last = list.visibleElms - 1;
  list.scrollTo(row + 16 < last ? row + 16 : last);
  list.scrollTo(row - 16 > 0 ? row - 16 : 0);
}

// Builds the listing again and selects the entry with the given path. When the listing is not
// shown, it is only emptied.
void DataBrowserClass::listAll(Str selectPath) {
  {
    SectionHold hold(listsLock);
    {
      // The worker may be building a preview of an entry about to go: wait for it, and drop
      // the queued pointers into the list.
      SectionHold preview(previewLock);
      queue.clear();
      files[LIST_ALL_FILES].clear();
    }
    if (allFilesShown()) ForEachFile(folder, AddToAllFiles, true, true, this);
  }
  _List& l = lists[LIST_ALL_FILES];
  setListData(l, files[LIST_ALL_FILES], false);
  for (Int row = 0; row < l.visibleElms; row++) {
    const File* f = static_cast<const File*>(l.visToData(row));
    // Full paths are compared, since entries of different subfolders can share a name.
    if (f && ComparePath(f->fullPath().data, selectPath.data) == 0) {
      selectRow(l, row);
      break;
    }
  }
}

// Marks both lists from scratch. The flags are cleared first because a pass only sets them, and
// the colours come last because they follow from the flags.
void DataBrowserClass::compare() {
  if (!inDataFolder() || !serverListReceived) return;
  Memb<File>& local = files[LIST_FOLDER];
  Memb<File>& server = files[LIST_SERVER];
  for (Memb<File>* l : {&local, &server})
    for (Int i = 0; i < l->count; i++) (*l)[i].newer = (*l)[i].older = (*l)[i].conflict = 0;
  // Each pass finds the entries missing from the other list, so one direction alone would leave
  // half of them unmarked.
  CompareLists(server, local, folder);
  CompareLists(local, server, folder);
  for (Memb<File>* l : {&local, &server})
    for (Int i = 0; i < l->count; i++) (*l)[i].setColor();
}

// Hands the entries to the widget through the text and type filters, which must both pass. With no
// tab selected (-1) and no words, everything shows.
void DataBrowserClass::setListData(_List& list, Memb<File>& data, Bool keepFolders) {
  const Int tab = filterTabs.selected;
  const Str& words = filterLine.text;
  const Bool allFiles = &list == &lists[LIST_ALL_FILES];
  if (tab < 0 && !words.length) {
    list.setData(data, nullptr, true);
  } else {
    Mems<Bool> shown;
    shown.setCount(data.count);
    const Char* dataFolder = GetDataFolder();
    for (Int i = 0; i < data.count; i++) {
      const File& f = data[i];
      Bool show;
      // Folders and drives stay visible in the folder list, so that a filter does not block the
      // way into them. In the all-files list the world folders are filtered like files.
      if (keepFolders && (f.type == BROWSER_DRIVE || f.type == BROWSER_FOLDER)) {
        show = true;
      } else {
        // In the all-files list the words may also match the folder, taken relative to the data
        // folder so that the path leading to it does not match every entry.
        show = !words.length || ContainsAll(f.name.data, words.data) ||
               (allFiles && ContainsAll(SkipStartPath(f.folder, dataFolder).data, words.data));
        if (show) {
          const Int kind = KindOfExtension(f.ext);
          // The cases follow the order of FilterNames; a tab added or moved there needs the same
          // change here. With no tab selected the default leaves the result of the words.
          switch (tab) {
            case 0: show = kind == FILE_KIND_IMAGE; break;
            case 1: show = kind == FILE_KIND_MATERIAL; break;
            // Meshes leave out "obj" files, which have a tab of their own.
            case 2: show = kind == FILE_KIND_MESH && !ExtIs(f.ext, u"obj"); break;
            case 3: show = ExtIs(f.ext, u"obj"); break;
            case 4: show = ExtIs(f.ext, u"skel"); break;
            case 5: show = ExtIs(f.ext, u"anim"); break;
            case 6: show = kind == FILE_KIND_PHYSICS; break;
            case 7: show = ExtIs(f.ext, u"world"); break;
            default: break;
          }
        }
      }
      shown[i] = show;
    }
    list.setData(data, shown.data, true);
  }
  // The listing may now show other entries, so its previews are queued anew.
  if (allFiles) queuePreviews();
}

void DataBrowserClass::FilterTabs::update(const GuiCtx& ctx) {
  Tabs::update(ctx);
  // The mouse is read directly here, so a tab that cannot be seen or used has to be ruled out by
  // hand, through the context, the tabs themselves and their parent.
  if (!browser || ctx.hidden || ctx.disabled || hidden || disabled) return;
  if (!parent || parent->hidden || parent->disabled) return;
  if (!(TheMouse.buttons[1] & KEY_PUSHED)) return;
  const Vec2 p = TheMouse.pos;
  for (Int i = 0; i < tabs.count; i++) {
    // Tab rectangles are relative, so the context's offset moves them to the place the mouse
    // position is measured in.
    const Rect r = tabs[i].rect + ctx.offset;
    if (p.x < r.min.x || p.x > r.max.x || p.y < r.min.y || p.y > r.max.y) continue;
    Button& toggle = browser->buttons[4];
    // A press on the active tab switches the filter off; a press on another tab, or with the
    // toggle off, selects that tab and turns the toggle on. Both widgets change together.
    if (selected == i && toggle.on) {
      set(-1, false);
      toggle.set(false, false);
    } else {
      set(i, false);
      toggle.set(true, false);
    }
    break;
  }
}

void DataBrowserClass::Progress::update(const GuiCtx& ctx) {
  OE::Progress::update(ctx);
  if (!browser) return;
  // Each bar reads two neighbouring counters, done and total: pair 0 uses 0 and 1, pair 1 uses 2
  // and 3. One is added to both for display, so 0 of 4 shows as 1 of 5 and a running job is not
  // empty, while 4 of 4 is still full.
  const Int done = browser->progressCounters[2 * pair], total = browser->progressCounters[2 * pair + 1];
  if (total)
    set(done + 1, total + 1);
  else
    set(0, 0);
}

void DataBrowserClass::stop() {
  for (ServerLink& l : links) {
    // The thread goes before the connection it works on. The lists' lock is taken only after this
    // loop, because a link thread takes it too and could not end while it was held here.
    l.thread.shutdown(-1);
    l.connection.del();
    l.counters[0] = l.counters[1] = 0;
    l.triedAddress.clear();
  }
  SectionHold hold(listsLock);
  transfers.clear();
  for (Int& c : progressCounters) c = 0;
}

void DataBrowserClass::shutdown() {
  stop();
  for (Window& w : windows) w.del();
  dialog.del();
  worker.shutdown(-1);
}

// ---------------------------------------------------------------- set-up

namespace {

const Char* const FilterNames[8] = {u"Image", u"Material", u"Mesh", u"Object", u"Skel", u"Anim", u"Phys", u"World"};

// The entry's local modification time; nothing for an entry without one (a folder on the
// server keeps no time).
Str ModifiedText(const void* record) {
  const DateTime& t = static_cast<const DataBrowserClass::File*>(record)->time_local;
  return t.isValid() ? t.toText(true) : Str();
}

ListColumn* FolderColumns() {
  // Static, so that the returned pointer stays valid; the folder list and the server list share
  // these columns. The date column shows a text but sorts by time_local itself, which keeps the
  // rows in order of time whatever the text looks like.
  static const DataMember modifiedOrder(DATA_DATE_TIME, MemberOffset(&DataBrowserClass::File::time_local),
                                        sizeof(DateTime));
  static ListColumn columns[3] = {
      ListColumn(DATA_IMAGE_HANDLE, MemberOffset(&DataBrowserClass::File::icon), sizeof(ImagePtr), 0.05f, Str()),
      ListColumn(&DataBrowserClass::File::name, 0.7f, u"Name"), ListColumn(ModifiedText, 0.5f, u"Modified")};
  columns[2].sortMember = &modifiedOrder;
  return columns;
}

ListColumn* AllColumns() {
  static ListColumn columns[2] = {
      ListColumn(DATA_IMAGE_HANDLE, MemberOffset(&DataBrowserClass::File::icon), sizeof(ImagePtr), 0.05f, Str()),
      ListColumn(&DataBrowserClass::File::name, 0.6f, u"Name")};
  return columns;
}

// Filters the entries already held, without reading the disk again.
void FilterChanged(void*) {
  DataBrowserClass& b = DataBrowser;
  b.setListData(b.lists[LIST_FOLDER], b.files[LIST_FOLDER], true);
  b.setListData(b.lists[LIST_ALL_FILES], b.files[LIST_ALL_FILES], false);
}

void FolderEntered(void*) { DataBrowser.go(DataBrowser.folderLine.text, Str()); }

}  // namespace

void CreateDataBrowser() {
  Desktop* desktop = TheGui.desktop;
  if (!desktop) return;
  DataBrowserClass& b = DataBrowser;
  const float W = D.w, H = D.h;
  // The browser's own pack set: the packs the program has mounted from files.
  for (Int i = 0; i < LoadedPaks.pakCount(); i++) {
    const Pak& p = LoadedPaks.pak(i);
    // Packs from other kinds of source are left out, since they are opened here again by their
    // name. The set is rebuilt once, after the last one is added.
    if (p.sourceKind == PAK_FILE) b.paks.add(p.sourceName, p.cipher, false);
  }
  b.paks.rebuild();

  b.region.create(Rect(-W, -H, W, H - 0.1f));
  // Children are placed from the region's top-left corner; S gives that place
  // of a screen rectangle.
  const Vec2 origin(-W, H - 0.1f);
  // For example, the folder line's corner (-W + 0.01, top) with top = H - 0.11 becomes (0.01,
  // -0.01): x grows to the right and y is negative downwards.
  auto S = [&](float x0, float y0, float x1, float y1) {
    return Rect(x0 - origin.x, y0 - origin.y, x1 - origin.x, y1 - origin.y);
  };
  desktop->addChild(&b.region);
  const float top = H - 0.1f - 0.01f;
  b.folderLine.create(S(-W + 0.01f, top - 0.05f, 0, top));
  b.folderLine.func = FolderEntered;
  b.region.addChild(&b.folderLine);
  b.filterLine.create(S(0.01f, top - 0.05f, 0.5f, top));
  b.filterLine.func = FilterChanged;
  b.region.addChild(&b.filterLine);
  b.filterTabs.create(FilterNames, 8);
  b.filterTabs.layout(S(-W + 0.01f, top - 0.11f, 0.5f, top - 0.06f), 0);
  b.filterTabs.setFunc(FilterChanged);
  b.region.addChild(&b.filterTabs);
  b.buttons[4].create(S(0.51f, top - 0.11f, 0.66f, top - 0.06f), u"Filter");
  b.buttons[4].mode = BUTTON_TOGGLE;
  b.region.addChild(&b.buttons[4]);
  b.buttons[9].create(S(0.67f, top - 0.11f, 0.92f, top - 0.06f), u"Synchronise");
  b.region.addChild(&b.buttons[9]);

  const float listTop = top - 0.12f;
  b.panels[LIST_FOLDER].create(S(-W + 0.01f, -H + 0.08f, 0, listTop));
  // The server's copy of the folder beside it, where the all-files listing also goes.
  b.panels[LIST_SERVER].create(S(0.01f, -H + 0.08f, W - 0.61f, listTop));
  // This panel has the same rectangle as the server's, so the two must not show at once; go hides
  // the server's while this one is open.
  b.panels[LIST_ALL_FILES].create(S(0.01f, -H + 0.08f, W - 0.61f, listTop));
  for (Int i : {LIST_FOLDER, LIST_SERVER, LIST_ALL_FILES}) {
    b.region.addChild(&b.panels[i]);
    b.lists[i].create();
    b.lists[i].setMember(LIST_MEMBER_DESC, Int(MemberOffset(&DataBrowserClass::File::desc)));
    b.lists[i].setMember(LIST_MEMBER_TEXT_COLOR, Int(MemberOffset(&DataBrowserClass::File::color)));
    b.lists[i].setMember(LIST_MEMBER_IMAGE_COLOR, Int(MemberOffset(&DataBrowserClass::File::material_color)));
    b.lists[i].imageColumn = 0;
    b.panels[i].addChild(&b.lists[i]);
  }
  b.lists[LIST_FOLDER].setColumns(FolderColumns(), 3);
  b.lists[LIST_SERVER].setColumns(FolderColumns(), 3);
  b.lists[LIST_ALL_FILES].setColumns(AllColumns(), 2);
  b.panels[LIST_SERVER].hide();
  b.panels[LIST_ALL_FILES].hide();

  for (Int i = 0; i < 2; i++) {
    b.progress[i].create(PROGRESS_PERCENT);
    // The bars stand side by side with a gap of 0.02: the first ends at -W + 0.49, the second
    // starts at -W + 0.51.
    b.progress[i].setRect(S(-W + 0.01f + 0.5f * float(i), -H + 0.01f, -W + 0.49f + 0.5f * float(i), -H + 0.06f));
    b.region.addChild(&b.progress[i]);
  }
  b.viewport.create(DrawBrowserPreview, &b);
  b.viewport.nearZ = 0.01f;
  b.viewport.farZ = 100;
  b.viewport.fov = 0.9f;
  b.viewport.setRect(S(W - 0.6f, 0, W - 0.01f, listTop));
  b.region.addChild(&b.viewport);
  for (Int i = 0; i < 6; i++) {
    DataBrowserClass::MaterialImage& m = b.materialImages[i];
    m.create(ImagePtr());
    // Places six images in two rows of three: image 4 is in column 1 of row 1, at x = W - 0.4 and
    // y = -0.21.
    const float x = W - 0.6f + 0.2f * float(i % 3), y = -0.01f - 0.2f * float(i / 3);
    m.setRect(S(x, y - 0.19f, x + 0.19f, y));
    m.caption.clear();
    b.region.addChild(&m);
  }
  // A folder-list row's right-click menu.
  MenuNode root;
  for (const Char* name : {u"Open", u"List All Files", u"Parent Folder"}) root.add(name);
  b.menu.create();
  b.menu.create(root, true);
  b.menu.setFunc(DataBrowserMenuChosen);
  desktop->addChild(&b.menu);
  b.menu.owner = &b.lists[LIST_FOLDER];
  b.menu.hide();
  b.region.hide();
}

void DeleteDataBrowser() {
  DataBrowserClass& b = DataBrowser;
  // The worker ends first, because the queue it takes from points into the entries cleared below.
  b.worker.shutdown(-1);
  {
    SectionHold hold(b.previewLock);
    b.queue.clear();
  }
  b.menu.del();
  for (DataBrowserClass::MaterialImage& m : b.materialImages) m.del();
  b.viewport.del();
  for (DataBrowserClass::Progress& p : b.progress) p.del();
  for (Int i = 0; i < BROWSER_LISTS; i++) {
    // The widget goes before its entries, as it was given them by reference in setData.
    b.lists[i].del();
    b.panels[i].del();
    b.files[i].clear();
  }
  for (Button& button : b.buttons) button.del();
  b.filterTabs.del();
  b.filterLine.del();
  b.folderLine.del();
  b.region.del();
  b.paks.clear();
  // The browser object outlives its widgets, so its state returns to the starting values and a
  // later CreateDataBrowser does not meet the old folder, rotation or zoom.
  b.folder.clear();
  b.previewPath.clear();
  b.serverListReceived = 0;
  b.rotation = Vec2(0, 0);
  b.zoom = 1;
  b.previewMesh.del();
  b.previewMaterial.reset();
  b.previewObject.del();
  b.previewBall.del();
}

}  // namespace Edit
}  // namespace OE
