// The code editor's panels, file button and dialogs, and its menus "CE File", "CE Edit",
// "CE View" and "CE Play" with their commands.

#include "editor/code/code_editor.h"
#include "editor/frame/editor_mode.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "engine/gui/gui.h"
#include "engine/gui/menu.h"
#include "platform/os/key_codes.h"

namespace OE {
namespace Edit {

namespace {

// Builds the menus, panels, file button and dialogs, and turns their events into calls on the
// global CodeEditor. AddMenus ties each command to a small function, and create puts the objects
// on the desktop hidden, for setVisible to show later. Commands that work on a source do nothing
// while cur is null. A file dialog answers later through its callback, which acts on the state at
// that moment. The project panel handles double clicks and F2 in its own update.
Str BuildText(const void* record) { return static_cast<const CodeEditorClass::BuildResult*>(record)->text[0]; }

void OpenSourceChosen(Str path, void*) { CodeEditor.openSource(path, false, false); }
void OpenProjectChosen(Str path, void*) { CodeEditor.loadProject(path); }
void SaveAsChosen(Str path, void*) {
  if (CodeEditor.cur) CodeEditor.saveSource(*CodeEditor.cur, path);
}

// A dialog opens in the project's folder while a project is open, else where it was left, the
// data folder the first time.
void StartIn(WindowIO& io, const Str& folder) {
  // A given folder is set each time; with none given, a dialog that already has a folder keeps it,
  // and one without gets dialogFolder.
  if (folder.length || !io.folder.length) io.path(folder.length ? folder : CodeEditor.dialogFolder(), Str());
}

void OpenItem(void*) {
  StartIn(CodeEditor.io_source, CodeEditor.project_path.length ? CodeEditor.dialogFolder() : Str());
  CodeEditor.io_source.load().activate();
}
void SaveItem(void*) {
  // saveSource returns false for an empty path, so a source that has none is not written here;
  // Save As gives it one.
  if (CodeEditor.cur) CodeEditor.saveSource(*CodeEditor.cur, CodeEditor.cur->path);
}
void SaveAsItem(void*) {
  if (!CodeEditor.cur) return;
  StartIn(CodeEditor.io_save, CodeEditor.cur->path.length ? FolderPart(CodeEditor.cur->path) : Str());
  CodeEditor.io_save.save().activate();
}
void CloseItem(void*) {
  if (CodeEditor.cur) CodeEditor.closeSource(*CodeEditor.cur);
}
void OpenProjectItem(void*) {
  StartIn(CodeEditor.io_project, Str());
  CodeEditor.io_project.load().activate();
}
void RenameItem(void*) { CodeEditor.renameCursorItem(); }
void SaveProjectItem(void*) { CodeEditor.saveProject(); }
void CloseProjectItem(void*) { CodeEditor.loadProject(Str()); }
void UndoItem(void*) {
  if (CodeEditor.cur && !CodeEditor.cur->read_only) CodeEditor.cur->undo();
}
void RedoItem(void*) {
  if (CodeEditor.cur && !CodeEditor.cur->read_only) CodeEditor.cur->redo();
}
void CutItem(void*) {
  if (CodeEditor.cur) CodeEditor.cur->cut();
}
void CopyItem(void*) {
  if (CodeEditor.cur) CodeEditor.cur->copy();
}
void PasteItem(void*) {
  if (CodeEditor.cur) CodeEditor.cur->paste();
}
void GoToLineItem(void*) {
  if (CodeEditor.cur) CodeEditor.goto_window.activate();
}
void OptionsItem(void*) { CodeEditor.options.activate(); }
void PanelItem(void*) {
  // setVisible reads both toggles again, so one command serves both panels. In another mode
  // nothing is shown, and the toggle counts at the next show.
  if (EditorMode == 4) CodeEditor.setVisible(true);
}

}  // namespace

// The names are also keys: setVisible looks up "CE View/Project" and "CE View/Build Result", and
// CODE_MENUS lists the root names to show or hide. A name changed here must be changed there too.
void CodeEditorClass::AddMenus(MenuNode& root) {
  MenuNode& file = root.add(u"CE File");
  file.add(u"Open").item.userFunc = OpenItem;
  file.add(u"Save").item.userFunc = SaveItem;
  file.add(u"Save As").item.userFunc = SaveAsItem;
  file.add(u"Close").item.userFunc = CloseItem;
  file.add(u"Open Project").item.userFunc = OpenProjectItem;
  file.add(u"Save Project").item.userFunc = SaveProjectItem;
  file.add(u"Close Project").item.userFunc = CloseProjectItem;
  MenuNode& edit = root.add(u"CE Edit");
  edit.add(u"Undo").item.userFunc = UndoItem;
  edit.add(u"Redo").item.userFunc = RedoItem;
  edit.add(u"Cut").item.userFunc = CutItem;
  edit.add(u"Copy").item.userFunc = CopyItem;
  edit.add(u"Paste").item.userFunc = PasteItem;
  edit.add(u"Go To Line").item.userFunc = GoToLineItem;
  edit.add(u"Rename").item.userFunc = RenameItem;  // the project tree's item at the cursor (F2 there)
  MenuNode& view = root.add(u"CE View");
  for (const Char* name : {u"Project", u"Build Result"}) {
    MenuNode& n = view.add(name);
    n.item.flag(MENU_TOGGLE);
    n.item.userFunc = PanelItem;
  }
  view.add(u"Options").item.userFunc = OptionsItem;
  root.add(u"CE Play");
}

void CodeEditorClass::create() {
  Desktop* desktop = TheGui.desktop;
  if (!desktop) return;
  file_button.create(u"File");
  file_button.func = OpenItem;
  desktop->addChild(&file_button);
  io_source.create(Str(), Str(), Str(), OpenSourceChosen, nullptr);
  io_project.create(u"ovproj", Str(), Str(), OpenProjectChosen, nullptr);
  io_save.create(Str(), Str(), Str(), nullptr, SaveAsChosen);
  for (WindowIO* io : {&io_source, &io_project, &io_save}) {
    desktop->addChild(io);
    io->hide();
  }

  // The order matters to resize, which sizes column 0 for the icon and column 1 for the name.
  static const ListColumn item_columns[] = {
      ListColumn(DATA_IMAGE_HANDLE, MemberOffset(&Filter::icon), UInt(sizeof(ImagePtr)), 0.05f, Str()),
      ListColumn(&Filter::name, 0.3f, Str()),
  };
  project_region.create();
  item_list.create();
  item_list.setColumns(item_columns, 2, true);
  project_region.addChild(&item_list);
  desktop->addChild(&project_region);

  static const ListColumn build_columns[] = {ListColumn(BuildText, 1.0f, u"Message")};
  build_region.create();
  build_list.create();
  build_list.setColumns(build_columns, 1);
  build_list.setData(build_results);
  build_region.addChild(&build_list);
  desktop->addChild(&build_region);
  build_button.create(u"x");
  desktop->addChild(&build_button);

  for (GuiObj* o : {static_cast<GuiObj*>(&file_button), static_cast<GuiObj*>(&project_region),
                    static_cast<GuiObj*>(&build_region), static_cast<GuiObj*>(&build_button)})
    o->hide();
  createWindows();
}

CodeEditorClass::Filter* CodeEditorClass::cursorItem() const {
  // The cursor counts visible rows, and items in closed branches have none, so the list has to map
  // the row to its item.
  return item_list.visToData(item_list.cursor);
}

void CodeEditorClass::openItem(Filter& item) {
  if (item.type == 4) {
    if (item.path.length) openSource(item.path, false, item.builtin);
    return;
  }
  item.expanded = !item.expanded;
  // Rows change only below the toggled item, so its row number still fits after the refresh: with
  // the cursor on row 3, opening a branch of two files adds rows 4 and 5.
  const Int cursor = item_list.cursor;
  refreshList();
  item_list.cursor = cursor;
}

void CodeEditorClass::renameCursorItem() {
  Filter* item = cursorItem();
  if (!item || item->builtin) return;
  // Kept as an id and not a pointer, because the tree may change before the name is entered.
  rename_id = item->id;
  rename_window.text.set(item->name, true);
  // The window is activated before its text line, so that the line ends up with the focus and
  // typing replaces the selected name.
  rename_window.activate();
  rename_window.text.selectAll();
  rename_window.text.activate();
}

Str CodeEditorClass::dialogFolder() const {
  if (project_path.length) return FolderPart(project_path);
  return Str(GetDataFolder());
}

void CodeEditorClass::ProjectRegion::update(const GuiCtx& ctx) {
  Region::update(ctx);
  if (hidden || ctx.hidden) return;
  CodeEditorClass& e = CodeEditor;
  Mouse& m = TheMouse;
  // Acts only when the tree has the mouse focus and a row is at the cursor. The click is then
  // eaten, so that code running later in the frame doesn't use it as well.
  if (TheGui.mouseFocus == &e.item_list && (m.buttons[0] & KEY_DOUBLE)) {
    if (Filter* item = e.cursorItem()) {
      m.eat(0);
      e.openItem(*item);
    }
  } else if (TheGui.kbFocus == &e.item_list && TheKeyboard.key == OS::VK_F1 + 1) {
    // VK_F1 + 1 is the virtual key of F2, while eat takes the scan code of the same key.
    TheKeyboard.eat(OS::DIK_F2);
    e.renameCursorItem();
  }
}

}  // namespace Edit
}  // namespace OE
