/*
 * Places, loads, poses and draws the park's meshes. A static object keeps position, rotation and
 * scale, and each setter rebuilds the matrix that culling and drawing read. An animated model
 * wraps such an object and adds a skeleton: play picks a clip, update advances it, and the
 * skeleton's matrices are then rebuilt from the object's matrix. Copies differ in ownership: a
 * copied static object borrows the mesh, while a copied animated model loads its own.
 */
#include "game/park/world_object.h"

#include <new>

#include "engine/mesh/animated_skeleton.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/skeleton.h"
#include "engine/render/mesh_draw.h"
#include "engine/render/view.h"
#include "game/frame/frame_time.h"

namespace SVGame {

OE::Matrix ObjectMatrix(const OE::Vec& position, const OE::Vec& rotation, const OE::Vec& scale) {
  OE::Matrix m;
  m.identity();
  m.scale(scale);
  m.rotateX(rotation.x);
  m.rotateY(rotation.y);
  m.rotateZ(rotation.z);
  // Added after scaling and rotating, so the position itself is neither scaled nor turned. With
  // scale 2, no rotation and position (5, 0, 0), the point (1, 0, 0) lands at 2 + 5 = 7 on X.
  m.pos += position;
  return m;
}

// ---- ObjStatic

ObjStatic::ObjStatic() { matrix.identity(); }

ObjStatic::~ObjStatic() { releaseMesh(); }

// A borrowed mesh is only forgotten, never deleted. Clearing shared lets a later load create an
// own mesh.
void ObjStatic::releaseMesh() {
  if (!shared && mesh) delete mesh;
  mesh = nullptr;
  shared = 0;
}

ObjStatic& ObjStatic::operator=(const ObjStatic& other) {
  if (&other == this) return *this;
  shared = 1;
  // Only the pointer is taken, so the source object must keep its mesh for as long as this copy
  // uses it.
  mesh = other.mesh;
  sourceMaterial = other.sourceMaterial;
  highlightMaterial = other.highlightMaterial;
  matrix = other.matrix;
  position = other.position;
  rotation = other.rotation;
  scale = other.scale;
  highlighted = other.highlighted;
  return *this;
}

OE::Bool ObjStatic::load(const OE::Str& file) {
  if (shared) {  // the mesh is another object's: load into an own one
    mesh = nullptr;
    shared = 0;
  }
  if (!mesh) {
    mesh = new (std::nothrow) OE::Mesh;
    if (!mesh) return false;
  }
  if (!mesh->load(file)) return false;
  shared = 0;
  // The highlight is a recoloured copy of the first part's first material. Without that material
  // sourceMaterial is not set here, and draw falls back to the plain look when it is null.
  if (mesh->parts.count > 0 && mesh->parts[0].materials[0]) {
    sourceMaterial = mesh->parts[0].materials[0].material;
    highlightMaterial = *sourceMaterial;
    highlightMaterial.color = OE::Vec4(HIGHLIGHT_R / 255.0f, HIGHLIGHT_G / 255.0f, HIGHLIGHT_B / 255.0f,
                                       HIGHLIGHT_A / 255.0f);
    highlightMaterial.validate();
  }
  return true;
}

void ObjStatic::rebuildMatrix() { matrix = ObjectMatrix(position, rotation, scale); }

void ObjStatic::setPosition(const OE::Vec& p) {
  position = p;
  rebuildMatrix();
}

void ObjStatic::setRotation(const OE::Vec& r) {
  rotation = r;
  rebuildMatrix();
}

void ObjStatic::setScale(const OE::Vec& s) {
  scale = s;
  rebuildMatrix();
}

// False without a mesh, so callers may use the mesh pointer once this has returned true.
OE::Bool ObjStatic::visible() const { return mesh && OE::FrustumMain.intersects(mesh->box, matrix); }

void ObjStatic::draw() {
  if (!visible()) return;
  const OE::Vec zero(0, 0, 0);
  if (highlighted && sourceMaterial) {
    OE::DrawMaterialOverride = &highlightMaterial;
    mesh->draw(matrix, zero, zero, false);
    // The override is global: left set, it would recolour the meshes drawn afterwards.
    OE::DrawMaterialOverride = nullptr;
  } else {
    mesh->draw(matrix, zero, zero, false);
  }
}

// The ground's self-shadow (a bank's shade on the bed below it) is seen only near the camera:
// the sun's shadow maps wider than this (the two farthest cascades, which cover the distance
// in large texels) leave the ground out.
constexpr float NEAR_SHADOW_HALF_WIDTH = 150;

void ObjStatic::drawShadow() {
  // A half width of exactly 150 still casts; 200 does not.
  if (nearShadow && OE::CurView.fov.x > NEAR_SHADOW_HALF_WIDTH) return;
  if (visible()) mesh->drawShadow(matrix);
}

// ---- ObjAnim

ObjAnim::~ObjAnim() { release(); }

// The skeleton is always the model's own, so shared protects only the object. Name and clips stay,
// and an owner that wants their memory back deletes them itself.
void ObjAnim::release() {
  if (!shared && object) delete object;
  object = nullptr;
  if (skeleton) delete skeleton;  // its state arrays go with it
  skeleton = nullptr;
}

OE::Bool ObjAnim::load(const OE::Str& base) {
  if (!skeleton) {
    skeleton = new (std::nothrow) OE::AnimatedSkeleton;
    if (!skeleton) {
      release();
      return false;
    }
  }
  // Taken with get: a missing skeleton file fails this load and the program goes on.
  OE::Skeleton* skel = OE::SkeletonCache.get(base + u".skel");
  if (!skel) {
    release();
    return false;
  }
  OE::Matrix identity;
  identity.identity();
  skeleton->create(skel, 1.0f, identity);
  // An object that already exists keeps its mesh, so changing to another base needs release first,
  // as the assignment does.
  if (!object) {
    object = new (std::nothrow) ObjStatic;
    if (!object || !object->load(base + u".mesh")) {
      release();
      return false;
    }
  }
  name = base;
  return true;
}

ObjAnim& ObjAnim::operator=(const ObjAnim& other) {
  if (&other == this) return *this;
  release();
  if (!other.object || !other.skeleton) return *this;
  // The files are found by name, so the source must have been loaded through load, which records
  // it. On failure this model stays empty.
  if (!load(other.name)) return *this;
  name = other.name;
  clips = other.clips;
  object->name = other.object->name;
  object->position = other.object->position;
  object->rotation = other.object->rotation;
  object->scale = other.object->scale;
  object->matrix = other.object->matrix;
  playing = other.playing;
  current = other.current;
  time = other.time;
  speed = other.speed;
  loop = other.loop;
  finished = other.finished;
  position = other.position;
  rotation = other.rotation;
  scale = other.scale;
  placeSkeleton();
  return *this;
}

void ObjAnim::play(OE::Int clip, float s) {
  // A bad index or a missing skeleton leaves the current clip running.
  if (clip < 0 || clip >= clips.count || !skeleton) return;
  playing = 1;
  current = clip;
  const AnimClip& c = clips[clip];
  speed = s == 0 ? c.speed : s;
  finished = 0;
  time = c.start;
  skeleton->animate(c.anim, time, 1.0f, false);
  placeSkeleton();
}

void ObjAnim::update() {
  if (!skeleton || !object) return;
  skeleton->clear();
  if (playing && current >= 0 && current < clips.count) {
    const AnimClip& c = clips[current];
    time += speed * FrameDelta;
    const float e = c.end;
    // The end is tested in the direction of play. A backward clip needs its end below its start:
    // from 2 to 1 at speed -1 it ends once time reaches 1.
    if (e != 0 && ((speed > 0 && time >= e) || (speed < 0 && e >= time))) {
      if (loop) {
        // The overshoot is carried over to keep the loop even: start 1, end 3 and time 3.2
        // continue at 1.2.
        time = time - e + c.start;
      } else {
        finished = 1;
        // playing stays set, so later updates clamp to the end again and hold the last pose until
        // play is called.
        time = e;
      }
    }
    skeleton->animate(c.anim, time, 1.0f, false);
  }
  skeleton->updateMatrix(object->matrix);
  skeleton->updateVelocities(true);
}

void ObjAnim::placeSkeleton() {
  if (skeleton && object) skeleton->updateMatrix(object->matrix);
}

void ObjAnim::setPosition(const OE::Vec& p) {
  position = p;
  if (object) object->setPosition(p);
  placeSkeleton();
}

void ObjAnim::setRotation(const OE::Vec& r) {
  rotation = r;
  if (object) object->setRotation(r);
  placeSkeleton();
}

void ObjAnim::setScale(const OE::Vec& s) {
  scale = s;
  if (object) object->setScale(s);
  placeSkeleton();
}

// Also checks the pointers that the two draw functions below go on to use.
OE::Bool ModelVisible(const ObjAnim& model) { return model.object && model.skeleton && model.object->visible(); }

void DrawModel(const ObjAnim& model) {
  if (ModelVisible(model)) model.object->mesh->draw(*model.skeleton);
}

void DrawModelShadow(const ObjAnim& model) {
  if (ModelVisible(model)) model.object->mesh->drawShadow(*model.skeleton);
}

}  // namespace SVGame
