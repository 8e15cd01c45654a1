// Park model files written with the engine's own writers into a fresh folder: a coloured box
// mesh with its material (and its render data when a display exists), and an animated box
// (skeleton, skinned mesh, one animation moving its root); the frame time set for a test, and
// a sprite showing a whole picture.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/app/display.h"
#include "engine/graphics/material.h"
#include "engine/math/box.h"
#include "engine/mesh/animation.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/skeleton.h"
#include "game/frame/frame_time.h"
#include "game/frame/sprite.h"
#include "tests/engine/core/file_test_helpers.h"

namespace park_test {

struct ParkFiles {
  TempFolder dir;

  OE::Str name(const std::string& file) const { return EngineName(dir / file); }

  // A box of half-size h with a material of that colour, saved as "<file>.mesh"; with a
  // skeleton, every vertex is bound wholly to its first bone.
  OE::Str box(const std::string& file, const OE::Vec4& colour, float h = 0.5f, OE::Skeleton* skel = nullptr) const {
    OE::Material m;
    m.reset();
    m.color = colour;
    m.validate();
    EXPECT_TRUE(m.save(name(file + ".mtrl")));
    OE::MaterialPtr ptr;
    ptr.require(name(file + ".mtrl"));
    OE::Mesh mesh;
    mesh.create(1);
    mesh.parts[0].base.createBox(OE::Box(OE::Vec(-h, -h, -h), OE::Vec(h, h, h)));
    mesh.parts[0].base.setNormals();
    if (skel) {
      OE::MeshBase& b = mesh.parts[0].base;
      b.include(OE::MESH_VTX_BONE_INDEXES | OE::MESH_VTX_BONE_WEIGHT);
      for (OE::Int v = 0; v < b.vtxs; v++) {
        b.vtxBone[v] = OE::ByteVec4(1, 1, 0, 0);
        b.vtxBlend[v] = 1;
      }
      mesh.setSkeleton(skel);
    }
    mesh.parts[0].materials[0] = ptr;
    mesh.setBox();
    if (OE::D.created()) mesh.setRender();  // with a display the file carries render data

    EXPECT_TRUE(mesh.save(name(file + ".mesh")));
    return name(file + ".mesh");
  }

  // "<base>.skel" (one bone), "<base>.mesh" (a box of half-size h) and "<base>.anim" (the root moving along
  // x by one unit per second for 10 s); the base name is returned.
  OE::Str animated(const std::string& base, const OE::Vec4& colour, float h = 0.5f) const {
    OE::Skeleton s;
    s.setBones(1);
    std::strcpy(s.bones[0].name, "Body");
    s.bones[0].length = 1;
    EXPECT_TRUE(s.save(name(base + ".skel")));
    box(base, colour, h, &s);
    OE::Animation a;
    a.getBone("Body");
    a.keys.poss.setCount(2);
    a.keys.poss[0] = {0, OE::Vec(0, 0, 0), OE::Vec(0, 0, 0)};
    a.keys.poss[1] = {10, OE::Vec(10, 0, 0), OE::Vec(0, 0, 0)};
    a.setLength(10, false);
    a.setTangents();
    EXPECT_TRUE(a.save(name(base + ".anim")));
    return name(base);
  }
};

// The whole picture as the sprite's image.
inline void Whole(SVGame::Sprite& s, const OE::ImagePtr& image) {
  s.image = image;
  s.left = s.top = 0;
  s.right = s.bottom = 1;
}

// The game's frame time set for a test and put back after it.
struct FrameStep {
  float savedDelta = SVGame::FrameDelta;
  OE::UInt savedMs = SVGame::FrameMs;
  FrameStep(float seconds) {
    SVGame::FrameDelta = seconds;
    SVGame::FrameMs = OE::UInt(seconds * 1000);
  }
  ~FrameStep() {
    SVGame::FrameDelta = savedDelta;
    SVGame::FrameMs = savedMs;
  }
};

}  // namespace park_test
