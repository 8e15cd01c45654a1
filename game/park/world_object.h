#pragma once

// The park's placed things: a static mesh with its transform and highlight material, and an
// animated model (a static object, an animated skeleton and clips that are time ranges of
// animation files).

#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/graphics/material.h"
#include "engine/math/matrix.h"
#include "engine/math/vec.h"

namespace OE {
struct AnimatedSkeleton;
struct Mesh;
}  // namespace OE

namespace SVGame {

// The colour a highlighted object is drawn with.
constexpr OE::Byte HIGHLIGHT_R = 0, HIGHLIGHT_G = 225, HIGHLIGHT_B = 165, HIGHLIGHT_A = 255;

// The world matrix: identity, rows scaled, rotated about X, then Y, then Z, position added.
OE::Matrix ObjectMatrix(const OE::Vec& position, const OE::Vec& rotation, const OE::Vec& scale);

class ObjStatic {
 public:
  OE::Mesh* mesh = nullptr;  // its own, unless shared
  OE::Str name;              // recorded for a later load; load and copies leave it
  OE::Matrix matrix;
  OE::Vec position{0, 0, 0};
  OE::Vec rotation{0, 0, 0};  // radians about X, Y, Z
  OE::Vec scale{1, 1, 1};
  OE::Byte highlighted = 0;
  OE::Byte shared = 0;  // the mesh belongs to the object this was copied from
  OE::Byte nearShadow = 0;  // casts only into the sun's near shadow maps (the ground)
  OE::Material highlightMaterial;
  OE::MaterialPtr sourceMaterial;

  ObjStatic();
  virtual ~ObjStatic();
  ObjStatic(const ObjStatic& other) : ObjStatic() { *this = other; }
  // Shares the other's mesh (sets shared); the name is not copied.
  ObjStatic& operator=(const ObjStatic& other);

  // Loads the mesh file into its own mesh; false when it cannot be loaded.
  OE::Bool load(const OE::Str& file);
  // The own mesh freed unless shared; no mesh afterwards.
  void releaseMesh();

  void setPosition(const OE::Vec& p);
  void setRotation(const OE::Vec& r);
  void setScale(const OE::Vec& s);
  void rebuildMatrix();

  // True when it has a mesh whose box, placed by the matrix, meets the main frustum.
  OE::Bool visible() const;
  // Into the frame's draw lists, culled; with the highlight material while highlighted.
  void draw();
  // Into the shadow lists, culled; a near-shadow object only while the shadow map drawn is a
  // near one.
  void drawShadow();
};

struct AnimClip {
  float start = 0;  // seconds
  float end = 0;    // 0: no end
  float speed = 0;  // 0: none
  OE::Str anim;     // animation file
};

class ObjAnim {
 public:
  ObjStatic* object = nullptr;
  OE::AnimatedSkeleton* skeleton = nullptr;
  OE::Str name;  // base file name: + ".skel", + ".mesh"
  OE::_Memc<AnimClip> clips;
  OE::Byte shared = 0;  // release leaves the object alone
  OE::Byte playing = 0;
  OE::Int current = 0;
  float time = 0;
  float speed = 1.0f;
  OE::Byte loop = 1;
  OE::Byte finished = 0;
  OE::Vec position{0, 0, 0};
  OE::Vec rotation{0, 0, 0};
  OE::Vec scale{1, 1, 1};

  ObjAnim() = default;
  virtual ~ObjAnim();
  ObjAnim(const ObjAnim& other) : ObjAnim() { *this = other; }
  // Loads the other's files again by name and copies its state.
  ObjAnim& operator=(const ObjAnim& other);

  // Skeleton from base + ".skel", mesh from base + ".mesh"; false (and released) when either
  // cannot be loaded.
  OE::Bool load(const OE::Str& base);
  void release();

  // Starts clip i; speed 0 takes the clip's own speed.
  void play(OE::Int clip, float speed);
  // Advances the clip by the frame time and poses the skeleton.
  void update();

  // The placement moves the drawn pose with it at once: a model placed while nothing updates it
  // (the park under a board or the pause pop-up) is drawn where it stands, not where it was.
  void setPosition(const OE::Vec& p);
  void setRotation(const OE::Vec& r);
  void setScale(const OE::Vec& s);

  OE::Mesh* mesh() const { return object ? object->mesh : nullptr; }

 private:
  // The skeleton's matrices from its current pose and the object's matrix.
  void placeSkeleton();
};

// How the owners draw an animated model: its mesh's box placed by the object's matrix is
// tested against the main frustum, and a visible model goes into the lists skinned by its
// skeleton (nothing without a mesh or skeleton).
OE::Bool ModelVisible(const ObjAnim& model);
void DrawModel(const ObjAnim& model);
void DrawModelShadow(const ObjAnim& model);

}  // namespace SVGame
