// The heightmap and colour-map import windows, their range, the per-area imports and the image
// drop.

#include "editor/world/terrain_import.h"

#include "editor/world/heightmap.h"
#include "editor/world/world_editor.h"
#include "engine/app/display.h"
#include "engine/app/window.h"
#include "engine/core/number_text.h"
#include "engine/graphics/image_cache.h"
#include "engine/gui/gui.h"
#include "engine/math/scalar.h"

namespace OE {
namespace Edit {

namespace {

// Builds the two import windows and stretches a dropped image over a rectangle of areas. Each
// create() lays out the shared controls with createCommon, adds one row of its own and finishes
// with createTail, passing the y of the next row along. A drop fills source through loadSource;
// the Apply button then runs apply, which works out the rectangle once and hands it to the
// window's importArea for one area after another. Nothing is imported until a source has been
// loaded.
constexpr Int FIELD_LIMIT_INT = 581130733;  // the area grid's reach: fields are clamped to it
// The nearest float to the limit is 581130752, slightly above the integer, so ImportFieldInt
// returns the integer constant instead of converting this value back.
constexpr float FIELD_LIMIT = float(FIELD_LIMIT_INT);

const Char* const RangeNames[3] = {u"Radius", u"Size", u"Target"};
const Char* const RangeDescs[3] = {u"Update areas around the given position by specified radius",
                                   u"Update areas of given position and size",
                                   u"Update areas from given position to specified target"};
const Char* const HeightApply[3] = {u"Set", u"Add", u"Sub"};
const Char* const ColourApply[2] = {u"Set", u"Blend"};
const Char* const UndoDesc =
    u"Allow undo for importing heightmap.\nEnabling this option requires storing a copy of the processed areas in the "
    u"memory.\nIn case of importing big amounts of areas, the memory usage can be huge.\nIn order to avoid high memory "
    u"usage when importing heightmaps, please disable this option.\n\nThis option is automatically hidden for a large "
    u"number of areas to process.";

float Clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// The pointer must be the TerrainImport that createTail gives to setFunc, since a cast from void
// pointer cannot adjust it to another base.
void ApplyChosen(void* user) { static_cast<TerrainImport*>(user)->apply(); }

// The sample's place across the whole rectangle, 0 .. 1 on both axes.
inline Vec2 RangeUV(const Area& area, const RectI& r, Int i, Int j, Int W, Int H) {
  // Dividing by W - 1 puts the last sample of an area on the same place as the first sample of the
  // next, so shared borders read the same image point. With areas -5 .. 5, the border between
  // areas 0 and 1 lies at (1 + 5) / 11 from one side and (0 + 6) / 11 from the other.
  return Vec2((float(i) / float(W - 1) + float(area.x - r.min.x)) / float(r.max.x - r.min.x + 1),
              (float(j) / float(H - 1) + float(area.y - r.min.y)) / float(r.max.y - r.min.y + 1));
}

}  // namespace

Int ImportFieldInt(const Str& text) {
  const float v = TextToReal(text.data ? text.data : u"");
  // Only NaN differs from itself; it becomes 0 here because it would pass both limit tests and
  // reach Round.
  if (!(v == v)) return 0;
  // The limits are applied before rounding, so the result fits an Int and so does the sum of two
  // fields in ImportAreaRange.
  if (v >= FIELD_LIMIT) return FIELD_LIMIT_INT;
  if (v <= -FIELD_LIMIT) return -FIELD_LIMIT_INT;
  return Round(v);
}

// Both corners of the result are inclusive, so even the smallest range holds one area.
RectI ImportAreaRange(Int mode, Int x, Int z, Int ex, Int ez) {
  RectI r(x, z, x, z);
  switch (mode) {
    case 0:
      // A negative radius counts as 0. Position 2 with radius 5 gives -3 .. 7, which is 11 areas.
      r.min.x -= Max(ex, 0), r.max.x += Max(ex, 0);
      r.min.y -= Max(ez, 0), r.max.y += Max(ez, 0);
      break;
    case 1:
      // The size counts the area at the position itself, and a negative size extends the other
      // way: from position 2, size 3 gives 2 .. 4 and size -3 gives 0 .. 2. Size 0 acts like size
      // 1.
      if (ex >= 1) r.max.x += ex - 1;
      if (ex < 0) r.min.x = x + ex + 1;
      if (ez >= 1) r.max.y += ez - 1;
      if (ez < 0) r.min.y = z + ez + 1;
      break;
    case 2:
      // The target may lie on either side of the position; the rectangle grows to hold both.
      r.include(VecI2(ex, ez));
      break;
    default:
      break;
  }
  return r;
}

// ---------------------------------------------------------------- the shared window

float TerrainImport::createCommon(Str title, const Char* const* applyNames, Int applyCount, Int applySelected) {
  ClosableWindow::create(Rect(-0.515f, -0.43f, 0.515f, 0.43f), title);
  buttons[2].show();
  hide();
  rangeMode.create(RangeNames, 3);
  rangeMode.layout(Rect(0.02f, -0.07f, 0.62f, -0.01f), 0);
  for (Int i = 0; i < 3; i++) rangeMode.tab(i).setDesc(RangeDescs[i]);
  rangeMode.set(0, true);
  rangeMode.disableSelected(true);
  addChild(&rangeMode);
  labels[0].create(Rect(0.02f, -0.14f, 0.25f, -0.08f), u"Apply Mode:");
  applyMode.create(applyNames, applyCount);
  // The width follows the number of tabs, 0.12 each: three end at 0.63, two at 0.51.
  applyMode.layout(Rect(0.27f, -0.14f, 0.27f + 0.12f * float(applyCount), -0.08f), 0);
  applyMode.set(applySelected, true);
  applyMode.disableSelected(true);
  addChild(&applyMode);
  labels[1].create(Rect(0.02f, -0.21f, 0.25f, -0.15f), u"Position:");
  labels[2].create(Rect(0.27f, -0.21f, 0.32f, -0.15f), u"X:");
  labels[3].create(Rect(0.50f, -0.21f, 0.55f, -0.15f), u"Z:");
  labels[4].create(Rect(0.27f, -0.28f, 0.32f, -0.22f), u"X:");
  labels[5].create(Rect(0.50f, -0.28f, 0.55f, -0.22f), u"Z:");
  posX.create(Rect(0.32f, -0.21f, 0.48f, -0.15f), u"0");
  posZ.create(Rect(0.55f, -0.21f, 0.71f, -0.15f), u"0");
  // With the Radius tab chosen above, these defaults cover areas -5 .. 5 on both axes, 121 in all.
  extX.create(Rect(0.32f, -0.28f, 0.48f, -0.22f), u"5");
  extZ.create(Rect(0.55f, -0.28f, 0.71f, -0.22f), u"5");
  posX.setDesc(u"X (area coordinates)");
  extX.setDesc(u"X (area coordinates)");
  posZ.setDesc(u"Z (area coordinates)");
  extZ.setDesc(u"Z (area coordinates)");
  for (TextLine* t : {&posX, &posZ, &extX, &extZ}) addChild(t);
  for (Int i = 0; i < 6; i++) addChild(&labels[i]);
  // Rows are 0.07 apart and the extent fields sit at -0.28, so the caller's own row starts here.
  return -0.35f;
}

// y is the row of the undo box; the image label goes one row below it, and the image view fills
// the space from there down to -0.78.
void TerrainImport::createTail(float y) {
  labels[9].create(Rect(0.02f, y, 0.25f, y + 0.06f), u"Allow Undo:");
  allowUndo.create(true);
  allowUndo.setRect(Rect(0.27f, y + 0.005f, 0.32f, y + 0.055f));
  allowUndo.setDesc(UndoDesc);
  labels[10].create(Rect(0.02f, y - 0.07f, 0.25f, y - 0.01f), u"Image:");
  imageView.create(ImagePtr(), Rect(0.27f, -0.78f, 0.62f, y - 0.01f));
  imageView.color = Color(255, 255, 255, 255);
  imageView.setDesc(u"Drag and Drop image here to use it");
  applyButton.create(Rect(0.7f, -0.78f, 1.0f, -0.71f), u"Apply");
  applyButton.setFunc(ApplyChosen, this);
  for (GuiObj* o : {static_cast<GuiObj*>(&labels[9]), static_cast<GuiObj*>(&allowUndo),
                    static_cast<GuiObj*>(&labels[10]), static_cast<GuiObj*>(&imageView), static_cast<GuiObj*>(&applyButton)})
    addChild(o);
  if (Desktop* desktop = TheGui.desktop) desktop->addChild(this);
}

// The fields are parsed anew on each call, so update and apply both see the text as it stands at
// that moment.
RectI TerrainImport::range() const {
  return ImportAreaRange(rangeMode.selected, ImportFieldInt(posX.text), ImportFieldInt(posZ.text), ImportFieldInt(extX.text),
                         ImportFieldInt(extZ.text));
}

void TerrainImport::update(const GuiCtx& ctx) {
  ClosableWindow::update(ctx);
  // The undo box is only re-evaluated while this window is the active one.
  if (TheGui.activeWindow != this) return;
  const RectI r = range();
  // Both corners are inclusive, hence the + 1 on each axis.
  const ULong areas = ULong(Long(r.max.x) - r.min.x + 1) * ULong(Long(r.max.y) - r.min.y + 1);
  const ULong res = ULong(Max(WorldEdit.settings.heightmapRes, 0));
  // Hiding the box also switches undo off, because undo() tests its visibility; the tick itself is
  // kept for when the range shrinks again.
  if (areas * res * res <= IMPORT_UNDO_SAMPLES)
    allowUndo.show();
  else
    allowUndo.hide();
}

Bool TerrainImport::loadSource(Str path) {
  Image loaded;
  if (!loaded.importFile(path, -1, IMAGE_MODE_SOFT, 1) || loaded.w < 1 || loaded.h < 1) return false;
  Image soft;
  // The import samples float RGBA whatever the file's format, so the conversion goes through a
  // temporary image first.
  soft.createSoft(loaded.w, loaded.h, IMAGE_F32_4);
  if (!loaded.copySoft(soft, 1)) return false;
  // The old source is dropped only after loading and conversion have both succeeded.
  source.del();
  soft.copy(source, -1, -1, IMAGE_F32_4, IMAGE_MODE_SOFT, 1);
  preview.del();
  // Without a display device there is no texture to show, but source is still filled and the
  // import works.
  if (D.created()) loaded.copy(preview, -1, -1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 1);
  // The view points at the preview member, or at nothing if no preview was made.
  imageView.set(ImagePtr(preview.type != IMAGE_NONE ? &preview : nullptr));
  return true;
}

void TerrainImport::apply() {
  if (!source.type) return;
  WorldEditor& w = WorldEdit;
  // One rectangle serves the whole run: importArea needs it to find each area's share of the
  // image.
  const RectI r = range();
  w.clearUndo();
  for (Int y = r.min.y; y <= r.max.y; y++)
    for (Int x = r.min.x; x <= r.max.x; x++)
      if (Area* a = w.areaGet(VecI2(x, y))) importArea(*a, r);
  // The areas in view come back with their new terrain on the next frame.
  w.loadedRectSet = false;
}

// ---------------------------------------------------------------- heightmap

void HeightmapImportClass::create() {
  // Add is the mode selected at first.
  const float y = createCommon(u"Import Heightmap", HeightApply, 3, 1);
  labels[6].create(Rect(0.02f, y, 0.25f, y + 0.06f), u"Height:");
  labels[7].create(Rect(0.27f, y, 0.38f, y + 0.06f), u"MinY:");
  labels[8].create(Rect(0.50f, y, 0.61f, y + 0.06f), u"MaxY:");
  minY.create(Rect(0.38f, y, 0.48f, y + 0.06f), u"-16");
  maxY.create(Rect(0.61f, y, 0.71f, y + 0.06f), u"16");
  minY.setDesc(u"Minimum Y (meters)");
  maxY.setDesc(u"Maximum Y (meters)");
  for (GuiObj* o : {static_cast<GuiObj*>(&labels[6]), static_cast<GuiObj*>(&labels[7]), static_cast<GuiObj*>(&labels[8]),
                    static_cast<GuiObj*>(&minY), static_cast<GuiObj*>(&maxY)})
    addChild(o);
  createTail(y - 0.07f);
}

// load and unload are paired around the work, and unload also runs when the area ends up without a
// usable heightmap.
void HeightmapImportClass::importArea(Area& area, const RectI& r) {
  const Bool undo = this->undo();
  area.load();
  if (!area.heightmap) area.createHeightmap(false, undo);
  if (area.heightmap && area.heightmap->valid()) {
    Heightmap& h = *area.heightmap;
    const float a = WorldEdit.settings.areaSize;
    // Heights are stored in units of the area's side, so metres are divided by it: with a side of
    // 64, 16 m becomes 0.25.
    const float lo = TextToReal(minY.text.data ? minY.text.data : u"") / a;
    const float hi = TextToReal(maxY.text.data ? maxY.text.data : u"") / a;
    const Int mode = applyMode.selected;
    // This comes before the first height is written, while the area still holds its old values.
    area.changed(undo, nullptr);
    const Int W = h.heights.w, H = h.heights.h;
    const float Ws = float(source.w), Hs = float(source.h);
    for (Int j = H - 1; j >= 0; j--)
      for (Int i = W - 1; i >= 0; i--) {
        const Vec2 uv = RangeUV(area, r, i, j, W, H);
        // The vertical axis is flipped: the range's lowest z reads the image at row coordinate Hs
        // and its highest at 0. Only the red channel is used as height.
        const float s = source.colorFCubic(uv.x * Ws, (1 - uv.y) * Hs, true).x;
        float& v = h.height(i, j);
        // Set maps 0 .. 1 onto MinY .. MaxY, so with -16 and 16 a sample of 0.75 gives 8 m. Add
        // and Sub scale by MaxY alone and ignore MinY.
        if (mode == 0)
          v = lo + (hi - lo) * s;
        else if (mode == 1)
          v += hi * s;
        else
          v -= hi * s;
      }
  }
  area.unload();
}

// ---------------------------------------------------------------- colour map

void ColormapImportClass::create() {
  // Set is the mode selected at first; the alpha controls of this row only take effect in Blend.
  const float y = createCommon(u"Import Colormap", ColourApply, 2, 0);
  labels[6].create(Rect(0.02f, y, 0.25f, y + 0.06f), u"Blend:");
  labels[7].create(Rect(0.27f, y, 0.45f, y + 0.06f), u"ImageAlpha:");
  labels[8].create(Rect(0.55f, y, 0.66f, y + 0.06f), u"Alpha:");
  imageAlpha.create(false);
  imageAlpha.setRect(Rect(0.46f, y + 0.005f, 0.51f, y + 0.055f));
  imageAlpha.setDesc(u"Use Image Alpha component during blending process");
  alpha.create(Rect(0.66f, y, 0.78f, y + 0.06f), u"1.0");
  alpha.setDesc(u"Image Alpha Multiplier");
  for (GuiObj* o : {static_cast<GuiObj*>(&labels[6]), static_cast<GuiObj*>(&labels[7]), static_cast<GuiObj*>(&labels[8]),
                    static_cast<GuiObj*>(&imageAlpha), static_cast<GuiObj*>(&alpha)})
    addChild(o);
  createTail(y - 0.07f);
}

void ColormapImportClass::importArea(Area& area, const RectI& r) {
  const Bool undo = this->undo();
  area.load();
  // The colour map is a member of the heightmap, so an area without one needs it created even
  // though no heights are imported.
  if (!area.heightmap) area.createHeightmap(false, undo);
  if (area.heightmap && area.heightmap->valid()) {
    Heightmap& h = *area.heightmap;
    const float k = Clamp01(TextToReal(alpha.text.data ? alpha.text.data : u""));
    area.changed(undo, nullptr);
    Image& map = h.colours;
    // A missing colour map starts out white, which gives Blend a defined colour to mix with.
    if (!map.type) {
      const Int res = h.res();
      map.mustCreate(res, res, 1, IMAGE_R8G8B8, IMAGE_MODE_SOFT, 1);
      for (Int y = 0; y < res; y++)
        for (Int x = 0; x < res; x++) map.setColor(UInt(x), UInt(y), Color(255, 255, 255, 255));
    }
    const Bool blend = applyMode.selected == 1, useAlpha = imageAlpha.on;
    // The size is taken from the colour map, not from the heights; RangeUV works in fractions, so
    // the two need not match.
    const Int W = map.w, H = map.h;
    const float Ws = float(source.w), Hs = float(source.h);
    for (Int j = H - 1; j >= 0; j--)
      for (Int i = W - 1; i >= 0; i--) {
        const Vec2 uv = RangeUV(area, r, i, j, W, H);
        const Vec4 c = source.colorFCubic(uv.x * Ws, (1 - uv.y) * Hs, true);
        // Set replaces the colour outright and uses neither the multiplier nor the image's alpha.
        if (!blend) {
          map.setColorF(UInt(i), UInt(j), c);
          continue;
        }
        // The strength of the blend: 0 keeps the old colour, 1 takes the image's. With a
        // multiplier of 0.5 and an image alpha of 0.5, f is 0.25, and a channel at 1 blended
        // towards 0 ends at 0.75.
        const float f = useAlpha ? c.w * k : k;
        Vec4 o = map.colorF(UInt(i), UInt(j));
        o.x += (c.x - o.x) * f;
        o.y += (c.y - o.y) * f;
        o.z += (c.z - o.z) * f;
        o.w += (f - o.w) * f;
        map.setColorF(UInt(i), UInt(j), o);
      }
  }
  area.unload();
}

// ---------------------------------------------------------------- the drop

void TerrainImportDrop() {
  TerrainImport* target = nullptr;
  // The heightmap window is taken first if visible; the colour-map window replaces it only when it
  // is the active one, or is chosen when it alone is visible.
  for (TerrainImport* w : {static_cast<TerrainImport*>(&HeightmapImport), static_cast<TerrainImport*>(&ColormapImport)})
    if (!w->hidden && (!target || TheGui.activeWindow == w)) target = w;
  if (!target) return;
  // Files are tried in order until one loads, so those that fail are skipped and those after the
  // first success are ignored.
  for (Int i = 0; i < DroppedFileCount(); i++)
    if (target->loadSource(DroppedFileName(i))) return;
}

}  // namespace Edit
}  // namespace OE
