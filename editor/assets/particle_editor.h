#pragma once

// The particle editor: the windows the model editor shows in its particle mode. They edit the
// model editor's emitter through three groups of property rows, its image, its source (a
// shape, the animated skeleton or the mesh) and its colour palette, one pair of colour rows
// with a "Remove" button per entry.

#include "engine/core/pool.h"
#include "engine/graphics/text_style.h"
#include "engine/gui/button.h"
#include "engine/gui/combo_box.h"
#include "engine/gui/gui_objects.h"
#include "engine/gui/property.h"
#include "engine/gui/region.h"
#include "engine/gui/text.h"
#include "engine/gui/value_widgets.h"
#include "engine/gui/window.h"
#include "engine/math/shape.h"
#include "engine/render/particles.h"

namespace OE {
namespace Edit {

struct ParticleEditorClass {
  struct Source {
    Str name;
    Shape shape{};
    Int kind = 0;  // 1 or 2 a shape, 5 the animated skeleton, 6 the mesh
  };
  struct PaletteEntry {
    ParticleEditorClass* owner = nullptr;
    Color begin{0, 0, 0, 0}, end{0, 0, 0, 0};
    Memb<Property> rows{32};
    Button remove;
  };

  Window windows[4];
  Memb<Property> groupA{32}, groupB{32}, groupC{32};
  CheckBox paletteCheck;
  ComboBox sourceCombo;
  Text texts[2];
  Button buttons[3];
  Viewport viewport;
  Region region;
  Int values[2] = {0, 0};
  TextStyle textStyle;
  ImagePtr image;
  _Memc<Source> sources;
  MemPool palette;
  Mems<const Char*> sourceNames;  // the source combo box's rows

  ParticleEditorClass();

  void visible(Bool on);
  void set(Particles& p);
  void get(Particles& p);
  Shape* selectedShape();
  void removeEntry(PaletteEntry& entry);

  PaletteEntry& entry(Int i) const { return *static_cast<PaletteEntry*>(palette[i]); }
  // The source combo box's rows from the source entries.
  void setSources();

  void create();
  void del();
};
extern ParticleEditorClass ParticleEditor;

}  // namespace Edit
}  // namespace OE
