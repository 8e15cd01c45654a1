#include "tools/model_gen/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <meshoptimizer.h>

#include "engine/mesh/mesh.h"
#include "tools/model_gen/geometry.h"
#include "tools/model_gen/model_kit.h"
#include "tools/model_gen/paint.h"
#include "tools/model_gen/recipe.h"

namespace ModelGen {

namespace {

float Clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
float Smooth(float t) {
  t = Clamp01(t);
  return t * t * (3 - 2 * t);
}

Vec2 Turn(const Vec2& v, float a) {
  const float c = std::cos(a), s = std::sin(a);
  return Vec2(v.x * c - v.y * s, v.x * s + v.y * c);
}

// The plant beds stand in a row beyond the fence's far side, the well at the row's west end
// (offsets from the enclosure's centre): one screen line of the view point's middle band,
// clear of the heads-up display's top row.
Vec2 BedSpot(float fence3, Int j) { return Vec2(4.2f * float(j - 2) + 1.5f, fence3 + 2.5f); }
Vec2 WellSpot(float fence3) { return Vec2(-11, fence3 + 1.5f); }

Vec2 Normalised(Vec2 v) {
  const float l = std::sqrt(v.x * v.x + v.y * v.y);
  return l > 0 ? Vec2(v.x / l, v.y / l) : Vec2(0, 1);
}

float SegmentDistance(float px, float pz, const LayoutShape& s) {
  const float dx = s.a[2] - s.a[0], dz = s.a[3] - s.a[1];
  const float l2 = dx * dx + dz * dz;
  const float t = l2 > 0 ? Clamp01(((px - s.a[0]) * dx + (pz - s.a[1]) * dz) / l2) : 0;
  return std::hypot(px - (s.a[0] + dx * t), pz - (s.a[1] + dz * t));
}

// Distance outside a rectangle (0 inside).
float RectDistance(float x, float z, float x0, float z0, float x1, float z1) {
  const float dx = std::fmax(std::fmax(x0 - x, x - x1), 0.0f), dz = std::fmax(std::fmax(z0 - z, z - z1), 0.0f);
  return std::hypot(dx, dz);
}

std::string Num(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3f", double(v));
  std::string s = b;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

// Species model names of the area buildings.
std::string Building(const LayoutArea& a, Int level) { return "Obj/Area/" + a.species + std::to_string(level) + ".mesh"; }

constexpr float BOAT_Y = -3;       // the boat's route height: its waterline sits 3 above
constexpr float PLATEAU = 2;       // the enclosures' ground
constexpr float OVERVIEW_MARGIN = 30;

// A channel's ground across its bank at distance d from its middle line (half width w): the bed
// at -depth out to 0.7 w, a steep side up to a shelf under the water, the shelf rising gently
// through the water's edge, then the bank up to the land at its old slope. The ground's
// triangles follow the gentle shelf closely, so the water they leave stops at the edge (and at
// the quay walls standing on it) instead of spilling a unit or two past it, and the shallow
// water along the edge shows the shelf through.
constexpr float SHELF_SLOPE = 0.6f, SHELF_IN = 1.5f, SHELF_OUT = 1;
float ChannelBank(float d, float w, float depth) {
  const float foot = 0.7f * w, slope = (depth + 3) / (0.45f * w);
  const float edge = foot + depth / slope;  // where the water meets the bank
  if (d >= edge + SHELF_OUT) return SHELF_OUT * SHELF_SLOPE + (d - edge - SHELF_OUT) * slope;
  const float shelf = std::fmax(edge - SHELF_IN, foot + 0.1f);
  if (d >= shelf) return (d - edge) * SHELF_SLOPE;
  if (d <= foot) return -depth;
  return -depth + (d - foot) / (shelf - foot) * (depth + (shelf - edge) * SHELF_SLOPE);
}

}  // namespace

float Layout::height(float x, float z) const {
  float h = -8;
  for (const LayoutShape& s : islands) {
    const float dx = std::fabs(x - s.a[0]) / s.a[2], dz = std::fabs(z - s.a[1]) / s.a[3];
    const float d = std::pow(dx * dx * dx * dx + dz * dz * dz * dz, 0.25f);
    // Gentle hills on the land, a beach falling to the sea floor.
    const float land = s.a[4] + 0.7f * std::sin(x * 0.043f) * std::sin(z * 0.037f);
    h = std::fmax(h, land + (-8 - land) * Smooth((d - 0.9f) / 0.2f));
  }
  for (const LayoutArea& a : areas) {
    const float d = std::hypot(x - a.centre.x, z - a.centre.y);
    h += (PLATEAU - h) * (1 - Smooth((d - a.fence3 - 8) / 10));
    // A pool: a bowl 4 below the water with its bank rising to the enclosure's ground.
    for (const LayoutShape& p : a.pools) {
      const float r = p.a[2], dp = std::hypot(x - a.centre.x - p.a[0], z - a.centre.y - p.a[1]);
      h = std::fmin(h, -4 + (PLATEAU + 4) * Smooth((dp - 0.55f * r) / (0.75f * r)));
    }
  }
  for (const LayoutShape& s : flats) {
    const float d = RectDistance(x, z, s.a[0], s.a[1], s.a[2], s.a[3]);
    h += (s.a[4] - h) * (1 - Smooth(d / 8));
  }
  for (const LayoutShape& s : lakes) {
    const float dx = (x - s.a[0]) / s.a[2], dz = (z - s.a[1]) / s.a[3];
    const float d = std::sqrt(dx * dx + dz * dz);
    h = std::fmin(h, -s.a[4] + (d - 0.8f) / 0.25f * (s.a[4] + 3) * (d > 0.8f ? 1.0f : 0.0f));
  }
  for (const LayoutShape& s : channels) h = std::fmin(h, ChannelBank(SegmentDistance(x, z, s), s.a[4], s.a[5]));
  return h;
}

bool ReadLayout(const std::string& file, Layout& l) {
  std::ifstream f(file);
  if (!f) {
    std::fprintf(stderr, "model_gen: can't read %s\n", file.c_str());
    return false;
  }
  std::string text;
  Int line = 0;
  auto fail = [&](const std::string& what) {
    std::fprintf(stderr, "model_gen: %s:%d: %s\n", file.c_str(), int(line), what.c_str());
    return false;
  };
  while (std::getline(f, text)) {
    line++;
    const size_t hash = text.find('#');
    if (hash != std::string::npos) text.resize(hash);
    std::istringstream in(text);
    std::string op;
    if (!(in >> op)) continue;
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    std::vector<float> n;
    bool numeric = true;
    for (const std::string& w : words) {
      char* end = nullptr;
      const float v = std::strtof(w.c_str(), &end);
      if (end == w.c_str() || *end) numeric = false;
      n.push_back(v);
    }
    auto need = [&](size_t count) { return numeric && n.size() == count; };
    auto shape = [&](std::vector<LayoutShape>& to, size_t count) {
      if (!need(count)) return fail(op + " needs " + std::to_string(count) + " numbers");
      LayoutShape s;
      std::copy(n.begin(), n.end(), s.a);
      to.push_back(s);
      return true;
    };
    bool ok = true;
    if (op == "ground") {
      if (!need(7)) return fail("ground needs 7 numbers");
      l.groundMin[0] = n[0], l.groundMin[1] = n[1], l.groundMax[0] = n[2], l.groundMax[1] = n[3];
      l.tilesX = Int(n[4]), l.tilesZ = Int(n[5]), l.cell = n[6];
      if (l.tilesX < 1 || l.tilesZ < 1 || !(l.cell > 0)) return fail("bad ground tiles");
    } else if (op == "island") {
      ok = shape(l.islands, 5);
    } else if (op == "flat") {
      ok = shape(l.flats, 5);
    } else if (op == "lake") {
      ok = shape(l.lakes, 5);
    } else if (op == "channel") {
      ok = shape(l.channels, 6);
    } else if (op == "deck") {
      ok = shape(l.decks, 5);
    } else if (op == "house") {
      ok = shape(l.houses, 5);
    } else if (op == "quay") {
      ok = shape(l.quays, 4);
    } else if (op == "parasol") {
      ok = shape(l.parasols, 3);
    } else if (op == "lawn") {
      ok = shape(l.lawns, 4);
    } else if (op == "walkway") {
      ok = shape(l.walkways, 4);
    } else if (op == "tree") {
      ok = shape(l.trees, 2);
    } else if (op == "planter") {
      ok = shape(l.planters, 3);
    } else if (op == "crates") {
      ok = shape(l.crates, 3);
    } else if (op == "lamp") {
      ok = shape(l.lamps, 2);
    } else if (op == "berth" || op == "pier") {
      if (!need(2)) return fail(op + " needs x z");
      (op == "berth" ? l.berth : l.pier) = Vec2(n[0], n[1]);
    } else if (op == "area") {
      if (words.size() != 9) return fail("area needs name, species and 7 numbers");
      LayoutArea a;
      a.name = words[0];
      a.species = words[1];
      a.centre = Vec2(n[2], n[3]);
      a.gate = Normalised(Vec2(n[4], n[5]));
      a.fence1 = n[6], a.fence3 = n[7], a.routes = Int(n[8]);
      if (a.fence1 <= 0 || a.fence3 < a.fence1 || a.routes < 1) return fail("bad area sizes");
      l.areas.push_back(a);
    } else if (op == "path") {
      if (!numeric || n.size() < 4 || n.size() % 2) return fail("path needs two or more x z pairs");
      l.paths.emplace_back();
      for (size_t i = 0; i < n.size(); i += 2) l.paths.back().push_back(Vec2(n[i], n[i + 1]));
    } else if (op == "animal" || op == "plant" || op == "roof" || op == "view" || op == "pool") {
      if (l.areas.empty()) return fail(op + " before the first area");
      LayoutArea& a = l.areas.back();
      if (op == "animal") {
        if (words.size() != 2) return fail("animal needs a model and a speed");
        a.animals.push_back({words[0], n[1]});
      } else if (op == "plant") {
        if (words.size() != 1) return fail("plant needs a model");
        a.plant = words[0];
      } else if (op == "pool") {
        if (!need(3) || !(n[2] > 0)) return fail("pool needs an offset x z and a radius");
        LayoutShape p;
        std::copy(n.begin(), n.end(), p.a);
        a.pools.push_back(p);
      } else if (op == "view") {
        if (!need(2) || !(n[0] > 0)) return fail("view needs a height and a distance back");
        a.viewHeight = n[0], a.viewBack = n[1];
      } else {
        if (!need(3)) return fail("roof needs a colour");
        a.roof = Vec(n[0], n[1], n[2]);
      }
    } else if (op == "human" || op == "assistant") {
      if (words.size() != 1) return fail(op + " needs a model");
      if (op == "human") l.humans.push_back(words[0]);
      else l.assistant = words[0];
    } else if (op == "camera") {
      if (!need(6)) return fail("camera needs x y z yaw pitch distance");
      l.cameraPos = Vec(n[0], n[1], n[2]);
      l.cameraYaw = n[3], l.cameraPitch = n[4], l.cameraDist = n[5];
    } else if (op == "zoom") {
      if (!need(2)) return fail("zoom needs steps and a step");
      l.zoomSteps = Int(n[0]), l.zoomStep = n[1];
    } else if (op == "scroll") {
      if (!need(2)) return fail("scroll needs speed and time");
      l.scrollSpeed = n[0], l.scrollTime = n[1];
    } else if (op == "border") {
      if (!need(2)) return fail("border needs x y");
      l.borderX = n[0], l.borderY = n[1];
    } else if (op == "boat_out" || op == "boat_back") {
      if (!numeric || n.size() < 2 || n.size() % 2) return fail(op + " needs x z pairs");
      LayoutShape s;  // unused slot; the points go to the route lists
      (void)s;
      std::vector<Vec2>& to = op == "boat_out" ? l.boatOut : l.boatBack;
      for (size_t i = 0; i < n.size(); i += 2) to.push_back(Vec2(n[i], n[i + 1]));
    } else {
      return fail("unknown statement \"" + op + "\"");
    }
    if (!ok) return false;
  }
  if (l.areas.size() != 5) return fail("the park needs five areas");
  if (l.humans.size() < 3 || l.assistant.empty()) return fail("the park needs three tourist looks and an assistant");
  if (l.boatOut.empty() || l.boatBack.empty()) return fail("the boat needs its way out and back");
  return true;
}

namespace {

// ---- Models of the layout ----

// The buildings' and the harbour's one material: the wood's stripes, every other colour
// painted over the texture's white corner.
const char* const PAINTED = "Material/Obj/Area/Painted.mtrl";
const Vec WALL_COLOUR(0.94f, 0.87f, 0.72f);
const PaintPattern WOOD_GRAIN{ModelKit::Pattern::Stripes, Vec(140, 100, 60) / 255.0f, Vec(110, 78, 46) / 255.0f, 6};

// A painted part: its geometry, its colour (unused for the wood) and whether it is the wood.
struct Coat {
  Geometry geometry;
  Vec colour{1, 1, 1};
  bool wood = false;
};

// The coats as one part of the painted material.
bool SavePainted(std::vector<Coat>& coats, const std::string& file) {
  Geometry all;
  for (Coat& c : coats) {
    Paint(c.geometry, 0, c.colour, c.wood ? &WOOD_GRAIN : nullptr);
    all.append(c.geometry);
  }
  Mesh m;
  m.create(1);
  all.toBase(m.parts[0].base, false);
  m.parts[0].base.removeUnusedVtx(false);
  ModelKit::FinishPart(m.parts[0], "Painted", PAINTED);
  return ModelKit::SaveMesh(m, file);
}

bool SaveGeometry(const std::vector<std::pair<Geometry, std::string>>& parts, const std::string& file) {
  Int n = 0;
  for (const auto& p : parts) n += p.first.quads.empty() && p.first.tris.empty() ? 0 : 1;
  Mesh m;
  m.create(n);
  Int i = 0;
  for (const auto& p : parts) {
    if (p.first.quads.empty() && p.first.tris.empty()) continue;
    p.first.toBase(m.parts[i].base, false);
    m.parts[i].base.removeUnusedVtx(false);
    const std::string name = p.second.substr(p.second.find_last_of('/') + 1);
    ModelKit::FinishPart(m.parts[i], name.substr(0, name.find('.')).c_str(), p.second);
    i++;
  }
  return ModelKit::SaveMesh(m, file);
}

// The ground's looks, in the order of the tiles' parts.
enum { GROUND_GRASS, GROUND_DRY, GROUND_EARTH, GROUND_SAND, GROUND_STONE, GROUND_BED, GROUND_SLABS, GROUND_KINDS };
const char* const GROUND_NAMES[GROUND_KINDS] = {"Grass", "DryGrass", "Earth", "Sand", "Stone", "Bed", "Slabs"};

// Distance from (x, z) to the nearest earth path.
float PathDistance(const Layout& l, float x, float z) {
  float best = 1e9f;
  for (const std::vector<Vec2>& path : l.paths)
    for (size_t i = 0; i + 1 < path.size(); i++) {
      LayoutShape seg;
      seg.a[0] = path[i].x, seg.a[1] = path[i].y, seg.a[2] = path[i + 1].x, seg.a[3] = path[i + 1].y;
      best = std::fmin(best, SegmentDistance(x, z, seg));
    }
  return best;
}

// Distance outside a rectangle, negative inside (the distance to its nearest side).
float SignedRectDistance(float x, float z, float x0, float z0, float x1, float z1) {
  const float out = RectDistance(x, z, x0, z0, x1, z1);
  return out > 0 ? out : -std::fmin(std::fmin(x - x0, x1 - x), std::fmin(z - z0, z1 - z));
}

// Distance outside the lawns on the promenade, negative inside.
float LawnDistance(const Layout& l, float x, float z) {
  float best = 1e9f;
  for (const LayoutShape& s : l.lawns) {
    const float dx = (x - s.a[0]) / s.a[2], dz = (z - s.a[1]) / s.a[3];
    best = std::fmin(best, (std::sqrt(dx * dx + dz * dz) - 1) * std::fmin(s.a[2], s.a[3]));
  }
  return best;
}

// The ground kinds are tried in this order, each where its field is negative; grass takes the
// rest: the river bed under deeper water, the walkways' slabs and the promenade's paving round
// its lawns down to the water (where the quay walls stand), sand along the other waters, earth
// paths, dry grass in the enclosures and in patches. The fields are continuous, so the edges
// between the kinds are cut along where they cross zero, not along the grid's cells.
constexpr Int GROUND_ORDER[] = {GROUND_BED, GROUND_SLABS, GROUND_STONE, GROUND_SAND, GROUND_EARTH, GROUND_DRY};
constexpr Int GROUND_FIELDS = 6;

float GroundField(const Layout& l, Int kind, float x, float y, float z) {
  switch (kind) {
    case GROUND_BED: return 1;  // not cut out: the water shades the deep bed
    case GROUND_SAND: return y - 0.35f;
    case GROUND_SLABS: {
      float best = 1e9f;
      for (const LayoutShape& s : l.walkways) best = std::fmin(best, SignedRectDistance(x, z, s.a[0], s.a[1], s.a[2], s.a[3]));
      return std::fmax(best, -y);
    }
    case GROUND_STONE: {
      float best = 1e9f;
      for (const LayoutShape& s : l.flats) best = std::fmin(best, SignedRectDistance(x, z, s.a[0], s.a[1], s.a[2], s.a[3]));
      return std::fmax(std::fmax(best, -LawnDistance(l, x, z)), -y);
    }
    case GROUND_EARTH: return PathDistance(l, x, z) - 2.6f;
    default: {
      const float patch =
          std::sin(x * 0.045f + 2 * std::sin(z * 0.031f)) * std::sin(z * 0.052f + 1.3f + std::sin(x * 0.027f));
      float best = (0.3f - patch) * 8;
      for (const LayoutArea& a : l.areas) best = std::fmin(best, std::hypot(x - a.centre.x, z - a.centre.y) - a.fence3 - 1);
      return std::fmax(best, -LawnDistance(l, x, z));
    }
  }
}

bool GroundMaterials() {
  struct {
    const char* name;
    ModelKit::Pattern pattern;
    Color a, b;
    Int cell;
  } kinds[] = {{"Grass", ModelKit::Pattern::Speckle, Color(118, 140, 64, 255), Color(150, 150, 80, 255), 4},
               {"DryGrass", ModelKit::Pattern::Speckle, Color(176, 160, 92, 255), Color(146, 128, 70, 255), 4},
               {"Earth", ModelKit::Pattern::Speckle, Color(156, 118, 80, 255), Color(128, 94, 62, 255), 4},
               {"Sand", ModelKit::Pattern::Speckle, Color(206, 190, 140, 255), Color(180, 160, 112, 255), 4},
               // Paving: stones of about a unit with mortar between them.
               {"Stone", ModelKit::Pattern::Patches, Color(184, 164, 132, 255), Color(222, 206, 172, 255), 16},
               {"Bed", ModelKit::Pattern::Speckle, Color(146, 144, 100, 255), Color(126, 126, 88, 255), 4},
               // The walkways: larger slabs, lighter than the paving round them.
               {"Slabs", ModelKit::Pattern::Patches, Color(168, 150, 124, 255), Color(232, 220, 194, 255), 32}};
  for (const auto& k : kinds) {
    const std::string t = std::string("Material/Obj/Ground/") + k.name + ".gfx";
    if (!ModelKit::WritePatternTexture(t, k.pattern, k.a, k.b, k.cell) ||
        !ModelKit::WriteMaterial(std::string("Material/Obj/Ground/") + k.name + ".mtrl", Vec4(1, 1, 1, 1), 0.05f, t))
      return false;
  }
  return true;
}

// Cells of the ground's grid are drawn finer where the shape asks for it: eight times those
// that touch a pool's bowl, so that the round pool, its bed and its bank read as round, four
// times those where the water's edge crosses a steep bank (the river's, the basin's), so that
// the shore line follows the banks instead of the grid's triangles, and twice those on the
// harbour's square where ground kinds meet, so that the lawns' edges bend smoothly; elsewhere
// the edges between kinds are cut straight across each cell, which the larger shapes allow.
// The finer lattice's step is the cell over GROUND_FINE; each finer cell costs triangles in
// every shadow cascade, so they stay few.
constexpr Int GROUND_FINE = 8;

// A pool's bank is lit as a gentler slope than it is: its normals lean a quarter as far from
// the vertical, so that the bank facing away from the sun does not fall into shade and read as
// a dark ring round the water.
constexpr float BANK_LEAN = 0.25f;
Vec BankNormal(const Layout& l, float x, float z, const Vec& n) {
  for (const LayoutArea& a : l.areas)
    for (const LayoutShape& p : a.pools)
      if (std::hypot(x - a.centre.x - p.a[0], z - a.centre.y - p.a[1]) < 1.3f * p.a[2]) {
        const float across = std::hypot(n.x, n.z);
        if (!(across > 0)) return n;
        const float lean = std::atan2(across, n.y) * BANK_LEAN;
        const float s = std::sin(lean) / across;
        return Vec(n.x * s, std::cos(lean), n.z * s);
      }
  return n;
}

bool NearPool(const Layout& l, float x0, float z0) {
  for (const LayoutArea& a : l.areas)
    for (const LayoutShape& p : a.pools) {
      const float px = a.centre.x + p.a[0], pz = a.centre.y + p.a[1];
      const float dx = std::fmax(std::fmax(x0 - px, px - x0 - l.cell), 0.0f);
      const float dz = std::fmax(std::fmax(z0 - pz, pz - z0 - l.cell), 0.0f);
      if (std::hypot(dx, dz) < 1.3f * p.a[2]) return true;
    }
  return false;
}

// How far the ground's simplified surface may lie from the grid's, in world units: the sea
// floor and the flat yards and promenade keep few triangles, the gentle hills a coarser grid.
// The edges between ground kinds and of the tiles are kept as they are, so that neighbouring
// parts still meet without a gap; texture coordinates follow x and z and stay exact.
constexpr float GROUND_ERROR = 0.1f;

void Simplify(Geometry& g, float error) {
  std::vector<unsigned> ind;
  for (const VecI& t : g.tris) ind.insert(ind.end(), {unsigned(t.x), unsigned(t.y), unsigned(t.z)});
  for (const VecI4& q : g.quads) ind.insert(ind.end(), {unsigned(q.x), unsigned(q.y), unsigned(q.w), unsigned(q.w), unsigned(q.y), unsigned(q.z)});
  if (ind.empty()) return;
  const float scale = meshopt_simplifyScale(&g.pos[0].x, g.pos.size(), sizeof(Vec));
  if (!(scale > 0)) return;
  std::vector<unsigned> out(ind.size());
  out.resize(meshopt_simplify(out.data(), ind.data(), ind.size(), &g.pos[0].x, g.pos.size(), sizeof(Vec), 0,
                              error / scale, meshopt_SimplifyLockBorder, nullptr));
  g.quads.clear();
  g.tris.clear();
  for (size_t i = 0; i + 2 < out.size(); i += 3) g.tris.push_back(VecI(Int(out[i]), Int(out[i + 1]), Int(out[i + 2])));
}

// The ground's mesh: the grid's cells (finer where GroundGrid::split says), each cut in two
// triangles and the triangles cut again where the kinds' fields cross zero, the pieces going to
// their kinds' parts. Points of the finer lattice on a cell's side that its neighbour does not
// share lie on the neighbour's straight side, so that no gap opens between the two.
class GroundGrid {
 public:
  struct Point {
    Vec p, n;
    long long key = -1;  // the lattice point's, -1 for a point where a triangle was cut
    float f[GROUND_FIELDS] = {};
  };

  explicit GroundGrid(const Layout& l)
      : l_(l),
        cellsX_(Int(std::lround((l.groundMax[0] - l.groundMin[0]) / l.cell))),
        cellsZ_(Int(std::lround((l.groundMax[1] - l.groundMin[1]) / l.cell))),
        sub_(l.cell / GROUND_FINE),
        splits_(size_t((cellsX_ + 2) * (cellsZ_ + 2)), 0) {}

  Int cellsX() const { return cellsX_; }
  Int cellsZ() const { return cellsZ_; }

  // How many times finer than the grid the cell is drawn: half GROUND_FINE where it touches a
  // pool's bowl, a quarter where the water's edge crosses a steep bank in it, else 1.
  Int split(Int cx, Int cz) {
    cx = std::clamp<Int>(cx, -1, cellsX_), cz = std::clamp<Int>(cz, -1, cellsZ_);
    Int& s = splits_[size_t((cz + 1) * (cellsX_ + 2) + cx + 1)];
    if (s) return s;
    const float x0 = l_.groundMin[0] + float(cx) * l_.cell, z0 = l_.groundMin[1] + float(cz) * l_.cell;
    float lo = 1e9f, hi = -1e9f;
    for (Int j = 0; j <= GROUND_FINE; j++)
      for (Int i = 0; i <= GROUND_FINE; i++) {
        const float h = l_.height(x0 + float(i) * sub_, z0 + float(j) * sub_);
        lo = std::fmin(lo, h), hi = std::fmax(hi, h);
      }
    const bool shore = lo < 0.3f && hi > -0.6f;
    s = NearPool(l_, x0, z0)      ? GROUND_FINE / 2
        : shore && hi - lo > 3    ? GROUND_FINE / 4
                                  : 1;
    // Finer still where the cell's triangles would dip under the water where the ground lies
    // above it (at a bank's bend): water would show past its edge and the quay walls on it.
    while (shore && s < GROUND_FINE / 2 && Spills(x0, z0, s)) s *= 2;
    return s;
  }

  // Whether the cell at (x0, z0) drawn s times finer than the grid has a point of the finer
  // lattice above the water whose triangles lie under it.
  bool Spills(float x0, float z0, Int s) const {
    const Int step = GROUND_FINE / s;
    for (Int j = 0; j <= GROUND_FINE; j++)
      for (Int i = 0; i <= GROUND_FINE; i++) {
        if (l_.height(x0 + float(i) * sub_, z0 + float(j) * sub_) < 0.05f) continue;
        const Int ci = std::min(i / step, s - 1), cj = std::min(j / step, s - 1);
        const float u = float(i - ci * step) / float(step), v = float(j - cj * step) / float(step);
        const float ax = x0 + float(ci * step) * sub_, az = z0 + float(cj * step) * sub_, e = float(step) * sub_;
        const float h00 = l_.height(ax, az), h10 = l_.height(ax + e, az), h01 = l_.height(ax, az + e);
        const float h = u + v <= 1 ? h00 + (h10 - h00) * u + (h01 - h00) * v
                                   : l_.height(ax + e, az + e) * (u + v - 1) + h01 * (1 - u) + h10 * (1 - v);
        if (h < 0) return true;
      }
    return false;
  }

  // The lattice point (X, Z), in steps of the cell over GROUND_FINE from the ground's corner.
  const Point& at(Int X, Int Z) {
    const long long key = (long long)(Z + 1) * (long long)(cellsX_ * GROUND_FINE + 3) + (X + 1);
    auto found = points_.find(key);
    if (found != points_.end()) return found->second;
    Point q;
    q.key = key;
    const float x = l_.groundMin[0] + float(X) * sub_, z = l_.groundMin[1] + float(Z) * sub_;
    float y = l_.height(x, z);
    const bool onX = X % GROUND_FINE == 0, onZ = Z % GROUND_FINE == 0;
    if (onX != onZ) {
      // On a cell's side: the coarser of the two cells' steps along it.
      const Int along = onX ? Z : X, c = along / GROUND_FINE, side = (onX ? X : Z) / GROUND_FINE;
      const Int s = onX ? std::min(split(side - 1, c), split(side, c)) : std::min(split(c, side - 1), split(c, side));
      const Int step = GROUND_FINE / s, off = along % step;
      if (off) {
        const float t = float(off) / float(step), a0 = float(along - off) * sub_, a1 = float(along - off + step) * sub_;
        y = onX ? l_.height(x, l_.groundMin[1] + a0) * (1 - t) + l_.height(x, l_.groundMin[1] + a1) * t
                : l_.height(l_.groundMin[0] + a0, z) * (1 - t) + l_.height(l_.groundMin[0] + a1, z) * t;
      }
    }
    const float e = onX && onZ ? l_.cell * 0.5f : sub_ * 0.5f;
    Vec n(l_.height(x - e, z) - l_.height(x + e, z), 2 * e, l_.height(x, z - e) - l_.height(x, z + e));
    n.normalize();
    // Under the water the ground turns to face up: the water shows it through, and a bank's
    // slope lit across the large flat triangles of the bed would show them as pale shapes.
    const float under = Clamp01(-y / 1.5f);
    n = n * (1 - under) + Vec(0, 1, 0) * under;
    n.normalize();
    q.p = Vec(x, y, z);
    q.n = BankNormal(l_, x, z, n);
    fields(q);
    return points_.emplace(key, q).first->second;
  }

  void fields(Point& q) const {
    for (Int k = 0; k < GROUND_FIELDS; k++) q.f[k] = GroundField(l_, GROUND_ORDER[k], q.p.x, q.p.y, q.p.z);
  }

  // The triangle's pieces into their kinds' parts; `lattice` maps each part's lattice points to
  // its vertices.
  void cut(const Point& a, const Point& b, const Point& c, std::vector<Geometry>& parts,
           std::vector<std::unordered_map<long long, Int>>& lattice) const {
    std::vector<Point> rest = {a, b, c}, in, out;
    for (Int k = 0; k < GROUND_FIELDS && !rest.empty(); k++) {
      in.clear(), out.clear();
      for (size_t i = 0; i < rest.size(); i++) {
        const Point &p = rest[i], &q = rest[(i + 1) % rest.size()];
        const bool pin = p.f[k] < 0, qin = q.f[k] < 0;
        (pin ? in : out).push_back(p);
        if (pin == qin) continue;
        const float t = p.f[k] / (p.f[k] - q.f[k]);
        Point m;
        m.p = p.p + (q.p - p.p) * t;
        m.n = p.n + (q.n - p.n) * t;
        m.n.normalize();
        fields(m);
        m.f[k] = 0;
        in.push_back(m), out.push_back(m);
      }
      emit(in, GROUND_ORDER[k], parts, lattice);
      rest.swap(out);
    }
    emit(rest, GROUND_GRASS, parts, lattice);
  }

 private:
  static void emit(const std::vector<Point>& poly, Int kind, std::vector<Geometry>& parts,
                   std::vector<std::unordered_map<long long, Int>>& lattice) {
    if (poly.size() < 3) return;
    Geometry& g = parts[size_t(kind)];
    std::vector<Int> v;
    for (const Point& q : poly) {
      // A point where a triangle was cut is found again by its place (the cut of the same
      // side from the triangle beyond), so that the part stays one surface.
      const long long key = q.key >= 0 ? q.key
                                       : -1 - ((long long)std::llround(double(q.p.x + 4096) * 256) * 4194304LL +
                                               (long long)std::llround(double(q.p.z + 4096) * 256));
      auto found = lattice[size_t(kind)].find(key);
      if (found != lattice[size_t(kind)].end()) {
        v.push_back(found->second);
        continue;
      }
      const Int i = g.vertex(q.p, q.n, Vec2(q.p.x / 8, q.p.z / 8));
      lattice[size_t(kind)].emplace(key, i);
      v.push_back(i);
    }
    for (size_t i = 1; i + 1 < v.size(); i++) g.tri(v[0], v[i], v[i + 1]);
  }

  const Layout& l_;
  const Int cellsX_, cellsZ_;
  const float sub_;
  std::vector<Int> splits_;
  std::unordered_map<long long, Point> points_;
};

bool WriteGround(const Layout& l, std::vector<std::string>& tiles) {
  if (!GroundMaterials()) return false;
  GroundGrid grid(l);
  const Int cellsX = grid.cellsX(), cellsZ = grid.cellsZ();
  for (Int tz = 0; tz < l.tilesZ; tz++)
    for (Int tx = 0; tx < l.tilesX; tx++) {
      const Int x0 = cellsX * tx / l.tilesX, x1 = cellsX * (tx + 1) / l.tilesX;
      const Int z0 = cellsZ * tz / l.tilesZ, z1 = cellsZ * (tz + 1) / l.tilesZ;
      std::vector<Geometry> parts(GROUND_KINDS);
      std::vector<std::unordered_map<long long, Int>> lattice(GROUND_KINDS);
      for (Int z = z0; z < z1; z++)
        for (Int x = x0; x < x1; x++) {
          const Int s = grid.split(x, z), step = GROUND_FINE / s;
          for (Int j = 0; j < s; j++)
            for (Int i = 0; i < s; i++) {
              const Int X = x * GROUND_FINE + i * step, Z = z * GROUND_FINE + j * step;
              // Copies: the lattice's map may move its points while more are added.
              const GroundGrid::Point p00 = grid.at(X, Z), p10 = grid.at(X + step, Z);
              const GroundGrid::Point p11 = grid.at(X + step, Z + step), p01 = grid.at(X, Z + step);
              grid.cut(p00, p10, p01, parts, lattice);
              grid.cut(p01, p10, p11, parts, lattice);
            }
        }
      std::vector<std::pair<Geometry, std::string>> named(GROUND_KINDS);
      for (Int k = 0; k < GROUND_KINDS; k++) {
        Simplify(parts[size_t(k)], GROUND_ERROR);
        named[size_t(k)].first = std::move(parts[size_t(k)]);
        named[size_t(k)].second = std::string("Material/Obj/Ground/") + GROUND_NAMES[k] + ".mtrl";
      }
      const std::string file = "Obj/Ground/Ground" + std::to_string(tz * l.tilesX + tx) + ".mesh";
      if (!SaveGeometry(named, file)) return false;
      tiles.push_back(file);
    }
  return true;
}

// A number 0..1 fixed by the grid cell and the salt.
float Hash(Int i, Int j, UInt salt) {
  UInt h = UInt(i) * 73856093u ^ UInt(j) * 19349663u ^ salt * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return float(h & 0xFFFFFF) / float(0x1000000);
}

// The scatter's looks, swatches of one texture in the order of the kinds below, so that a
// scatter tile is one part and one draw.
const char* const SCATTER_MATERIAL = "Material/Obj/Ground/Scatter.mtrl";

bool ScatterMaterials() {
  const std::vector<std::pair<Color, Color>> swatches = {
      {Color(92, 70, 52, 255), Color(70, 52, 40, 255)},     // bark
      {Color(92, 124, 52, 255), Color(70, 98, 40, 255)},    // canopy
      {Color(104, 120, 56, 255), Color(130, 140, 70, 255)},  // bush
      {Color(150, 142, 128, 255), Color(118, 110, 100, 255)},  // rock
      {Color(188, 170, 96, 255), Color(150, 140, 70, 255)},  // tuft
      {Color(96, 66, 42, 255), Color(70, 48, 32, 255)},     // soil
      {Color(86, 128, 56, 255), Color(120, 150, 70, 255)}};  // reed
  const std::string t = "Material/Obj/Ground/Scatter.gfx";
  return ModelKit::WriteSpeckleAtlas(t, swatches, 4) && ModelKit::WriteMaterial(SCATTER_MATERIAL, Vec4(1, 1, 1, 1), 0.05f, t);
}

constexpr Int SCATTER_TILE_SPLIT = 4;  // scatter tiles across one ground tile

enum { SCATTER_BARK, SCATTER_CANOPY, SCATTER_BUSH, SCATTER_ROCK, SCATTER_TUFT, SCATTER_SOIL, SCATTER_REED, SCATTER_KINDS };

// One thing of the scatter at p (ground height included), of kind 0 acacia, 1 bush, 2 rock,
// 3 tuft of dry grass, 4 clump of reeds, sized by s and turned by r. The island holds about a
// thousand of them, so they are cut with few sides: rocks show their facets, blades are
// four-sided spikes.
// `coarse`: the far level of detail, which keeps the acacias and bushes with fewer sides and
// leaves the small things out.
void ScatterThing(std::vector<Geometry>& parts, Int kind, const Vec& p, float s, float r, bool coarse) {
  const Vec2 lean = Turn(Vec2(0.45f * s, 0), r);
  if (coarse && kind > 1) return;
  switch (kind) {
    case 0: {
      const Vec top = p + Vec(lean.x, 3.4f * s, lean.y);
      parts[SCATTER_BARK].cone(p - Vec(0, 0.3f, 0), top, 0.28f * s, 0.16f * s, coarse ? 4 : 6, 1);
      if (!coarse)
        parts[SCATTER_BARK].cone(top - Vec(0, 0.6f * s, 0), top + Vec(-lean.x * 2, 0.5f * s, -lean.y * 2), 0.12f * s,
                                 0.08f * s, 5, 1);
      parts[SCATTER_CANOPY].sphere(top + Vec(0, 0.35f * s, 0), 2.6f * s, Vec(1, 0.28f, 0.85f), coarse ? 4 : 6,
                                   coarse ? 7 : 11);
      break;
    }
    case 1:
      parts[SCATTER_BUSH].sphere(p + Vec(0, 0.45f * s, 0), 1.0f * s, Vec(1.2f, 0.75f, 1), coarse ? 3 : 5, coarse ? 6 : 9);
      break;
    case 2: parts[SCATTER_ROCK].sphere(p + Vec(0, 0.15f * s, 0), 0.8f * s, Vec(1.3f, 0.6f, 1), 4, 7); break;
    case 4:
      for (Int k = 0; k < 7; k++) {
        const Vec2 o = Turn(Vec2(0.12f * s + 0.05f * float(k) * s, 0), r + 2.4f * float(k));
        const float tall = (1.4f + 0.25f * float(k % 3)) * s;
        parts[SCATTER_REED].cone(p + Vec(o.x, -0.2f, o.y), p + Vec(o.x * 2.5f, tall, o.y * 2.5f), 0.07f * s, 0, 4, 1);
      }
      break;
    default:
      for (Int k = 0; k < 3; k++) {
        const Vec2 o = Turn(Vec2(0.3f * s, 0), r + 2.1f * float(k));
        parts[SCATTER_TUFT].cone(p + Vec(o.x, -0.1f, o.y), p + Vec(o.x * 2.2f, 0.9f * s, o.y * 2.2f), 0.22f * s, 0,
                                 5, 1);
      }
      break;
  }
}

// The far level of detail of a scatter tile from this distance to the camera on; the sun's
// shadow takes it from half the distance (the display's shadow level-of-detail factor), so
// the shadow cascades, which reach far past what the park's views see, draw the tiles around
// the view with their acacias and bushes only.
constexpr float SCATTER_FAR = 160;

// The things of one kind appended with their texture coordinates moved into its swatch.
void AppendToSwatch(Geometry& to, const Geometry& from, Int swatch) {
  const Int first = to.count();
  to.append(from);
  for (Int i = first; i < to.count(); i++) to.uv[size_t(i)] = ModelKit::AtlasUV(swatch, to.uv[size_t(i)]);
}

// ---- The animals' yards ----

// An area's widest animal, from the models of its animals (made before the park): half its
// width, its reach ahead of and behind the point it walks on, and its height.
struct Body {
  float halfWidth = 0, ahead = 0, behind = 0, height = 0;
  // Its reach along its lane whichever way it faces (it turns about to walk back).
  float reach() const { return std::fmax(ahead, behind); }
};

bool ReadBody(const LayoutArea& a, Body& body) {
  for (const auto& animal : a.animals) {
    Mesh m;
    const std::string file = animal.first + ".mesh";
    if (!m.load(Str(file.c_str()))) {
      std::fprintf(stderr, "model_gen: can't read %s (the park is laid out after its animals)\n", file.c_str());
      return false;
    }
    body.halfWidth = std::fmax(body.halfWidth, std::fmax(-m.box.min.x, m.box.max.x));
    body.ahead = std::fmax(body.ahead, m.box.max.z);
    body.behind = std::fmax(body.behind, -m.box.min.z);
    body.height = std::fmax(body.height, m.box.max.y);
  }
  return body.halfWidth > 0 || ModelKit::Fail("area " + a.name + " (no animals)");
}

// A rectangle of a yard in x and z.
struct Patch {
  float x0 = 0, z0 = 0, x1 = 0, z1 = 0;

  static Patch Around(const Vec2& c, float rx, float rz) { return {c.x - rx, c.y - rz, c.x + rx, c.y + rz}; }
  bool meets(const Patch& o, float gap) const {
    return x0 < o.x1 + gap && o.x0 < x1 + gap && z0 < o.z1 + gap && o.z0 < z1 + gap;
  }
  // Every corner within r of the yard's middle.
  bool within(float r) const {
    return std::hypot(std::fmax(-x0, x1), std::fmax(-z0, z1)) <= r;
  }
  Vec2 middle() const { return Vec2((x0 + x1) / 2, (z0 + z1) / 2); }
};

constexpr float LANE_CLEAR = 0.35f;   // between the bodies on neighbouring lanes, and from what stands in the yard
constexpr float FENCE_CLEAR = 0.5f;   // from the fence's line to a body or to anything in the yard
constexpr float LAND = 0.6f;          // the least ground height a route keeps to (pools are lower)
constexpr float MIN_WALK = 2;         // the shortest walk a lane may have
// The bodies at their spots keep to the yard's north, this share of the fence's radius south
// of its middle at most: the area's view then shows them above the heads-up display's bottom
// row with the beds beyond the fence (and a parrot perched on a plant) below its top row. A
// lane that starts further south keeps a walk of SOUTH_WALK where the fence leaves room.
constexpr float SOUTH_REACH = 0.45f, SOUTH_WALK = 2.5f;
// A stall: its walls' depth, and how far its roof, frame and door reach past the walls in
// front and behind and to the sides.
constexpr float STALL_DEPTH = 2.2f, STALL_REACH = 0.47f, STALL_SIDE_REACH = 0.18f, STALL_EAVE = 0.12f;
// The walls of neighbouring stalls keep this far apart (their roofs nearly touch).
constexpr float STALL_GAP = 0.4f;
// The water trough: its water's depth, its planks' thickness and the height of its sides.
constexpr float TROUGH_DEPTH = 0.9f, TROUGH_PLANK = 0.14f, TROUGH_HEIGHT = 0.55f;

// An area's yard, in the area's own frame: x east and z north of the enclosure's centre; the
// camera looks from the south. Every route is a lane of its own: from the door of its stall,
// one of a row along the north fence, straight south to its spot. Neighbouring lanes lie so
// far apart that the bodies on them never meet, whichever way they face; the stalls, the
// trough, the top level's rocks and pond and the ground's rock and tufts stand clear of every
// lane, and nothing stands past the fence.
struct Yard {
  Body body;
  float fence = 0, topFence = 0;  // the fences of the first level and of the top level
  float spacing = 0;              // between the middles of neighbouring lanes
  struct Lane {
    float x = 0, start = 0, end = 0;  // the lane walks from (x, start) south to (x, end)
    Patch stall;                      // its stall's walls
  };
  std::vector<Lane> lanes;      // west to east
  std::vector<size_t> routes;   // the lane of each route: the first ones spread over the yard
  float stallHeight = 0;        // the first level's; the later ones are taller
  Patch trough;                 // the water's surface (empty: none); from the second level on
  // The top level's things: the rocks (centre and size; 0 none) and the pond.
  Vec2 rocks[2];
  float rockSize[2] = {0, 0};
  Vec2 pond;
  float pondRadius = 0;  // 0: none (a yard with a pool of its own)
  // A few tufts and a rock on the ground of the yard: where, and the scatter's kind.
  std::vector<std::pair<Vec2, Int>> ground;

  // The ground a lane's bodies cover, whichever way they face.
  Patch swept(const Lane& l) const {
    return {l.x - body.halfWidth, l.end - body.reach(), l.x + body.halfWidth, l.start + body.reach()};
  }
  static Patch StallReach(const Patch& s) {
    return {s.x0 - STALL_SIDE_REACH, s.z0 - STALL_REACH, s.x1 + STALL_SIDE_REACH, s.z1 + STALL_REACH};
  }
  static Patch TroughReach(const Patch& t) {
    const float p = TROUGH_PLANK / 2;
    return {t.x0 - p, t.z0 - p, t.x1 + p, t.z1 + p};
  }
  // Clear of every lane's bodies by `gap` and of the stalls and the trough.
  bool clearOfLanes(const Patch& p, float gap) const {
    for (const Lane& l : lanes)
      if (p.meets(swept(l), gap) || p.meets(StallReach(l.stall), 0)) return false;
    return !(trough.x1 > trough.x0 && p.meets(TroughReach(trough), 0));
  }
};

// The lanes of a yard `spacing` apart, their stalls and their walks; false when a lane has no
// room at all.
bool LayLanes(const Layout& l, const LayoutArea& a, Yard& y, float spacing) {
  const Int n = a.routes;
  const float r = a.fence1 - FENCE_CLEAR, hw = y.body.halfWidth, reach = y.body.reach();
  y.spacing = spacing;
  y.lanes.assign(size_t(n), Yard::Lane());
  for (Int k = 0; k < n; k++) {
    Yard::Lane& lane = y.lanes[size_t(k)];
    lane.x = (float(k) - float(n - 1) / 2) * spacing;
    // The stall's back as near the fence as its roof allows.
    const float half = spacing / 2 - STALL_GAP / 2, side = std::fabs(lane.x) + half + STALL_SIDE_REACH;
    if (side >= r) return false;
    const float back = std::sqrt(r * r - side * side) - STALL_REACH;
    lane.stall = {lane.x - half, back - STALL_DEPTH, lane.x + half, back};
    lane.start = lane.stall.z0 - STALL_REACH - LANE_CLEAR - reach;
    // South until the body's front corners meet the fence, or no farther than the yard's north.
    const float across = std::fabs(lane.x) + hw;
    if (across >= r) return false;
    lane.end = -std::sqrt(r * r - across * across) + reach;
    lane.end = std::fmax(lane.end, std::fmin(reach - SOUTH_REACH * a.fence1, lane.start - SOUTH_WALK));
    // On land: a pool ends the lane at its bank.
    for (float z = lane.start; z >= lane.end; z -= 0.25f)
      if (l.height(a.centre.x + lane.x, a.centre.y + z) < LAND) {
        lane.end = z + 0.25f;
        break;
      }
    if (lane.start - lane.end <= 0 || l.height(a.centre.x + lane.x, a.centre.y + lane.start) < LAND) return false;
  }
  return true;
}

float ShortestWalk(const Yard& y) {
  float w = 1e9f;
  for (const Yard::Lane& lane : y.lanes) w = std::fmin(w, lane.start - lane.end);
  return w;
}

// The nearest free place to `want` for a w x d thing (half sizes) inside a fence of radius
// `fence`, on land, clear of the lanes and of what is placed already; false when there is none.
bool PlaceThing(const Layout& l, const LayoutArea& a, const Yard& y, const std::vector<Patch>& placed, float fence,
                const Vec2& want, float hw, float hd, Vec2& at) {
  float best = 1e9f;
  for (float z = -fence; z <= fence; z += 0.25f)
    for (float x = -fence; x <= fence; x += 0.25f) {
      const Patch p = Patch::Around(Vec2(x, z), hw, hd);
      const float d = std::hypot(x - want.x, z - want.y);
      if (d >= best || !p.within(fence - FENCE_CLEAR) || !y.clearOfLanes(p, LANE_CLEAR)) continue;
      if (l.height(a.centre.x + x, a.centre.y + z) < LAND) continue;
      bool clear = true;
      for (const Patch& o : placed) clear = clear && !p.meets(o, LANE_CLEAR);
      if (!clear) continue;
      best = d;
      at = Vec2(x, z);
    }
  return best < 1e9f;
}

bool PlanYard(const Layout& l, const LayoutArea& a, Yard& y) {
  if (!ReadBody(a, y.body)) return false;
  y.fence = a.fence1;
  y.topFence = a.fence3;
  y.stallHeight = std::fmax(2.2f, 0.55f * y.body.height);
  // The widest spacing, up to half as wide again as the bodies need, that leaves every lane a
  // walk; else the one with the longest shortest walk.
  const float tightest = 2 * y.body.halfWidth + LANE_CLEAR;
  float chosen = 0, chosenWalk = 0;
  for (float s = tightest * 1.5f; s >= tightest - 1e-4f; s -= 0.05f) {
    if (!LayLanes(l, a, y, s)) continue;
    const float w = ShortestWalk(y);
    if (w >= MIN_WALK) {
      chosen = s, chosenWalk = w;
      break;
    }
    if (w > chosenWalk) chosen = s, chosenWalk = w;
  }
  if (!(chosenWalk > 0) || !LayLanes(l, a, y, chosen)) {
    std::fprintf(stderr, "model_gen: area %s: no room for %d lanes of its animals\n", a.name.c_str(), int(a.routes));
    return false;
  }
  // The routes in the order the animals take them: the middle lane first, then every other
  // lane outwards, then the ones between.
  const Int n = a.routes, mid = (n - 1) / 2;
  for (Int pass = 0; pass < 2; pass++)
    for (Int off = pass; off <= n; off += 2)
      for (Int k : {mid - off, mid + off})
        if (k >= 0 && k < n && std::find(y.routes.begin(), y.routes.end(), size_t(k)) == y.routes.end())
          y.routes.push_back(size_t(k));
  // The trough (none where the yard has a pool of its own) as wide as the body, ahead of a
  // spot, on land inside the fence, that lane ending short of it: the lane that keeps the
  // longest walk so.
  const float r = a.fence1 - FENCE_CLEAR, half = y.body.halfWidth - TROUGH_PLANK / 2;
  const float gap = TROUGH_PLANK / 2 + LANE_CLEAR + y.body.reach();
  size_t best = 0;
  float bestWalk = -1e9f;
  Patch bestTrough;
  for (size_t k = 0; k < y.lanes.size() && a.pools.empty(); k++) {
    const Yard::Lane& lane = y.lanes[k];
    Patch trough;
    for (float north = lane.end - gap; north <= lane.start; north += 0.25f) {
      trough = {lane.x - half, north - TROUGH_DEPTH, lane.x + half, north};
      const Patch t = Yard::TroughReach(trough);
      bool land = true;
      for (const Vec2& p : {Vec2(t.x0, t.z0), Vec2(t.x1, t.z0), Vec2(t.x0, t.z1), Vec2(t.x1, t.z1), t.middle()})
        land = land && l.height(a.centre.x + p.x, a.centre.y + p.y) >= LAND;
      if (land && t.within(r)) break;
    }
    const float walk = lane.start - std::fmax(lane.end, trough.z1 + gap);
    // Ties to the lane nearer the middle.
    if (walk > bestWalk + 0.01f) best = k, bestWalk = walk, bestTrough = trough;
  }
  Yard::Lane& first = y.lanes[best];
  y.trough = bestTrough;
  if (a.pools.empty()) first.end = std::fmax(first.end, y.trough.z1 + gap);
  if (first.start - first.end < MIN_WALK) {
    std::fprintf(stderr, "model_gen: area %s: no room for the trough\n", a.name.c_str());
    return false;
  }
  // The top level's things in its wider yard, each as large as it has room for (none where
  // there is none): the rocks to the east, the pond (where the yard has no pool) to the west.
  std::vector<Patch> placed;
  const float top = a.fence3;
  const float rockRadius[2] = {1.6f, 1.0f};
  const Vec2 rockWant[2] = {Vec2(top * 0.8f, -top * 0.35f), Vec2(top * 0.85f, 0)};
  for (int k = 0; k < 2; k++)
    for (float s = 1; s >= 0.45f && y.rockSize[k] == 0; s -= 0.05f) {
      const float rx = rockRadius[k] * 1.3f * s, rz = rockRadius[k] * 1.2f * s;
      Vec2 at;
      if (PlaceThing(l, a, y, placed, top, rockWant[k], rx, rz, at))
        y.rocks[k] = at, y.rockSize[k] = rockRadius[k] * s, placed.push_back(Patch::Around(at, rx, rz));
    }
  for (float s = 2.2f; s >= 1 && a.pools.empty() && y.pondRadius == 0; s -= 0.1f) {
    Vec2 at;
    if (PlaceThing(l, a, y, placed, top, Vec2(-top * 0.8f, -top * 0.3f), s, s, at))
      y.pond = at, y.pondRadius = s, placed.push_back(Patch::Around(at, s, s));
  }
  // The ground's tufts and rock, in the smallest yard, where the lanes and the top level's
  // things leave room.
  std::vector<Patch> taken = placed;
  const Vec2 wants[6] = {Vec2(-0.7f, -0.55f), Vec2(0.7f, -0.55f), Vec2(-0.8f, -0.1f),
                         Vec2(0.8f, -0.1f),   Vec2(-0.75f, 0.3f), Vec2(0.75f, 0.3f)};
  for (int k = 0; k < 6; k++) {
    Vec2 at;
    const float rx = k == 2 ? 0.8f * 1.3f : 0.55f, rz = k == 2 ? 0.8f : 0.55f;
    if (!PlaceThing(l, a, y, taken, a.fence1, wants[k] * a.fence1, rx, rz, at)) continue;
    taken.push_back(Patch::Around(at, rx, rz));
    y.ground.push_back({at, k == 2 ? 2 : 3});
  }
  return true;
}

// The island's acacias, bushes, rocks and tufts, one mesh a ground tile: on land, off the
// paths, the promenade and the beaches, around the enclosures rather than in them, and a few
// tufts and a rock inside each fence, where its animals' lanes leave room.
bool WriteScatter(const Layout& l, const std::vector<Yard>& yards, std::vector<std::string>& tiles) {
  if (!ScatterMaterials()) return false;
  // Tiles of the scatter much smaller than the ground's, so that a view (and each shadow
  // cascade) draws only the few near it; each tile's things by kind, near and far.
  const Int tilesX = SCATTER_TILE_SPLIT * l.tilesX, tilesZ = SCATTER_TILE_SPLIT * l.tilesZ;
  struct Tile {
    std::vector<Geometry> near = std::vector<Geometry>(SCATTER_KINDS), far = std::vector<Geometry>(SCATTER_KINDS);
  };
  std::vector<Tile> byTile(size_t(tilesX * tilesZ));
  auto put = [](Tile& t, Int kind, const Vec& p, float s, float r) {
    ScatterThing(t.near, kind, p, s, r, false);
    ScatterThing(t.far, kind, p, s, r, true);
  };
  const float w = l.groundMax[0] - l.groundMin[0], d = l.groundMax[1] - l.groundMin[1];
  auto tileOf = [&](float x, float z) {
    const Int tx = std::clamp(Int((x - l.groundMin[0]) / w * float(tilesX)), Int(0), tilesX - 1);
    const Int tz = std::clamp(Int((z - l.groundMin[1]) / d * float(tilesZ)), Int(0), tilesZ - 1);
    return size_t(tz * tilesX + tx);
  };
  auto free = [&](float x, float z, float margin) {
    if (l.height(x, z) < 0.8f || PathDistance(l, x, z) < 3.5f + margin) return false;
    for (const LayoutShape& s : l.flats)
      if (RectDistance(x, z, s.a[0], s.a[1], s.a[2], s.a[3]) < 6 + margin) return false;
    for (const LayoutArea& a : l.areas) {
      const float da = std::hypot(x - a.centre.x, z - a.centre.y);
      if (da < a.fence3 + 5 + margin) return false;
      // The beds' row and the well keep clear.
      const float rx = x - a.centre.x, rz = z - a.centre.y;
      if (rx > WellSpot(a.fence3).x - 4 && rx < BedSpot(a.fence3, 4).x + 4 && std::fabs(rz - (a.fence3 + 2)) < 4.5f)
        return false;
    }
    return true;
  };
  // Sparse over the whole island, denser in a ring around each enclosure (its view's ground).
  const float step = 16;
  for (Int j = 0; float(j) * step < d; j++)
    for (Int i = 0; float(i) * step < w; i++) {
      const float x = l.groundMin[0] + (float(i) + Hash(i, j, 1)) * step;
      const float z = l.groundMin[1] + (float(j) + Hash(i, j, 2)) * step;
      const float kindPick = Hash(i, j, 3);
      const Int kind = kindPick < 0.3f ? 0 : kindPick < 0.6f ? 1 : kindPick < 0.75f ? 2 : 3;
      if (!free(x, z, kind == 0 ? 2.5f : 0)) continue;
      put(byTile[tileOf(x, z)], kind, Vec(x, l.height(x, z), z), 0.8f + 0.5f * Hash(i, j, 4),
                   6.2831853f * Hash(i, j, 5));
    }
  for (size_t n = 0; n < l.areas.size(); n++) {
    const LayoutArea& a = l.areas[n];
    for (Int k = 0; k < 40; k++) {
      const float angle = 6.2831853f * Hash(Int(n), k, 6), r = a.fence3 + 6 + 16 * Hash(Int(n), k, 7);
      const float x = a.centre.x + std::sin(angle) * r, z = a.centre.y + std::cos(angle) * r;
      const float kindPick = Hash(Int(n), k, 8);
      const Int kind = kindPick < 0.2f ? 0 : kindPick < 0.45f ? 1 : kindPick < 0.6f ? 2 : 3;
      if (!free(x, z, kind == 0 ? 2.5f : 0)) continue;
      put(byTile[tileOf(x, z)], kind, Vec(x, l.height(x, z), z), 0.7f + 0.5f * Hash(Int(n), k, 9),
                   6.2831853f * Hash(Int(n), k, 10));
    }
    // The plant beds: a low mound of dug earth each, seen before anything grows there.
    for (Int j = 0; j < 5; j++) {
      const Vec2 b = a.centre + BedSpot(a.fence3, j);
      byTile[tileOf(b.x, b.y)].near[SCATTER_SOIL].sphere(Vec(b.x, l.height(b.x, b.y) - 0.05f, b.y), 1.5f,
                                                             Vec(1, 0.14f, 0.8f));
    }
    const std::vector<std::pair<Vec2, Int>>& inside = yards[n].ground;
    for (size_t k = 0; k < inside.size(); k++) {
      const float x = a.centre.x + inside[k].first.x, z = a.centre.y + inside[k].first.y;
      put(byTile[tileOf(x, z)], inside[k].second, Vec(x, l.height(x, z), z), 0.8f, 1.3f * float(k));
    }
    // Reeds and stones along a pool's shore, the reeds standing in the shallows.
    for (const LayoutShape& pool : a.pools) {
      const Vec2 pc = a.centre + Vec2(pool.a[0], pool.a[1]);
      for (Int k = 0; k < 14; k++) {
        const float angle = 6.2831853f * (float(k) + 0.6f * Hash(Int(n), k, 11)) / 14;
        const bool reed = k % 3 != 2;
        const float r = pool.a[2] * (reed ? 0.9f + 0.15f * Hash(Int(n), k, 12) : 1.15f);
        const float x = pc.x + std::sin(angle) * r, z = pc.y + std::cos(angle) * r;
        put(byTile[tileOf(x, z)], reed ? 4 : 2, Vec(x, std::fmax(l.height(x, z), -0.3f), z),
                     reed ? 0.8f + 0.4f * Hash(Int(n), k, 13) : 0.5f + 0.3f * Hash(Int(n), k, 13),
                     6.2831853f * Hash(Int(n), k, 14));
      }
    }
  }
  // Tiles with nothing on them (the sea) are left out; the others numbered in order.
  Int written = 0;
  for (const Tile& t : byTile) {
    Geometry near, far;
    for (Int k = 0; k < SCATTER_KINDS; k++) {
      AppendToSwatch(near, t.near[size_t(k)], k);
      AppendToSwatch(far, t.far[size_t(k)], k);
    }
    if (near.quads.empty() && near.tris.empty()) continue;
    Mesh m;
    m.create(1);
    near.toBase(m.parts[0].base, false);
    ModelKit::FinishPart(m.parts[0], "Scatter", SCATTER_MATERIAL);
    // A tile of small things only draws nothing from afar.
    MeshLod& lod = m.addLod();
    const bool any = !far.quads.empty() || !far.tris.empty();
    lod.create(any ? 1 : 0);
    lod.dist = SCATTER_FAR * SCATTER_FAR;
    if (any) {
      far.toBase(lod.parts[0].base, false);
      ModelKit::FinishPart(lod.parts[0], "Scatter", SCATTER_MATERIAL);
    }
    const std::string file = "Obj/Ground/Scatter" + std::to_string(written++) + ".mesh";
    if (!ModelKit::SaveMesh(m, file)) return false;
    tiles.push_back(file);
  }
  return true;
}

// A rail or plank from a to b (in x and z) of the given height band.
void Beam(Geometry& g, const Vec& a, const Vec& b, float thick, float tall) {
  Vec x = b - a;
  const float len = x.length();
  if (len <= 0) return;
  x /= len;
  Matrix3 turn;
  turn.x = x;
  turn.y = Vec(0, 1, 0);
  turn.z = Cross(x, Vec(0, 1, 0));
  g.box((a + b) * 0.5f, Vec(len, tall, thick), turn);
}

Matrix3 Upright() {
  Matrix3 m;
  m.identity();
  return m;
}

// A round fence of posts and two rails, open towards the gate.
void Fence(Geometry& wood, float r, const Vec2& gate, float gap) {
  const Int posts = std::max<Int>(12, Int(6.2831853f * r / 2.6f));
  const float gateAngle = std::atan2(gate.y, gate.x);
  Vec prev;
  bool hasPrev = false;
  for (Int i = 0; i <= posts; i++) {
    const float a = 6.2831853f * float(i) / float(posts);
    float off = std::fabs(std::remainder(a - gateAngle, 6.2831853f));
    if (off < gap / r) {
      hasPrev = false;
      continue;
    }
    const Vec p(std::cos(a) * r, 0, std::sin(a) * r);
    // Eight-sided posts: there are many, and the sun's shadow draws them six times more.
    if (i < posts) wood.cone(p - Vec(0, 0.3f, 0), p + Vec(0, 1.9f, 0), 0.16f, 0.16f, 8, 1);
    if (hasPrev) {
      Beam(wood, prev + Vec(0, 0.7f, 0), p + Vec(0, 0.7f, 0), 0.1f, 0.14f);
      Beam(wood, prev + Vec(0, 1.45f, 0), p + Vec(0, 1.45f, 0), 0.1f, 0.14f);
    }
    prev = p;
    hasPrev = true;
  }
  // Gate posts.
  for (float side : {-1.0f, 1.0f}) {
    const float a = gateAngle + side * gap / r;
    const Vec p(std::cos(a) * r, 0, std::sin(a) * r);
    wood.cylinder(p - Vec(0, 0.3f, 0), p + Vec(0, 2.6f, 0), 0.25f);
  }
}

// A gabled roof over a w x d footprint whose walls end at height h (at.y the ground), its ridge
// along z so that the front (-z) gable faces the camera, the slopes reaching `eave` beyond the
// side walls and a little past the gables, with a ridge beam and barge boards in `trim` and the
// gables' triangles in `walls`.
void GableRoof(Geometry& walls, Geometry& roof, Geometry& trim, const Vec& at, float w, float d, float h, float rise,
               float eave) {
  const float z0 = at.z - d * 0.5f - 0.35f, z1 = at.z + d * 0.5f + 0.35f;
  const float y0 = at.y + h, top = y0 + rise;
  const float drop = rise * eave / (w * 0.5f);
  for (float side : {-1.0f, 1.0f}) {
    const float xe = at.x + side * (w * 0.5f + eave);
    const Vec a(xe, y0 - drop, z0), b(xe, y0 - drop, z1), c(at.x, top, z1), e(at.x, top, z0);
    Vec n = Cross(b - a, c - a);
    n.normalize();
    if (n.y < 0) n = -n;
    const Int v = roof.vertex(a, n, Vec2(0, 0));
    roof.vertex(b, n, Vec2(1, 0));
    roof.vertex(c, n, Vec2(1, 1));
    roof.vertex(e, n, Vec2(0, 1));
    roof.quad(v, v + 1, v + 2, v + 3);
    // The underside, seen below the eaves.
    const Vec down(0, -0.12f, 0);
    const Int u = roof.vertex(a + down, -n, Vec2(0, 0));
    roof.vertex(e + down, -n, Vec2(0, 1));
    roof.vertex(c + down, -n, Vec2(1, 1));
    roof.vertex(b + down, -n, Vec2(1, 0));
    roof.quad(u, u + 1, u + 2, u + 3);
    // Courses of tiles or thatch: a low step every 0.7 up the slope.
    const Int courses = std::max<Int>(2, Int(std::hypot(w * 0.5f + eave, rise + drop) / 0.7f));
    for (Int k = 1; k < courses; k++) {
      const float t = float(k) / float(courses);
      const Vec p(xe + (at.x - xe) * t, y0 - drop + (top - y0 + drop) * t + 0.04f, at.z);
      roof.box(p, Vec(0.12f, 0.1f, z1 - z0), Upright());
    }
    // Barge boards along the slopes' front and back edges.
    for (float z : {z0 - 0.05f, z1 + 0.05f}) Beam(trim, Vec(xe, y0 - drop + 0.04f, z), Vec(at.x, top + 0.04f, z), 0.14f, 0.24f);
  }
  // Gable ends: the walls' triangles under the roof.
  for (float side : {-1.0f, 1.0f}) {
    const float z = at.z + side * d * 0.5f;
    const Vec n(0, 0, side);
    const Int v = walls.vertex(Vec(at.x - w * 0.5f, y0, z), n, Vec2(0, 0));
    walls.vertex(Vec(at.x + w * 0.5f, y0, z), n, Vec2(1, 0));
    walls.vertex(Vec(at.x, top - rise * 0.02f, z), n, Vec2(0.5f, 1));
    walls.tri(v, v + 1, v + 2);
  }
  trim.box(Vec(at.x, top + 0.06f, at.z), Vec(0.28f, 0.2f, z1 - z0 + 0.1f), Upright());
}

// Timber corner posts, a sill along the walls' foot and a lintel over the front.
void Framing(Geometry& wood, const Vec& at, float w, float d, float h) {
  for (float sx : {-1.0f, 1.0f})
    for (float sz : {-1.0f, 1.0f})
      wood.box(at + Vec(sx * w * 0.5f, h * 0.5f - 0.2f, sz * d * 0.5f), Vec(0.3f, h + 0.4f, 0.3f), Upright());
  wood.box(at + Vec(0, h - 0.12f, -d * 0.5f), Vec(w + 0.2f, 0.22f, 0.16f), Upright());
  wood.box(at + Vec(0, 0.1f, -d * 0.5f), Vec(w + 0.2f, 0.3f, 0.14f), Upright());
}

// A door opening on the front (-z) face with its frame, and windows with shutters either side.
void FrontOpenings(Geometry& dark, Geometry& wood, const Vec& at, float w, float d, float h, float doorW, Int windows) {
  const float front = at.z - d * 0.5f - 0.04f, doorH = std::fmin(2.2f, h * 0.8f);
  dark.box(Vec(at.x, at.y + doorH * 0.5f, front), Vec(doorW, doorH, 0.1f), Upright());
  wood.box(Vec(at.x, at.y + doorH + 0.1f, front - 0.03f), Vec(doorW + 0.4f, 0.2f, 0.14f), Upright());
  for (float side : {-1.0f, 1.0f}) wood.box(Vec(at.x + side * (doorW * 0.5f + 0.1f), at.y + doorH * 0.5f, front - 0.03f), Vec(0.18f, doorH, 0.14f), Upright());
  if (windows < 1) return;
  for (float side : {-1.0f, 1.0f}) {
    const float x = at.x + side * (doorW * 0.5f + (w * 0.5f - doorW * 0.5f) * 0.5f);
    const float y = at.y + h * 0.58f, ww = std::fmin(1.0f, w * 0.16f);
    dark.box(Vec(x, y, front), Vec(ww, ww * 0.9f, 0.1f), Upright());
    for (float s2 : {-1.0f, 1.0f}) wood.box(Vec(x + s2 * (ww * 0.5f + 0.2f), y, front - 0.03f), Vec(0.36f, ww * 0.95f, 0.08f), Upright());
    wood.box(Vec(x, y - ww * 0.5f - 0.06f, front - 0.06f), Vec(ww + 0.2f, 0.12f, 0.2f), Upright());
  }
}

bool AreaMaterials(const Layout&) { return WritePaintMaterial(PAINTED, WOOD_GRAIN, 0.1f); }

// Half the gate's width: the animals stay inside, the keepers come and go.
float GateGap(const LayoutArea&) { return 1.6f; }

// A shed of the yard: plastered walls on a timber frame, a door opening to the front (-z), a
// window either side when it is wide, under a gabled roof of the area's colour whose eaves reach
// just past the frame.
void Shed(Geometry& walls, Geometry& roof, Geometry& wood, Geometry& dark, const Vec& at, float w, float d, float h,
          float doorW) {
  walls.box(at + Vec(0, h * 0.5f - 0.2f, 0), Vec(w, h + 0.4f, d), Upright());
  Framing(wood, at, w, d, h);
  FrontOpenings(dark, wood, at, w, d, h, doorW, w > 3.6f ? 1 : 0);
  GableRoof(walls, roof, wood, at, w, d, h, w * 0.4f, STALL_EAVE);
}

// The three buildings of an area: a fence with a row of stalls along its north side, one for
// each of the animals' lanes, the lanes starting at their doors; the fence with a water trough
// beyond a lane's spot (none where the yard has a pool) and taller stalls; the larger fence with taller stalls again,
// rocks and a drinking pond (none where the yard has a pool of its own), as large as the yard's
// plan found room for them.
bool WriteAreaBuildings(const LayoutArea& a, const Yard& y) {
  for (Int level = 1; level <= 3; level++) {
    std::vector<Coat> parts(6);
    parts[0].wood = true;
    parts[1].colour = WALL_COLOUR;
    parts[2].colour = a.roof;
    parts[3].colour = Vec(0.55f, 0.53f, 0.5f);
    parts[4].colour = Vec(0.25f, 0.45f, 0.6f);
    parts[5].colour = Vec(0.16f, 0.12f, 0.1f);
    Geometry &wood = parts[0].geometry, &walls = parts[1].geometry, &roof = parts[2].geometry, &rock = parts[3].geometry,
             &water = parts[4].geometry, &dark = parts[5].geometry;
    Fence(wood, level == 3 ? a.fence3 : a.fence1, a.gate, GateGap(a));
    const float h = y.stallHeight * (level == 1 ? 1.0f : level == 2 ? 1.1f : 1.2f);
    for (const Yard::Lane& lane : y.lanes) {
      const Patch& s = lane.stall;
      const Vec2 m = s.middle();
      Shed(walls, roof, wood, dark, Vec(m.x, 0, m.y), s.x1 - s.x0, s.z1 - s.z0, h, (s.x1 - s.x0) * 0.55f);
    }
    if (level >= 2 && y.trough.x1 > y.trough.x0) {
      // The trough: plank sides round a water surface.
      const Patch& t = y.trough;
      const float ht = TROUGH_HEIGHT;
      Beam(wood, Vec(t.x0, 0, t.z0), Vec(t.x1, 0, t.z0), TROUGH_PLANK, 2 * ht);
      Beam(wood, Vec(t.x0, 0, t.z1), Vec(t.x1, 0, t.z1), TROUGH_PLANK, 2 * ht);
      Beam(wood, Vec(t.x0, 0, t.z0), Vec(t.x0, 0, t.z1), TROUGH_PLANK, 2 * ht);
      Beam(wood, Vec(t.x1, 0, t.z0), Vec(t.x1, 0, t.z1), TROUGH_PLANK, 2 * ht);
      const Vec2 m = t.middle();
      water.box(Vec(m.x, ht - 0.12f, m.y), Vec(t.x1 - t.x0 - TROUGH_PLANK, 0.04f, t.z1 - t.z0 - TROUGH_PLANK), Upright());
    }
    if (level == 3) {
      if (y.rockSize[0] > 0) rock.sphere(Vec(y.rocks[0].x, 0.2f, y.rocks[0].y), y.rockSize[0], Vec(1.3f, 0.8f, 1));
      if (y.rockSize[1] > 0) rock.sphere(Vec(y.rocks[1].x, 0.1f, y.rocks[1].y), y.rockSize[1], Vec(1, 0.7f, 1.2f));
      if (y.pondRadius > 0)
        water.cylinder(Vec(y.pond.x, -0.1f, y.pond.y), Vec(y.pond.x, 0.08f, y.pond.y), y.pondRadius);
    }
    if (!SavePainted(parts, Building(a, level))) return false;
  }
  return true;
}

// A harbour house: plastered walls on a timber frame with a door and two shuttered windows on
// the south side (the camera's), under a gabled roof with a chimney at one end.
void QuayHouse(Geometry& walls, Geometry& roof, Geometry& dark, Geometry& wood, Geometry& stone, const Vec& at, float w,
               float d, float h) {
  walls.box(at + Vec(0, h * 0.5f - 0.2f, 0), Vec(w, h + 0.4f, d), Upright());
  Framing(wood, at, w, d, h);
  FrontOpenings(dark, wood, at, w, d, h, 1.3f, 1);
  GableRoof(walls, roof, wood, at, w, d, h, w * 0.3f, 0.5f);
  stone.box(at + Vec(w * 0.22f, h + w * 0.15f, d * 0.25f), Vec(0.8f, 2.0f, 0.8f), Upright());
  dark.box(at + Vec(w * 0.22f, h + w * 0.15f + 1.02f, d * 0.25f), Vec(0.5f, 0.06f, 0.5f), Upright());
}

// A bench of three seat slats on two legs with a back rest at +z, its sitters facing -z,
// turned by `turn` (radians about y) and sized for the park's visitors.
void Bench(Geometry& wood, const Vec& at, float turn) {
  Matrix3 m;
  m.identity();
  m.rotateY(turn);
  auto box = [&](const Vec& p, const Vec& size) { wood.box(at + p * m, size, m); };
  for (Int k = 0; k < 3; k++) box(Vec(0, 0.95f, -0.3f + 0.3f * float(k)), Vec(3.4f, 0.12f, 0.25f));
  for (float side : {-1.4f, 1.4f}) box(Vec(side, 0.45f, 0), Vec(0.18f, 0.9f, 0.85f));
  box(Vec(0, 1.55f, 0.48f), Vec(3.4f, 0.5f, 0.1f));
}

// A pile, post or pole of the quay: thin, straight and seen from afar, so eight sides in one
// section (the quay has over a hundred, and each is drawn again into the sun's shadow).
void Post(Geometry& g, const Vec& a, const Vec& b, float r) { g.cone(a, b, r, r, 8, 1); }

// A parasol: a pole and a canvas of eight panels, red and white in turn, with a hem below.
// The rim stands above a standing visitor's head (6.6), so the pole's shadow shows between
// the canopy and the canopy's shadow; the pole is wide enough (about two texels of the sun's
// shadow map over the square) to cast that shadow as an unbroken line.
void Parasol(Geometry& pole, Geometry& red, Geometry& white, const Vec& at) {
  constexpr Int PANELS = 8;
  constexpr float RADIUS = 3.2f, RIM = 7.2f, TOP = 8.3f;
  Post(pole, at - Vec(0, 0.3f, 0), at + Vec(0, TOP + 0.3f, 0), 0.22f);
  pole.cone(at + Vec(0, RIM - 0.15f, 0), at + Vec(0, RIM, 0), RADIUS + 0.05f, RADIUS - 0.2f, PANELS, 1);
  const Vec apex = at + Vec(0, TOP, 0);
  for (Int k = 0; k < PANELS; k++) {
    const float a0 = 6.2831853f * float(k) / PANELS, a1 = 6.2831853f * float(k + 1) / PANELS;
    const Vec p0 = at + Vec(std::cos(a0) * RADIUS, RIM, std::sin(a0) * RADIUS);
    const Vec p1 = at + Vec(std::cos(a1) * RADIUS, RIM, std::sin(a1) * RADIUS);
    Geometry& g = k % 2 ? white : red;
    Vec n = Cross(p1 - apex, p0 - apex);
    n.normalize();
    if (n.y < 0) n = -n;
    const Int v = g.vertex(apex, n, Vec2(0.5f, 0));
    g.tri(v, g.vertex(p0, n, Vec2(0, 1)), g.vertex(p1, n, Vec2(1, 1)));
    // The underside, seen from below the rim.
    const Int u = g.vertex(apex - Vec(0, 0.02f, 0), -n, Vec2(0.5f, 0));
    g.tri(u, g.vertex(p1 - Vec(0, 0.02f, 0), -n, Vec2(1, 1)), g.vertex(p0 - Vec(0, 0.02f, 0), -n, Vec2(0, 1)));
  }
}

// A shade tree of the square: a leaning trunk under a crown of three overlapping clumps.
void Tree(Geometry& trunk, Geometry& leaves, Geometry& light, const Vec& at, float turn) {
  const Vec2 lean = Turn(Vec2(0.5f, 0), turn);
  const Vec top = at + Vec(lean.x, 4.2f, lean.y);
  trunk.cone(at - Vec(0, 0.3f, 0), top, 0.42f, 0.24f, 8, 2);
  leaves.sphere(top + Vec(0, 1.1f, 0), 2.6f, Vec(1, 0.72f, 1), 5, 10);
  const Vec2 a = Turn(Vec2(1.5f, 0), turn + 1.2f), b = Turn(Vec2(1.4f, 0), turn + 3.6f);
  light.sphere(top + Vec(a.x, 1.9f, a.y), 1.7f, Vec(1, 0.78f, 1), 5, 9);
  leaves.sphere(top + Vec(b.x, 0.7f, b.y), 1.8f, Vec(1, 0.7f, 1), 5, 9);
}

// A planter: a stone trough with a kerb, earth, a bush and flowers along its front.
void Planter(Geometry& stone, Geometry& soil, Geometry& leaves, Geometry& red, Geometry& yellow, const Vec& at,
             float turn) {
  Matrix3 m;
  m.identity();
  m.rotateY(turn);
  auto box = [&](Geometry& g, const Vec& p, const Vec& size) { g.box(at + p * m, size, m); };
  box(stone, Vec(0, 0.4f, 0), Vec(4.2f, 0.8f, 1.8f));
  box(stone, Vec(0, 0.84f, 0), Vec(4.5f, 0.12f, 2.1f));
  box(soil, Vec(0, 0.9f, 0), Vec(3.9f, 0.06f, 1.5f));
  for (Int k = 0; k < 2; k++)
    leaves.sphere(at + Vec(-0.95f + 1.9f * float(k), 1.2f, 0.15f) * m, 1.0f, Vec(1, 0.75f, 0.8f), 4, 8);
  for (Int k = 0; k < 6; k++)
    (k % 2 ? yellow : red).sphere(at + Vec(-1.6f + 0.64f * float(k), 1.15f, -0.55f) * m, 0.32f, Vec(1, 0.8f, 1), 3, 6);
}

// Crates stacked by the quay, two below and one across them, with a barrel beside.
void Crates(Geometry& wood, Geometry& dark, const Vec& at, float turn) {
  Matrix3 m;
  m.identity();
  m.rotateY(turn);
  Matrix3 top;
  top.identity();
  top.rotateY(turn + 0.35f);
  wood.box(at + Vec(-0.75f, 0.65f, 0) * m, Vec(1.3f, 1.3f, 1.3f), m);
  wood.box(at + Vec(0.75f, 0.6f, 0.1f) * m, Vec(1.2f, 1.2f, 1.2f), m);
  wood.box(at + Vec(-0.1f, 1.9f, 0) * m, Vec(1.2f, 1.2f, 1.2f), top);
  dark.cylinder(at + Vec(2.1f, 0, -0.4f) * m, at + Vec(2.1f, 1.4f, -0.4f) * m, 0.6f);
}

// A quay lamp: a dark post with a cross arm and a cream lantern.
void Lamp(Geometry& post, Geometry& lantern, const Vec& at) {
  Post(post, at - Vec(0, 0.2f, 0), at + Vec(0, 4.6f, 0), 0.13f);
  post.box(at + Vec(0, 0.25f, 0), Vec(0.5f, 0.5f, 0.5f), Upright());
  lantern.box(at + Vec(0, 4.9f, 0), Vec(0.6f, 0.7f, 0.6f), Upright());
  post.box(at + Vec(0, 5.3f, 0), Vec(0.8f, 0.12f, 0.8f), Upright());
}

// The main harbour: a quay of planked decks on piles with mooring posts, a timber wall along
// the basin's banks, the ticket house and the harbour office, and parasols on poles with a
// bench on either side; given in world coordinates, stored in the frame the game places the
// model in.
bool WriteMainHarbour(const Layout& l) {
  enum {
    WOOD, WALL, ROOF, PLANK, PLANK_DARK, POST, DARK, CANVAS, CANVAS_LIGHT, STONE,
    LEAVES, LEAVES_LIGHT, SOIL, FLOWER_RED, FLOWER_YELLOW, LANTERN, KINDS
  };
  std::vector<Coat> coats(KINDS);
  coats[WOOD].wood = true;
  const Vec colours[KINDS] = {{1, 1, 1},           WALL_COLOUR,          {0.74f, 0.33f, 0.22f},
                              {0.64f, 0.49f, 0.33f}, {0.54f, 0.4f, 0.27f}, {0.3f, 0.22f, 0.16f},
                              {0.2f, 0.17f, 0.15f},  {0.78f, 0.24f, 0.2f}, {0.93f, 0.89f, 0.78f},
                              {0.62f, 0.58f, 0.52f}, {0.3f, 0.5f, 0.18f},  {0.44f, 0.62f, 0.22f},
                              {0.36f, 0.25f, 0.17f}, {0.86f, 0.22f, 0.3f}, {0.98f, 0.8f, 0.22f},
                              {0.98f, 0.92f, 0.7f}};
  for (Int k = 0; k < KINDS; k++) coats[size_t(k)].colour = colours[k];
  // Decks: planks across the deck's width with a gap between them, two joists under them,
  // piles along both long sides standing up past the planks as mooring posts.
  for (const LayoutShape& d : l.decks) {
    const float x0 = d.a[0], z0 = d.a[1], x1 = d.a[2], z1 = d.a[3], top = d.a[4];
    // Planks of two tones in an irregular order, as weathered boards come.
    constexpr float WIDTH = 0.6f, GAP = 0.06f;
    Int k = 0;
    for (float z = z0; z + WIDTH <= z1 + 0.01f; z += WIDTH + GAP, k++)
      coats[size_t(Hash(k, Int(x0), 21) < 0.45f ? PLANK_DARK : PLANK)].geometry.box(
          Vec((x0 + x1) / 2, top - 0.06f, z + WIDTH / 2), Vec(x1 - x0, 0.12f, WIDTH), Upright());
    for (float x : {x0 + 0.6f, x1 - 0.6f})
      coats[size_t(POST)].geometry.box(Vec(x, top - 0.3f, (z0 + z1) / 2), Vec(0.3f, 0.35f, z1 - z0), Upright());
    const Int piles = std::max<Int>(2, Int((z1 - z0) / 3.5f) + 1);
    for (Int k = 0; k < piles; k++) {
      const float z = z0 + 0.2f + (z1 - z0 - 0.4f) * float(k) / float(piles - 1);
      for (float x : {x0 + 0.2f, x1 - 0.2f}) Post(coats[size_t(POST)].geometry, Vec(x, -4, z), Vec(x, top + 0.7f, z), 0.2f);
    }
  }
  // Quay walls: boards along the water's edge inside each rectangle, row by row from the
  // north, on each side of the water, with a post at every second row.
  for (const LayoutShape& q : l.quays) {
    const float x0 = q.a[0], z0 = q.a[1], x1 = q.a[2], z1 = q.a[3];
    // The water's edges on each row a unit apart: where the ground crosses a little above the
    // water's waves.
    std::vector<Vec> rowWest, rowEast;
    for (float z = z1; z >= z0; z -= 1) {
      std::vector<float> edges;
      constexpr float LEVEL = 0.15f, STEP = 0.25f;
      for (float x = x0; x + STEP <= x1; x += STEP) {
        const float a = l.height(x, z) - LEVEL, b = l.height(x + STEP, z) - LEVEL;
        if ((a < 0) != (b < 0)) edges.push_back(x + STEP * a / (a - b));
      }
      if (edges.size() != 2) continue;
      rowWest.push_back(Vec(edges[0], 0, z));
      rowEast.push_back(Vec(edges[1], 0, z));
    }
    // Every second row, and every row where the edge bends (the basin's rounded end), so that
    // the boards' chords do not cut across the water's curve.
    std::vector<Vec> west, east;
    for (size_t r = 0; r < rowWest.size(); r++) {
      const size_t a = r ? r - 1 : r, b = std::min(r + 1, rowWest.size() - 1);
      const bool bend = std::fabs(rowWest[b].x - rowWest[a].x) > 1.5f || std::fabs(rowEast[b].x - rowEast[a].x) > 1.5f;
      if (r % 2 && !bend && r + 1 < rowWest.size()) continue;
      west.push_back(rowWest[r]);
      east.push_back(rowEast[r]);
    }
    std::vector<Vec> wall(west.begin(), west.end());
    wall.insert(wall.end(), east.rbegin(), east.rend());
    for (size_t k = 0; k + 1 < wall.size(); k++) {
      if (k + 1 == west.size() && std::fabs(wall[k].z - wall[k + 1].z) < 0.01f && Dist(wall[k], wall[k + 1]) > 10) continue;
      Beam(coats[size_t(WOOD)].geometry, wall[k] + Vec(0, -0.9f, 0), wall[k + 1] + Vec(0, -0.9f, 0), 0.5f, 2.9f);
    }
    for (size_t k = 0; k < wall.size(); k += 2)
      Post(coats[size_t(POST)].geometry, wall[k] + Vec(0, -2, 0), wall[k] + Vec(0, 0.9f, 0), 0.17f);
  }
  for (const LayoutShape& h : l.houses) {
    const float ground = l.height(h.a[0], h.a[1]);
    QuayHouse(coats[size_t(WALL)].geometry, coats[size_t(ROOF)].geometry, coats[size_t(DARK)].geometry,
              coats[size_t(WOOD)].geometry, coats[size_t(STONE)].geometry, Vec(h.a[0], ground, h.a[1]), h.a[2], h.a[3], h.a[4]);
  }
  // Parasols, each with a bench to its north and one to its south, facing it.
  for (const LayoutShape& p : l.parasols) {
    const Vec at(p.a[0], l.height(p.a[0], p.a[1]), p.a[1]);
    const float turn = p.a[2];
    Parasol(coats[size_t(POST)].geometry, coats[size_t(CANVAS)].geometry, coats[size_t(CANVAS_LIGHT)].geometry, at);
    for (float side : {-1.0f, 1.0f})
      Bench(coats[size_t(WOOD)].geometry, at + Vec(std::sin(turn) * 2.3f * side, 0, std::cos(turn) * 2.3f * side),
            turn + (side > 0 ? 0.0f : 3.1415927f));
  }
  auto ground = [&](const LayoutShape& s) { return Vec(s.a[0], l.height(s.a[0], s.a[1]), s.a[1]); };
  for (const LayoutShape& t : l.trees)
    Tree(coats[size_t(POST)].geometry, coats[size_t(LEAVES)].geometry, coats[size_t(LEAVES_LIGHT)].geometry, ground(t),
         6.2831853f * Hash(Int(t.a[0]), Int(t.a[1]), 31));
  for (const LayoutShape& p : l.planters)
    Planter(coats[size_t(STONE)].geometry, coats[size_t(SOIL)].geometry, coats[size_t(LEAVES_LIGHT)].geometry,
            coats[size_t(FLOWER_RED)].geometry, coats[size_t(FLOWER_YELLOW)].geometry, ground(p), p.a[2]);
  for (const LayoutShape& c : l.crates) Crates(coats[size_t(WOOD)].geometry, coats[size_t(POST)].geometry, ground(c), c.a[2]);
  for (const LayoutShape& p : l.lamps) Lamp(coats[size_t(DARK)].geometry, coats[size_t(LANTERN)].geometry, ground(p));
  Matrix place, inverse;
  place.identity();
  place.rotateY(MAIN_HARBOUR_TURN);
  place.pos += Vec(MAIN_HARBOUR_X, MAIN_HARBOUR_Y, MAIN_HARBOUR_Z);
  place.inverse(inverse, true);
  for (Coat& c : coats) c.geometry.transform(0, inverse);
  return SavePainted(coats, "Obj/HarbourMain.mesh");
}

// ---- Description files ----

struct Point {
  Vec p;
  Int stop = 0;
};

std::string Transform(const Vec& p, const Vec& r) {
  return "<position x=\"" + Num(p.x) + "\" y=\"" + Num(p.y) + "\" z=\"" + Num(p.z) + "\"/><rotation x=\"" + Num(r.x) +
         "\" y=\"" + Num(r.y) + "\" z=\"" + Num(r.z) + "\"/><scale x=\"1\" y=\"1\" z=\"1\"/>";
}

// An animated model's entry: its transform and the clips of its recipe.
bool AnimEntry(const std::string& tag, const std::string& base, const std::string& recipes, const Vec& p, float turn,
               const std::string& extra, std::string& out) {
  Recipe r;
  if (!ReadRecipe(recipes + "/" + base + ".txt", r)) return false;
  if (r.clips.empty()) {
    std::fprintf(stderr, "model_gen: %s has no clips\n", base.c_str());
    return false;
  }
  out += "    <" + tag + " path=\"" + base + "\"" + extra + ">" + Transform(p, Vec(0, turn, 0)) + "\n";
  for (const RecipeClip& c : r.clips)
    out += "      <anim file=\"" + base + ".anim\" start=\"" + Num(c.start) + "\" end=\"" + Num(c.end) + "\" speed=\"" +
           Num(c.speed) + "\"/>\n";
  out += "    </" + tag + ">\n";
  return true;
}

// Heading of a direction in x and z as the park's rotations use it.
float Heading(const Vec2& d) { return std::atan2(d.x, d.y); }

struct AreaPlan {
  Vec2 shore;
  Vec stop;
  Yard yard;
  std::vector<std::vector<Vec>> routes;
};

bool PlanArea(const Layout& l, const LayoutArea& a, AreaPlan& plan) {
  const Vec2 c = a.centre, g = a.gate;
  auto ground = [&](const Vec2& p) { return Vec(p.x, l.height(p.x, p.y), p.y); };
  // The shore ahead of the gate.
  float t = a.fence3;
  while (t < 400 && l.height(c.x + g.x * t, c.y + g.y * t) > 0.3f) t += 0.5f;
  if (t >= 400) {
    std::fprintf(stderr, "model_gen: no water ahead of area %s\n", a.name.c_str());
    return false;
  }
  plan.shore = Vec2(c.x + g.x * t, c.y + g.y * t);
  plan.stop = Vec(plan.shore.x + g.x * 14, BOAT_Y, plan.shore.y + g.y * 14);
  if (!PlanYard(l, a, plan.yard)) return false;
  // Each route its lane, in the order the animals take them: points about two units apart, so
  // that the route follows the ground, the first and the last twice (the curve runs between).
  for (size_t lane : plan.yard.routes) {
    const Yard::Lane& y = plan.yard.lanes[lane];
    const Int steps = std::max<Int>(1, Int(std::ceil((y.start - y.end) / 2)));
    std::vector<Vec> route = {ground(c + Vec2(y.x, y.start))};
    for (Int k = 0; k <= steps; k++) route.push_back(ground(c + Vec2(y.x, y.start + (y.end - y.start) * float(k) / float(steps))));
    route.push_back(route.back());
    plan.routes.push_back(route);
  }
  return true;
}

bool WriteText(const std::string& file, const std::string& text) {
  ModelKit::MakeFolders(file);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  return out.good() || ModelKit::Fail(file);
}

// Where the camera looks from at an area: the target position, the camera that far behind it.
Vec ViewPoint(const Layout& l, const LayoutArea& a) {
  const float ground = l.height(a.centre.x, a.centre.y);
  const Vec forward(std::sin(l.cameraYaw) * std::cos(l.cameraPitch), std::sin(l.cameraPitch),
                    std::cos(l.cameraYaw) * std::cos(l.cameraPitch));
  return Vec(a.centre.x, ground + a.viewHeight, a.centre.y - a.viewBack) + forward * l.cameraDist;
}

std::string PointLine(const Vec& p) { return Num(p.x) + " " + Num(p.y) + " " + Num(p.z) + "\n"; }

}  // namespace

bool WritePark(const Layout& l, const std::string& recipes) {
  std::vector<AreaPlan> plans(l.areas.size());
  std::vector<Yard> yards;
  for (size_t i = 0; i < l.areas.size(); i++) {
    if (!PlanArea(l, l.areas[i], plans[i])) return false;
    yards.push_back(plans[i].yard);
  }
  std::vector<std::string> tiles;
  if (!WriteGround(l, tiles) || !WriteScatter(l, yards, tiles) || !AreaMaterials(l) || !WriteMainHarbour(l)) return false;
  for (size_t i = 0; i < l.areas.size(); i++)
    if (!WriteAreaBuildings(l.areas[i], yards[i])) return false;

  // World.dat.
  std::string w = "<data>\n  <ground>\n";
  // The ground tiles cast only into the sun's near shadow maps.
  for (const std::string& t : tiles)
    w += "    <mesh path=\"" + t + (t.rfind("Obj/Ground/Ground", 0) == 0 ? "\" shadow=\"near\">" : "\">") +
         Transform(Vec(0, 0, 0), Vec(0, 0, 0)) + "</mesh>\n";
  w += "  </ground>\n  <human>\n";
  for (const std::string& h : l.humans)
    if (!AnimEntry("tourist", h, recipes, Vec(100, 0, -345), 0, "", w)) return false;
  w += "  </human>\n";
  for (size_t i = 0; i < l.areas.size(); i++) {
    const LayoutArea& a = l.areas[i];
    const AreaPlan& plan = plans[i];
    const Vec2 c = a.centre, g = a.gate, side(-g.y, g.x);
    const float base = l.height(c.x, c.y);
    w += "  <area name=\"" + a.name + "\">\n";
    const Vec view = ViewPoint(l, a);
    w += "    <center x=\"" + Num(view.x) + "\" y=\"" + Num(view.y) + "\" z=\"" + Num(view.z) + "\" yaw=\"" + Num(l.cameraYaw) +
         "\" pitch=\"" + Num(l.cameraPitch) + "\"/>\n";
    for (Int level = 1; level <= 3; level++) {
      const Int price = Int(i) * 500 + (level == 1 ? 1500 : level == 2 ? 2000 : 4500);
      w += "    <level>\n      <from task=\"" + std::to_string(Int(i) + level - 1) + "\" price=\"" + std::to_string(price) +
           "\" maintenance=\"" + std::to_string(price / 20) + "\"/>\n";
      w += "      <base><mesh path=\"" + Building(a, level) + "\">" + Transform(Vec(c.x, base, c.y), Vec(0, 0, 0)) +
           "</mesh></base>\n";
      // Animal spots inside the fence, plant beds in a row beyond its far side, where the view
      // point sees them (relative to the base).
      for (Int type = 0; type < 2; type++) {
        w += "      <sector type=\"" + std::to_string(type) + "\"><grid>\n";
        for (Int j = 0; j < 5; j++) {
          Vec2 p = type == 0 ? Turn(g, 1.2566f * float(j) + 0.6f) * (a.fence1 * 0.5f)
                             : BedSpot(a.fence3, j);
          const float y = l.height(c.x + p.x, c.y + p.y);
          w += "        <p x=\"" + Num(p.x) + "\" y=\"" + Num(y) + "\" z=\"" + Num(p.y) +
               "\" ltx=\"-0.04\" lty=\"0.05\" rbx=\"0.04\" rby=\"-0.03\"/>\n";
        }
        w += "      </grid></sector>\n";
      }
      w += "    </level>\n";
    }
    w += "    <animal>\n";
    for (const auto& animal : a.animals)
      if (!AnimEntry("mesh", animal.first, recipes, Vec(c.x, base, c.y), Heading(g), " speed=\"" + Num(animal.second) + "\"",
                     w))
        return false;
    w += "    </animal>\n";
    // Plant states: growing stages, as many wilting ones, the withered bed.
    Recipe plant;
    if (!ReadRecipe(recipes + "/" + a.plant + ".txt", plant)) return false;
    w += "    <plant states=\"3\">\n";
    const char* kinds[3] = {"", "Wilt", "Dry"};
    const Int times[3][2] = {{20, 40}, {15, 30}, {10, 10}};
    for (Int s = 0; s < 3; s++) {
      w += "      <state id=\"" + std::to_string(s) + "\"><time min=\"" + std::to_string(times[s][0]) + "\" max=\"" +
           std::to_string(times[s][1]) + "\"/>\n";
      const size_t stages = s == 2 ? 1 : plant.stages.size();
      for (size_t k = 0; k < stages; k++) {
        const std::string mesh = a.plant + kinds[s] + (s == 2 ? "" : std::to_string(k + 1)) + ".mesh";
        w += "        <stage><mesh path=\"" + mesh + "\">" + Transform(Vec(0, 0, 0), Vec(0, 0, 0)) + "</mesh></stage>\n";
      }
      w += "      </state>\n";
    }
    w += "    </plant>\n";
    const Vec2 home = c - g * (a.fence3 + 3) + side * 9.0f;
    w += "    <assistant>\n";
    if (!AnimEntry("mesh", l.assistant, recipes, Vec(home.x, l.height(home.x, home.y), home.y), Heading(g * -1.0f), "", w))
      return false;
    w += "      <celldisp x=\"" + Num(g.x * 1.2f) + "\" y=\"0\" z=\"" + Num(g.y * 1.2f) + "\"/>\n    </assistant>\n";
    w += "    <prices><plant cash=\"30\"/><water cash=\"5\"/></prices>\n";
    w += "    <harbour x=\"" + Num(plan.shore.x - g.x) + "\" y=\"0\" z=\"" + Num(plan.shore.y - g.y) + "\" ry=\"" +
         Num(Heading(g)) + "\"/>\n";
    const Vec2 well = c + WellSpot(a.fence3);
    w += "    <well x=\"" + Num(well.x) + "\" y=\"" + Num(l.height(well.x, well.y)) + "\" z=\"" + Num(well.y) +
         "\" ry=\"0\" col_ltx=\"-0.05\" col_lty=\"0.08\" col_rbx=\"0.05\" col_rby=\"-0.02\"/>\n";
    w += "  </area>\n";
  }
  w += "</data>\n";
  if (!WriteText("Desc/World.dat", w)) return false;

  // Animal routes.
  static const char* ROUTE_FILES[5] = {"Desc/Path/PathMonkey.dat", "Desc/Path/PathGiraffe.dat", "Desc/Path/PathZebra.dat",
                                       "Desc/Path/PathBird.dat", "Desc/Path/PathHippo.dat"};
  for (size_t i = 0; i < 5; i++) {
    std::string t;
    for (size_t r = 0; r < plans[i].routes.size(); r++) {
      for (const Vec& p : plans[i].routes[r]) t += PointLine(p);
      t += "0 0 0\n";
    }
    if (!WriteText(ROUTE_FILES[i], t)) return false;
  }

  // The boat: out of the basin, the area stops from the highest area down, back, the pier,
  // the end at the start.
  std::vector<Point> route;
  const Vec berth(l.berth.x, BOAT_Y, l.berth.y);
  auto add = [&](const Vec2& p, Int stop = 0) { route.push_back({Vec(p.x, BOAT_Y, p.y), stop}); };
  route.push_back({berth, 0});
  route.push_back({berth, 0});
  for (const Vec2& p : l.boatOut) add(p);
  const Vec2 lake = l.lakes.empty() ? Vec2(0, 0) : Vec2(l.lakes[0].a[0], l.lakes[0].a[1]);
  auto between = [&](const Vec2& a, const Vec2& b) {
    const Vec2 m = (a + b) * 0.5f;
    add(m + (lake - m) * 0.3f);
  };
  for (Int i = Int(l.areas.size()) - 1; i >= 0; i--) {
    const Vec2 stop(plans[size_t(i)].stop.x, plans[size_t(i)].stop.z);
    const Vec last(route.back().p);
    between(Vec2(last.x, last.z), stop);
    add(stop, i + 1);
  }
  between(Vec2(route.back().p.x, route.back().p.z), l.boatBack.front());
  for (const Vec2& p : l.boatBack) add(p);
  // The two braking segments (for the pier and for the end) are each longer than the
  // fastest boat goes in the longest frame (50 units/s for 0.1 s), so no frame steps over one.
  const Vec2 in = l.berth - l.pier;  // from the landing into the berth
  add(l.pier - in * 0.6f);    // count - 6: braking for the pier
  add(l.pier);                // count - 5: the landing
  add(l.pier + in * 0.25f);
  add(l.pier + in * 0.5f);    // count - 3: braking for the end
  add(l.berth);               // count - 2: the end, back at the start
  add(l.berth + in * 0.5f);   // the curve's guide past the end
  std::string b;
  for (const Point& p : route) b += Num(p.p.x) + " " + Num(p.p.y) + " " + Num(p.p.z) + " " + std::to_string(p.stop) + "\n";
  b += "0 0 0 0\n";
  if (!WriteText("Desc/Path/PathBoat.dat", b)) return false;

  // Camera: bounds around the overview and every area's view point.
  float left = l.cameraPos.x, right = l.cameraPos.x, bottom = l.cameraPos.z, top = l.cameraPos.z;
  for (const LayoutArea& a : l.areas) {
    const Vec v = ViewPoint(l, a);
    left = std::fmin(left, v.x), right = std::fmax(right, v.x);
    bottom = std::fmin(bottom, v.z), top = std::fmax(top, v.z);
  }
  std::string cam = "<camera>\n  <mode>\n    <position x=\"" + Num(l.cameraPos.x) + "\" y=\"" + Num(l.cameraPos.y) +
                    "\" z=\"" + Num(l.cameraPos.z) + "\"/>\n    <angle yaw=\"" + Num(l.cameraYaw) + "\" pitch=\"" +
                    Num(l.cameraPitch) + "\" roll=\"0\" dst=\"" + Num(l.cameraDist) + "\"/>\n    <scroll speed=\"" +
                    Num(l.scrollSpeed) + "\" time=\"" + Num(l.scrollTime) + "\"/>\n    <border x=\"" + Num(l.borderX) +
                    "\" y=\"" + Num(l.borderY) + "\"/>\n    <bound left=\"" + Num(left - OVERVIEW_MARGIN) + "\" top=\"" +
                    Num(top + OVERVIEW_MARGIN) + "\" right=\"" + Num(right + OVERVIEW_MARGIN) + "\" bottom=\"" +
                    Num(bottom - 10) + "\"/>\n    <zoom x=\"" + std::to_string(l.zoomSteps) + "\" step=\"" +
                    Num(l.zoomStep) + "\"/>\n  </mode>\n</camera>\n";
  return WriteText("Desc/Camera.dat", cam);
}

}  // namespace ModelGen
