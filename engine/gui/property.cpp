/*
 * Shows one data member of a caller's record as a labelled row and carries its value both ways.
 * create picks the kind of row from the member's type, and nearly everything after it switches on
 * that kind, so it has to come first. toGui loads the widgets from a record and fromGui parses,
 * limits and writes back; autoData links the two by having widget changes write to a bound record.
 * Dragging and browsing end in an ordinary widget change, so they reach the record the same way.
 */
#include "engine/gui/property.h"

#include <cmath>

#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "engine/core/number_text.h"
#include "engine/graphics/text_style.h"
#include "engine/gui/color_picker.h"
#include "engine/gui/file_dialog.h"
#include "engine/gui/gui.h"
#include "engine/math/scalar.h"

namespace OE {

namespace {

Property* Row(void* user) { return static_cast<Property*>(user); }

// Half away from zero.
double RoundHalfAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

// A decimal integer of the text (after spaces, an optional sign), saturated at 64 bits; the
// negative ones wrapped when unsigned.
void ParseLong(const Char* t, Long& s, ULong& u) {
  while (t && (*t == ' ' || *t == '\t')) t++;
  Bool neg = false;
  if (t && (*t == '-' || *t == '+')) neg = *t++ == '-';
  ULong v = 0;
  Bool over = false;
  for (; t && *t >= '0' && *t <= '9'; t++) {
    const ULong d = ULong(*t - '0');
    // Tests for overflow before multiplying. With v at 1844674407370955161 a next digit of 5 still
    // fits, giving 18446744073709551615, while a 6 does not. After an overflow the remaining
    // digits are read but no longer added.
    if (v > (~0ULL - d) / 10) over = true;
    if (!over) v = v * 10 + d;
  }
  if (over) v = ~0ULL;
  if (neg) {
    // The negation is done unsigned, where it is well defined: "-5" gives -5 in s and
    // 18446744073709551611 in u. The magnitude may be one larger than for positive numbers.
    s = v > 0x8000000000000000ULL ? Long(0x8000000000000000ULL) : Long(0 - v);
    u = 0 - v;
  } else {
    s = v > 0x7FFFFFFFFFFFFFFFULL ? 0x7FFFFFFFFFFFFFFFLL : Long(v);
    u = v;
  }
}

Str ULongText(ULong v) {
  Char temp[NUMBER_TEXT_SIZE];
  return Str(FormatULong(v, temp));
}

void Changed(void* user) {
  Property* p = Row(user);
  if (p->bound) p->fromGui(p->bound);
}

}  // namespace

Property::~Property() {
  // The row owns the picker and the dialog; both are created only when needed and may be null.
  delete picker;
  picker = nullptr;
  delete dialog;
  dialog = nullptr;
}

Property& Property::create(const DataMember& m, Str name) {
  member = m;
  switch (m.type) {
    case DATA_NONE: kind = PROP_NONE; break;
    case DATA_BOOL:
      kind = PROP_CHECK;
      checkBox.create(false);
      break;
    case DATA_INT: case DATA_UINT: case DATA_REAL: case DATA_VEC2:
      kind = PROP_TEXT;
      textLine.create();
      button.create(u"^");
      button.mode = BUTTON_HELD;
      button.kbFocus = 0;
      button.setFunc([](void* u) { Row(u)->drag(); }, this);
      break;
    case DATA_IMAGE_PTR: case DATA_IMAGE_HANDLE:
      kind = PROP_TEXT;
      textLine.create();
      button.create(u"...");
      button.kbFocus = 0;
      button.setFunc([](void* u) { Row(u)->browse(); }, this);
      break;
    default:
      kind = PROP_TEXT;
      textLine.create();
      break;
  }
  // Integer members start out limited to what their width can hold, so a signed member of 2 bytes
  // gets -32768 to 32767. A caller's own range must therefore be set after create.
  if (m.type == DATA_INT || m.type == DATA_UINT) {
    dragSpeed = 40;
    const Bool s = m.type == DATA_INT;
    switch (m.size) {
      case 1: range(s ? -128.0 : 0.0, s ? 127.0 : 255.0); break;
      case 2: range(s ? -32768.0 : 0.0, s ? 32767.0 : 65535.0); break;
      case 4: range(s ? -2147483648.0 : 0.0, s ? 2147483647.0 : 4294967295.0); break;
      // A double cannot hold these two upper limits exactly; they round up to the next power of
      // two, which fromGui allows for.
      case 8: range(s ? -9223372036854775808.0 : 0.0, s ? 9223372036854775807.0 : 18446744073709551615.0); break;
      default: break;
    }
  }
  label.create(name, nullptr);
  return *this;
}

Property& Property::range(double lo, double hi) {
  min = lo;
  max = hi;
  minOn = maxOn = 1;
  return *this;
}

double Property::clamp(double v) const {
  if (minOn && v < min) v = min;
  if (maxOn && v > max) v = max;
  return v;
}

Property& Property::setColor() {
  // A picker means the row is a colour already, so a second call changes nothing. The picker takes
  // its title from the label, which create must have filled.
  if (picker) return *this;
  kind = PROP_COLOR;
  delete dialog;
  dialog = nullptr;
  checkBox.del();
  textLine.del();
  button.del();
  combo.del();
  swatch.create(this);
  picker = new ColorPicker;
  picker->create(label.text);
  picker->hide();
  return *this;
}

// ---------------------------------------------------------------- record and widget

void Property::toGui(const void* object) {
  switch (kind) {
    // The widgets are set quietly, so loading a record does not count as an edit and write
    // straight back to it.
    case PROP_CHECK: checkBox.set(member.asBool(object), true); break;
    case PROP_COMBO: combo.set(member.asInt(object), true); break;
    case PROP_COLOR:
      if (picker) picker->set(member.asColor(object), true);
      break;
    case PROP_TEXT: textLine.set(member.asText(object, -10), true); break;
    default: break;
  }
}

void Property::fromGui(void* object) {
  switch (kind) {
    case PROP_CHECK: member.fromBool(object, checkBox.on != 0); break;
    case PROP_COMBO: member.fromInt(object, combo.selection); break;
    case PROP_COLOR:
      if (picker) member.fromColor(object, picker->color);
      break;
    case PROP_TEXT: {
      const Char* t = textLine.text.data ? textLine.text.data : u"";
      // Integers of 8 bytes are parsed as integers, because a double keeps only 53 bits and would
      // alter large values.
      if (member.type == DATA_INT && member.size == 8) {
        Long s = 0;
        ULong u = 0;
        ParseLong(t, s, u);
        if (minOn && double(s) < min) s = Long(min);
        // The default limit is 2 to the power 63 as a double, one more than a Long can hold.
        // Converting it would overflow, so the largest Long is used instead.
        if (maxOn && double(s) > max) s = max >= 9223372036854775807.0 ? 0x7FFFFFFFFFFFFFFFLL : Long(max);
        Char temp[NUMBER_TEXT_SIZE];
        member.fromText(object, FormatLong(s, temp));
      } else if (member.type == DATA_UINT && member.size == 8) {
        Long s = 0;
        ULong u = 0;
        ParseLong(t, s, u);
        if (minOn && double(u) < min) u = ULong(min);
        if (maxOn && double(u) > max) u = max >= 18446744073709551615.0 ? ~0ULL : ULong(max);
        member.fromText(object, ULongText(u).data);
      } else if (member.type == DATA_INT) {
        // The limits apply before the text reaches the member: 300 typed for a signed member of 1
        // byte becomes 127. The two tests after that keep the conversion to Int in range even when
        // the caller's limits are wider.
        double v = clamp(double(TextToInt(t)));
        if (v < -2147483648.0) v = -2147483648.0;
        if (v > 2147483647.0) v = 2147483647.0;
        Char temp[NUMBER_TEXT_SIZE];
        member.fromText(object, FormatInt(Int(v), temp));
      } else if (member.type == DATA_UINT) {
        const double v = clamp(double(UInt(TextToInt(t))));
        member.fromText(object, ULongText(ULong(v < 0 ? 0 : v > 4294967295.0 ? 4294967295.0 : v)).data);
      } else if (member.type == DATA_REAL) {
        const double v = clamp(double(TextToReal(t)));
        Char temp[NUMBER_TEXT_SIZE];
        member.fromText(object, FormatReal(v, temp, 9));
      } else {
        member.fromText(object, t);
      }
      break;
    }
    default: break;
  }
}

Property& Property::autoData(void* object) {
  // Only the pointer is kept, so the record must outlive the binding; null unbinds the row. A
  // picker is hooked up only if it exists, so setColor has to come before this. The widgets are
  // not loaded here.
  bound = object;
  void (*f)(void*) = object ? Changed : nullptr;
  checkBox.func = f;
  checkBox.user = this;
  textLine.func = f;
  textLine.user = this;
  combo.func = f;
  combo.user = this;
  if (picker) {
    picker->func = f;
    picker->user = this;
  }
  return *this;
}

Bool Property::asBool() const {
  switch (kind) {
    case PROP_CHECK: return checkBox.on != 0;
    // The first entry, like no selection at -1, counts as false.
    case PROP_COMBO: return combo.selection > 0;
    case PROP_TEXT: return TextToBool(textLine.text.data ? textLine.text.data : u"");
    default: return false;
  }
}

double Property::asReal() const {
  switch (kind) {
    case PROP_CHECK: return checkBox.on ? 1 : 0;
    case PROP_COMBO: return combo.selection;
    case PROP_TEXT: return TextToReal(textLine.text.data ? textLine.text.data : u"");
    default: return 0;
  }
}

Vec2 Property::asVec2() const {
  switch (kind) {
    case PROP_CHECK: return Vec2(checkBox.on ? 1.0f : 0.0f, checkBox.on ? 1.0f : 0.0f);
    case PROP_COMBO: return Vec2(float(combo.selection), float(combo.selection));
    case PROP_TEXT: return TextToVec2(textLine.text.data ? textLine.text.data : u"");
    default: return Vec2(0, 0);
  }
}

Str Property::asText() const {
  switch (kind) {
    case PROP_CHECK: return FormatInt(checkBox.on ? 1 : 0);
    case PROP_COMBO: return FormatInt(combo.selection);
    case PROP_COLOR: {
      if (!picker) return Str();
      Str t;
      t += picker->color;
      return t;
    }
    case PROP_TEXT: return textLine.text;
    default: return Str();
  }
}

Property& Property::set(float value, Bool quiet) {
  const double v = clamp(value);
  switch (kind) {
    case PROP_CHECK: checkBox.set(v != 0, quiet); break;
    case PROP_COMBO: combo.set(Int(RoundHalfAway(v)), quiet); break;
    case PROP_TEXT: {
      Char temp[NUMBER_TEXT_SIZE];
      // Whole-number members get rounded text, halves going away from zero: 2.5 becomes 3 and -2.5
      // becomes -3.
      if (member.type >= DATA_BOOL && member.type <= DATA_UINT)
        textLine.set(Str(FormatLong(Long(RoundHalfAway(v)), temp)), quiet);
      else if (member.type == DATA_REAL && member.size == 8)
        textLine.set(Str(FormatReal(v, temp, 9)), quiet);
      else
        textLine.set(Str(FormatReal(float(v), temp, 3)), quiet);
      break;
    }
    default: break;
  }
  return *this;
}

Property& Property::set(const Vec2& value, Bool quiet) {
  const double x = clamp(value.x), y = clamp(value.y);
  switch (kind) {
    case PROP_CHECK: checkBox.set(x != 0 || y != 0, quiet); break;
    case PROP_COMBO: combo.set(Int(RoundHalfAway(x)), quiet); break;
    case PROP_TEXT:
      // Members with a single number take x and ignore y.
      if ((member.type >= DATA_BOOL && member.type <= DATA_UINT) || member.type == DATA_REAL) {
        set(float(x), quiet);
      } else {
        Char temp[NUMBER_TEXT_SIZE];
        Str t = FormatReal(float(x), temp, 3);
        t += u", ";
        t += FormatReal(float(y), temp, 3);
        textLine.set(t, quiet);
      }
      break;
    default: break;
  }
  return *this;
}

// ---------------------------------------------------------------- drag and browse

void Property::drag() {
  Mouse& m = TheMouse;
  Keyboard& k = TheKeyboard;
  const Bool numeric = member.type == DATA_INT || member.type == DATA_UINT || member.type == DATA_REAL ||
                       member.type == DATA_VEC2;
  // The drag starts from the value shown and then adds up in dragValue without rounding. Slow
  // moves on an integer row are thus not lost: two steps of 0.3 from 0 show 0, then 1.
  if ((m.buttons[0] & KEY_PUSHED) && numeric) dragValue = asVec2();
  m.freeze();
  const float dx = m.delta.x * dragSpeed, dy = m.delta.y * dragSpeed;
  // A still mouse must not set the value again, as that would report a change on each call.
  if (dx == 0 && dy == 0) return;
  const float s = dx + dy;
  Vec2 a;
  // Ctrl with Shift, or the second mouse button, moves both parts alike; Shift alone moves y and
  // Ctrl alone x. Without them a vector follows the mouse on both axes, and a single number takes
  // the sum of the two movements.
  if ((k.ctrl && k.shift) || (m.buttons[1] & KEY_ON))
    a = Vec2(s, s);
  else if (k.shift)
    a = Vec2(0, s);
  else if (k.ctrl || member.type != DATA_VEC2)
    a = Vec2(s, 0);
  else
    a = Vec2(dx, dy);
  if (numeric) {
    if (dragMode == 0) {
      dragValue += a;
    } else {
      dragValue.x *= ScaleFactor(a.x);
      dragValue.y *= ScaleFactor(a.y);
    }
  }
  // The running value is limited too, so after pulling past the end a move back takes effect at
  // once.
  dragValue = Vec2(float(clamp(dragValue.x)), float(clamp(dragValue.y)));
  set(dragValue, false);
}

void Property::browse() {
  if (!dialog) {
    dialog = new WindowIO;
    dialog->create(Str(), Str(), Str(GetDataFolder()), [](Str name, void* u) { Row(u)->browseDone(name); }, nullptr,
                   this);
    // A new dialog opens in the folder of the present text, tried first as it stands and then
    // below the data folder. If neither exists it keeps the data folder.
    const Str folder = FolderPart(textLine.text);
    if (FileExistsOS(folder))
      dialog->path(folder, Str());
    else if (FileExistsOS(Str(GetDataFolder()) + folder))
      dialog->path(Str(GetDataFolder()) + folder, Str());
  }
  if (GuiObj* w = textLine.findParent(GO_WINDOW)) dialog->level(static_cast<Window*>(w)->level + 1);
  dialog->load();
}

void Property::browseDone(Str name) {
  // The name is a copy and the text is set before the dialog goes. The change is not quiet, so a
  // bound record gets the new path.
  textLine.set(SkipStartPath(name, GetDataFolder()), false);
  // The dialog touches nothing of its own after calling this: it may go now.
  delete dialog;
  dialog = nullptr;
}

// ---------------------------------------------------------------- swatch

void Property::Color::update(const GuiCtx& ctx) {
  if (hidden || ctx.hidden || disabled || ctx.disabled) return;
  Property* row = Row(user);
  Bool pushed = TheGui.mouseFocus == this && (TheMouse.buttons[0] & KEY_PUSHED);
  for (Int i = 0; i < Touches.count && !pushed; i++) pushed = Touches[i].guiObj == this && (Touches[i].state & KEY_PUSHED);
  if (pushed && row->picker) row->picker->activate();
}

void Property::Color::draw(const GuiCtx& ctx) {
  if (hidden || ctx.hidden) return;
  D.clip(&ctx.clip);
  const Rect r = rect + ctx.offset;
  const Property* row = Row(user);
  if (row->picker) {
    const Vec4& c = row->picker->color;
    // Adding 0.5 rounds to the nearest step, so 0.5 gives 128. Alpha is fixed at 255, which keeps
    // a transparent colour visible.
    r.draw(OE::Color(Byte(Sat(c.x) * 255 + 0.5f), Byte(Sat(c.y) * 255 + 0.5f), Byte(Sat(c.z) * 255 + 0.5f), 255), true);
  }
  r.draw(OE::Color(0, 0, 0, 112), false);
}

// ---------------------------------------------------------------- layout

Rect AddProperties(Memb<Property>& rows, GuiObj& parent, const Vec2& position, TextStyle* style, float valueWidth) {
  TextStyle* s = style ? style : &TheGui.textStyles[GUI_TS_TEXT];
  float W = 0;
  for (Int i = 0; i < rows.count; i++) W = Max(W, s->textWidth(rows[i].label.text));
  float widest = 0;
  GuiObj* window = parent.findParent(GO_WINDOW);
  for (Int i = 0; i < rows.count; i++) {
    Property& p = rows[i];
    // Rows go down from position.y, 0.045 apart, and y is the middle of a row: 0.0225 below the
    // top for the first, 0.0675 for the second.
    const float y = position.y - (float(i) + 0.5f) * 0.045f;
    // The anchor follows the style's alignment: 1 puts it at the left end of the label column, 0
    // in the middle and -1 at the right end.
    const float lx = position.x + 0.5f * W * (1 - s->align.x);
    p.label.style = s;
    p.label.setRect(Rect(lx, y, lx, y));
    parent.addChild(&p.label);
    float x = position.x + W + 0.01f;
    auto place = [&](GuiObj& o, float w) {
      // Widgets this kind of row does not use have no type; they are skipped and take no width, so
      // one sequence serves all kinds.
      if (o.type == GO_NONE) return;
      o.setRect(Rect(x, y - 0.0205f, x + w, y + 0.0205f));
      parent.addChild(&o);
      x += w;
    };
    place(p.checkBox, 0.041f);
    place(p.textLine, valueWidth - 0.041f);
    place(p.button, 0.041f);
    place(p.combo, valueWidth);
    place(p.swatch, 0.041f);
    if (p.picker) {
      p.picker->member = p.member;
      if (window) p.picker->setLevel(static_cast<Window*>(window)->level + 1);
    }
    widest = Max(widest, x - position.x);
  }
  return Rect(position.x, position.y - float(rows.count) * 0.045f, position.x + widest, position.y);
}

}  // namespace OE
