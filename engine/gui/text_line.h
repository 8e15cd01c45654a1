#pragma once

// The single-line edit box: keyboard editing, cursor and selection by mouse or touch,
// horizontal scrolling to the cursor, a length limit and a password mask.

#include "engine/app/text_edit.h"
#include "engine/gui/gui_obj.h"
#include "engine/math/color.h"

namespace OE {

struct TextStyle;

struct TextLine : GuiObj {
  Byte kbFocus = 1;
  Byte highlight = 0;
  Color background{0, 0, 0, 0};
  Color border{0, 0, 0, 0};
  Byte dragReady = 0;  // no pointer was held on the line since its last double click
  Int maxLen = -1;     // -1: no limit
  float scroll = 0;    // 0 or negative
  Str text;
  TextEdit edit;       // edit.protect is the password mode
  void (*func)(void* user) = nullptr;

  TextLine() = default;
  ~TextLine() override;

  TextLine& create(Str text = Str());
  TextLine& create(const Rect& r, Str text = Str());
  TextLine& set(Str text, Bool quiet = false);
  TextLine& clear(Bool quiet = false) { return set(Str(), quiet); }
  TextLine& setFunc(void (*f)(void* user), void* user = nullptr);
  TextLine& maxLength(Int max);
  TextLine& selectAll();
  TextLine& selectFileName();
  TextLine& setCursor(Int position);
  // The text, or in password mode the manager's mask string as long as the text.
  const Str& shownText() const;

  // The style the line measures and draws with, for its screen rectangle r.
  static TextStyle Style(const Rect& r);
  // The area the text is drawn in, for the screen rectangle r.
  static Rect TextArea(const Rect& r);

  void del() override;
  void update(const GuiCtx& ctx) override;
  void draw(const GuiCtx& ctx) override;
  void save(File& f) override;
  Bool load(File& f) override;
  Bool kbFocusFlag() const override { return kbFocus != 0; }
  void tabSelect() override { selectAll(); }

 private:
  void resetFields();
  // The cursor's x relative to the text area for the current scroll.
  float cursorX(Int cursor) const;
  // Cut to the length limit, the cursor and selection start kept inside.
  void cutToMax();
};

}  // namespace OE
