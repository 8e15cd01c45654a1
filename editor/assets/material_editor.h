#pragma once

// The material editor: a closable window that edits one material of the material cache (its
// technique, flag, shading values through fifteen sliders, user names and six texture slots)
// with a 3D preview, and the hooks through which the other editors follow its work.

#include "engine/gui/combo_box.h"
#include "engine/gui/edit_widgets.h"
#include "engine/gui/file_dialog.h"
#include "engine/gui/gui_objects.h"
#include "engine/gui/menu.h"
#include "engine/gui/slide_bar.h"
#include "engine/gui/tabs.h"
#include "engine/gui/text.h"
#include "engine/gui/value_widgets.h"
#include "engine/graphics/material.h"
#include "engine/mesh/mesh.h"
#include "engine/render/camera.h"

namespace OE {
namespace Edit {

// The texture slots in window order.
enum : Int { MSLOT_BASE0, MSLOT_BASE1, MSLOT_DETAIL, MSLOT_MACRO, MSLOT_REFLECTION, MSLOT_LIGHTMAP, MSLOTS };
constexpr Int MATERIAL_SLIDERS = 15;

// Slider k's block value (an index into the sixteen floats from the colour on) for its
// normalised position p (0 at the top), and the position that shows a value.
Int SliderValueIndex(Int slider);
float SliderToValue(Int slider, float p);
float ValueToSlider(Int slider, float v);
// The description of a texture slot that shows the named texture.
Str SlotDescription(Int slot, Str textureName);

struct MaterialEditorClass : ClosableWindow {
  Material own;
  MaterialPtr edited;
  Mesh meshes[3];
  Vec2 rotation{0, 0};
  Camera camera;
  Viewport viewport;
  Menu menu;
  Tabs tabs;
  Text slotTexts[MSLOTS];
  GuiImage slots[MSLOTS];
  Button buttons[12];  // 7 and 8 the texture-building options, 9 the large preview
  Text sliderTexts[MATERIAL_SLIDERS];
  SlideBar sliders[MATERIAL_SLIDERS];
  Text texts[4];
  ComboBox tech, userType, userShader;
  CheckBox flag;
  WindowIO io;
  ClosableWindow bigWindow;
  Viewport bigViewport;

  MaterialEditorClass();
  ~MaterialEditorClass() override;

  void hide() override;
  void update(const GuiCtx& ctx) override;

  virtual void beforeChange() {}
  virtual void setDialogFolder() {}
  virtual void apply() {}
  virtual void pickNext() {}
  virtual void saved() {}
  virtual void changed() {}

  void set(MaterialPtr m);
  void cycle(_Memc<MaterialPtr> list);
  void open(Str name);
  void toGui(Bool quiet);
  void fromGui();

  // The texture slot of the material by window index.
  static ImagePtr& slotTexture(Material& m, Int slot);

  // The window's controls on the current desktop (hidden); del removes them.
  void create();
  void del() override;
};

// The suite's material editor: its hooks follow the editor mode.
struct MaterialEditor2 : MaterialEditorClass {
  void beforeChange() override;
  void setDialogFolder() override;
  void apply() override;
  void pickNext() override;
  void saved() override;
  void changed() override;
};
extern MaterialEditor2 MaterialEditor;

}  // namespace Edit
}  // namespace OE
