#pragma once

// The heightmap and colour-map imports: two windows that stretch an image once over a rectangle
// of areas and set, raise or lower the heights ("Import Heightmap") or set or blend the colour
// maps ("Import Colormap") from it, one area at a time (loaded, changed, unloaded). The image
// comes from a file dropped on a visible import window.

#include "engine/graphics/image.h"
#include "engine/gui/button.h"
#include "engine/gui/edit_widgets.h"
#include "engine/gui/gui_objects.h"
#include "engine/gui/tabs.h"
#include "engine/gui/text.h"
#include "engine/gui/text_line.h"
#include "engine/gui/value_widgets.h"
#include "engine/math/rect.h"

namespace OE {
namespace Edit {

struct Area;

// Areas times samples above which "Allow Undo:" is hidden (4096 areas of 65 x 65 samples).
inline constexpr ULong IMPORT_UNDO_SAMPLES = 17305600;

// What both imports share: the range and apply tabs, the position and extent fields, the undo
// box, the image view, the apply button and the images.
struct TerrainImport : ClosableWindow {
  OE::Text labels[11];
  Tabs rangeMode;  // "Radius", "Size", "Target"
  Tabs applyMode;
  TextLine posX, posZ;
  TextLine extX, extZ;
  CheckBox allowUndo;
  GuiImage imageView;
  Button applyButton;
  Image preview;  // what the image view shows
  Image source;   // the software image the import samples

  void update(const GuiCtx& ctx) override;
  // The rectangle of areas of the range fields.
  RectI range() const;
  // Whether undo copies are taken: the box visible and on.
  Bool undo() const { return !allowUndo.hidden && allowUndo.on; }
  // Loads an image file into the source and the preview; false (both unchanged) on failure.
  Bool loadSource(Str path);
  // Creates the missing areas of the range and imports each, one undo step.
  void apply();
  virtual void importArea(Area& area, const RectI& r) = 0;

 protected:
  // The shared controls; y of the row after the extent fields.
  float createCommon(Str title, const Char* const* applyNames, Int applyCount, Int applySelected);
  void createTail(float y);
};

struct HeightmapImportClass : TerrainImport {
  TextLine minY, maxY;  // metres

  void create();
  void importArea(Area& area, const RectI& r) override;
};

struct ColormapImportClass : TerrainImport {
  TextLine alpha;       // "Image Alpha Multiplier"
  CheckBox imageAlpha;  // the image's alpha multiplies the blend

  void create();
  void importArea(Area& area, const RectI& r) override;
};

extern HeightmapImportClass HeightmapImport;
extern ColormapImportClass ColormapImport;

// The rectangle of an import's position and extent per range mode (0 radius, 1 size, 2 target).
RectI ImportAreaRange(Int mode, Int x, Int z, Int ex, Int ez);
// A field's text read as a whole number: reals rounded half away from zero, no number 0.
Int ImportFieldInt(const Str& text);
// The application's drop hook: the first dropped image goes to the visible import window.
void TerrainImportDrop();

}  // namespace Edit
}  // namespace OE
