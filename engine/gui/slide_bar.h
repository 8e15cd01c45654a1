#pragma once

// The scroll bar: a track with a thumb and two arrow buttons scrolling an offset over a
// content length of which one page shows, with page steps, smooth scrolling and keys.

#include "engine/gui/button.h"
#include "engine/gui/gui_obj.h"
#include "engine/math/color.h"

namespace OE {

struct Image;

struct SlideBar : GuiObj {
  Byte kbFocus = 0;
  Color color{0, 0, 0, 0};
  Image* trackImage = nullptr;  // uncounted, kept alive by the image cache; null: a gradient
  Button thumb;
  Button back;     // toward offset 0: up or left
  Button forward;  // toward the end: down or right
  Byte immediate = 0;
  Byte smooth = 0;  // a smooth scroll toward target runs
  Byte vertical = 0;
  Byte scrollable = 0;
  float target = 0;
  float offset = 0;
  float page = 0;
  float length = 0;
  float stepFactor = 0;
  float stepAdd = 0;
  float thickness = 0;
  void (*func)(void* user) = nullptr;

  SlideBar() = default;
  ~SlideBar() override;

  SlideBar& create();
  SlideBar& setFunc(void (*f)(void* user), void* user = nullptr);
  SlideBar& setRange(float page, float length);
  SlideBar& setOffset(float v, Bool quiet = false);
  SlideBar& setOffsetNorm(float f, Bool quiet = false);
  SlideBar& moveTo(float v, Bool stopSmooth, Bool quiet = false);
  float offsetNorm() const;
  float wantedOffset() const { return smooth ? target : offset; }
  SlideBar& scroll(float delta, Bool immediate);
  SlideBar& scrollFit(float pos, Bool immediate) { return scrollFit(pos, pos, immediate); }
  SlideBar& scrollFit(float min, float max, Bool immediate);
  SlideBar& scrollOptions(float stepFactor, float stepAdd, Bool immediate);
  void relayout();

  // The length the thumb travels over the track: the bar's length less both arrows' room.
  float travel() const;

  void del() override;
  void setDesc(Str text) override;
  void setRect(const Rect& r) override;
  void move(const Vec2& d) override;
  void update(const GuiCtx& ctx) override;
  void draw(const GuiCtx& ctx) override;
  GuiObj* test(const GuiCtx& ctx, const Vec2& pos) override;
  void findMouseOver(const GuiCtx& ctx) override;
  void save(File& f) override;
  Bool load(File& f) override;
  Bool kbFocusFlag() const override { return kbFocus != 0; }

 private:
  void resetFields();
  float clampOffset(float v) const;
  // The offset set to v when it differs (the function queued unless quiet); the layout.
  void apply(float v, Bool quiet);
  // The smooth scroll stopped and its clamped target applied.
  void finishScroll();
};

}  // namespace OE
