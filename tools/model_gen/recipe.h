#pragma once

// Model recipes: text files of one statement per line ('#' starts a comment).
//
//   material NAME r g b [spec S] [pattern stripes|spots|patches|speckle|checker r g b CELL]
//            [tile T] [wilt r g b]                a pattern's texture repeats once per T of a
//                                              smooth body (default 1)
//   bone NAME PARENT|- x y z [dx dy dz]       a bone at (x, y, z) pointing along d (default up)
//   part NAME MATERIAL [dry] [smooth R] [coarse]
//                                              the shapes below go into this part; smooth: one
//                                              smooth body of its round shapes and boxes, the
//                                              joints rounded by R (smooth_body.h); coarse: its
//                                              spheres of few sides (small things in numbers)
//   box cx cy cz sx sy sz [rot rx ry rz]      centre and full size
//   sphere cx cy cz r [scale sx sy sz] [rot rx ry rz]
//   capsule x0 y0 z0 x1 y1 z1 r
//   cylinder x0 y0 z0 x1 y1 z1 r
//   cone x0 y0 z0 x1 y1 z1 r [r1]             a cone (or a frustum from r to r1)
//   extrude y0 y1 x z x z ...                  an outline in x and z, from y0 up to y1, closed on top
//   wall y0 y1 t x z x z ...                 boards of thickness t along a closed outline's sides
//   ring y r0 r1                               a flat ring facing up
//   length SECONDS                             the animation's length
//   clip NAME start end speed                  a time range of the animation, in list order
//   key BONE t rx ry rz [move x y z]           the bone turned (radians about x, then y, then z)
//   wave BONE t0 t1 period rx ry rz [move x y z] [phase p]
//                                              a sine swing between -value and value
//   stages s s s s                             plants: the growth stages' sizes
//   droop f                                    plants: the height of the wilting stages
//   size f                                     every length of the model (shapes, bones, moves)
//                                              multiplied by f, wherever the statement stands
//   painted                                    the parts drawn as one: each part's colour in its
//                                              vertices over one material (paint.h), at most
//                                              one patterned material among them
// Every shape may end with "bone A" (all its vertices on bone A) or, for the round shapes,
// "bone A B" (blended from A at the start to B at the end). A model with bones is skinned to
// them; shapes without a bone go on the first bone.

#include <map>
#include <string>
#include <vector>

#include "engine/math/vec.h"

namespace ModelGen {

using namespace OE;

struct RecipeMaterial {
  std::string name;
  Vec colour{1, 1, 1};
  float specular = 0.1f;
  std::string pattern;  // empty: plain colour
  Vec patternColour{0, 0, 0};
  Int cell = 16;
  float tile = 1;  // smooth bodies: the length one repeat of the texture covers
  bool hasWilt = false;
  Vec wilt{0, 0, 0};
};

struct RecipeShape {
  std::string kind;
  std::vector<float> values;
  Vec rot{0, 0, 0}, scale{1, 1, 1};
  bool hasRot = false;
  std::string boneA, boneB;
};

struct RecipePart {
  std::string name, material;
  bool dry = false;
  float smooth = 0;  // > 0: one smooth body of the shapes, joints rounded by this radius
  bool coarse = false;
  std::vector<RecipeShape> shapes;
};

struct RecipeBone {
  std::string name, parent;
  Vec pos{0, 0, 0}, dir{0, 1, 0};
};

struct RecipeClip {
  std::string name;
  float start = 0, end = 0, speed = 1;
};

struct RecipeKey {
  std::string bone;
  float time = 0;
  Vec rot{0, 0, 0}, move{0, 0, 0};
};

struct Recipe {
  std::string file;
  std::vector<RecipeMaterial> materials;
  std::vector<RecipeBone> bones;
  std::vector<RecipePart> parts;
  std::vector<RecipeClip> clips;
  std::vector<RecipeKey> keys;  // in statement order; a later key at the same time wins
  float length = 0;
  std::vector<float> stages;
  float droop = 0.7f;
  float size = 1;
  bool painted = false;
};

// Reads a recipe; false with a message naming the file and line.
bool ReadRecipe(const std::string& file, Recipe& r);

// Writes "<base>.mesh" (and with bones "<base>.skel" and "<base>.anim"), with its materials
// under "Material/<base>/" (painted: "Painted.mtrl", and "PaintedDry.mtrl" for the dry parts). Checks that every clip lies inside the animation.
bool WriteModel(const Recipe& r, const std::string& base);

// Writes the growth stages "<base>1.mesh"... (one per stage size), the wilting stages
// "<base>Wilt1.mesh"... and the withered "<base>Dry.mesh" (the parts marked dry).
bool WritePlant(const Recipe& r, const std::string& base);

}  // namespace ModelGen
