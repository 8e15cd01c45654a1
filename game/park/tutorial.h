#pragma once

// Stand-in: the tutorial with its pages, steps, arrow and holds replaces this. Until then it
// only keeps the sprite lists the loader fills.

#include "engine/core/array.h"
#include "engine/core/types.h"
#include "game/frame/sprite.h"

namespace SVGame::Gplay {

constexpr OE::Int TUTORIAL_PAGES = 5;

class Tutorial {
 public:
  OE::_Memc<Sprite> frame;  // "Desc/Tutorial0.dat": 0 the panel, 1 and 2 the arrows
  OE::_Memc<Sprite> pages[TUTORIAL_PAGES];  // "Desc/Tutorial1.dat" to "Desc/Tutorial5.dat"
  OE::Byte enabled = 1;

  virtual ~Tutorial() = default;

  // The sprite lists emptied.
  void clear() {
    frame.clear();
    for (auto& p : pages) p.clear();
  }
};

}  // namespace SVGame::Gplay
