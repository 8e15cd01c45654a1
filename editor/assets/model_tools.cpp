#include "editor/assets/model_tools.h"

#include <cmath>

#include "editor/frame/editor_mode.h"
#include "engine/core/str.h"
#include "engine/graphics/material.h"
#include "engine/gui/edit_widgets.h"
#include "engine/math/matrix.h"
#include "editor/assets/material_editor.h"
#include "editor/assets/mesh_simplify.h"
#include "editor/assets/model_editor.h"
#include "editor/assets/model_snapshot.h"
#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/number_text.h"
#include "engine/gui/gui.h"
#include "engine/math/scalar.h"
#include "engine/math/triangle.h"
#include "engine/mesh/face_corners.h"
#include "engine/render/camera.h"
#include "engine/render/view.h"
#include "platform/os/key_codes.h"

namespace OE {
namespace Edit {

namespace {

const Char* const ClothCheck = u"Mesh/Cloth/Edit";
const Char* const LeafCheck = u"Mesh/Tree Leaf Attachment/Manual";
const Char* const TexTransformCheck = u"Mesh/Texture Transform/Custom";

Bool Shown(const GuiObj& o) { return !o.hidden; }

}  // namespace

// ---------------------------------------------------------------- mesh tools

Int ModelEditorClass::meshTool() const {
  if (Shown(TransPanel)) return 1;
  if (Shown(FurLength)) return 2;
  if (Shown(MeshSimplify)) return 7;
  if (Shown(TexMap)) return 4;
  if (Shown(MeshEditLod)) return 8;
  if (MainMenu.get(ClothCheck)) return 3;
  if (MainMenu.get(LeafCheck)) return 6;
  if (MainMenu.get(TexTransformCheck)) return 5;
  if (Shown(MaterialEditor)) return 9;
  return 0;
}

void ModelEditorClass::toggleTool(Int tool) {
  struct {
    Int tool;
    GuiObj* window;
  } const windows[5] = {{1, &TransPanel}, {2, &FurLength}, {7, &MeshSimplify}, {4, &TexMap}, {8, &MeshEditLod}};
  for (const auto& w : windows)
    if (w.tool == tool)
      w.window->toggleActivate();
    else
      w.window->hide();
  MainMenu.set(ClothCheck, tool == 3 ? !MainMenu.get(ClothCheck) : false, true);
  MainMenu.set(LeafCheck, tool == 6 ? !MainMenu.get(LeafCheck) : false, true);
  MainMenu.set(TexTransformCheck, tool == 5 ? !MainMenu.get(TexTransformCheck) : false, true);
}

// ---------------------------------------------------------------- small windows

void AnimationLengthClass::show() {
  if (hidden) text.set(FormatReal(ModelEditor.animation.length, 3, 0), true);
  ClosableWindow::show();
}

void DestructGenerateClass::setMaterial(MaterialPtr material) {
  for (Int i = props.count - 1; i >= 0; i--) props[i].fromGui(&DestructSetts);
  DestructSetts.material = material;
  for (Int i = props.count - 1; i >= 0; i--) props[i].toGui(&DestructSetts);
  material.clear();
}

// ---------------------------------------------------------------- leaf attachment

void setLeafAttachment(MeshPart& part, const Vec2& uv) {
  MeshBase& b = part.base;
  if (b.vtxs <= 0) return;
  b.findVtxDups(0, 3.5e-5f);
  b.setAdjacencies();
  b.include(MESH_VTX_ALT_POSITION);
  if (!b.vtxPos2 || !b.vtxPos) return;

  auto tex = [&](Int v) { return b.vtxTex0 ? b.vtxTex0[v] : Vec2(0, 0); };
  const Int quadBit = Int(MESH_QUAD_BIT);
  Mems<Byte> grouped;
  grouped.setCount(b.tris + b.quads);
  for (Int i = 0; i < grouped.count; i++) grouped[i] = 0;
  auto slot = [&](Int face) { return (face & quadBit) ? b.tris + (face & ~quadBit) : face; };
  _Memc<Int> group;

  auto attach = [&]() {
    Int bestK = -1;  // the position in the group (a quad's face code is negative)
    float bestDist = 0;
    for (Int k = 0; k < group.count; k++) {
      const Int f = group[k];
      float d;
      if (f & quadBit) {
        const VecI4& q = b.quadInd[f & ~quadBit];
        d = Dist(uv, Quad2(tex(q.x), tex(q.y), tex(q.z), tex(q.w)));
      } else {
        const VecI& t = b.triInd[f];
        d = Dist(uv, Tri2(tex(t.x), tex(t.y), tex(t.z)));
      }
      if (bestK < 0 || d < bestDist) bestK = k, bestDist = d;
    }
    if (bestK < 0) return;
    const Int best = group[bestK];
    Int c[3];
    if (best & quadBit) {
      const VecI4& q = b.quadInd[best & ~quadBit];
      c[0] = q.x, c[1] = q.y, c[2] = q.w;
    } else {
      const VecI& t = b.triInd[best];
      c[0] = t.x, c[1] = t.y, c[2] = t.z;
    }
    const Vec2 t0 = tex(c[0]), e1 = tex(c[1]) - t0, e2 = tex(c[2]) - t0, r = uv - t0;
    const Vec &p0 = b.vtxPos[c[0]], &p1 = b.vtxPos[c[1]], &p2 = b.vtxPos[c[2]];
    float s = 0, t = 0;
    Vec point;
    // -1 is the right side zero with a regular system: the single solution (0, 0).
    const Int solved = Solve2(e1.x, e1.y, e2.x, e2.y, r.x, r.y, s, t);
    if (solved != 0)
      point = p0 + (p1 - p0) * s + (p2 - p0) * t;
    else
      point = (p0 + p1 + p2) / 3.0f;
    for (Int k = 0; k < group.count; k++) {
      const Int f = group[k];
      if (f & quadBit) {
        const VecI4& q = b.quadInd[f & ~quadBit];
        for (Int j = 0; j < 4; j++) b.vtxPos2[Corner(q, j)] = point;
      } else {
        const VecI& tr = b.triInd[f];
        for (Int j = 0; j < 3; j++) b.vtxPos2[Corner(tr, j)] = point;
      }
    }
  };

  auto grow = [&](Int start) {
    group.clear();
    group.add(start);
    grouped[slot(start)] = 1;
    for (Int k = 0; k < group.count; k++) {
      const Int f = group[k];
      const Int sides = (f & quadBit) ? 4 : 3;
      for (Int j = 0; j < sides; j++) {
        const Int n = (f & quadBit) ? (b.quadAdjFace ? Corner(b.quadAdjFace[f & ~quadBit], j) : -1)
                                    : (b.triAdjFace ? Corner(b.triAdjFace[f], j) : -1);
        if (n == -1) continue;
        const Int sl = slot(n);
        if (sl < 0 || sl >= grouped.count || grouped[sl]) continue;
        grouped[sl] = 1;
        group.add(n);
      }
    }
    attach();
  };

  for (Int t = b.tris - 1; t >= 0; t--)
    if (!grouped[t]) grow(t);
  for (Int q = b.quads - 1; q >= 0; q--)
    if (!grouped[b.tris + q]) grow(q | quadBit);
}

void MaterialLeafClass::update(const GuiCtx& ctx) {
  ClosableWindow::update(ctx);
  if (hidden) return;
  ModelEditorClass& e = ModelEditor;
  MeshLod& lod = e.mesh;
  const Int part = e.part >= 0 && e.part < lod.parts.count ? e.part : -1;

  ImagePtr shownImage;
  if (part >= 0 && lod.parts[part].materials[0]) shownImage = lod.parts[part].materials[0]->base0;
  if (!shownImage)
    for (Int i = 0; i < lod.parts.count; i++)
      if (lod.parts[i].materials[0] && lod.parts[i].materials[0]->base0) {
        shownImage = lod.parts[i].materials[0]->base0;
        break;
      }
  if (!shownImage && MaterialEditor.edited) shownImage = MaterialEditor.edited->base0;
  if (image.image != shownImage) image.set(shownImage);

  const Mouse& ms = TheMouse;
  if (TheGui.mouseFocus != &image || !(ms.buttons[0] & KEY_ON)) return;
  if (ms.buttons[0] & KEY_PUSHED) ModelSnapshot.take();
  const Vec2 topLeft = image.absPos();
  const float w = image.rect.max.x - image.rect.min.x, h = image.rect.max.y - image.rect.min.y;
  if (w <= 0 || h <= 0) return;
  Vec2 uv((ms.pos.x - topLeft.x) / w, (topLeft.y - ms.pos.y) / h);
  uv.sat();
  for (Int i = lod.parts.count - 1; i >= 0; i--)
    if (part < 0 || i == part) {
      setLeafAttachment(lod.parts[i], uv);
      lod.parts[i].setRender(true);
    }
}

// ---------------------------------------------------------------- transform panel

TransPanelClass::TransPanelClass() {
  base.identity();
  preview.identity();
}

void TransPanelClass::show() {
  if (hidden) {
    for (Int i = 0; i < 3; i++) buttons[i].set(false, true);
    base.identity();
    angle = 0;
    vec = ModelEditor.transformKind == 1 ? Vec(1, 1, 1) : Vec(0, 0, 0);
    apply();
    showValues();
  }
  ClosableWindow::show();
}

void TransPanelClass::hide() {
  if (!hidden) preview.identity();
  ClosableWindow::hide();
}

Vec TransPanelClass::pivotPoint() const {
  const Int i = pivot.selection;
  if (i == 7) return Vec(0, 0, 0);
  if (i == 8) return ActiveCamera.at;
  const Mesh& mesh = ModelEditor.mesh;
  const Int part = ModelEditor.part;
  Box box = mesh.box;
  if (part >= 0 && part < mesh.parts.count && !mesh.parts[part].base.getBox(box)) box = mesh.box;
  const Vec c = (box.min + box.max) * 0.5f;
  Vec p = c;
  switch (i) {
    case 1: p.x = box.min.x; break;
    case 2: p.x = box.max.x; break;
    case 3: p.y = box.min.y; break;
    case 4: p.y = box.max.y; break;
    case 5: p.z = box.min.z; break;
    case 6: p.z = box.max.z; break;
    default: break;
  }
  return p * base;
}

void TransPanelClass::apply() {
  preview = base;
  switch (ModelEditor.transformKind) {
    case 0:
      preview.pos += vec;
      break;
    case 1: {
      const Vec p = pivotPoint();
      preview.pos -= p;
      preview.scale(vec);
      preview.pos += p;
    } break;
    case 2: {
      const float a = float(angle * 0.017453292519943295);
      const Int on = Int(buttons[0].on != 0) + Int(buttons[1].on != 0) + Int(buttons[2].on != 0);
      const Vec p = pivotPoint();
      if (on == 1) {
        preview.pos -= p;
        if (buttons[0].on)
          preview.rotateX(a);
        else if (buttons[1].on)
          preview.rotateY(a);
        else
          preview.rotateZ(a);
        preview.pos += p;
      } else if (vec.x != 0 || vec.y != 0 || vec.z != 0) {
        // A rotation needs a unit axis; the panel's vector may have any length.
        Vec axis = vec;
        axis.normalize();
        preview.pos -= p;
        preview.rotate(axis, -a);
        preview.pos += p;
      }
    } break;
    default:
      break;
  }
}

void TransPanelClass::showValues() {
  switch (ModelEditor.transformKind) {
    case 0:
    case 1: {
      TextLine* l = &lines[ModelEditor.transformKind == 0 ? 0 : 3];
      l[0].set(FormatReal(vec.x, 3, 0), true);
      l[1].set(FormatReal(vec.y, 3, 0), true);
      l[2].set(FormatReal(vec.z, 3, 0), true);
    } break;
    case 2:
      lines[6].set(FormatReal(angle, 3, 0), true);
      break;
    default:
      break;
  }
}

void TransPanelClass::update(const GuiCtx& ctx) {
  ClosableWindow::update(ctx);
  const Keyboard& k = TheKeyboard;
  Mouse& ms = TheMouse;
  ModelEditorClass& e = ModelEditor;
  if (!hidden && (TheGui.activeWindow == this || !TheGui.activeWindow) && !k.ctrl && !k.shift && !k.alt && !k.win &&
      k.key == OS::VK_RETURN)
    buttons[3].push();

  if (!e.views.active || !(ms.buttons[1] & KEY_ON)) return;
  if (hidden) {
    if (CurrentMode() == 1 && e.mode == 0 && !e.selVtxs.count && !e.selFaces.count && e.meshTool() == 0)
      e.toggleTool(1);
    return;
  }
  const Vec2 d = ms.delta;
  const Bool toggles = buttons[0].on || buttons[1].on || buttons[2].on;
  switch (e.transformKind) {
    case 2: {
      const Vec forward = ActiveCamera.matrix.z;
      if (!Equal(vec, forward, 0.01f)) {
        base = preview;
        vec = forward;
        angle = 0;
      }
      angle += (d.x + d.y) * 30;
    } break;
    case 1: {
      const float f = ScaleFactor(d.x + d.y);
      if (!toggles || buttons[0].on) vec.x *= f;
      if (!toggles || buttons[1].on) vec.y *= f;
      if (!toggles || buttons[2].on) vec.z *= f;
    } break;
    case 0: {
      Vec move;
      if (!k.ctrl) {
        move = ScreenToDir(d, ActiveCamera.dist);
      } else {
        const Vec2& s = DisplayView.screenScale;
        move = ViewMatrix.z * (d.x * s.x + d.y * s.y);
        if (D.viewMode < 3) move *= ActiveCamera.dist;
      }
      if (!toggles || buttons[0].on) vec.x += move.x;
      if (!toggles || buttons[1].on) vec.y += move.y;
      if (!toggles || buttons[2].on) vec.z += move.z;
    } break;
    default:
      break;
  }
  ms.freeze();
  apply();
  showValues();
}

// ---------------------------------------------------------------- LOD window

void MeshEditLodClass::hide() {
  billboard.hide();
  ClosableWindow::hide();
}

void MeshEditLodClass::update(const GuiCtx& ctx) {
  ClosableWindow::update(ctx);
  if (hidden) return;
  ModelEditorClass& e = ModelEditor;
  if (e.lod >= 0 && e.lod < e.mesh.lodCount()) {
    const float d = TextToReal(distance.text.data);
    e.mesh.lod(e.lod).dist = d * d;
  }
}

namespace {
Int PowerOf10(Int index) {
  Int v = 1;
  for (Int i = 0; i < index; i++) v *= 10;
  return v;
}
}  // namespace

Int MeshEditLodClass::distanceScale() const { return PowerOf10(multipliers[0].selection); }
Int MeshEditLodClass::distanceScale2() const { return PowerOf10(multipliers[1].selection); }

// ---------------------------------------------------------------- controls

namespace {

void ApplyPushed(void*) { TransPanel.apply(); }

template <class W>
void MakeWindow(W& w, const Rect& r, const Char* title) {
  w.create(r, title);
  w.flags |= WIN_MOVABLE;
  TheGui.desktop->addChild(&w);
}

}  // namespace

void AddMeshToolChecks(MenuNode& mesh) {
  const Char* const checks[3][2] = {{u"Cloth", u"Edit"}, {u"Tree Leaf Attachment", u"Manual"},
                                    {u"Texture Transform", u"Custom"}};
  for (const auto& c : checks) mesh.add(c[0]).add(c[1]).item.flag(MENU_TOGGLE);
}

void CreateModelTools() {
  if (!TheGui.desktop) return;
  // The combo boxes keep the text arrays.
  static const Char* const multipliers[4] = {u"x1", u"x10", u"x100", u"x1000"};
  static const Char* const pivots[9] = {u"Center", u"Left", u"Right", u"Bottom", u"Top",
                                 u"Back",   u"Front", u"Origin", u"Camera Target"};

  MakeWindow(AnimationLength, Rect(-0.4f, -0.1f, 0.4f, 0.1f), u"Animation Length");
  AnimationLength.text.create(Rect(0.02f, -0.08f, 0.4f, -0.02f));
  AnimationLength.addChild(&AnimationLength.text);

  MakeWindow(MaterialLeaf, Rect(-0.4f, -0.4f, 0.4f, 0.4f), u"Leaf Material");
  MaterialLeaf.image.create(ImagePtr(), Rect(0.02f, -0.74f, 0.76f, -0.02f));
  MaterialLeaf.addChild(&MaterialLeaf.image);

  MakeWindow(FurLength, Rect(-0.4f, -0.1f, 0.4f, 0.1f), u"Fur Length");
  MakeWindow(TexMap, Rect(-0.4f, -0.1f, 0.4f, 0.1f), u"Texture Mapping");

  DestructGenerate.create(Rect(D.w - 0.7f, -0.2f, D.w - 0.02f, 0.3f), u"Destructible");
  TheGui.desktop->addChild(&DestructGenerate);
  if (!DestructGenerate.props.count) {
    const struct {
      UInt type, offset, size;
      const Char* name;
    } rows[5] = {{DATA_BOOL, UInt(offsetof(DestructSettings, flag0)), 1, u"Join"},
                 {DATA_BOOL, UInt(offsetof(DestructSettings, flag1)), 1, u"Physics"},
                 {DATA_INT, UInt(offsetof(DestructSettings, value0)), 4, u"Pieces"},
                 {DATA_INT, UInt(offsetof(DestructSettings, value1)), 4, u"Steps"},
                 {DATA_REAL, UInt(offsetof(DestructSettings, scale)), 4, u"Scale"}};
    for (const auto& r : rows)
      static_cast<Property*>(DestructGenerate.props.addNew())->create(DataMember(r.type, r.offset, r.size), r.name);
  }
  AddProperties(DestructGenerate.props, DestructGenerate, Vec2(0.01f, -0.01f), nullptr, 0.25f);
  for (Int i = DestructGenerate.props.count - 1; i >= 0; i--) DestructGenerate.props[i].toGui(&DestructSetts);

  TransPanelClass& t = TransPanel;
  MakeWindow(t, Rect(-D.w + 0.02f, -0.3f, -D.w + 0.72f, 0.3f), u"Transform");
  const Char* const toggles[6] = {u"X", u"Y", u"Z", u"Apply", u"Reset", u"Close"};
  for (Int i = 0; i < 6; i++) {
    const float x = 0.02f + i * 0.11f;
    t.buttons[i].create(Rect(x, -0.08f, x + 0.1f, -0.02f), toggles[i]);
    if (i < 3) t.buttons[i].mode = BUTTON_TOGGLE;
    t.addChild(&t.buttons[i]);
  }
  t.buttons[3].setFunc(ApplyPushed);
  for (Int i = 0; i < 7; i++) {
    const float y = -0.1f - i * 0.055f;
    t.lines[i].create(Rect(0.3f, y - 0.05f, 0.66f, y));
    t.addChild(&t.lines[i]);
  }
  t.pivot.create(Rect(0.02f, -0.15f, 0.28f, -0.1f));
  t.pivot.setData(pivots, 9);
  t.pivot.set(0, true);
  t.addChild(&t.pivot);

  MeshEditLodClass& l = MeshEditLod;
  MakeWindow(l, Rect(-D.w + 0.02f, -0.3f, -D.w + 0.72f, 0.3f), u"LOD");
  for (Int i = 0; i < 2; i++) {
    l.multipliers[i].create(Rect(0.4f, -0.14f - i * 0.06f, 0.66f, -0.09f - i * 0.06f));
    l.multipliers[i].setData(multipliers, 4);
    l.multipliers[i].set(0, true);
    l.addChild(&l.multipliers[i]);
  }
  l.distance.create(Rect(0.02f, -0.08f, 0.38f, -0.02f));
  l.addChild(&l.distance);
  MakeWindow(l.billboard, Rect(-0.3f, -0.1f, 0.3f, 0.1f), u"Billboard");

  MeshSimplifyClass& s = MeshSimplify;
  MakeWindow(s, Rect(-D.w + 0.02f, -0.3f, -D.w + 0.72f, 0.3f), u"Simplify");
  if (!s.props.count) {
    static float values[3] = {0.9f, 0.02f, 0.05f};
    static Bool showOn = true;
    const Char* const names[3] = {u"Normal Cos", u"Pos Distance", u"Normal Distance"};
    for (Int i = 0; i < 3; i++) {
      Property& p = *static_cast<Property*>(s.props.addNew());
      p.create(DataMember(DATA_REAL, UInt(i * sizeof(float)), 4), names[i]);
      p.toGui(values);
    }
    Property& p = *static_cast<Property*>(s.props.addNew());
    p.create(DataMember(DATA_BOOL, 0, 1), u"Show");
    p.toGui(&showOn);
  }
  AddProperties(s.props, s, Vec2(0.01f, -0.01f), nullptr, 0.25f);
  const Char* const labels[6] = {u"Size", u"Values", u"", u"", u"", u""};
  for (Int i = 0; i < 6; i++) {
    s.texts[i].create(Rect(0.02f + (i % 2) * 0.3f, -0.3f - (i / 2) * 0.05f, 0.3f + (i % 2) * 0.3f, -0.25f - (i / 2) * 0.05f),
                      labels[i]);
    s.addChild(&s.texts[i]);
  }

  for (GuiObj* w : {static_cast<GuiObj*>(&AnimationLength), static_cast<GuiObj*>(&MaterialLeaf),
                    static_cast<GuiObj*>(&FurLength), static_cast<GuiObj*>(&TexMap),
                    static_cast<GuiObj*>(&DestructGenerate), static_cast<GuiObj*>(&t), static_cast<GuiObj*>(&l),
                    static_cast<GuiObj*>(&l.billboard), static_cast<GuiObj*>(&s)})
    w->hide();
  t.preview.identity();
}

void DeleteModelTools() {
  // The rows go with their windows; the next creation makes them again.
  MeshSimplify.del();
  MeshSimplify.props.clear();
  DestructGenerate.props.clear();
  MeshSimplify.ready = 0;
  MeshSimplify.source.del();
  MeshSimplify.work.del();
  MeshSimplify.shown.del();
  MeshSimplify.sourceMaterial.clear();
  MeshEditLod.billboard.del();
  for (GuiObj* w : {static_cast<GuiObj*>(&MeshEditLod), static_cast<GuiObj*>(&TransPanel),
                    static_cast<GuiObj*>(&DestructGenerate), static_cast<GuiObj*>(&TexMap),
                    static_cast<GuiObj*>(&FurLength), static_cast<GuiObj*>(&MaterialLeaf),
                    static_cast<GuiObj*>(&AnimationLength)})
    w->del();
  TransPanel.base.identity();
  TransPanel.preview.identity();
  TransPanel.vec = Vec(0, 0, 0);
  TransPanel.angle = 0;
  DestructSetts.material.clear();
}

}  // namespace Edit
}  // namespace OE
