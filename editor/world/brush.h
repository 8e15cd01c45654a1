#pragma once

// The terrain brushes' shared settings: shape, radius, strength, softness, rotation and an
// optional pattern image, kept in a window of their own. weight tells how strongly a brush
// acts at a world point for the current stroke, affects whether the stroke reaches an area.
// One global instance, Brush.

#include "engine/graphics/image.h"
#include "engine/gui/combo_box.h"
#include "engine/gui/edit_widgets.h"
#include "engine/gui/gui_objects.h"
#include "engine/gui/text.h"
#include "engine/gui/value_widgets.h"
#include "engine/gui/window.h"
#include "engine/math/rect.h"

namespace OE {
namespace Edit {

struct BrushClass : Window {
  Window patternWindow;  // visible only while the pattern is on
  Button patternButton;  // chooses the pattern image with the file dialog
  OE::Text labels[3];
  Slider sliders[4];     // radius, strength, softness, rotation
  ComboBox scaleBox;     // the world pattern's tile size in metres
  TabsImage shapeTabs;   // 0 circle, 1 square
  Button patternOn;
  Button patternWorld;
  GuiImage patternView;
  float size = 0;
  float strength = 0;
  float soft = 0;
  float angleSin = 0, angleCos = 0;
  float reach = 0;
  float patternScale = 0;
  RectI areaRange{0, 0, 0, 0};
  Image pattern;         // software copy the weight samples
  Image patternPreview;  // what the picture shows
  Str patternName;

  BrushClass() { hidden = 1; }
  ~BrushClass() override;

  void create();
  void hide() override;
  void show() override;
  void update(const GuiCtx& ctx) override;

  // The brush weight in [0, 1] at world x, z.
  float weight(const Vec2& pos, Bool usePattern) const;
  // Whether the current stroke, widened by radius x reach, touches the area's square.
  Bool affects(const VecI2& area) const;
  // The settings from the controls: radius, strength, softness, rotation, shape reach, scale.
  void readControls();
  // The areas the stroke can reach: its bounding box widened by radius x reach.
  void setRange();
  // Per frame from the driver: the stroke from the previous frame's cursor to this frame's
  // (one point at a button push), then the range.
  void updateStroke();
  Bool strokeHad = false;
  // The "World Editor" overlay's brush constants from the cursor and the settings.
  void setOverlay() const;
  // Loads an image file into the pattern; false (pattern unchanged) when it cannot be read.
  Bool loadPattern(Str path);

  // The slider values behind the settings.
  static float SizeOf(float v) { return 0.5f + 63.5f * v * v; }
  static float StrengthOf(float v) { return v * v; }
};

extern BrushClass Brush;

// Distance from p to the segment a-b and the segment's point nearest to p.
Vec2 NearestOnSegment(const Vec2& p, const Vec2& a, const Vec2& b);
// Whether the segment a-b touches the rectangle (either end inside, or crossing a side).
Bool SegmentTouchesRect(const Vec2& a, const Vec2& b, const Rect& r);

}  // namespace Edit
}  // namespace OE
