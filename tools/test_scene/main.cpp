// test_scene: writes the scene that the GPU tests and the scene viewer load, with the
// engine's own writers, into a folder (the build packs it as Data/TestScene.pak):
//   Material/<Name>.mtrl                       materials, beside their generated
//   Material/<Name>.gfx, Material/<Name>.n.gfx  colour and normal textures
//   Skel/Tube.skel                             the two-bone skeleton of the skinned tube
//   Mesh/Ground.mesh, Mesh/Boxes.mesh          the ground grid and three boxes
//   Mesh/RingSphere.mesh, Mesh/CubeSphere.mesh a sphere of rings and one made from a cube
//   Mesh/Lod.mesh                              a sphere in two levels of detail
//   Mesh/FurBall.mesh, Material/Fur.mtrl       a ball with a fur material
//   Mesh/Tube.mesh                             a tube skinned to the two-bone skeleton
//   Anim/Bend.anim                             the tube bending over one second
//   Water/Lake.water                           a lake surface with the water's own material
// Meshes name their materials and skeleton relative to the scene folder.
//   test_scene OUT_FOLDER
// The textures are made on the hidden device. Exit code 0 on success, 1 when something
// failed (told on standard error), 2 for bad usage.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/app/bare_device.h"
#include "engine/app/display.h"
#include "engine/core/file.h"
#include "engine/core/file_system.h"
#include "engine/graphics/image.h"
#include "engine/graphics/material.h"
#include "engine/math/ball.h"
#include "engine/mesh/animation.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/skeleton.h"
#include "engine/render/water.h"
#include "tools/model_gen/model_kit.h"

namespace {

using namespace OE;
using ModelKit::FlatBox;
using ModelKit::Fail;

void FinishPart(MeshPart& p, const char* name, const char* material) {
  ModelKit::FinishPart(p, name, std::string("Material/") + material + ".mtrl");
}

bool SaveMesh(Mesh& m, const std::string& name) { return ModelKit::SaveMesh(m, name); }

bool WriteTextures(const std::string& name, Color a, Color b, Int cell) {
  return ModelKit::WriteCheckerTextures("Material/" + name + ".gfx", "Material/" + name + ".n.gfx", a, b, cell);
}

bool WriteMaterial(const std::string& name, const Vec4& colour, float specular) {
  return ModelKit::WriteMaterial("Material/" + name + ".mtrl", colour, specular, "Material/" + name + ".gfx",
                                 "Material/" + name + ".n.gfx");
}

// The fur material: strands 0.12 long (the detail power), the fur images repeated 6 times
// across the texture coordinates (the detail scale).
bool WriteFurMaterial() {
  Material m;
  m.reset();
  m.color = Vec4(0.6f, 0.42f, 0.25f, 1);
  m.technique = MTECH_FUR;
  m.detPower = 0.12f;
  m.detScale = 6;
  m.validate();
  return m.save(Str("Material/Fur.mtrl")) || Fail("Material/Fur.mtrl");
}

// Two bones along y: "Root" from the origin, "Tip" from 1 unit up.
bool WriteSkeleton() {
  Skeleton s;
  s.setBones(2);
  const char* names[2] = {"Root", "Tip"};
  for (Int i = 0; i < 2; i++) {
    SkelBone& b = s.bones[i];
    std::snprintf(b.name, sizeof b.name, "%s", names[i]);
    b.dir = Vec(0, 1, 0);
    b.perp = Vec(0, 0, 1);
    b.pos = Vec(0, float(i), 0);
    b.parent = i ? 0 : BONE_NONE;
  }
  s.setBoneLengths();
  return s.save(Str("Skel/Tube.skel")) || Fail("Skel/Tube.skel");
}

// The ground: a 20 x 20 grid of 16 x 16 cells in the xz plane, facing up.
bool WriteGround() {
  Mesh m;
  m.create(1);
  MeshBase& b = m.parts[0].base;
  b.createGrid(17, 17, MESH_VTX_NORMAL | MESH_VTX_UV0);
  for (Int i = 0; i < b.vtxs; i++) {
    const Vec p = b.vtxPos[i];
    b.vtxPos[i] = Vec(p.x * 20 - 10, 0, p.y * 20 - 10);  // (x, y, z) to (x, -z, y): a turn
    b.vtxNrm[i] = Vec(0, 1, 0);
    b.vtxTex0[i] *= 4;
  }
  FinishPart(m.parts[0], "Ground", "Ground");
  return SaveMesh(m, "Mesh/Ground.mesh");
}

// Three boxes of different sizes, one part each.
bool WriteBoxes() {
  Mesh m;
  m.create(3);
  const Box boxes[3] = {Box(Vec(-3, 0, -1), Vec(-1, 2, 1)), Box(Vec(0, 0, -0.5f), Vec(1, 1, 0.5f)),
                        Box(Vec(2, 0, -1.5f), Vec(3, 3, -0.5f))};
  for (Int i = 0; i < 3; i++) {
    FlatBox(m.parts[i].base, boxes[i]);
    char name[8];
    std::snprintf(name, sizeof name, "Box%d", int(i));
    FinishPart(m.parts[i], name, "Box");
  }
  return SaveMesh(m, "Mesh/Boxes.mesh");
}

bool WriteSpheres() {
  Mesh ring, cube;
  ring.create(1);
  ring.parts[0].base.createBall(Ball(1, Vec(0, 1, 0)), MESH_VTX_NORMAL | MESH_VTX_UV0, 24, 12);
  FinishPart(ring.parts[0], "Ring", "Sphere");
  cube.create(1);
  cube.parts[0].base.createBoxBall(Ball(1, Vec(0, 1, 0)), MESH_VTX_NORMAL | MESH_VTX_UV0, 8);
  FinishPart(cube.parts[0], "Cube", "Sphere");
  return SaveMesh(ring, "Mesh/RingSphere.mesh") && SaveMesh(cube, "Mesh/CubeSphere.mesh");
}

// A ball of radius 0.6 standing on the ground, with the fur material.
bool WriteFurBall() {
  Mesh m;
  m.create(1);
  m.parts[0].base.createBall(Ball(0.6f, Vec(0, 0.6f, 0)), MESH_VTX_NORMAL | MESH_VTX_UV0, 24, 12);
  FinishPart(m.parts[0], "Fur", "Fur");
  return SaveMesh(m, "Mesh/FurBall.mesh");
}

// A sphere in two levels of detail: the coarse one from a squared LOD factor of 400 on.
bool WriteLod() {
  Mesh m;
  m.create(1);
  m.parts[0].base.createBall(Ball(1, Vec(0, 1, 0)), MESH_VTX_NORMAL | MESH_VTX_UV0, 32, 16);
  FinishPart(m.parts[0], "Fine", "Sphere");
  MeshLod& coarse = m.addLod();
  coarse.dist = 400;
  coarse.create(1);
  coarse.dist = 400;
  coarse.parts[0].base.createBall(Ball(1, Vec(0, 1, 0)), MESH_VTX_NORMAL | MESH_VTX_UV0, 8, 6);
  FinishPart(coarse.parts[0], "Coarse", "Sphere");
  coarse.setShader(1);
  return SaveMesh(m, "Mesh/Lod.mesh");
}

// A tube of radius 0.25 along y from 0 to 2, skinned to "Root" (below) and "Tip" (above),
// blended over the middle unit.
bool WriteTube(Skeleton* skel) {
  constexpr Int AROUND = 16, RINGS = 9;
  Mesh m;
  m.create(1);
  MeshBase& b = m.parts[0].base;
  b.create((AROUND + 1) * RINGS, 0, 0, AROUND * (RINGS - 1),
           MESH_VTX_NORMAL | MESH_VTX_UV0 | MESH_VTX_BONE_INDEXES | MESH_VTX_BONE_WEIGHT);
  for (Int r = 0; r < RINGS; r++)
    for (Int k = 0; k <= AROUND; k++) {
      const Int i = r * (AROUND + 1) + k;
      const float a = 6.2831853f * float(k) / float(AROUND - 0) - 1.5707963f, y = 2 * float(r) / float(RINGS - 1);
      b.vtxPos[i] = Vec(std::cos(a) * 0.25f, y, std::sin(a) * 0.25f);
      b.vtxNrm[i] = Vec(std::cos(a), 0, std::sin(a));
      b.vtxTex0[i] = Vec2(float(k) / float(AROUND), y * 0.5f);
      b.vtxBone[i] = ByteVec4(1, 2, 0, 0);  // bone i is stored as i + 1
      float w = 1.5f - y;
      b.vtxBlend[i] = w < 0 ? 0 : w > 1 ? 1 : w;
    }
  // Vertex k + 1 lies right of k seen from outside: quads clockwise from the top left.
  for (Int r = 0; r + 1 < RINGS; r++)
    for (Int k = 0; k < AROUND; k++) {
      const Int lo = r * (AROUND + 1) + k, hi = lo + AROUND + 1;
      b.quadInd[r * AROUND + k] = VecI4(hi, hi + 1, lo + 1, lo);
    }
  FinishPart(m.parts[0], "Tube", "Tube");
  const char* names[2] = {"Root", "Tip"};
  const Byte parents[2] = {BONE_NONE, 0};
  m.setBoneMap(names, parents, 2);
  m.setSkeleton(skel);
  return SaveMesh(m, "Mesh/Tube.mesh");
}

// The tube bending sideways over one second (not looping): "Root" turns about z by up to
// 0.3 radians and "Tip" by up to 0.8 more from its parent; at time 0 both are in the bind
// pose. Orientation keys of a bone are relative to its parent's bind orientation.
bool WriteBend(const Skeleton& skel) {
  const float times[3] = {0, 0.5f, 1}, root[3] = {0, 0.12f, 0.3f}, tip[3] = {0, 0.35f, 0.8f};
  Animation a;
  a.length = 1;
  a.setBones(2);
  for (Int i = 0; i < 2; i++) {
    const SkelBone& bone = skel.bones[i];
    AnimBone& ab = a.bones[i];
    ab.setName(bone.name);
    ab.keys.orns.setCount(3);
    for (Int k = 0; k < 3; k++) {
      Matrix3 turn;
      turn.setRotateZ(i ? tip[k] : root[k]);
      Orientation o = bone;
      o.mul(turn, true);
      if (bone.parent != BONE_NONE) o.div(Matrix3(static_cast<const Orientation&>(skel.bones[bone.parent])));
      ab.keys.orns[k].time = times[k];
      ab.keys.orns[k].orn = o;
    }
  }
  a.setTangents();
  return a.save(Str("Anim/Bend.anim")) || Fail("Anim/Bend.anim");
}

// The lake: a 4 x 3 surface (x -6..-2, z -5..-2) at LakeLevel in the open before the large box,
// with the water's own material, over its bed. Its render data is built here (the water shader
// is not needed).
constexpr float LakeLevel = 0.3f;
bool WriteLake() {
  WaterMesh w;
  MeshBase& b = w.base;
  b.createGrid(5, 4, MESH_VTX_UV0);
  for (Int i = 0; i < b.vtxs; i++) {
    const Vec p = b.vtxPos[i];
    b.vtxPos[i] = Vec(-6 + p.x * 4, LakeLevel, -5 + p.y * 3);  // the ground's turn
  }
  w.kind = WATER_LAKE;
  w.depth = 1;
  if (!b.getBox(w.box) || !w.render.render.create(b, MESH_ALL, false, false)) return Fail("Water/Lake.water");
  File f;
  if (!f.openWrite(Str("Water/Lake.water")) || !w.save(f) || !f.flush()) return Fail("Water/Lake.water");
  return true;
}

// The lake's bed, sand 1 unit wider than the lake on every side: from the ground it rises to a
// bank 0.06 above the water at the lake's edge, then falls within 0.8 units to 0.02 above the
// ground, so the water runs from a shore line just inside the edge to 0.28 deep.
bool WriteLakeBed() {
  Mesh m;
  m.create(1);
  MeshBase& b = m.parts[0].base;
  b.createGrid(49, 41, MESH_VTX_NORMAL | MESH_VTX_UV0);
  const float bank = LakeLevel + 0.06f;
  for (Int i = 0; i < b.vtxs; i++) {
    const Vec p = b.vtxPos[i];
    const float x = -7 + p.x * 6, z = -6 + p.y * 5;
    // Distance outside the lake's rectangle (negative inside: to its nearest edge).
    const float out = std::max(std::fabs(x + 4) - 2, std::fabs(z + 3.5f) - 1.5f);
    const float y = out >= 0 ? bank * std::max(0.0f, 1 - out) : bank - (bank - 0.02f) * std::min(-out / 0.8f, 1.0f);
    b.vtxPos[i] = Vec(x, y, z);
    b.vtxTex0[i] *= 3;
  }
  b.setNormals();
  FinishPart(m.parts[0], "LakeBed", "Sand");
  return SaveMesh(m, "Mesh/LakeBed.mesh");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: test_scene OUT_FOLDER\n");
    return 2;
  }
  ModelKit::SetToolName("test_scene");
  for (const char* sub : {"/Material", "/Skel", "/Mesh", "/Anim", "/Water"}) FolderCreate(Str((std::string(argv[1]) + sub).c_str()));
  // The meshes take their materials and skeleton through the caches by names relative to the
  // scene folder, which is what they store.
  if (!ModelKit::EnterFolder(argv[1])) return 1;
  struct Surface {
    const char* name;
    Color a, b;
    Int cell;
    Vec4 colour;
    float specular;
  } surfaces[] = {
      {"Ground", Color(96, 128, 64, 255), Color(140, 120, 80, 255), 32, Vec4(1, 1, 1, 1), 0.1f},
      {"Box", Color(200, 80, 60, 255), Color(230, 200, 160, 255), 16, Vec4(1, 1, 1, 1), 0.4f},
      {"Sphere", Color(60, 90, 200, 255), Color(220, 220, 230, 255), 16, Vec4(1, 1, 1, 1), 0.8f},
      {"Tube", Color(180, 160, 60, 255), Color(90, 70, 40, 255), 8, Vec4(1, 1, 1, 1), 0.3f},
      {"Sand", Color(206, 186, 140, 255), Color(188, 166, 118, 255), 8, Vec4(1, 1, 1, 1), 0.05f},
  };
  bool ok = true;
  for (const Surface& s : surfaces)
    ok = ok && WriteTextures(s.name, s.a, s.b, s.cell) && WriteMaterial(s.name, s.colour, s.specular);
  ok = ok && WriteFurMaterial() && WriteSkeleton();
  ModelKit::NoTechniques();
  Skeleton* skel = ok ? SkeletonCache.get(u"Skel/Tube.skel") : nullptr;
  if (ok && !skel) ok = Fail("Skel/Tube.skel (read back)");
  ok = ok && WriteGround() && WriteBoxes() && WriteSpheres() && WriteLod() && WriteFurBall() && WriteTube(skel) && WriteBend(*skel) &&
       WriteLake() && WriteLakeBed();
  ClearMeshCache();
  ClearMaterialCache();
  ClearSkeletonCache();
  return ok ? 0 : 1;
}
