#pragma once

// The editors as the editor screenshot program draws them (the picture tests draw them the
// same way). The material editor with a material open; the model editor in its animation
// mode: the editor suite set up, the two-bone tube of
// Data/TestScene.pak with a generated animation (orientation keys on both bones, position
// keys on the tip, root keys and three events) in the four views, the timeline with its bars,
// key rows and event dots. Or, with a model file, the mesh mode over the imported model with
// its information text. Needs the display (which creates the GUI) and both packs mounted.

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/code/code_editor.h"

#include "editor/assets/data_browser.h"
#include "editor/frame/editor_mode.h"
#include "editor/suite/editor_suite.h"
#include "editor/assets/material_editor.h"
#include "editor/assets/gui_editor.h"
#include "editor/assets/model_editor.h"
#include "editor/assets/particle_editor.h"
#include "editor/world/world_editor.h"
#include "engine/app/display.h"
#include "engine/app/draw_batch.h"
#include "engine/app/mouse.h"
#include "engine/core/chars.h"
#include "engine/core/frame_clock.h"
#include "engine/core/file.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "engine/core/xml.h"
#include "engine/gui/gui.h"
#include "engine/math/matrix.h"
#include "engine/math/random.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/skeleton.h"
#include "engine/render/renderer.h"
#include "engine/render/water.h"
#include "platform/d3d9/d3d9.h"
#include "platform/os/utf.h"
#include "tools/common/output_folder.h"

namespace EditorShot {

using namespace OE;

// The tube bending over one second: orientation keys on both bones, two position keys on the
// tip, root position keys, and three events.
inline void MakeAnimation(Animation& a, const Skeleton& skel) {
  const float times[3] = {0, 0.5f, 1}, turn[2][3] = {{0, 0.2f, 0.4f}, {0, 0.5f, 0.9f}};
  a.del();
  a.length = 1;
  a.setBones(2);
  for (Int i = 0; i < 2; i++) {
    const SkelBone& bone = skel.bones[i];
    AnimBone& ab = a.bones[i];
    ab.setName(bone.name);
    ab.keys.orns.setCount(3);
    for (Int k = 0; k < 3; k++) {
      Matrix3 m;
      m.setRotateZ(turn[i][k]);
      Orientation o = bone;
      o.mul(m, true);
      if (bone.parent != BONE_NONE) o.div(Matrix3(static_cast<const Orientation&>(skel.bones[bone.parent])));
      ab.keys.orns[k].time = times[k];
      ab.keys.orns[k].orn = o;
    }
  }
  AnimKeys& tip = a.bones[1].keys;
  tip.poss.setCount(2);
  for (Int k = 0; k < 2; k++) {
    tip.poss[k].time = 0.25f + 0.5f * float(k);
    tip.poss[k].pos = Vec(0, 0, 0);
  }
  a.keys.poss.setCount(4);
  for (Int k = 0; k < 4; k++) {
    a.keys.poss[k].time = 0.3f * float(k);
    a.keys.poss[k].pos = Vec(0, 0, 0);
  }
  a.setEvents(3);
  const char* names[3] = {"Step", "Roar", "Step"};
  const float at[3] = {0.2f, 0.45f, 0.8f};
  for (Int i = 0; i < 3; i++) {
    Set(a.events[i].name, names[i], 32);
    a.events[i].time = at[i];
  }
  a.setTangents();
}

// The editor suite with the model editor in its animation mode on the tube; false when the
// tube is not in the mounted packs.
inline bool Prepare() {
  Mesh* tube = MeshCache.get(u"Mesh/Tube.mesh");
  Skeleton* skel = SkeletonCache.get(u"Skel/Tube.skel");
  if (!tube || !skel || skel->bones.count != 2) return false;
  Edit::CreateEditorSuite();
  Edit::ModelEditorClass& e = Edit::ModelEditor;
  e.skeleton = *skel;
  e.mesh.create(*tube);
  e.mesh.setSkeleton(&e.skeleton);
  e.mesh.setShader();
  MakeAnimation(e.animation, e.skeleton);
  e.skelAnim.create(e.skeleton, &e.animation);
  Matrix identity;
  identity.identity();
  e.animSkel.create(&e.skeleton, 1, identity);
  e.meshName = u"Mesh/Tube.mesh";
  e.skelName = u"Skel/Tube.skel";
  Edit::SetMode(1);
  e.setMode(2);
  e.bone = 1;
  e.litBone = 0;
  e.litEvent = 1;
  e.cueTime = 0.75f;
  e.setTime(0.6f);
  e.setAmbient(1);
  return true;
}

// The editor suite with the material editor showing the test scene's sphere material (its
// title, the two base textures in their slots, the sliders and the preview); false when the
// material is not in the mounted packs.
inline bool PrepareMaterial() {
  Edit::CreateEditorSuite();
  Edit::ResetEnvironment();  // the environment the editors give a preview, whatever came before
  Edit::MaterialEditor2& m = Edit::MaterialEditor;
  m.open(u"Material/Sphere.mtrl");
  return m.edited.material != &m.own && m.edited->base0;
}

// A GUI object file in memory: a window "panel" on the desktop holding a button "ok" and a
// text "label" (the children's records first).
inline std::vector<Byte> GuiShotFile() {
  std::vector<Byte> out = {'G', 'O', 'B', 'J', 1};
  auto put = [&](UInt v, int n) {
    for (int i = 0; i < n; i++) out.push_back(Byte(v >> (8 * i)));
  };
  const struct {
    const char* name;
    Byte type, parentType;
  } records[3] = {{"ok", GO_BUTTON, GO_WINDOW}, {"label", GO_TEXT, GO_WINDOW}, {"panel", GO_WINDOW, 0}};
  put(3, 4);
  for (const auto& r : records) {
    for (int c = 0; c < 48; c++) put(c < int(Length(r.name)) ? Byte(r.name[c]) : 0, 2);
    out.push_back(r.type), out.push_back(r.parentType), out.push_back(0), out.push_back(0);
    put(0, 4), put(0, 4);
  }
  Edit::Button2 button;
  button.setRect(Rect(0.05f, -0.3f, 0.35f, -0.2f));
  button.text = u"OK";
  Edit::Text2 text;
  text.setRect(Rect(0.05f, -0.12f, 0.6f, -0.04f));
  text.text = u"Savanna";
  Edit::Window2 window;
  window.setRect(Rect(-0.7f, -0.3f, 0.0f, 0.3f));
  window.setTitle(u"Panel");
  for (GuiObj* o : {static_cast<GuiObj*>(&button), static_cast<GuiObj*>(&text), static_cast<GuiObj*>(&window)}) {
    File f;
    f.openGrowingMemory(256);
    const Byte type = Byte(o->type);
    f.put(&type, 1);
    o->save(f);
    std::vector<Byte> bytes(size_t(f.size));
    f.seek(0);
    f.get(bytes.data(), Int(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

// The model editor's particle mode on the test scene's atlas emitter, run for one second of
// 60 frames from a fixed seed; false when the emitter is not in the mounted packs.
inline bool PrepareParticles() {
  Edit::CreateEditorSuite();
  Edit::ModelEditorClass& e = Edit::ModelEditor;
  e.openParticles(u"Particle/Atlas.particle");
  if (!e.particles.count || !e.particles.image) return false;
  SharedRandom.s0 = 1, SharedRandom.s1 = 8, SharedRandom.s2 = 18;
  Clock.delta = Clock.gameDelta = 1.0f / 60;
  for (Int i = 0; i < 60; i++) Edit::ParticleEditor.update();
  TheMouse.pos = Vec2(-D.w, -D.h);  // over no window
  return true;
}

// The GUI editor with that file loaded, the screen proportions shown, the mouse at
// (0.126, -0.126) on a 0.05 grid and the button selected; false when the file does not load.
inline bool PrepareGuiEditor() {
  Edit::CreateEditorSuite();
  const std::vector<Byte> bytes = GuiShotFile();
  File f;
  f.openMemory(bytes.data(), Int(bytes.size()));
  if (!Edit::GuiEditor.loadObjects(f)) return false;
  Edit::SetMode(3);
  Edit::GuiEditor.setFileName(u"Gui/Shot.gobj");
  Edit::MainMenu.set(u"GE View/Screen Proportions", true, true);
  Edit::GuiElements.grid = 0.05f;
  TheMouse.pos = Vec2(0.126f, -0.126f);
  Edit::GuiElements.select(Edit::GuiEditor.element(GO_BUTTON, 0));
  return true;
}

// The folder the browser picture lists: empty on disk and made the data folder, so the list
// holds the mounted packs' top level with their fixed times.
inline const Char* BrowserShotFolder() { return u"/tmp/oe-editor-shot-data"; }

// The data browser listing that folder; false when nothing is listed.
inline bool PrepareBrowser() {
  mkdir("/tmp/oe-editor-shot-data", 0755);
  SetDataFolder(Str(BrowserShotFolder()) + u"/");
  Edit::CreateEditorSuite();
  Edit::SetMode(0);
  Edit::DataBrowser.go(BrowserShotFolder(), u"Mesh");
  return Edit::DataBrowser.files[Edit::LIST_FOLDER].count > 0;
}

// The program's own scratch folder under $TMPDIR (or /tmp), made when first asked for and
// removed by Finish, so that programs drawing the pictures at once never share files; empty
// when it cannot be made.
inline std::string& ScratchFolderName() {
  static std::string name;
  return name;
}
inline const std::string& ScratchFolder() {
  std::string& name = ScratchFolderName();
  std::string error;
  if (name.empty()) name = ToolOutput::MakeTemporary("oe-editor-shot", error);
  return name;
}

// The folder of the code editor picture's project: a project file and one source.
inline std::string CodeShotFolder() { return ScratchFolder().empty() ? std::string() : ScratchFolder() + "/code"; }

// The code editor with its data file, the fixture project "Shot.ovproj" (one folder holding
// "Park.h") loaded, its panel shown and "Park.h" open with a member being typed in a call;
// false when it does not open.
inline bool PrepareCode() {
  const std::string dir = CodeShotFolder();
  if (dir.empty()) return false;
  mkdir(dir.c_str(), 0755);
  {
    FILE* f = std::fopen((dir + "/Park.h").c_str(), "wb");
    if (!f) return false;
    std::fputs("// The park's gate.\n"
               "#define GATES 2\n"
               "struct Gate\n"
               "{\n"
               "   int   visitors;\n"
               "   float price = 12.5;\n"
               "   Str   name  = \"North\";\n"
               "\n"
               "   bool open(char key = 'o');\n"
               "};\n"
               "\n"
               "void welcome(Gate& gate)\n"
               "{\n"
               "   gate.open(gate.vi\n"
               "}\n",
               f);
    std::fclose(f);
  }
  const Str folder(OS::Utf8ToUtf16(dir).c_str());
  XmlDocument project;
  XmlElement& app = *project.elements.addNew();
  app.setName(u"Application");
  app.attributes.addNew()->set(u"Name", u"Savanora");
  XmlElement& sub = *app.children.addNew();
  sub.setName(u"Folder");
  sub.attributes.addNew()->set(u"Name", u"Park");
  sub.attributes.addNew()->set(u"opened", u"1");
  XmlElement& file = *sub.children.addNew();
  file.setName(u"File");
  file.attributes.addNew()->set(u"Name", u"Park.h");
  if (!project.save(folder + u"/Shot.ovproj", false, TEXT_UTF16)) return false;
  SetDataFolder(folder + u"/");
  Edit::CreateEditorSuite();
  Edit::MainMenu.set(u"CE View/Project", true, true);
  Edit::CodeEditor.open(folder + u"/Shot.ovproj");
  if (!Edit::CodeEditor.openSource(folder + u"/Park.h", true, false)) return false;
  // A member typed inside a call's parentheses: the suggestion popup with the information box
  // of its first row, and the call tip under it.
  Edit::Source& s = *Edit::CodeEditor.cur;
  GuiObj::setKeyboardFocus(&s);
  s.cursor = VecI2(20, 13);
  s.suggest(0);
  return true;
}

// The editor suite with the model editor in its mesh mode over a model imported from file
// (engine files written into the folder out, nothing beside the model): the first part
// selected and the box lines on. The output folder becomes the data folder, so that the names
// shown are relative to it. false when the import gave no part.
inline bool PrepareImport(const Str& model, const Str& out) {
  SetDataFolder(out + u"/");
  Edit::CreateEditorSuite();
  Edit::ModelEditorClass& e = Edit::ModelEditor;
  e.importFolder = out;
  e.importFile(model);
  e.importFolder.clear();
  if (!e.mesh.parts.count) return false;
  e.setMode(0);
  e.selectPart(0, false);
  Edit::MainMenu.set(u"ME View/box", true, true);
  e.setAmbient(1);
  return true;
}

// The session folder of the world picture, removed again by Finish.
inline Str WorldShotSession() { return Str(OS::Utf8ToUtf16(ScratchFolder() + "/world").c_str()); }

// The world editor in its object mode over the fixture world of the editors' fixture folder
// (the folder becomes the data folder, so the objects find their templates): one view from
// above the middle area, the grid overlay, the areas around the camera loaded, the first
// object of the middle area selected. false when the world has no objects there.
inline bool PrepareWorld(const Str& fixtures) {
  SetDataFolder(fixtures + u"/");
  Edit::CreateEditorSuite();
  Edit::ResetEnvironment();  // whatever came before
  // The water at the start of its flow, whatever game time ran before.
  Clock.gameTime = 0;
  TheWater.offset = Vec2(0, 0);
  Edit::WorldEditor& w = Edit::WorldEdit;
  w.setViewSwitches(false, false);
  w.setDetailReduction(0);
  for (const Char* item : {u"WE View/Textures", u"WE View/Heightmaps with no Material"}) Edit::MainMenu.set(item, true, true);
  Edit::MainMenu.set(u"WE View/Heightmaps number of Materials", false, true);
  if (ScratchFolder().empty()) return false;
  FolderDelete(WorldShotSession());
  w.openWorld(fixtures + u"/World/Savanna", WorldShotSession());
  Edit::SetMode(2);
  w.setEditMode(1);
  w.tabs2.set(0, true);  // "One View"; its callback would come with the next GUI update
  w.views.selected = 0;
  w.views.setRect(Rect(-D.w, -D.h, D.w, D.h - 0.15f));
  w.views.visible(true);
  const float s = w.settings.areaSize;
  const Vec at(1.5f * s, 0, 1.5f * s);
  w.views.views[0].camera.setSpherical(Vec(at.x, w.heightAt(at), at.z), 0.5f, -0.75f, 0, 2.2f * s);
  w.views.current = &w.views.views[0];
  TheMouse.pos = Vec2(D.w, -D.h);  // over no view
  w.update();
  Edit::Area* middle = w.areaFind(VecI2(1, 1));
  if (!middle || !middle->heightmap || !middle->objects.count) return false;
  w.selectionChangeDepth++;
  w.setSelected(middle->objects[0], true);
  w.endSelectionChange();  // the object properties window shows it
  return true;
}

// The editor suite removed, the model and the material editor emptied; the material editor's
// preview ball goes with the display its buffers were made on.
inline void Finish() {
  Edit::WorldEdit.setEditMode(-1);  // no overlay technique left behind
  Edit::WorldEdit.del();  // the world picture's session folder goes with it
  Edit::MaterialEditor.edited = &Edit::MaterialEditor.own;
  Edit::MaterialEditor.meshes[0].del();
  Edit::DeleteEditorSuite();
  ClearMaterialCache();
  SetDataFolder(Str());
  ClearMeshCache();
  ClearAnimCaches();
  ToolOutput::Remove(ScratchFolderName());
  ScratchFolderName().clear();
}

// The GUI drawn over a grey screen into the back buffer, read as RGBA rows top first.
inline std::vector<uint8_t> Draw(Int& w, Int& h) {
  D.clear(Color(96, 104, 112, 255));
  D.alpha(ALPHA_BLEND);  // the 2D drawing's blending, as the frame after the 3D passes has it
  TheGui.draw();
  TheDrawBatch.end();
  std::vector<uint8_t> rgba;
  IDirect3DSurface9* back = TheRenderer.backBuffer.surface;
  D3DSURFACE_DESC desc;
  if (!back || FAILED(back->GetDesc(&desc))) return rgba;
  std::vector<uint8_t> bgra(size_t(desc.Width) * desc.Height * 4);
  if (D3D9GlReadSurface(back, bgra.data(), bgra.size()) != bgra.size()) return rgba;
  w = Int(desc.Width), h = Int(desc.Height);
  rgba.resize(bgra.size());
  for (size_t i = 0; i < bgra.size(); i += 4) {
    rgba[i] = bgra[i + 2], rgba[i + 1] = bgra[i + 1], rgba[i + 2] = bgra[i];
    rgba[i + 3] = 255;
  }
  return rgba;
}

}  // namespace EditorShot
