#pragma once

// The GUI object base: rectangle, flags, type code, description and parent; the context
// handed down the tree; the layered child list of the containers.

#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vec.h"

namespace OE {

struct File;
struct GuiObj;

// GUI type codes.
enum : Int {
  GO_NONE = 0,
  GO_BUTTON = 1,
  GO_CHECKBOX = 2,
  GO_COMBOBOX = 3,
  GO_CMENU = 4,
  GO_CUSTOM = 5,
  GO_DESKTOP = 6,
  GO_IMAGE = 7,
  GO_LIST = 8,
  GO_MENU = 9,
  GO_PROGRESS = 10,
  GO_REGION = 11,
  GO_SLIDEBAR = 12,
  GO_SLIDER = 13,
  GO_TABS = 14,
  GO_TEXT = 15,
  GO_UNUSED = 16,
  GO_TEXTLINE = 17,
  GO_VIEWPORT = 18,
  GO_WINDOW = 19,
};

// What a container hands its children: inherited flags, the screen position of its content
// origin, the clip rectangle and its content area.
struct GuiCtx {
  Byte hidden = 0;
  Byte disabled = 0;
  Vec2 offset{0, 0};
  Rect clip{0, 0, 0, 0};
  Rect client{0, 0, 0, 0};

  GuiCtx() = default;
  GuiCtx(const GuiCtx& parent, Bool hidden, Bool disabled);
};

// The child list of a container, sorted by layer (plain objects, windows by level, context
// menus); the last element is topmost. The list does not own its children.
struct GuiObjChildren {
  Byte changed = 0;
  _Memc<GuiObj*> children;

  GuiObjChildren() = default;
  ~GuiObjChildren();
  GuiObjChildren(const GuiObjChildren&) = delete;
  GuiObjChildren& operator=(const GuiObjChildren&) = delete;

  Int count() const { return children.count; }
  GuiObj* operator[](Int i) const { return children[i]; }
  // Index of child searched from the end; -1 when absent.
  Int find(const GuiObj* child) const;

  // -1, 0 or 1: by layer, two windows by their level.
  static Int compare(const GuiObj* a, const GuiObj* b);

  void add(GuiObj* child, GuiObj* container);
  Bool remove(GuiObj* child);
  // Takes the listed objects out in one pass over the list, whatever their places (objects
  // that are not in it are skipped); returns how many were taken out.
  Int remove(GuiObj* const* objects, Int n);
  void del();
  void toFront(GuiObj* child);
  void resort(GuiObj* child);
  Bool switchFocus(GuiObj* from, Bool forward);

  void update(const GuiCtx& ctx);
  void draw(const GuiCtx& ctx);
  GuiObj* test(const GuiCtx& ctx, const Vec2& pos);
  void findMouseOver(const GuiCtx& ctx);
};

struct GuiObj {
  Rect rect{0, 0, 0, 0};
  void* user = nullptr;
  Byte hidden = 0;
  Byte disabled = 0;
  Byte updated = 0;
  Int type = GO_NONE;
  Str desc;
  GuiObj* parent = nullptr;

  GuiObj() = default;
  GuiObj(const GuiObj&) = delete;
  GuiObj& operator=(const GuiObj&) = delete;

  // ---- the virtual operations, in slot order
  virtual void del();
  virtual void hide();
  virtual void show();
  virtual void activate();
  virtual void deactivate();
  virtual void setDesc(Str text);
  virtual void setRect(const Rect& r);
  virtual void move(const Vec2& d);
  virtual void resize(const Vec2& d);
  virtual void pos(const Vec2& p);
  virtual void size(const Vec2& s);
  virtual void update(const GuiCtx& ctx);
  virtual void draw(const GuiCtx& ctx);
  virtual ~GuiObj();
  virtual GuiObj* test(const GuiCtx& ctx, const Vec2& pos);
  virtual void findMouseOver(const GuiCtx& ctx);
  virtual void save(File& f);
  virtual Bool load(File& f);
  virtual void parentChanged();

  // ---- what the containers and the classes with inner state answer (base: nothing)
  // The child list of a desktop, region or window.
  virtual GuiObjChildren* childList() { return nullptr; }
  // The active child slot of a container (desktop, region, window, tab bar, context menu).
  virtual Bool hasActiveSlot() const { return false; }
  virtual GuiObj* activeChild() const { return nullptr; }
  virtual void setActiveChild(GuiObj*) {}
  // The active child cleared when it is child (a context menu falls back to its inner list).
  virtual void clearActiveChild(GuiObj* child);
  virtual Bool addToContainer(GuiObj*) { return false; }
  virtual Bool removeFromContainer(GuiObj*) { return false; }
  // The object that opened a context menu; null for every other object.
  virtual GuiObj* menuOwner() const { return nullptr; }
  // The class's own keyboard-focus flag (buttons, check boxes, combo boxes, custom objects,
  // slide bars, sliders, text lines).
  virtual Bool kbFocusFlag() const { return false; }
  // The inner size of a context menu or list; others give their rectangle's.
  virtual Vec2 innerSize() const;
  // The next object of the keyboard-focus chain below this one (containers: the active child).
  virtual GuiObj* kbChainNext() const { return hasActiveSlot() ? activeChild() : nullptr; }
  // Screen offset that this object adds to its children's top-left corners (absPos): its own
  // top-left corner; a desktop or tab bar adds nothing, a window its client corner.
  virtual Vec2 childOrigin() const;
  // Taking the focus from the Tab key (a text line selects its whole text).
  virtual void tabSelect() {}
  // The children the Tab key walks when this object is the container (a tab bar: the page
  // of its selected tab).
  virtual GuiObjChildren* focusList() { return childList(); }
  // The description shown as a tooltip, and whether it shows at once (a list: its rows').
  virtual const Char* tooltip() const { return desc.data; }
  virtual Bool tooltipAtOnce() const { return false; }

  // ---- non-virtual operations
  void setDisabled(Bool d) { disabled = d; }
  void setHidden(Bool h);
  // Hides a visible object; activates (and so shows) a hidden one.
  void toggleActivate();
  Int childNum();
  GuiObj* child(Int i);
  void addChild(GuiObj* child);
  void removeChild(GuiObj* child);
  Bool isType(Int t) const;
  Bool hasAncestor(const GuiObj* obj) const;
  GuiObj* findParent(Int t);
  GuiObj* firstNonMenu();
  Vec2 absPos() const;
  Vec2 clientSize() const;
  Bool extent(float& right, float& down) const;
  Bool canKbFocus() const;
  Bool takesKbFocus() const;
  static void setKeyboardFocus(GuiObj* obj);
  // Button callback: hides the object given as the user pointer.
  static void hideFunc(void* user);
  void toFront();
  void windowsToFront();
  void resortInParent();

  // The next object upward: a context menu's owner when set, else the parent.
  GuiObj* up() const;

 protected:
  // The base del body without the virtual dispatch (the destructor calls it).
  void delBase();
};

// Strings of saved records that must be whole: false when the stream ends inside them. The
// current form, the older UTF-16 form and the older 8-bit form (both with a terminator).
Bool LoadStr(File& f, Str& s);
Bool LoadStrOld16(File& f, Str& s);
Bool LoadStrOld8(File& f, Str& s);

// The start of every class's load: the object deleted, the base record read and then the
// version of the class's own record. False, with the object deleted, when the base fails.
Bool LoadRecordStart(GuiObj& obj, File& f, UInt& version);
// Older records stored colours blue first: red and blue exchanged.
void SwapRedBlue(Color& c);
// The pointer held on obj: the mouse while obj is the mouse focus with the left button on,
// else the last touch on it that is on; its position and button state bits.
Bool PointerOn(const GuiObj* obj, Vec2& pos, Byte& state);

// isType that also accepts a null object.
inline Bool IsType(const GuiObj* obj, Int t) { return obj && obj->type == t; }

}  // namespace OE
