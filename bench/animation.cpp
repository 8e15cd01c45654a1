// Posing 1,000 skeletons of 60 bones per frame, each blended from two looping animations with
// orientation and position keys on every bone (clear, two animates, updateMatrix), against a
// floor measured in the same run: the same bone chains composed from ready local matrices,
// without sampling. Prints microseconds per skeleton for both and their ratio; the best of
// several frames counts.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/math/scalar.h"
#include "engine/mesh/animated_skeleton.h"
#include "engine/mesh/skeleton.h"

using namespace OE;

namespace {

constexpr Int SKELETONS = 1000;
constexpr Int BONES = 60;
constexpr Int KEYS = 16;
constexpr int FRAMES = 20;

void BuildSkeleton(Skeleton& s) {
  s.setBones(BONES);
  for (Int i = 0; i < BONES; i++) {
    SkelBone& b = s.bones[i];
    std::snprintf(b.name, sizeof(b.name), "Bone%d", int(i));
    b.parent = i == 0 ? BONE_NONE : Byte((i - 1) / 2);  // a binary tree, parents first
    b.pos = Vec(float(i % 7) * 0.1f, float(i) * 0.05f, 0);
    b.length = 0.2f;
  }
}

void BuildAnimation(Animation& a, float phase) {
  a.flags = ANIM_LOOP;
  a.length = 2;
  for (Int i = 0; i < BONES; i++) {
    char name[32];
    std::snprintf(name, sizeof(name), "Bone%d", int(i));
    AnimKeys& k = a.getBone(name).keys;
    k.orns.setCount(KEYS);
    k.poss.setCount(KEYS);
    for (Int j = 0; j < KEYS; j++) {
      float t = a.length * float(j) / KEYS, angle = std::sin(t * 3 + phase + float(i)) * 0.5f;
      Matrix3 m;
      m.setRotateX(angle);
      k.orns[j] = {t, Orientation(m), Orientation().zero()};
      k.poss[j] = {t, Vec(0, angle * 0.01f, 0), Vec(0, 0, 0)};
    }
  }
  a.setTangents();
}

double Now() {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int main() {
  Skeleton skel;
  BuildSkeleton(skel);
  Animation walk, run;
  BuildAnimation(walk, 0);
  BuildAnimation(run, 1);
  SkelAnim walkBind, runBind;
  walkBind.create(skel, &walk);
  runBind.create(skel, &run);
  std::vector<AnimatedSkeleton> posed(SKELETONS);
  Matrix world;
  world.identity();
  for (AnimatedSkeleton& a : posed) a.create(&skel, 1, world);

  // The floor: ready local matrices composed down the same chains.
  std::vector<Matrix> local(BONES), out(SKELETONS * BONES);
  for (Int i = 0; i < BONES; i++) {
    local[i].setRotateX(0.1f * float(i));
    local[i].pos = Vec(0, 0.01f, 0);
  }

  double best = 1e30, bestFloor = 1e30;
  float sum = 0;
  for (int frame = 0; frame < FRAMES; frame++) {
    float time = float(frame) * 0.033f;
    double start = Now();
    for (Int s = 0; s < SKELETONS; s++) {
      AnimatedSkeleton& a = posed[s];
      a.clear();
      a.animate(&walkBind, time + float(s) * 0.001f, 0.6f, false);
      a.animate(&runBind, time * 1.3f, 0.4f, false);
      a.updateMatrix(world);
    }
    double posedTime = Now() - start;
    start = Now();
    for (Int s = 0; s < SKELETONS; s++) {
      Matrix* m = &out[s * BONES];
      for (Int i = 0; i < BONES; i++) {
        const Matrix& parent = skel.bones[i].parent == BONE_NONE ? world : m[skel.bones[i].parent];
        local[i].mul(parent, m[i]);
      }
    }
    double floorTime = Now() - start;
    best = posedTime < best ? posedTime : best;
    bestFloor = floorTime < bestFloor ? floorTime : bestFloor;
    sum += posed[frame].bones[BONES - 1].matrix.pos.y + out[frame * BONES + BONES - 1].pos.y;
  }
  double per = best / SKELETONS, perFloor = bestFloor / SKELETONS;
  std::printf("animated skeletons: %d of %d bones, two blended animations of %d keys per track\n",
              int(SKELETONS), int(BONES), int(KEYS));
  std::printf("  posed:  %.3f us per skeleton\n", per);
  std::printf("  floor:  %.3f us per skeleton (ready local matrices composed)\n", perFloor);
  std::printf("  ratio:  %.2f\n", perFloor > 0 ? per / perFloor : 0.0);
  std::printf("  (check %g)\n", double(sum));
  // Every posed matrix must hold numbers (the output check of the row).
  bool finite = std::isfinite(sum);
  for (const AnimatedSkeleton& a : posed)
    for (Int i = 0; i < BONES && finite; i++) {
      const Matrix& m = a.bones[i].matrix;
      finite = std::isfinite(m.pos.x + m.pos.y + m.pos.z + m.x.x + m.y.y + m.z.z);
    }
  // Lower is better here: the ratio is the posing time over the floor's. No goal is set.
  std::printf("ROW | animated skeletons posed, 1,000 of 60 bones, 2 blended animations | %.3f us per skeleton | "
              "floor %.3f us (ready local matrices composed) | %.2f | none set (lower is better) | - | %s\n",
              per, perFloor, perFloor > 0 ? per / perFloor : 0.0, finite ? "finite matrices" : "NOT FINITE");
  return finite ? 0 : 1;
}
