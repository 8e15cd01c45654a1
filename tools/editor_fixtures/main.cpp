// editor_fixtures: writes the files the editors' tests load, with the engine's own writers,
// into a folder (names relative to it, as the files store them):
//   Material/Rock.mtrl, Material/Rock.gfx      a plain material with a speckled texture
//   Material/Grass.mtrl, Material/Grass.gfx    a material of the grass technique
//   Mesh/Box.mesh                              a small box (1 unit) of the rock material
//   Mesh/Dense.mesh                            a 4 x 4 grid of 111 x 111 = 12,321 vertices
//   Mesh/Huge.mesh                             a flat box of 80 x 80, larger than an area
//   Phys/Box.phys                              a body of two shape parts, a box and a capsule
//   Enum/kind.enum (and its header, _enums.h)  the enumeration of the enum parameter
//   Object/Base.obj                            box, rock, body, type "OBJ_STATIC", access 0 and
//                                              one parameter of every type
//   Object/Middle.obj, Object/Top.obj          a chain of bases on Base.obj (access 1 and 2)
//   Object/Grass.obj                           the grass material on the box, access 3
//   Water/Pond.wmtl                            a water material with the rock texture
//   Image/Pattern.gfx                          a brush pattern (grey spots, I8)
//   Image/Ramp.gfx                             a grey ramp for heightmap import (L8, 64 x 32)
//   Image/Colour.gfx                           a colour image for colour-map import (R8G8B8)
//   Material/Sand.mtrl, Material/Soil.mtrl     two plain terrain materials with their textures
//   World/Savanna/Edit/Settings, .../Area/x, y a world of 3 x 3 areas (size 32, heightmaps of
//                                              33 x 33 samples with one hill landscape across
//                                              them, sand, soil and rock blended by height,
//                                              and a colour map; objects of every access mode
//                                              on the ground, the four templates in the middle
//                                              area and one in each other)
//   .../Global/Lakes.pak, Rivers.pak           a lake over the basin of area 0, 1 and a river
//                                              down the valley of area 2, 1 (default material)
//   editor_fixtures OUT_FOLDER
// The textures are made on the hidden device. Exit code 0 on success, 1 when something failed
// (told on standard error), 2 for bad usage.

#include <cmath>
#include <cstdio>
#include <string>

#include "editor/world/heightmap.h"
#include "editor/world/lake_river.h"
#include "editor/world/world_editor.h"
#include "engine/app/game_hooks.h"
#include "engine/core/enum.h"
#include "engine/core/file_system.h"
#include "engine/core/text_file.h"
#include "engine/graphics/image.h"
#include "engine/graphics/material.h"
#include "engine/math/ball.h"
#include "engine/math/scalar.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/object.h"
#include "engine/mesh/phys_body.h"
#include "engine/render/water.h"
#include "tools/model_gen/model_kit.h"

namespace {

using namespace OE;
using ModelKit::Fail;

bool WriteMaterials() {
  using ModelKit::Pattern;
  if (!ModelKit::WritePatternTexture("Material/Rock.gfx", Pattern::Speckle, Color(128, 120, 110, 255),
                                     Color(90, 84, 80, 255), 4) ||
      !ModelKit::WritePatternTexture("Material/Grass.gfx", Pattern::Stripes, Color(80, 140, 50, 255),
                                     Color(120, 170, 60, 255), 8))
    return Fail("Material textures");
  if (!ModelKit::WriteMaterial("Material/Rock.mtrl", Vec4(1, 1, 1, 1), 0.2f, "Material/Rock.gfx")) return false;
  Material grass;
  grass.reset();
  grass.color = Vec4(1, 1, 1, 1);
  grass.technique = MTECH_GRASS;
  grass.base0 = ImagePtr().require(Str(u"Material/Grass.gfx"));
  grass.validate();
  return grass.save(Str(u"Material/Grass.mtrl")) || Fail("Material/Grass.mtrl");
}

bool WriteBoxMesh(const char* file, const Box& box) {
  Mesh m;
  m.create(1);
  ModelKit::FlatBox(m.parts[0].base, box);
  ModelKit::FinishPart(m.parts[0], "box", "Material/Rock.mtrl");
  return ModelKit::SaveMesh(m, file);
}

bool WriteDense() {
  Mesh m;
  m.create(1);
  MeshBase& b = m.parts[0].base;
  b.createGrid(111, 111, MESH_VTX_NORMAL | MESH_VTX_UV0);
  for (Int i = 0; i < b.vtxs; i++) {
    const Vec p = b.vtxPos[i];
    b.vtxPos[i] = Vec(p.x * 4 - 2, 0, p.y * 4 - 2);
    b.vtxNrm[i] = Vec(0, 1, 0);
  }
  ModelKit::FinishPart(m.parts[0], "grid", "Material/Rock.mtrl");
  return ModelKit::SaveMesh(m, "Mesh/Dense.mesh");
}

bool WriteBody() {
  PhysBody body;
  body.addPart().create(Box(Vec(-0.5f, 0, -0.5f), Vec(0.5f, 1, 0.5f)), 1);
  Capsule c;
  c.r = 0.25f;
  c.h = 1.5f;
  c.pos = Vec(0, 0.75f, 0);
  c.up = Vec(0, 1, 0);
  body.addPart().create(c, 0.5f);
  return body.save(Str(u"Phys/Box.phys")) || Fail("Phys/Box.phys");
}

// The enum header, compiled by the editors' enum step of the folder.
bool WriteEnum() {
  TextFile t;
  if (!t.openWrite(Str(u"Enum/kind.enum.h"), TEXT_UTF8)) return Fail("Enum/kind.enum.h");
  for (const Char* line : {u"enum KIND", u"{", u"   KIND_SMALL,", u"   KIND_LARGE,", u"   KIND_HUGE,", u"};"})
    t.putLine(line);
  t.close();
  WriteEnumsHeader(Str(u"Enum"));
  Enum e;
  return e.load(Str(u"Enum/kind.enum")) || Fail("Enum/kind.enum");
}

void AddParam(Object& o, const Char* name, UInt type, Enum* kinds) {
  Param& p = *o.params.addNew();
  p.name = name;
  p.setType(type, type == PARAM_ENUM ? kinds : nullptr);
  switch (type) {
    case PARAM_BOOL: p.value.b() = 1; break;
    case PARAM_INT: p.setInt(-7); break;
    case PARAM_REAL: p.setReal(2.5f); break;
    case PARAM_STR: p.value.text = u"savanna"; break;
    case PARAM_ENUM: p.value.text = u"KIND_LARGE"; break;
    case PARAM_VEC2: p.setVec4(Vec4(1, 2, 0, 0), 2); break;
    case PARAM_VEC: p.setVec4(Vec4(1, 2, 3, 0), 3); break;
    case PARAM_VEC4: p.setVec4(Vec4(1, 2, 3, 4), 4); break;
    case PARAM_COLOR: p.setColor(Color(200, 150, 100, 255)); break;
    default: break;
  }
}

bool WriteObjects() {
  Enum* kinds = EnumCache.get(u"Enum/kind.enum");
  if (!kinds) return Fail("Enum/kind.enum (read back)");
  {
    Object base;
    base.setMesh(true, MeshPtr().require(Str(u"Mesh/Box.mesh")));
    base.setMaterial(true, MaterialPtr().require(Str(u"Material/Rock.mtrl")));
    base.setPhysBody(true, PhysBodyPtr().require(Str(u"Phys/Box.phys")));
    base.setType(true, NarrowStr("OBJ_STATIC"));
    base.setAccess(true, 0);
    const Char* names[PARAM_NUM] = {u"visible", u"count", u"speed", u"label", u"kind",
                                    u"offset", u"target", u"extent", u"tint"};
    for (UInt t = 0; t < PARAM_NUM; t++) AddParam(base, names[t], t, kinds);
    base.sortParams();
    if (!base.save(Str(u"Object/Base.obj"))) return Fail("Object/Base.obj");
  }
  // Each level of the chain overrides one more field on its base.
  const struct {
    const char* file;
    const Char* base;
    Byte access;
    float scale;
  } chain[] = {{"Object/Middle.obj", u"Object/Base.obj", 1, 2}, {"Object/Top.obj", u"Object/Middle.obj", 2, 0}};
  for (const auto& c : chain) {
    Object o;
    o.setBase(ObjectPtr().require(Str(c.base)));
    o.setAccess(true, c.access);
    if (c.scale > 0) o.setScale(true, c.scale);
    if (!o.save(Str(c.file))) return Fail(c.file);
  }
  Object grass;
  grass.setMesh(true, MeshPtr().require(Str(u"Mesh/Box.mesh")));
  grass.setMaterial(true, MaterialPtr().require(Str(u"Material/Grass.mtrl")));
  grass.setAccess(true, 3);
  return grass.save(Str(u"Object/Grass.obj")) || Fail("Object/Grass.obj");
}

bool WriteWater() {
  WaterMaterial w;
  w.color = Vec(0.3f, 0.45f, 0.5f);
  w.density = 0.4f;
  ImagePtr rock;
  rock.require(Str(u"Material/Rock.gfx"));
  w.setImages(rock, nullptr, nullptr);
  return w.save(Str(u"Water/Pond.wmtl")) || Fail("Water/Pond.wmtl");
}

template <class F>
bool WriteImage(const char* file, Int w, Int h, ImageType type, F colour) {
  Image img;
  if (!img.create(w, h, 1, type, IMAGE_MODE_SOFT, 1)) return Fail(file);
  for (Int y = 0; y < h; y++)
    for (Int x = 0; x < w; x++) img.setColor(UInt(x), UInt(y), colour(x, y));
  return img.save(Str(file)) || Fail(file);
}

bool WriteImages() {
  auto spots = [](Int x, Int y) {
    const Int dx = x % 16 - 8, dy = y % 16 - 8;
    const Byte v = dx * dx + dy * dy < 30 ? 255 : 40;
    return Color(v, v, v, 255);
  };
  auto ramp = [](Int x, Int) {
    const Byte v = Byte(x * 255 / 63);
    return Color(v, v, v, 255);
  };
  auto colour = [](Int x, Int y) { return Color(Byte(x * 8), Byte(y * 8), Byte(255 - x * 4), 255); };
  return WriteImage("Image/Pattern.gfx", 64, 64, IMAGE_I8, spots) && WriteImage("Image/Ramp.gfx", 64, 32, IMAGE_L8, ramp) &&
         WriteImage("Image/Colour.gfx", 32, 32, IMAGE_R8G8B8, colour);
}

// The fixture world's height at a sample (a heightmap value: world units over the area size).
float WorldHeight(Int X, Int Y) {
  return 0.06f * std::sin(float(X) * 0.09f) * std::cos(float(Y) * 0.07f) + 0.04f * float(X + Y) / 192.0f;
}

// The highest ground, in world units, of the samples around the point x, z (one sample a unit).
float GroundTop(float x, float z) {
  const Int X = Int(std::floor(x)), Y = Int(std::floor(z));
  return 32 * Max(Max(WorldHeight(X, Y), WorldHeight(X + 1, Y)), Max(WorldHeight(X, Y + 1), WorldHeight(X + 1, Y + 1)));
}

// One lake and one river of the default water material in the world's kind paks: the lake a
// twelve-sided outline at one level over the basin of area 0, 1 (the shore is where the ground
// rises through it), the river a chain of points a little over the valley floor of area 2, 1.
bool WriteWorldWater(const Str& edit) {
  using namespace OE::Edit;
  WorldEditor& w = WorldEdit;
  DateTime now;
  now.setNowUTC();
  Lake& lake = *static_cast<Lake*>(w.lakes.addNew());
  lake.uid.parseHex(u"5A7E0000000000000000000000000001");
  lake.modTime = now;
  lake.depth = 2;
  _Memc<Vec>& outline = *lake.outlines.addNew();
  for (Int i = 0; i < 12; i++) {
    const float a = float(i) * 2 * 3.14159265f / 12;  // clockwise seen from above
    outline.add(Vec(18 + 15 * std::cos(a), -0.2f, 45 - 12 * std::sin(a)));
  }
  lake.setBounds();
  River& river = *static_cast<River*>(w.rivers.addNew());
  river.uid.parseHex(u"5A7E0000000000000000000000000002");
  river.modTime = now;
  river.depth = 1;
  for (Int i = 0; i <= 8; i++) {
    const float z = 28 + 4.5f * float(i), x = 86 + 2.5f * std::sin(float(i) * 0.9f);
    river.points.add(River::Point{2.5f, Vec(x, GroundTop(x, z) + 0.15f, z)});
    if (i) river.edges.add(VecI2(i - 1, i));
  }
  river.setBounds();
  Memb<ObjGlobalRemoved> none(1);
  const bool ok = (WorldEditor::WriteKindPak(w.lakes, none, edit, u"Lakes") || Fail("World/Savanna/Edit/Global/Lakes")) &&
                  (WorldEditor::WriteKindPak(w.rivers, none, edit, u"Rivers") || Fail("World/Savanna/Edit/Global/Rivers"));
  w.lakes.clear();
  w.rivers.clear();
  return ok;
}

// The fixture world: heights, materials and colours are functions of the world's sample, so
// neighbouring areas share their border samples.
bool WriteWorld() {
  using namespace OE::Edit;
  if (!ModelKit::WritePatternTexture("Material/Sand.gfx", ModelKit::Pattern::Speckle, Color(210, 190, 140, 255),
                                     Color(190, 170, 120, 255), 4) ||
      !ModelKit::WritePatternTexture("Material/Soil.gfx", ModelKit::Pattern::Spots, Color(120, 90, 60, 255),
                                     Color(100, 75, 50, 255), 8))
    return Fail("terrain textures");
  if (!ModelKit::WriteMaterial("Material/Sand.mtrl", Vec4(1, 1, 1, 1), 0.1f, "Material/Sand.gfx") ||
      !ModelKit::WriteMaterial("Material/Soil.mtrl", Vec4(1, 1, 1, 1), 0.1f, "Material/Soil.gfx"))
    return false;
  const Str edit(u"World/Savanna/Edit");
  FolderCreateTree(edit + u"/Area");  // false when it is there already; the saves below tell
  FolderCreateTree(edit + u"/Global");
  WorldEditor& w = WorldEdit;
  w.reset();
  w.settings.reset();
  w.settings.areaSize = 32;
  w.settings.heightmapRes = 33;
  w.settings.pathRes = 16;
  if (!w.settings.save(edit + u"/Settings")) return Fail("World/Savanna/Edit/Settings");
  const MaterialPtr sand = MaterialPtr().require(Str(u"Material/Sand.mtrl"));
  const MaterialPtr soil = MaterialPtr().require(Str(u"Material/Soil.mtrl"));
  const MaterialPtr rock = MaterialPtr().require(Str(u"Material/Rock.mtrl"));
  bool ok = true;
  for (Int ay = 0; ay < 3; ay++)
    for (Int ax = 0; ax < 3; ax++) {
      Area& a = *w.areaGet(VecI2(ax, ay));
      a.heightmap = new Heightmap;
      Heightmap& h = *a.heightmap;
      h.create(a, sand, false);
      const Byte iSoil = Byte(h.materialIndex(soil)), iRock = Byte(h.materialIndex(rock));
      h.colours.mustCreate(33, 33, 1, IMAGE_R8G8B8, IMAGE_MODE_SOFT, 1);
      for (Int y = 0; y < 33; y++)
        for (Int x = 0; x < 33; x++) {
          const Int X = ax * 32 + x, Y = ay * 32 + y;
          const float v = WorldHeight(X, Y);
          h.height(x, y) = v;
          // Sand low, rock high, soil between, blended.
          const float t = Sat((v + 0.06f) / 0.16f);
          const float wSand = Sat(1 - 2 * t), wRock = Sat(2 * t - 1), wSoil = 1 - wSand - wRock;
          Byte* i = h.index(x, y);
          i[0] = 1, i[1] = iSoil, i[2] = iRock;
          float* wt = h.weight(x, y);
          wt[0] = wSand, wt[1] = wSoil, wt[2] = wRock;
          h.colours.setColor(UInt(x), UInt(y), Color(Byte(255 - X), Byte(200 + Y / 2), Byte(150 + X / 2), 255));
        }
      // Objects of every access mode standing on the ground: the four templates in the
      // middle area, one of them in each other area.
      const Char* const templates[4] = {u"Object/Base.obj", u"Object/Middle.obj", u"Object/Top.obj", u"Object/Grass.obj"};
      const bool middle = ax == 1 && ay == 1;
      for (Int k = 0, n = middle ? 4 : 1; k < n; k++) {
        WorldObject& o = *static_cast<WorldObject*>(w.worldObjects.addNew());
        o.setBase(ObjectPtr().require(Str(templates[middle ? k : (ax + ay * 3) % 4])));
        const Int x = 8 + 16 * (k % 2), y = 8 + 16 * (k / 2);
        o.matrix.setScalePos(3, Vec(float(ax * 32 + x), h.height(x, y) * 32, float(ay * 32 + y)));
        o.attach(false);
      }
      a.modified = true;
      a.modTime.setNowUTC();
      ok = (a.save(edit) || Fail("World/Savanna/Edit/Area")) && ok;
    }
  ok = WriteWorldWater(edit) && ok;
  w.reset();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: editor_fixtures OUT_FOLDER\n");
    return 2;
  }
  ModelKit::SetToolName("editor_fixtures");
  if (!ModelKit::EnterFolder(argv[1])) return 1;
  for (const Char* sub : {u"Material", u"Mesh", u"Phys", u"Enum", u"Object", u"Water", u"Image"}) FolderCreate(Str(sub));
  ModelKit::NoTechniques();
  bool ok = WriteMaterials() && WriteBoxMesh("Mesh/Box.mesh", Box(Vec(-0.5f, 0, -0.5f), Vec(0.5f, 1, 0.5f))) &&
            WriteDense() && WriteBoxMesh("Mesh/Huge.mesh", Box(Vec(-40, 0, -40), Vec(40, 1, 40))) && WriteBody() &&
            WriteEnum() && WriteObjects() && WriteWater() && WriteImages() && WriteWorld();
  ClearObjectCache();
  ClearMeshCache();
  ClearMaterialCache();
  ClearPhysBodyCache();
  ClearEnumCache();
  return ok ? 0 : 1;
}

// The fixture writer runs no game: no start-up hooks.
const OE::GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};
