/*
 * Keeps the model editor's controls, selection and pose in step with its current mode, and draws
 * the timeline. setMode and visible both go through showModeControls, which picks the controls,
 * and layout, which places them. Part and LOD changes end in selectPart, which brings the indexes
 * back into range and drops picks made in another part. A new time leads to updateBoneAxis, which,
 * unless a slot is selected, poses animSkel through animateSkeleton and takes the axis from it.
 * Edits of the model take a ModelSnapshot first.
 */
#include "editor/assets/model_editor.h"

#include <cmath>

#include "editor/frame/editor_mode.h"
#include "engine/core/str.h"
#include "engine/graphics/material.h"
#include "engine/gui/edit_widgets.h"
#include "engine/math/matrix.h"
#include "editor/assets/model_tools.h"
#include "editor/assets/mesh_simplify.h"
#include "editor/assets/particle_editor.h"
#include "editor/assets/model_snapshot.h"
#include "engine/app/display.h"
#include "engine/app/draw_immediate.h"
#include "engine/app/keyboard.h"
#include "engine/core/chars.h"
#include "engine/core/number_text.h"
#include "engine/gui/gui.h"
#include "engine/render/camera.h"
#include "platform/os/key_codes.h"

namespace OE {
namespace Edit {

namespace {

// The main-menu entry and the mode check of each model-editor mode.
const Char* const ModeEntries[6] = {u"Mesh", u"Skeleton", u"Animation", u"Physics", u"Particle", u"Destructible"};
const Char* const ModeChecks[6] = {u"ME File/Mesh",    u"ME File/Skeleton", u"ME File/Animation",
                                   u"ME File/Physics", u"ME File/Particle", u"ME File/Destructible"};
// Matched by index with AmbientPowers; a new entry needs its power at the same place and the 4 in
// setAmbient raised.
const Char* const AmbientChecks[4] = {u"ME View/Ambient Light/0.0", u"ME View/Ambient Light/0.3",
                                      u"ME View/Ambient Light/0.5", u"ME View/Ambient Light/1.0"};
const float AmbientPowers[4] = {0.0f, 0.3f, 0.5f, 1.0f};

void ShowObj(GuiObj& o, Bool on) {
  if (on)
    o.show();
  else
    o.hide();
}

// An empty list is handled by lo = -1 and hi = count - 1 = -1, which gives -1, "nothing selected".
Int Clamp(Int v, Int lo, Int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

// Empties both lists after releasing their entries, so that the destructor's own call finds
// nothing to release a second time.
void PhysPreview::del() {
  for (Int i = actors.count - 1; i >= 0; i--) ReleasePhysObject(actors[i]);
  for (Int i = objects.count - 1; i >= 0; i--) ReleasePhysObject(objects[i]);
  actors.clear();
  objects.clear();
  time = speed = 0;
}

// ---------------------------------------------------------------- showing and modes

void ModelEditorClass::visible(Bool on) {
  MainMenu.show(u"ME File", on);
  MainMenu.show(u"ME Edit", on);
  MainMenu.show(u"ME View", on);
  views.visible(on);
  ShowObj(custom, on);
  ShowObj(modeTabs, on);
  modeTabs.disabled = !on;
  ShowObj(topTabs, on);
  // Passing -1 hides the controls of each mode but leaves the mode field alone, so the next show
  // brings back the same mode.
  showModeControls(on ? mode : -1);
  if (on) {
    setAmbient(ambient);
    // Laid out on every show, also before a mode was picked (and after a change of the screen).
    layout();
  }
}

// The mode field is assigned before the calls below because they read it: layout for the height of
// the views, updateBoneAxis (through animateSkeleton) for the kind of pose. Setting the current
// mode again does nothing, so callers that changed the model must refresh the selection
// themselves.
void ModelEditorClass::setMode(Int m) {
  if (m == mode) return;
  mode = m;
  modeTabs.set(m, true);
  for (Int i = 0; i < 6; i++) MainMenu.set(ModeChecks[i], i == m, true);
  showModeControls(m);
  if (m == 2) updateBoneAxis();
  // The list that limits the part index depends on the active mesh tool, so the index is clamped
  // again and its text rewritten.
  selectPart(part, false);
  layout();
}

// Works from m and not from the mode field, since visible passes -1 to hide everything.
void ModelEditorClass::showModeControls(Int m) {
  for (Int i = 0; i < 6; i++) MainMenu.show(ModeEntries[i], m == i);
  ShowObj(toolTabs, m == 0 || m == 1 || m == 3 || m == 4);
  ShowObj(animTabs, m == 2);
  const Bool bar = m >= 0 && m <= 3;
  ShowObj(partCheck, bar);
  ShowObj(partButtons[0], bar);
  ShowObj(partButtons[1], bar);
  ShowObj(partText, bar);
  ShowObj(partLabel, bar);
  // The mesh tool panels are closed on leaving the mesh mode but not opened on entering it.
  if (m != 0) {
    TransPanel.hide();
    MeshSimplify.hide();
    MaterialLeaf.hide();
    FurLength.hide();
    TexMap.hide();
    MeshEditLod.hide();
  }
  if (m != 2) AnimationLength.hide();
  ParticleEditor.visible(m == 4);
  ShowObj(DestructGenerate, m == 5);
}

void ModelEditorClass::setAmbient(Int i) {
  // Wraps in both directions, so a caller can step past either end: 4 gives 0, and -1 gives (-1 +
  // 4) % 4 = 3.
  ambient = ((i % 4) + 4) % 4;
  for (Int k = 0; k < 4; k++) MainMenu.set(AmbientChecks[k], k == ambient, true);
  D.ambientPower(AmbientPowers[ambient]);
}

void ModelEditorClass::layout() {
  const float w = D.w, h = D.h;
  const Rect& m = MainMenu.rect;
  const float mh = m.max.y - m.min.y;
  // Screen coordinates run from -w to w and from -h to h, so this is a strip 0.1 high along the
  // bottom edge.
  timeline = Rect(-w, -h, w, -h + 0.1f);
  const Rect& t = ModeTabs.rect;
  modeTabs.pos(Vec2(t.max.x + 0.06f, t.max.y));
  topTabs.pos(Vec2(m.min.x, m.min.y));
  // The tool tabs follow the mode tabs on their row; on a screen too narrow for them they go to
  // the right end of the line under the main menu.
  const Rect& r = modeTabs.rect;
  // Both sets of tabs get the same place because showModeControls shows at most one of them. With
  // modeTabs ending at 1.0 and tabs 0.5 wide, 1.56 fits a w of 1.6; for a w of 1.5 they start at
  // 1.5 - 0.5 = 1.0 on the lower line. modeTabs must already be in place, as r is its rect.
  for (Tabs* tabs : {static_cast<Tabs*>(&toolTabs), static_cast<Tabs*>(&animTabs)}) {
    const float tw = tabs->rect.max.x - tabs->rect.min.x;
    if (r.max.x + 0.06f + tw <= w)
      tabs->pos(Vec2(r.max.x + 0.06f, r.max.y));
    else
      tabs->pos(Vec2(w - tw, m.min.y));
  }
  // The views give up the timeline's strip in the animation mode alone, which is why a mode change
  // has to run layout.
  views.setRect(Rect(-w, mode == 2 ? -h + 0.1f : -h, w, m.min.y));

  const float c = (m.min.y + m.max.y) / 2;
  // x is a running left edge, and the sizes follow the menu's height. With mh = 0.06 the check box
  // spans -0.1 to -0.052, the buttons end at -0.004 and 0.044, and the text field ends at 0.124.
  float x = -0.1f;
  partCheck.setRect(Rect(x, c - 0.4f * mh, x + 0.8f * mh, c + 0.4f * mh));
  x += 0.8f * mh;
  for (ButtonImage& b : partButtons) {
    b.setRect(Rect(x, c - 0.45f * mh, x + 0.8f * mh, c + 0.45f * mh));
    x += 0.8f * mh;
  }
  partText.setRect(Rect(x, c - 0.4f * mh, x + 0.08f, c + 0.4f * mh));
  x += 0.08f;
  // A rect without size, used as the point from which the label is placed.
  partLabel.setRect(Rect(x, c, x, c));
}

// ---------------------------------------------------------------- selection

void ModelEditorClass::selectPart(Int i, Bool quiet) {
  // The upper limit is lods.count itself, not one less: level 0 exists even when the lods array is
  // empty.
  lod = Clamp(lod, 0, mesh.lods.count);
  const Int count = meshTool() == 8 ? mesh.lod(lod).parts.count : mesh.parts.count;
  i = Clamp(i, -1, count - 1);
  // The picked vertices and faces are indexes into one part, so they mean nothing in another;
  // selecting the same part again keeps them.
  if (i != part) {
    part = i;
    selVtxs.clear();
    selFaces.clear();
  }
  // The text counts from one: part 0 shows as "1", and no part as an empty field. A quiet call
  // leaves the field's text as it is.
  if (!quiet) partText.set(part >= 0 ? Str() + (part + 1) : Str(), true);
  partCheck.set(part >= 0, true);
}

void ModelEditorClass::selectLod(Int l) {
  lod = Clamp(l, 0, mesh.lods.count);
  // Cleared here as well, because selectPart keeps the picks when the part number stays the same,
  // and that number names different geometry in another level.
  selVtxs.clear();
  selFaces.clear();
  selectPart(part, false);
  // dist is held squared, so a stored 2500 is shown as 50.
  MeshEditLod.distance.set(FormatReal(std::sqrt(double(mesh.lod(lod).dist)), 3, 0), true);
}

// ---------------------------------------------------------------- edits

void ModelEditorClass::rename(Str name) {
  ModelSnapshot.take();
  switch (mode) {
    case 3: {
      const float v = TextToReal(name.data);
      // In the physics mode the text is a density, not a name; zero, negative and NaN values all
      // end up as 0.
      phys.density = v > 0 ? v : 0;
    } break;
    case 2:
      if (event >= 0 && event < animation.events.count) Set(animation.events[event].name, name.data, 32);
      break;
    case 0:
      if (part >= 0 && part < mesh.parts.count) Set(mesh.parts[part].name, name.data, 32);
      break;
    case 1:
      // A selected slot takes precedence over a selected bone.
      if (slot >= 0 && slot < skeleton.slots.count) {
        Set(skeleton.slots[slot].name, name.data, 32);
      } else if (bone >= 0 && bone < skeleton.bones.count) {
        // The old name is copied out first because it is the key by which the mesh and the
        // animation find the bone, and the skeleton's own copy is about to be overwritten. Both
        // names are cut to the 32-character field before they are compared or passed on.
        Char8 before[32], after[32];
        Set(before, skeleton.bones[bone].name, 32);
        Set(after, name.data, 32);
        mesh.renameBone(before, after);
        for (Int i = 0; i < animation.bones.count; i++)
          if (!Compare(animation.bones[i].name, before)) Set(animation.bones[i].name, after, 32);
        Set(skeleton.bones[bone].name, after, 32);
        // Built again once the skeleton and the animation agree on the new name, so that animBone
        // still finds the bone's keys.
        skelAnim.create(skeleton, &animation);
      }
      break;
    default:
      break;
  }
}

Bool ModelEditorClass::applyMaterial(MaterialPtr material) {
  // The generator only receives the material here and the model stays unchanged, so no snapshot is
  // taken.
  if (mode == 5) {
    DestructGenerate.setMaterial(material);
    material.clear();
    return true;
  }
  ModelSnapshot.take();
  for (Int i = 0; i < mesh.parts.count; i++)
    if (part < 0 || i == part) {
      MeshPart& p = mesh.parts[i];
      // setRender comes last because it builds the render data from the part's geometry, which the
      // two calls before it may affect.
      p.setMaterial(material, 0);
      p.setAutoTanBin();
      p.setRender(true);
    }
  material.clear();
  return false;
}

// ---------------------------------------------------------------- posing and time

void ModelEditorClass::animateSkeleton() {
  // Starts from a cleared pose on each call. In the animation mode the bones are animated first
  // and their matrices computed after; in the other modes the unanimated skeleton is moved by the
  // transform panel's preview.
  animSkel.clear();
  if (mode != 2) {
    animSkel.updateMatrix(TransPanel.preview);
  } else {
    animSkel.animate(&skelAnim, time, 1, false);
    Matrix identity;
    identity.identity();
    animSkel.updateMatrix(identity);
  }
}

void ModelEditorClass::updateBoneAxis() {
  if (slot >= 0 && slot < skeleton.slots.count) {
    boneAxis = skeleton.slots[slot].dir * 3.0f * 0.05f;
    return;
  }
  animateSkeleton();
  const Bool boneExists = bone >= 0 && bone < skeleton.bones.count;
  // The posed state of the selected bone; the root's without one.
  const AnimSkelBone& posed = bone < 0 ? animSkel.root : animSkel.bone(Int(Byte(bone)));
  // For keys other than position the axis shows the bone's own direction at its length, or 0.4
  // along z without a bone. The cast to Matrix3 applies the posed orientation and leaves out the
  // position, which would shift a direction.
  if (keyKind != 2) {
    if (boneExists) {
      const SkelBone& b = skeleton.bones[bone];
      boneAxis = b.dir * b.length;
    } else {
      boneAxis = Vec(0, 0, 0.4f);
    }
    boneAxis *= static_cast<const Matrix3&>(posed.matrix);
    return;
  }
  // For position keys the axis is the bone's animated offset, carried through the parent's rest
  // orientation and then its posed one.
  boneAxis = posed.pos;
  Int parent = BONE_NONE;
  if (boneExists) {
    parent = skeleton.bones[bone].parent;
    if (parent != BONE_NONE && parent < skeleton.bones.count) boneAxis *= Matrix3(skeleton.bones[parent]);
  }
  // BONE_NONE has to be no smaller than the bone count, so that a bone without a parent falls
  // through to the root.
  const AnimSkelBone& parentPosed = parent < animSkel.bones.count ? animSkel.bones[parent] : animSkel.root;
  boneAxis *= static_cast<const Matrix3&>(parentPosed.matrix);
}

void ModelEditorClass::setTime(float t) {
  if (t < 0) {
    time = 0;
  } else {
    // EPS keeps a zero length from dividing by zero and lets t equal to the length stay at the end
    // instead of wrapping to 0. With a length of 2, a t of 2.5 gives about 0.5.
    const float l = animation.length + EPS;
    const float f = t / l;
    time = (f - std::floor(f)) * l;
  }
  updateBoneAxis();
}

// ---------------------------------------------------------------- timeline

float ModelEditorClass::timeToX(float t) const {
  // An animation without length puts everything at the left edge. On a strip from -1.6 to 1.6 with
  // a length of 4, time 1 lands at -0.8.
  const float f = animation.length > EPS ? t / animation.length : 0;
  return timeline.min.x + (timeline.max.x - timeline.min.x) * f;
}

void ModelEditorClass::drawKeys(Color colour, const AnimKeys& keys, Int kind, float y, float radius) const {
  if (kind != keyKind) colour = ColorAlpha(colour, 0.75f);
  // A generic lambda, because the four key arrays hold different types that share a time member.
  auto dots = [&](const auto& array) {
    for (Int i = 0; i < array.count; i++) Vec2(timeToX(array[i].time), y).draw(colour, radius);
  };
  switch (kind) {
    case 0: dots(keys.orns); break;
    case 1: dots(keys.rots); break;
    case 2: dots(keys.poss); break;
    case 3: dots(keys.scales); break;
    default: break;
  }
}

void ModelEditorClass::drawEvents(float y) const {
  for (Int i = 0; i < animation.events.count; i++) {
    const Vec2 at(timeToX(animation.events[i].time), y);
    at.draw(Color(255, 0, 255, 255), 0.007f);
    if (i == litEvent) {
      // The name in black on the timeline's grey, within the strip: right of its dot, or left of
      // it when it would run past the screen's right edge.
      TextStyle style;
      style.shadow = 0;
      style.color = Color(0, 0, 0, 255);
      const float th = 0.6f * (timeline.max.y - timeline.min.y);
      // Scales both sides of the font by one factor, so the letters keep their proportions at 60%
      // of the strip's height. This must precede textWidth, which measures at the current size.
      style.size *= th / style.size.y;
      const float cy = (timeline.min.y + timeline.max.y) / 2;
      const float gap = 0.012f;
      if (at.x + gap + style.textWidth(animation.events[i].name) <= timeline.max.x) {
        style.align = Vec2(1, 0);
        style.draw(at.x + gap, cy, animation.events[i].name);
      } else {
        style.align = Vec2(-1, 0);
        style.draw(at.x - gap, cy, animation.events[i].name);
      }
    }
  }
}

void ModelEditorClass::drawTimeline() const {
  if (mode != 2) return;
  const float h = timeline.max.y - timeline.min.y;
  float y[5];
  // Five rows from top to bottom, the four key kinds and then the events. A strip from -1 to -0.9
  // has its first row at about -0.917 and its last at -0.983.
  for (Int k = 0; k < 5; k++) y[k] = timeline.min.y + h * float(5 - k) / 6;
  timeline.draw(ColorBrightness(0.6f), true);
  const float x = timeToX(time);
  Rect(x - 0.0035f, timeline.min.y, x + 0.0035f, timeline.max.y).draw(Color(0, 255, 0, 255), true);
  // A negative cueTime means that there is no cue to mark.
  if (cueTime >= 0) {
    const float cx = timeToX(cueTime);
    Rect(cx - 0.0035f, timeline.min.y, cx + 0.0035f, timeline.max.y).draw(Color(255, 255, 0, 255), true);
  }
  for (Int k = 0; k < 5; k++) DrawLineH(Color(0, 0, 0, k < 4 && k == keyKind ? 74 : 30), y[k], -D.w, D.w);

  // Goes from a skeleton bone to its animation bone; a bone that the animation does not hold gives
  // null and draws no keys.
  auto boneKeys = [&](Int skelBone) -> const AnimKeys* {
    const Int a = skelAnim.animBone(skelBone);
    return a >= 0 && a < animation.bones.count ? &animation.bones[a].keys : nullptr;
  };
  // Drawn before the selected bone and with larger dots, so that keys at the same time show as a
  // pale ring around the selected ones.
  if (litBone >= 0 && litBone != bone)
    if (const AnimKeys* keys = boneKeys(litBone)) {
      const Color lit[4] = {Color(255, 144, 144, 255), Color(144, 255, 144, 255), Color(144, 144, 255, 255),
                            Color(255, 255, 144, 255)};
      for (Int k = 0; k < 4; k++) drawKeys(lit[k], *keys, k, y[k], 0.011f);
    }
  const AnimKeys* keys = bone < 0 ? &animation.keys : boneKeys(bone);
  if (keys) {
    const Color sel[4] = {Color(255, 0, 0, 255), Color(0, 255, 0, 255), Color(64, 96, 255, 255),
                          Color(255, 128, 0, 255)};
    for (Int k = 0; k < 4; k++) drawKeys(sel[k], *keys, k, y[k], 0.006f);
  }
  drawEvents(y[4]);
}

// The views' cameras follow the mouse (Shift pans in the view plane); in the particle mode
// the emitter runs.
void ModelEditorClass::Custom::update(const GuiCtx& ctx) {
  if (ctx.hidden || hidden) return;
  ModelEditor.views.input(0.1f, 100, CAMERA_PAN);
  if (ModelEditor.mode == 4) ParticleEditor.update();
}

void ModelEditorClass::Custom::draw(const GuiCtx& ctx) {
  if (ctx.hidden || hidden) return;
  // Lifts the clip rectangle, as the text and the timeline may lie anywhere on the screen.
  D.clip(nullptr);
  ModelEditor.drawInfo();
  ModelEditor.drawTimeline();
}

// ---------------------------------------------------------------- rename window

void RenameWindowClass::update(const GuiCtx& ctx) {
  ClosableWindow::update(ctx);
  // Enter: the typed carriage return, or the key itself (the window layer here gives the Enter
  // key no typed character).
  const Keyboard& k = TheKeyboard;
  // The activeWindow test keeps an Enter meant for another window from renaming the selection.
  if (TheGui.activeWindow == this && (k.character == 13 || k.key == OS::VK_RETURN)) {
    ModelEditor.rename(text.text);
    hide();
  }
}

}  // namespace Edit
}  // namespace OE
