#pragma once

// Property rows: a label and one editor widget bound to a member of a record through its data
// member description, converting and clamping between the record and the widget; numeric rows
// drag with the mouse, colour rows open a colour picker, image rows browse with a file dialog.
// AddProperties lays rows out as a two-column form.

#include "engine/core/array.h"
#include "engine/core/data_member.h"
#include "engine/gui/button.h"
#include "engine/gui/combo_box.h"
#include "engine/gui/gui_objects.h"
#include "engine/gui/text.h"
#include "engine/gui/text_line.h"
#include "engine/gui/value_widgets.h"

namespace OE {

struct ColorPicker;
struct TextStyle;
struct WindowIO;

// Widget kinds of a row.
enum : Int {
  PROP_NONE = 0,
  PROP_CHECK = 2,
  PROP_COMBO = 3,
  PROP_COLOR = 5,
  PROP_TEXT = 17,
};

struct Property {
  // The colour swatch of colour rows: opens the row's picker when clicked.
  struct Color : GuiCustom {
    void update(const GuiCtx& ctx) override;
    void draw(const GuiCtx& ctx) override;
  };

  Byte minOn = 0;
  Byte maxOn = 0;
  double min = 0;
  double max = 0;
  float dragSpeed = 1;
  Int dragMode = 0;  // 0 adds, 1 scales
  DataMember member;
  Text label;
  CheckBox checkBox;
  TextLine textLine;
  Button button;
  ComboBox combo;
  Int kind = PROP_NONE;
  Vec2 dragValue{0, 0};
  void* bound = nullptr;
  ColorPicker* picker = nullptr;  // owned
  Color swatch;
  WindowIO* dialog = nullptr;     // owned, made on first browse

  Property() = default;
  ~Property();
  Property(const Property&) = delete;
  Property& operator=(const Property&) = delete;

  Property& create(const DataMember& member, Str name);
  Property& setColor();
  Property& range(double min, double max);
  void toGui(const void* object);
  void fromGui(void* object);
  Property& autoData(void* object);
  Bool asBool() const;
  double asReal() const;
  Vec2 asVec2() const;
  Str asText() const;
  Property& set(float value, Bool quiet = false);
  Property& set(const Vec2& value, Bool quiet = false);

  // The "^" button's drag, run every frame while it is held.
  void drag();
  // The "..." button's browse and its dialog's answer.
  void browse();
  void browseDone(Str name);

 private:
  double clamp(double v) const;
};

// Lays the rows out in parent from position, labels in the style (the manager's property style
// when null) and value widgets value_width wide; the rectangle they cover.
Rect AddProperties(Memb<Property>& rows, GuiObj& parent, const Vec2& position, TextStyle* style, float valueWidth);

}  // namespace OE
