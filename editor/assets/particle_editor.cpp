#include "editor/assets/particle_editor.h"

#include "editor/assets/model_editor.h"
#include "engine/app/display.h"
#include "engine/gui/gui.h"
#include "engine/gui/list.h"

namespace OE {
namespace Edit {

namespace {

using Entry = ParticleEditorClass::PaletteEntry;

void RemovePushed(void* user) {
  Entry* e = static_cast<Entry*>(user);
  if (e && e->owner) e->owner->removeEntry(*e);
}

// Groups A, C and B in that order, each from its last row.
template <class F>
void EachRow(ParticleEditorClass& pe, F f) {
  for (Memb<Property>* g : {&pe.groupA, &pe.groupC, &pe.groupB})
    for (Int i = g->count - 1; i >= 0; i--) f((*g)[i]);
}

void AddRow(Memb<Property>& group, UInt type, UInt offset, UInt size, const Char* name) {
  Property& p = *static_cast<Property*>(group.addNew());
  p.create(DataMember(type, offset, size), name);
  if (type == DATA_COLOR) p.setColor();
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
    AddRow(e.rows, DATA_COLOR, UInt(MemberOffset(&PaletteEntry::begin)), 4, u"Begin");
    AddRow(e.rows, DATA_COLOR, UInt(MemberOffset(&PaletteEntry::end)), 4, u"End");
    const Rect r = AddProperties(e.rows, region, at, &textStyle, 0.15f);
    e.remove.create(Rect(r.max.x + 0.01f, r.max.y - 0.045f, r.max.x + 0.17f, r.max.y), u"Remove");
    e.remove.setFunc(RemovePushed, &e);
    region.addChild(&e.remove);
    at.y = e.remove.rect.min.y - 0.05f;
    for (Int i = e.rows.count - 1; i >= 0; i--) e.rows[i].toGui(&e);
  }
  region.virtualSize(nullptr);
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
  Particles t;
  get(t);
  set(t);
  paletteCheck.set(keep, false);
}

void ParticleEditorClass::setSources() {
  sourceNames.setCount(sources.count);
  for (Int i = 0; i < sources.count; i++) sourceNames[i] = sources[i].name.data ? sources[i].name.data : u"";
  sourceCombo.setData(sourceNames.data, sources.count);
}

void ParticleEditorClass::create() {
  Desktop* desktop = TheGui.desktop;
  if (!desktop) return;
  const Char* const titles[4] = {u"Particles", u"Motion", u"Look", u"Palette"};
  for (Int i = 0; i < 4; i++) {
    const float x = D.w - 0.7f, y = 0.9f - i * 0.45f;
    windows[i].create(Rect(x, y - 0.44f, x + 0.68f, y), titles[i]);
    windows[i].flags |= WIN_MOVABLE;
    desktop->addChild(&windows[i]);
  }
  if (!groupA.count) {
    AddRow(groupA, DATA_REAL, UInt(MemberOffset(&Particles::radius)), 4, u"Radius");
    AddRow(groupA, DATA_REAL, UInt(MemberOffset(&Particles::radiusGrowth)), 4, u"Radius Growth");
    AddRow(groupA, DATA_REAL, UInt(MemberOffset(&Particles::life)), 4, u"Life");
    AddRow(groupA, DATA_REAL, UInt(MemberOffset(&Particles::opacity)), 4, u"Opacity");
    AddRow(groupB, DATA_VEC, UInt(MemberOffset(&Particles::vel)), 12, u"Velocity");
    AddRow(groupB, DATA_VEC, UInt(MemberOffset(&Particles::accel)), 12, u"Acceleration");
    AddRow(groupB, DATA_REAL, UInt(MemberOffset(&Particles::damping)), 4, u"Damping");
    AddRow(groupC, DATA_COLOR, UInt(MemberOffset(&Particles::color)), 4, u"Color");
    AddRow(groupC, DATA_BOOL, UInt(MemberOffset(&Particles::glow)), 1, u"Glow");
    AddRow(groupC, DATA_BOOL, UInt(MemberOffset(&Particles::emit)), 1, u"Emit");
  }
  AddProperties(groupA, windows[0], Vec2(0.01f, -0.01f), &textStyle, 0.3f);
  AddProperties(groupB, windows[1], Vec2(0.01f, -0.01f), &textStyle, 0.3f);
  AddProperties(groupC, windows[2], Vec2(0.01f, -0.01f), &textStyle, 0.3f);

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
    }
  }
  sourceCombo.create(Rect(0.3f, -0.3f, 0.66f, -0.25f));
  setSources();
  windows[0].addChild(&sourceCombo);
  texts[0].create(Rect(0.01f, -0.3f, 0.29f, -0.25f), u"Source");
  windows[0].addChild(&texts[0]);
  texts[1].create(Rect(0.01f, -0.36f, 0.29f, -0.31f), u"Palette");
  windows[3].addChild(&texts[1]);
  paletteCheck.create();
  paletteCheck.setRect(Rect(0.3f, -0.355f, 0.34f, -0.315f));
  windows[3].addChild(&paletteCheck);
  region.create(Rect(0.01f, -0.3f, 0.66f, -0.01f));
  windows[3].addChild(&region);
  visible(false);
}

void ParticleEditorClass::del() {
  palette.clear();
  groupA.clear();
  groupB.clear();
  groupC.clear();
  region.del();
  paletteCheck.del();
  sourceCombo.del();
  for (Text& t : texts) t.del();
  for (Window& w : windows) w.del();
}

}  // namespace Edit
}  // namespace OE
