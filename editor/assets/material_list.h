#pragma once

// The material list: a pick window of the material files at hand (beside the model editor's
// mesh and in the shared material folders), loaded a slice of time per frame, that hands the
// clicked material to whoever is editing.

#include "engine/graphics/material.h"
#include "engine/gui/list.h"
#include "engine/gui/region.h"
#include "engine/gui/window.h"

namespace OE {
namespace Edit {

struct MaterialListClass : Window {
  struct Material {
    Int kind = 0;  // 0 beside the model editor's mesh, 1 in the shared folders
    Str name;      // relative to the data folder
    MaterialPtr material;
    ImagePtr image;
    Color color{0, 0, 0, 0};
    Int alpha = 0;
  };

  Region region;
  List<Material> list;
  _Memc<Material> entries;
  // The clock of the loading budget in seconds; null uses the frame clock.
  double (*clock)() = nullptr;

  void show() override;
  void update(const GuiCtx& ctx) override;

  void refresh();

  void create();
  void del() override;
};
extern MaterialListClass MaterialList;

}  // namespace Edit
}  // namespace OE
