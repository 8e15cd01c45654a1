// test_scene: writes the scene that the GPU tests and the scene viewer load, with the
// engine's own writers, into a folder (the build packs it as Data/TestScene.pak):
//   Material/<Name>.mtrl                       materials, beside their generated
//   Material/<Name>.gfx, Material/<Name>.n.gfx  colour and normal textures
//   Skel/Tube.skel                             the two-bone skeleton of the skinned tube
//   test_scene OUT_FOLDER
// The textures are made on the hidden device. Exit code 0 on success, 1 when something
// failed (told on standard error), 2 for bad usage.
//
// Stand-in: the scene's meshes (ground grid, boxes, ring sphere, cube sphere, the mesh with
// two levels of detail and the tube skinned to the skeleton) are written once mesh parts and
// mesh files exist.

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/app/bare_device.h"
#include "engine/core/file_system.h"
#include "engine/graphics/image.h"
#include "engine/graphics/material.h"
#include "engine/mesh/skeleton.h"

namespace {

using namespace OE;

constexpr Int TEXTURE_SIZE = 128;

std::string Folder;

Str Path(const std::string& name) { return Str((Folder + "/" + name).c_str()); }

bool Fail(const std::string& what) {
  std::fprintf(stderr, "test_scene: can't write %s\n", what.c_str());
  return false;
}

// A checker of two colours in cells of the given size, and a normal map of round bumps in
// the same cells (tangent-space normals, z up).
bool WriteTextures(const std::string& name, Color a, Color b, Int cell) {
  Image colour, normal;
  if (!colour.create(TEXTURE_SIZE, TEXTURE_SIZE, 1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 0) ||
      !normal.create(TEXTURE_SIZE, TEXTURE_SIZE, 1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 0))
    return Fail(name + " textures");
  if (!colour.lock(LOCK_WRITE) || !normal.lock(LOCK_WRITE)) return Fail(name + " textures");
  for (Int y = 0; y < TEXTURE_SIZE; y++)
    for (Int x = 0; x < TEXTURE_SIZE; x++) {
      colour.setColor(UInt(x), UInt(y), ((x / cell) + (y / cell)) % 2 ? a : b);
      // Distance from the cell centre in -1..1; a bump of radius 0.8.
      float u = (float(x % cell) + 0.5f) / float(cell) * 2 - 1;
      float v = (float(y % cell) + 0.5f) / float(cell) * 2 - 1;
      float r2 = u * u + v * v;
      Vec n(0, 0, 1);
      if (r2 < 0.64f) {
        n = Vec(u, v, std::sqrt(0.64f - r2) + 0.2f);
        n.normalize();
      }
      normal.setColor(UInt(x), UInt(y), Color(Byte(127.5f + n.x * 127.5f), Byte(127.5f + n.y * 127.5f),
                                               Byte(127.5f + n.z * 127.5f), 255));
    }
  colour.unlock().updateMipMaps();
  normal.unlock().updateMipMaps();
  if (!colour.save(Path("Material/" + name + ".gfx"))) return Fail("Material/" + name + ".gfx");
  if (!normal.save(Path("Material/" + name + ".n.gfx"))) return Fail("Material/" + name + ".n.gfx");
  return true;
}

bool WriteMaterial(const std::string& name, const Vec4& colour, float specular) {
  Material m;
  m.reset();
  m.color = colour;
  m.specular = specular;
  m.base0.get(Path("Material/" + name + ".gfx"));
  m.base1.get(Path("Material/" + name + ".n.gfx"));
  if (!m.base0.image || !m.base1.image) return Fail("Material/" + name + ".mtrl (textures)");
  m.validate();
  return m.save(Path("Material/" + name + ".mtrl")) || Fail("Material/" + name + ".mtrl");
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
  return s.save(Path("Skel/Tube.skel")) || Fail("Skel/Tube.skel");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: test_scene OUT_FOLDER\n");
    return 2;
  }
  Folder = argv[1];
  for (const char* sub : {"", "/Material", "/Skel"}) FolderCreate(Str((Folder + sub).c_str()));
  if (!AttachBareDevice()) {
    std::fprintf(stderr, "test_scene: no device for the textures\n");
    return 1;
  }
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
  };
  bool ok = true;
  for (const Surface& s : surfaces)
    ok = ok && WriteTextures(s.name, s.a, s.b, s.cell) && WriteMaterial(s.name, s.colour, s.specular);
  ok = ok && WriteSkeleton();
  return ok ? 0 : 1;
}
