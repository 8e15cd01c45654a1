#pragma once

// Static text with inline colour and shadow codes.

#include "engine/graphics/text_draw.h"
#include "engine/gui/gui_obj.h"

namespace OE {

struct TextStyle;
struct GuiStyle;

// Turns text with "[col=...]", "[shd=...]" and closing codes into plain text and code
// records whose positions point into plain.
void ParseTextCodes(const Str& text, Str& plain, _Memc<TextCode>& codes);

struct Text : GuiObj {
  UInt splitMode = 0;
  TextStyle* style = nullptr;  // not owned
  GuiStyle* panel = nullptr;   // not owned
  Str text;
  TextCode* codes = nullptr;
  Int codeCount = 0;

  Text() = default;
  ~Text() override;

  Text& create(Str text, TextStyle* style = nullptr);
  Text& create(const Rect& r, Str text, TextStyle* style = nullptr);
  Text& set(Str text);
  Text& setCode(Str text);
  Text& clear();

  void del() override;
  void draw(const GuiCtx& ctx) override;
  void save(File& f) override;
  Bool load(File& f) override;

 private:
  void freeCodes();
};

}  // namespace OE
