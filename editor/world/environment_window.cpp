/*
 * Edits the scene's display, sky, sun, cloud, fog and water settings live from one window.
 * Creating it binds property rows to the engine's global objects, either by a member's place or
 * through getter and setter functions, and then fills them from the scene. A change in any control
 * applies the whole window again: the choices kept in the window are read first, since they decide
 * which branches run, and then each section writes its rows or its disabled state. The disabled
 * values written there are the ones looked for when the enable boxes are set from the scene, so
 * both sides must agree.
 */
#include "editor/world/environment_window.h"

#include "editor/world/world_editor.h"
#include "engine/app/display.h"
#include "engine/core/chars.h"
#include "engine/core/number_text.h"
#include "engine/gui/gui.h"
#include "engine/render/clouds.h"
#include "engine/render/renderer.h"
#include "engine/render/sky.h"
#include "engine/render/water.h"

namespace OE {
namespace Edit {

const Char* const EnvSectionNames[ENV_SECTIONS] = {u"Display", u"Bloom", u"Ambient Occlusion", u"Sun",
                                                   u"Sky",     u"Clouds", u"Fog",              u"Water"};

namespace {

// A member of a record by its place in a live instance (the targets are not all standard
// layout, so no offsetof).
template <class T, class M>
DataMember Field(const T& object, const M& field, UInt type) {
  // The place is measured on one instance and later added to the target given to toGui and
  // fromGui, so the field must lie inside the object, and the target must be of the same type.
  const Byte* base = reinterpret_cast<const Byte*>(&object);
  return DataMember(type, UInt(reinterpret_cast<const Byte*>(&field) - base), UInt(sizeof(M)));
}

// A value read and set through the target's own functions (which clamp and send constants).
DataMember Via(UInt type, Str (*get)(const void*), void (*set)(void*, const Char*)) {
  // Place and size stay 0 because the two functions do the access. They receive the row's target;
  // the display rows ignore it and go to D directly.
  DataMember m(type, 0, 0);
  m.textFunc = get;
  m.setFunc = set;
  return m;
}

Str Real(float v) { return FormatReal(v, -6, 0); }
// A Str may have no data at all; an empty text stands in for the null pointer.
const Char* Chars(const Str& s) { return s.data ? s.data : u""; }
Str Flag(Bool v) { return Str(v ? u"1" : u"0"); }
Str Triple(const Vec& v) { return Real(v.x) + u", " + Real(v.y) + u", " + Real(v.z); }
Str Quad(const Vec4& v) { return Triple(Vec(v.x, v.y, v.z)) + u", " + Real(v.w); }

// The same name serves both ways: called without an argument it reads the value, with one it sets
// it.
#define OE_ENV_REAL(label, call)                                                                    \
  {label, Via(DATA_REAL, [](const void*) { return Real(D.call()); },                                \
              [](void*, const Char* t) { D.call(TextToReal(t)); })}
#define OE_ENV_BOOL(label, call)                                                                    \
  {label, Via(DATA_BOOL, [](const void*) { return Flag(D.call()); },                                \
              [](void*, const Char* t) { D.call(TextToBool(t)); })}
// Takes the setter's parameter type as well, because the parsed number is an Int and some setters
// want a Byte.
#define OE_ENV_INT(label, call, type)                                                               \
  {label, Via(DATA_INT, [](const void*) { return FormatInt(Int(D.call())); },                       \
              [](void*, const Char* t) { D.call(type(TextToInt(t))); })}

struct RowDef {
  const Char* label;
  DataMember member;
};

void AddRows(Memb<Property>& rows, std::initializer_list<RowDef> defs) {
  for (const RowDef& d : defs) rows.addNew()->create(d.member, d.label);
}

// One callback for every control, which finds the window through WorldEdit and not through its
// argument. It does nothing while envWindow is null, as during deletion. The whole environment is
// applied, not just the row that changed.
void Changed(void*) {
  auto* w = static_cast<EnvironmentWindow*>(WorldEdit.envWindow);
  if (!w) return;
  w->keeps = true;
  WorldEdit.applyEnvironment(*w);
}

// A row shows its value in one kind of control, depending on its type; hooking all three saves
// asking which.
void Notify(Property& p) {
  p.checkBox.func = Changed;
  p.textLine.func = Changed;
  p.combo.func = Changed;
}

void DisplayRows(Memb<Property>& rows) {
  AddRows(rows, {OE_ENV_REAL(u"HDR Exposure", hdrExposure), OE_ENV_REAL(u"HDR Contrast", hdrContrast),
                 OE_ENV_REAL(u"HDR Max Dark", hdrMaxDark), OE_ENV_REAL(u"HDR Max Bright", hdrMaxBright),
                 OE_ENV_REAL(u"HDR Speed", hdrSpeed)});
}

void BloomRows(Memb<Property>& rows) {
  AddRows(rows, {OE_ENV_REAL(u"Original", bloomOriginal), OE_ENV_REAL(u"Scale", bloomScale),
                 OE_ENV_REAL(u"Cut", bloomCut), OE_ENV_REAL(u"Contrast", bloomContrast),
                 OE_ENV_INT(u"Blurs", bloomBlurs, Byte), OE_ENV_BOOL(u"Half Resolution", bloomHalfRes),
                 OE_ENV_BOOL(u"Overbright", bloomOverbright)});
}

void AmbientRows(Memb<Property>& rows) {
  AddRows(rows, {OE_ENV_INT(u"Mode", ambientMode, Int), OE_ENV_INT(u"Soft", ambientSoft, Byte),
                 OE_ENV_REAL(u"Contrast", ambientContrast), OE_ENV_REAL(u"Range", ambientRange),
                 OE_ENV_REAL(u"Scale", ambientScale), OE_ENV_REAL(u"Bias", ambientBias),
                 OE_ENV_BOOL(u"Jitter", ambientJitter), OE_ENV_BOOL(u"Normal", ambientNormal),
                 OE_ENV_BOOL(u"Half Resolution", ambientHalfRes),
                 {u"Color", Via(DATA_VEC, [](const void*) { return Triple(D.ambientColor()); },
                                [](void*, const Char* t) { D.ambientColor(TextToVec(t)); })}});
}

void SunRows(Memb<Property>& rows) {
  SunClass& s = Sun;
  AddRows(rows, {{u"Size", Field(s, s.size, DATA_REAL)},
                 {u"Color", Field(s, s.color, DATA_COLOR)},
                 {u"Direction", Via(DATA_VEC, [](const void* r) { return Triple(static_cast<const SunClass*>(r)->dir); },
                                    [](void* r, const Char* t) {
                                      // The direction is kept at unit length, so 0, 3, 4 is stored
                                      // as 0, 0.6, 0.8. A zero vector has no direction and leaves
                                      // the old one in place, which also avoids dividing by zero.
                                      const Vec d = TextToVec(t);
                                      const float l = d.length();
                                      if (l > 0) static_cast<SunClass*>(r)->dir = d / l;
                                    })},
                 {u"Light Color", Field(s, s.lightColor, DATA_VEC)},
                 {u"Light Volume", Field(s, s.lightVol, DATA_REAL)},
                 {u"Highlight", Field(s, s.highlight[0], DATA_REAL)},
                 {u"Rays Mode", Field(s, s.raysMode, DATA_UINT)},
                 {u"Rays Color", Field(s, s.raysColor, DATA_VEC)}});
}

#define OE_SKY_REAL(label, call)                                                                    \
  {label, Via(DATA_REAL, [](const void* r) { return Real(static_cast<const SkyClass*>(r)->call()); }, \
              [](void* r, const Char* t) { static_cast<SkyClass*>(r)->call(TextToReal(t)); })}

// The rows in main apply to any enabled sky. Those in third hold the atmospheric colours, which
// applyEnvironment writes only when no skybox is used.
void SkyRows(Memb<Property>& main, Memb<Property>& third) {
  AddRows(main, {OE_SKY_REAL(u"Frac", frac), OE_SKY_REAL(u"Density", density),
                 {u"Horizon Exponent",
                  Via(DATA_REAL, [](const void* r) { return Real(static_cast<const SkyClass*>(r)->horExp_); },
                      [](void* r, const Char* t) { static_cast<SkyClass*>(r)->horExp(TextToReal(t)); })},
                 {u"Box Blend", Via(DATA_REAL, [](const void* r) { return Real(static_cast<const SkyClass*>(r)->boxBlend_); },
                                    [](void* r, const Char* t) { static_cast<SkyClass*>(r)->boxBlend(TextToReal(t)); })}});
  AddRows(third, {{u"Horizon Color", Via(DATA_VEC4,
                                         [](const void* r) { return Quad(static_cast<const SkyClass*>(r)->horizonColor()); },
                                         [](void* r, const Char* t) { static_cast<SkyClass*>(r)->horizonColor(TextToVec4(t)); })},
                  {u"Sky Color", Via(DATA_VEC4, [](const void* r) { return Quad(static_cast<const SkyClass*>(r)->skyColor()); },
                                     [](void* r, const Char* t) { static_cast<SkyClass*>(r)->skyColor(TextToVec4(t)); })}});
}

void CloudRows(Memb<Property>& rows) {
  LayeredClouds& c = Clouds;
  AddRows(rows, {{u"Layers", Field(c, c.count, DATA_UINT)}});
  static const Char* const NAMES[2][3] = {{u"Layer 1 Image", u"Layer 1 Scale", u"Layer 1 Color"},
                                          {u"Layer 2 Image", u"Layer 2 Scale", u"Layer 2 Color"}};
  for (Int i = 0; i < 2; i++) {
    CloudLayer& l = c.layers[i];
    // Places are measured from the whole cloud object and not from the layer, because all rows of
    // the section share &Clouds as their target.
    AddRows(rows, {{NAMES[i][0], Field(c, l.image, DATA_IMAGE_HANDLE)},
                   {NAMES[i][1], Field(c, l.scale, DATA_REAL)},
                   {NAMES[i][2], Field(c, l.color, DATA_COLOR)}});
  }
  // Relies on the layer count having been added as the first row.
  rows[0].range(0, 4);
}

void FogRows(Memb<Property>& rows) {
  FogClass& f = Fog;
  AddRows(rows, {{u"Density", Field(f, f.density, DATA_REAL)},
                 {u"Color", Field(f, f.color, DATA_VEC)},
                 {u"Affect Sky", Field(f, f.affectSky, DATA_BOOL)}});
}

void WaterRows(Memb<Property>& rows) {
  Water& w = TheWater;
  AddRows(rows, {{u"Density", Field(w, w.density, DATA_REAL)},
                 {u"Color", Field(w, w.color, DATA_VEC)},
                 {u"Specular", Field(w, w.specular, DATA_REAL)},
                 {u"Reflection", Field(w, w.refl, DATA_REAL)},
                 {u"Refraction", Field(w, w.refr, DATA_REAL)},
                 {u"Wave", Field(w, w.wave, DATA_REAL)},
                 {u"Rough", Field(w, w.rough, DATA_REAL)},
                 {u"Fresnel Power", Field(w, w.fresnelPow, DATA_REAL)}});
}

}  // namespace

void EnvironmentWindow::create() {
  // At the left, under the views' information lines and above the material brush window at the
  // bottom, clear of the object properties and brush windows at the right; its fields wide
  // enough for a colour's four numbers.
  ClosableWindow::create(Rect(-D.w + 0.05f, -D.h + 0.2f, -D.w + 1.12f, D.h - 0.4f), u"Environment");
  const Vec2 size(client.max.x - client.min.x, client.max.y - client.min.y);
  region.create(Rect(0, -size.y, size.x, 0));
  addChild(&region);

  // In the order of the section constants, like EnvSectionNames; a target out of place would make
  // rows write into an object of another type.
  void* const targets[ENV_SECTIONS] = {&D, &D, &D, &Sun, &Sky, &Clouds, &Fog, &TheWater};
  DisplayRows(sections[ENV_DISPLAY].rows);
  BloomRows(sections[ENV_BLOOM].rows);
  AmbientRows(sections[ENV_AMBIENT].rows);
  SunRows(sections[ENV_SUN].rows);
  SkyRows(sections[ENV_SKY].rows, sections[ENV_SKY].third);
  CloudRows(sections[ENV_CLOUDS].rows);
  FogRows(sections[ENV_FOG].rows);
  WaterRows(sections[ENV_WATER].rows);
  // These rows edit the window's own choices and not the scene, so they go into a separate group
  // that is read and written against choices.
  EnvironmentChoices& c = choices;
  AddRows(sections[ENV_SUN].own, {{u"Mode", Field(c, c.sunMode, DATA_INT)}});
  sections[ENV_SUN].own[0].range(0, 2);
  AddRows(sections[ENV_SKY].own, {{u"Skybox", Field(c, c.skybox, DATA_BOOL)},
                                  {u"Skybox Image 1", Field(c, c.skyboxImage[0], DATA_IMAGE_HANDLE)},
                                  {u"Skybox Image 2", Field(c, c.skyboxImage[1], DATA_IMAGE_HANDLE)},
                                  {u"Stars", Field(c, c.stars, DATA_IMAGE_HANDLE)}});

  // The sections one below the other: the enable box with the title, then the rows.
  float y = -0.01f;
  // y runs downwards and carries over from section to section. The first title starts at -0.01 and
  // its rows at -0.06; each group then begins where the last one's rectangle ended, and 0.02
  // separates the sections.
  for (Int s = 0; s < ENV_SECTIONS; s++) {
    Section& sec = sections[s];
    sec.target = targets[s];
    sec.enable.create(false);
    sec.enable.setRect(Rect(0.01f, y - 0.045f, 0.051f, y - 0.004f));
    sec.enable.func = Changed;
    region.addChild(&sec.enable);
    sec.title.create(Rect(0.06f, y - 0.045f, 0.5f, y), EnvSectionNames[s]);
    region.addChild(&sec.title);
    y -= 0.05f;
    for (Memb<Property>* group : {&sec.rows, &sec.own, &sec.third}) {
      // Groups a section does not use are empty and take no space.
      if (!group->count) continue;
      const Rect r = AddProperties(*group, region, Vec2(0.04f, y), nullptr, 0.47f);
      for (Int i = 0; i < group->count; i++) Notify((*group)[i]);
      y = r.min.y;
    }
    y -= 0.02f;
  }
  region.virtualSize(nullptr);
  // Comes last, because it sets the enable boxes and fills the rows made above.
  fromScene();
}

void EnvironmentWindow::del() {
  // The rows and boxes sit inside the region, so they are deleted before it.
  for (Section& s : sections) {
    s.rows.clear();
    s.own.clear();
    s.third.clear();
    s.enable.del();
    s.title.del();
  }
  region.del();
  ClosableWindow::del();
}

// Looks through the section's three groups in turn and returns the first row with that label, or
// null for an unknown label or a section out of range. The section is needed because labels such
// as Contrast and Density occur in several.
Property* EnvironmentWindow::row(Int section, const Str& label) {
  if (section < 0 || section >= ENV_SECTIONS) return nullptr;
  Section& s = sections[section];
  for (Memb<Property>* group : {&s.rows, &s.own, &s.third})
    for (Int i = 0; i < group->count; i++)
      if (Equal(Chars((*group)[i].label.text), Chars(label), true)) return &(*group)[i];
  return nullptr;
}

void EnvironmentWindow::toGui() {
  for (Section& s : sections) {
    for (Int i = 0; i < s.rows.count; i++) s.rows[i].toGui(s.target);
    for (Int i = 0; i < s.third.count; i++) s.third[i].toGui(s.target);
    // This group was bound to the choices, so it must not be given the section's target.
    for (Int i = 0; i < s.own.count; i++) s.own[i].toGui(&choices);
  }
}

void EnvironmentWindow::fromScene() {
  // Each section's box is on unless the scene is as the section's disabled state leaves it.
  const Vec ambient = D.ambientColor();
  const Vec4 h = Sky.horizonColor(), k = Sky.skyColor();
  // The same grey that applyEnvironment sets for a disabled sky. The comparison is exact, so the
  // two places have to be changed together.
  const Bool greySky = h.x == 0.42f && h.y == 0.42f && h.z == 0.42f && h.w == 0.42f && k.x == 0.42f &&
                       k.y == 0.42f && k.z == 0.42f && k.w == 0.42f;
  const Bool skybox = Sky.skyboxImage[0] || Sky.skyboxImage[1];
  // In section order. Bloom, for instance, counts as off at original 1, scale 0 and contrast 1, so
  // a section whose values were set by hand to its disabled state also shows as off.
  const Bool on[ENV_SECTIONS] = {
      TheRenderer.allowHdr,
      D.bloomOriginal() != 1.0f || D.bloomScale() != 0.0f || D.bloomContrast() != 1.0f,
      ambient.x > 0 || ambient.y > 0 || ambient.z > 0,
      Sun.draw_ != 0,
      skybox || Sky.starsImage || !greySky || Sky.density() != 1.0f,
      Clouds.layers[0].image || Clouds.layers[1].image,
      Fog.enabled != 0,
      TheWater.ocean != 0};
  for (Int s = 0; s < ENV_SECTIONS; s++) sections[s].enable.set(on[s], true);
  // A drawn sun can only mean mode 2. When none is drawn the earlier choice stays, because the
  // scene does not tell the other modes apart.
  if (Sun.draw_) choices.sunMode = 2;
  choices.skybox = skybox;
  for (Int i = 0; i < 2; i++) choices.skyboxImage[i] = Sky.skyboxImage[i];
  choices.stars = Sky.starsImage;
  // Has to follow the assignments to choices, which some of the rows display.
  toGui();
}

void WorldEditor::deleteEnvironmentWindow() {
  if (!envWindow) return;
  auto* w = static_cast<EnvironmentWindow*>(envWindow);
  // Cleared before the controls go, so that a callback arriving during deletion finds no window.
  envWindow = nullptr;
  w->del();
  delete w;
}

// ---------------------------------------------------------------- the apply step

namespace {

// Writes the rows in the order they were added; with skipEmpty, text rows left blank are passed
// over.
void Apply(Memb<Property>& rows, void* target, Bool skipEmpty = false) {
  for (Int i = 0; i < rows.count; i++) {
    Property& p = rows[i];
    // A row's skip flag: its value box left empty keeps the target's own value.
    if (skipEmpty && p.kind == PROP_TEXT && !p.textLine.text.length) continue;
    p.fromGui(target);
  }
}

}  // namespace

void WorldEditor::applyEnvironment(EnvironmentWindow& w) {
  using S = EnvironmentWindow::Section;
  S* const s = w.sections;
  EnvironmentChoices& c = w.choices;
  // Read before anything else, because sunMode and the skybox choices select the branches below.
  for (Memb<Property>* group : {&s[ENV_SUN].own, &s[ENV_SKY].own})
    for (Int i = 0; i < group->count; i++) (*group)[i].fromGui(&c);

  // Switching the section off only disallows HDR; the exposure and the other values stay as they
  // were.
  TheRenderer.allowHdr = w.enabled(ENV_DISPLAY);
  if (w.enabled(ENV_DISPLAY)) Apply(s[ENV_DISPLAY].rows, &D);

  if (w.enabled(ENV_BLOOM))
    Apply(s[ENV_BLOOM].rows, &D);
  else
    D.bloomOriginal(1.0f).bloomScale(0.0f).bloomContrast(1.0f);

  if (w.enabled(ENV_AMBIENT))
    Apply(s[ENV_AMBIENT].rows, &D, true);
  else
    D.ambientPower(0);

  // The sun needs both its box and mode 2. Otherwise it is merely not drawn, and its size, colours
  // and direction keep their last values.
  if (w.enabled(ENV_SUN) && c.sunMode == 2) {
    Apply(s[ENV_SUN].rows, &Sun);
    Sun.draw_ = 1;
  } else {
    Sun.draw_ = 0;
  }

  if (w.enabled(ENV_SKY)) {
    Apply(s[ENV_SKY].rows, &Sky);
    // The skybox needs its flag and at least one image. Two images are passed as a pair, a single
    // one alone from whichever slot holds it; with the flag set but both slots empty, the
    // atmospheric sky is used.
    if (c.skybox && (c.skyboxImage[0] || c.skyboxImage[1])) {
      if (c.skyboxImage[0] && c.skyboxImage[1])
        Sky.skybox(c.skyboxImage[0], c.skyboxImage[1]);
      else
        Sky.skybox(c.skyboxImage[0] ? c.skyboxImage[0] : c.skyboxImage[1]);
    } else {
      Sky.atmospheric();
      // Written after the switch to the atmospheric sky, the only kind these colours are applied
      // to.
      Apply(s[ENV_SKY].third, &Sky);
    }
    Sky.stars(c.stars);
  } else {
    // fromScene recognises a disabled sky by these colours together with density 1, no stars and
    // no skybox.
    const Vec4 grey(0.42f, 0.42f, 0.42f, 0.42f);
    Sky.atmospheric().colors(grey, grey).stars(ImagePtr()).density(1.0f);
  }

  if (w.enabled(ENV_CLOUDS)) {
    Apply(s[ENV_CLOUDS].rows, &Clouds);
  } else {
    // Removing both images is what turns the clouds off, and fromScene tests for just that; scale
    // and colour remain in the layers.
    Clouds.layers[0].image.clear();
    Clouds.layers[1].image.clear();
  }

  Fog.enabled = w.enabled(ENV_FOG);
  if (w.enabled(ENV_FOG)) Apply(s[ENV_FOG].rows, &Fog);

  TheWater.ocean = w.enabled(ENV_WATER);
  // Unlike the other sections, the water rows are applied even when the box is off, since the box
  // controls the ocean alone.
  Apply(s[ENV_WATER].rows, &TheWater);
}

}  // namespace Edit
}  // namespace OE
