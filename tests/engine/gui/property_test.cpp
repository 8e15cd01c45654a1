/*
 * Drives property rows, the file and colour dialogs they open, and closable windows by hand, then
 * checks the text shown and the values stored. Input is faked by writing TheMouse, TheKeyboard and
 * TheGui.mouseFocus, or by Tap; drag(), a part's update() or TheGui.update() then acts on it.
 * Values go from text to record through fromGui or a row bound with autoData, and back to text
 * through toGui. The input state, data folder and call counter are global, so a test has to reset
 * what it changes before later steps read it.
 */
#include <string>
#include <vector>

#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/file_system.h"
#include "engine/gui/color_picker.h"
#include "engine/gui/edit_widgets.h"
#include "engine/gui/file_dialog.h"
#include "engine/gui/property.h"
#include "gui_fixture.h"
#include "platform/os/key_codes.h"
#include "tests/engine/core/file_test_helpers.h"

using namespace OE;

namespace {

// Building a std::u16string from a null pointer is undefined, so a Str without data becomes an
// empty string.
std::u16string U(const Str& s) { return s.data ? std::u16string(s.data) : std::u16string(); }

// One field for each kind of bound value; the size given to M must match the width of the field at
// that offset.
struct Record {
  Byte b;
  Int i;
  float f;
  double d;
  Vec2 v;
  Image* image;
};

DataMember M(UInt type, UInt offset, UInt size) { return DataMember(type, offset, size); }

// Shared by the tests through Count, so it is zeroed just before the step whose calls are counted.
Int Calls = 0;
void Count(void*) { Calls++; }

// A drag frame: the left button held (pushed on the first), the mouse moved by d.
void DragFrame(Property& p, const Vec2& d, bool first) {
  TheMouse.buttons[0] = Byte(KEY_ON | (first ? KEY_PUSHED : 0));
  TheMouse.delta = d;
  p.drag();
  // Button and movement are cleared again, or a later TheGui.update() would still see a held,
  // moving mouse.
  TheMouse.buttons[0] = 0;
  TheMouse.delta = Vec2(0, 0);
}

}  // namespace

TEST_F(GuiTest, PropertyRowsClampConvertAndDrag) {
  Record r{};
  Memb<Property> rows(8);
  // The references returned here are used until the end of the test, so rows must not move its
  // elements as more are added.
  Property& byte = rows.addNew()->create(M(DATA_UINT, MemberOffset(&Record::b), 1), u"byte");
  EXPECT_EQ(byte.kind, PROP_TEXT);
  EXPECT_EQ(byte.dragSpeed, 40);
  EXPECT_DOUBLE_EQ(byte.max, 255);
  // Both texts end at the byte's maximum: 300 lies above 255, and -5 also gives 255 rather than 0.
  for (const char16_t* typed : {u"300", u"-5"}) {
    byte.textLine.set(typed);
    byte.fromGui(&r);
    EXPECT_EQ(r.b, 255) << std::string(typed, typed + 1);
  }
  Property& i = rows.addNew()->create(M(DATA_INT, MemberOffset(&Record::i), 4), u"int");
  Property& f = rows.addNew()->create(M(DATA_REAL, MemberOffset(&Record::f), 4), u"float");
  Property& d = rows.addNew()->create(M(DATA_REAL, MemberOffset(&Record::d), 8), u"double");
  Property& v = rows.addNew()->create(M(DATA_VEC2, MemberOffset(&Record::v), 8), u"vec2");
  Property& check = rows.addNew()->create(M(DATA_BOOL, 0, 1), u"check");
  EXPECT_EQ(check.kind, PROP_CHECK);
  EXPECT_EQ(U(v.button.text), u"^");
  r.f = 0.5f;
  r.d = 0.25;
  f.toGui(&r);
  d.toGui(&r);
  // The number of decimals follows the size of the member: three for a 4-byte real, nine for an
  // 8-byte one.
  EXPECT_EQ(U(f.textLine.text), u"0.500");
  EXPECT_EQ(U(d.textLine.text), u"0.250000000");

  // Drags: 0.5 to the right at speed 40 adds 20.
  i.textLine.set(u"7");
  DragFrame(i, Vec2(0.5f, 0), true);
  EXPECT_EQ(U(i.textLine.text), u"27");
  // A vector (speed 1) moved by (0.25, 0.5): Shift only y, Ctrl only x, both: both by dx + dy.
  struct {
    // Each case starts from 1, 2 with dx + dy = 0.75. Shift gives y = 2 + 0.75 = 2.75 and leaves
    // x; without keys each part takes its own movement, 1.25 and 2.5.
    bool ctrl, shift;
    const char16_t* expect;
  } const cases[] = {{false, true, u"1.000, 2.750"}, {true, false, u"1.750, 2.000"}, {true, true, u"1.750, 2.750"},
                     {false, false, u"1.250, 2.500"}};
  for (const auto& c : cases) {
    v.textLine.set(u"1, 2");
    TheKeyboard.ctrl = c.ctrl;
    TheKeyboard.shift = c.shift;
    DragFrame(v, Vec2(0.25f, 0.5f), true);
    EXPECT_EQ(U(v.textLine.text), c.expect) << c.ctrl << c.shift;
  }
  TheKeyboard.ctrl = TheKeyboard.shift = false;
  // Mode 1 scales: +1 doubles, -1 halves.
  f.dragMode = 1;
  f.textLine.set(u"3");
  DragFrame(f, Vec2(1, 0), true);
  EXPECT_EQ(U(f.textLine.text), u"6.000");
  // These frames carry on the drag without a new push: 6 halves to 3, then to 1.5.
  DragFrame(f, Vec2(-1, 0), false);
  DragFrame(f, Vec2(-1, 0), false);
  EXPECT_EQ(U(f.textLine.text), u"1.500");

  // Bound rows write every change at once.
  Window w;
  w.create(Rect(-1, -1, 1, 1), u"w");
  const Rect area = AddProperties(rows, w, Vec2(0.1f, -0.1f), nullptr, 0.3f);
  // Six rows of 0.045 are stacked downwards from -0.1, so the area ends at -0.37.
  EXPECT_FLOAT_EQ(area.min.y, -0.1f - 6 * 0.045f);
  EXPECT_EQ(i.textLine.parent, &w);
  EXPECT_NEAR(i.textLine.rect.max.x - i.textLine.rect.min.x, 0.3f - 0.041f, 1e-6f);
  i.autoData(&r);
  i.textLine.set(u"-12");
  TheGui.update();
  EXPECT_EQ(r.i, -12);
  Memb<Property> none(4);
  const Rect empty = AddProperties(none, w, Vec2(0.2f, -0.3f), nullptr, 0.3f);
  EXPECT_FLOAT_EQ(empty.max.y - empty.min.y, 0);
  EXPECT_FLOAT_EQ(empty.min.y, -0.3f);
  // Locals are destroyed in reverse order, so w would go before rows. Deleting the rows here
  // removes the text lines while their parent window still exists.
  rows.del();
}

TEST_F(GuiTest, PropertyBrowseGivesANameInTheDataFolder) {
  TempFolder dir;
  WriteBytes(dir / "tree.gfx", {1});
  SetDataFolder(EngineName(dir.path));
  Property p;
  p.create(M(DATA_IMAGE_PTR, MemberOffset(&Record::image), sizeof(Image*)), u"image");
  EXPECT_EQ(U(p.button.text), u"...");
  p.browse();
  ASSERT_NE(p.dialog, nullptr);
  EXPECT_FALSE(p.dialog->hidden);
  p.dialog->nameField.set(u"tree.gfx");
  p.dialog->choose();
  EXPECT_EQ(p.dialog, nullptr) << "deleted after the answer";
  EXPECT_EQ(U(p.textLine.text), u"tree.gfx");
  // The data folder is global and must not keep pointing at this test's folder.
  SetDataFolder(Str());
}

TEST_F(GuiTest, ColorPickerRowsModesAndParts) {
  ColorPicker c;
  c.create(Str());
  EXPECT_EQ(U(c.title), u"Color Picker");
  c.setFunc(Count);
  Calls = 0;
  ASSERT_EQ(c.rows.count, 8);
  Property& red = c.rows[0];
  red.textLine.set(u"128");
  TheGui.update();
  EXPECT_NEAR(c.color.x, 0.502f, 0.001f);
  EXPECT_EQ(Calls, 1);
  c.unitMode(true);
  EXPECT_EQ(U(red.textLine.text), u"0.502");
  c.unitMode(false);
  red.textLine.set(u"300");
  TheGui.update();
  EXPECT_FLOAT_EQ(c.color.x, 1) << "clamped to 255";
  c.set(Vec4(0.2f, 0.4f, 0.6f, 1));
  c.set(Vec4(0.2f, 0.4f, 0.6f, 1));
  // Cleared after both sets, so the one call counted comes from update().
  Calls = 0;
  TheGui.update();
  EXPECT_EQ(Calls, 1) << "the same colour twice: one call";
  c.set(Vec4(0.5f, 0.5f, 0.5f, 1), true);
  EXPECT_FLOAT_EQ(c.hsb.x, 0) << "grey has hue 0";

  // Dragging the square keeps the hue; the bar keeps saturation and brightness.
  TheGui.desktop->addChild(&c);
  c.set(Vec4(1, 0, 0, 1), true);
  c.setHsb(Vec(0.3f, 1, 1), true);
  const GuiCtx ctx = c.ctx(TheGui.desktop->ctx());
  auto press = [&](GuiObj& part, const Vec2& at) {
    // update() is called directly on the part, so the focus it would get from the mouse is set by
    // hand.
    TheGui.mouseFocus = &part;
    TheMouse.buttons[0] = KEY_ON;
    TheMouse.pos = at;
    part.update(ctx);
    TheMouse.buttons[0] = 0;
  };
  // Part rectangles are relative to the picker; the offset brings them into the coordinates of
  // TheMouse.pos.
  const Rect sq = c.square.rect + ctx.offset, hue = c.bar.rect + ctx.offset, sw = c.swatches.rect + ctx.offset;
  press(c.square, Vec2(sq.min.x + 0.25f * (sq.max.x - sq.min.x), sq.min.y + 0.5f * (sq.max.y - sq.min.y)));
  EXPECT_FLOAT_EQ(c.hsb.x, 0.3f);
  EXPECT_NEAR(c.hsb.y, 0.25f, 1e-5f);
  EXPECT_NEAR(c.hsb.z, 0.5f, 1e-5f);
  press(c.bar, Vec2(hue.min.x + 0.01f, hue.min.y + 0.75f * (hue.max.y - hue.min.y)));
  EXPECT_NEAR(c.hsb.x, 0.75f, 1e-5f);
  EXPECT_NEAR(c.hsb.y, 0.25f, 1e-5f);
  // The lower swatch takes the opening colour back; the upper does nothing.
  c.hide();
  c.set(Vec4(0, 0, 1, 1), true);
  // Activating the hidden picker records the current blue as oldColor, which the later change to
  // green leaves alone.
  c.activate();
  EXPECT_EQ(c.oldColor.z, 1);
  c.set(Vec4(0, 1, 0, 1), true);
  press(c.swatches, Vec2(sw.min.x + 0.01f, sw.max.y - 0.01f));
  EXPECT_EQ(c.color.y, 1);
  press(c.swatches, Vec2(sw.min.x + 0.01f, sw.min.y + 0.01f));
  EXPECT_EQ(c.color.z, 1);
  EXPECT_EQ(c.color.y, 0);
  // The focus points at a part of the local picker and must not outlive it.
  TheGui.mouseFocus = nullptr;
  Property named;
  named.create(M(DATA_COLOR, 0, 4), u"Tint");
  named.setColor();
  ASSERT_NE(named.picker, nullptr);
  EXPECT_EQ(U(named.picker->title), u"Color Picker - \"Tint\"");
  EXPECT_TRUE(named.picker->hidden);
  EXPECT_EQ(named.kind, PROP_COLOR);
}

TEST_F(GuiInputTest, ClosableWindowEscapeClosesOnlyTheActiveOne) {
  Edit::ClosableWindow back, front;
  back.create(Rect(-1, -0.8f, 0.5f, 0.8f), u"back");
  front.create(Rect(-0.5f, -0.5f, 1, 0.5f), u"front");
  for (Edit::ClosableWindow* w : {&back, &front}) {
    // Escape closes a window only while this button is shown, as the last step checks by hiding
    // it.
    w->buttons[2].show();
    TheGui.desktop->addChild(w);
  }
  back.activate();
  front.activate();
  Tap(OS::DIK_ESCAPE);
  EXPECT_TRUE(front.hidden);
  EXPECT_FALSE(back.hidden) << "the key is eaten";
  back.activate();
  back.buttons[2].hide();
  Tap(OS::DIK_ESCAPE);
  EXPECT_FALSE(back.hidden) << "no close button: no closing";
}
