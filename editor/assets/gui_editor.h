#pragma once

// The GUI editor: named variants of the editable GUI classes kept in one pool
// per type, the property window of each type, the list of elements, the
// position and size window, the grid window with the screen proportions, the
// mouse and selection read-outs, and the "gobj" files that hold a set of such
// objects with their parent links.

#include "engine/core/pool.h"
#include "engine/core/str.h"
#include "engine/graphics/text_style.h"
#include "engine/gui/button.h"
#include "engine/gui/combo_box.h"
#include "engine/gui/edit_widgets.h"
#include "engine/gui/file_dialog.h"
#include "engine/gui/gui_objects.h"
#include "engine/gui/list.h"
#include "engine/gui/menu.h"
#include "engine/gui/region.h"
#include "engine/gui/slide_bar.h"
#include "engine/gui/tabs.h"
#include "engine/gui/text.h"
#include "engine/gui/text_line.h"
#include "engine/gui/value_widgets.h"
#include "engine/gui/window.h"

namespace OE {
namespace Edit {

constexpr Int GUI_NAME_LENGTH = 48;  // characters of an object's name, terminator included

// The editor's part of every editable object: its name.
struct GuiObj2 {
  Char name[GUI_NAME_LENGTH] = {};
};

struct Button2 : Button, GuiObj2 {
  Button2();
};
struct CheckBox2 : CheckBox, GuiObj2 {
  CheckBox2();
};
struct ComboBox2 : ComboBox, GuiObj2 {
  ComboBox2();
};
struct GuiCustom2 : GuiCustom, GuiObj2 {
  GuiCustom2();
  void draw(const GuiCtx& ctx) override;
};
struct GuiImage2 : GuiImage, GuiObj2 {
  GuiImage2();
};
struct Progress2 : Progress, GuiObj2 {
  Progress2();
};
struct Region2 : Region, GuiObj2 {
  Region2();
  void update(const GuiCtx& ctx) override;
};
struct SlideBar2 : SlideBar, GuiObj2 {
  SlideBar2();
};
struct Slider2 : Slider, GuiObj2 {
  Slider2();
};
struct Text2 : Text, GuiObj2 {
  Text2();
};
struct TextLine2 : TextLine, GuiObj2 {
  TextLine2();
};
struct Viewport2 : Viewport, GuiObj2 {
  Viewport2();
  Bool load(File& f) override;
};
struct Window2 : Window, GuiObj2 {
  Window2();
};

// The name part of an object of an editable type; null for other objects.
GuiObj2* NamePart(GuiObj* obj);

constexpr Int GUI_EDIT_TYPES = 13;
constexpr Int GUI_TYPE_CODES = 20;  // property windows, one per type code 0..19

// The object store and the editor's open file.
struct GuiEditorClass {
  MemPool lists[GUI_EDIT_TYPES];
  Str fileName;  // absolute
  PropWin propWins[GUI_TYPE_CODES];
  WindowIO dialog;

  GuiEditorClass();
  ~GuiEditorClass();
  GuiEditorClass(const GuiEditorClass&) = delete;
  GuiEditorClass& operator=(const GuiEditorClass&) = delete;

  // The list of a type code; null for a code without an editable class.
  MemPool* list(Int typeCode);
  // The object at a valid index of that list, else null.
  GuiObj* element(Int typeCode, Int index);
  // Empties the lists, from type code 19 down to 0.
  void clear();
  void showAll(Bool on);
  void visible(Bool on);
  void setFileName(Str name);
  // Opens a "gobj" file: the selection cleared, the lists emptied, the objects
  // read, the GUI editor's mode and the file name set whatever the outcome.
  void load(Str name);
  // Reads a "gobj" file into the lists; false at the first failure, keeping
  // what was read.
  Bool loadObjects(File& f);
  // Reads "gobj" data behind the objects already listed: its top-level objects
  // go into topParent (none: the current desktop); the new objects, in file
  // order, into made when given. False at the first failure.
  Bool appendObjects(File& f, GuiObj* topParent, _Memc<GuiObj*>* made = nullptr);
  // Writes every listed object as version 1 data.
  Bool saveObjects(File& f);
  // Writes the objects of set (listed objects, each type's in list order) as
  // version 1 data; a parent outside the set is written as the desktop.
  static Bool saveObjects(File& f, const _Memc<GuiObj*>& set);
  // The file written whole or not at all; on success it becomes the current
  // file name. False when it cannot be written.
  Bool save(Str name);

  // ---- editing
  // The type's list position of obj, -1 when it is not listed.
  Int indexOf(const GuiObj* obj);
  // The innermost listed object at or above obj; null when none.
  GuiObj* editedAt(GuiObj* obj);
  // A new object of the type: named, sized, put into the selected window or
  // region (else beside the selection, else on the desktop), shown and
  // selected. Null for a type without an editable class.
  GuiObj* add(Int typeCode);
  // Removes obj and every listed object inside it; the selection goes.
  void remove(GuiObj* obj);
  // The selection with the objects inside it kept as "gobj" data; false
  // without a selection.
  Bool copy();
  // The copied objects added again beside the selection (into it when it is a
  // window or region), moved a little, the copy of the top object selected.
  // False when nothing was copied.
  Bool paste();
  // Empties the editor and forgets the file name.
  void newFile();
  // The elements window's object list rebuilt from the lists.
  void listChanged();

  Mems<Byte> clipboard;  // copied objects, "gobj" data
};
extern GuiEditorClass GuiEditor;

// The window listing the elements: the grid step and the selected object.
struct GuiElementsClass : Window {
  // A row of the object list: an object, indented by its depth.
  struct Row {
    GuiObj* obj = nullptr;
    Int depth = 0;
  };

  float grid = 0;
  Tabs tabs;  // "Add": a button per editable type; "Objects": the list
  GuiObj* selected = nullptr;
  Button addButtons[GUI_EDIT_TYPES];
  Memb<Property> gridRow{32};
  Region listRegion;
  List<Row> list;
  _Memc<Row> rows;
  GuiObj* listed = nullptr;  // the selection the list's cursor was last set to
  Bool relist = false;       // the rows were rebuilt: the cursor goes to the selection

  // Unbinds and hides every property window, then shows and binds the one of
  // obj's type.
  void select(GuiObj* obj);
};
extern GuiElementsClass GuiElements;

// The selected object's position and size.
struct ObjectPosSizeClass : Window {
  Memb<Property> props{32};
  TextStyle labelStyle;

  void update(const GuiCtx& ctx) override;
};
extern ObjectPosSizeClass ObjectPosSize;

// The full-screen layer drawing the proportions, the read-outs and the
// selection frame; the mouse passes through it.
struct WindowGridClass : Window {
  void draw(const GuiCtx& ctx) override;
  void findMouseOver(const GuiCtx&) override {}
};
extern WindowGridClass WindowGrid;

// Takes the mouse over the edited objects, the bare desktop and the selection's
// handles, so that a click there selects, moves or resizes instead of reaching
// the widget; keys act on the selection (Delete, Ctrl+C, Ctrl+V). It draws
// nothing and sits above every other window.
struct GuiEditorPointerClass : Window {
  static constexpr float HANDLE_REACH = 0.014f;  // half-size of a handle's hit square

  GuiObj* hit = nullptr;  // the edited object under the mouse
  Int handle = -1;        // the selection's handle under the mouse: 0 top-left, clockwise to 7 left
  GuiObj* dragged = nullptr;
  Int dragHandle = -1;  // -1: moving
  Vec2 start{0, 0};
  Rect startRect{0, 0, 0, 0};

  // The handle of the selection at an absolute position, -1 when none.
  static Int handleAt(const Vec2& pos);
  // The dragged object's rectangle after a mouse movement of d from the
  // press, snapped to the grid step.
  static Rect draggedRect(const Rect& start, Int handle, const Vec2& d, float grid);

  void findMouseOver(const GuiCtx& ctx) override;
  GuiObj* test(const GuiCtx&, const Vec2&) override { return nullptr; }
  void update(const GuiCtx& ctx) override;
  void draw(const GuiCtx&) override {}
};
extern GuiEditorPointerClass GuiEditorPointer;

// The main menu's "GE File", "GE Edit" and "GE View" entries.
void AddGuiEditorMenus(MenuNode& root);

// The mouse position read-out: each coordinate snapped to the nearest multiple
// of the grid step (halves away from zero) when the step is not 0.
Vec2 SnapToGrid(const Vec2& p, float grid);

// The GUI editor's windows and their rows on the current desktop (the editor
// suite's set-up).
void CreateGuiEditor();
void DeleteGuiEditor();
// The elements window's tabs, add buttons, object list and grid row.
void CreateGuiElementsContent();
void DeleteGuiElementsContent();
// The object list's cursor and the selection kept together (each frame).
void UpdateGuiElementsList();

}  // namespace Edit
}  // namespace OE
