// The object list window: entries from object files or the selection, the list file written
// and read, opening an entry for editing, and the brush settings shown with it.

#include "editor/world/obj_list.h"

#include "editor/world/brush.h"
#include "editor/world/tool_bar.h"
#include "editor/world/world_editor.h"
#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/chars.h"
#include "engine/core/file_system.h"
#include "engine/core/number_text.h"
#include "engine/core/sort.h"
#include "engine/gui/gui.h"
#include "platform/os/key_codes.h"

namespace OE {
namespace Edit {

namespace {

const Char* const RadiusHelp =
    u"Collision Radius Scale (0..1)\nused for detecting collision before inserting new objects.\nCollision is tested "
    u"only on world objects which are also in the current Object List.\n\nWhen enabled (>0) may slow down inserting "
    u"lots of objects!";

// A Str may have null data, which the comparing and number functions are spared by passing an
// empty text.
const Char* OrEmpty(const Str& s) { return s.data ? s.data : u""; }

Int CompareObjs(const void* a, const void* b) {
  return ComparePath(OrEmpty(static_cast<const ObjListClass::Obj*>(a)->name),
                     OrEmpty(static_cast<const ObjListClass::Obj*>(b)->name));
}

Str RadiusText(float r) { return FormatReal(r, 3, 0); }

// Function key codes are consecutive, so the VK_F1 + 1 passed for Save is F2 and the VK_F1 + 2 for
// Load is F3.
KeyShortcut FunctionKey(Int key) {
  KeyShortcut s;
  s.kind = SHORTCUT_VIRTUAL_KEY;
  s.key = UShort(key);
  return s;
}

void NewChosen() { ObjList.clear(); }
void SaveChosen() { ObjList.listDialog.save(); }
void LoadChosen() { ObjList.listDialog.load(); }
// The path is handed over by value because load clears the list first, and with it fileName.
// Without a file name, as after New, nothing happens.
void ReloadChosen() {
  if (ObjList.fileName.length) ObjList.load(Str(ObjList.fileName));
}
void OverwriteChosen() {
  if (ObjList.fileName.length) ObjList.save(Str(ObjList.fileName));
}
// clear also forgets the file name, so Overwrite and Reload do nothing until the new list has been
// saved or another one loaded.
void FromSelectionChosen() {
  ObjList.clear();
  ObjList.addSelected();
}
void AddPushed(void*) { ObjList.objDialog.load(); }
void ListLoaded(Str path, void*) { ObjList.load(path); }
void ListSaved(Str path, void*) { ObjList.save(path); }
void ObjectChosen(Str path, void*) { ObjList.add(path); }
void ObjectListChosen(void*) {
  if (ObjList.hidden)
    ObjList.show();
  else
    ObjList.hide();
}

}  // namespace

// ---------------------------------------------------------------- the list file

void ReadObjList(TextFile& f, ObjListFile& out) {
  // Words that are neither key are passed over. A repeated CollisionRadius replaces the earlier
  // one, while each Obj adds a name; doubles are left in here and dropped later by add.
  while (f.nextWord()) {
    if (Equal(f.text.data, u"CollisionRadius")) {
      out.radius = f.getReal();
      out.hasRadius = true;
    } else if (Equal(f.text.data, u"Obj")) {
      out.names.add(Str(f.getQuoted()));
    }
  }
}

// The path becomes the list's file before it is opened, so the title and a later Overwrite refer
// to it even when this returns false.
Bool ObjListClass::save(Str path) {
  fileName = path;
  setTitle(Str(u"Object List - ") + SkipStartPath(path, GetDataFolder()));
  TextFile f;
  if (!f.openWrite(path, TEXT_UTF16)) return false;
  f.indent = 0;
  // The typed text goes through a number and back, so the file gets the same form that load puts
  // into the field.
  f.putLine(Str(u"CollisionRadius = ") + RadiusText(TextToReal(OrEmpty(radius.text))));
  for (Int i = 0; i < objs.count; i++) f.putLine(u"Obj = ", objs[i].name);
  return true;
}

Bool ObjListClass::load(Str path) {
  // Must come before fileName is set, because clear empties it. A file that can't be opened
  // therefore leaves an empty list that already carries the new name.
  clear();
  fileName = path;
  setTitle(Str(u"Object List - ") + SkipStartPath(path, GetDataFolder()));
  TextFile f;
  if (!f.openRead(path)) return false;
  ObjListFile data;
  ReadObjList(f, data);
  // clear leaves the radius field alone, so a file without a radius keeps the value that was
  // there.
  if (data.hasRadius) radius.set(RadiusText(data.radius), true);
  for (Int i = 0; i < data.names.count; i++) add(data.names[i]);
  return true;
}

// ---------------------------------------------------------------- entries

void ObjListClass::add(Str name) {
  // Names are kept relative to the data folder, so a full path from the dialog and a relative name
  // from a list file count as the same entry in the check below.
  const Str rel = SkipStartPath(name, GetDataFolder());
  if (!rel.length) return;
  for (Int i = 0; i < objs.count; i++)
    if (!ComparePath(OrEmpty(objs[i].name), rel.data)) return;
  // A template that cannot be loaded adds nothing (the cache would end the program).
  Object* o = ObjectCache.get(rel, nullptr, true);
  if (!o) return;
  Obj& e = *objs.addNew();
  e.name = rel;
  e.object.object = o;
  // The entry is filled in before sorting because CompareObjs reads its name. Afterwards e may
  // refer to a different entry and must not be used.
  Sort(objs.data, objs.count, objs.elementSize, CompareObjs);
  refresh();
}

// Objects placed from the same template give one entry, since add skips a name that is already
// listed. Objects without a base, or whose base has no name in the cache, are passed over.
void ObjListClass::addSelected() {
  const Memb<WorldObject*>& sel = WorldEdit.selection;
  for (Int i = sel.count - 1; i >= 0; i--) {
    if (!sel[i]) continue;
    // The template the object is placed from: its base.
    if (const Char* n = sel[i]->base.object ? ObjectCache.name(sel[i]->base.object) : nullptr) add(n);
  }
}

void ObjListClass::clear() {
  setTitle(u"Object List");
  fileName.clear();
  objs.clear();
  refresh();
}

void ObjListClass::remove(Int index) {
  if (index < 0 || index >= objs.count) return;
  objs.remove(index, true);
  refresh();
}

void ObjListClass::refresh() {
  // The entries can change before the window is created. The widget is then not yet a list and is
  // skipped; create calls refresh itself once the list exists.
  if (list.type == GO_LIST) list.setData(objs);
}

// ---------------------------------------------------------------- the window

void AddObjectMenu(MenuNode& root) { root.add(u"Object").add(u"Object List").item.userFunc = ObjectListChosen; }

ObjListClass::~ObjListClass() { objs.del(); }

void ObjListClass::hide() {
  // Without this check a repeated hide would hide the brush window and set the shaders again. The
  // start-up code calls Window::hide directly to avoid both.
  if (hidden) return;
  Window::hide();
  Brush.hide();
  WorldEdit.setShaders();
}

void ObjListClass::show() {
  if (!hidden) return;
  Window::show();
  Brush.show();
  WorldEdit.setShaders();
}

void ObjListClass::update(const GuiCtx& ctx) {
  Window::update(ctx);
  // Clicks count only while the mouse is on the list itself, not on the buttons or the radius
  // field.
  if (TheGui.mouseFocus != &list) return;
  if (TheMouse.buttons[1] & KEY_PUSHED) {
    // A visible row is turned into an index into objs. remove checks the range itself, so a click
    // beside the rows does nothing; the double click has to check before it reads the name.
    remove(list.visToAbs(list.lit));
  } else if (TheMouse.buttons[0] & KEY_DOUBLE) {
    const Int i = list.visToAbs(list.cursor);
    if (i >= 0 && i < objs.count) WorldEdit.editObjectFile(InDataFolder(objs[i].name));
  }
}

void ObjListClass::create() {
  Window::create(Rect(D.w - ToolFrame() - 0.7f, -0.3f - ToolBarExtra(), D.w - ToolFrame(), 0.3f), u"Object List");
  setBarHeight(ToolBarHeight());
  flags |= WIN_ACTIVATE_ON_HOVER | WIN_DEACTIVATE_ON_LEAVE;
  buttons[2].show();
  if (Desktop* desktop = TheGui.desktop) desktop->addChild(this);

  MenuNode root;
  MenuNode& file = root.add(u"File");
  file.add(u"New").item.desc(u"Start editing new list").func = NewChosen;
  file.add(u"Save").item.kbsc(FunctionKey(OS::VK_F1 + 1)).desc(u"Save object list").func = SaveChosen;
  file.add(u"Load").item.kbsc(FunctionKey(OS::VK_F1 + 2)).desc(u"Load object list").func = LoadChosen;
  file.add(u"Reload").item.func = ReloadChosen;
  file.add(u"Overwrite").item.desc(u"Overwrite changes").func = OverwriteChosen;
  file.add(u"New from selection").item.desc(u"Create new list from selected objects").func = FromSelectionChosen;
  menu.create(root);
  addChild(&menu);
  const float menuH = menu.rect.max.y - menu.rect.min.y;

  const Vec2 c = clientSize();
  // Client y runs downwards from 0 into negative values. With a menu 0.05 high the region reaches
  // from -0.06 to -0.49: a gap of 0.01 below the menu, then a height of 0.43.
  region.create(Rect(0.01f, -menuH - 0.01f - 0.43f, c.x - 0.01f, -menuH - 0.01f));
  addChild(&region);
  // Static because setColumns is given its address, which has to stay valid after create returns.
  static ListColumn column(&Obj::name, -1, u"name");
  list.create();
  list.setColumns(&column, 1, true);
  list.setElmHeight(0.04f);
  list.elmPadding(0.04f, 0);
  list.setDesc(u"Object List\nPress 2xLMB to edit object\nPress RMB to remove object");
  region.addChild(&list);
  refresh();

  addButton.create(Rect(0.01f, -c.y + 0.01f, 0.12f, -c.y + 0.08f), u"Add");
  addButton.setFunc(AddPushed);
  addChild(&addButton);
  // The middle of the Add button, (0.01 + 0.08) / 2 above the bottom, so that the radius field and
  // its label line up with it.
  const float mid = -c.y + 0.045f;
  radius.create(Rect(c.x - 0.16f, mid - 0.025f, c.x - 0.01f, mid + 0.025f), u"0.0");
  radius.setDesc(RadiusHelp);
  addChild(&radius);
  labelStyle = TheGui.textStyles[GUI_TS_TEXT];
  labelStyle.align = Vec2(-1, 0);
  labelStyle.size *= 0.8f;
  // The rectangle has no width: the label hangs on a point 0.01 left of the radius field, and
  // labelStyle.align places the text relative to it.
  radiusLabel.create(Rect(c.x - 0.17f, mid - 0.025f, c.x - 0.17f, mid + 0.025f), u"Collision Radius", &labelStyle);
  addChild(&radiusLabel);

  listDialog.create(u"obj_list.txt", Str(), GetDataFolder(), ListLoaded, ListSaved);
  // Object files are only picked here, so there is no save callback, while listDialog has one for
  // each direction.
  objDialog.create(u"obj", Str(), Str(GetDataFolder()) + u"obj", ObjectChosen, nullptr);
}

}  // namespace Edit
}  // namespace OE
