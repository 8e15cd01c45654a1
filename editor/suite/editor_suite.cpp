/*
 * Builds the editors' controls on the GUI desktop in one pass and takes them down again.
 * CreateEditorSuite makes the frame, the menu tree and the model editor's views, tabs and dialogs,
 * then calls the create functions of the other editors. Menu entries, tabs and dialogs reach the
 * editors through small callbacks, many of which carry an index in their user pointer. Each model
 * view draws through DrawView, which hands CollectModel to the renderer. DeleteEditorSuite removes
 * the controls and also resets the model editor's state, since that object is a global which
 * outlives them.
 */
#include "editor/suite/editor_suite.h"

#include <cstdint>

#include "editor/code/code_editor.h"
#include "editor/code/code_style.h"
#include "editor/assets/data_browser.h"
#include "editor/frame/editor_mode.h"
#include "editor/frame/editor_text_styles.h"
#include "editor/frame/title_bar.h"
#include "editor/assets/gui_editor.h"
#include "engine/core/file_system.h"
#include "engine/core/str.h"
#include "engine/graphics/material.h"
#include "engine/gui/edit_widgets.h"
#include "engine/math/matrix.h"
#include "editor/assets/material_editor.h"
#include "editor/assets/material_list.h"
#include "editor/assets/model_tools.h"
#include "editor/assets/particle_editor.h"
#include "editor/assets/model_editor.h"
#include "editor/world/world_editor.h"
#include "engine/app/display.h"
#include "engine/gui/gui.h"
#include "engine/math/edge.h"
#include "engine/render/lights.h"
#include "engine/render/renderer.h"

namespace OE {
namespace Edit {

namespace {

// The position is the mode number: ModeTabChosen passes the tab index straight to SetMode, so the
// order must match the modes in ApplyMode.
const Char* const EditorNames[5] = {u"Browser", u"Model", u"World", u"Gui", u"Code"};
// The position is the model editor's mode. The same array feeds the mode tabs, the toggles in "ME
// File" and the top-level entry of each mode, so a reorder changes all three.
const Char* const ModelModeNames[6] = {u"Mesh", u"Skeleton", u"Animation", u"Physics", u"Particle", u"Destructible"};
const Char* const ViewNames[2] = {u"One View", u"Four Views"};
const Char* const ToolNames[3] = {u"Move", u"Rotate", u"Scale"};
const Char* const KeyNames[4] = {u"Orientation", u"Rotation", u"Position", u"Scale"};
const Char* const AmbientNames[4] = {u"0.0", u"0.3", u"0.5", u"1.0"};

// A row of tabs 0.05 high, each as wide as its label and a margin on either side, so that no
// label runs past its tab.
void FitTabs(Tabs& tabs) {
  // Laid out once before measuring, because each label is measured at its own tab's text size. The
  // second layout uses the sum: labels 0.10 and 0.16 wide take 0.14 + 0.20 = 0.34.
  tabs.layout(Rect(0, -0.05f, 1, 0), 0);
  float width = 0;
  for (Int i = 0; i < tabs.tabs.count; i++) {
    TextStyle s = TheGui.textStyles[GUI_TS_BUTTON];
    s.size = tabs.tabs[i].textSize();
    width += s.textWidth(tabs.tabs[i].text) + 0.04f;
  }
  tabs.layout(Rect(0, -0.05f, width, 0), 0, true);
}

// The index travels in the pointer's own bits and FromUser takes it out again; such a pointer must
// never be dereferenced.
void* AsUser(Int i) { return reinterpret_cast<void*>(std::intptr_t(i)); }
Int FromUser(void* user) { return Int(reinterpret_cast<std::intptr_t>(user)); }

void ModeTabChosen(void*) { SetMode(ModeTabs.selected); }
void ModelModeChosen(void* user) { ModelEditor.setMode(FromUser(user)); }
void ModelModeTabChosen(void*) { ModelEditor.setMode(ModelEditor.modeTabs.selected); }
void AmbientChosen(void* user) { ModelEditor.setAmbient(FromUser(user)); }
void RenameChosen(void*) {
  RenameWindow.activate();
  RenameWindow.text.setKeyboardFocus(&RenameWindow.text);
}
void ViewsChosen(void*) {
  ModelEditorClass& e = ModelEditor;
  // Tab 1 is "Four Views", which the views know as -1. With no current view, currentIndex gives 0,
  // so there is still one to show.
  e.views.selected = e.topTabs.selected == 1 ? -1 : e.views.currentIndex();  // one: the last used
  e.views.visible(true);
  e.layout();
}
void KeyKindChosen(void*) {
  // keyKind is used as a tab index, so an empty selection (-1) becomes 0, the orientation keys.
  ModelEditor.keyKind = ModelEditor.animTabs.selected < 0 ? 0 : ModelEditor.animTabs.selected;
  ModelEditor.updateBoneAxis();
}
// The model editor's file dialogs: what they choose is opened, imported or saved.
void MeshChosen(Str path, void*) { ModelEditor.openMesh(path); }
void SkeletonChosen(Str path, void*) { ModelEditor.openSkeleton(path); }
void AnimationChosen(Str path, void*) { ModelEditor.openAnimation(path); }
void PhysChosen(Str path, void*) { ModelEditor.openPhys(path); }
void ParticlesChosen(Str path, void*) { ModelEditor.openParticles(path); }
void ImportChosen(Str path, void*) { ModelEditor.importFile(path); }
void MeshSaveChosen(Str path, void*) { ModelEditor.saveMesh(path); }
void SkeletonSaveChosen(Str path, void*) { ModelEditor.saveSkeleton(path); }
void AnimationSaveChosen(Str path, void*) {
  // The name follows only a successful save; after a failed one the animation keeps the name it
  // had.
  if (ModelEditor.saveAnimation(ModelEditor.animation, path)) ModelEditor.setAnimationName(path);
}

// The dialog an entry of "ME File" opens: 0..4 mesh, skeleton, animation, physical body,
// particles, 5 import.
WindowIO& ModelDialog(Int kind) {
  ModelEditorClass& e = ModelEditor;
  // The order is shared with the rows in CreateModelDialogs and the indices stored in the menu
  // entries. Nothing checks the range, so `kind` must be 0 to 5.
  WindowIO* const dialogs[6] = {&e.meshIO, &e.skelIO, &e.animIO, &e.physIO, &e.particlesIO, &e.importIO};
  return *dialogs[kind];
}
void OpenEntry(void* user) { ModelDialog(FromUser(user)).load(); }
void SaveEntry(void* user) { ModelDialog(FromUser(user)).save(); }

void CreateModelDialogs(Desktop& desktop) {
  const Str data = GetDataFolder();
  // Row i configures the dialog that ModelDialog(i) returns, so the two tables must keep the same
  // order.
  const struct {
    const Char* ext;
    void (*load)(Str, void*);
    void (*save)(Str, void*);
  } kinds[6] = {{u"mesh", MeshChosen, MeshSaveChosen},     {u"skel", SkeletonChosen, SkeletonSaveChosen},
                {u"anim", AnimationChosen, AnimationSaveChosen}, {u"phys", PhysChosen, nullptr},
                {u"particle", ParticlesChosen, nullptr},  {u"", ImportChosen, nullptr}};
  for (Int i = 0; i < 6; i++) {
    WindowIO& io = ModelDialog(i);
    io.create(kinds[i].ext, data, Str(), kinds[i].load, kinds[i].save);
    desktop.addChild(&io);
    io.hide();
  }
}

void PreviousPart(void*) { ModelEditor.selectPart(ModelEditor.part - 1, false); }
void NextPart(void*) { ModelEditor.selectPart(ModelEditor.part + 1, false); }
// Checking the box starts at part 0; unchecking it passes -1, for no single part.
void PartChecked(void*) { ModelEditor.selectPart(ModelEditor.partCheck.on ? 0 : -1, false); }

// The model in one of the four views: the edited mesh (posed by the skeleton when one is
// linked) under a light from above, drawn by the frame renderer in the forward type; in the
// skeleton and animation modes the posed bones over it.
void CollectModel() {
  ModelEditorClass& e = ModelEditor;
  if (e.mode == 4) e.particles.draw();  // in its own render mode's pass
  // The renderer calls this function back during its passes; the light and the mesh are handed
  // over in the collecting pass alone, so they are not added twice.
  if (TheRenderer.pass != RENDER_COLLECT) return;
  AddEditorSun(Vec(0.8f, 0.8f, 0.75f));
  const Bool early = !TheRenderer.additiveLight;
  // The pose fits only while it has as many bones as the edited skeleton. When the counts differ,
  // or no skeleton is linked, the mesh is drawn unposed at the origin.
  if (e.mesh.skeleton && e.animSkel.skeleton && e.animSkel.bones.count == e.skeleton.bones.count) {
    e.mesh.draw(e.animSkel);
  } else {
    Matrix identity;
    identity.identity();
    e.mesh.draw(identity, Vec(0, 0, 0), Vec(0, 0, 0), early);
  }
}

void DrawView(Viewport& viewport) {
  ModelEditorClass& e = ModelEditor;
  // The View given to viewport.create in CreateEditorSuite; its camera must be set before anything
  // is drawn.
  Viewport4::View* view = static_cast<Viewport4::View*>(viewport.user);
  if (!view) return;
  view->camera.set();
  // Posed before rendering, so that the mesh in CollectModel and the bone lines below use the same
  // pose.
  e.animateSkeleton();
  UseForwardTechniques(e.mesh);  // lit by the sun as the data browser's preview is
  // The renderer is shared, so its type is remembered here and put back after the forward drawing.
  const Byte type = TheRenderer.mainType;
  TheRenderer.type(RT_FORWARD);
  TheRenderer(CollectModel);
  TheRenderer.type(type);
  if ((e.mode == 1 || e.mode == 2) && e.animSkel.bones.count == e.skeleton.bones.count) {
    // With every depth accepted, bones inside the mesh still show.
    D.depthFunc(D3DCMP_ALWAYS);
    for (Int i = 0; i < e.skeleton.bones.count; i++) {
      const SkelBone& b = e.skeleton.bones[i];
      // The line is built in the rest pose and then moved by the posed bone's matrix: a bone at
      // (0, 1, 0) pointing up with length 0.5 starts as a line from y = 1 to y = 1.5.
      Edge bone(b.pos, b.pos + b.dir * b.length);
      bone *= e.animSkel.bones[i].matrix;
      bone.draw(i == e.bone ? Color(255, 255, 0, 255) : Color(0, 160, 255, 255));
    }
  }
}

bool SuiteCreated = false;

}  // namespace

bool EditorSuiteCreated() { return SuiteCreated; }

void CreateEditorSuite() {
  Desktop* desktop = TheGui.desktop;
  // Leaves before SuiteCreated is set, so a later call can still create the suite once there is a
  // desktop.
  if (!desktop) return;
  SuiteCreated = true;
  ModelEditorClass& e = ModelEditor;
  // Text styles come before the controls, because FitTabs measures labels with the button style.
  ApplyEditorTextStyles();
  SetCodeStyle();

  // The frame: corner anchor, mode tabs, then the menu bar that lays both out.
  CornerCombo.create();
  desktop->addChild(&CornerCombo);
  ModeTabs.create(EditorNames, 5);
  ModeTabs.setFunc(ModeTabChosen);
  ModeTabs.disableSelected(true);  // a click on the current editor's tab keeps it
  desktop->addChild(&ModeTabs);

  MenuNode root;
  MenuNode& file = root.add(u"ME File");
  // Opening, importing and saving through the model editor's file dialogs.
  const Char* const openNames[6] = {u"Open Mesh",  u"Open Skeleton", u"Open Animation",
                                    u"Open Physics", u"Open Particles", u"Import Model"};
  for (Int i = 0; i < 6; i++) {
    MenuNode& n = file.add(openNames[i]);
    n.item.userFunc = OpenEntry;
    n.item.user = AsUser(i);
  }
  const Char* const saveNames[4] = {u"Save Mesh", u"Save Skeleton", u"Save Animation", u"Save Particles"};
  const Int saveKinds[4] = {0, 1, 2, 4};
  for (Int i = 0; i < 4; i++) {
    MenuNode& n = file.add(saveNames[i]);
    n.item.userFunc = SaveEntry;
    n.item.user = AsUser(saveKinds[i]);
  }
  // Each toggle carries its own index, which ModelModeChosen hands to setMode as the mode.
  for (Int i = 0; i < 6; i++) {
    MenuNode& n = file.add(ModelModeNames[i]);
    n.item.flag(MENU_TOGGLE);
    n.item.userFunc = ModelModeChosen;
    n.item.user = AsUser(i);
  }
  MenuNode& edit = root.add(u"ME Edit");
  edit.add(u"Rename").item.userFunc = RenameChosen;
  MenuNode& view = root.add(u"ME View");
  MenuNode& ambient = view.add(u"Ambient Light");
  for (Int i = 0; i < 4; i++) {
    MenuNode& n = ambient.add(AmbientNames[i]);
    n.item.flag(MENU_TOGGLE);
    n.item.userFunc = AmbientChosen;
    n.item.user = AsUser(i);
  }
  view.add(u"box").item.flag(MENU_TOGGLE);
  MenuNode& lock = view.add(u"Lock Views");  // the four cameras move together
  lock.item.flag(MENU_TOGGLE);
  // Reads the toggle back by its menu path, so the path must change with either entry's name. The
  // result goes to `locked`, which Viewport4 tests in moveTo and input.
  lock.item.userFunc = [](void*) { ModelEditor.views.locked = MainMenu.get(u"ME View/Lock Views") ? 1 : 0; };
  // The entry of each model-editor mode; their commands come with the modes' tools. The
  // checks the information text reads are there from the start.
  MenuNode* modeEntries[6];
  for (Int i = 0; i < 6; i++) modeEntries[i] = &root.add(ModelModeNames[i]);
  AddMeshToolChecks(*modeEntries[0]);
  modeEntries[1]->add(u"Vertex Paint Mode").item.flag(MENU_TOGGLE);
  modeEntries[4]->add(u"Draw Shape").item.flag(MENU_TOGGLE);
  AddGuiEditorMenus(root);
  AddWorldEditorMenus(root);
  CodeEditorClass::AddMenus(root);
  MainMenu.create(root);
  desktop->addChild(&MainMenu);
  // The top-level entries start switched off, and the bar hidden and disabled; ApplyMode shows it
  // again for modes 1 to 4.
  for (Int i = 0; i < MainMenu.elms.count; i++) MainMenu.setState(MainMenu.elms[i].name, false, false);
  MainMenu.hide();
  MainMenu.disabled = true;

  // The model editor's views, drawing object, tab bars and part bar.
  e.views.selected = -1;
  // Two angles in radians for each camera: straight on, a quarter turn in the first angle, a
  // quarter turn back in the second, and an oblique one. All four look at (0, 1, 0) from a
  // distance of 4, well inside the depth range of 0.05 to 100.
  const Vec2 angles[4] = {Vec2(0, 0), Vec2(1.5707963f, 0), Vec2(0, -1.5707963f), Vec2(0.6f, -0.45f)};
  for (Int i = 0; i < 4; i++) {
    Viewport4::View& v = e.views.views[i];
    // DrawView gets &v back as the viewport's user pointer. The views are an array inside a global
    // object, so the address stays valid for as long as the viewport.
    v.viewport.create(DrawView, &v);
    v.viewport.nearZ = 0.05f;
    v.viewport.farZ = 100;
    v.viewport.fov = 0.9f;
    v.viewport.frameColor = Color(0, 0, 0, 255);
    v.camera.setSpherical(Vec(0, 1, 0), angles[i].x, angles[i].y, 0, 4);
    desktop->addChild(&v.viewport);
  }
  // Gives moveTo a camera to move before the mouse has been used on any view.
  e.views.current = &e.views.views[0];
  e.custom.create(nullptr);
  // GUI coordinates are centred on the screen, so this rectangle covers all of it.
  e.custom.setRect(Rect(-D.w, -D.h, D.w, D.h));
  desktop->addChild(&e.custom);
  e.modeTabs.create(ModelModeNames, 6);
  e.modeTabs.setFunc(ModelModeTabChosen);
  FitTabs(e.modeTabs);
  desktop->addChild(&e.modeTabs);
  e.topTabs.create(ViewNames, 2);
  e.topTabs.setFunc(ViewsChosen);
  e.topTabs.layout(Rect(0, -0.05f, 0.5f, 0), 0);
  e.topTabs.set(1, true);
  desktop->addChild(&e.topTabs);
  e.toolTabs.create(ToolNames, 3);
  e.toolTabs.layout(Rect(0, -0.05f, 0.45f, 0), 0);
  desktop->addChild(&e.toolTabs);
  e.animTabs.create(KeyNames, 4);
  e.animTabs.setFunc(KeyKindChosen);
  FitTabs(e.animTabs);
  // The tab has to agree with keyKind, which KeyKindChosen otherwise copies from the tabs.
  e.animTabs.set(e.keyKind, true);
  desktop->addChild(&e.animTabs);
  e.partCheck.create();
  e.partCheck.setFunc(PartChecked);
  e.partButtons[0].create(u"<");
  e.partButtons[0].setFunc(PreviousPart);
  e.partButtons[1].create(u">");
  e.partButtons[1].setFunc(NextPart);
  e.partText.create();
  e.partLabel.create(u"Part");
  // The controls are of different types, and a braced list in a range loop needs a single one,
  // hence the casts to the common base.
  for (GuiObj* o : {static_cast<GuiObj*>(&e.partCheck), static_cast<GuiObj*>(&e.partButtons[0]),
                    static_cast<GuiObj*>(&e.partButtons[1]), static_cast<GuiObj*>(&e.partText),
                    static_cast<GuiObj*>(&e.partLabel)})
    desktop->addChild(o);

  RenameWindow.create(Rect(-0.4f, -0.05f, 0.4f, 0.1f), u"Rename");
  RenameWindow.text.create(Rect(0.02f, -0.08f, 0.76f, -0.02f));
  RenameWindow.addChild(&RenameWindow.text);
  desktop->addChild(&RenameWindow);
  RenameWindow.hide();

  CreateModelDialogs(*desktop);
  MaterialEditor.create();
  MaterialList.create();
  ParticleEditor.create();
  CreateModelTools();
  CreateGuiEditor();
  CreateDataBrowser();
  CreateWorldEditor();
  CodeEditor.create();
  // Comes after the create calls above, so the windows they make already exist.
  FitTitleBars();  // readable titles on a small screen
  // Nothing of the model editor shows until a mode is chosen.
  e.visible(false);
}

void DeleteEditorSuite() {
  SuiteCreated = false;
  RestoreTextStyles();
  ModelEditorClass& e = ModelEditor;
  // Written directly instead of through SetMode, so no editor is shown or hidden while its
  // controls are being removed.
  EditorMode = -1;
  // From here the controls go in roughly the reverse of the order they were created in, with the
  // frame's menu bar, mode tabs and corner box last.
  CodeEditor.del();
  DeleteWorldEditor();
  DeleteDataBrowser();
  DeleteGuiEditor();
  RenameWindow.del();
  for (WindowIO* io : {&e.meshIO, &e.skelIO, &e.animIO, &e.physIO, &e.particlesIO, &e.importIO}) io->del();
  DeleteModelTools();
  ParticleEditor.del();
  MaterialList.del();
  MaterialEditor.del();
  for (GuiObj* o : {static_cast<GuiObj*>(&e.partCheck), static_cast<GuiObj*>(&e.partButtons[0]),
                    static_cast<GuiObj*>(&e.partButtons[1]), static_cast<GuiObj*>(&e.partText),
                    static_cast<GuiObj*>(&e.partLabel), static_cast<GuiObj*>(&e.animTabs),
                    static_cast<GuiObj*>(&e.toolTabs), static_cast<GuiObj*>(&e.topTabs),
                    static_cast<GuiObj*>(&e.modeTabs), static_cast<GuiObj*>(&e.custom)})
    o->del();
  for (Viewport4::View& v : e.views.views) v.viewport.del();
  // With null here an unlocked moveTo does nothing and currentIndex gives 0.
  e.views.current = nullptr;
  MainMenu.del();
  ModeTabs.del();
  CornerCombo.del();
  // The pose goes before the skeleton it refers to.
  e.animSkel.del();
  e.skelAnim = SkelAnim();
  e.animation.del();
  e.skeleton.del();
  e.mesh.del();
  e.mesh2.del();
  e.phys.del();
  e.particles.del();
  e.destructible.del();
  e.selVtxs.clear();
  e.selFaces.clear();
  e.joinPart = -1;
  e.mode = -1;
  e.part = -1;
  e.lod = 0;
  // These are indices, with -1 for nothing chosen or lit; 0 would name a real first element. `lod`
  // above goes to 0 instead, which is the mesh itself.
  e.event = e.litEvent = e.bone = e.litBone = e.slot = e.litSlot = -1;
  e.time = 0;
  e.cueTime = -1;
  e.keyKind = 0;
  e.ambient = 0;
  e.meshName.clear();
  e.skelName.clear();
  e.animName.clear();
}

}  // namespace Edit
}  // namespace OE
