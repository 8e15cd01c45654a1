#pragma once

// The object list: a named set of object templates with a collision radius scale, kept in a
// window of the object mode and stored as a text file ("obj_list.txt" by default). Showing
// the list shows the brush settings window. One global instance, ObjList.

#include "engine/core/text_file.h"
#include "engine/graphics/text_style.h"
#include "engine/gui/button.h"
#include "engine/gui/file_dialog.h"
#include "engine/gui/list.h"
#include "engine/gui/menu.h"
#include "engine/gui/region.h"
#include "engine/gui/text.h"
#include "engine/gui/text_line.h"
#include "engine/gui/window.h"
#include "engine/mesh/object.h"

namespace OE {
namespace Edit {

// What a list file holds: the radius when the file gives one, and the names in file order.
struct ObjListFile {
  Bool hasRadius = false;
  float radius = 0;
  _Memc<Str> names;
};
// Reads the file word by word at the top level (words inside braces skipped); keys ignore
// case. Never fails: what it cannot read it passes over.
void ReadObjList(TextFile& f, ObjListFile& out);

struct ObjListClass : Window {
  struct Obj {
    Str name;  // relative to the data folder
    ObjectPtr object;
  };

  Menu menu;
  Region region;
  List<Obj> list;
  _Memc<Obj> objs;  // sorted by name
  Button addButton;
  OE::Text radiusLabel;
  TextLine radius;
  WindowIO listDialog, objDialog;
  Str fileName;
  TextStyle labelStyle;

  ObjListClass() = default;
  ~ObjListClass() override;

  void hide() override;
  void show() override;
  void update(const GuiCtx& ctx) override;

  void create();
  void add(Str fileName);
  void addSelected();
  void clear();
  Bool save(Str path);
  Bool load(Str path);
  void refresh();  // the list shows the entries again
  // Removes the entry at that position, keeping the order of the others.
  void remove(Int index);
};

extern ObjListClass ObjList;

// The object mode's main-menu element "Object": "Object List" shows or hides the list.
void AddObjectMenu(MenuNode& root);

}  // namespace Edit
}  // namespace OE
