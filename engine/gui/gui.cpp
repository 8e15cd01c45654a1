/*
 * Runs the GUI as a whole through one global manager that holds the desktops, styles, skin images,
 * focus pointers and message boxes. In each frame update() finds the object under the mouse,
 * settles the mouse focus, updates the desktops and then runs the queued calls; draw() paints the
 * current desktop with the tooltip and the input method's text on top. Both take the manager's
 * lock, as do del() and the adding and removing of message boxes. create() has to run first, since
 * it fills the styles and images and adds the first desktop.
 */
#include "engine/gui/gui.h"

#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/app/draw_immediate.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/app/text_edit.h"
#include "platform/os/window.h"
#include "engine/core/chars.h"
#include "engine/core/frame_clock.h"
#include "engine/core/linked_list.h"
#include "engine/graphics/image.h"
#include "engine/graphics/image_cache.h"
#include "engine/graphics/text_draw.h"
#include "engine/gui/file_dialog.h"
#include "platform/os/key_codes.h"

namespace OE {

// The order has to match the GUI_IMAGE constants, because the loaded images are looked up by them,
// for example in drawShape().
const char* const GuiImageFiles[GUI_IMAGES] = {
    "Gui/button.gfx",          "Gui/checkbox0.gfx",        "Gui/checkbox1.gfx",        "Gui/checkbox2.gfx",
    "Gui/progress0.gfx",       "Gui/progress1.gfx",        "Gui/list_group.gfx",       "Gui/menu.gfx",
    "Gui/cmenu.gfx",           "Gui/desc.gfx",             "Gui/slidebar.gfx",         "Gui/slider0.gfx",
    "Gui/slider1.gfx",         "Gui/shadow.gfx",           "Gui/win_bar.gfx",          "Gui/win_back.gfx",
    "Gui/win_minimize.gfx",    "Gui/win_maximize.gfx",     "Gui/win_close.gfx",        "Gui/shape_check.gfx",
    "Gui/shape_arrow_down.gfx", "Gui/shape_arrow_left.gfx", "Gui/shape_arrow_right.gfx", "Gui/shape_arrow_up.gfx",
};

namespace {

struct FuncCall {
  void (*func)(void* user);
  void* user;
};

// Both queues are filled by the add calls and emptied by update(), so a queued function runs once.
_Memc<void (*)()> UpdateCalls;
_Memc<FuncCall> FuncCalls;
// Owns the message boxes. The constructor and destructor are handed over because the list itself
// knows only the element size.
MemList MsgBoxes(Int(sizeof(GuiMsgBox)), ElementConstructor<GuiMsgBox>(), ElementDestructor<GuiMsgBox>());

// Holds the manager's lock for a scope.
struct GuiLocker {
  // A callback run by update() may call msgBox(), which enters the lock a second time in the same
  // thread, so the lock has to allow that.
  GuiLocker() { TheGui.lock.enter(); }
  ~GuiLocker() { TheGui.lock.leave(); }
  GuiLocker(const GuiLocker&) = delete;
  GuiLocker& operator=(const GuiLocker&) = delete;
};

const Char* OrEmpty(const Char* t) { return t ? t : u""; }

// Height (lines x size x spacing) and widest line of text split at its line feeds.
void MeasureLines(const TextStyle& style, const Char* text, _Memc<SplitLine>& lines, float& width, float& height) {
  // The huge width rules out wrapping, so lines end only at line feeds. Three lines of size 0.04
  // with spacing 1 then give a height of 0.12.
  SplitTextLines(lines, text, style, 1e30f, SPLIT_LINE_FEEDS);
  height = float(lines.count) * style.size.y * style.space.y;
  width = 0;
  for (Int i = 0; i < lines.count; i++) {
    const float lw = style.textWidth(lines[i].start, lines[i].length);
    if (lw > width) width = lw;
  }
}

void RemoveMsgBox(void* box) { TheGui.removeMsgBox(static_cast<GuiMsgBox*>(box)); }

}  // namespace

Gui TheGui;

Gui::Gui() = default;

Gui::~Gui() {
  MsgBoxes.del();
  desktops.del();
  passwordText.del();
}

// ---------------------------------------------------------------- message box

GuiMsgBox::~GuiMsgBox() { del(); }

GuiMsgBox& GuiMsgBox::create(Str boxTitle, Str text) {
  const TextStyle& style = TheGui.textStyles[GUI_TS_TEXT];
  _Memc<SplitLine> lines;
  float widest = 0, th = 0;
  MeasureLines(style, OrEmpty(text.data), lines, widest, th);
  // Text 0.5 wide and 0.08 high gives W = 0.6 and H = 0.29. Inside, y runs from 0 down to -H: the
  // text takes -0.13 to -0.05 and the button -0.24 to -0.18, which leaves gaps of 0.05 above,
  // between and below.
  const float W = (widest > 0.3f ? widest : 0.3f) + 0.1f, H = th + 0.21f;
  Window::create(Rect(-W / 2, -(H + 0.06f) / 2, W / 2, (H + 0.06f) / 2), boxTitle);
  message.create(Rect(W / 2, -0.05f - th, W / 2, -0.05f), text);
  ok.create(Rect(W / 2 - 0.15f, 0.05f - H, W / 2 + 0.15f, 0.11f - H), u"OK");
  ok.setFunc(RemoveMsgBox, this);
  // Far above the levels the file dialog uses, which keeps the message in front.
  setLevel(0x10000);
  if (TheGui.desktop) TheGui.desktop->addChild(this);
  addChild(&message);
  addChild(&ok);
  activate();
  return *this;
}

// ---------------------------------------------------------------- life

void Gui::create() {
  WindowIO::initColumns();
  // Kept as a pointer that draw() tests, so this drawing can be exchanged or switched off with
  // null.
  imeDraw = drawIme;

  TextStyle* s = textStyles;
  // Every style starts from the default, and the lines below change only some fields. The size
  // factors further down multiply that default, so this loop has to come first.
  for (Int i = 0; i < GUI_TEXT_STYLES; i++) s[i] = DefaultTextStyle;
  s[0].shadow = 0;
  s[0].color = ColorBrightness(0.15f);
  s[0].size = Vec2(0.85f, 0.85f);
  s[1].shadow = 0;
  s[1].color = Color(0, 0, 0, 255);
  s[1].size = Vec2(0.055f, 0.055f);
  s[2].shadow = 0;
  s[2].color = Color(0, 0, 0, 255);
  s[2].size = Vec2(0.04f, 0.04f);
  s[3].shadow = 0;
  s[3].color = ColorBrightness(0.2f);
  s[3].align = Vec2(1, -1);
  s[3].size *= 0.5f;
  s[4] = s[3];
  // Applied to the copied size, so style 4 ends at 0.5 * 1.8 = 0.9 of the default.
  s[4].size *= 1.8f;
  s[5].shadow = 0;
  s[5].color = Color(0, 0, 0, 255);
  s[6].shadow = 0;
  s[6].color = Color(0, 0, 0, 255);
  s[6].align = Vec2(1, 0);
  s[6].size = Vec2(1, 1);
  s[7].shadow = 0;
  s[7].color = Color(0, 0, 0, 255);
  s[7].size *= 0.6f;
  s[8].shadow = 255;
  s[8].color = Color(255, 255, 255, 255);
  s[8].align = Vec2(1, 0);

  for (Int i = 0; i < GUI_IMAGES; i++) images[i] = GetImageByName(Str(GuiImageFiles[i]));

  windowStyle.reset();
  windowStyle.imageMode = 1;
  windowStyle.alpha = 170;
  windowStyle.color = Color(255, 255, 255, 255);
  windowStyle.borderColor = Color(0, 0, 128, 255);
  windowStyle.shadowOffset = 0.1f;
  windowStyle.shadowSize = 0.035f;
  windowStyle.borderWidth = -0.004f;
  windowStyle.imageScale = 1;
  windowStyle.image = GetImageByName(u"Gui/win_back.gfx");
  regionStyle.reset();
  regionStyle.alpha = 0;
  regionStyle.color = Color(255, 255, 255, 255);
  regionStyle.borderColor = Color(0, 0, 0, 112);
  regionStyle.shadowSize = 0.04f;
  regionStyle.imageScale = 1;

  // draw() and the mouse search do nothing without a current desktop, so one is made and activated
  // right away.
  desktops.addNew()->activate();
}

void Gui::del() {
  GuiLocker locker;
  // The boxes go before the desktops, since they are children of one.
  MsgBoxes.del();
  desktops.del();
  desktop = nullptr;
  UpdateCalls.del();
  FuncCalls.del();
  SplitLineBuffer.del();
  GuiStyles.del();
  WindowIO::freeColumns();
  CMenu::freeColumns();
  // These refer to objects that have just been destroyed.
  kbFocus = mouseFocus = underMouse = wheelTarget = openMenu = mouseFocusViewport = descObject = nullptr;
  activeWindow = mouseFocusWindow = menuBarWindow = nullptr;
  descTime = 0;
  // The skin lives in the image cache, which the display empties after this.
  for (Image*& i : images) i = nullptr;
  windowStyle.image = nullptr;
}

// ---------------------------------------------------------------- per frame

void Gui::update() {
  GuiLocker locker;
  Mouse& m = TheMouse;
  underMouse = wheelTarget = nullptr;
  // Hovering also works while the application is inactive, provided its window is the one under
  // the pointer; activating objects and switching the focus below need it active.
  if (m.isVisible && desktop && (TheApp.active() || (TheApp.window && OS::WindowUnderCursor() == TheApp.window)))
    desktop->findMouseOver();
  // A button pushed in this frame takes the object under the mouse now, also when it was
  // released again in the same frame (a quick click) or the pointer moved onto the object in
  // this frame: the object under the mouse when it was pressed keeps the focus while it is held.
  Bool latched = false, pushed = false;
  for (Int i = 0; i < 5; i++) {
    // Button 0 still counts as held in the frame of its release, so the object that was pressed
    // keeps the mouse focus and can see the release.
    const Byte held = i == 0 ? Byte(KEY_ON | KEY_RELEASED) : Byte(KEY_ON);
    latched |= (m.buttons[i] & held) != 0;
    pushed |= (m.buttons[i] & KEY_PUSHED) != 0;
  }
  if (!latched || pushed) mouseFocus = underMouse;
  if (TheApp.active()) {
    if (pushed && underMouse) underMouse->activate();
    // An activation can shorten the list of touches, so the index is compared with the count again
    // before each use.
    for (Int i = Touches.count - 1; i >= 0; i--)
      if (i < Touches.count && (Touches[i].state & KEY_PUSHED) && Touches[i].guiObj) Touches[i].guiObj->activate();
    // Tab is eaten only when the focus really moved; otherwise it is left for others.
    if (TheKeyboard.key == OS::VK_TAB && switchFocus()) TheKeyboard.eat(OS::DIK_TAB);
  }
  // Both are derived from mouseFocus, so they come after it is settled and before the desktops are
  // updated.
  mouseFocusViewport = mouseFocus ? mouseFocus->findParent(GO_VIEWPORT) : nullptr;
  mouseFocusWindow = mouseFocus ? static_cast<Window*>(mouseFocus->findParent(GO_WINDOW)) : nullptr;
  for (Int i = 0; i < desktops.count; i++) desktops[i].update();

  // The count is read again on each round, so a call queued by a running call still runs in this
  // frame.
  for (Int i = 0; i < UpdateCalls.count; i++) {
    void (*f)() = UpdateCalls[i];
    if (f) f();
  }
  UpdateCalls.clear();
  for (Int i = 0; i < FuncCalls.count; i++) {
    // Copied out because the function may queue another call, and the growing array could then
    // move its elements.
    const FuncCall c = FuncCalls[i];
    if (c.func) c.func(c.user);
  }
  FuncCalls.clear();

  // The time grows only while the pointer rests on one object with buttons 0 and 1 up; draw()
  // shows the tooltip once it reaches 0.3.
  if (descObject != mouseFocus) {
    descObject = mouseFocus;
    descTime = 0;
  } else if (m.delta.x != 0 || m.delta.y != 0 || (m.buttons[0] & KEY_ON) || (m.buttons[1] & KEY_ON)) {
    descTime = 0;
  } else {
    descTime += Clock.delta;
  }
}

void Gui::draw() {
  GuiLocker locker;
  if (!desktop) return;
  desktop->draw();
  // Removes the clipping left from the desktop, which could otherwise cut off the tooltip.
  D.clip(nullptr);
  if (descObject) {
    const Char* text = descObject->tooltip();
    if (text && (descObject->tooltipAtOnce() || descTime >= 0.3f))
      drawDescription(textStyles[GUI_TS_DESC], text, TheMouse.pos, true);
  }
  if (imeDraw && IsType(kbFocus, GO_TEXTLINE)) imeDraw(kbFocus);
}

// Puts a box for text of the given size with its top left corner at pos, adds a margin of 0.01 and
// moves it to fit the screen, which spans -w to w and -h to h.
Rect PlaceDescription(float width, float height, const Vec2& pos, Bool below) {
  Rect box(pos.x, pos.y - height, pos.x + width, pos.y);
  box.extend(0.01f);
  // The height 2h covers resH pixels, so this moves the box down by 32 of them, clear of the
  // pointer: about 0.059 for h = 1 and resH = 1080.
  if (below && D.resH > 0) box = box + Vec2(0, -D.h * 64 / float(D.resH));
  const float w = D.w, h = D.h;
  if (box.max.x > w) box = box + Vec2(w - box.max.x, 0);
  // Tested after the right edge, so a box wider than the screen keeps its left side visible.
  if (box.min.x < -w) box = box + Vec2(-w - box.min.x, 0);
  // At the bottom the box jumps above pos, with its lower edge at pos.y + 0.01, because sliding it
  // up to the screen edge could cover the pointer. The jump may pass the top, so that edge is
  // tested last.
  if (box.min.y < -h) box = box + Vec2(0, pos.y + 0.01f - box.min.y);
  if (box.max.y > h) box = box + Vec2(0, h - box.max.y);
  return box;
}

void Gui::drawDescription(const TextStyle& style, const Char* text, const Vec2& pos, Bool below) {
  if (!text || !*text) return;
  _Memc<SplitLine> lines;
  float width = 0, height = 0;
  MeasureLines(style, text, lines, width, height);
  const Rect box = PlaceDescription(width, height, pos, below);
  DrawDropShadow(68, box, 0.013f, 0.3f);
  if (const Image* image = images[GUI_IMAGE_DESC])
    image->drawBorder(descColor, Color(0, 0, 0, 0), box, 0.006f, 0.25f);
  Rect inner = box;
  // Takes off the margin PlaceDescription() added, which leaves the text the area it was measured
  // for.
  inner.extend(-0.01f);
  style.drawLines(inner, lines, nullptr, 0);
}

void Gui::drawIme(GuiObj* focus) {
  Keyboard& k = TheKeyboard;
  if (!k.imeComposition.length || !IsType(focus, GO_TEXTLINE)) return;
  Str text = k.imeComposition;
  // Candidates go on a second line, numbered from 1: "aa" and "bb" read "1aa 2bb".
  if (k.imeCandidates.count) {
    text += Char('\n');
    for (Int i = 0; i < k.imeCandidates.count; i++) {
      if (text.last() != '\n') text += Char(' ');
      text += i + 1;
      text += k.imeCandidates[i];
    }
  }
  TextEdit edit;
  edit.overwrite = false;
  edit.cursor = k.imeCursor;
  edit.selStart = k.imeClauseEnd;
  TextStyle& style = TheGui.textStyles[GUI_TS_IME];
  // The shared style points at a local object from here on, so the pointer has to be cleared again
  // before the function returns.
  style.edit = &edit;
  const Vec2 p = focus->absPos();
  // One field height below the field's position, so the box doesn't hide what is being typed.
  TheGui.drawDescription(style, text.data, Vec2(p.x, p.y - (focus->rect.max.y - focus->rect.min.y)), false);
  style.edit = nullptr;
}

void Gui::drawKbHighlight(const Rect& r) const {
  // An alpha of 0 switches the highlight off.
  if (kbHighlight.a) r.draw(kbHighlight, false);
}

void Gui::drawImageCentered(const Image* image, const Vec2& c, float w, float h) {
  if (image) image->draw(Rect(c.x - w / 2, c.y - h / 2, c.x + w / 2, c.y + h / 2));
}

void Gui::drawShape(Int shape, const Vec2& centre, float size) const {
  static const Int skins[5] = {GUI_IMAGE_SHAPE_CHECK, GUI_IMAGE_ARROW_RIGHT, GUI_IMAGE_ARROW_LEFT, GUI_IMAGE_ARROW_UP,
                               GUI_IMAGE_ARROW_DOWN};
  // Shapes count from 1: shape 2 takes skins[1], the right arrow. Other numbers draw nothing.
  if (shape < 1 || shape > 5) return;
  drawImageCentered(images[skins[shape - 1]], centre, size, size);
}

// ---------------------------------------------------------------- calls, focus, screen

void Gui::addUpdateCall(void (*func)()) { UpdateCalls.add(func); }

void Gui::addFuncCall(void (*func)(void*), void* user) { FuncCalls.add(FuncCall{func, user}); }

Int Gui::queuedFuncCalls() const { return FuncCalls.count; }
Int Gui::queuedUpdateCalls() const { return UpdateCalls.count; }

GuiObj* Gui::desktopAt(const Vec2& pos) { return desktop ? desktop->test(pos) : nullptr; }

// Moves the keyboard focus to a neighbour in the same container and returns whether it did, which
// decides if update() eats the key.
Bool Gui::switchFocus() {
  GuiObj* f = kbFocus;
  // Alt+Tab belongs to the system, and an object without a parent has no neighbours to go to.
  if (TheKeyboard.alt || !f || !f->parent) return false;
  GuiObj* from = f;
  switch (f->type) {
    case GO_CMENU: case GO_CUSTOM: case GO_DESKTOP: case GO_REGION: case GO_UNUSED: case GO_VIEWPORT:
    case GO_WINDOW:
      return false;
    case GO_LIST:
      if (IsType(f->parent, GO_CMENU)) return false;
      // A list steps from its parent and a combo box's text line from the combo box, because that
      // outer object is the one standing among the container's children.
      from = f->parent;
      break;
    case GO_TEXTLINE:
      if (IsType(f->parent, GO_COMBOBOX)) from = f->parent;
      break;
    default: break;
  }
  GuiObj* container = from->parent;
  if (!container) return false;
  const Bool forward = !TheKeyboard.shift;
  switch (container->type) {
    case GO_DESKTOP: case GO_REGION: case GO_WINDOW: case GO_TABS:
      if (GuiObjChildren* list = container->focusList()) return list->switchFocus(from, forward);
      return false;
    default:
      return false;
  }
}

void Gui::screenResized(float oldW, float oldH) {
  const float w = D.w, h = D.h;
  // The move that keeps an object at the edge it touched (one axis).
  auto shift = [](float lo, float hi, float now, float old) -> float {
    // A growing screen takes along what lies within 0.03 of one edge: from 1 to 1.5, an object
    // ending at 0.98 moves by 0.5. Touching both edges or neither, it stays.
    if (now > old) {
      const Bool atHi = hi >= old - 0.03f, atLo = lo <= -old + 0.03f;
      if (atHi && !atLo) return now - old;
      if (atLo && !atHi) return -(now - old);
    } else if (now < old) {
      // A shrinking screen pulls objects back by their overhang, but by no more than the edge
      // moved. From 1.5 to 1, an object ending at 1.2 moves by 0.2 and one ending at 1.8 by 0.5,
      // so it remains partly outside as before.
      const float d = old - now;
      if (hi > now && lo >= -now) return -(d < hi - now ? d : hi - now);
      if (lo < -now && hi <= now) return d < -now - lo ? d : -now - lo;
    }
    return 0;
  };
  for (Int i = 0; i < desktops.count; i++) {
    Desktop& d = desktops[i];
    d.setRect(Rect(-w, -h, w, h));
    for (Int c = 0; c < d.children.count(); c++) {
      GuiObj* o = d.children[c];
      if (!o) continue;
      if (o->type == GO_WINDOW) {
        const Vec2 mv(shift(o->rect.min.x, o->rect.max.x, w, oldW), shift(o->rect.min.y, o->rect.max.y, h, oldH));
        if (mv.x != 0 || mv.y != 0) o->move(mv);
      } else if (o->type == GO_CMENU) {
        GuiObj* owner = o->menuOwner() ? o->menuOwner() : o->parent;
        // Keeps the distance to the left edge: when w goes from 1 to 1.5, x = -0.8 becomes -1.3,
        // and both lie 0.2 from it. This applies only to menus whose owner sits directly on this
        // desktop.
        if (IsType(owner, GO_MENU) && owner->parent == &d) o->pos(Vec2(o->rect.min.x + oldW - w, o->rect.max.y));
      }
    }
  }
}

// ---------------------------------------------------------------- message boxes

void Gui::msgBox(Str title, Str text) {
  GuiLocker locker;
  // A message that is already open with the same title and text is brought forward, so one
  // reported in every frame doesn't pile up boxes.
  for (Int i = 0; i < MsgBoxes.count; i++) {
    GuiMsgBox* b = static_cast<GuiMsgBox*>(MsgBoxes[i]);
    if (Equal(OrEmpty(b->title.data), OrEmpty(title.data)) && Equal(OrEmpty(b->message.text.data), OrEmpty(text.data))) {
      b->activate();
      return;
    }
  }
  static_cast<GuiMsgBox*>(MsgBoxes.addNew())->create(title, text);
}

Int Gui::msgBoxes() const { return MsgBoxes.count; }

GuiMsgBox* Gui::msgBoxAt(Int i) const { return i >= 0 && i < MsgBoxes.count ? static_cast<GuiMsgBox*>(MsgBoxes[i]) : nullptr; }

void Gui::removeMsgBox(GuiMsgBox* box) {
  GuiLocker locker;
  // The pointer is only compared until it is found in the list, so a box that was already removed
  // changes nothing.
  for (Int i = 0; i < MsgBoxes.count; i++)
    if (MsgBoxes[i] == box) {
      MsgBoxes.removeData(box);
      return;
    }
}

}  // namespace OE
