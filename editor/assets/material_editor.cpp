/*
 * Edits one material through a window of widgets and previews it on a ball. While the window is
 * visible, update() writes the widgets into the edited material each frame through fromGui(), so
 * code that switches materials has to call toGui() before the next update, or the old widget
 * values land in the new material. The edited material is either one of the cache or the window's
 * own, used when none is given or the cache cannot supply one. The button and dialog callbacks
 * work on the global MaterialEditor and reach the rest of the editor through its virtual hooks.
 */
#include "editor/assets/material_editor.h"

#include <cmath>

#include "editor/frame/editor_mode.h"
#include "engine/app/display.h"
#include "engine/app/fatal.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/enum.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "engine/graphics/mesh_tech.h"
#include "engine/gui/gui.h"
#include "engine/math/ball.h"
#include "engine/render/renderer.h"

namespace OE {
namespace Edit {

// ---------------------------------------------------------------- slider table

Int SliderValueIndex(Int slider) {
  // Slider 11 edits float 11, but slider 12 edits float 13 and slider 14 edits float 15, the last
  // of the block. The -1 for a slider out of range must not be used as an index.
  if (slider < 0 || slider >= MATERIAL_SLIDERS) return -1;
  return slider <= 11 ? slider : slider + 1;  // float 12 is not edited
}

float SliderToValue(Int slider, float p) {
  const float q = 1 - p;
  switch (slider) {
    case 11: return q * 0.09f;
    case 12: {
      const float s = 1 + 6 * q;
      return s * s;
    }
    default: return q;
  }
}

// Inverse of SliderToValue(), and the two have to change together: a mismatch would alter a
// material merely by showing it, since fromGui() reads back what toGui() placed. 11.111111 is 1 /
// 0.09, and for slider 12 the value 16 gives 1 - (4 - 1) / 6 = 0.5. Nothing is clamped here.
float ValueToSlider(Int slider, float v) {
  switch (slider) {
    case 11: return 1 - v * 11.111111f;
    case 12: return 1 - (std::sqrt(v) - 1) / 6;
    default: return 1 - v;
  }
}

namespace {

// Opens the quotation mark that the matching SlotHelps entry closes; SlotDescription() puts the
// texture name between them. Both tables are indexed by slot number.
const Char* const SlotNames[MSLOTS] = {u"Base0: \"", u"Base1: \"",      u"Detail: \"",
                                       u"Macro: \"", u"Reflection: \"", u"LightMap: \""};
const Char* const SlotHelps[MSLOTS] = {
    u"\"\nPress RMB to remove\n\nBase0 contains data packed in following order:\nRGB, Alpha/Bump",
    u"\"\nPress RMB to remove\n\nBase1 contains data packed in following order:\nSpecular, NormalY, Alpha/Glow, "
    u"NormalX",
    u"\"\nPress RMB to remove\n\nThis slot accepts:\n-1 Channel Monochrome Color\n-Bump Map or Normal Map",
    u"\"\nPress RMB to remove\n\nThis slot accepts:\n-3 Channel RGB Color",
    u"\"\nPress RMB to remove\n\nThis slot accepts:\n-3 Channel RGB Color (Cube Format)\n\nIt can be:\n\n1 square "
    u"image\n\n1 image wich has 6 images in 1 row in following order:\nLeft, Forward, Right, Back, Down, Up\n\n6 "
    u"images with following file names:\n*.left.*, *.forward.*, *.right.*, *.back.*, *.down.*, *.up.*\n\n6 images "
    u"with following file names:\n*.l.*, *.f.*, *.r.*, *.b.*, *.d.*, *.u.*",
    u"\"\nPress RMB to remove\n\nThis slot accepts:\n-3 Channel RGB Color",
};
const Char* const SlotCaptions[MSLOTS] = {u"Base0", u"Base1", u"Detail", u"Macro", u"Reflection", u"LightMap"};
// In slider order, not block order: from entry 12 on, the float behind a caption lies one place
// further, as SliderValueIndex() maps it.
const Char* const SliderCaptions[MATERIAL_SLIDERS] = {
    u"Red", u"Green", u"Blue", u"Alpha", u"Emit R", u"Emit G", u"Emit B", u"Specular",
    u"Param 1", u"Glow", u"Normal", u"Bump", u"Detail Scale", u"Detail Power", u"Param 3"};

// The sliders address the material as a plain float array starting at its colour, so those members
// must stay contiguous and in this order in Material.
float* Block(Material& m) { return &m.color.x; }

Str ImageName(const ImagePtr& image) {
  const Char* name = image ? Images.name(image.image) : nullptr;
  return name ? Str(name) : Str();
}

// The preview: the first mesh under a light from above, turned by the rotation.
void CollectPreview() {
  // The renderer calls this back for its passes, and only the collecting one may add the light and
  // the mesh.
  if (TheRenderer.pass != RENDER_COLLECT) return;
  MaterialEditorClass& e = MaterialEditor;
  AddEditorSun();
  Matrix m;
  m.identity();
  m.rotateXY(e.rotation.y, e.rotation.x);
  e.meshes[0].draw(m, Vec(0, 0, 0), Vec(0, 0, 0), !TheRenderer.additiveLight);
}

void DrawPreview(Viewport&) {
  MaterialEditorClass& e = MaterialEditor;
  if (!e.meshes[0].parts.count) return;
  // Render data is built here and not in create(), and only when the first part has no vertices
  // for drawing yet.
  if (!e.meshes[0].parts[0].render.vtxs()) e.meshes[0].setRender();  // made on the first draw
  // The preview always draws forward: under a deferred main type the parts get no forward set,
  // and an opaque material would go to the blend list, mixed by its alpha with the last frame.
  for (Int i = 0; i < e.meshes[0].parts.count; i++) {
    // The material pointer is compared first, so parts are rebound only when another material is
    // edited. The shader set is chosen on every draw, because fromGui() can change the technique
    // while the pointer stays the same.
    MeshPart& p = e.meshes[0].parts[i];
    if (p.materials[0] != e.edited) p.setMaterial(e.edited, 0);
    const Material* m[4] = {p.materials[0], p.materials[1], p.materials[2], p.materials[3]};
    p.forwardSet = GetShaderTechForMaterial(m, p.render.flags, 0, 1);
  }
  e.camera.set();
  // The main type is remembered and put back after the preview, since the renderer is shared with
  // the other views.
  const Byte type = TheRenderer.mainType;
  TheRenderer.type(RT_FORWARD);
  TheRenderer(CollectPreview);
  TheRenderer.type(type);
}

void BigPreviewToggled(void*) { MaterialEditor.bigWindow.toggleActivate(); }
void ApplyPushed(void*) { MaterialEditor.apply(); }
void NextPushed(void*) { MaterialEditor.pickNext(); }
void NewPushed(void*) { MaterialEditor.set(MaterialPtr()); }
void SavePushed(void*) {
  MaterialEditor.setDialogFolder();
  MaterialEditor.io.save();
}
void OpenPushed(void*) {
  MaterialEditor.setDialogFolder();
  MaterialEditor.io.load();
}
// Pulls the widgets in first, so the file holds what is on screen. A failed write ends here, with
// the edited material unswitched and saved() not called.
void Saved(Str path, void*) {
  MaterialEditorClass& e = MaterialEditor;
  e.fromGui();
  if (!e.edited->save(path)) return;
  // The own material has no cache entry, so after its first save editing moves to the cached
  // material of the new file. If the cache cannot load it, the own one stays edited.
  if (e.edited == MaterialPtr(&e.own)) {
    MaterialPtr m(MaterialCache.get(path, nullptr, true));
    if (m) {
      // Drops the reference that get() counted; m and then edited hold their own.
      MaterialCache.decRef(m.material);
      e.edited = m;
    }
  }
  e.toGui(true);
  e.saved();
}
void Loaded(Str path, void*) { MaterialEditor.open(path); }

// The names of the user enums, kept for their combo boxes.
Mems<const Char8*> UserTypeNames, UserShaderNames;

// The combo box receives pointers to the enum's own name strings, so the enum has to outlive it. A
// missing or empty enum leaves the box without choices.
void FillEnum(ComboBox& combo, const Enum* e, Mems<const Char8*>& names) {
  if (!e || e->count <= 0) {
    combo.clear();
    return;
  }
  names.setCount(e->count);
  for (Int i = 0; i < e->count; i++) names[i] = e->elements[i].name;
  combo.setData(names.data, e->count);
}

}  // namespace

Str SlotDescription(Int slot, Str textureName) {
  if (slot < 0 || slot >= MSLOTS) return Str();
  return Str(SlotNames[slot]) + textureName + SlotHelps[slot];
}

// ---------------------------------------------------------------- the window

MaterialEditorClass::MaterialEditorClass() { edited.material = &own; }  // own is not a cache element

MaterialEditorClass::~MaterialEditorClass() { edited.clear(); }

// Returns a reference, so callers can empty the slot in place. An index without a case falls back
// to base0.
ImagePtr& MaterialEditorClass::slotTexture(Material& m, Int slot) {
  switch (slot) {
    case MSLOT_BASE1: return m.base1;
    case MSLOT_DETAIL: return m.detailMap;
    case MSLOT_MACRO: return m.macroMap;
    case MSLOT_REFLECTION: return m.reflectionMap;
    case MSLOT_LIGHTMAP: return m.lightMap;
    default: return m.base0;
  }
}

void MaterialEditorClass::hide() {
  ClosableWindow::hide();
  bigWindow.hide();
}

// A null material means a new one: the own material is reset and edited. The hook changed() is not
// called here, unlike in open().
void MaterialEditorClass::set(MaterialPtr m) {
  if (m) {
    edited = m;
  } else {
    own.reset();
    edited = &own;
  }
  m.clear();
  toGui(false);
  activate();
}

// Steps to the entry after the edited one and wraps round: with three entries, index 2 leads to (2
// + 1) % 3 = 0. If the edited material is not in the list the first entry is taken, and an empty
// list starts a new material.
void MaterialEditorClass::cycle(_Memc<MaterialPtr> list) {
  for (Int i = 0; i < list.count; i++)
    if (list[i] == edited) {
      set(list[(i + 1) % list.count]);
      return;
    }
  set(list.count ? list[0] : MaterialPtr());
}

void MaterialEditorClass::open(Str name) {
  name = InDataFolder(name);
  if (name.data && IsAbsolutePath(name.data)) io.path(FolderPart(name), Str());
  io.nameField.set(StripExt(FileNamePart(name)), true);

  // A material already in the cache is loaded again into the same object, so its other holders
  // keep a valid pointer and share the result. Otherwise the cache loads it, and only if that
  // fails does the own material take the file.
  if (Material* cached = MaterialCache.find(name, nullptr, true)) {
    cached->load(name);
    edited = cached;
    MaterialCache.decRef(cached);  // the find's reference; edited holds its own
  } else if (Material* loaded = MaterialCache.get(name, nullptr, true)) {
    edited = loaded;
    MaterialCache.decRef(loaded);
  } else {
    own.load(name);
    edited = &own;
  }
  toGui(false);
  activate();
  changed();
}

// Has to cover every value that fromGui() writes back, because a widget left out here would carry
// the previous material's value into this one. The title shows the cache name, or nothing after
// the dash for a material without one.
void MaterialEditorClass::toGui(Bool quiet) {
  Material& m = *edited;
  const Char* name = MaterialCache.name(edited.material, GetDataFolder());
  setTitle(PickLanguageText(u"Material - ", 21, u" Materia\u0142 - ") + (name ? name : u""));
  tech.set(Int(m.technique), quiet);
  flag.set(m.cull, quiet);
  const float* v = Block(m);
  for (Int k = 0; k < MATERIAL_SLIDERS; k++) sliders[k].setOffsetNorm(ValueToSlider(k, v[SliderValueIndex(k)]), quiet);
  for (Int s = 0; s < MSLOTS; s++) slots[s].set(slotTexture(m, s));
  userType.set(Str(m.userTypeName), false, quiet);
  userShader.set(Str(m.userShaderName), false, quiet);
}

void MaterialEditorClass::fromGui() {
  Material& m = *edited;
  // Without a selection the technique is kept, as -1 must not be converted to an unsigned value.
  if (tech.selection >= 0) m.technique = UInt(tech.selection);
  m.cull = flag.on != 0;
  float* v = Block(m);
  for (Int k = 0; k < MATERIAL_SLIDERS; k++) v[SliderValueIndex(k)] = SliderToValue(k, sliders[k].offsetNorm());
  m.userTypeName = userType.button.text;
  m.userShaderName = userShader.button.text;
  // Runs last, once all the new values are in place.
  m.validate();
}

void MaterialEditorClass::update(const GuiCtx& ctx) {
  ClosableWindow::update(ctx);
  Mouse& ms = TheMouse;

  // The preview camera follows the mouse; the right button turns the object.
  if (TheGui.mouseFocus && (TheGui.mouseFocus == &viewport || TheGui.mouseFocus == &bigViewport)) {
    if (ms.buttons[0] & KEY_PUSHED) ms.restartMotion();
    // transformByMouse() works on the global active camera, so the preview camera is swapped in,
    // moved, copied back and the former one restored. Without the restore the other views would
    // follow this mouse movement.
    const Camera saved = ActiveCamera;
    camera.set();
    Camera::transformByMouse(0.45f, 0.9f, (ms.buttons[0] & KEY_ON) ? 3 : 1);
    camera = ActiveCamera;
    saved.set();
    if (ms.buttons[1] & KEY_ON) {
      rotation.x -= ms.delta.x;
      rotation.y += ms.delta.y;
    }
  }

  // A right click on a slot image empties the slot.
  if (TheGui.activeWindow == this && (ms.buttons[1] & KEY_PUSHED))
    for (Int s = 0; s < MSLOTS; s++)
      if (TheGui.mouseFocus == &slots[s]) {
        // The hook has to run before the texture is cleared, while the material still has its old
        // state, and changed() after it. The slot widget keeps an image of its own and is emptied
        // separately.
        beforeChange();
        slotTexture(*edited, s).clear();
        slots[s].set(ImagePtr());
        changed();
        break;
      }

  // Hidden widgets must not write to the material, which other editors may be working with
  // meanwhile.
  if (!ctx.hidden && !hidden) {
    fromGui();
    for (Int s = 0; s < MSLOTS; s++)
      if (TheGui.mouseFocus == &slots[s]) slots[s].setDesc(SlotDescription(s, ImageName(slotTexture(*edited, s))));
  }

  // Follows the real state of the large window, since hide() closes it without this button.
  buttons[9].set(!bigWindow.hidden, true);
  // The alpha of Base0 is shown as transparency only without a Base1 texture; a material with both
  // may pack something else there, as the slot help describes.
  slots[MSLOT_BASE0].alphaMode = edited->hasAlpha() && !edited->base1 ? 1 : 0;
}

// ---------------------------------------------------------------- controls

void MaterialEditorClass::create() {
  Desktop* desktop = TheGui.desktop;
  if (!desktop) return;
  Window::create(Rect(-D.w + 0.02f, -0.95f, -D.w + 1.0f, 0.9f), u"Material - ");
  flags |= WIN_MOVABLE;
  Window::buttons[2].show();  // the window's close button (the editor's own buttons hide the name)

  viewport.create(DrawPreview, this);
  viewport.setRect(Rect(0.02f, -0.45f, 0.45f, -0.02f));
  viewport.nearZ = 0.05f;
  viewport.farZ = 20;
  viewport.fov = 0.9f;
  addChild(&viewport);
  camera.setSpherical(Vec(0, 0, 0), 0, -0.3f, 0, 0.7f);
  // The ball is built once and kept if the controls are created again. It needs UVs and tangents
  // as well as normals, so that textured and bump-mapped materials can be shown.
  if (!meshes[0].parts.count) {
    meshes[0].create(1);
    meshes[0].parts[0].base.createBall(Ball(0.25f, Vec(0, 0, 0)), MESH_VTX_NORMAL | MESH_VTX_UV0 | MESH_VTX_TANGENT);
    meshes[0].setBox();
  }

  // Slots beside the preview, then the combo boxes, the buttons and the sliders.
  for (Int s = 0; s < MSLOTS; s++) {
    // Two columns and three rows: slot 3 lies in column 1 of row 1, at x = 0.73 and y = -0.18.
    const float x = 0.5f + (s % 2) * 0.23f, y = -0.02f - (s / 2) * 0.16f;
    slotTexts[s].create(Rect(x, y - 0.03f, x + 0.2f, y), SlotCaptions[s]);
    addChild(&slotTexts[s]);
    slots[s].create(ImagePtr(), Rect(x, y - 0.155f, x + 0.12f, y - 0.035f));
    addChild(&slots[s]);
  }

  const Char* const labels[4] = {u"Technique", u"User Type", u"User Shader", u"Cull"};
  ComboBox* const combos[3] = {&tech, &userType, &userShader};
  for (Int i = 0; i < 4; i++) {
    const float y = -0.52f - i * 0.05f;
    texts[i].create(Rect(0.02f, y - 0.045f, 0.3f, y), labels[i]);
    addChild(&texts[i]);
    if (i < 3) {
      combos[i]->create(Rect(0.3f, y - 0.045f, 0.7f, y));
      addChild(combos[i]);
    }
  }
  tech.setData(MaterialTechNames, MTECH_NUM);
  FillEnum(userType, MaterialUserTypeEnum, UserTypeNames);
  FillEnum(userShader, MaterialUserShaderEnum, UserShaderNames);
  flag.create();
  flag.setRect(Rect(0.3f, -0.71f, 0.34f, -0.67f));
  addChild(&flag);

  const Char* const buttonNames[12] = {u"New",  u"Open",     u"Save", u"Apply", u"Next",  u"Base",
                                       u"Refl.", u"Compress", u"Pow2", u"Large", u"Light", u"Reset"};
  void (*const buttonFuncs[12])(void*) = {NewPushed, OpenPushed, SavePushed, ApplyPushed, NextPushed, nullptr,
                                          nullptr,   nullptr,    nullptr,    BigPreviewToggled, nullptr, nullptr};
  // Two rows of six across 0.96, each button as wide as its label's share of its row (a label
  // as long as "Compress" runs past an even sixth).
  float widths[12];
  for (Int row = 0; row < 2; row++) {
    float sum = 0;
    for (Int i = row * 6; i < row * 6 + 6; i++) {
      TextStyle s = TheGui.textStyles[GUI_TS_BUTTON];
      s.size *= 0.05f;
      widths[i] = s.textWidth(buttonNames[i]) + 0.03f;
      sum += widths[i];
    }
    // The five gaps of 0.01 leave 0.91 for the six buttons. A row therefore starts at 0.02 and
    // ends at 0.98, whatever the labels measure.
    for (Int i = row * 6; i < row * 6 + 6; i++) widths[i] *= (0.96f - 5 * 0.01f) / sum;
  }
  float x = 0.02f;
  for (Int i = 0; i < 12; i++) {
    if (i == 6) x = 0.02f;
    const float y = -0.74f - (i / 6) * 0.06f;
    buttons[i].create(Rect(x, y - 0.05f, x + widths[i], y), buttonNames[i]);
    x += widths[i] + 0.01f;
    if (i == 7 || i == 8 || i == 9) buttons[i].mode = BUTTON_TOGGLE;
    if (buttonFuncs[i]) buttons[i].setFunc(buttonFuncs[i]);
    addChild(&buttons[i]);
  }

  for (Int k = 0; k < MATERIAL_SLIDERS; k++) {
    const float y = -0.88f - k * 0.055f;
    sliderTexts[k].create(Rect(0.02f, y - 0.05f, 0.3f, y), SliderCaptions[k]);
    addChild(&sliderTexts[k]);
    sliders[k].create();
    sliders[k].setRect(Rect(0.3f, y - 0.045f, 0.95f, y - 0.005f));
    sliders[k].setRange(0.2f, 1.2f);
    addChild(&sliders[k]);
  }

  io.create(u"mtrl", Str(), Str(), Loaded, Saved);
  // The file dialog and the large preview are children of the desktop, not of this window, which
  // is why hide() and del() have to deal with them separately.
  desktop->addChild(&io);
  io.hide();

  bigWindow.create(Rect(-0.6f, -0.6f, 0.6f, 0.6f), u"Material Preview");
  bigWindow.flags |= WIN_MOVABLE | WIN_RESIZABLE;
  bigViewport.create(DrawPreview, this);
  bigViewport.setRect(Rect(0.01f, -1.1f, 1.18f, -0.01f));
  bigViewport.nearZ = 0.05f;
  bigViewport.farZ = 20;
  bigViewport.fov = 0.9f;
  bigWindow.addChild(&bigViewport);
  desktop->addChild(&bigWindow);
  bigWindow.hide();

  desktop->addChild(this);
  Window::hide();
  // Comes last, because it fills widgets that must all exist by now, including the combo boxes
  // with their choices.
  toGui(true);
}

void MaterialEditorClass::del() {
  bigViewport.del();
  bigWindow.del();
  io.del();
  ClosableWindow::del();
}

}  // namespace Edit
}  // namespace OE
