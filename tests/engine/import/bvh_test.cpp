#include <cmath>
#include <string>

#include "engine/import/import.h"
#include "engine/math/matrix.h"
#include "import_fixture.h"

using namespace OE;

namespace {

// Hips with three children: Spine (with one child, Head, ending in an end site), a leaf L
// without an end site and a leaf R whose end site lies at its own position.
const char* Hierarchy =
    "HIERARCHY\n"
    "ROOT Hips\n{\n  OFFSET 0 0 0\n  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
    "  JOINT Spine\n  {\n    OFFSET 0 2 0\n    CHANNELS 3 Zrotation Xrotation Yrotation\n"
    "    JOINT Head\n    {\n      OFFSET 0 1 0\n      CHANNELS 3 Zrotation Xrotation Yrotation\n"
    "      End Site\n      {\n        OFFSET 0 0 0.5\n      }\n    }\n  }\n"
    "  JOINT L\n  {\n    OFFSET 1 0 0\n    CHANNELS 3 Xrotation Yrotation Zrotation\n  }\n"
    "  JOINT R\n  {\n    OFFSET -1 0 0\n    CHANNELS 0\n    End Site\n    {\n      OFFSET 0 0 0\n    }\n  }\n"
    "}\n";

std::string Motion(int frames, const std::string& frameLine) {
  std::string s = "MOTION\nFrames: " + std::to_string(frames) + "\nFrame Time: 0.0333333333\n";
  for (int i = 0; i < frames; i++) s += frameLine + "\n";
  return s;
}

Str BoneName(const SkelBone& b) { return Str(b.name); }

}  // namespace

using Bvh = ImportFiles;

TEST_F(Bvh, BonesPointAtTheirTargetsAndAreMirrored) {
  write("a.bvh", Hierarchy);
  Skeleton skel;
  Animation anim;
  ASSERT_TRUE(ImportBVH(name("a.bvh"), &skel, &anim));
  ASSERT_EQ(skel.bones.count, 5);
  struct Want {
    const char* name;
    int parent;
    Vec pos, dir;
    float length;
  } want[] = {
      {"Hips", 255, Vec(0, 0, 0), Vec(0, 1, 0), 2.0f / 3},  // the average of three children
      {"Spine", 0, Vec(0, 2, 0), Vec(0, 1, 0), 1},            // its one child
      {"Head", 1, Vec(0, 3, 0), Vec(0, 0, 1), 0.5f},          // its end site
      {"L", 0, Vec(-1, 0, 0), Vec(0, 0, 1), 0.3f},            // no target: the defaults
      {"R", 0, Vec(1, 0, 0), Vec(0, 0, 1), 0.02f},            // target at itself: shortest length
  };
  for (int i = 0; i < 5; i++) {
    const SkelBone& b = skel.bones[i];
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(Text(BoneName(b)), want[i].name);
    EXPECT_EQ(b.parent, want[i].parent);
    EXPECT_TRUE(Near(b.pos, want[i].pos)) << Show(b.pos);
    EXPECT_TRUE(Near(b.dir, want[i].dir)) << Show(b.dir);
    EXPECT_NEAR(b.length, want[i].length, 1e-5f);
    EXPECT_NEAR(Dot(b.dir, b.perp), 0, 1e-5f);
    EXPECT_NEAR(b.perp.length(), 1, 1e-5f);
  }
  EXPECT_TRUE(Near(skel.bones[3].perp, Vec(0, 1, 0)));
  EXPECT_FALSE(anim.is()) << "no motion section";
  EXPECT_EQ(Text(ImportCheck(u"a.bvh", nullptr, &skel, nullptr, nullptr, nullptr)), "");
}

TEST_F(Bvh, MotionKeysFramesAndChannelOrder) {
  std::string frame = "1 2 3 90 90 30  0 0 0  0 0 0  0 0 0";
  write("m.bvh", std::string(Hierarchy) + Motion(100, frame));
  Skeleton skel;
  Animation anim;
  ASSERT_TRUE(ImportBVH(name("m.bvh"), &skel, &anim));
  EXPECT_NEAR(anim.length, 100.0f / 30, 1e-4f);

  // Hips, Spine, Head and L have channels; R has none and gets no animation bone.
  ASSERT_EQ(anim.bones.count, 4);
  const AnimKeys& hips = anim.bones[0].keys;
  ASSERT_EQ(hips.poss.count, 100);
  ASSERT_EQ(hips.orns.count, 100);
  for (int f : {0, 1, 57, 99}) {
    EXPECT_NEAR(hips.poss[f].time, f / 30.0f, 1e-4f) << f;
    EXPECT_NEAR(hips.orns[f].time, f / 30.0f, 1e-4f) << f;
  }
  EXPECT_TRUE(Near(hips.poss[5].pos, Vec(-1, 2, 3))) << Show(hips.poss[5].pos);  // mirrored in X
  EXPECT_EQ(anim.bones[3].keys.poss.count, 0) << "rotation channels only: no position keys";
  EXPECT_EQ(anim.bones[3].keys.orns.count, 100);

  EXPECT_EQ(Text(ImportCheck(u"m.bvh", nullptr, &skel, nullptr, nullptr, nullptr)), "");
}

TEST_F(Bvh, TheLastListedChannelTurnsFirst) {
  // Channels Z, X, Y: Y is applied first, then X, then Z.
  write("c.bvh",
        "HIERARCHY\nROOT a\n{\nOFFSET 0 0 0\nCHANNELS 3 Zrotation Xrotation Yrotation\n"
        "End Site\n{\nOFFSET 1 2 3\n}\n}\nMOTION\nFrames: 1\nFrame Time: 0.1\n90 90 30\n");
  Skeleton skel;
  Animation anim;
  ASSERT_TRUE(ImportBVH(name("c.bvh"), &skel, &anim));
  ASSERT_EQ(anim.bones.count, 1);
  ASSERT_EQ(anim.bones[0].keys.orns.count, 1);
  auto turn = [](Vec v, const char* order) {
    for (const char* c = order; *c; c++) {
      Matrix r;
      float a = (*c == 'y' ? 30 : 90) * 0.017453292519943295f;
      if (*c == 'x') r.setRotateX(a);
      if (*c == 'y') r.setRotateY(a);
      if (*c == 'z') r.setRotateZ(a);
      v *= static_cast<const Matrix3&>(r);
    }
    return Vec(-v.x, v.y, v.z);  // mirrored in X
  };
  Vec rest(1, 2, 3);
  rest.normalize();
  Vec want = turn(rest, "yxz");
  ASSERT_FALSE(Near(want, turn(rest, "zxy"), 1e-2f)) << "the fixture must tell the orders apart";
  Vec got = anim.bones[0].keys.orns[0].orn.dir;
  EXPECT_TRUE(Near(got, want, 1e-3f)) << Show(got) << " want " << Show(want);
}

TEST_F(Bvh, DamagedCountsAndNestingAreRefused) {
  // A frame count the file cannot hold gives an empty animation; so does a negative one.
  for (const char* frames : {"2000000000", "-5", "0"}) {
    SCOPED_TRACE(frames);
    write("f.bvh", std::string(Hierarchy) + "MOTION\nFrames: " + frames +
                       "\nFrame Time: 0.1\n1 2 3 4 5 6 7 8 9\n");
    Skeleton skel;
    Animation anim;
    EXPECT_TRUE(ImportBVH(name("f.bvh"), &skel, &anim));
    EXPECT_FALSE(anim.is());
    EXPECT_EQ(skel.bones.count, 5);
  }

  // 300 joints in a row: bone indexes are bytes.
  auto chain = [](int joints) {
    std::string s = "HIERARCHY\nROOT j0\n{\nOFFSET 0 0 1\n";
    for (int i = 1; i < joints; i++) s += "JOINT j" + std::to_string(i) + "\n{\nOFFSET 0 0 1\n";
    for (int i = 0; i < joints; i++) s += "}\n";
    return s;
  };
  write("deep.bvh", chain(300));
  Skeleton skel;
  EXPECT_FALSE(ImportBVH(name("deep.bvh"), &skel, nullptr));
  write("ok.bvh", chain(255));
  EXPECT_TRUE(ImportBVH(name("ok.bvh"), &skel, nullptr));
  EXPECT_EQ(skel.bones.count, 255);
  EXPECT_EQ(Text(ImportCheck(u"ok.bvh", nullptr, &skel, nullptr, nullptr, nullptr)), "");

  // 300 joints side by side under one root: the same limit without the depth.
  std::string wide = "HIERARCHY\nROOT r\n{\nOFFSET 0 0 0\n";
  for (int i = 0; i < 300; i++) wide += "JOINT c\n{\nOFFSET 1 0 0\n}\n";
  write("wide.bvh", wide + "}\n");
  EXPECT_FALSE(ImportBVH(name("wide.bvh"), &skel, nullptr));

  // No root: true and nothing.
  write("none.bvh", "HIERARCHY\nMOTION\nFrames: 3\nFrame Time: 0.1\n");
  Animation anim;
  EXPECT_TRUE(ImportBVH(name("none.bvh"), &skel, &anim));
  EXPECT_EQ(skel.bones.count, 0);
  EXPECT_FALSE(anim.is());
  EXPECT_FALSE(ImportBVH(name("missing.bvh"), &skel, &anim));
}
