// The GUI editor's editing: its menus and their commands (new, open, save, save
// as; copy, paste, delete), adding objects of each editable type from the
// elements window, the object list, and the pointer that selects, moves and
// resizes objects with the selection frame's handles.

#include "editor/assets/gui_editor.h"

#include <cmath>

#include "editor/frame/editor_mode.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/chars.h"
#include "engine/core/file.h"
#include "engine/core/number_text.h"
#include "engine/gui/gui.h"
#include "platform/os/key_codes.h"

namespace OE {
namespace Edit {

namespace {

// Type code and shown name of each list, in list order.
const struct {
  Int code;
  const Char* name;
} Types[GUI_EDIT_TYPES] = {{GO_BUTTON, u"Button"},     {GO_CHECKBOX, u"CheckBox"}, {GO_COMBOBOX, u"ComboBox"},
                           {GO_CUSTOM, u"Custom"},     {GO_IMAGE, u"Image"},       {GO_PROGRESS, u"Progress"},
                           {GO_REGION, u"Region"},     {GO_SLIDEBAR, u"SlideBar"}, {GO_SLIDER, u"Slider"},
                           {GO_TEXT, u"Text"},         {GO_TEXTLINE, u"TextLine"}, {GO_VIEWPORT, u"Viewport"},
                           {GO_WINDOW, u"Window"}};

const Char* TypeName(Int code) {
  for (const auto& t : Types)
    if (t.code == code) return t.name;
  return u"";
}

// The size a new object gets where its construction leaves it without one.
Vec2 NewSize(Int code) {
  switch (code) {
    case GO_BUTTON: return Vec2(0.25f, 0.06f);
    case GO_CHECKBOX: return Vec2(0.05f, 0.05f);
    case GO_IMAGE: return Vec2(0.2f, 0.2f);
    case GO_PROGRESS:
    case GO_SLIDER: return Vec2(0.3f, 0.05f);
    case GO_TEXTLINE: return Vec2(0.3f, 0.06f);
    case GO_VIEWPORT: return Vec2(0.4f, 0.3f);
    default: return Vec2(0.3f, 0.3f);
  }
}

Bool Container(const GuiObj* obj) { return IsType(obj, GO_WINDOW) || IsType(obj, GO_REGION); }

float Width(const Rect& r) { return r.max.x - r.min.x; }
float Height(const Rect& r) { return r.max.y - r.min.y; }

// Where new and pasted objects go: into the selected window or region, beside
// another selected object, else onto the desktop.
GuiObj* TargetParent() {
  GuiObj* sel = GuiElements.selected;
  if (Container(sel)) return sel;
  if (sel && sel->parent) return sel->parent;
  return TheGui.desktop;
}

// The top-left corner of a new object in its parent: under the selected object
// when it goes beside it; else a step further in for each object already in
// the parent, so that new ones do not hide each other.
Vec2 NewPosition(GuiObj* parent, const Vec2& size) {
  const GuiObj* sel = GuiElements.selected;
  if (sel && sel != parent && sel->parent == parent) return Vec2(sel->rect.min.x, sel->rect.min.y - 0.01f);
  Int siblings = 0;
  if (GuiObjChildren* c = parent ? parent->childList() : nullptr)
    for (Int i = 0; i < c->count(); i++)
      if (GuiEditor.editedAt((*c)[i]) == (*c)[i]) siblings++;
  const float step = 0.03f * float(siblings % 8);
  if (parent && parent != TheGui.desktop) return Vec2(0.02f + step, -0.02f - step);
  return Vec2(-size.x / 2 + step, size.y / 2 - step);
}

void Choose(GuiObj* obj) {
  GuiElements.select(obj);
  if (obj && EditorMode == 3)
    ObjectPosSize.show();
  else
    ObjectPosSize.hide();
}

// ---- the menus' commands

void NewChosen(void*) { GuiEditor.newFile(); }
void OpenChosen(void*) {
  GuiEditor.dialog.load();
  GuiEditor.dialog.windowsToFront();
}
void SaveAsChosen(void*) {
  GuiEditor.dialog.save();
  GuiEditor.dialog.windowsToFront();
}
void SaveTo(Str name) {
  if (!GuiEditor.save(name)) TheGui.msgBox(u"Error", Str(u"Can't save \"") + name + u"\"");
}
void SaveChosen(void* user) {
  if (GuiEditor.fileName.length)
    SaveTo(GuiEditor.fileName);
  else
    SaveAsChosen(user);  // a new layout asks for its name
}
void CopyChosen(void*) { GuiEditor.copy(); }
void PasteChosen(void*) { GuiEditor.paste(); }
void DeleteChosen(void*) {
  if (GuiElements.selected) GuiEditor.remove(GuiElements.selected);
}

void AddPushed(void* user) {
  const Int i = Int(reinterpret_cast<intptr_t>(user));
  if (i >= 0 && i < GUI_EDIT_TYPES) GuiEditor.add(Types[i].code);
}

// The object list's columns: the name (indented by depth) and the type.
Str RowName(const void* r) {
  const GuiElementsClass::Row* row = static_cast<const GuiElementsClass::Row*>(r);
  Str t;
  for (Int i = 0; i < row->depth; i++) t += u"   ";
  if (const GuiObj2* n = NamePart(row->obj)) t += n->name;
  return t;
}
Str RowType(const void* r) { return TypeName(static_cast<const GuiElementsClass::Row*>(r)->obj->type); }

void ListInto(_Memc<GuiElementsClass::Row>& rows, GuiObj* parent, Int depth) {
  GuiObjChildren* c = parent ? parent->childList() : nullptr;
  if (!c) return;
  for (Int i = 0; i < c->count(); i++) {
    GuiObj* o = (*c)[i];
    if (GuiEditor.editedAt(o) != o) continue;
    GuiElementsClass::Row& r = rows.add(GuiElementsClass::Row());
    r.obj = o;
    r.depth = depth;
    ListInto(rows, o, depth + 1);
  }
}

// Whether another object of obj's type has the name.
Bool NameTaken(const GuiObj* obj, const Char* name) {
  MemPool* l = GuiEditor.list(obj->type);
  for (Int i = 0; l && i < l->count(); i++) {
    GuiObj* o = static_cast<GuiObj*>((*l)[i]);
    if (o != obj && Equal(NamePart(o)->name, name, true)) return true;
  }
  return false;
}

// The type's name and the first number that no other object of the type has.
void GiveFreeName(GuiObj* obj) {
  GuiObj2* n = NamePart(obj);
  if (!n) return;
  for (Int k = 1;; k++) {
    const Str name = Str(TypeName(obj->type)) + k;
    if (!NameTaken(obj, name.data)) {
      Set(n->name, name.data, GUI_NAME_LENGTH);
      return;
    }
  }
}

Bool TextFocus() { return IsType(TheGui.kbFocus, GO_TEXTLINE); }

}  // namespace

// ---------------------------------------------------------------- editing

Int GuiEditorClass::indexOf(const GuiObj* obj) {
  MemPool* l = obj ? list(obj->type) : nullptr;
  if (!l) return -1;
  for (Int i = l->count() - 1; i >= 0; i--)
    if ((*l)[i] == static_cast<const void*>(obj)) return i;
  return -1;
}

GuiObj* GuiEditorClass::editedAt(GuiObj* obj) {
  for (GuiObj* o = obj; o; o = o->up())
    if (indexOf(o) >= 0) return o;
  return nullptr;
}

GuiObj* GuiEditorClass::add(Int typeCode) {
  MemPool* l = list(typeCode);
  if (!l) return nullptr;
  GuiObj* parent = TargetParent();
  GuiObj* obj = static_cast<GuiObj*>(l->addNew());
  GiveFreeName(obj);
  Vec2 size(Width(obj->rect), Height(obj->rect));
  if (size.x <= 0 || size.y <= 0) size = NewSize(typeCode);
  if (typeCode == GO_BUTTON) static_cast<Button*>(obj)->text = u"Button";
  const Vec2 at = NewPosition(parent, size);
  if (parent) parent->addChild(obj);
  obj->setRect(Rect(0, -size.y, size.x, 0));
  obj->pos(at);
  if (EditorMode == 3)
    obj->show();
  else
    obj->hide();
  Choose(obj);
  listChanged();
  return obj;
}

void GuiEditorClass::remove(GuiObj* obj) {
  if (!obj || indexOf(obj) < 0) return;
  Choose(nullptr);
  // The innermost objects first: every object leaves before its parent.
  for (;;) {
    GuiObj* deepest = nullptr;
    Int depth = -1;
    for (Int code = 0; code < GUI_TYPE_CODES; code++)
      if (MemPool* l = list(code))
        for (Int i = 0; i < l->count(); i++) {
          GuiObj* o = static_cast<GuiObj*>((*l)[i]);
          if (!obj->hasAncestor(o)) continue;  // o is not inside obj
          Int d = 0;
          for (GuiObj* p = o; p != obj; p = p->parent) d++;
          if (d > depth) deepest = o, depth = d;
        }
    if (!deepest) break;
    if (GuiObj* p = deepest->parent) p->removeChild(deepest);
    list(deepest->type)->removeData(deepest, true);
  }
  listChanged();
}

Bool GuiEditorClass::copy() {
  GuiObj* sel = GuiElements.selected;
  if (!sel || indexOf(sel) < 0) return false;
  // The selection and the objects inside it, each type's in list order; the
  // selection's own parent is written as the desktop.
  _Memc<GuiObj*> set;
  for (Int code = 0; code < GUI_TYPE_CODES; code++)
    if (MemPool* l = list(code))
      for (Int i = 0; i < l->count(); i++) {
        GuiObj* o = static_cast<GuiObj*>((*l)[i]);
        if (sel->hasAncestor(o)) set.add(o);
      }
  File f;
  f.openGrowingMemory(4096);
  if (!saveObjects(f, set)) return false;
  clipboard.setCount(Int(f.size));
  f.seek(0);
  return f.get(clipboard.data, clipboard.count);
}

Bool GuiEditorClass::paste() {
  if (!clipboard.count) return false;
  GuiObj* parent = TargetParent();
  File f;
  f.openMemory(clipboard.data, clipboard.count);
  _Memc<GuiObj*> made;
  const Bool ok = appendObjects(f, parent, &made);
  // The top object: the one whose parent is the target.
  GuiObj* top = nullptr;
  for (Int i = 0; i < made.count && !top; i++)
    if (made[i]->parent == parent) top = made[i];
  // A copy gets a name of its own where the original's is taken.
  for (Int i = 0; i < made.count; i++)
    if (NamePart(made[i]) && NameTaken(made[i], NamePart(made[i])->name)) GiveFreeName(made[i]);
  for (Int i = 0; i < made.count; i++)
    if (EditorMode == 3)
      made[i]->show();
    else
      made[i]->hide();
  if (top) top->move(Vec2(0.03f, -0.03f));
  Choose(top);
  listChanged();
  return ok && top;
}

void GuiEditorClass::newFile() {
  Choose(nullptr);
  clear();
  fileName.clear();
  dialog.nameField.clear();
  listChanged();
  UpdateTitle();
}

void GuiEditorClass::listChanged() {
  GuiElementsClass& e = GuiElements;
  e.rows.clear();
  ListInto(e.rows, TheGui.desktop, 0);
  // Objects outside the desktop's tree (a parent that is not listed).
  for (Int code = 0; code < GUI_TYPE_CODES; code++)
    if (MemPool* l = list(code))
      for (Int i = 0; i < l->count(); i++) {
        GuiObj* o = static_cast<GuiObj*>((*l)[i]);
        Bool shown = false;
        for (Int r = 0; r < e.rows.count && !shown; r++) shown = e.rows[r].obj == o;
        if (!shown && !editedAt(o->parent)) {
          GuiElementsClass::Row& r = e.rows.add(GuiElementsClass::Row());
          r.obj = o;
          ListInto(e.rows, o, 1);
        }
      }
  if (e.list.type == GO_NONE) return;
  e.list.setData(e.rows);
  e.relist = true;  // the cursor goes to the selection's new row
}

// ---------------------------------------------------------------- pointer

Int GuiEditorPointerClass::handleAt(const Vec2& pos) {
  GuiObj* obj = GuiElements.selected;
  if (!obj || GuiEditor.indexOf(obj) < 0 || obj->hidden) return -1;
  // The selection frame as drawn: the rectangle at its absolute position,
  // grown by the border's width.
  const Vec2 a = obj->absPos();
  Rect r(a.x, a.y - Height(obj->rect), a.x + Width(obj->rect), a.y);
  r.extend(0.008f, 0.008f);
  const float cx = (r.min.x + r.max.x) / 2, cy = (r.min.y + r.max.y) / 2;
  const Vec2 centres[8] = {Vec2(r.min.x, r.max.y), Vec2(cx, r.max.y), r.max,           Vec2(r.max.x, cy),
                           Vec2(r.max.x, r.min.y), Vec2(cx, r.min.y), r.min,           Vec2(r.min.x, cy)};
  // The corners win over the middles of short edges.
  for (Int i : {0, 2, 4, 6, 1, 3, 5, 7})
    if (std::fabs(pos.x - centres[i].x) <= HANDLE_REACH && std::fabs(pos.y - centres[i].y) <= HANDLE_REACH)
      return i;
  return -1;
}

Rect GuiEditorPointerClass::draggedRect(const Rect& s, Int handle, const Vec2& d, float grid) {
  auto snap = [grid](float v) { return grid > 0 ? std::round(v / grid) * grid : v; };
  if (handle < 0) {
    const float x = snap(s.min.x + d.x), y = snap(s.max.y + d.y);
    return Rect(x, y - Height(s), x + Width(s), y);
  }
  constexpr float MIN_SIZE = 0.01f;
  Rect r = s;
  const Bool left = handle == 0 || handle == 6 || handle == 7, right = handle >= 2 && handle <= 4;
  const Bool top = handle <= 2, bottom = handle >= 4 && handle <= 6;
  if (left) r.min.x = std::fmin(snap(s.min.x + d.x), s.max.x - MIN_SIZE);
  if (right) r.max.x = std::fmax(snap(s.max.x + d.x), s.min.x + MIN_SIZE);
  if (top) r.max.y = std::fmax(snap(s.max.y + d.y), s.min.y + MIN_SIZE);
  if (bottom) r.min.y = std::fmin(snap(s.min.y + d.y), s.max.y - MIN_SIZE);
  return r;
}

void GuiEditorPointerClass::findMouseOver(const GuiCtx& ctx) {
  hit = nullptr;
  handle = -1;
  if (hidden || ctx.hidden || EditorMode != 3) return;
  // Everything below has been asked: the object found is the topmost one. Only
  // the edited objects and the bare desktop are taken, never the editor's own
  // windows, dialogs and menus.
  GuiObj* under = TheGui.underMouse;
  GuiObj* edited = GuiEditor.editedAt(under);
  if (!edited && (!under || under != TheGui.desktop)) return;
  hit = edited;
  handle = handleAt(TheMouse.pos);
  TheGui.underMouse = this;
}

void GuiEditorPointerClass::update(const GuiCtx& ctx) {
  if (hidden || ctx.hidden || EditorMode != 3) {
    dragged = nullptr;
    return;
  }
  Mouse& m = TheMouse;
  if (TheGui.mouseFocus == this && (m.buttons[0] & KEY_PUSHED)) {
    if (handle >= 0) {
      dragged = GuiElements.selected;
      dragHandle = handle;
    } else {
      Choose(hit);
      dragged = hit;
      dragHandle = -1;
    }
    start = m.pos;
    if (dragged) startRect = dragged->rect;
  }
  if (dragged && GuiEditor.indexOf(dragged) < 0) dragged = nullptr;
  if (dragged && TheGui.mouseFocus == this && (m.buttons[0] & KEY_ON)) {
    const Vec2 d = m.pos - start;
    if (d.x != 0 || d.y != 0) {
      const Rect r = draggedRect(startRect, dragHandle, d, GuiElements.grid);
      if (dragHandle < 0)
        dragged->pos(Vec2(r.min.x, r.max.y));
      else
        dragged->setRect(r);
    }
  }
  if (!(m.buttons[0] & KEY_ON)) dragged = nullptr;

  UpdateGuiElementsList();

  // Keys, unless a text field takes them or another window is in front.
  Keyboard& k = TheKeyboard;
  const Window* front = TheGui.activeWindow;
  if (TextFocus() || (front && front != this && front != &GuiElements)) return;
  if ((k.states[OS::DIK_DELETE] & KEY_PUSHED) && GuiElements.selected) {
    k.eat(OS::DIK_DELETE);
    GuiEditor.remove(GuiElements.selected);
  } else if (ModifiersHeld(1) && (k.states[OS::DIK_C] & KEY_PUSHED)) {
    k.eat(OS::DIK_C);
    GuiEditor.copy();
  } else if (ModifiersHeld(1) && (k.states[OS::DIK_V] & KEY_PUSHED)) {
    k.eat(OS::DIK_V);
    GuiEditor.paste();
  }
}

// ---------------------------------------------------------------- menus and
// the elements window

void AddGuiEditorMenus(MenuNode& root) {
  MenuNode& file = root.add(u"GE File");
  file.add(u"New").item.userFunc = NewChosen;
  file.add(u"Open").item.userFunc = OpenChosen;
  file.add(u"Save").item.userFunc = SaveChosen;
  file.add(u"Save As").item.userFunc = SaveAsChosen;
  MenuNode& edit = root.add(u"GE Edit");
  edit.add(u"Copy").item.userFunc = CopyChosen;
  edit.add(u"Paste").item.userFunc = PasteChosen;
  edit.add(u"Delete").item.userFunc = DeleteChosen;
  root.add(u"GE View").add(u"Screen Proportions").item.flag(MENU_TOGGLE);
}

void CreateGuiElementsContent() {
  GuiElementsClass& e = GuiElements;
  const float w = Width(e.client);
  const Char* const pages[2] = {u"Add", u"Objects"};
  e.tabs.create(pages, 2);
  e.tabs.layout(Rect(0.01f, -0.06f, w - 0.01f, -0.01f), 0.005f);
  e.addChild(&e.tabs);
  const float bw = (w - 0.03f) / 2;
  for (Int i = 0; i < GUI_EDIT_TYPES; i++) {
    const float x = 0.01f + float(i % 2) * (bw + 0.01f), y = -0.08f - float(i / 2) * 0.055f;
    Button& b = e.addButtons[i];
    b.create(Rect(x, y - 0.045f, x + bw, y), Types[i].name);
    b.setFunc(AddPushed, reinterpret_cast<void*>(intptr_t(i)));
    b.setDesc(Str(u"Adds a ") + Types[i].name);
    e.tabs.tab(0).addChild(&b);
  }
  const float bottom = e.client.min.y - e.client.max.y;  // the client's bottom, from its top
  static const ListColumn columns[2] = {ListColumn(RowName, -2, u"Name"), ListColumn(RowType, -2, u"Type")};
  e.listRegion.create(Rect(0.01f, bottom + 0.07f, w - 0.01f, -0.075f));
  e.tabs.tab(1).addChild(&e.listRegion);
  e.list.create();
  e.list.setColumns(columns, 2);
  e.listRegion.addChild(&e.list);
  e.tabs.set(0, true);

  // A typed step (0: none): a text row without the drag button, whose "^" is
  // too thin to read on small screens.
  DataMember step(DATA_STR, 0, sizeof(Str));
  step.textFunc = [](const void* r) { return FormatReal(static_cast<const GuiElementsClass*>(r)->grid); };
  step.setFunc = [](void* r, const Char* t) {
    const float g = TextToReal(t);
    static_cast<GuiElementsClass*>(r)->grid = g > 0 && g <= 1 ? g : 0;
  };
  e.gridRow.addNew()->create(step, u"Grid Step");
  AddProperties(e.gridRow, e, Vec2(0.01f, bottom + 0.055f), nullptr, 0.15f);
  e.gridRow[0].autoData(&e);
  e.gridRow[0].toGui(&e);
  GuiEditor.listChanged();
}

void DeleteGuiElementsContent() {
  GuiElementsClass& e = GuiElements;
  e.gridRow.clear();
  e.list.del();
  e.listRegion.del();
  for (Button& b : e.addButtons) b.del();
  e.tabs.del();
  e.rows.clear();
  e.listed = nullptr;
  GuiEditor.clipboard.del();
}

// The list's cursor follows the selection; a row picked in the list selects
// its object.
void UpdateGuiElementsList() {
  GuiElementsClass& e = GuiElements;
  if (e.list.type == GO_NONE) return;
  if (e.relist || e.listed != e.selected) {
    Int row = -1;
    for (Int i = 0; i < e.list.visibleElms && row < 0; i++) {
      const GuiElementsClass::Row* v = e.list.visToData(i);
      if (v && v->obj == e.selected) row = i;
    }
    e.list.cursor = row;
    if (row >= 0) e.list.scrollTo(row);
    e.listed = e.selected;
    e.relist = false;
    return;
  }
  const GuiElementsClass::Row* r = e.list.visToData(e.list.cursor);
  if (r && r->obj != e.selected) {
    Choose(r->obj);
    e.listed = e.selected;
  }
}

}  // namespace Edit
}  // namespace OE
