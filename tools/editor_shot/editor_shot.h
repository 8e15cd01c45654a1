#pragma once

// The model editor in its animation mode (or the material editor with a material open) as the
// editor screenshot program draws it (the picture tests draw them the same way): the editor suite set up, the two-bone tube of
// Data/TestScene.pak with a generated animation (orientation keys on both bones, position
// keys on the tip, root keys and three events) in the four views, the timeline with its bars,
// key rows and event dots. Needs the display (which creates the GUI) and both packs mounted.

#include <cstdint>
#include <vector>

#include "editor/common/editor_mode.h"
#include "editor/common/editor_suite.h"
#include "editor/common/material_editor.h"
#include "editor/common/model_editor.h"
#include "engine/app/display.h"
#include "engine/app/draw_batch.h"
#include "engine/core/chars.h"
#include "engine/gui/gui.h"
#include "engine/math/matrix.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/skeleton.h"
#include "engine/render/renderer.h"
#include "platform/d3d9/d3d9.h"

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
  Edit::MaterialEditor2& m = Edit::MaterialEditor;
  m.open(u"Material/Sphere.mtrl");
  return m.edited.material != &m.own && m.edited->base0;
}

// The editor suite removed, the model and the material editor emptied.
inline void Finish() {
  Edit::MaterialEditor.edited = &Edit::MaterialEditor.own;
  Edit::DeleteEditorSuite();
  ClearMaterialCache();
  ClearMeshCache();
  ClearAnimCaches();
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
