#include "editor/assets/particle_editor.h"

#include "editor/assets/model_editor.h"
#include "engine/app/display.h"
#include "engine/core/chars.h"
#include "engine/core/file.h"
#include "engine/core/file_name.h"
#include "engine/core/file_replace.h"
#include "engine/core/file_system.h"
#include "engine/core/number_text.h"
#include "engine/gui/color_picker.h"
#include "engine/gui/gui.h"
#include "engine/gui/list.h"
#include "engine/render/particles_writer.h"

namespace OE {
namespace Edit {

namespace {

using Entry = ParticleEditorClass::PaletteEntry;
using Source = ParticleEditorClass::Source;

void RemovePushed(void* user) {
  Entry* e = static_cast<Entry*>(user);
  if (e && e->owner) e->owner->removeEntry(*e);
}

// Any widget of the windows changed: the emitter takes it in the next update.
void Changed(void* user) { static_cast<ParticleEditorClass*>(user)->changed = true; }

void Listen(Property& row, ParticleEditorClass& pe) {
  row.textLine.func = row.checkBox.func = row.combo.func = Changed;
  row.textLine.user = row.checkBox.user = row.combo.user = &pe;
  if (row.picker) {
    row.picker->func = Changed;
    row.picker->user = &pe;
  }
}

// Groups A, C and B in that order, each from its last row.
template <class F>
void EachRow(ParticleEditorClass& pe, F f) {
  for (Memb<Property>* g : {&pe.groupA, &pe.groupC, &pe.groupB})
    for (Int i = g->count - 1; i >= 0; i--) f((*g)[i]);
}

Property& AddRow(Memb<Property>& group, UInt type, UInt offset, UInt size, const Char* name) {
  Property& p = *static_cast<Property*>(group.addNew());
  p.create(DataMember(type, offset, size), name);
  if (type == DATA_COLOR) p.setColor();
  return p;
}

Property& AddRow(Memb<Property>& group, const DataMember& m, const Char* name) {
  Property& p = *static_cast<Property*>(group.addNew());
  p.create(m, name);
  return p;
}

template <class M>
UInt At(M Particles::*m) {
  return MemberOffset(m);
}

// The particle count: setting it resizes the particle array.
Str CountText(const void* r) { return FormatInt(static_cast<const Particles*>(r)->count); }
void SetCount(void* r, const Char* t) { static_cast<Particles*>(r)->setCount(TextToInt(t)); }

// A shape source's place and size: a point's position; a ball's centre and radius; a box's
// centre and its size along the three axes.
Str ShapePosText(const void* r) {
  const Shape& s = static_cast<const Source*>(r)->shape;
  switch (s.type) {
    case SHAPE_POINT: return Str() + s.point;
    case SHAPE_BALL: return Str() + s.ball.pos;
    case SHAPE_BOX: return Str() + (s.box.min + s.box.max) * 0.5f;
    default: return Str();
  }
}
void SetShapePos(void* r, const Char* t) {
  Shape& s = static_cast<Source*>(r)->shape;
  const Vec v = TextToVec(t);
  switch (s.type) {
    case SHAPE_POINT: s.point = v; break;
    case SHAPE_BALL: s.ball.pos = v; break;
    case SHAPE_BOX: {
      const Vec half = (s.box.max - s.box.min) * 0.5f;
      s.box.min = v - half;
      s.box.max = v + half;
      break;
    }
    default: break;
  }
}
Str ShapeSizeText(const void* r) {
  const Shape& s = static_cast<const Source*>(r)->shape;
  switch (s.type) {
    case SHAPE_BALL: return FormatReal(s.ball.r);
    case SHAPE_BOX: return Str() + (s.box.max - s.box.min);
    default: return Str();
  }
}
void SetShapeSize(void* r, const Char* t) {
  Shape& s = static_cast<Source*>(r)->shape;
  switch (s.type) {
    case SHAPE_BALL: {
      const float v = TextToReal(t);
      s.ball.r = v > 0 ? v : 0;
      break;
    }
    case SHAPE_BOX: {
      const Vec size = TextToVec(t);
      const Vec half(size.x > 0 ? size.x / 2 : 0, size.y > 0 ? size.y / 2 : 0, size.z > 0 ? size.z / 2 : 0);
      const Vec c = (s.box.min + s.box.max) * 0.5f;
      s.box.min = c - half;
      s.box.max = c + half;
      break;
    }
    default: break;
  }
}

DataMember Computed(UInt type, Str (*text)(const void*), void (*set)(void*, const Char*)) {
  DataMember m(type, 0, type == DATA_INT ? 4 : sizeof(Str));
  m.textFunc = text;
  m.setFunc = set;
  return m;
}

Source* SelectedSource(ParticleEditorClass& pe) {
  const Int s = pe.sourceCombo.selection;
  return s >= 0 && s < pe.sources.count ? &pe.sources[s] : nullptr;
}

// The shape rows show the selected shape source; they are hidden for the other sources.
void ShowShapeRows(ParticleEditorClass& pe) {
  Source* s = SelectedSource(pe);
  const Bool shape = s && (s->kind == 1 || s->kind == 2);
  for (Int i = 0; i < pe.shapeRows.count; i++) {
    Property& row = pe.shapeRows[i];
    const Bool on = shape && (i == 0 || s->shape.type != SHAPE_POINT);
    for (GuiObj* o : {static_cast<GuiObj*>(&row.label), static_cast<GuiObj*>(&row.textLine)})
      if (on)
        o->show();
      else
        o->hide();
    if (on) row.toGui(s);
  }
}

void SourceChosen(void* user) {
  ParticleEditorClass& pe = *static_cast<ParticleEditorClass*>(user);
  ShowShapeRows(pe);
  pe.changed = true;
}

void ShowImageName(ParticleEditorClass& pe) {
  const Char* name = pe.image ? Images.name(pe.image) : nullptr;
  pe.imageText.set(name && *name ? SkipStartPath(Str(name), GetDataFolder()) : Str(u"(none)"));
}

}  // namespace

ParticleEditorClass::ParticleEditorClass()
    : palette(Int(sizeof(PaletteEntry)), 32, ElementConstructor<PaletteEntry>(), ElementDestructor<PaletteEntry>()) {}

void ParticleEditorClass::visible(Bool on) {
  for (Window& w : windows)
    if (on)
      w.show();
    else
      w.hide();
}

void ParticleEditorClass::set(Particles& p) {
  EachRow(*this, [&](Property& row) { row.toGui(&p); });
  image = p.image;

  sourceCombo.set(0, false);
  for (Int i = sources.count - 1; i >= 0; i--)
    if (sources[i].shape.type == p.shape.type) {
      sources[i].shape = p.shape;
      sourceCombo.set(i, false);
    }
  if (p.source == PARTICLE_SOURCE_BONES || p.source == PARTICLE_SOURCE_MESH)
    for (Int i = 0; i < sources.count; i++)
      if (sources[i].kind == Int(p.source)) {
        sourceCombo.set(i, false);
        break;
      }

  palette.clear();
  Vec2 at(0.01f, -0.01f);
  for (UInt k = 0; p.palette && k < p.paletteCount; k++) {
    PaletteEntry& e = *static_cast<PaletteEntry*>(palette.addNew());
    e.owner = this;
    e.begin = p.palette[2 * k];
    e.end = p.palette[2 * k + 1];
    Listen(AddRow(e.rows, DATA_COLOR, UInt(MemberOffset(&PaletteEntry::begin)), 4, u"Begin"), *this);
    Listen(AddRow(e.rows, DATA_COLOR, UInt(MemberOffset(&PaletteEntry::end)), 4, u"End"), *this);
    const Rect r = AddProperties(e.rows, region, at, &textStyle, 0.15f);
    e.remove.create(Rect(r.max.x + 0.01f, r.max.y - 0.045f, r.max.x + 0.17f, r.max.y), u"Remove");
    e.remove.setFunc(RemovePushed, &e);
    region.addChild(&e.remove);
    at.y = e.remove.rect.min.y - 0.05f;
    for (Int i = e.rows.count - 1; i >= 0; i--) e.rows[i].toGui(&e);
  }
  region.virtualSize(nullptr);

  // A palette read from the file is used: without the check, the next change or save would
  // drop it.
  paletteCheck.set(p.palette && p.paletteCount, true);
  frames[0] = p.framesX;
  frames[1] = p.framesY;
  ShowShapeRows(*this);
  ShowImageName(*this);
  changed = false;
}

void ParticleEditorClass::get(Particles& p) {
  EachRow(*this, [&](Property& row) { row.fromGui(&p); });
  p.image = image;

  const Int s = sourceCombo.selection;
  if (s >= 0 && s < sources.count) {
    Source& src = sources[s];
    switch (src.kind) {
      case 1:
      case 2: p.setShape(src.shape); break;
      case 5: p.setSourceBones(&ModelEditor.animSkel, true); break;
      case 6: p.setSourceMesh(&ModelEditor.mesh); break;
      default: break;
    }
  }

  for (Int i = 0; i < palette.count(); i++) {
    PaletteEntry& e = entry(i);
    for (Int r = e.rows.count - 1; r >= 0; r--) e.rows[r].fromGui(&e);
  }
  if (!paletteCheck.on) {
    p.setPalette(nullptr, 0);
  } else {
    Mems<Color> pairs;
    pairs.setCount(2 * palette.count());
    for (Int i = 0; i < palette.count(); i++) {
      pairs[2 * i] = entry(i).begin;
      pairs[2 * i + 1] = entry(i).end;
    }
    p.setPalette(pairs.data, palette.count());
  }
}

Shape* ParticleEditorClass::selectedShape() {
  const Int s = sourceCombo.selection;
  if (s < 0 || s >= sources.count) return nullptr;
  return sources[s].kind == 1 || sources[s].kind == 2 ? &sources[s].shape : nullptr;
}

void ParticleEditorClass::removeEntry(PaletteEntry& e) {
  palette.removeData(&e, true);
  const Bool keep = paletteCheck.on != 0;
  paletteCheck.set(true, false);
  const UShort atlas[2] = {frames[0], frames[1]};  // t has no atlas of its own
  Particles t;
  get(t);
  set(t);
  frames[0] = atlas[0], frames[1] = atlas[1];
  paletteCheck.set(keep, false);
  changed = true;
}

void ParticleEditorClass::setSources() {
  sourceNames.setCount(sources.count);
  for (Int i = 0; i < sources.count; i++) sourceNames[i] = sources[i].name.data ? sources[i].name.data : u"";
  sourceCombo.setData(sourceNames.data, sources.count);
}

// ---------------------------------------------------------------- the emitter

void ParticleEditorClass::apply() {
  Particles& p = ModelEditor.particles;
  if (Source* s = SelectedSource(*this))
    for (Int i = 0; i < shapeRows.count; i++)
      if (!shapeRows[i].textLine.hidden) shapeRows[i].fromGui(s);
  get(p);
  p.framesX = frames[0];
  p.framesY = frames[1];
  p.setRenderMode();
  changed = false;
}

void ParticleEditorClass::update() {
  if (changed) apply();
  Particles& p = ModelEditor.particles;
  // The preview starts an emitter whose life has ended again.
  if (!p.update() && p.source && p.emitterLife > 0) {
    p.emitterAge = 0;
    p.reset();
  }
}

void ParticleEditorClass::lookAt() {
  const Vec at = ModelEditor.particles.matrix.pos;
  for (Viewport4::View& v : ModelEditor.views.views) {
    v.camera.at = at;
    v.camera.setSpherical();
  }
}

void ParticleEditorClass::addEntry() {
  Particles t;
  paletteCheck.set(true, true);
  get(t);
  const UInt n = t.paletteCount;
  if (n >= UInt(PARTICLE_PALETTE_MAX)) return;
  Mems<Color> pairs;
  pairs.setCount(Int(2 * (n + 1)));
  for (UInt i = 0; i < 2 * n; i++) pairs[Int(i)] = t.palette[i];
  pairs[Int(2 * n)] = Color(255, 255, 255, 255);
  pairs[Int(2 * n + 1)] = Color(255, 255, 255, 0);
  t.setPalette(pairs.data, Int(n + 1));
  const UShort keep[2] = {frames[0], frames[1]};  // t has no atlas of its own
  set(t);
  frames[0] = keep[0], frames[1] = keep[1];
  changed = true;  // a new colour is meant to be seen: the palette is used from now on
}

void ParticleEditorClass::chooseImage(Str name) {
  image.get(name);
  frames[0] = frames[1] = 0;
  if (image) LoadImageAtlas(Str(Images.name(image)), frames[0], frames[1]);
  ShowImageName(*this);
  changed = true;
}

Bool ParticleEditorClass::save(Str name) {
  if (!name.length) return false;
  apply();
  const Particles& p = ModelEditor.particles;
  // The image as the file stores it: relative to the file's folder.
  Char folder[260];
  GetPath(name.data, folder);
  const Char* imageName = p.image ? Images.name(p.image, folder) : nullptr;
  FileReplace out;
  if (!out.open(name)) return false;
  if (!out.commit(WriteParticles(out.file, p, Str(imageName ? imageName : u""), true, false) && out.file.flush()))
    return false;
  ModelEditor.setParticlesName(name);
  return true;
}

// ---------------------------------------------------------------- windows

namespace {

void ImagePushed(void* user) {
  ParticleEditorClass& pe = *static_cast<ParticleEditorClass*>(user);
  // The dialog opens in the folder of the image in use.
  const Char* name = pe.image ? Images.name(pe.image) : nullptr;
  if (name && *name) {
    const Str full = InDataFolder(Str(name));
    if (IsAbsolutePath(full.data)) pe.imageIO.path(FolderPart(full), Str());
  }
  pe.imageIO.load();
  pe.imageIO.windowsToFront();
}
void AddColorPushed(void* user) { static_cast<ParticleEditorClass*>(user)->addEntry(); }
void SaveTo(Str name) {
  if (!ParticleEditor.save(name)) TheGui.msgBox(u"Error", Str(u"Can't save \"") + name + u"\"");
}
void SavePushed(void*) {
  if (ModelEditor.particlesName.length)
    SaveTo(ModelEditor.particlesName);
  else
    ModelEditor.particlesIO.save();  // a new emitter asks for its name
}

}  // namespace

void ParticleEditorClass::create() {
  Desktop* desktop = TheGui.desktop;
  if (!desktop) return;
  textStyle = TheGui.textStyles[GUI_TS_TEXT];

  // Two columns at the right edge under the menus: "Particles" over "Palette", "Motion" over
  // "Look" left of them.
  const float W = D.w, H = D.h, top = H - 0.16f, wide = 0.77f, value = 0.36f;
  const float right = W - TheGui.windowStyle.outerBorder() - 0.005f;
  const Rect rects[4] = {Rect(right - wide, top - 0.88f, right, top),
                         Rect(right - 2 * wide - 0.01f, top - 0.49f, right - wide - 0.01f, top),
                         Rect(right - 2 * wide - 0.01f, top - 0.93f, right - wide - 0.01f, top - 0.5f),
                         Rect(right - wide, -H + 0.01f, right, top - 0.89f)};
  const Char* const titles[4] = {u"Particles", u"Motion", u"Look", u"Palette"};
  for (Int i = 0; i < 4; i++) {
    windows[i].create(rects[i], titles[i]);
    windows[i].setBarHeight(0.07f);  // titles legible on small screens, as the property windows'
    windows[i].flags |= WIN_MOVABLE;
    desktop->addChild(&windows[i]);
  }
  if (!groupA.count) {
    AddRow(groupA, Computed(DATA_INT, CountText, SetCount), u"Count").range(0, 100000);
    AddRow(groupA, DATA_REAL, At(&Particles::life), 4, u"Life");
    AddRow(groupA, DATA_REAL, At(&Particles::radius), 4, u"Radius");
    AddRow(groupA, DATA_REAL, At(&Particles::radiusGrowth), 4, u"Radius Growth");
    AddRow(groupA, DATA_REAL, At(&Particles::emitterLife), 4, u"Emitter Life");
    AddRow(groupA, DATA_REAL, At(&Particles::fadeIn), 4, u"Fade In");
    AddRow(groupA, DATA_REAL, At(&Particles::fadeOut), 4, u"Fade Out");
    AddRow(groupA, DATA_REAL, At(&Particles::sizeBase), 4, u"Size Base");
    AddRow(groupA, DATA_REAL, At(&Particles::sizeGrowth), 4, u"Size Growth");
    AddRow(groupA, DATA_VEC, At(&Particles::matrix) + MemberOffset(&Matrix::pos), 12, u"Position");
    AddRow(groupA, DATA_BOOL, At(&Particles::inside), 1, u"Inside");
    AddRow(groupA, DATA_BOOL, At(&Particles::emit), 1, u"Emit");
    AddRow(groupB, DATA_VEC, At(&Particles::vel), 12, u"Velocity");
    AddRow(groupB, DATA_REAL, At(&Particles::velRandom), 4, u"Random Velocity");
    AddRow(groupB, DATA_VEC, At(&Particles::accel), 12, u"Acceleration");
    AddRow(groupB, DATA_REAL, At(&Particles::damping), 4, u"Damping");
    AddRow(groupB, DATA_REAL, At(&Particles::follow), 4, u"Follow");
    AddRow(groupB, DATA_REAL, At(&Particles::spinRange), 4, u"Spin Range");
    AddRow(groupB, DATA_REAL, At(&Particles::jitterRadius), 4, u"Jitter Radius");
    AddRow(groupB, DATA_REAL, At(&Particles::jitterSpeed), 4, u"Jitter Speed");
    AddRow(groupC, DATA_COLOR, At(&Particles::color), 4, u"Color");
    AddRow(groupC, DATA_UINT, At(&Particles::glow), 1, u"Glow");
    AddRow(groupC, DATA_UINT, At(&Particles::fadeType), 4, u"Fade Type").range(0, 1);
    AddRow(groupC, DATA_REAL, At(&Particles::frameRate), 4, u"Frame Rate");
    AddRow(groupC, DATA_BOOL, At(&Particles::paletteMode), 1, u"Palette Mode");
    AddRow(groupC, DATA_UINT, At(&Particles::paletteIndex), 1, u"Palette Index").range(0, 1);
    AddRow(shapeRows, Computed(DATA_STR, ShapePosText, SetShapePos), u"Shape Position");
    AddRow(shapeRows, Computed(DATA_STR, ShapeSizeText, SetShapeSize), u"Shape Size");
  }
  const Rect a = AddProperties(groupA, windows[0], Vec2(0.01f, -0.01f), &textStyle, value);
  AddProperties(groupB, windows[1], Vec2(0.01f, -0.01f), &textStyle, value);
  const Rect c = AddProperties(groupC, windows[2], Vec2(0.01f, -0.01f), &textStyle, value);
  for (Memb<Property>* g : {&groupA, &groupB, &groupC})
    for (Int i = 0; i < g->count; i++) Listen((*g)[i], *this);

  if (!sources.count) {
    const struct {
      const Char* name;
      UInt type;
      Int kind;
    } defaults[] = {{u"Point", SHAPE_POINT, 1}, {u"Ball", SHAPE_BALL, 1}, {u"Box", SHAPE_BOX, 1},
                    {u"Skeleton", SHAPE_NONE, 5}, {u"Mesh", SHAPE_NONE, 6}};
    for (const auto& d : defaults) {
      Source& s = *sources.addNew();
      s.name = d.name;
      s.kind = d.kind;
      s.shape.type = d.type;
      if (d.type == SHAPE_BALL) s.shape.ball = Ball(0.5f, Vec(0, 0, 0));
      if (d.type == SHAPE_BOX) s.shape.box = Box(Vec(-0.5f, -0.5f, -0.5f), Vec(0.5f, 0.5f, 0.5f));
    }
  }
  // "Source" and its entries under the first group, then the shape's rows and "Save".
  const float sy = a.min.y - 0.015f, x1 = a.max.x, x0 = x1 - value;
  texts[0].create(Rect(0.01f, sy - 0.045f, x0 - 0.01f, sy), u"Source", &textStyle);
  windows[0].addChild(&texts[0]);
  sourceCombo.create(Rect(x0, sy - 0.045f, x1, sy));
  setSources();
  sourceCombo.setFunc(SourceChosen, this);
  windows[0].addChild(&sourceCombo);
  const Rect s = AddProperties(shapeRows, windows[0], Vec2(0.01f, sy - 0.055f), &textStyle, value);
  for (Int i = 0; i < shapeRows.count; i++) Listen(shapeRows[i], *this);
  buttons[2].create(Rect(x1 - 0.18f, s.min.y - 0.06f, x1, s.min.y - 0.015f), u"Save");
  buttons[2].setFunc(SavePushed, this);
  windows[0].addChild(&buttons[2]);

  // The image under the third group: its name and the button that chooses it.
  buttons[0].create(Rect(0.01f, c.min.y - 0.06f, 0.19f, c.min.y - 0.015f), u"Image");
  buttons[0].setFunc(ImagePushed, this);
  windows[2].addChild(&buttons[0]);
  imageText.create(Rect(0.2f, c.min.y - 0.06f, wide - 0.03f, c.min.y - 0.015f), u"", &textStyle);
  windows[2].addChild(&imageText);
  ShowImageName(*this);
  imageIO.create(u"gfx", GetDataFolder(), Str(), [](Str path, void*) { ParticleEditor.chooseImage(path); },
                 nullptr);
  desktop->addChild(&imageIO);
  imageIO.hide();

  // The palette: its check, "Add Color", and the entries' scrolling region.
  texts[1].create(Rect(0.01f, -0.055f, 0.2f, -0.01f), u"Palette", &textStyle);
  windows[3].addChild(&texts[1]);
  paletteCheck.create();
  paletteCheck.setRect(Rect(0.22f, -0.053f, 0.262f, -0.012f));
  paletteCheck.setFunc(Changed, this);
  windows[3].addChild(&paletteCheck);
  buttons[1].create(Rect(wide - 0.28f, -0.055f, wide - 0.04f, -0.01f), u"Add Color");
  buttons[1].setFunc(AddColorPushed, this);
  windows[3].addChild(&buttons[1]);
  const float bottom = windows[3].client.min.y - windows[3].client.max.y;
  region.create(Rect(0.01f, bottom + 0.01f, wide - 0.03f, -0.07f));
  windows[3].addChild(&region);

  // Saving through the model editor's particles dialog ("ME File/Save Particles" and a new
  // emitter's "Save").
  ModelEditor.particlesIO.saveFunc = [](Str path, void*) { SaveTo(path); };
  ShowShapeRows(*this);
  visible(false);
}

void ParticleEditorClass::del() {
  palette.clear();
  groupA.clear();
  groupB.clear();
  groupC.clear();
  shapeRows.clear();
  region.del();
  paletteCheck.del();
  sourceCombo.del();
  for (Text& t : texts) t.del();
  for (Button& b : buttons) b.del();
  imageText.del();
  imageIO.del();
  image.clear();
  frames[0] = frames[1] = 0;
  changed = false;
  for (Window& w : windows) w.del();
}

}  // namespace Edit
}  // namespace OE
