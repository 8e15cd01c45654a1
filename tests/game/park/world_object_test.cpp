// Static and animated park objects: the matrix rule, shared meshes and their copies, the
// highlight material, clip timing at the ends of a clip, copies of animated objects and a
// skeleton file that is missing.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/chars.h"
#include "engine/math/scalar.h"
#include "engine/mesh/animated_skeleton.h"
#include "engine/mesh/mesh.h"
#include "game/park/world_object.h"
#include "tests/game/park/park_fixture.h"

using namespace OE;
using SVGame::AnimClip;
using SVGame::ObjAnim;
using SVGame::ObjStatic;

namespace {

bool Same(const Str& a, const Str& b) { return Compare(a.data ? a.data : u"", b.data ? b.data : u"", true) == 0; }

void ExpectVec(const Vec& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-5f);
  EXPECT_NEAR(v.y, y, 1e-5f);
  EXPECT_NEAR(v.z, z, 1e-5f);
}

TEST(ObjStatic, MatrixScalesThenRotatesXYZThenMoves) {
  ObjStatic o;
  o.setPosition(Vec(1, 2, 3));
  ExpectVec(o.matrix.x, 1, 0, 0);
  ExpectVec(o.matrix.y, 0, 1, 0);
  ExpectVec(o.matrix.z, 0, 0, 1);
  ExpectVec(o.matrix.pos, 1, 2, 3);

  o.setPosition(Vec(0, 0, 0));
  o.setScale(Vec(2, 1, 1));
  o.setRotation(Vec(0, PI / 2, 0));
  ExpectVec(o.matrix.x, 0, 0, -2);  // scaled before it was turned
  ExpectVec(o.matrix.z, 1, 0, 0);

  // X, then Y: the Y axis turned about X lands on +Z, and Y leaves it there only turned.
  o.setScale(Vec(1, 1, 1));
  o.setRotation(Vec(PI / 2, PI / 2, 0));
  ExpectVec(o.matrix.y, 1, 0, 0);
  o.setPosition(Vec(5, 0, 0));
  ExpectVec(o.matrix.pos, 5, 0, 0);  // the position is added after the turns
}

TEST(ObjStatic, CopySharesTheMeshAndKeepsItsName) {
  park_test::ParkFiles files;
  const Str mesh = files.box("crate", Vec4(0.5f, 0.25f, 0.75f, 1));
  ObjStatic source;
  source.name = u"source";
  ASSERT_TRUE(source.load(mesh));
  EXPECT_TRUE(Same(source.name, Str(u"source")));  // load leaves the name
  ASSERT_NE(source.mesh, nullptr);
  ASSERT_NE(source.sourceMaterial.material, nullptr);
  EXPECT_NEAR(source.sourceMaterial->color.x, 0.5f, 1e-6f);
  // The highlight material is a copy with the highlight colour.
  EXPECT_NEAR(source.highlightMaterial.color.x, 0, 1e-6f);
  EXPECT_NEAR(source.highlightMaterial.color.y, 225 / 255.0f, 1e-6f);
  EXPECT_NEAR(source.highlightMaterial.color.z, 165 / 255.0f, 1e-6f);
  EXPECT_NEAR(source.highlightMaterial.color.w, 1, 1e-6f);
  source.setPosition(Vec(4, 5, 6));
  {
    ObjStatic copy;
    copy.name = u"copy";
    copy = source;
    EXPECT_EQ(copy.mesh, source.mesh);
    EXPECT_EQ(copy.shared, 1);
    EXPECT_EQ(source.shared, 0);
    EXPECT_TRUE(Same(copy.name, Str(u"copy")));
    EXPECT_EQ(copy.sourceMaterial.material, source.sourceMaterial.material);
    ExpectVec(copy.matrix.pos, 4, 5, 6);
  }
  // The copy is gone; the source still has its mesh (a freed one would show under ASan).
  ASSERT_NE(source.mesh, nullptr);
  EXPECT_EQ(source.mesh->parts.count, 1);
  EXPECT_GT(source.mesh->box.max.x, 0.4f);

  // A missing file fails the load and keeps the object's own (empty) mesh.
  ObjStatic missing;
  EXPECT_FALSE(missing.load(files.name("none.mesh")));
  EXPECT_EQ(missing.shared, 0);
}

class AnimatedBox : public ::testing::Test {
 protected:
  park_test::ParkFiles files;
  Str base;
  ObjAnim model;

  void SetUp() override {
    base = files.animated("walker", Vec4(0.2f, 0.7f, 0.3f, 1));
    ASSERT_TRUE(model.load(base));
    AnimClip& clip = *model.clips.addNew();
    clip.start = 2;
    clip.end = 3;
    clip.speed = 1;
    clip.anim = base + u".anim";
  }
};

TEST_F(AnimatedBox, ClipEndsLoopsAndRuns) {
  ASSERT_NE(model.object, nullptr);
  ASSERT_NE(model.skeleton, nullptr);
  EXPECT_TRUE(Same(model.name, base));
  park_test::FrameStep step(0.25f);
  struct Case {
    float start, end, clipSpeed, playSpeed;
    Byte loop;
    float time;            // set before the frame
    float after;           // time after one frame
    Byte finished;
  } cases[] = {
      {2, 3, 1, 0, 1, 2.9f, 2.15f, 0},    // the overshoot carries into the looping clip
      {2, 3, 1, 0, 0, 2.9f, 3.0f, 1},     // a clip played once stops at its end
      {2, 0, 1, 0, 0, 2.9f, 3.15f, 0},    // end 0: no end
      {2, 3, 0, 0, 1, 2.0f, 2.0f, 0},     // speed 0 of the clip and of the call: stands
      {2, 3, 1, -1, 1, 3.5f, 3.25f, 0},   // backwards above the end: runs on
      {2, 3, 1, -1, 1, 3.2f, 1.95f, 0},   // backwards to the end or below: wraps (time - end + start)
      {2, 3, 1, -1, 0, 3.2f, 3.0f, 1},    // or, played once, ends there
  };
  for (const Case& c : cases) {
    AnimClip& clip = model.clips[0];
    clip.start = c.start;
    clip.end = c.end;
    clip.speed = c.clipSpeed;
    model.loop = c.loop;
    model.play(0, c.playSpeed);
    EXPECT_EQ(model.time, c.start);
    model.time = c.time;
    model.update();
    EXPECT_NEAR(model.time, c.after, 1e-5f) << c.time << " end " << c.end << " speed " << c.playSpeed;
    EXPECT_EQ(model.finished, c.finished) << c.time;
  }
  // The finished clip stays at its end.
  model.clips[0].end = 3;
  model.loop = 0;
  model.play(0, 1);
  model.time = 2.9f;
  model.update();
  model.update();
  EXPECT_EQ(model.time, 3.0f);
  EXPECT_EQ(model.finished, 1);
  // The pose follows the clip's time: the root has moved further at 3 s than at 2 s.
  const float at3 = model.skeleton->root.pos.x;
  model.play(0, 1);
  model.update();
  EXPECT_GT(at3, model.skeleton->root.pos.x + 0.5f);
}

TEST_F(AnimatedBox, PlayIgnoresMissingClipsAndPosesAtOnce) {
  model.play(5, 1);
  EXPECT_EQ(model.playing, 0);
  model.play(0, 0);
  EXPECT_EQ(model.playing, 1);
  EXPECT_EQ(model.speed, 1);
  EXPECT_EQ(model.time, 2);
  EXPECT_GT(model.skeleton->root.pos.x, 1.0f);  // posed by play at 2 s, before any update
}

// The drawn pose (the skeleton's matrices) follows the placement before any update: the park's
// models stand where they are placed while a board or the pause pop-up holds the park's updates.
TEST_F(AnimatedBox, PlacementMovesTheDrawnPoseAtOnce) {
  model.setPosition(Vec(7, 1, -2));
  ExpectVec(model.skeleton->root.matrix.pos, 7, 1, -2);
  model.setRotation(Vec(0, 1.5f, 0));
  const Matrix& m = model.skeleton->root.matrix;
  EXPECT_NEAR(Dist(m.x, model.object->matrix.x), 0, 1e-5f);
  EXPECT_NEAR(Dist(m.z, model.object->matrix.z), 0, 1e-5f);
  model.setScale(Vec(2, 2, 2));
  EXPECT_NEAR(m.y.length(), 2, 1e-5f);
  // A copy stands where the original stands.
  {
    ObjAnim copy;
    copy = model;
    EXPECT_NEAR(Dist(copy.skeleton->root.matrix.pos, m.pos), 0, 1e-5f);
    EXPECT_NEAR(copy.skeleton->root.matrix.y.length(), 2, 1e-5f);
  }
  // The clip's pose at its start is placed too: its root stands off the object's position.
  model.setScale(Vec(1, 1, 1));
  model.setRotation(Vec(0, 0, 0));
  model.play(0, 1);
  EXPECT_GT(Dist(m.pos, model.object->matrix.pos), 1.0f);
}

TEST_F(AnimatedBox, CopyLoadsItsOwnModelAndTakesTheState) {
  model.setPosition(Vec(7, 0, -2));
  model.setRotation(Vec(0, 1, 0));
  model.object->name = u"recorded";
  model.play(0, 0.5f);
  model.time = 2.5f;
  ObjAnim copy;
  copy = model;
  ASSERT_NE(copy.object, nullptr);
  ASSERT_NE(copy.skeleton, nullptr);
  EXPECT_NE(copy.object, model.object);
  EXPECT_NE(copy.object->mesh, model.object->mesh);
  EXPECT_NE(copy.skeleton, model.skeleton);
  EXPECT_EQ(copy.clips.count, 1);
  EXPECT_TRUE(Same(copy.clips[0].anim, model.clips[0].anim));
  EXPECT_TRUE(Same(copy.object->name, Str(u"recorded")));
  ExpectVec(copy.position, 7, 0, -2);
  ExpectVec(copy.object->matrix.pos, 7, 0, -2);
  EXPECT_EQ(copy.time, 2.5f);
  EXPECT_EQ(copy.speed, 0.5f);
  EXPECT_EQ(copy.playing, 1);

  // A copy of an empty model is empty.
  ObjAnim empty;
  copy = empty;
  EXPECT_EQ(copy.object, nullptr);
  EXPECT_EQ(copy.skeleton, nullptr);
  copy.update();  // nothing to do
}

TEST(ObjAnim, MissingSkeletonFailsTheLoadAndTheProgramGoesOn) {
  park_test::ParkFiles files;
  files.box("Parrot", Vec4(1, 0, 0, 1));  // the mesh is there, its skeleton is not
  ObjAnim parrot;
  EXPECT_FALSE(parrot.load(files.name("Parrot")));
  EXPECT_EQ(parrot.object, nullptr);
  EXPECT_EQ(parrot.skeleton, nullptr);
  parrot.play(0, 1);
  parrot.update();
  EXPECT_EQ(parrot.playing, 0);

  // A skeleton without its mesh fails too.
  park_test::ParkFiles other;
  other.animated("Hyena", Vec4(1, 1, 0, 1));
  std::remove((other.dir / "Hyena.mesh").c_str());
  ObjAnim hyena;
  EXPECT_FALSE(hyena.load(other.name("Hyena")));
  EXPECT_EQ(hyena.skeleton, nullptr);
}

}  // namespace
