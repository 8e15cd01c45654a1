/*
 * Turns a text recipe into game assets in two stages. Reading parses line by line into a Recipe,
 * checks names against what earlier lines declared, and applies the size factor last. Writing
 * takes that checked Recipe and makes materials, then the skeleton, mesh and animation, or a
 * plant's series of meshes. The builders index shape values and look up bones and materials
 * without checking again, so they rely on the reader's checks. Material paths come from shared
 * helpers, so that the meshes name the files that were written.
 */
#include "tools/model_gen/recipe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/mesh/animation.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/skeleton.h"
#include "tools/model_gen/geometry.h"
#include "tools/model_gen/model_kit.h"
#include "tools/model_gen/paint.h"
#include "tools/model_gen/smooth_body.h"

namespace ModelGen {

namespace {

// A cursor over one line's words. It starts at 1 because word 0 is the statement's name, so the
// line must not be empty. Errors stick in ok: callers may go on reading and test it once at the
// end.
struct LineReader {
  const std::string& file;
  Int line;
  std::vector<std::string> words;
  size_t at = 1;
  bool ok = true;

  // Prints the first error of a line only, as later ones mostly follow from it. The result is
  // false so that callers can return it directly.
  bool fail(const std::string& what) {
    if (ok) std::fprintf(stderr, "model_gen: %s:%d: %s\n", file.c_str(), int(line), what.c_str());
    ok = false;
    return false;
  }
  bool more() const { return at < words.size(); }
  std::string word() {
    if (!more()) {
      fail("missing value after \"" + words[at - 1] + "\"");
      return "";
    }
    return words[at++];
  }
  // The whole word must be a finite number: "1.5x", "inf" and a value too large for a float are
  // refused. After an earlier error it yields 0.
  float number() {
    const std::string w = word();
    if (!ok) return 0;
    char* end = nullptr;
    const float v = std::strtof(w.c_str(), &end);
    if (end == w.c_str() || *end || !std::isfinite(v)) fail("not a number: \"" + w + "\"");
    return v;
  }
  Vec vec() {
    // Separate declarators are evaluated left to right. Calls to number() inside the constructor's
    // argument list would have no fixed order and could swap the axes.
    const float x = number(), y = number(), z = number();
    return Vec(x, y, z);
  }
  bool peek(const char* w) const { return more() && words[at] == w; }
};

Vec Colour255(const Vec& c) { return c; }

// Gives the first material of that name, or null. Callers dereference the result unchecked, which
// holds because ReadRecipe refuses a part whose material is not declared above it.
const RecipeMaterial* FindMaterial(const Recipe& r, const std::string& name) {
  for (const RecipeMaterial& m : r.materials)
    if (m.name == name) return &m;
  return nullptr;
}

// Reads the fixed count of numbers for the kind, then the optional words. BuildPart and
// BuildSmoothPart index values by position, so a change of these counts or their order must be
// made there too.
bool ReadShape(LineReader& in, RecipeShape& s) {
  s.kind = in.words[0];
  size_t fixed = 0;
  if (s.kind == "box") fixed = 6;
  else if (s.kind == "sphere") fixed = 4;
  else if (s.kind == "capsule" || s.kind == "cylinder") fixed = 7;
  else if (s.kind == "cone") fixed = 7;
  else if (s.kind == "ring") fixed = 3;
  for (size_t i = 0; i < fixed; i++) s.values.push_back(in.number());
  // The second radius is optional, so whatever follows the seventh number is read as that radius
  // unless it is "bone".
  if (s.kind == "cone" && in.more() && !in.peek("bone")) s.values.push_back(in.number());
  if (s.kind == "extrude" || s.kind == "wall") {
    s.values.push_back(in.number());
    s.values.push_back(in.number());
    if (s.kind == "wall") s.values.push_back(in.number());
    while (in.more() && !in.peek("bone")) s.values.push_back(in.number());
    const size_t head = s.kind == "wall" ? 3 : 2;
    // After the heights (and a wall's thickness) the rest must be pairs. A wall with 11 values has
    // 11 - 3 = 8 left, which makes four corners; 10 values would leave an odd 7 and fail.
    if (s.values.size() < head + 6 || (s.values.size() - head) % 2) return in.fail("an outline needs three or more x z pairs");
    if (s.kind == "wall" && !(s.values[2] > 0)) return in.fail("a wall needs a positive thickness");
  }
  while (in.ok && in.more()) {
    const std::string w = in.word();
    if (w == "rot" && (s.kind == "box" || s.kind == "sphere")) {
      s.rot = in.vec();
      s.hasRot = true;
    } else if (w == "scale" && s.kind == "sphere") {
      s.scale = in.vec();
    } else if (w == "bone") {
      // Takes one or two names. A third word goes round the loop again and is refused as
      // unexpected.
      s.boneA = in.word();
      if (in.more()) s.boneB = in.word();
    } else {
      return in.fail("unexpected \"" + w + "\"");
    }
  }
  if (!s.boneB.empty() && s.kind != "capsule" && s.kind != "cylinder" && s.kind != "cone")
    return in.fail("only round shapes along an axis blend two bones");
  return in.ok;
}

}  // namespace

// Statements are checked as they are read, so materials must stand before the parts using them,
// parts before their shapes, and bones before the shapes, keys and child bones naming them. On
// failure r keeps what was read so far, so it must not be used.
bool ReadRecipe(const std::string& file, Recipe& r) {
  std::ifstream f(file);
  if (!f) {
    std::fprintf(stderr, "model_gen: can't read %s\n", file.c_str());
    return false;
  }
  r = Recipe();
  r.file = file;
  std::string text;
  Int number = 0;
  while (std::getline(f, text)) {
    number++;
    const size_t hash = text.find('#');
    // The cut comes before the split into words, so a '#' starts a comment even in the middle of a
    // word.
    if (hash != std::string::npos) text.resize(hash);
    std::istringstream words(text);
    LineReader in{file, number, {}};
    for (std::string w; words >> w;) in.words.push_back(w);
    if (in.words.empty()) continue;
    const std::string& op = in.words[0];
    if (op == "material") {
      RecipeMaterial m;
      m.name = in.word();
      m.colour = in.vec();
      while (in.ok && in.more()) {
        const std::string w = in.word();
        if (w == "spec") {
          m.specular = in.number();
        } else if (w == "pattern") {
          m.pattern = in.word();
          m.patternColour = in.vec();
          // The conversion drops the fraction: 16.9 becomes 16.
          m.cell = Int(in.number());
          if (m.pattern != "stripes" && m.pattern != "spots" && m.pattern != "patches" && m.pattern != "speckle" &&
              m.pattern != "checker")
            in.fail("unknown pattern \"" + m.pattern + "\"");
        } else if (w == "tile") {
          m.tile = in.number();
          if (!(m.tile > 0)) in.fail("a tile needs a positive length");
        } else if (w == "wilt") {
          m.hasWilt = true;
          m.wilt = in.vec();
        } else {
          in.fail("unexpected \"" + w + "\"");
        }
      }
      r.materials.push_back(m);
    } else if (op == "bone") {
      RecipeBone b;
      b.name = in.word();
      b.parent = in.word();
      b.pos = in.vec();
      if (in.more()) b.dir = in.vec();
      if (b.name.size() >= 32) in.fail("bone name too long");
      // The bone joins the list only after this check, so it cannot be its own parent, and a
      // parent's index is lower than its child's.
      if (b.parent != "-" && std::none_of(r.bones.begin(), r.bones.end(), [&](const RecipeBone& o) { return o.name == b.parent; }))
        in.fail("unknown parent bone \"" + b.parent + "\"");
      r.bones.push_back(b);
    } else if (op == "part") {
      RecipePart p;
      p.name = in.word();
      p.material = in.word();
      // The three flags are looked for in this order only. In "smooth 0.1 dry" the last word stays
      // unread and is refused at the end of the loop.
      if (in.peek("dry")) {
        in.word();
        p.dry = true;
      }
      if (in.peek("smooth")) {
        in.word();
        p.smooth = in.number();
        if (!(p.smooth > 0)) in.fail("a smooth part needs a positive radius");
      }
      if (in.peek("coarse")) {
        in.word();
        p.coarse = true;
      }
      if (std::none_of(r.materials.begin(), r.materials.end(), [&](const RecipeMaterial& m) { return m.name == p.material; }))
        in.fail("unknown material \"" + p.material + "\"");
      r.parts.push_back(p);
    } else if (op == "box" || op == "sphere" || op == "capsule" || op == "cylinder" || op == "cone" || op == "extrude" ||
               op == "wall" || op == "ring") {
      if (r.parts.empty()) return in.fail("a shape before the first part");
      RecipeShape s;
      if (!ReadShape(in, s)) return false;
      // Both names are optional; an empty one is skipped here and gets its default when the part
      // is built.
      for (const std::string* b : {&s.boneA, &s.boneB})
        if (!b->empty() && std::none_of(r.bones.begin(), r.bones.end(), [&](const RecipeBone& o) { return o.name == *b; }))
          in.fail("unknown bone \"" + *b + "\"");
      r.parts.back().shapes.push_back(s);
    } else if (op == "length") {
      r.length = in.number();
    } else if (op == "clip") {
      RecipeClip c;
      c.name = in.word();
      c.start = in.number();
      c.end = in.number();
      c.speed = in.number();
      if (c.end < c.start) in.fail("a clip ending before its start");
      r.clips.push_back(c);
    } else if (op == "key" || op == "wave") {
      // A wave is a key with a time range. It is expanded here into plain keys, so WriteAnimation
      // knows only one kind.
      RecipeKey k;
      k.bone = in.word();
      if (std::none_of(r.bones.begin(), r.bones.end(), [&](const RecipeBone& o) { return o.name == k.bone; }))
        in.fail("unknown bone \"" + k.bone + "\"");
      float t0 = in.number(), t1 = t0, period = 1, phase = 0;
      if (op == "wave") {
        t1 = in.number();
        period = in.number();
        if (!(period > 0) || t1 < t0) in.fail("a wave needs a period and an end after its start");
      }
      k.rot = in.vec();
      while (in.ok && in.more()) {
        const std::string w = in.word();
        if (w == "move") k.move = in.vec();
        else if (w == "phase" && op == "wave") phase = in.number();
        else in.fail("unexpected \"" + w + "\"");
      }
      // Must come before the wave is expanded: a refused period of 0 would otherwise be divided by
      // below.
      if (!in.ok) return false;
      if (op == "key") {
        k.time = t0;
        r.keys.push_back(k);
      } else {
        // Eight keys per period, the last one at the end.
        const Int steps = std::max<Int>(1, Int(std::lround((t1 - t0) / period * 8)));
        for (Int i = 0; i <= steps; i++) {
          const float t = t0 + (t1 - t0) * float(i) / float(steps);
          // The phase is in radians and time counts from t0. Without a phase the swing starts at 0
          // and reaches its full value after a quarter period, at the third key when the keys are
          // an eighth of a period apart.
          const float s = std::sin((t - t0) / period * 6.2831853f + phase);
          RecipeKey w = k;
          w.time = t;
          w.rot = k.rot * s;
          w.move = k.move * s;
          r.keys.push_back(w);
        }
      }
    } else if (op == "stages") {
      while (in.ok && in.more()) r.stages.push_back(in.number());
    } else if (op == "droop") {
      r.droop = in.number();
    } else if (op == "painted") {
      r.painted = true;
    } else if (op == "size") {
      // Only stored here and applied after the last line, so of several size statements the last
      // one counts and they do not multiply.
      r.size = in.number();
      if (!(r.size > 0)) in.fail("a size needs a positive factor");
    } else {
      in.fail("unknown statement \"" + op + "\"");
    }
    if (!in.ok) return false;
    // Statements with a fixed form leave surplus words unread; this turns them into an error.
    if (in.more()) return in.fail("unexpected \"" + in.words[in.at] + "\"");
  }
  (void)Colour255;
  // The dry and the other parts are written with separate materials, so each group may have its
  // own pattern. Several parts may share one patterned material; a second, different one in the
  // same group is refused, since one material has one texture.
  if (r.painted)
    for (bool dry : {false, true}) {
      std::string patterned;
      for (const RecipePart& p : r.parts) {
        if (p.dry != dry || !FindMaterial(r, p.material)->pattern.size() || p.material == patterned) continue;
        if (!patterned.empty()) {
          std::fprintf(stderr, "model_gen: %s: a painted model takes one patterned material, not %s and %s\n",
                       file.c_str(), patterned.c_str(), p.material.c_str());
          return false;
        }
        patterned = p.material;
      }
    }
  // Shape values are all lengths; turns, sphere factors and bone directions keep.
  if (r.size != 1) {
    for (RecipePart& p : r.parts) {
      p.smooth *= r.size;
      for (RecipeShape& sh : p.shapes)
        for (float& v : sh.values) v *= r.size;
    }
    for (RecipeBone& b : r.bones) b.pos *= r.size;
    // The tile grows with the body, so the number of repeats stays: at size 2 a body twice as long
    // has a tile twice as long.
    for (RecipeMaterial& m : r.materials) m.tile *= r.size;
    for (RecipeKey& k : r.keys) k.move *= r.size;
  }
  return true;
}

namespace {

// An unknown name gives 0, the same as the first bone. Callers therefore handle "-" and empty
// names themselves, and ReadRecipe has refused undeclared ones.
Int BoneIndex(const Recipe& r, const std::string& name) {
  for (size_t i = 0; i < r.bones.size(); i++)
    if (r.bones[i].name == name) return Int(i);
  return 0;
}

// Reads three values from i on without a bounds check; ReadShape's counts guarantee them.
Vec At(const std::vector<float>& v, size_t i) { return Vec(v[i], v[i + 1], v[i + 2]); }

// A smooth part's shapes as one body; false (with a message) for shapes it cannot blend.
bool BuildSmoothPart(const Recipe& r, const RecipePart& part, Geometry& g) {
  std::vector<BodyShape> shapes;
  for (const RecipeShape& s : part.shapes) {
    const std::vector<float>& v = s.values;
    BodyShape b;
    if (s.kind == "sphere") {
      b.kind = BodyShape::Ellipsoid;
      b.a = At(v, 0);
      // A radius of 2 with scale (1, 0.5, 1) gives the radii (2, 1, 2).
      b.radii = s.scale * v[3];
      if (s.hasRot) b.turn.rotateX(s.rot.x).rotateY(s.rot.y).rotateZ(s.rot.z);
    } else if (s.kind == "capsule" || s.kind == "cylinder" || s.kind == "cone") {
      b.a = At(v, 0), b.b = At(v, 3);
      // The far radius equals this one except for a cone. With a radius of 1, a cone without r1
      // ends at 0.15, one with r1 0.5 ends at 0.5, and an r1 of 0.1 is raised to 0.15.
      b.r0 = v[6];
      // A cone's tip keeps a little roundness.
      b.r1 = s.kind != "cone" ? v[6] : std::fmax(v.size() > 7 ? v[7] : 0, v[6] * 0.15f);
    } else if (s.kind == "box") {
      b.kind = BodyShape::Block;
      b.a = At(v, 0);
      // A recipe gives a box its full size, while the block is described by half sizes from its
      // centre.
      b.radii = At(v, 3) * 0.5f;
      if (s.hasRot) b.turn.rotateX(s.rot.x).rotateY(s.rot.y).rotateZ(s.rot.z);
    } else {
      std::fprintf(stderr, "model_gen: %s: part \"%s\": a smooth part takes spheres, capsules, cylinders, cones and boxes, not %s\n",
                   r.file.c_str(), part.name.c_str(), s.kind.c_str());
      return false;
    }
    if (!r.bones.empty()) {
      b.boneA = s.boneA.empty() ? 0 : BoneIndex(r, s.boneA);
      // No second bone is marked by -1, because 0 is the index of a real bone.
      b.boneB = s.boneB.empty() ? -1 : BoneIndex(r, s.boneB);
    }
    shapes.push_back(b);
  }
  // A part without shapes leaves g empty and counts as success; the bounds below need a first
  // shape to start from.
  if (shapes.empty()) return true;
  Vec lo = shapes[0].lower(), hi = shapes[0].upper();
  for (const BodyShape& b : shapes)
    lo = Vec(std::fmin(lo.x, b.lower().x), std::fmin(lo.y, b.lower().y), std::fmin(lo.z, b.lower().z)),
    hi = Vec(std::fmax(hi.x, b.upper().x), std::fmax(hi.y, b.upper().y), std::fmax(hi.z, b.upper().z));
  BodySettings settings;
  settings.blend = part.smooth;
  for (const RecipeMaterial& m : r.materials)
    if (m.name == part.material) settings.tile = m.tile;
  // About sixty cells along the body's longest side, finer where a shape is thinner than two
  // cells (at most 160 along the side).
  float thinnest = 1e9f;
  for (const BodyShape& b : shapes)
    thinnest = std::fmin(thinnest, b.kind == BodyShape::Segment ? std::fmax(std::fmin(b.r0, b.r1), 0.001f)
                                                                 : std::fmin(b.radii.x, std::fmin(b.radii.y, b.radii.z)));
  const Vec size = hi - lo;
  const float longest = std::fmax(size.x, std::fmax(size.y, size.z));
  // With a longest side of 3 the usual cell is 0.05. A thinnest radius of 0.03 lowers it to 0.03,
  // but one of 0.01 stops at 3 / 160 = 0.01875, which bounds the number of cells.
  settings.cell = std::fmax(std::fmin(longest / 60, thinnest), longest / 160);
  if (!SmoothBody(shapes, settings, !r.bones.empty(), g)) {
    std::fprintf(stderr, "model_gen: %s: part \"%s\": no smooth body\n", r.file.c_str(), part.name.c_str());
    return false;
  }
  return true;
}

// The shapes of a part, skinned to the recipe's bones when it has any.
void BuildPart(const Recipe& r, const RecipePart& part, Geometry& g) {
  for (const RecipeShape& s : part.shapes) {
    // Each shape appends to g, so the vertices from this index on belong to the current one. The
    // turn and the bone assignment below start here and leave earlier shapes alone.
    const Int first = g.count();
    const std::vector<float>& v = s.values;
    // The round shapes overwrite these with their own ends, along which setBones blends. The
    // defaults never reach it, as ReadShape allows a second bone only for those shapes.
    Vec axisA(0, 0, 0), axisB(0, 1, 0);
    if (s.kind == "box") {
      Matrix3 turn;
      turn.identity();
      if (s.hasRot) turn.rotateX(s.rot.x).rotateY(s.rot.y).rotateZ(s.rot.z);
      g.box(At(v, 0), At(v, 3), turn);
    } else if (s.kind == "sphere") {
      if (part.coarse)
        g.sphere(At(v, 0), v[3], s.scale, 4, 6);
      else
        g.sphere(At(v, 0), v[3], s.scale);
      // The sphere is built unturned, so its vertices are turned afterwards. They are moved to the
      // origin and back, or the sphere would swing round the model's origin. The normals are
      // directions and take the turn alone.
      if (s.hasRot) {
        Matrix3 turn;
        turn.identity();
        turn.rotateX(s.rot.x).rotateY(s.rot.y).rotateZ(s.rot.z);
        const Vec c = At(v, 0);
        for (Int i = first; i < g.count(); i++) {
          g.pos[size_t(i)] = (g.pos[size_t(i)] - c) * turn + c;
          g.nrm[size_t(i)] = g.nrm[size_t(i)] * turn;
        }
      }
    } else if (s.kind == "capsule") {
      // The assignments inside the call keep the axis for the bone blending after the branches;
      // the cylinder and the cone do the same.
      g.capsule(axisA = At(v, 0), axisB = At(v, 3), v[6]);
    } else if (s.kind == "cylinder") {
      g.cylinder(axisA = At(v, 0), axisB = At(v, 3), v[6]);
    } else if (s.kind == "cone") {
      g.cone(axisA = At(v, 0), axisB = At(v, 3), v[6], v.size() > 7 ? v[7] : 0);
    } else if (s.kind == "extrude") {
      std::vector<Vec2> outline;
      // The first two values are the heights, so the pairs start at index 2: eight values give
      // three points.
      for (size_t i = 2; i + 1 < v.size(); i += 2) outline.push_back(Vec2(v[i], v[i + 1]));
      g.extrude(v[0], v[1], outline);
    } else if (s.kind == "wall") {
      // A board along each side of the closed outline, centred on it, lapping at the corners.
      const size_t n = (v.size() - 3) / 2;
      for (size_t i = 0; i < n; i++) {
        // The modulo closes the outline: of four points, the last side runs from point 3 back to
        // point 0.
        const Vec2 p(v[3 + 2 * i], v[4 + 2 * i]), q(v[3 + 2 * ((i + 1) % n)], v[4 + 2 * ((i + 1) % n)]);
        const float len = Dist(p, q);
        // Two equal neighbouring points have no direction, and dividing by their distance would
        // spoil the turn. Such a side is left out, so an outline may repeat its first point at the
        // end.
        if (!(len > 0)) continue;
        Matrix3 turn;
        // The board's own axes: x along the side, y up and z across its thickness. All three have
        // unit length and stand at right angles, so the box is turned without being stretched.
        turn.x = Vec(q.x - p.x, 0, q.y - p.y) / len;
        turn.y = Vec(0, 1, 0);
        turn.z = Cross(turn.x, turn.y);
        // The extra thickness in the length carries the board half a thickness past each corner: a
        // side of 4 with thickness 0.2 makes a board of 4.2, 0.1 over at both ends.
        g.box(Vec((p.x + q.x) / 2, (v[0] + v[1]) / 2, (p.y + q.y) / 2), Vec(len + v[2], v[1] - v[0], v[2]), turn);
      }
    } else if (s.kind == "ring") {
      g.ring(v[0], v[1], v[2]);
    }
    if (r.bones.empty()) continue;
    const Int a = s.boneA.empty() ? 0 : BoneIndex(r, s.boneA);
    if (s.boneB.empty())
      g.setBone(first, a);
    else
      g.setBones(first, a, BoneIndex(r, s.boneB), axisA, axisB);
  }
}

// Used both when writing a material and when a mesh refers to it; a change here keeps the two in
// step.
std::string MaterialFile(const std::string& base, const std::string& name) { return "Material/" + base + "/" + name + ".mtrl"; }

// Clamps before scaling, since recipe colours have no checked range and a value above 1 would not
// fit a byte. 0.5 becomes 128.
Color ToColor(const Vec& c) {
  auto b = [](float f) { return Byte(std::lround(std::fmin(std::fmax(f, 0.0f), 1.0f) * 255)); };
  return Color(b(c.x), b(c.y), b(c.z), 255);
}

// Checker is what remains after the other names. ReadRecipe lets only the known names through, so
// a new pattern must be added in both places or it is drawn as a checker.
ModelKit::Pattern PatternOf(const RecipeMaterial& m) {
  return m.pattern.empty()           ? ModelKit::Pattern::Plain
         : m.pattern == "stripes"    ? ModelKit::Pattern::Stripes
         : m.pattern == "spots"      ? ModelKit::Pattern::Spots
         : m.pattern == "patches"    ? ModelKit::Pattern::Patches
         : m.pattern == "speckle"    ? ModelKit::Pattern::Speckle
                                     : ModelKit::Pattern::Checker;
}

// A material without a wilting colour keeps its ordinary one in the wilting stages.
Vec ColourOf(const RecipeMaterial& m, bool wilted) { return wilted && m.hasWilt ? m.wilt : m.colour; }

// A painted model's material for its dry parts or the others: the first part's specular, the
// pattern of the patterned material among them.
std::string PaintedFile(const std::string& base, bool dry) { return MaterialFile(base, dry ? "PaintedDry" : "Painted"); }

bool WritePaintedMaterial(const Recipe& r, const std::string& base, bool wilted, bool dry) {
  PaintPattern pattern;
  // A negative value means that no part of this group has been seen. If that holds to the end,
  // nothing is written and the result is true, so a painted recipe needs no dry parts.
  float specular = -1;
  for (const RecipePart& p : r.parts) {
    if (p.dry != dry) continue;
    const RecipeMaterial& m = *FindMaterial(r, p.material);
    if (specular < 0) specular = m.specular;
    if (m.pattern.empty()) continue;
    pattern.pattern = PatternOf(m);
    pattern.colour = ColourOf(m, wilted);
    pattern.second = m.patternColour;
    pattern.cell = m.cell;
  }
  return specular < 0 || WritePaintMaterial(PaintedFile(base, dry), pattern, specular);
}

// The recipe's materials written with their textures; `wilted` takes their wilting colours.
bool WriteMaterials(const Recipe& r, const std::string& base, bool wilted) {
  if (r.painted) return WritePaintedMaterial(r, base, wilted, false) && WritePaintedMaterial(r, base, wilted, true);
  for (const RecipeMaterial& m : r.materials) {
    const Vec colour = ColourOf(m, wilted);
    std::string texture;
    if (!m.pattern.empty()) {
      const ModelKit::Pattern p = PatternOf(m);
      texture = "Material/" + base + "/" + m.name + ".gfx";
      // The colour sits in the texture; the material's own colour stays white.
      if (!ModelKit::WritePatternTexture(texture, p, ToColor(colour), ToColor(m.patternColour), m.cell)) return false;
    }
    const Vec4 c = texture.empty() ? Vec4(colour.x, colour.y, colour.z, 1) : Vec4(1, 1, 1, 1);
    if (!ModelKit::WriteMaterial(MaterialFile(base, m.name), c, m.specular, texture)) return false;
  }
  return true;
}

// Fills s and saves it. Bones keep the recipe's order, so BoneIndex gives the right index for the
// skeleton, the skinning and the animation alike.
bool WriteSkeleton(const Recipe& r, const std::string& file, Skeleton& s) {
  s.setBones(Int(r.bones.size()));
  for (size_t i = 0; i < r.bones.size(); i++) {
    const RecipeBone& rb = r.bones[i];
    SkelBone& b = s.bones[Int(i)];
    std::snprintf(b.name, sizeof b.name, "%s", rb.name.c_str());
    Vec d = rb.dir;
    d.normalize();
    b.dir = d;
    // Any axis not parallel to d serves to find a perpendicular. Up is used unless d is nearly
    // vertical, where that cross product would shrink towards zero and could not be normalized.
    // The default upward d takes the x axis, giving p = (0, 0, -1) and perp = (1, 0, 0).
    Vec p = std::fabs(d.y) < 0.9f ? Cross(d, Vec(0, 1, 0)) : Cross(d, Vec(1, 0, 0));
    p.normalize();
    b.perp = Cross(p, d);
    b.perp.normalize();
    b.pos = rb.pos;
    // The test for "-" is needed because BoneIndex would answer 0 and hang the root on the first
    // bone.
    b.parent = rb.parent == "-" ? BONE_NONE : Byte(BoneIndex(r, rb.parent));
  }
  s.setBoneLengths();
  ModelKit::MakeFolders(file);
  return s.save(Str(file.c_str())) || ModelKit::Fail(file);
}

// Orientation keys relative to the parent's bind orientation, as the animated skeleton
// reads them; moves in the parent's bind frame.
bool WriteAnimation(const Recipe& r, const Skeleton& skel, const std::string& file) {
  Animation a;
  a.length = r.length;
  a.setBones(Int(r.bones.size()));
  for (size_t i = 0; i < r.bones.size(); i++) {
    const SkelBone& bone = skel.bones[Int(i)];
    AnimBone& ab = a.bones[Int(i)];
    ab.setName(bone.name);
    std::vector<RecipeKey> keys;
    for (const RecipeKey& k : r.keys) {
      if (k.bone != r.bones[i].name) continue;
      // Times closer than 0.0001 count as one, and the later key replaces the turn and the move
      // together. When one wave ends at 2 and the next starts at 2, the second one's key stays.
      auto same = std::find_if(keys.begin(), keys.end(), [&](const RecipeKey& o) { return std::fabs(o.time - k.time) < 1e-4f; });
      if (same != keys.end())
        *same = k;
      else
        keys.push_back(k);
    }
    // Statements may stand in any time order, so the keys are sorted before they go into the
    // track.
    std::stable_sort(keys.begin(), keys.end(), [](const RecipeKey& x, const RecipeKey& y) { return x.time < y.time; });
    if (keys.empty()) continue;
    bool moves = false;
    // One key with a move gives the bone positions at all its keys; without any, the position
    // track stays empty.
    for (const RecipeKey& k : keys) moves = moves || k.move.x != 0 || k.move.y != 0 || k.move.z != 0;
    ab.keys.orns.setCount(Int(keys.size()));
    if (moves) ab.keys.poss.setCount(Int(keys.size()));
    Matrix3 parent, parentInverse;
    parent.identity();
    if (bone.parent != BONE_NONE) parent = Matrix3(static_cast<const Orientation&>(skel.bones[bone.parent]));
    parent.inverse(parentInverse, true);
    for (size_t k = 0; k < keys.size(); k++) {
      Matrix3 turn;
      turn.identity();
      turn.rotateX(keys[k].rot.x).rotateY(keys[k].rot.y).rotateZ(keys[k].rot.z);
      // Starts from the bind orientation, applies the key's turn, then takes out the parent's bind
      // orientation. A key with no turn thus gives the bind pose relative to the parent, and a
      // root bone skips the last step.
      Orientation o = bone;
      o.mul(turn, true);
      if (bone.parent != BONE_NONE) o.div(parent);
      ab.keys.orns[Int(k)].time = keys[k].time;
      ab.keys.orns[Int(k)].orn = o;
      if (moves) {
        ab.keys.poss[Int(k)].time = keys[k].time;
        // Recipe moves are along the model's axes; the inverse brings them into the parent's
        // frame. A root has no parent frame and keeps them as given.
        ab.keys.poss[Int(k)].pos = bone.parent != BONE_NONE ? keys[k].move * parentInverse : keys[k].move;
      }
    }
  }
  // Comes after all tracks are filled, so that the tangents are made from the final keys.
  a.setTangents();
  ModelKit::MakeFolders(file);
  return a.save(Str(file.c_str())) || ModelKit::Fail(file);
}

// A plant stands in a bed inside its enclosure, seen from that area's view point; from this
// distance to the camera on, past anything the park's views show, it draws nothing, and the
// sun's shadow (which takes the level of detail at half the distance) leaves out the plants of
// the areas far from the view.
constexpr float PLANT_FAR = 200;

// The mesh of the recipe's parts (those marked dry or the others), scaled, skinned to the
// skeleton when there is one; with `far` above 0 an empty level of detail from that distance.
// A painted recipe's parts go into one part, named after the first.
bool WriteMesh(const Recipe& r, const std::string& base, const std::string& materialBase, const std::string& file,
               bool dry, const Vec& scale, Skeleton* skel, float far = 0, bool wilted = false) {
  // Counted first because the mesh is created with its number of parts. An empty group is an
  // error, so a plant recipe needs both a dry part and one that is not.
  Int n = 0;
  for (const RecipePart& p : r.parts) n += p.dry == dry ? 1 : 0;
  if (n == 0) return ModelKit::Fail(file + " (no parts)");
  Mesh m;
  m.create(r.painted ? 1 : n);
  Int i = 0;
  Geometry painted;
  for (const RecipePart& p : r.parts) {
    if (p.dry != dry) continue;
    Geometry g;
    if (p.smooth > 0) {
      if (!BuildSmoothPart(r, p, g)) return false;
    } else {
      BuildPart(r, p, g);
    }
    // Scales about the model's origin, after the part is built, so what stands at height 0 stays
    // there. The skeleton is not scaled along with it; the skinned call passes a scale of 1.
    if (scale.x != 1 || scale.y != 1 || scale.z != 1) {
      Matrix s;
      s.identity();
      s.scale(scale);
      g.transform(0, s);
    }
    if (r.painted) {
      const RecipeMaterial& mat = *FindMaterial(r, p.material);
      // Takes the same wilted choice as the material it will be drawn with: the texture holds
      // shares of exactly these colours, and another choice would give a wrong product.
      PaintPattern pattern{PatternOf(mat), ColourOf(mat, wilted), mat.patternColour, mat.cell};
      Paint(g, 0, ColourOf(mat, wilted), mat.pattern.empty() ? nullptr : &pattern);
      painted.append(g);
      continue;
    }
    g.toBase(m.parts[i].base, skel != nullptr);
    ModelKit::FinishPart(m.parts[i], p.name.c_str(), MaterialFile(materialBase, p.material));
    i++;
  }
  if (r.painted) {
    painted.toBase(m.parts[0].base, skel != nullptr);
    // The search finds a part, as the count above was not zero.
    const auto first = std::find_if(r.parts.begin(), r.parts.end(), [&](const RecipePart& p) { return p.dry == dry; });
    ModelKit::FinishPart(m.parts[0], first->name.c_str(), PaintedFile(materialBase, dry));
  }
  if (skel) {
    // The names are pointers into the skeleton, not copies, so it must stay alive through the call
    // below.
    std::vector<const char*> names;
    std::vector<Byte> parents;
    for (Int b = 0; b < skel->bones.count; b++) {
      names.push_back(skel->bones[b].name);
      parents.push_back(skel->bones[b].parent);
    }
    m.setBoneMap(names.data(), parents.data(), Int(names.size()));
    m.setSkeleton(skel);
  }
  if (far > 0) {
    MeshLod& empty = m.addLod();
    // The distance is stored squared: 200 becomes 40000.
    empty.dist = far * far;
  }
  (void)base;
  return ModelKit::SaveMesh(m, file);
}

}  // namespace

bool WriteModel(const Recipe& r, const std::string& base) {
  if (!r.bones.empty()) {
    if (!(r.length > 0)) return ModelKit::Fail(base + ".anim (no length)");
    // The small allowance lets a clip end at the animation's length despite rounding.
    for (const RecipeClip& c : r.clips)
      if (c.end > r.length + 1e-4f) {
        std::fprintf(stderr, "model_gen: %s: clip \"%s\" ends at %g, past the animation's %g\n", r.file.c_str(),
                     c.name.c_str(), double(c.end), double(r.length));
        return false;
      }
  }
  if (!WriteMaterials(r, base, false)) return false;
  if (r.bones.empty()) return WriteMesh(r, base, base, base + ".mesh", false, Vec(1, 1, 1), nullptr);
  Skeleton written;
  if (!WriteSkeleton(r, base + ".skel", written)) return false;
  // The skeleton file must be saved before this. The mesh and the animation both use the skeleton
  // read back from it rather than the one just built, so they agree with the file.
  Skeleton* skel = SkeletonCache.get(Str((base + ".skel").c_str()));
  if (!skel) return ModelKit::Fail(base + ".skel (read back)");
  return WriteMesh(r, base, base, base + ".mesh", false, Vec(1, 1, 1), skel) && WriteAnimation(r, *skel, base + ".anim");
}

// Writes two sets of materials, the second under the base name with "Wilt". Both must succeed
// before a mesh is written. No skeleton is passed, so plants come out unskinned.
bool WritePlant(const Recipe& r, const std::string& base) {
  if (r.stages.empty()) return ModelKit::Fail(base + " (no stages)");
  if (!WriteMaterials(r, base, false) || !WriteMaterials(r, base + "Wilt", true)) return false;
  for (size_t i = 0; i < r.stages.size(); i++) {
    const float s = r.stages[i];
    const std::string n = std::to_string(i + 1);
    // Files count from 1. For a stage of 2 and a droop of 0.7 the healthy mesh is scaled by 2 all
    // round, the wilting one by 2.2 sideways and 1.4 in height.
    if (!WriteMesh(r, base, base, base + n + ".mesh", false, Vec(s, s, s), nullptr, PLANT_FAR) ||
        !WriteMesh(r, base, base + "Wilt", base + "Wilt" + n + ".mesh", false, Vec(s * 1.1f, s * r.droop, s * 1.1f),
                   nullptr, PLANT_FAR, true))
      return false;
  }
  // The dry parts make a single mesh at the recipe's own size, whatever the stages, with the
  // ordinary materials.
  return WriteMesh(r, base, base, base + "Dry.mesh", true, Vec(1, 1, 1), nullptr, PLANT_FAR);
}

}  // namespace ModelGen
