// Area heightmaps: creation with neighbour matching, the chunk body, resizing, the material
// list and the brush overlay draw.

#include "editor/world/heightmap.h"

#include "editor/world/area.h"
#include "editor/world/world_editor.h"
#include "engine/core/file.h"
#include "engine/render/renderer.h"
#include "engine/render/view.h"

namespace OE {
namespace Edit {

namespace {

// Converts an image to a software image of the type; false when it cannot.
Bool ToSoft(Image& img, ImageType type) {
  if (img.type == type && img.mode == IMAGE_MODE_SOFT) return true;
  Image temp;
  if (!img.copy(temp, -1, -1, type, IMAGE_MODE_SOFT, 1)) return false;
  Swap(img, temp);
  return true;
}

// A sample image as the heightmap keeps it: one layer, at least 2 x 2.
Bool Plain(const Image& img) { return img.type && img.w >= 2 && img.h >= 2 && img.d == 1; }

// Writes img in type through a temporary copy when it has another one.
Bool SaveAs(Image& img, ImageType type, File& f) {
  if (!img.type || img.type == type) return img.saveData(f);
  Image temp;
  if (!img.copy(temp, -1, -1, type, IMAGE_MODE_SOFT, 1)) return false;
  return temp.saveData(f);
}

// The index of the neighbour's material idx in hm's list (appended while there is room).
Byte MapIndex(Heightmap& hm, const Heightmap& from, Byte idx) {
  if (!idx) return 0;
  MaterialPtr m = from.material(idx);
  Int i = hm.materialIndex(m);
  return i < 0 ? 0 : Byte(i);
}

void CopySampleMaterial(Heightmap& hm, Int x, Int y, const Heightmap& from, Int fx, Int fy) {
  const Byte* src = from.index(fx, fy);
  Byte* dst = hm.index(x, y);
  for (Int k = 0; k < 3; k++) dst[k] = MapIndex(hm, from, src[k]);
  dst[3] = 0;
  const float* ws = from.weight(fx, fy);
  float* wd = hm.weight(x, y);
  for (Int k = 0; k < 3; k++) wd[k] = ws[k];
}

}  // namespace

Heightmap::~Heightmap() {
  mesh.del();
  combinations.del();
  materials.del();
  weights.del();
  indexes.del();
  colours.del();
  heights.del();
}

namespace {

// Whether the heights have the layout they are read with (all a neighbour is asked for: the
// rest may be changing on the neighbour's own worker, as a colour map being converted).
Bool HeightsUsable(const Image& heights) {
  const Int r = heights.w;
  return heights.type == IMAGE_F32 && heights.mode == IMAGE_MODE_SOFT && r >= 2 && heights.h == r && heights.d == 1;
}

}  // namespace

Bool Heightmap::valid() const {
  const Int r = heights.w;
  if (!HeightsUsable(heights)) return false;
  if (indexes.type != IMAGE_B8G8R8A8 || indexes.mode != IMAGE_MODE_SOFT || indexes.w != r || indexes.h != r)
    return false;
  if (weights.type != IMAGE_F32_3 || weights.mode != IMAGE_MODE_SOFT || weights.w != r || weights.h != r)
    return false;
  // The colour brush keeps the maps it paints in floats until the stroke ends.
  return !colours.type || ((colours.type == IMAGE_R8G8B8 || colours.type == IMAGE_F32_3) &&
                           colours.mode == IMAGE_MODE_SOFT && colours.w == r && colours.h == r);
}

Heightmap* NeighbourHeightmap(const Area& area, Int slot, Int res) {
  const Area* n = area.neighbours[slot];
  Heightmap* hm = n ? n->heightmap : nullptr;
  return hm && HeightsUsable(hm->heights) && hm->res() == res ? hm : nullptr;
}

void Heightmap::create(Area& area, const MaterialPtr& material, Bool matchNeighbours) {
  const Int r = WorldEdit.settings.heightmapRes;
  heights.mustCreate(r, r, 1, IMAGE_F32, IMAGE_MODE_SOFT, 1);
  indexes.mustCreate(r, r, 1, IMAGE_B8G8R8A8, IMAGE_MODE_SOFT, 1);
  weights.mustCreate(r, r, 1, IMAGE_F32_3, IMAGE_MODE_SOFT, 1);
  colours.del();
  mesh.del();
  combinations.clear();
  materials.clear();

  materials.addNew();  // the null material
  Int mi = materialIndex(material);
  const Byte m = mi < 0 ? 0 : Byte(mi);
  for (Int y = 0; y < r; y++)
    for (Int x = 0; x < r; x++) {
      Byte* i = index(x, y);
      i[0] = m, i[1] = i[2] = i[3] = 0;
      float* w = weight(x, y);
      w[0] = m ? 1.0f : 0.0f, w[1] = w[2] = 0;
      height(x, y) = 0;
    }

  Heightmap* nb[8];
  Bool any = false;
  for (Int i = 0; i < 8; i++) any |= (nb[i] = NeighbourHeightmap(area, i, r)) != nullptr;
  if (!any) return;

  const Int e = r - 1;
  if (matchNeighbours) {
    // Borders from the edge neighbours, corners from the diagonal ones.
    for (Int i = 0; i < r; i++) {
      if (nb[AREA_LEFT]) height(0, i) = nb[AREA_LEFT]->height(e, i);
      if (nb[AREA_RIGHT]) height(e, i) = nb[AREA_RIGHT]->height(0, i);
      if (nb[AREA_BELOW]) height(i, 0) = nb[AREA_BELOW]->height(i, e);
      if (nb[AREA_ABOVE]) height(i, e) = nb[AREA_ABOVE]->height(i, 0);
    }
    if (nb[AREA_LEFT_BELOW]) height(0, 0) = nb[AREA_LEFT_BELOW]->height(e, e);
    if (nb[AREA_LEFT_ABOVE]) height(0, e) = nb[AREA_LEFT_ABOVE]->height(e, 0);
    if (nb[AREA_RIGHT_BELOW]) height(e, 0) = nb[AREA_RIGHT_BELOW]->height(0, e);
    if (nb[AREA_RIGHT_ABOVE]) height(e, e) = nb[AREA_RIGHT_ABOVE]->height(0, 0);

    // Free borders run straight between their ends.
    auto lerp = [&](float a, float b, Int i) { return a + float(i) / float(e) * (b - a); };
    if (!nb[AREA_LEFT])
      for (Int i = 1; i < e; i++) height(0, i) = lerp(height(0, 0), height(0, e), i);
    if (!nb[AREA_RIGHT])
      for (Int i = 1; i < e; i++) height(e, i) = lerp(height(e, 0), height(e, e), i);
    if (!nb[AREA_BELOW])
      for (Int i = 1; i < e; i++) height(i, 0) = lerp(height(0, 0), height(e, 0), i);
    if (!nb[AREA_ABOVE])
      for (Int i = 1; i < e; i++) height(i, e) = lerp(height(0, e), height(e, e), i);

    // The interior: inverse-square weights of the four border samples on its row and column.
    for (Int y = 1; y < e; y++)
      for (Int x = 1; x < e; x++) {
        float wl = 1.0f / float(x * x), wr = 1.0f / float((x - e) * (x - e));
        float wb = 1.0f / float(y * y), wa = 1.0f / float((y - e) * (y - e));
        float sum = wl * height(0, y) + wr * height(e, y) + wb * height(x, 0) + wa * height(x, e);
        height(x, y) = sum / (wl + wr + wb + wa);
      }
  }

  // Shared border samples take the neighbours' materials.
  for (Int i = 0; i < r; i++) {
    if (nb[AREA_LEFT]) CopySampleMaterial(*this, 0, i, *nb[AREA_LEFT], e, i);
    if (nb[AREA_RIGHT]) CopySampleMaterial(*this, e, i, *nb[AREA_RIGHT], 0, i);
    if (nb[AREA_BELOW]) CopySampleMaterial(*this, i, 0, *nb[AREA_BELOW], i, e);
    if (nb[AREA_ABOVE]) CopySampleMaterial(*this, i, e, *nb[AREA_ABOVE], i, 0);
  }
  if (nb[AREA_LEFT_BELOW]) CopySampleMaterial(*this, 0, 0, *nb[AREA_LEFT_BELOW], e, e);
  if (nb[AREA_LEFT_ABOVE]) CopySampleMaterial(*this, 0, e, *nb[AREA_LEFT_ABOVE], e, 0);
  if (nb[AREA_RIGHT_BELOW]) CopySampleMaterial(*this, e, 0, *nb[AREA_RIGHT_BELOW], 0, e);
  if (nb[AREA_RIGHT_ABOVE]) CopySampleMaterial(*this, e, e, *nb[AREA_RIGHT_ABOVE], 0, 0);
}

Bool Heightmap::load(File& f) {
  materials.clear();
  combinations.clear();
  mesh.del();
  Bool ok = false;
  if (f.left() >= 1) {
    UInt version = 1;
    f.getVarUInt(version);
    ok = version == 0 && heights.loadData(f) && colours.loadData(f) && indexes.loadData(f) && weights.loadData(f);
  }
  // Images as the samples are read: one layer each, converted where the type differs.
  ok = ok && Plain(heights) && Plain(indexes) && Plain(weights) && (!colours.type || Plain(colours));
  ok = ok && ToSoft(heights, IMAGE_F32) && ToSoft(indexes, IMAGE_B8G8R8A8) && ToSoft(weights, IMAGE_F32_3) &&
       (!colours.type || ToSoft(colours, IMAGE_R8G8B8));
  if (ok) {
    // Every name takes at least its four length bytes: a count beyond them is damage.
    Int count = 0;
    if (f.left() < 4)
      ok = false;
    else
      count = f.getInt();
    if (count > HEIGHTMAP_MAX_MATERIALS || (count > 0 && ULong(count) * 4 > f.left())) ok = false;
    for (Int i = 0; ok && i < count; i++) {
      if (f.left() < 4) {
        ok = false;
        break;
      }
      UInt stored = UInt(f.getInt());
      ULong bytes = ULong(stored & 0x7FFFFFFFu) * ((stored & 0x80000000u) ? 2 : 1);
      if (bytes > f.left() || !f.seek(Long(f.pos) - 4)) {
        ok = false;
        break;
      }
      Str name;
      f.getString(name);
      MaterialPtr& m = *materials.addNew();
      if (name.length) m.require(name);
    }
  }
  if (ok) resize(WorldEdit.settings.heightmapRes);
  return ok && valid();
}

Bool Heightmap::save(File& f) {
  f.putVarUInt(0);
  Bool ok = heights.saveData(f);
  ok = SaveAs(colours, IMAGE_R8G8B8, f) && ok;
  ok = indexes.saveData(f) && ok;
  ok = SaveAs(weights, IMAGE_R8G8B8, f) && ok;
  ok = f.putInt(materials.count) && ok;
  for (Int i = 0; i < materials.count; i++) {
    const MaterialPtr& m = materials[i];
    f.putString(i && m.material ? MaterialCache.name(m.material) : nullptr);
  }
  return ok;
}

void Heightmap::resize(Int resolution) {
  heights.resize(resolution, resolution, 2, true);
  colours.resize(resolution, resolution, 2, true);
  indexes.resize(resolution, resolution, 0, true);
  weights.resize(resolution, resolution, 0, true);
}

Int Heightmap::materialIndex(const MaterialPtr& material) {
  for (Int i = 0; i < materials.count; i++)
    if (materials[i].material == material.material) return i;
  if (materials.count >= HEIGHTMAP_MAX_MATERIALS) return -1;
  *materials.addNew() = material;
  return materials.count - 1;
}

MaterialPtr Heightmap::material(Int index) const {
  return index >= 0 && index < materials.count ? materials[index] : MaterialPtr();
}

namespace {

// Renumbers the index bytes after index i was removed, then moves the non-zero ones first
// (with their weights when given).
void Renumber(Byte* idx, float* w, Int n, Int removed) {
  for (Int k = 0; k < n; k++) {
    if (idx[k] == removed)
      idx[k] = 0;
    else if (idx[k] > removed)
      idx[k]--;
  }
  Int out = 0;
  for (Int k = 0; k < n; k++) {
    if (!idx[k]) continue;
    if (out != k) {
      Byte b = idx[out];
      idx[out] = idx[k], idx[k] = b;
      if (w) {
        float t = w[out];
        w[out] = w[k], w[k] = t;
      }
    }
    out++;
  }
}

}  // namespace

void Heightmap::removeMaterial(Int i) {
  if (i <= 0 || i >= materials.count) return;
  for (Int c = 0; c < combinations.count; c++)
    for (Byte b : combinations[c].key)
      if (b == i) return;
  materials.remove(i, true);
  for (Int c = 0; c < combinations.count; c++) Renumber(combinations[c].key, nullptr, 4, i);
  if (!valid()) return;
  for (Int y = 0; y < indexes.h; y++)
    for (Int x = 0; x < indexes.w; x++) Renumber(index(x, y), weight(x, y), 3, i);
}

void Heightmap::drawOverlay(const Area& area) {
  Matrix m = WorldEdit.areaMatrix(area.xy());
  if (!FrustumMain.intersects(mesh.box, m)) return;
  Byte previous = TheRenderer.pass;
  TheRenderer.pass = RENDER_OVERLAY;
  mesh.drawBlend(m, nullptr);
  TheRenderer.pass = previous;
}

}  // namespace Edit
}  // namespace OE
