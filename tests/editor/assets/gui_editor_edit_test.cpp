// The GUI editor as its user drives it: the menus' commands, adding each editable
// type, the mouse selecting, moving and resizing with the handles, the keys, and
// a layout saved to a real file and opened again.

#include <string>
#include <vector>

#include "editor/assets/gui_editor.h"
#include "engine/core/chars.h"
#include "engine/core/file.h"
#include "engine/core/file_system.h"
#include "platform/os/key_codes.h"
#include "platform/os/utf.h"
#include "tests/editor/suite/editor_fixture.h"
#include "tests/engine/core/file_test_helpers.h"

using namespace OE;
using namespace OE::Edit;

namespace {

std::string Utf8(const Char* t) { return OS::Utf16ToUtf8(t ? t : u""); }

Int Total() {
  Int n = 0;
  for (Int code = 0; code < GUI_TYPE_CODES; code++)
    if (MemPool* l = GuiEditor.list(code)) n += l->count();
  return n;
}

std::string Name(GuiObj* o) { return Utf8(NamePart(o)->name); }

void ExpectRect(const Rect& r, float x0, float y0, float x1, float y1, const char* what) {
  EXPECT_NEAR(r.min.x, x0, 1e-4f) << what;
  EXPECT_NEAR(r.min.y, y0, 1e-4f) << what;
  EXPECT_NEAR(r.max.x, x1, 1e-4f) << what;
  EXPECT_NEAR(r.max.y, y1, 1e-4f) << what;
}

class GuiEditorEditTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    if (HasFatalFailure()) return;
    SetMode(3);
  }
  // Chooses an item of the menu bar as a click on it does: pushed, its call run
  // by the next frame.
  void Choose(const char16_t* menu, const char16_t* item) {
    const Int e = MainMenu.element(menu);
    ASSERT_GE(e, 0) << Utf8(menu);
    CMenuItem* it = MainMenu.elms[e].menu.item(Str(item));
    ASSERT_TRUE(it && it->userFunc) << Utf8(item);
    it->push();
    GuiFrame();
  }
  // The add button of a type code pushed.
  GuiObj* Add(Int code) {
    static const Int codes[GUI_EDIT_TYPES] = {GO_BUTTON,   GO_CHECKBOX, GO_COMBOBOX, GO_CUSTOM, GO_IMAGE,
                                              GO_PROGRESS, GO_REGION,   GO_SLIDEBAR, GO_SLIDER, GO_TEXT,
                                              GO_TEXTLINE, GO_VIEWPORT, GO_WINDOW};
    for (Int i = 0; i < GUI_EDIT_TYPES; i++)
      if (codes[i] == code) {
        Button& b = GuiElements.addButtons[i];
        b.func(b.user);
      }
    return GuiElements.selected;
  }
  // A left-button drag from a to b over a few frames, as a hand does it; the
  // way the mouse went (whole pixels).
  Vec2 Drag(const Vec2& a, const Vec2& b) {
    MoveTo(a);
    GuiFrame();
    Press(true, a);
    GuiFrame();
    const Vec2 from = TheMouse.pos;
    for (Int i = 1; i <= 4; i++) {
      MoveTo(a + (b - a) * (float(i) / 4));
      GuiFrame();
    }
    const Vec2 to = TheMouse.pos;
    Press(false, b);
    GuiFrame();
    return to - from;
  }
  static Vec2 Centre(const GuiObj* o) {
    const Vec2 a = o->absPos();
    return Vec2(a.x + (o->rect.max.x - o->rect.min.x) / 2, a.y - (o->rect.max.y - o->rect.min.y) / 2);
  }
};

}  // namespace

TEST_F(GuiEditorEditTest, EveryAddButtonMakesANamedSizedObjectInTheSelectedContainer) {
  // A window first: the others go into it, each a step further in.
  GuiObj* window = Add(GO_WINDOW);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->parent, TheGui.desktop);
  EXPECT_EQ(Name(window), "Window1");
  for (Int code : {GO_BUTTON, GO_CHECKBOX, GO_COMBOBOX, GO_CUSTOM, GO_IMAGE, GO_PROGRESS, GO_REGION, GO_SLIDEBAR,
                   GO_SLIDER, GO_TEXT, GO_TEXTLINE, GO_VIEWPORT}) {
    GuiElements.select(window);
    GuiObj* o = Add(code);
    ASSERT_NE(o, nullptr) << code;
    EXPECT_EQ(o->type, code);
    EXPECT_EQ(GuiEditor.element(code, 0), o) << code;
    EXPECT_EQ(o->parent, window) << code;
    EXPECT_GT(o->rect.max.x - o->rect.min.x, 0) << code;
    EXPECT_GT(o->rect.max.y - o->rect.min.y, 0) << code;
    EXPECT_FALSE(o->hidden) << code;
    EXPECT_FALSE(GuiEditor.propWins[code].hidden) << code;
    EXPECT_FALSE(ObjectPosSize.hidden) << code;
  }
  // With a plain object selected the next one goes under it; names count up
  // per type.
  GuiObj* first = GuiEditor.element(GO_BUTTON, 0);
  GuiElements.select(first);
  GuiObj* second = Add(GO_BUTTON);
  EXPECT_EQ(second->parent, window);
  EXPECT_EQ(Name(second), "Button2");
  EXPECT_EQ(second->rect.min.x, first->rect.min.x);
  EXPECT_NEAR(second->rect.max.y, first->rect.min.y - 0.01f, 1e-6f);
  // The object list shows them all, the window's inside it.
  EXPECT_EQ(GuiElements.rows.count, Total());
  EXPECT_EQ(GuiElements.rows[0].obj, window);
  EXPECT_EQ(GuiElements.rows[1].depth, 1);
}

TEST_F(GuiEditorEditTest, MenuCommandsReachTheirActions) {
  TempFolder dir;
  GuiObj* window = Add(GO_WINDOW);
  GuiObj* button = Add(GO_BUTTON);
  ASSERT_EQ(button->parent, window);

  // Copy and paste: the selection with what is inside it, beside it.
  GuiElements.select(window);
  Choose(u"GE Edit", u"Copy");
  Choose(u"GE Edit", u"Paste");
  ASSERT_EQ(GuiEditor.list(GO_WINDOW)->count(), 2);
  ASSERT_EQ(GuiEditor.list(GO_BUTTON)->count(), 2);
  GuiObj* copy = GuiEditor.element(GO_WINDOW, 1);
  EXPECT_EQ(GuiElements.selected, copy);
  EXPECT_EQ(GuiEditor.element(GO_BUTTON, 1)->parent, copy);
  EXPECT_EQ(Name(copy), "Window2") << "a name of its own";
  EXPECT_EQ(Name(GuiEditor.element(GO_BUTTON, 1)), "Button2");
  EXPECT_NEAR(copy->rect.min.x - window->rect.min.x, 0.03f, 1e-5f);
  EXPECT_NEAR(copy->rect.max.y - window->rect.max.y, -0.03f, 1e-5f);

  // Delete: the copy and its button go; the first pair stays.
  Choose(u"GE Edit", u"Delete");
  EXPECT_EQ(GuiEditor.list(GO_WINDOW)->count(), 1);
  EXPECT_EQ(GuiEditor.list(GO_BUTTON)->count(), 1);
  EXPECT_EQ(GuiEditor.element(GO_BUTTON, 0)->parent, window);
  EXPECT_EQ(GuiElements.selected, nullptr);

  // Save with no file name asks for one; Save As always does; Open opens the
  // dialog to load.
  WindowIO& d = GuiEditor.dialog;
  Choose(u"GE File", u"Save");
  EXPECT_FALSE(d.hidden);
  EXPECT_EQ(d.mode, 1);
  d.hide();
  Choose(u"GE File", u"Open");
  EXPECT_FALSE(d.hidden);
  EXPECT_EQ(d.mode, 0);
  d.hide();
  Choose(u"GE File", u"Save As");
  EXPECT_EQ(d.mode, 1);
  // The dialog's choice saves, and Save then writes to that name at once.
  d.saveFunc(EngineName(dir / "Layout.gobj"), d.user);
  EXPECT_EQ(Utf8(GuiEditor.fileName.data), dir / "Layout.gobj");
  d.hide();
  const std::vector<Byte> first = ReadBytes(dir / "Layout.gobj");
  ASSERT_FALSE(first.empty());
  window->pos(Vec2(-0.5f, 0.5f));
  Choose(u"GE File", u"Save");
  EXPECT_TRUE(d.hidden);
  EXPECT_NE(ReadBytes(dir / "Layout.gobj"), first);

  // New empties the editor and forgets the name.
  Choose(u"GE File", u"New");
  EXPECT_EQ(Total(), 0);
  EXPECT_EQ(GuiEditor.fileName.length, 0);
  EXPECT_EQ(GuiElements.rows.count, 0);
  // The dialog's load opens the file.
  d.loadFunc(EngineName(dir / "Layout.gobj"), d.user);
  EXPECT_EQ(Total(), 2);
  EXPECT_NEAR(GuiEditor.element(GO_WINDOW, 0)->rect.min.x, -0.5f, 1e-6f);
}

TEST_F(GuiEditorEditTest, ALayoutSavedToAFileOpensAsItWas) {
  TempFolder dir;
  const std::string name = dir / "Menu.gobj";
  // A window holding a region that holds a text, a button in the window, a
  // check box and a text line on the desktop.
  Window2* window = static_cast<Window2*>(Add(GO_WINDOW));
  window->setTitle(u"Options");
  window->setRect(Rect(-0.6f, -0.3f, 0.2f, 0.5f));
  Region2* region = static_cast<Region2*>(Add(GO_REGION));
  Text2* text = static_cast<Text2*>(Add(GO_TEXT));
  ASSERT_EQ(text->parent, region);
  text->text = u"Sound";
  GuiElements.select(window);
  Button2* button = static_cast<Button2*>(Add(GO_BUTTON));
  button->text = u"OK";
  button->setDesc(u"Keeps the options");
  Set(button->name, u"okButton", GUI_NAME_LENGTH);
  GuiElements.select(nullptr);
  CheckBox2* check = static_cast<CheckBox2*>(Add(GO_CHECKBOX));
  check->set(true, true);
  check->setRect(Rect(0.5f, 0.1f, 0.55f, 0.15f));
  TextLine2* line = static_cast<TextLine2*>(Add(GO_TEXTLINE));
  line->set(u"Player", true);
  auto snapshot = [] {
    std::vector<std::pair<Int, Rect>> out;
    for (Int code = 0; code < GUI_TYPE_CODES; code++)
      if (MemPool* l = GuiEditor.list(code))
        for (Int i = 0; i < l->count(); i++) out.push_back({code, static_cast<GuiObj*>((*l)[i])->rect});
    return out;
  };
  // The button stands in front of the region although its type comes first.
  window->children.toFront(button);
  GuiFrame();  // the regions size themselves to what they hold, as between a user's steps
  const auto before = snapshot();

  ASSERT_TRUE(GuiEditor.save(EngineName(name)));
  const std::vector<Byte> bytes = ReadBytes(name);
  // Version 1: the signature, the version, six objects, their 108-byte records.
  ASSERT_GT(bytes.size(), 4u + 1 + 4 + 6 * 108);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "GOBJ");
  EXPECT_EQ(bytes[4], 1);
  EXPECT_EQ(bytes[5] | bytes[6] << 8 | bytes[7] << 16 | bytes[8] << 24, 6);

  GuiEditor.newFile();
  ASSERT_EQ(Total(), 0);
  SetMode(0);
  GuiEditor.load(EngineName(name));
  EXPECT_EQ(CurrentMode(), 3);
  ASSERT_EQ(Total(), 6);
  const auto after = snapshot();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); i++) {
    EXPECT_EQ(after[i].first, before[i].first);
    ExpectRect(after[i].second, before[i].second.min.x, before[i].second.min.y, before[i].second.max.x,
               before[i].second.max.y, "rect");
  }
  GuiObj* w = GuiEditor.element(GO_WINDOW, 0);
  GuiObj* r = GuiEditor.element(GO_REGION, 0);
  GuiObj* b = GuiEditor.element(GO_BUTTON, 0);
  EXPECT_EQ(Utf8(static_cast<Window*>(w)->title.data), "Options");
  EXPECT_EQ(r->parent, w);
  EXPECT_EQ(GuiEditor.element(GO_TEXT, 0)->parent, r);
  EXPECT_EQ(Utf8(static_cast<Text*>(GuiEditor.element(GO_TEXT, 0))->text.data), "Sound");
  EXPECT_EQ(b->parent, w);
  EXPECT_LT(static_cast<Window*>(w)->children.find(r), static_cast<Window*>(w)->children.find(b)) << "in front";
  EXPECT_EQ(Name(b), "okButton");
  EXPECT_EQ(Utf8(b->desc.data), "Keeps the options");
  EXPECT_EQ(Utf8(static_cast<Button*>(b)->text.data), "OK");
  EXPECT_EQ(GuiEditor.element(GO_CHECKBOX, 0)->parent, TheGui.desktop);
  EXPECT_TRUE(static_cast<CheckBox*>(GuiEditor.element(GO_CHECKBOX, 0))->on);
  EXPECT_EQ(Utf8(static_cast<TextLine*>(GuiEditor.element(GO_TEXTLINE, 0))->text.data), "Player");
  EXPECT_EQ(Name(GuiEditor.element(GO_TEXTLINE, 0)), "TextLine1");
  // Written again, the file is the same byte for byte.
  GuiFrame();
  ASSERT_TRUE(GuiEditor.save(EngineName(dir / "Again.gobj")));
  EXPECT_EQ(ReadBytes(dir / "Again.gobj"), bytes);

  // A save that cannot be written leaves the old file and the name.
  EXPECT_FALSE(GuiEditor.save(EngineName(dir / "Missing/Menu.gobj")));
  EXPECT_EQ(Utf8(GuiEditor.fileName.data), dir / "Again.gobj");
}

TEST_F(GuiEditorEditTest, TheMouseSelectsMovesAndResizesWithTheHandlesWithoutReachingTheWidgets) {
  GuiObj* window = Add(GO_WINDOW);
  window->setRect(Rect(-0.6f, -0.2f, 0.0f, 0.4f));
  CheckBox2* check = static_cast<CheckBox2*>(Add(GO_CHECKBOX));
  const Rect checkRect = check->rect;
  GuiElements.select(nullptr);

  // A click on the check box selects it and leaves it off.
  Click(Centre(check));
  EXPECT_EQ(GuiElements.selected, check);
  EXPECT_FALSE(check->on);
  // A click on the window's empty area selects the window.
  Click(Vec2(-0.3f, -0.1f));
  EXPECT_EQ(GuiElements.selected, window);
  // On the bare desktop: nothing selected.
  Click(Vec2(0.6f, -0.6f));
  EXPECT_EQ(GuiElements.selected, nullptr);

  // Dragging the check box moves it (and only it) by the mouse's way.
  const Vec2 d = Drag(Centre(check), Centre(check) + Vec2(0.1f, -0.05f));
  EXPECT_NEAR(d.x, 0.1f, 0.01f);
  EXPECT_EQ(GuiElements.selected, check);
  ExpectRect(check->rect, checkRect.min.x + d.x, checkRect.min.y + d.y, checkRect.max.x + d.x, checkRect.max.y + d.y,
             "moved");
  ExpectRect(window->rect, -0.6f, -0.2f, 0.0f, 0.4f, "the window stays");

  // The window's bottom-right handle resizes it, its left-middle one moves its
  // left edge; with a grid step the edges land on the grid.
  GuiElements.select(window);
  GuiElements.grid = 0.05f;
  const Vec2 bottomRight(0.0f + 0.008f, -0.2f - 0.008f);
  ASSERT_EQ(GuiEditorPointerClass::handleAt(bottomRight), 4);
  Drag(bottomRight, bottomRight + Vec2(0.22f, -0.11f));
  ExpectRect(window->rect, -0.6f, -0.3f, 0.2f, 0.4f, "bottom-right");
  const Vec2 left(-0.6f - 0.008f, 0.05f);
  ASSERT_EQ(GuiEditorPointerClass::handleAt(left), 7);
  Drag(left, left + Vec2(0.13f, 0.3f));
  ExpectRect(window->rect, -0.45f, -0.3f, 0.2f, 0.4f, "left");
  // No handle can turn the rectangle inside out.
  const Rect thin = GuiEditorPointerClass::draggedRect(Rect(0, 0, 0.2f, 0.1f), 3, Vec2(-1, 0), 0);
  EXPECT_GT(thin.max.x, thin.min.x);
  GuiElements.grid = 0;

  // Keys act on the selection: Ctrl+C, Ctrl+V and Delete.
  GuiElements.select(check);
  Hold({OS::DIK_LCONTROL});
  Tap(OS::DIK_C);
  Tap(OS::DIK_V);
  Release({OS::DIK_LCONTROL});
  ASSERT_EQ(GuiEditor.list(GO_CHECKBOX)->count(), 2);
  EXPECT_EQ(GuiElements.selected, GuiEditor.element(GO_CHECKBOX, 1));
  EXPECT_EQ(GuiElements.selected->parent, window);
  Tap(OS::DIK_DELETE);
  EXPECT_EQ(GuiEditor.list(GO_CHECKBOX)->count(), 1);
  // Typing in a property row is not a command.
  GuiElements.select(check);
  TextLine& nameField = GuiEditor.propWins[GO_CHECKBOX].props[0].textLine;
  nameField.activate();
  Tap(OS::DIK_DELETE);
  EXPECT_EQ(GuiEditor.list(GO_CHECKBOX)->count(), 1);
}

TEST_F(GuiEditorEditTest, PickingARowOfTheObjectListSelectsItsObject) {
  GuiObj* window = Add(GO_WINDOW);
  GuiObj* text = Add(GO_TEXT);
  GuiElements.tabs.set(1);
  GuiFrame();
  // The cursor follows the selection.
  EXPECT_EQ(GuiElements.list.visToData(GuiElements.list.cursor)->obj, text);
  // A row picked selects its object.
  GuiElements.list.cursor = 0;
  GuiFrame();
  EXPECT_EQ(GuiElements.selected, window);
  EXPECT_FALSE(GuiEditor.propWins[GO_WINDOW].hidden);
}
