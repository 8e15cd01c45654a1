#pragma once

// The model editor: one model (a mesh with its levels of detail, the skeleton linked to it,
// one animation, a physical body, particles and a destructible description) shown in four
// views above a timeline strip; its six modes, the part and LOD selection, renaming, applying
// a material, the animation time, the timeline drawing, the ambient light and the layout.

#include "editor/assets/destructible.h"
#include "editor/frame/viewport4.h"
#include "engine/graphics/material.h"
#include "engine/graphics/text_style.h"
#include "engine/gui/edit_widgets.h"
#include "engine/gui/file_dialog.h"
#include "engine/gui/gui_objects.h"
#include "engine/gui/text.h"
#include "engine/gui/text_line.h"
#include "engine/gui/value_widgets.h"
#include "engine/import/import.h"
#include "engine/mesh/animated_skeleton.h"
#include "engine/mesh/animation.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/object.h"
#include "engine/mesh/phys_body.h"
#include "engine/mesh/physics.h"
#include "engine/mesh/skeleton.h"
#include "engine/render/particles.h"

namespace OE {
namespace Edit {

struct ModelInfoText;

// The physics test object: nothing fills it; the editor empties it at exit.
struct PhysPreview {
  float time = 0, speed = 0;
  _Memc<Phys::Actor*> actors;
  _Memc<Phys::Actor*> objects;

  ~PhysPreview() { del(); }
  void del();
};

struct ModelEditorClass {
  // The full-screen object through which the editor draws its information and timeline; the
  // mouse passes through it to the menu, the tabs and the views.
  struct Custom : GuiCustom {
    void update(const GuiCtx& ctx) override;
    void draw(const GuiCtx& ctx) override;
    GuiObj* test(const GuiCtx&, const Vec2&) override { return nullptr; }
    void findMouseOver(const GuiCtx&) override {}
  };

  Viewport4 views;
  Vec boneAxis{0, 0, 0};
  Mesh mesh;
  Mesh mesh2;
  Skeleton skeleton;
  AnimatedSkeleton animSkel;
  Animation animation;
  SkelAnim skelAnim;
  PhysPreview physPreview;
  PhysBody phys;
  Particles particles;
  Destructible destructible;
  Int mode = -1;
  Int transformKind = -1;
  Int keyKind = 0;  // 0 orientation, 1 rotation, 2 position, 3 scale keys
  float time = 0;
  float cueTime = -1;
  Custom custom;
  Tabs modeTabs;
  Tabs topTabs;
  TabsImage toolTabs;
  TabsImage animTabs;
  CheckBox partCheck;
  ButtonImage partButtons[2];
  TextLine partText;
  Text partLabel;
  TextStyle textStyle;
  Int ambient = 0;
  Int part = -1, joinPart = -1, lod = 0, event = -1, litEvent = -1, bone = -1, litBone = -1, slot = -1,
      litSlot = -1, physPart = -1;
  _Memc<Int> selVtxs;
  _Memc<Int> selFaces;
  Rect timeline{0, 0, 0, 0};
  Str meshName, skelName, animName, physName, particlesName;
  // Where importFile writes: empty for beside the model (the editor's own import), else this
  // folder and no other (the command-line tools).
  Str importFolder;
  WindowIO meshIO, skelIO, animIO, physIO, particlesIO;
  WindowIO importIO;  // any file: a foreign model or animation to import

  void visible(Bool on);
  void setMode(Int mode);
  void showModeControls(Int mode);
  void setAmbient(Int index);
  void layout();
  void selectPart(Int index, Bool quiet);
  void selectLod(Int lod);
  void rename(Str name);
  // True when the material went to the destructible generator (the material list closes).
  Bool applyMaterial(MaterialPtr material);
  void updateBoneAxis();
  void animateSkeleton();
  void setTime(float t);
  // The active mesh tool (model_tools.cpp): 1 transform, 2 fur length, 7 simplify, 4 texture
  // mapping, 8 LOD, 3 cloth, 6 leaf attachment, 5 texture transform, 9 material, 0 none.
  Int meshTool() const;
  void toggleTool(Int tool);

  float timeToX(float t) const;
  void drawKeys(Color colour, const AnimKeys& keys, Int kind, float y, float radius) const;
  void drawEvents(float y) const;
  void drawTimeline() const;
  // The information text over the views: built for the current mode and mesh tool, and drawn.
  void infoText(ModelInfoText& out) const;
  void drawInfo() const;

  // Files (model_editor_open.cpp). The open operations load, record the name (a mesh's and
  // a skeleton's also when the load failed), and switch to their mode and the model editor.
  void openMesh(Str name);
  void openSkeleton(Str name);
  void openAnimation(Str name);
  void openPhys(Str name);
  void openParticles(Str name);
  // The object's physical body, skeleton and mesh, by their cache names; the last decides
  // the mode.
  void editObject(const Object& object);
  // A foreign model (or a "bvh" or "psa" animation) turned into engine files beside it (or in
  // importFolder): skeleton, mesh with its materials, animations; the caches take them.
  void importFile(Str name);
  // Re-binds the posed skeleton and the animation, re-clamps the selection.
  void refresh();
  // Parts with only render data get geometry, parts with only geometry render data.
  void completeParts(Mesh& mesh);
  // A full name (in the data folder for a relative one) into the field, the dialogs and the
  // title; an empty name clears the field.
  void setMeshName(Str name);
  void setSkeletonName(Str name);
  void setAnimationName(Str name);
  void setPhysName(Str name);
  void setParticlesName(Str name);
  // The skeleton loaded (empty on failure), both meshes linked to it, its name recorded.
  void loadLinkedSkeleton(Str name);
  // On success the name is recorded and a cached resource of that name takes a copy.
  void saveSkeleton(Str name);
  void saveMesh(Str name);
  Bool saveAnimation(Animation& animation, Str name);
  // Each animation saved beside the source as its name + ".anim" (the names renamed so).
  void saveImportedAnimations(Str source, _Memc<ImportAnimation>& animations);
};
extern ModelEditorClass ModelEditor;

// The window in which names are typed; Enter renames what the model editor has selected.
struct RenameWindowClass : ClosableWindow {
  TextLine text;

  void update(const GuiCtx& ctx) override;
};
extern RenameWindowClass RenameWindow;

}  // namespace Edit
}  // namespace OE
