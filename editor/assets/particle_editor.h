#pragma once

// The particle editor: the windows the model editor shows in its particle mode. They edit the
// model editor's emitter through three groups of property rows, its image, its source (a
// shape, the animated skeleton or the mesh) and its colour palette, one pair of colour rows
// with a "Remove" button per entry. A change in a window reaches the emitter at once, which
// runs and is drawn in the model editor's views; "Save" writes it as a particles file.

#include "engine/core/pool.h"
#include "engine/graphics/text_style.h"
#include "engine/gui/button.h"
#include "engine/gui/combo_box.h"
#include "engine/gui/file_dialog.h"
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

  Window windows[4];  // "Particles", "Motion", "Look", "Palette"
  Memb<Property> groupA{32}, groupB{32}, groupC{32};
  CheckBox paletteCheck;
  ComboBox sourceCombo;
  Text texts[2];      // "Source", "Palette"
  Button buttons[3];  // "Image", "Add Color", "Save"
  Viewport viewport;
  Region region;
  Int values[2] = {0, 0};
  TextStyle textStyle;
  ImagePtr image;
  _Memc<Source> sources;
  MemPool palette;
  Mems<const Char*> sourceNames;  // the source combo box's rows
  Memb<Property> shapeRows{32};   // the selected shape source's position and size
  Text imageText;                 // the image's name
  WindowIO imageIO;               // chooses the image
  UShort frames[2] = {0, 0};      // the image's atlas frames across and down
  Bool changed = false;           // a window changed something the emitter has not taken yet

  ParticleEditorClass();

  void visible(Bool on);
  void set(Particles& p);
  void get(Particles& p);
  Shape* selectedShape();
  void removeEntry(PaletteEntry& entry);

  PaletteEntry& entry(Int i) const { return *static_cast<PaletteEntry*>(palette[i]); }
  // The source combo box's rows from the source entries.
  void setSources();

  // Once a frame in the particle mode: a change reaches the model editor's emitter, which
  // then runs (starting again when its life has ended).
  void update();
  // The windows' state written into the model editor's emitter.
  void apply();
  // The cameras of the model editor's views turned to the emitter.
  void lookAt();
  // A new palette entry (white to clear white) below the others; the palette check turned on.
  void addEntry();
  // The image of that file name with its atlas frames.
  void chooseImage(Str name);
  // The emitter written to the file whole or not at all; on success its name is the model
  // editor's particles name. False when it cannot be written.
  Bool save(Str name);

  void create();
  void del();
};
extern ParticleEditorClass ParticleEditor;

}  // namespace Edit
}  // namespace OE
