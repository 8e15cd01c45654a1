// The code editor's main object: showing the mode, the current source, the panels' layout,
// the title part, opening files by extension, finding and loading sources.

#include "editor/code/code_editor.h"

#include <cstring>

#include "editor/code/code_data.h"
#include "editor/code/code_style.h"
#include "editor/frame/editor_mode.h"
#include "engine/app/display.h"
#include "engine/core/chars.h"
#include "engine/core/fatal_error.h"
#include "engine/core/file_name.h"
#include "engine/gui/gui.h"
#include "engine/math/scalar.h"

namespace OE {
namespace Edit {

namespace {

// Shows and hides the code editor, keeps one source current and lays out the panels around it. The
// first setVisible(true) runs init, which loads the data file and then the settings. Source paths
// go through openSource to getSource, which reuses a loaded source or adds one to the pool, and
// then to setCurrent. The pool owns the sources, while cur and the history hold plain pointers
// into it, so sourceRemoved has to clear those before a source is destroyed.
const Char* const CODE_MENUS[] = {u"CE File", u"CE Edit", u"CE View", u"CE Play"};

}  // namespace

Bool CodeEditorClass::Position::operator==(const Position& o) const {
  return x == o.x && source == o.source && !std::memcmp(line_id.b, o.line_id.b, 16);
}

CodeEditorClass::Filter& CodeEditorClass::Filter::setProject(const Str& n) {
  expanded = true;
  type = 2;
  name = FileNamePart(n);
  icon.get(u"gui/project.gfx");
  return *this;
}

CodeEditorClass::Filter& CodeEditorClass::Filter::setFolder(const Str& n) {
  type = 3;
  name = FileNamePart(n);
  icon.get(u"gui/folder.gfx");
  return *this;
}

CodeEditorClass::Filter& CodeEditorClass::Filter::setFile(const Str& p, Bool b) {
  path = p;
  type = 4;
  name = FileNamePart(p);
  icon.get(u"gui/file.gfx");
  builtin = b;
  return *this;
}

// Compares addresses, so null or a source outside the pool gives -1; nextSource relies on that to
// start from the first source when nothing is current.
Int CodeEditorClass::sourceIndex(const Source* s) const {
  for (Int i = 0; i < sourceCount(); i++)
    if (&source(i) == s) return i;
  return -1;
}

Bool CodeEditorClass::loadData(Str name) {
  File f;
  return f.openRead(name) && LoadCodeData(f, *this);
}

void CodeEditorClass::requireData(Str name) {
  if (!loadData(name)) Exit(u"Error loading \"Code Editor.dat\".");
}

void CodeEditorClass::requireData(File& f) {
  if (!LoadCodeData(f, *this)) Exit(u"Error loading \"Code Editor.dat\".");
}

void CodeEditorClass::visible(Bool on) {
  setVisible(on);
  for (const Char* m : CODE_MENUS) MainMenu.show(m, on);
}

Str CodeEditorClass::title() const {
  Str out;
  makeTitle(out);
  return out;
}

void CodeEditorClass::open(Str path) {
  // The mode changes whatever the path is; an extension that is neither a source's nor ovproj then
  // opens nothing.
  SetMode(4);
  const Str ext = ExtensionPart(path);
  if (isSourceExt(ext))
    openSource(path, false, false);
  else if (Equal(ext.data, u"ovproj"))
    loadProject(path);
}

void CodeEditorClass::init() {
  // Set before the work, so that a setVisible(true) reached from in here can't start init again.
  // The data comes before the settings because loadSettings may open sources, and the data's
  // macros are defined before every source.
  data_loaded = true;
  requireData(Str(CODE_DATA_NAME));
  readSettings(SettingsPath());
  loadSettings(settings);
  refreshList();
}

void CodeEditorClass::setVisible(Bool on) {
  if (on && !data_loaded) init();
  if (cur) {
    if (on && cur->hidden)
      cur->activate();
    else if (!on)
      cur->hide();
  }
  if (!on) options.hide();
  file_button.setHidden(!(on && cur));
  project_region.setHidden(!(on && MainMenu.get(u"CE View/Project")));
  const Bool build = on && MainMenu.get(u"CE View/Build Result");
  build_region.setHidden(!build);
  build_button.setHidden(!build);
  // Comes last because SourceRect reads the hidden flags just set for the two panels.
  resize();
}

void CodeEditorClass::setCurrent(Source* s) {
  if (s == cur) return;
  if (cur) cur->hide();
  cur = s;
  if (s) {
    // The layout may have changed while the source was hidden, as resize places only the current
    // one.
    s->place(SourceRect());
    s->setScrollOptions(options.immediate_scroll.on);
    s->activate();
    s->opened = true;
  }
  build_region.toFront();
  build_button.toFront();
  file_button.setHidden(!cur);
  UpdateTitle();
}

void CodeEditorClass::nextSource() {
  if (!sourceCount()) {
    setCurrent(nullptr);
    return;
  }
  const Int at = sourceIndex(cur), n = sourceCount();
  for (Int k = 1; k <= n; k++) {
    // Walks the pool as a ring, starting after the current source. With 3 sources and at = 2 it
    // tries 0, 1 and then 2, the current one itself; with at = -1 it also starts at 0.
    Source& s = source(((at + k) % n + n) % n);
    if (s.opened) {
      setCurrent(&s);
      return;
    }
  }
  setCurrent(nullptr);
}

Rect CodeEditorClass::SourceRect() const {
  // Between the main menu bar, the project panel (when shown) and the build panel (when shown).
  Rect r(-D.w, -D.h, D.w, MainMenu.rect.min.y);
  if (!project_region.hidden) r.min.x = project_region.rect.max.x;
  if (!build_region.hidden) r.min.y = build_region.rect.max.y;
  return r;
}

void CodeEditorClass::resize() {
  const float h = LineHeight(), bar = MainMenu.rect.max.y - MainMenu.rect.min.y;
  const float px16 = D.pixelToScreenSize(VecI2(16, 16)).x;
  // The button as wide as its label at the bar's height.
  TextStyle label = TheGui.textStyles[GUI_TS_BUTTON];
  label.size *= bar;
  const float fileW = Max(bar, label.textWidth(file_button.text) + bar);
  file_button.setRect(Rect(D.w - fileW, MainMenu.rect.min.y, D.w, MainMenu.rect.max.y));

  // The tree's names are drawn at the rows' height: the panel grows with it.
  const float width = Max(D.pixelToScreenSize(VecI2(160, 160)).x, 8 * h);
  // The panel is 160 pixels or 8 rows wide, whichever is more. Where the rows decide, h = 0.05
  // gives 0.4: the icons get 0.04 and the names the rest, less 16 pixels.
  project_region.setRect(Rect(-D.w, -D.h, -D.w + width, MainMenu.rect.min.y));
  item_list.setElmHeight(h);
  item_list.elmPadding(CodeStyle.size.y, 0);
  item_list.columnWidth(0, 0.8f * h);
  item_list.columnWidth(1, width - px16 - 0.8f * h);

  build_region.setRect(Rect(-D.w, -D.h, D.w, -D.h + 0.5f));
  build_list.setHeaderHeight(1.3f * h);
  build_list.setElmHeight(h);
  build_list.elmPadding(CodeStyle.size.y, 0);
  build_list.columnWidth(0, 2 * D.w - px16);
  const float b = 0.04f;
  build_button.setRect(Rect(D.w - px16 - b, -D.h + 0.5f - b, D.w - px16, -D.h + 0.5f));

  refreshList();
  if (cur) cur->place(SourceRect());
}

void CodeEditorClass::makeTitle(Str& out) const {
  out.clear();
  if (project_path.length) {
    out += u" - Project: ";
    out += FileNamePart(project_path);
  }
  if (cur && cur->path.length) {
    out += u" - File: ";
    out += cur->path;
    // The star compares undo positions, so undoing back to undo_saved takes it away again.
    if (cur->undo_pos != cur->undo_saved) out += u"*";
    if (cur->read_only) out += u" (Read Only)";
  }
}

Bool CodeEditorClass::isSourceExt(const Str& ext) {
  for (const Char* e : {u"ov", u"h", u"hpp", u"cpp", u"cs", u"c", u"cc", u"inc", u"java", u"txt", u"m", u"mm"})
    if (Equal(ext.data, e)) return true;
  return false;
}

Source* CodeEditorClass::findSource(const Str& path) const {
  for (Int i = sourceCount() - 1; i >= 0; i--)
    if (EqualPath(source(i).path.data, path.data)) return &source(i);
  return nullptr;
}

Source* CodeEditorClass::getSource(const Str& path) {
  if (Source* s = findSource(path)) return s;
  Source& s = *static_cast<Source*>(sources.addNew());
  s.hide();  // shown when it becomes current
  if (s.load(path)) return &s;
  sources.removeSlot(sourceIndex(&s), true);
  return nullptr;
}

Bool CodeEditorClass::openSource(const Str& path, Bool quiet, Bool read_only) {
  Source* s = getSource(path);
  if (!s) {
    if (!quiet) TheGui.msgBox(u"Error", Str(u"Can't load \"") + path + u"\" file.");
    return false;
  }
  // The flag is only set here, not cleared: a source opened read-only stays so when it is opened
  // again without it.
  if (read_only) s->read_only = true;
  setCurrent(s);
  // Needed although setCurrent does it too: setCurrent returns early for the source already
  // current, whose read_only may just have changed.
  UpdateTitle();
  return true;
}

void CodeEditorClass::sourceRemoved(Source& s) {
  // Backwards, so a removal doesn't shift entries still to be checked. history_pos drops by one
  // for each removed entry before it: at 3, removing entries 4 and 1 leaves 2.
  for (Int i = history.count - 1; i >= 0; i--)
    if (history[i].source == &s) {
      history.remove(i, true);
      if (i < history_pos) history_pos--;
    }
  // Cleared first so that nextSource, which goes all the way round to the current source, can't
  // choose this one again. s must still be alive here, as setCurrent hides it.
  s.opened = false;
  if (cur == &s) {
    nextSource();
    if (cur == &s) setCurrent(nullptr);
  }
}

Bool CodeEditorClass::saveSource(Source& s, const Str& path) {
  if (s.read_only || !path.length) return false;
  Str file = path;
  for (Int i = 0; i < file.length; i++)
    if (file.data[i] == u'/') file.data[i] = u'\\';
  if (!s.saveFile(file)) {
    TheGui.msgBox(u"Error", Str(u"Can't save \"") + path + u"\" file.");
    return false;
  }
  if (!EqualPath(file.data, s.path.data)) {
    // Path and name change only after the write succeeded, so a failed Save As leaves the source
    // tied to its old file.
    s.path = file;
    s.name = FileNamePart(file);
    s.foreign = !Equal(ExtensionPart(file).data, u"ov");
  }
  UpdateTitle();
  return true;
}

// The settings are written before the sources go, because writeSettings lists the opened ones. The
// data_loaded test keeps an editor that was never shown from replacing the stored settings with
// defaults.
CodeEditorClass::~CodeEditorClass() {
  // At exit, after the editor was shown: the settings for the next start.
  if (data_loaded) writeSettings(SettingsPath());
  // With cur null, sourceRemoved has no current source to move on from while the pool empties.
  cur = nullptr;
  sources.clear();
}

void CodeEditorClass::del() {
  cur = nullptr;
  sources.clear();
  items.clear();
  history.clear();
  history_pos = 0;
  build_results.clear();
  project_path.clear();
  // What the data file set: read again at the next first show.
  macros.clear();
  DefaultMacros.clear();
  usings.clear();
  default_usings.clear();
  // Makes the next setVisible(true) run init again; until then the destructor writes no settings,
  // which would describe an emptied editor.
  data_loaded = false;
  for (GuiObj* o : {static_cast<GuiObj*>(&file_button), static_cast<GuiObj*>(&io_source),
                    static_cast<GuiObj*>(&io_project), static_cast<GuiObj*>(&io_save),
                    static_cast<GuiObj*>(&item_list), static_cast<GuiObj*>(&project_region),
                    static_cast<GuiObj*>(&build_list), static_cast<GuiObj*>(&build_region),
                    static_cast<GuiObj*>(&build_button), static_cast<GuiObj*>(&rename_window.text),
                    static_cast<GuiObj*>(&rename_window), static_cast<GuiObj*>(&goto_window.text),
                    static_cast<GuiObj*>(&goto_window), static_cast<GuiObj*>(&options.folder_dialog),
                    static_cast<GuiObj*>(&options)})
    o->del();
}

void CodeEditorClass::closeSource(Source& s) {
  const Int i = sourceIndex(&s);
  if (i >= 0) sources.removeSlot(i, true);
}

}  // namespace Edit
}  // namespace OE
