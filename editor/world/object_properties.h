#pragma once

// The object properties window: edits an object template (the selected world objects, one
// child object of them, or the window's own template, a temporary object or an object file):
// base, type, scale, mesh, physical body, material, skeleton, access mode and alignment with
// their override switches, the parameter rows, the child objects and a preview of the mesh.

#include "engine/core/pool.h"
#include "engine/graphics/text_style.h"
#include "engine/gui/button.h"
#include "engine/gui/color_picker.h"
#include "engine/gui/combo_box.h"
#include "engine/gui/edit_widgets.h"
#include "engine/gui/file_dialog.h"
#include "engine/gui/gui_objects.h"
#include "engine/gui/menu.h"
#include "engine/gui/region.h"
#include "engine/gui/tabs.h"
#include "engine/gui/text.h"
#include "engine/gui/text_line.h"
#include "engine/gui/value_widgets.h"
#include "engine/gui/window.h"
#include "engine/mesh/object.h"
#include "engine/render/camera.h"

namespace OE {

struct Enum;

namespace Edit {

struct WorldObject;

// The value shown where the selected objects differ.
inline constexpr const Char* MULTIPLE_VALUES = u"<Multiple Values>";

struct ObjectProperties : Window {
  // One parameter row.
  struct Param {
    struct GuiColor : GuiCustom {
      void update(const GuiCtx& ctx) override;
      void draw(const GuiCtx& ctx) override;
    };

    Bool nameLocked = false;
    Bool multipleValues = false;
    Byte kind = 0;  // bit 0: a base has it; bit 1: the object's own
    OE::Param param;
    CheckBox overrideBox;
    Button removeButton, clearButton, pathButton;
    ComboBox typeList;
    TextLine nameField;
    CheckBox boolValue;
    TextLine valueField;
    ComboBox enumList;
    GuiColor colorSwatch;
    ColorPicker* colorPicker = nullptr;  // made on first use

    Param() = default;
    ~Param();
    Param(const Param&) = delete;
    Param& operator=(const Param&) = delete;

    void create(Int position);
    void toGui();
  };

  // One child-object row.
  struct Child {
    Button removeButton, editButton;
    Object* object = nullptr;
  };

  struct RenameWindow : ClosableWindow {
    Str oldName;
    UInt type = 0;
    TextLine textLine;

    void create();
    void update(const GuiCtx& ctx) override;
  };

  Menu menu;
  Button baseButton, meshButton, physButton, materialButton, skeletonButton;
  OE::Text typeLabel, scaleLabel, alignLabel, accessLabel;
  CheckBox overrides[8];  // type, scale, mesh, physical body, material, skeleton, align, access
  TextLine fileFields[6];  // base, scale, mesh, physical body, material, skeleton
  ComboBox lists[8];  // base, type, mesh, physical body, material, skeleton quick select, access, body quick create
  Tabs alignTabs[3];
  Button addParamButton, addObjectButton, previewButton;
  Region rows;
  MemPool params{Int(sizeof(Param)), 16, ElementConstructor<Param>(), ElementDestructor<Param>()};
  MemPool children{Int(sizeof(Child)), 16, ElementConstructor<Child>(), ElementDestructor<Child>()};
  Object templ;
  Object* cur = nullptr;
  Str fileName;
  Viewport preview;
  CheckBox bodyPreview;
  Camera previewCamera;
  Int pathRow = -1;
  WindowIO fileDialog;
  RenameWindow renameWindow;
  TextStyle textStyle;
  MenuNode quickMenus[5];  // object, mesh, physical body, material, skeleton files

  ObjectProperties() = default;
  ~ObjectProperties() override;

  void hide() override;
  void update(const GuiCtx& ctx) override;  // a locked row's name double-clicked: the rename window

  void create();
  void refresh();
  void toGui();

  void overrideType(Bool on);
  void overrideScale(Bool on);
  void overrideMesh(Bool on);
  void overridePhysBody(Bool on);
  void overrideMaterial(Bool on);
  void overrideSkeleton(Bool on);
  void overrideAlign(Bool on);
  void overrideAccess(Bool on);

  void setBase(ObjectPtr base);
  void setMesh(MeshPtr mesh);
  void setPhysBody(PhysBodyPtr body);
  void setMaterial(MaterialPtr material);
  void setSkeleton(Skeleton* skeleton);
  void setType(Str type);
  void setAccess(Int mode);
  void setScale(float scale);
  void setAlign(Int x, Int y, Int z);

  void addObject();
  void addParam();
  void editBase();
  void editMesh();
  void editPhysBody();
  void editSkeleton();
  void editMaterial();
  void newObject();
  void reset();
  void overwrite();
  void saveObject(Str path);
  void setFileName(Str name);
  void togglePreview();
  void removeChild(Child& row);
  void editChild(Child& row);

  void refreshObjectList();
  void refreshMeshList();
  void refreshMaterialList();
  void refreshSkeletonList();
  void refreshPhysList();
  static Bool fillFileMenu(MenuNode& node, Str folder, Str extension);

  // Writes the rows' edits into the objects (object_param_rows.cpp).
  void applyParams(Bool refresh, Bool rebuild, const OE::Param* old, const OE::Param* made, Bool typeOnly);
  // The row handlers.
  void overrideParam(Param& row);
  void removeParam(Param& row);
  void clearParam(Param& row);
  void typeChanged(Param& row);
  void nameChanged(Param& row);
  void boolChanged(Param& row);
  void valueChanged(Param& row);
  void enumChanged(Param& row);
  void colorChanged(Param& row);
  void choosePath(Param& row);
  void pathChosen(Str path);
  // Opens the rename window for a row whose name is locked.
  void renameParam(Param& row);

  // Builds a physical body from the current object's mesh (phys_from_mesh.cpp).
  void createPhysBody();

  // The preview's viewport draw and its render callback (object_preview.cpp).
  static void drawPreview(Viewport& viewport);
  static void renderPreview();

  // The edited objects: the current one, or the selection from the last to the first.
  void editedObjects(_Memc<Object*>& out) const;
  Param& row(Int i) const { return *static_cast<Param*>(params[i]); }
  Child& childRow(Int i) const { return *static_cast<Child*>(children[i]); }
  // Every selected object's changed (false), from the last to the first.
  static void SelectionChanged();

 private:
  template <typename F>
  void applyToObjects(F apply);
  void addParamRows();
  void addChildRows(Object& o);
  void layoutRows();
  void fillSelectionFields();
  void fillObjectFields(Object& o);
  void setQuickList(Int index, Int slot, const Char* extension);
};

extern ObjectProperties ObjProps;

// The parameter types' menu: "Bool" .. "Color", "Enum" holding every cached enum's name.
extern MenuNode ParamTypeMenu;
void BuildParamTypeMenu();

// The cached enum of that name (case-insensitive), or a temporary one named after it; null
// for an empty name or "enum".
Enum* FindEnum(Str name);
// Every "Enum/*.enum" file of the data folder taken into the enum cache.
void LoadEnums();

}  // namespace Edit
}  // namespace OE
