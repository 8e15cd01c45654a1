/*
 * Keeps the edited GUI objects in one pool per editable type and shows the selected one through
 * property rows. CreateGuiEditor() builds the windows hidden, visible() brings them up, and
 * select() binds the property window of the object's type. The windows share the selection, a
 * plain pointer in GuiElements that the position window and the grid layer read when they update
 * or draw. ListCodes and the constructor's pools must keep the same order, while TypeNames and the
 * property windows are indexed by type code.
 */
#include "editor/assets/gui_editor.h"

#include <cmath>

#include "editor/frame/editor_mode.h"
#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "engine/core/number_text.h"
#include "engine/core/path_part.h"
#include "engine/gui/gui.h"
#include "engine/gui/list.h"
#include "engine/math/edge.h"

namespace OE {
namespace Edit {

namespace {

void DrawBlack(Viewport&) { D.clearCol(Color(0, 0, 0, 255)); }

// The pools' one element destructor: the object's destructor through its GUI
// base.
void DestroyGuiObj(void* element) { static_cast<GuiObj*>(element)->~GuiObj(); }

// The destructor takes the element's address as a GuiObj, with no adjustment, so each editable
// class must name its GUI class as first base and GuiObj2 after it.
template <class T>
MemPool Pool() {
  return MemPool(Int(sizeof(T)), 32, ConstructElement<T>, DestroyGuiObj);
}

// Type code of each list, in list order.
constexpr Int ListCodes[GUI_EDIT_TYPES] = {GO_BUTTON,   GO_CHECKBOX, GO_COMBOBOX, GO_CUSTOM, GO_IMAGE,
                                           GO_PROGRESS, GO_REGION,   GO_SLIDEBAR, GO_SLIDER, GO_TEXT,
                                           GO_TEXTLINE, GO_VIEWPORT, GO_WINDOW};

// The result indexes GuiEditorClass::lists, so GO_BUTTON gives 0 and GO_WINDOW 12. Codes without
// an editable class, such as those of menus and tabs, give -1.
Int ListOf(Int typeCode) {
  for (Int i = 0; i < GUI_EDIT_TYPES; i++)
    if (ListCodes[i] == typeCode) return i;
  return -1;
}

// Byte offset of the name part inside an object of class T.
template <class T>
UInt NameOffset() {
  // The cast to the second base moves the pointer past the GUI class, and the distance moved is
  // the offset. It is also the offset of the name, the first member of GuiObj2. The storage only
  // supplies an address; no T is constructed in it.
  alignas(T) static unsigned char storage[sizeof(T)];
  T* t = reinterpret_cast<T*>(storage);
  return UInt(reinterpret_cast<unsigned char*>(static_cast<GuiObj2*>(t)) - storage);
}

float RW(const Rect& r) { return r.max.x - r.min.x; }
float RH(const Rect& r) { return r.max.y - r.min.y; }

// Property rows pass their record untyped and const. It is the GuiObj pointer given to toGui(),
// fromGui() or autoData().
GuiObj* Selected(const void* record) { return static_cast<GuiObj*>(const_cast<void*>(record)); }

// The position and size rows read and write the object through its own
// operations.
Str PosX(const void* r) { return Str() + Selected(r)->rect.min.x; }
// Y is the top edge, not the bottom: an object's position is its top left corner, and y grows
// upwards.
Str PosY(const void* r) { return Str() + Selected(r)->rect.max.y; }
Str Width(const void* r) { return Str() + RW(Selected(r)->rect); }
Str Height(const void* r) { return Str() + RH(Selected(r)->rect); }
// The four setters change one number and pass the other back as it stands, since pos() and size()
// take both. Going through these calls, not writing rect, lets the object handle its own move or
// resize.
void SetPosX(void* r, const Char* t) {
  GuiObj* o = Selected(r);
  o->pos(Vec2(TextToReal(t), o->rect.max.y));
}
void SetPosY(void* r, const Char* t) {
  GuiObj* o = Selected(r);
  o->pos(Vec2(o->rect.min.x, TextToReal(t)));
}
void SetWidth(void* r, const Char* t) {
  GuiObj* o = Selected(r);
  o->size(Vec2(TextToReal(t), RH(o->rect)));
}
void SetHeight(void* r, const Char* t) {
  GuiObj* o = Selected(r);
  o->size(Vec2(RW(o->rect), TextToReal(t)));
}

// The offset 0 and size 4 describe no field: the row's text comes from get and an edited text goes
// to set.
DataMember Computed(Str (*get)(const void*), void (*set)(void*, const Char*)) {
  DataMember m(DATA_REAL, 0, 4);
  m.textFunc = get;
  m.setFunc = set;
  return m;
}

// The size is in bytes: 48 characters of 2 bytes make 96, terminator included.
template <class T>
void NameRow(PropWin& w) {
  w.props.addNew()->create(DataMember(DATA_CHAR, NameOffset<T>(), GUI_NAME_LENGTH * 2), u"Name");
}

void StrRow(PropWin& w, UInt offset, Str label) {
  w.props.addNew()->create(DataMember(DATA_STR, offset, sizeof(Str)), label);
}

}  // namespace

// ---------------------------------------------------------------- editable
// classes

Button2::Button2() { create(Str()); }
CheckBox2::CheckBox2() { create(false); }
ComboBox2::ComboBox2() {
  create();
  size(Vec2(0.3f, 0.05f));
}
GuiCustom2::GuiCustom2() {
  create(nullptr);
  size(Vec2(0.3f, 0.3f));
}
GuiImage2::GuiImage2() { create(ImagePtr()); }
Progress2::Progress2() { create(); }
Region2::Region2() {
  create();
  size(Vec2(0.3f, 0.3f));
}
SlideBar2::SlideBar2() {
  create();
  size(Vec2(0.3f, 0.05f));
}
Slider2::Slider2() { create(); }
Text2::Text2() {
  create(u"Text");
  size(Vec2(0.04f, 0.04f));
}
TextLine2::TextLine2() { create(); }
Viewport2::Viewport2() { create(DrawBlack); }
Window2::Window2() {
  create(Str());
  size(Vec2(0.3f, 0.3f));
}

// The base drawing is not called. The object is created with a null draw function, so a black
// outline marks where it is.
void GuiCustom2::draw(const GuiCtx& ctx) {
  if (ctx.hidden || hidden) return;
  D.clip(&ctx.clip);
  (rect + ctx.offset).draw(Color(0, 0, 0, 255), false);
}

// Runs on every update, ahead of the base class, so that the base works with a virtual size that
// follows edits made to the region since the last one.
void Region2::update(const GuiCtx& ctx) {
  virtualSize(nullptr);
  Region::update(ctx);
}

Bool Viewport2::load(File& f) {
  if (!Viewport::load(f)) return false;
  // A function pointer cannot come from a file, so it is set again once the base has read its
  // part.
  drawFunc = DrawBlack;
  return true;
}

// GuiObj and GuiObj2 are unrelated bases, so the way from one to the other leads through the full
// class, and the distance differs by type. The type code alone picks the cast: pass only objects
// of the editor's own classes, as a plain Button has the same code but no name part.
GuiObj2* NamePart(GuiObj* obj) {
  if (!obj) return nullptr;
  switch (obj->type) {
    case GO_BUTTON: return static_cast<Button2*>(obj);
    case GO_CHECKBOX: return static_cast<CheckBox2*>(obj);
    case GO_COMBOBOX: return static_cast<ComboBox2*>(obj);
    case GO_CUSTOM: return static_cast<GuiCustom2*>(obj);
    case GO_IMAGE: return static_cast<GuiImage2*>(obj);
    case GO_PROGRESS: return static_cast<Progress2*>(obj);
    case GO_REGION: return static_cast<Region2*>(obj);
    case GO_SLIDEBAR: return static_cast<SlideBar2*>(obj);
    case GO_SLIDER: return static_cast<Slider2*>(obj);
    case GO_TEXT: return static_cast<Text2*>(obj);
    case GO_TEXTLINE: return static_cast<TextLine2*>(obj);
    case GO_VIEWPORT: return static_cast<Viewport2*>(obj);
    case GO_WINDOW: return static_cast<Window2*>(obj);
    default: return nullptr;
  }
}

// ---------------------------------------------------------------- the object
// store

GuiEditorClass::GuiEditorClass()
    : lists{Pool<Button2>(),   Pool<CheckBox2>(), Pool<ComboBox2>(), Pool<GuiCustom2>(), Pool<GuiImage2>(),
            Pool<Progress2>(), Pool<Region2>(),   Pool<SlideBar2>(), Pool<Slider2>(),    Pool<Text2>(),
            Pool<TextLine2>(), Pool<Viewport2>(), Pool<Window2>()} {}

GuiEditorClass::~GuiEditorClass() { clear(); }

MemPool* GuiEditorClass::list(Int typeCode) {
  const Int i = ListOf(typeCode);
  return i >= 0 ? &lists[i] : nullptr;
}

GuiObj* GuiEditorClass::element(Int typeCode, Int index) {
  MemPool* l = list(typeCode);
  if (!l || index < 0 || index >= l->count()) return nullptr;
  return static_cast<GuiObj*>((*l)[index]);
}

void GuiEditorClass::clear() {
  // Codes without a pool are skipped. The selection is left alone here, so callers drop it first,
  // as DeleteGuiEditor() does.
  for (Int code = GUI_TYPE_CODES - 1; code >= 0; code--)
    if (MemPool* l = list(code)) l->clear();
}

void GuiEditorClass::showAll(Bool on) {
  for (Int code = GUI_TYPE_CODES - 1; code >= 0; code--) {
    MemPool* l = list(code);
    if (!l) continue;
    for (Int i = l->count() - 1; i >= 0; i--) {
      GuiObj* o = static_cast<GuiObj*>((*l)[i]);
      if (on)
        o->show();
      else
        o->hide();
    }
  }
}

// Hiding keeps the selection and the binding of its property window, so showing the editor again
// only has to show that window, not call select().
void GuiEditorClass::visible(Bool on) {
  for (const Char* entry : {u"GE File", u"GE Edit", u"GE View"}) MainMenu.show(entry, on);
  if (on)
    GuiElements.show();
  else
    GuiElements.hide();
  showAll(on);
  if (on) {
    WindowGrid.show();
    GuiEditorPointer.show();
    if (GuiElements.selected && GuiElements.selected->type >= 0 && GuiElements.selected->type < GUI_TYPE_CODES) {
      propWins[GuiElements.selected->type].show();
      ObjectPosSize.show();
    }
  } else {
    WindowGrid.hide();
    GuiEditorPointer.hide();
    ObjectPosSize.hide();
    for (Int i = GUI_TYPE_CODES - 1; i >= 0; i--) propWins[i].hide();
  }
}

void GuiEditorClass::setFileName(Str name) {
  fileName = InDataFolder(name);
  // The dialog gets the folder and the bare name apart: for menu.gobj its field reads "menu". A
  // name that is still not absolute leaves the dialog as it was, but the title is updated either
  // way.
  if (IsAbsolutePath(fileName.data)) {
    dialog.path(FolderPart(fileName), Str());
    dialog.nameField.set(StripExt(FileNamePart(fileName)), true);
  }
  UpdateTitle();
}

// ---------------------------------------------------------------- windows

void GuiElementsClass::select(GuiObj* obj) {
  GuiEditorClass& e = GuiEditor;
  for (Int i = GUI_TYPE_CODES - 1; i >= 0; i--) {
    // Every window is unbound, hidden ones included, before the new object is bound, so that none
    // keeps a pointer to the earlier selection.
    e.propWins[i].autoData(nullptr);
    e.propWins[i].hide();
  }
  selected = obj;
  if (obj && obj->type >= 0 && obj->type < GUI_TYPE_CODES) {
    PropWin& w = e.propWins[obj->type];
    w.autoData(obj);
    w.show();
    w.toGui(obj);
  }
  // The position rows are refreshed at once, and with null too, when the selection is cleared.
  for (Int i = 0; i < ObjectPosSize.props.count; i++) ObjectPosSize.props[i].toGui(selected);
}

void ObjectPosSizeClass::update(const GuiCtx& ctx) {
  Window::update(ctx);
  GuiObj* obj = GuiElements.selected;
  // Values flow one way per update. While this window is active the typed text drives the object;
  // otherwise the object drives the text, so dragging it changes the numbers. Writing back while
  // active would overwrite a half-typed number.
  const Bool active = TheGui.activeWindow == this;
  for (Int i = 0; i < props.count; i++) {
    if (active)
      props[i].fromGui(obj);
    else
      props[i].toGui(obj);
  }
}

Vec2 SnapToGrid(const Vec2& p, float grid) {
  // A step of 0 means no grid and must not reach the division. With a step of 0.05, 0.13 becomes
  // 2.6 steps, rounds to 3 and gives 0.15.
  if (grid == 0) return p;
  return Vec2(std::round(p.x / grid) * grid, std::round(p.y / grid) * grid);
}

namespace {

// Compares addresses only. An element's start equals its GuiObj pointer because the GUI class is
// the first base.
Bool InItsList(GuiObj* obj) {
  MemPool* l = GuiEditor.list(obj->type);
  if (!l) return false;
  for (Int i = l->count() - 1; i >= 0; i--)
    if ((*l)[i] == static_cast<void*>(obj)) return true;
  return false;
}

}  // namespace

void WindowGridClass::draw(const GuiCtx& ctx) {
  if (ctx.hidden || hidden) return;
  const float W = D.w, H = D.h;
  // The proportion frames depend only on the menu entry, so they come before the test of the
  // editor mode, which guards the read-outs and the selection frame.
  if (MainMenu.get(u"GE View/Screen Proportions")) {
    D.clip(nullptr);
    const struct {
      float w;
      Color c;
    } frames[4] = {{1.5998f, Color(255, 0, 0, 255)},
                   {1.3298f, Color(0, 255, 0, 255)},
                   {1.2498f, Color(0, 0, 255, 255)},
                   {1.0f, Color(255, 0, 255, 255)}};
    // Each frame has a half-height of about 1, so its half-width is its aspect ratio: 1.6 is
    // 16:10, 1.33 is 4:3, 1.25 is 5:4 and 1 is square.
    for (const auto& f : frames) Rect(-f.w, -0.9998f, f.w, 0.9998f).draw(f.c, false);
    Edge2(Vec2(0, -1), Vec2(0, 1)).draw(Color(255, 0, 255, 255));
    Edge2(Vec2(-1, 0), Vec2(1, 0)).draw(Color(255, 0, 255, 255));
  }
  if (EditorMode != 3) return;
  // Not clipped by whatever was drawn before.
  D.clip(nullptr);
  TextStyle ts;
  ts.size = Vec2(0.04f, 0.04f);
  ts.color = Color(255, 255, 255, 255);
  ts.align = Vec2(1, 1);  // right of and above the point
  // Each line on a dark backing: the small white letters stay legible over any ground.
  auto drawLine = [&](float y, const Str& line) {
    // The text starts 0.01 from the left edge and the backing is 0.02 wider than the text, which
    // leaves 0.01 free on both sides.
    Rect(-W, y, 0.02f - W + ts.textWidth(line), y + 0.04f).draw(Color(0, 0, 0, 190), true);
    ts.draw(0.01f - W, y, line.data);
  };
  const Vec2 p = SnapToGrid(TheMouse.pos, GuiElements.grid);
  // The mouse line takes the upper of two 0.04 slots, so it stays in place whether or not an
  // object line appears below it.
  drawLine(0.04f - H, Str(u"Mouse: ") + p);
  GuiObj* obj = GuiElements.selected;
  if (!obj || !InItsList(obj)) return;
  drawLine(-H, Str(u"Object:   Pos: ") + Vec2(obj->rect.min.x, obj->rect.max.y) + u",   Size: " +
                   Vec2(RW(obj->rect), RH(obj->rect)));
  // Opacity of the selection frame: full (255) while Ctrl or Shift is held, else about 77 of 255.
  // The added 0.5 below rounds to the nearest byte value.
  const float f = TheKeyboard.ctrl || TheKeyboard.shift ? 1.0f : 0.3f;
  const Vec2 a = obj->absPos();
  // The object's rect is relative to its parent, but this layer spans the desktop, so the frame is
  // rebuilt from the absolute top left corner. A corner at (0.2, 0.5) with size 0.3 by 0.1 spans
  // 0.2 to 0.5 across and 0.4 to 0.5 up.
  Rect r(a.x, a.y - RH(obj->rect), a.x + RW(obj->rect), a.y);
  r.drawBorder(Color(255, 0, 0, Byte(255 * f + 0.5f)), 0.008f);
  // Grown by the border's thickness after the border is drawn, so the eight handles are centred
  // slightly outside the object's own edges.
  r.extend(0.008f, 0.008f);
  const Color white(255, 255, 255, Byte(255 * f + 0.5f));
  const Vec2 centre((r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2);
  for (const Vec2& c : {r.min, r.max, Vec2(r.min.x, r.max.y), Vec2(r.max.x, r.min.y)})
    Rect(c.x - 0.008f, c.y - 0.008f, c.x + 0.008f, c.y + 0.008f).draw(white, true);
  for (const Vec2& c :
       {Vec2(centre.x, r.min.y), Vec2(centre.x, r.max.y), Vec2(r.min.x, centre.y), Vec2(r.max.x, centre.y)})
    Rect(c.x - 0.007f, c.y - 0.007f, c.x + 0.007f, c.y + 0.007f).draw(white, true);
}

// ---------------------------------------------------------------- set-up

namespace {

// Indexed by type code, so the order must follow the codes. Each entry titles a property window,
// including those for types that cannot be edited.
const Char* const TypeNames[GUI_TYPE_CODES] = {u"None",     u"Button",  u"CheckBox", u"ComboBox", u"Menu",
                                               u"Custom",   u"Desktop", u"Image",    u"List",     u"Menu Bar",
                                               u"Progress", u"Region",  u"SlideBar", u"Slider",   u"Tabs",
                                               u"Text",     u"Unused",  u"TextLine", u"Viewport", u"Window"};

template <class T>
void TypeRows(PropWin& w) {
  NameRow<T>(w);
  StrRow(w, MemberOffset(&GuiObj::desc), u"Description");
}

Str WindowTitle(const void* r) { return static_cast<const Window*>(r)->title; }
void SetWindowTitle(void* r, const Char* t) { static_cast<Window*>(r)->setTitle(t); }

}  // namespace

// Does nothing without a desktop, so one must exist first. Every window is created hidden and
// waits for visible(true).
void CreateGuiEditor() {
  Desktop* desktop = TheGui.desktop;
  if (!desktop) return;
  GuiEditorClass& e = GuiEditor;
  const float W = D.w, H = D.h;
  const float F = TheGui.windowStyle.outerBorder();  // the windows' frames stay on the screen

  WindowGrid.create(Rect(-W, -H, W, H), Str());
  WindowGrid.setBarVisible(false);
  WindowGrid.setLevel(100);  // over the edited objects; the mouse passes through it
  desktop->addChild(&WindowGrid);
  WindowGrid.hide();

  GuiElements.create(Rect(W - F - 0.5f, 0.0f, W - F, 0.85f), u"Gui Elements");
  desktop->addChild(&GuiElements);
  GuiElements.hide();

  ObjectPosSize.create(Rect(W - F - 0.5f, -0.3f, W - F, 0.0f), u"Position");
  DataMember rows[4] = {Computed(PosX, SetPosX), Computed(PosY, SetPosY), Computed(Width, SetWidth),
                        Computed(Height, SetHeight)};
  const Char* labels[4] = {u"X", u"Y", u"Width", u"Height"};
  for (Int i = 0; i < 4; i++) ObjectPosSize.props.addNew()->create(rows[i], labels[i]);
  AddProperties(ObjectPosSize.props, ObjectPosSize, Vec2(0.01f, -0.01f), nullptr, 0.25f);
  desktop->addChild(&ObjectPosSize);
  ObjectPosSize.hide();

  // Codes without an editable class get a window too, so that propWins can be indexed directly by
  // an object's type. Such a window has no rows.
  for (Int code = 0; code < GUI_TYPE_CODES; code++) {
    PropWin& w = e.propWins[code];
    // All of these windows share one rectangle, which works because select() hides them all before
    // it shows one.
    w.create(Rect(-W + F, -0.4f, -W + F + 0.7f, 0.3f), Str(TypeNames[code]));
    w.setBarHeight(0.075f);
    switch (code) {
      case GO_BUTTON:
        TypeRows<Button2>(w);
        StrRow(w, MemberOffset(&Button::text), u"Text");
        break;
      case GO_CHECKBOX:
        TypeRows<CheckBox2>(w);
        w.props.addNew()->create(DataMember(DATA_BOOL, MemberOffset(&CheckBox::on), 1), u"On");
        break;
      case GO_COMBOBOX: TypeRows<ComboBox2>(w); break;
      case GO_CUSTOM: TypeRows<GuiCustom2>(w); break;
      case GO_IMAGE: TypeRows<GuiImage2>(w); break;
      case GO_PROGRESS: TypeRows<Progress2>(w); break;
      case GO_REGION: TypeRows<Region2>(w); break;
      case GO_SLIDEBAR: TypeRows<SlideBar2>(w); break;
      case GO_SLIDER: TypeRows<Slider2>(w); break;
      case GO_TEXT:
        TypeRows<Text2>(w);
        StrRow(w, MemberOffset(&Text::text), u"Text");
        break;
      case GO_TEXTLINE:
        TypeRows<TextLine2>(w);
        StrRow(w, MemberOffset(&TextLine::text), u"Text");
        break;
      case GO_VIEWPORT: TypeRows<Viewport2>(w); break;
      case GO_WINDOW: {
        TypeRows<Window2>(w);
        // The title has accessors in place of an offset, so that an edit goes through setTitle()
        // and not straight into the field.
        DataMember title(DATA_STR, 0, sizeof(Str));
        title.textFunc = WindowTitle;
        title.setFunc = SetWindowTitle;
        w.props.addNew()->create(title, u"Title");
        break;
      }
      default: break;
    }
    if (w.props.count) AddProperties(w.props, w, Vec2(0.01f, -0.01f), nullptr, 0.4f);
    desktop->addChild(&w);
    w.hide();
  }

  CreateGuiElementsContent();

  // The dialog's callbacks capture nothing and reach the editor through the global GuiEditor.
  e.dialog.create(
      u"gobj", GetDataFolder(), Str(), [](Str path, void*) { GuiEditor.load(path); },
      [](Str path, void*) {
        if (!GuiEditor.save(path)) TheGui.msgBox(u"Error", Str(u"Can't save \"") + path + u"\"");
      });
  e.dialog.level(WindowGrid.level + 1);  // over the selection frame
  desktop->addChild(&e.dialog);
  e.dialog.hide();

  GuiEditorPointer.create(Rect(-W, -H, W, H), Str());
  GuiEditorPointer.setBarVisible(false);
  GuiEditorPointer.setLevel(1000000);  // asked for the mouse after every other window
  desktop->addChild(&GuiEditorPointer);
  GuiEditorPointer.hide();
}

void DeleteGuiEditor() {
  GuiEditorClass& e = GuiEditor;
  // The selection goes before the pools are emptied, as it points into them and would otherwise
  // outlive its object.
  GuiElements.selected = nullptr;
  e.clear();
  e.fileName.clear();
  for (Int i = GUI_TYPE_CODES - 1; i >= 0; i--) {
    // Rows are cleared before the window their widgets were added to is deleted; ObjectPosSize
    // below follows the same order.
    e.propWins[i].props.clear();
    e.propWins[i].del();
  }
  e.dialog.del();
  GuiEditorPointer.dragged = GuiEditorPointer.hit = nullptr;
  GuiEditorPointer.del();
  DeleteGuiElementsContent();
  ObjectPosSize.props.clear();
  ObjectPosSize.del();
  GuiElements.grid = 0;
  GuiElements.del();
  WindowGrid.del();
}

}  // namespace Edit
}  // namespace OE
