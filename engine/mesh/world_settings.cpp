/*
 * Stores, compares and prints the grid settings of a world, and keeps the mini-map's images and
 * its three settings values. Both file formats are a version number, which must be 0, followed by
 * 12 raw bytes. Saving by name writes through a FileReplace and passes the writer's result to its
 * commit. A load that fails leaves defaults or zeros behind, so callers don't keep the values of
 * an earlier world.
 */
#include "engine/mesh/world_settings.h"

#include "engine/core/file.h"
#include "engine/core/file_replace.h"
#include "engine/core/number_text.h"
#include "engine/math/scalar.h"
#include "engine/mesh/record_io.h"

namespace OE::Game {

namespace {

Int CompareAreas(const void* a, const void* b) {
  return Compare(*static_cast<const VecI2*>(a), *static_cast<const VecI2*>(b));
}

// The image "x, y.gfx" of the mini-map's folder; the entry stays even when it fails.
Bool LoadAreaImage(void* value, const void* key, void* user) {
  // The user pointer is the MiniMap that its constructor handed to the map, so imageFolder is read
  // when the image is loaded. Area (3, 7) gives the folder followed by "3, 7.gfx".
  const MiniMap& map = *static_cast<const MiniMap*>(user);
  const VecI2& k = *static_cast<const VecI2*>(key);
  Str name(map.imageFolder);
  name += k.x;
  name += u", ";
  name += k.y;
  name += u".gfx";
  static_cast<Image*>(value)->load(name);
  return true;
}

}  // namespace

WorldSettings& WorldSettings::reset() {
  areaSize = 32.0f;
  heightmapRes = 65;
  pathRes = 32;
  return *this;
}

Bool WorldSettings::operator==(const WorldSettings& o) const {
  return Equal(areaSize, o.areaSize) && heightmapRes == o.heightmapRes && pathRes == o.pathRes;
}

Str WorldSettings::asText() const {
  Str s(u"Area Size: ");
  s += FormatReal(areaSize);
  s += u"\nHeightmap Resolution: ";
  // The default 65 samples print as 64.
  s += FormatLong(Long(heightmapRes) - 1);  // the file's value may be the smallest Int
  s += u"\nPath Resolution: ";
  s += pathRes;
  return s;
}

Bool WorldSettings::save(File& f) const {
  RecordWriter w(f);
  w.var(0).f32(areaSize).u32(UInt(heightmapRes)).u32(UInt(pathRes));
  return w.ok;
}

Bool WorldSettings::save(Str name) const {
  FileReplace out;
  if (!out.open(name)) return false;
  return out.commit(save(out.file));
}

Bool WorldSettings::load(File& f) {
  UInt version = 0;
  // The check for 12 remaining bytes covers the three reads below, whose own results are not
  // tested.
  if (!ReadVar(f, version) || version != 0 || f.left() < 12) {
    reset();
    return false;
  }
  f.get(&areaSize, 4);
  f.get(&heightmapRes, 4);
  f.get(&pathRes, 4);
  return true;
}

Bool WorldSettings::load(Str name) {
  File f;
  if (!f.openRead(name)) {
    reset();
    return false;
  }
  return load(f);
}

// The map gets this object's address for its loader, so a MiniMap must stay where it was
// constructed.
MiniMap::MiniMap() : images(64, LoadAreaImage, CompareAreas, this) {}

MiniMap& MiniMap::del() {
  images.del();
  folder.del();
  imageFolder.del();
  settings[0] = settings[1] = settings[2] = 0;
  return *this;
}

Image* MiniMap::image(const VecI2& area) { return images.get(area); }

Bool MiniMap::loadSettings(Str name) {
  File f;
  UInt version = 0;
  UInt s[3];
  // Read into a local array first, so the members take values from a complete read or become zero.
  if (f.openRead(name) && ReadVar(f, version) && version == 0 && f.get(s, 12)) {
    settings[0] = s[0];
    settings[1] = s[1];
    settings[2] = s[2];
    return true;
  }
  settings[0] = settings[1] = settings[2] = 0;
  return false;
}

Bool MiniMap::saveSettings(Str name) const {
  FileReplace out;
  if (!out.open(name)) return false;
  RecordWriter w(out.file);
  w.var(0).put(settings, 12);
  return out.commit(w.ok);
}

}  // namespace OE::Game
