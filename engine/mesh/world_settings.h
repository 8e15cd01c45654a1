#pragma once

#include "engine/core/map.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/graphics/image.h"
#include "engine/math/vec.h"

namespace OE {

struct File;

namespace Game {

// The grid of a world: area side, heightmap samples and path cells per area side. Its file
// has no signature.
struct WorldSettings {
  float areaSize = 32.0f;
  Int heightmapRes = 65;
  Int pathRes = 32;

  WorldSettings& reset();
  Bool operator==(const WorldSettings& o) const;
  Bool operator!=(const WorldSettings& o) const { return !(*this == o); }
  Str asText() const;

  Bool save(File& f) const;
  Bool save(Str name) const;
  Bool load(File& f);  // another version: the defaults and false
  Bool load(Str name);
};

// The overview images of a world, one per area, loaded on demand from the image folder.
struct MiniMap {
  UInt settings[3] = {0, 0, 0};
  Str folder;
  Str imageFolder;  // used as stored: ends with a separator
  Map<VecI2, Image> images;

  MiniMap();
  MiniMap& del();
  // The image of the area; loaded once, present (empty) even when its file is missing.
  Image* image(const VecI2& area);
  Bool loadSettings(Str name);
  Bool saveSettings(Str name) const;
};

}  // namespace Game
}  // namespace OE
