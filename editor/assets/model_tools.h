#pragma once

// The model editor's tool windows: animation length, fur length, texture mapping, leaf
// material, destructible generator, the transform panel and the LOD window with its billboard
// sub-window; and the leaf attachment of a mesh part.

#include "engine/graphics/material.h"
#include "engine/gui/button.h"
#include "engine/gui/cmenu.h"
#include "engine/gui/combo_box.h"
#include "engine/gui/edit_widgets.h"
#include "engine/gui/file_dialog.h"
#include "engine/gui/gui_objects.h"
#include "engine/gui/property.h"
#include "engine/gui/slide_bar.h"
#include "engine/gui/tabs.h"
#include "engine/gui/text.h"
#include "engine/gui/text_line.h"
#include "engine/gui/value_widgets.h"
#include "engine/math/matrix.h"
#include "engine/mesh/mesh_part.h"

namespace OE {
namespace Edit {

struct AnimationLengthClass : ClosableWindow {
  TextLine text;
  Text texts[2];
  CheckBox check;
  Button buttons[3];

  void show() override;
};
extern AnimationLengthClass AnimationLength;

struct FurLengthClass : ClosableWindow {
  Tabs tabs;
  SlideBar slider;
};
extern FurLengthClass FurLength;

struct TexMapClass : ClosableWindow {
  Tabs tabs;
  Button button;
};
extern TexMapClass TexMap;

struct MaterialLeafClass : ClosableWindow {
  GuiImage image;

  void update(const GuiCtx& ctx) override;
};
extern MaterialLeafClass MaterialLeaf;

// The destructible generator's settings.
struct DestructSettings {
  Bool flag0 = true, flag1 = true;
  Int value0 = 5, value1 = 8;
  float scale = 1.0f;
  MaterialPtr material;
};
extern DestructSettings DestructSetts;

struct DestructGenerateClass : Window {
  Memb<Property> props{32};
  Button button;

  void setMaterial(MaterialPtr material);
};
extern DestructGenerateClass DestructGenerate;

struct TransPanelClass : ClosableWindow {
  float angle = 0;  // degrees
  Vec vec{0, 0, 0};
  Matrix base, preview;
  Button buttons[6];  // the X, Y and Z toggles, apply, and two more
  Tabs tabs;
  TextLine lines[7];  // move X, Y, Z; scale X, Y, Z; angle
  Text text;
  ComboBox pivot;

  TransPanelClass();

  void hide() override;
  void show() override;
  void update(const GuiCtx& ctx) override;
  void apply();
  void showValues();
  // The pivot point of the combo box's selection.
  Vec pivotPoint() const;
};
extern TransPanelClass TransPanel;

struct MeshEditLodClass : ClosableWindow {
  struct Billboard : ClosableWindow {
    Text texts[2];
    ComboBox combos[2];
    Button button;
  };

  Billboard billboard;
  Text texts[2];
  ComboBox multipliers[2];
  Button buttons[2];
  Text text;
  TextLine distance;
  Button tools[7];
  WindowIO io;

  void hide() override;
  void update(const GuiCtx& ctx) override;
  Int distanceScale() const;
  Int distanceScale2() const;
};
extern MeshEditLodClass MeshEditLod;

// Every vertex of each leaf (a connected group of faces) gets, as its auxiliary position, the
// point of the leaf whose texture coordinate is uv.
void setLeafAttachment(MeshPart& part, const Vec2& uv);

// The mesh menu's three tool checks under its node.
void AddMeshToolChecks(MenuNode& mesh);

// The tool windows' controls on the current desktop, hidden; and their removal.
void CreateModelTools();
void DeleteModelTools();

}  // namespace Edit
}  // namespace OE
